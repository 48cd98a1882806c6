/*
 * Carves blocks out of one region and takes them back, with a bit mask telling which free lists
 * hold anything. Alloc finds a block through the mask, unlinks it and marks it used; FreeNode
 * merges a block with its free neighbours and lists the result. List changes happen under the
 * heap's lock, and each locked operation ends with NoteSummary, once lists and mask agree again.
 * The region stays poisoned except for the data handed out, which is why code that touches headers
 * carries BU_NO_ASAN.
 */
#include "Engine/Memory/MMHeap.h"

#include <type_traits>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Debug/BUPoison.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMBlockSize.h"
#include "Engine/Memory/MMHeapThreadCache.h"
#include "Engine/Memory/MMNode.h"

namespace {

// Above any block size a heap can have, as regions end at kMaxRequest; FindFit also uses it as a
// probe count that never runs out.
constexpr uint32_t kNoBest = 0x7FFFFFFF;
// Blocks of the request's own size range looked at before the larger ranges.
constexpr uint32_t kStartRangeProbes = 4;
constexpr uint64_t kAddressLimit = 0x100000000ull;

// align must be a power of two, since the mask is built from align - 1.
uintptr_t RoundUp(uintptr_t value, uintptr_t align)
{
    return (value + align - 1) & ~(align - 1);
}

// Each list starts with a head node, so prev is never null and the first block needs no case of
// its own; only the last block has no next.
template <typename T>
BU_NO_ASAN void Unlink(T* node)
{
    T* prev = node->GetListPrev();
    T* next = node->GetListNext();
    BU_ASSERT(prev->GetListNext() == node && (next == nullptr || next->GetListPrev() == node),
              "free-list links broken");
    prev->SetListNext(next);
    if (next != nullptr)
        next->SetListPrev(prev);
}

// Where the data of a size-byte request goes in node, data + alignOffset a
// multiple of align; false when the node cannot hold it.
template <typename T>
BU_NO_ASAN bool Place(T* node, uint32_t size, uint32_t align, uint32_t alignOffset, uint8_t*& data)
{
    const uint32_t nodeSize = node->GetSize();
    const uintptr_t raw = reinterpret_cast<uintptr_t>(node->GetData());
    const uintptr_t aligned = RoundUp(raw, align);
    const uintptr_t padding = aligned - raw;
    // Must come before the subtraction below, which would wrap round for a node smaller than its
    // padding.
    if (padding > nodeSize)
        return false;
    const uint64_t room = nodeSize - padding;
    uint64_t need = size;
    uintptr_t address = aligned;
    // The offset point is what gets aligned, not the data. With raw 0x1008 and align 16, aligned
    // is 0x1010 and padding 8. An offset of 4 fits in the padding: data goes to 0x100C. An offset
    // of 20 does not: extra is 32 and data goes to 0x101C, whose offset point is 0x1030.
    if (alignOffset != 0) {
        const uintptr_t extra = alignOffset > padding ? RoundUp(alignOffset, align) : 0;
        need += extra;
        address = aligned + extra - alignOffset;
    }
    if (need > room)
        return false;
    data = reinterpret_cast<uint8_t*>(address);
    return true;
}

} // namespace

template <typename T>
MMHeap<T>::~MMHeap()
{
    if (mpBase == nullptr)
        return;
    BUUnpoison(mpBase, muiSize);
    if (!IsDynamic())
        BUUnregisterRootRegion(mpBase, muiSize);
}

// Rounds up: class 0 ends at 64 bytes, 65 to 128 go to class 1, and 4,097 to 8,192 to class 7. The
// last class takes everything larger.
template <typename T>
uint32_t MMHeap<T>::GetFreeClass(uint32_t size)
{
    if (size <= 64)
        return 0;
    // The smallest class whose bound 64 << class is at least size.
    const uint32_t cls = static_cast<uint32_t>(32 - __builtin_clz(size - 1)) - 6;
    return cls < kClassCount - 1 ? cls : kClassCount - 1;
}

// Rounds down, so that a request starts in a class whose blocks may be smaller than it: 5,000
// bytes start in class 7, and FindFit checks each size there.
template <typename T>
uint32_t MMHeap<T>::GetSearchClass(uint32_t size)
{
    if (size < 64)
        return 0;
    const uint32_t cls = static_cast<uint32_t>(31 - __builtin_clz(size)) - 5;
    return cls < kClassCount - 1 ? cls : kClassCount - 1;
}

template <typename T>
uint32_t MMHeap<T>::GetListOf(uint32_t size)
{
    if (size > kLargestRangedSize)
        return kRangeCount + GetFreeClass(size) - kFirstBestFitClass;
    if (size < (1u << kFirstRangedPower))
        return size >> kRangeShift;
    // The top bit picks the power of two and the next three bits the range within it. For 100
    // bytes power is 6 and range 4, giving list 12, which holds 96 to 103 bytes; 4,096 gives list
    // 56, the last range.
    const uint32_t power = static_cast<uint32_t>(31 - __builtin_clz(size));
    const uint32_t range = (size >> (power - kRangeShift)) & (kRangesPerPower - 1);
    return (power - kFirstRangedPower + 1) * kRangesPerPower + range;
}

template <typename T>
BU_NO_ASAN bool MMHeap<T>::Init(uint8_t* start, uint32_t length)
{
    const uintptr_t raw = reinterpret_cast<uintptr_t>(start);
    // Both ends are trimmed to 16 bytes: a start of 0x1008 with length 0x1000 gives base 0x1010
    // and size 0xFF0.
    const uintptr_t base = RoundUp(raw, 16);
    if (start == nullptr || length < base - raw)
        return false;
    const uint32_t size = static_cast<uint32_t>(length - (base - raw)) & ~15u;
    if (size < kLayoutOverhead + T::kHeaderSize || size > kMaxRequest || base + size > kAddressLimit)
        return false;
    // Block headers name their heap in a 32-bit word.
    if (reinterpret_cast<uintptr_t>(this) >= kAddressLimit)
        return false;

    mpBase = reinterpret_cast<uint8_t*>(base);
    muiSize = size;
    BUPoison(mpBase, muiSize);
    if (!IsDynamic())
        BURegisterRootRegion(mpBase, muiSize);

    // Sixteen headers in address order: first, the twelve class heads, second, big and last. Their
    // number must match kLayoutOverhead, from which the size of the big node follows. The
    // sentinels have size 0 and are marked used, so they never count as free neighbours.
    uint8_t* cursor = mpBase;
    T* first = T::GetNew(cursor, 0);
    first->SetSize(0, true);
    first->SetHeap(this);
    T* prev = first;
    for (uint32_t cls = 0; cls < kClassCount; ++cls) {
        T* head = T::GetNew(cursor, 0);
        head->SetPrevNode(prev);
        mpFreeLists[cls] = head;
        prev = head;
    }
    first->SetNextNode(mpFreeLists[0]);
    T* second = T::GetNew(cursor, 0);
    second->SetSize(0, true);
    second->SetHeap(this);
    second->SetPrevNode(prev);
    T* big = T::GetNew(cursor, size - kLayoutOverhead);
    big->SetPrevNode(second);
    second->SetNextNode(big);
    T* last = T::GetNew(cursor, 0);
    last->SetSize(0, true);
    last->SetHeap(this);
    last->SetPrevNode(big);

    for (T& rangeHead : mRangeHeads)
        rangeHead.SetListNext(nullptr);
    // The big node starts in the last class whatever its size.
    T* head = mpFreeLists[kClassCount - 1];
    head->SetListNext(big);
    big->SetListPrev(head);
    // The last list has the highest bit, so a search from any starting list still reaches the big
    // node.
    SetFilledLists(uint64_t{1} << (kListCount - 1));
    NoteSummary();

    mpFirstNode = first;
    muiUsed = kLayoutOverhead;
    muiPeak = kLayoutOverhead;
    return true;
}

// Needs the heap's lock and a node whose size is final, since the size picks the list. The node
// goes in front, so the block freed last is found first.
template <typename T>
BU_NO_ASAN void MMHeap<T>::PushFree(T* node)
{
    BU_ASSERT(!node->IsUsed(), "a used block pushed on a free list");
    const uint32_t list = GetListOf(node->GetSize());
    T* head = GetListHead(list);
    T* first = head->GetListNext();
    node->SetListNext(first);
    node->SetListPrev(head);
    if (first != nullptr)
        first->SetListPrev(node);
    head->SetListNext(node);
    SetFilledLists(GetFilledLists() | uint64_t{1} << list);
}

template <typename T>
BU_NO_ASAN void MMHeap<T>::NoteUnlinked(uint32_t size)
{
    const uint32_t list = GetListOf(size);
    uint64_t lists = GetFilledLists();
    if (GetListHead(list)->GetListNext() == nullptr)
        lists &= ~(uint64_t{1} << list);
    // The big block of a fresh heap sits in the last list whatever its size.
    if (size > kLargestRangedSize && GetListHead(kListCount - 1)->GetListNext() == nullptr)
        lists &= ~(uint64_t{1} << (kListCount - 1));
    SetFilledLists(lists);
}

// Call it once an operation has finished with the lists; a block that leaves a list and is
// replaced at once then reports nothing. With list 12 as the highest filled, the summary is 13.
template <typename T>
void MMHeap<T>::NoteSummary()
{
    const uint64_t lists = GetFilledLists();
    const uint8_t summary = lists == 0 ? 0 : static_cast<uint8_t>(64 - __builtin_clzll(lists));
    if (summary == mucSummary)
        return;
    mucSummary = summary;
    if (mbWatchRoom)
        OnSummaryChanged(summary);
}

template <typename T>
bool MMHeap<T>::HasFreeBlock() const
{
    return GetFilledLists() != 0;
}

template <typename T>
uint32_t MMHeap<T>::GetSearchStart(uint32_t size)
{
    return size <= kLargestRangedSize ? GetListOf(size) : kRangeCount + GetSearchClass(size) - kFirstBestFitClass;
}

template <typename T>
bool MMHeap<T>::MayServe(uint32_t size) const
{
    if (size > kMaxRequest)
        return false;
    // Keeps the bits from the starting list upwards. That list counts too, although its blocks may
    // turn out too small, so true is no promise.
    return (GetFilledLists() & (~uint64_t{0} << GetSearchStart(size))) != 0;
}

template <typename T>
BU_NO_ASAN void MMHeap<T>::TryAddFreeNode(T* node, T* next)
{
    // Example: data at 0x1010 with 0x31 bytes ends at 0x1041, so the new header goes to 0x1044.
    // With next at 0x1080 the free node gets 0x3C less its 16-byte header, 44 bytes.
    const uintptr_t candidate = RoundUp(reinterpret_cast<uintptr_t>(node->GetData()) + node->GetSize(), 4);
    const uintptr_t limit = reinterpret_cast<uintptr_t>(next);
    // The gap is too small for a header and 16 bytes, so it stays as slack behind the used block.
    if (candidate + 2 * T::kHeaderSize > limit)
        return;
    T* free = reinterpret_cast<T*>(candidate);
    free->SetSize(static_cast<uint32_t>(limit - candidate) - T::kHeaderSize, false);
    free->SetPrevNode(node);
    node->SetNextNode(free);
    next->SetPrevNode(free);
    PushFree(free);
    // The new header counts as in use until a merge removes it; FreeNode subtracts it then.
    AddUsed(T::kHeaderSize);
}

// Takes the first fit in the size ranges and the best fit in the class lists above. Needs the
// heap's lock; data is meaningful only when a node is returned, and the node is still on its list
// then.
template <typename T>
BU_NO_ASAN T* MMHeap<T>::FindFit(uint32_t size, uint32_t align, uint32_t alignOffset, uint8_t*& data)
{
    uint32_t bestSize = kNoBest;
    T* best = nullptr;
    T* skipped = nullptr;
    const uint32_t start = GetSearchStart(size);
    uint64_t lists = GetFilledLists() & (~uint64_t{0} << start);
    while (lists != 0) {
        const uint32_t list = static_cast<uint32_t>(__builtin_ctzll(lists));
        // Clears the lowest set bit, so the lists are visited from small to large.
        lists &= lists - 1;
        T* node = GetListHead(list)->GetListNext();
        BU_ASSERT(node != nullptr, "a free list marked filled is empty");
        // The request's own range also holds blocks a little smaller than
        // it: only its first few are looked at before the next ranges, which
        // hold larger blocks; the rest of it only when they have none.
        const bool probed = list == start && list < kRangeCount;
        uint32_t probes = probed ? kStartRangeProbes : kNoBest;
        for (; node != nullptr && probes != 0; node = node->GetListNext(), --probes) {
            const uint32_t nodeSize = node->GetSize();
            // Of equally large blocks the later one wins, as only a larger one is passed over.
            if (nodeSize < size || nodeSize > bestSize)
                continue;
            uint8_t* placed = nullptr;
            if (!Place(node, size, align, alignOffset, placed))
                continue;
            best = node;
            bestSize = nodeSize;
            data = placed;
            if (list < kRangeCount)
                return best;
        }
        // Higher classes hold only larger blocks, apart from a fresh heap's big one, so the first
        // class with a fit settles it.
        if (best != nullptr)
            return best;
        // The first node not yet looked at, or null when the range had no more than four.
        if (probed)
            skipped = node;
    }
    for (T* node = skipped; node != nullptr; node = node->GetListNext()) {
        if (node->GetSize() >= size && Place(node, size, align, alignOffset, data))
            return node;
    }
    return nullptr;
}

template <typename T>
BU_NO_ASAN T* MMHeap<T>::Alloc(uint32_t size, uint32_t align, uint32_t alignOffset)
{
    if (mpBase == nullptr || size > kMaxRequest)
        return nullptr;
    if (align == 0 || (align & (align - 1)) != 0)
        return nullptr;
    BUScopedLock lock(mCS);
    uint8_t* data = nullptr;
    T* node = FindFit(size, align, alignOffset, data);
    if (node == nullptr)
        return nullptr;
    // The list's bit is cleared only once the remainder is listed, so that
    // a look without the lock (MayServe) never finds a heap with room empty.
    const uint32_t freeSize = node->GetSize();
    // The size is read before this point because SetUsed turns the free node into the used block,
    // after which it no longer tells which list was left.
    Unlink(node);
    T* header = T::SetUsed(node, data, size, this);
    NoteUnlinked(freeSize);
    // Rounded the same way as in FreeNode, so that the counter returns to its old value.
    AddUsed(MMRoundUpToBlock(size));
    // Only the requested bytes open up; the rounding behind them stays poisoned and an overrun
    // into it is caught.
    BUUnpoison(data, size);
    NoteSummary();
    return header;
}

template <typename T>
BU_NO_ASAN void MMHeap<T>::FreeNode(T* node)
{
    BUScopedLock lock(mCS);
    // Checked again under the lock: FreeToHeap looked without it, and another thread may have
    // freed the block since.
    if (!node->IsUsed())
        return;
    BU_ASSERT(node->GetHeap() == this && Contains(node), "block header names another heap");
    const uint32_t size = node->GetSize();
    BUPoison(node->GetData(), size);
    SubUsed(MMRoundUpToBlock(size));
    unsigned mergedSizes[2];
    unsigned mergedCount = 0;
    T* merged = T::Free(node, mergedSizes, mergedCount);
    // Listed before the bits of the merged neighbours are cleared, so that MayServe does not see a
    // heap with room as empty in between.
    PushFree(merged);
    for (unsigned i = 0; i < mergedCount; ++i)
        NoteUnlinked(mergedSizes[i]);
    SubUsed(mergedCount * T::kHeaderSize);
    NoteSummary();
}

template <typename T>
BU_NO_ASAN void MMHeap<T>::Free(void* data)
{
    if (data == nullptr)
        return;
    MMHeap<T>* heap = nullptr;
    T* node = T::GetNodeAnHeapFromData(data, heap);
    // The thread cache takes MMNode blocks only. When it declines one, the block goes on to its
    // heap below.
    if constexpr (std::is_same_v<T, MMNode>) {
        const void* domain = heap->GetCacheDomain();
        if (domain != nullptr && node->IsUsed() && MMHeapThreadCache::Keep(node, domain))
            return;
    }
    FreeToHeap(data);
}

template <typename T>
BU_NO_ASAN void MMHeap<T>::FreeToHeap(void* data)
{
    if (data == nullptr)
        return;
    MMHeap<T>* heap = nullptr;
    T* node = T::GetNodeAnHeapFromData(data, heap);
    // A block freed twice finds its header marked free: ignored.
    if (!node->IsUsed())
        return;
    // The merge reads the next node's header, which mostly starts where the
    // data ends: its line comes in while the lock is taken. (The next-node
    // word itself may change under the lock, the size of a used block not.)
    __builtin_prefetch(node->GetData() + node->GetSize(), 1);
    heap->FreeNode(node);
}

// Works on the heap named in the block's header. Unlike Free it does not test for null, so data
// must be a block in use.
template <typename T>
BU_NO_ASAN void MMHeap<T>::Realloc(void* data, uint32_t newSize)
{
    MMHeap<T>* heap = nullptr;
    T* node = T::GetNodeAnHeapFromData(data, heap);
    BUScopedLock lock(heap->mCS);
    BU_ASSERT(node->IsUsed() && heap->Contains(node), "reallocated block is not in use");
    const uint32_t oldSize = node->GetSize();
    // One entry is enough, as shrinking moves only the block's end and can meet only the free
    // block after it.
    unsigned mergedSizes[1];
    unsigned mergedCount = 0;
    int usedDelta = 0;
    T* free = T::Realloc(node, newSize, mergedSizes, mergedCount, usedDelta, heap);
    if (free != nullptr)
        heap->PushFree(free);
    for (unsigned i = 0; i < mergedCount; ++i)
        heap->NoteUnlinked(mergedSizes[i]);
    if (node->GetSize() < oldSize)
        BUPoison(node->GetData() + node->GetSize(), oldSize - node->GetSize());
    if (usedDelta < 0)
        heap->SubUsed(static_cast<uint32_t>(-usedDelta));
    else
        heap->AddUsed(static_cast<uint32_t>(usedDelta));
    heap->NoteSummary();
}

// The method bodies are in this source file, so a heap over another node type needs its own line
// here.
template class MMHeap<MMNode>;
