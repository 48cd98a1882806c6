/*
 * Allocates blocks that can be shifted to lower addresses while their owners go on using them, so
 * that free space gathers into larger pieces. Nodes form one list in address order, and free ones
 * are also linked by size class; AllocNode splits a free node and FreeIntern merges free
 * neighbours. Update drives a state machine under mCS: UpdateIdle picks a block and starts a copy,
 * StepCopying waits for it and reports it to the owner, and StepWaiting switches the owner over.
 * DoPendingCopy takes no lock itself and announces its result through mucCopyDone.
 */
#include "Engine/Memory/MMDefragHeap.h"

#include <cstring>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMDefragAllocFailed.h"
#include "Engine/Memory/MMDefragDataMoved.h"
#include "Engine/Memory/MMDefragNode.h"
#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"

namespace {

constexpr uint32_t kLastFirstFitClass = 6;
constexpr uint32_t kNoBestSize = 0x7FFFFFFF;
constexpr uint32_t kMaxRemembered = 64;
constexpr uint32_t kInPlaceMinFree = 16;
// Heaps of this type are passed over as fallbacks.
constexpr uint8_t kTypeNoFallback = 2;

// The mask works only for a power of two: 0x1004 with align 16 gives 0x1010.
uintptr_t AlignUp(uintptr_t value, uintptr_t align)
{
    return (value + align - 1) & ~(align - 1);
}

uint32_t ClassOf(uint32_t size)
{
    return MMHeap<MMNode>::GetFreeClass(size);
}

// Node objects taken before a heap change, so that the change cannot fail
// half-way; those not used go back to the pool.
class SpareNodes {
public:
    // Takes both nodes a placement can need, one for a gap in front and one for the space behind.
    // On failure the destructor returns whatever was taken.
    bool Get()
    {
        for (MMDefragNode*& node : mpNodes) {
            node = new MMDefragNode;
            if (node == nullptr)
                return false;
        }
        return true;
    }

    MMDefragNode* Take()
    {
        for (MMDefragNode*& node : mpNodes) {
            if (node != nullptr) {
                MMDefragNode* taken = node;
                node = nullptr;
                return taken;
            }
        }
        return nullptr;
    }

    ~SpareNodes()
    {
        for (MMDefragNode* node : mpNodes)
            delete node;
    }

private:
    MMDefragNode* mpNodes[2] = {};
};

// Turns the space between the end of node's data (rounded up to 4) and the
// next node into a free node when there is any.
void TryAddFreeNode(MMDefragHeap& heap, MMDefragNode* node, SpareNodes& spares)
{
    unsigned char* start =
        reinterpret_cast<unsigned char*>(AlignUp(reinterpret_cast<uintptr_t>(node->GetData() + node->GetSize()), 4));
    // Read before InsertAfter, because afterwards the next node would be the new free one, whose
    // data is not set yet.
    unsigned char* end = heap.ExtentEnd(node);
    if (start >= end)
        return;
    MMDefragNode* free = spares.Take();
    free->InsertAfter(node);
    free->SetFree(start, static_cast<uint32_t>(end - start));
    free->SetHeap(&heap);
    heap.PushFree(free);
}

// Places a used block at data inside a free node already off its list.
MMDefragNode* PlaceUsed(MMDefragHeap& heap, MMDefragNode* free, unsigned char* data, uint32_t size, uint32_t align,
                        uint32_t alignOffset, SpareNodes& spares)
{
    MMDefragNode* used = free;
    // With a free node of 0x100 bytes at 0x1000 and a 0x40-byte block placed at 0x1040, the free
    // node shrinks to 0x40 bytes, a spare node takes the block, and TryAddFreeNode adds 0x80 free
    // bytes at 0x1080. Without a gap in front, the free node itself becomes the used one.
    if (data != free->GetData()) {
        used = spares.Take();
        used->InsertAfter(free);
        free->SetSize(static_cast<uint32_t>(data - free->GetData()));
        heap.PushFree(free);
    }
    used->SetUsed(data, size, align, alignOffset);
    used->SetHeap(&heap);
    TryAddFreeNode(heap, used, spares);
    return used;
}

bool IsMovable(const MMDefragNode* node)
{
    if (node == nullptr || !node->IsUsed() || node->GetOwner() == nullptr)
        return false;
    const uint32_t both = MMDefrag::kFlagFree | MMDefrag::kFlagMovable;
    return (node->GetOwner()->GetFlags() & both) == both;
}

// The place of used right after the free node before it, or null when it
// would not fit there.
unsigned char* InPlaceDestination(const MMDefragNode* used)
{
    const MMDefragNode* free = used->GetPrev();
    if (free == nullptr || free->IsUsed())
        return nullptr;
    unsigned char* dst = MMDefragHeap::AlignedData(free->GetData(), used->GetAlign(), used->GetAlignOffset());
    // The new place must end before the old data begins, so the original stays whole during the
    // copy. With 0x80 free bytes at 0x1000 and a block at 0x1080, 0x40 bytes fit but 0xC0 do not.
    return dst + used->GetSize() <= used->GetData() ? dst : nullptr;
}

} // namespace

MMDefragHeap::MMDefragHeap(MemoryHeaps_e id) : MMHeapBC(id)
{
    mucType = kTypeDefrag;
    mCopyEvent.Initialize(false);
}

MMDefragHeap::~MMDefragHeap()
{
    ReleaseMove();
    MMDefragNode* node = mpFirstNode;
    while (node != nullptr) {
        MMDefragNode* next = node->GetNext();
        if (node->GetOwner() != nullptr)
            node->GetOwner()->ChangeNode(nullptr, nullptr);
        delete node;
        node = next;
    }
    mCopyEvent.Finalize();
}

unsigned char* MMDefragHeap::AlignedData(unsigned char* start, uint32_t align, uint32_t alignOffset)
{
    const uintptr_t raw = reinterpret_cast<uintptr_t>(start);
    const uintptr_t aligned = AlignUp(raw, align);
    if (alignOffset == 0)
        return reinterpret_cast<unsigned char*>(aligned);
    // Subtracting alignOffset must not lead below start. From 0x1000 with align 16 and offset 4,
    // extra is 16 and the result is 0x100C, which plus 4 is a multiple of 16.
    const uintptr_t extra = alignOffset > aligned - raw ? AlignUp(alignOffset, align) : 0;
    return reinterpret_cast<unsigned char*>(aligned + extra - alignOffset);
}

bool MMDefragHeap::Init(uint8_t* start, uint32_t length)
{
    if (start == nullptr || mpFirstNode != nullptr)
        return false;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(start);
    const uintptr_t base = AlignUp(raw, 16);
    if (length <= base - raw)
        return false;
    const uint32_t size = static_cast<uint32_t>(length - (base - raw)) & ~15u;
    if (size == 0)
        return false;
    MMDefragNode::StaticInit();
    MMDefragNode* node = new MMDefragNode;
    if (node == nullptr)
        return false;
    mpBase = reinterpret_cast<uint8_t*>(base);
    muiSize = size;
    node->SetFree(mpBase, size);
    node->SetHeap(this);
    mpFirstNode = node;
    PushFree(node);
    return true;
}

unsigned char* MMDefragHeap::ExtentEnd(const MMDefragNode* node) const
{
    return node->GetNext() != nullptr ? node->GetNext()->GetData() : GetEnd();
}

void MMDefragHeap::PushFree(MMDefragNode* node)
{
    // The list is chosen by the node's size at this moment, so the size must be set before the
    // push and changed only after UnlinkFree.
    MMDefragNode*& head = mpFreeLists[ClassOf(node->GetSize())];
    node->SetFreeLinks(nullptr, head);
    if (head != nullptr)
        head->SetFreePrev(node);
    head = node;
}

void MMDefragHeap::UnlinkFree(MMDefragNode* node)
{
    MMDefragNode* prev = node->GetFreePrev();
    MMDefragNode* next = node->GetFreeNext();
    if (next != nullptr)
        next->SetFreePrev(prev);
    if (prev != nullptr) {
        prev->SetFreeNext(next);
    } else {
        for (MMDefragNode*& head : mpFreeLists) {
            if (head == node)
                head = next;
        }
    }
    node->SetFreeLinks(nullptr, nullptr);
}

void MMDefragHeap::DeleteNode(MMDefragNode* node)
{
    if (node == mpFirstNode)
        mpFirstNode = node->GetNext();
    node->Unlink();
    delete node;
}

void* MMDefragHeap::Alloc(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset)
{
    return AllocIntern(owner, size, align, alignOffset, 1u << static_cast<uint32_t>(GetHeapId() & 7));
}

void* MMDefragHeap::AllocIntern(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset, uint32_t tried)
{
    MMDefragNode* node = nullptr;
    {
        BUScopedLock lock(mCS);
        node = AllocNode(owner, size, align, alignOffset);
    }
    if (node != nullptr)
        return node->GetData();
    return AllocFallback(owner, size, align, alignOffset, tried);
}

void* MMDefragHeap::AllocFallback(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset, uint32_t tried)
{
    owner.ChangeNode(nullptr, nullptr);
    // Each round asks the owner for another heap and fails once it names none. The tried mask
    // travels along into the next movable heap, so no heap is entered twice: after heaps 2 and 3
    // it is 0xC, and naming either again only leads to another question. The owner must therefore
    // move on to a new heap or stop.
    for (;;) {
        MMDefragAllocFailed record;
        record.muiSize = size;
        owner.AllocFailed(record);
        if (record.mucRetry == 0 || record.mucHeap >= MEMHEAP_COUNT)
            return nullptr;
        const uint32_t bit = 1u << record.mucHeap;
        if ((tried & bit) != 0)
            continue;
        tried |= bit;
        const MemoryHeaps_e id = static_cast<MemoryHeaps_e>(record.mucHeap);
        MMHeapBC* heap = gpMemoryMgr != nullptr ? gpMemoryMgr->GetHeap(id) : nullptr;
        if (heap != nullptr && heap->GetType() == kTypeDefrag)
            return static_cast<MMDefragHeap*>(heap)->AllocIntern(owner, size, align, alignOffset, tried);
        if (heap != nullptr && heap->GetType() == kTypeNoFallback)
            continue;
        void* data = gpMemoryMgr != nullptr ? gpMemoryMgr->Alloc(size, align, id, alignOffset) : nullptr;
        if (data != nullptr) {
            // Memory from a heap of another type has no node here, so the owner records only the
            // address.
            owner.ChangeNode(nullptr, static_cast<unsigned char*>(data));
            return data;
        }
    }
}

MMDefragNode* MMDefragHeap::AllocNode(MMDefrag& owner, unsigned size, unsigned align, unsigned alignOffset)
{
    if (mpFirstNode == nullptr || size > kMaxRequest)
        return nullptr;
    if (align == 0 || (align & (align - 1)) != 0 || align > kMaxAlign)
        return nullptr;
    // Every block gets room of its own, so that no two share an address.
    const uint32_t rounded = size != 0 ? (size + 15u) & ~15u : 16u;
    SpareNodes spares;
    if (!spares.Get())
        return nullptr;
    unsigned char* data = nullptr;
    MMDefragNode* free = FindFit(rounded, align, alignOffset, data);
    if (free == nullptr)
        return nullptr;
    UnlinkFree(free);
    MMDefragNode* node = PlaceUsed(*this, free, data, rounded, align, alignOffset, spares);
    AddUsed(rounded);
    node->SetOwner(&owner);
    owner.ChangeNode(node, data);
    return node;
}

MMDefragNode* MMDefragHeap::FindFit(uint32_t size, uint32_t align, uint32_t alignOffset, unsigned char*& data) const
{
    uint32_t bestSize = kNoBestSize;
    MMDefragNode* best = nullptr;
    // The search starts in the class that may hold a block of exactly this
    // size, so that a request of a power of two finds such a block too.
    for (uint32_t cls = ClassOf(size); cls < kClassCount; ++cls) {
        for (MMDefragNode* node = mpFreeLists[cls]; node != nullptr; node = node->GetFreeNext()) {
            const uint32_t nodeSize = node->GetSize();
            // In the larger classes the search goes through the whole list and keeps the smallest
            // block that still fits after alignment; up to class 6 the first fit is returned at
            // once.
            if (nodeSize < size || nodeSize > bestSize)
                continue;
            unsigned char* at = AlignedData(node->GetData(), align, alignOffset);
            if (at + size > node->GetData() + nodeSize)
                continue;
            best = node;
            bestSize = nodeSize;
            data = at;
            if (cls <= kLastFirstFitClass)
                return best;
        }
        if (best != nullptr)
            return best;
    }
    return nullptr;
}

void MMDefragHeap::Free(MMDefragNode* node)
{
    if (node == nullptr)
        return;
    BUScopedLock lock(mCS);
    if (node->GetHeap() != this || !node->IsUsed())
        return;
    node->SetOwner(nullptr);
    if (node == mpMoveNode) {
        if (meState == MMHEAPDEFRAG_COPY_TEMP || meState == MMHEAPDEFRAG_COPY_FINAL) {
            // The worker may still be copying from or into it: it goes once
            // the copy is over.
            muiDefragFlags |= kFlagMovedFreed;
            return;
        }
        // Between copies nothing is being read or written by the worker, so the move is dropped at
        // once and its destination released.
        ReleaseMove();
    }
    FreeIntern(node);
}

void MMDefragHeap::FreeIntern(MMDefragNode* node)
{
    SubUsed(node->GetSize());
    node->SetOwner(nullptr);
    // Free neighbours are absorbed so that the space around the block becomes one node. A
    // 0x40-byte block at 0x1040, with free space from 0x1000 before it and up to 0x1100 behind it,
    // ends as one free node of 0x100 bytes at 0x1000.
    MMDefragNode* next = node->GetNext();
    if (next != nullptr && !next->IsUsed()) {
        UnlinkFree(next);
        DeleteNode(next);
    }
    MMDefragNode* prev = node->GetPrev();
    if (prev != nullptr && !prev->IsUsed()) {
        UnlinkFree(prev);
        DeleteNode(node);
        node = prev;
    }
    node->SetFree(node->GetData(), static_cast<uint32_t>(ExtentEnd(node) - node->GetData()));
    PushFree(node);
}

void MMDefragHeap::ReleaseMove()
{
    // Only the destination side is freed: mpTempNode for a move in place, mDefrag for one through
    // a temporary block. The block in mpMoveNode is left to the caller.
    if (mpTempNode != nullptr)
        FreeIntern(mpTempNode);
    mDefrag.Free();
    mpTempNode = nullptr;
    mpMoveNode = nullptr;
    muiDefragFlags = 0;
    meState = MMHEAPDEFRAG_IDLE;
}

void MMDefragHeap::Update(bool bSyncCopy)
{
    BUScopedLock lock(mCS);
    // A true result from Step means the state changed and the next step can run now, so one call
    // may finish a move and start another.
    while (Step(bSyncCopy)) {
    }
}

bool MMDefragHeap::Step(bool bSyncCopy)
{
    switch (meState) {
    case MMHEAPDEFRAG_IDLE:
        return UpdateIdle();
    case MMHEAPDEFRAG_COPY_TEMP:
    case MMHEAPDEFRAG_COPY_FINAL:
        return StepCopying(bSyncCopy);
    default:
        return StepWaiting();
    }
}

bool MMDefragHeap::DoPendingCopy()
{
    // TryWait uses up the signal, so a request is copied once, whether the worker or Update(true)
    // gets to it first.
    if (!mCopyEvent.TryWait())
        return false;
    std::memmove(mpDst, mpSrc, muiMoveSize);
    // The release store pairs with the acquire load in StepCopying, so the copied bytes are
    // visible once the flag reads 1.
    mucCopyDone.store(1, std::memory_order_release);
    return true;
}

void MMDefragHeap::StartCopy(MMDefrag* owner, unsigned char* dst, unsigned char* src)
{
    // Taken while the owner's data is held: any later access by the owner
    // shows in the counter.
    muiExpectedAccess = owner->GetAccessCount() + 1;
    mpDst = dst;
    mpSrc = src;
    mucCopyDone.store(0, std::memory_order_relaxed);
    mCopyEvent.Signal();
}

bool MMDefragHeap::TryLockDataOrRetry()
{
    MMDefrag* owner = mpMoveNode->GetOwner();
    if (!owner->TryLockData())
        return false;
    // The count must have grown by exactly one since it was last recorded, which leaves room for
    // this lock alone. If it was 7 in StartCopy, 8 keeps the copy and 9 means the data was used in
    // between.
    if (owner->GetAccessCount() == muiExpectedAccess) {
        muiExpectedAccess = owner->GetAccessCount() + 1;
        // The data stays locked on success, and the caller has to unlock it.
        return true;
    }
    // The owner used the data since the copy began: copy it again.
    if (meState == MMHEAPDEFRAG_TEMP_DONE || meState == MMHEAPDEFRAG_FINAL_DONE)
        meState = static_cast<MMHeapDefragStates_e>(meState - 1);
    StartCopy(owner, mpDst, mpSrc);
    owner->UnlockData();
    return false;
}

bool MMDefragHeap::StepCopying(bool bSyncCopy)
{
    if (bSyncCopy)
        DoPendingCopy();
    if (mucCopyDone.load(std::memory_order_acquire) == 0)
        return false;
    // This has to come before TryLockDataOrRetry, which calls through the node's owner, and Free
    // has already cleared that.
    if ((muiDefragFlags & kFlagMovedFreed) != 0) {
        MMDefragNode* node = mpMoveNode;
        ReleaseMove();
        FreeIntern(node);
        return true;
    }
    if (!TryLockDataOrRetry())
        return false;
    meState = static_cast<MMHeapDefragStates_e>(meState + 1);
    MMDefrag* owner = mpMoveNode->GetOwner();
    MMDefragDataMoved moved;
    moved.mpDst = mpDst;
    moved.mpSrc = mpSrc;
    moved.muiSize = muiMoveSize;
    owner->DataMoved(moved);
    // The owner decides here how many later updates pass before the move goes on; 0 lets the same
    // Update continue.
    muiWait = moved.muiWait;
    owner->UnlockData();
    return muiWait == 0;
}

bool MMDefragHeap::StepWaiting()
{
    // A wait of 3 returns early twice, at 2 and 1, and goes on in the third call.
    if (muiWait != 0 && --muiWait != 0)
        return false;
    if (!TryLockDataOrRetry())
        return false;
    MMDefrag* owner = mpMoveNode->GetOwner();
    if (meState == MMHEAPDEFRAG_FINAL_DONE) {
        FinishMove(owner);
        owner->UnlockData();
        return true;
    }
    // The first copy is kept: the block's node takes its final place in the
    // free space before it, and the data lives in the temporary block until
    // the final copy is kept.
    if (!mpMoveNode->MergeForDefrag()) {
        ReleaseMove();
        owner->UnlockData();
        return false;
    }
    // The block could not move straight down because its old and new places overlap, so the owner
    // uses the temporary copy while the final place is written.
    owner->ChangeNode(mpMoveNode, mDefrag.GetData());
    meState = MMHEAPDEFRAG_COPY_FINAL;
    StartCopy(owner, mpMoveNode->GetData(), mDefrag.GetData());
    owner->UnlockData();
    return true;
}

void MMDefragHeap::FinishMove(MMDefrag* owner)
{
    MMDefragNode* final = mpMoveNode;
    if (mpTempNode != nullptr) {
        // Moved in place: the old block goes, the destination is the owner's.
        final = mpTempNode;
        // Cleared so that ReleaseMove does not free the destination the owner is about to get.
        mpTempNode = nullptr;
        final->SetOwner(owner);
        FreeIntern(mpMoveNode);
    }
    // After a move through a temporary block, mpMoveNode already sits at the final address, and
    // ReleaseMove then frees the temporary copy.
    owner->ChangeNode(final, final->GetData());
    ReleaseMove();
}

bool MMDefragHeap::UpdateIdle()
{
    MMDefragNode* node = FindDefragNode();
    return node != nullptr && StartMove(node);
}

uint32_t MMDefragHeap::GetFreeNodesList(MMDefragNode** list, MMDefragNode*& largest) const
{
    uint32_t count = 0;
    largest = nullptr;
    for (uint32_t cls = kClassCount; cls-- > 0;) {
        // Classes are read from the largest down. The search may stop once the list is full, but a
        // class already begun is read to its end, so that largest is right.
        if (count == kMaxRemembered && cls < kLastFirstFitClass)
            break;
        for (MMDefragNode* node = mpFreeLists[cls]; node != nullptr; node = node->GetFreeNext()) {
            if (largest == nullptr || node->GetSize() > largest->GetSize())
                largest = node;
            if (count < kMaxRemembered)
                list[count++] = node;
        }
    }
    return count;
}

MMDefragNode* MMDefragHeap::FindDefragNode() const
{
    // A block that fits into the free space right before it moves down.
    for (uint32_t cls = kClassCount; cls-- > 0;) {
        for (MMDefragNode* free = mpFreeLists[cls]; free != nullptr; free = free->GetFreeNext()) {
            MMDefragNode* used = free->GetNext();
            if (free->GetSize() > kInPlaceMinFree && IsMovable(used) && InPlaceDestination(used) != nullptr)
                return used;
        }
    }

    // Otherwise the block whose move joins free space soonest: the shortest
    // run of used blocks up to the next free one, then the most free space
    // joined, then the lowest address.
    MMDefragNode* list[kMaxRemembered];
    MMDefragNode* largest = nullptr;
    const uint32_t count = GetFreeNodesList(list, largest);
    if (count < 2)
        return nullptr;
    MMDefragNode* best = nullptr;
    uint32_t bestRun = 0;
    uint64_t bestJoined = 0;
    for (uint32_t i = 0; i < count; ++i) {
        MMDefragNode* free = list[i];
        MMDefragNode* used = free->GetNext();
        // The temporary copy should fit into the largest free block, and adding the alignment
        // allows for padding in front of it.
        if (!IsMovable(used) || uint64_t{used->GetSize()} + used->GetAlign() > largest->GetSize())
            continue;
        if (AlignedData(free->GetData(), used->GetAlign(), used->GetAlignOffset()) >= used->GetData())
            continue;
        uint32_t run = 0;
        const MMDefragNode* after = used;
        while (after != nullptr && after->IsUsed()) {
            ++run;
            after = after->GetNext();
        }
        if (run == 1)
            return used;
        // Free space of 0x40, two used blocks and free space of 0x80 give a run of 2 and 0xC0
        // joined. When the used blocks reach the end of the heap, only the first part counts.
        const uint64_t joined = uint64_t{free->GetSize()} + (after != nullptr ? after->GetSize() : 0);
        const bool better = best == nullptr || run < bestRun || (run == bestRun && joined > bestJoined) ||
                            (run == bestRun && joined == bestJoined && used->GetData() < best->GetData());
        if (better) {
            best = used;
            bestRun = run;
            bestJoined = joined;
        }
    }
    return best;
}

bool MMDefragHeap::StartMove(MMDefragNode* node)
{
    MMDefrag* owner = node->GetOwner();
    // The owner is held only while the move is set up; after UnlockData it may use the data during
    // the copy, which the access count then reveals.
    if (!owner->TryLockData())
        return false;
    mpMoveNode = node;
    muiMoveSize = node->GetSize();
    muiDefragFlags = 0;
    bool started = false;
    if (unsigned char* dst = InPlaceDestination(node)) {
        started = StartInPlace(node, dst);
    } else {
        mDefrag.SetFallbackHeaps(owner->GetFallbackHeap(false), owner->GetFallbackHeap(true));
        // Update already holds mCS when Alloc locks it again, so the lock has to be one that the
        // same thread can take twice.
        if (Alloc(mDefrag, muiMoveSize, node->GetAlign(), node->GetAlignOffset()) != nullptr) {
            meState = MMHEAPDEFRAG_COPY_TEMP;
            StartCopy(owner, mDefrag.GetData(), node->GetData());
            started = true;
        }
    }
    if (!started)
        mpMoveNode = nullptr;
    owner->UnlockData();
    return started;
}

bool MMDefragHeap::StartInPlace(MMDefragNode* node, unsigned char* dst)
{
    SpareNodes spares;
    if (!spares.Get())
        return false;
    MMDefragNode* free = node->GetPrev();
    UnlinkFree(free);
    mpTempNode = PlaceUsed(*this, free, dst, muiMoveSize, node->GetAlign(), node->GetAlignOffset(), spares);
    // Until the move ends both places count as used, and FreeIntern later subtracts one of them.
    AddUsed(muiMoveSize);
    meState = MMHEAPDEFRAG_COPY_FINAL;
    StartCopy(node->GetOwner(), dst, node->GetData());
    return true;
}
