/*
 * Holds one block at a time and changes its state through atomic operations on muiFlags. That word
 * packs the tag in bits 0 to 7, the fallback heaps in bits 8 to 11 and 12 to 15, and the state in
 * the top four bits. A set kFlagFree means nobody holds the data, so locking clears it and
 * unlocking sets it. Alloc frees the old block first, and Free uses mpNode to choose between the
 * node's heap and the ordinary free.
 */
#include "Engine/Memory/MMUser.h"

#include <nn/fnd.h>
#include <nn/os.h>

#include "BaseUtils/Multithread/BUThreadDataMgr.h"
#include "Engine/Memory/MMDefragAllocFailed.h"
#include "Engine/Memory/MMDefragDataMoved.h"
#include "Engine/Memory/MMDefragHeap.h"
#include "Engine/Memory/MMDefragListener.h"
#include "Engine/Memory/MMDefragNode.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Multithread/MTThreadData.h"

namespace {

uint32_t FallbackBits(MemoryHeaps_e heap)
{
    // Each fallback has four bits, so an id out of range is stored as kNoHeap: heap 0 first and
    // none second give 0 << 8 | 6 << 12, which is 0x6000.
    const bool valid = heap >= MEMHEAP_MAIN && heap < MEMHEAP_COUNT;
    return valid ? static_cast<uint32_t>(heap) : MMDefrag::kNoHeap;
}

uint32_t FallbackField(MemoryHeaps_e first, MemoryHeaps_e second)
{
    return FallbackBits(first) << MMDefrag::kFirstFallbackShift | FallbackBits(second)
                                                                      << MMDefrag::kSecondFallbackShift;
}

// The calling thread's current heap; heap 0 for a thread without a record.
MemoryHeaps_e ResolveHeap(MemoryHeaps_e heap)
{
    if (heap != MEMHEAP_CURRENT)
        return heap;
    const MTThreadData* data = static_cast<const MTThreadData*>(BUThreadDataMgr::GetTlsValue());
    return data != nullptr ? data->GetCurrentHeap() : MEMHEAP_MAIN;
}

MMHeapBC* TableHeap(MemoryHeaps_e heap)
{
    if (gpMemoryMgr == nullptr || heap < MEMHEAP_MAIN || heap >= MEMHEAP_COUNT)
        return nullptr;
    return gpMemoryMgr->GetHeap(heap);
}

} // namespace

MMDefrag::MMDefrag(uint8_t tag, MemoryHeaps_e firstFallback, MemoryHeaps_e secondFallback, MMDefragListener* listener)
    : mpListener(listener), muiFlags(kFlagFree | FallbackField(firstFallback, secondFallback) | tag)
{}

MMDefrag::~MMDefrag()
{
    Free();
}

void* MMDefrag::Alloc(unsigned size, MemoryHeaps_e heap, unsigned align)
{
    Free();
    const MemoryHeaps_e id = ResolveHeap(heap);
    MMHeapBC* table = TableHeap(id);
    if (table != nullptr && table->GetType() == MMHeapBC::kTypeDefrag) {
        // A new allocation may be offered both fallbacks again; otherwise AllocFailed would find
        // them used up by an earlier failure.
        nn::fnd::Interlocked::BitwiseAnd(&muiFlags, ~(kFlagFirstOffered | kFlagSecondOffered));
        return static_cast<MMDefragHeap*>(table)->Alloc(*this, size, align, 0);
    }
    void* data = gpMemoryMgr != nullptr ? gpMemoryMgr->Alloc(size, align, id, 0) : nullptr;
    ChangeNode(nullptr, static_cast<unsigned char*>(data));
    return data;
}

// The caller must not hold the lock, since Lock would then wait forever for the bit its own Unlock
// would set. The same holds for Alloc and the destructor, which come through here.
void MMDefrag::Free()
{
    // Held while the block goes, so that a move cannot change it meanwhile.
    Lock();
    MMDefragNode* node = mpNode;
    unsigned char* data = mpData;
    mpNode = nullptr;
    mpData = nullptr;
    if (node != nullptr)
        node->GetHeap()->Free(node);
    else if (data != nullptr)
        MMHeap<MMNode>::Free(data);
    UnlockData();
}

void MMDefrag::ChangeNode(MMDefragNode* node, unsigned char* data)
{
    mpNode = node;
    mpData = data;
}

void MMDefrag::AllocFailed(MMDefragAllocFailed& record)
{
    uint32_t heap = kNoHeap;
    // A missing fallback is marked as offered and passed over in the same call. With none first
    // and heap 0 second, the first pass reads 6, the second reads 0, and the record asks for a
    // retry there; the next failure finds both bits set and reports kNoHeap without a retry.
    while (heap == kNoHeap) {
        const uint32_t flags = GetFlags();
        if ((flags & kFlagFirstOffered) == 0) {
            nn::fnd::Interlocked::BitwiseOr(&muiFlags, kFlagFirstOffered);
            heap = flags >> kFirstFallbackShift & kFallbackMask;
        } else if ((flags & kFlagSecondOffered) == 0) {
            nn::fnd::Interlocked::BitwiseOr(&muiFlags, kFlagSecondOffered);
            heap = flags >> kSecondFallbackShift & kFallbackMask;
        } else {
            break;
        }
    }
    record.mucHeap = static_cast<uint8_t>(heap);
    record.mucRetry = heap != kNoHeap ? 1 : 0;
    if (mpListener != nullptr)
        mpListener->AllocFailed(record);
}

void MMDefrag::DataMoved(MMDefragDataMoved& record)
{
    record.muiWait = GetTag();
    if (mpListener != nullptr)
        mpListener->DataMoved(record);
}

unsigned char* MMDefrag::Lock()
{
    while (!TryLockData())
        nn::os::Thread::Yield();
    return mpData;
}

void MMDefrag::SetMovable(bool movable)
{
    if (movable)
        nn::fnd::Interlocked::BitwiseOr(&muiFlags, kFlagMovable);
    else
        nn::fnd::Interlocked::BitwiseAnd(&muiFlags, ~kFlagMovable);
}

bool MMDefrag::TryLockData()
{
    int32_t* word = reinterpret_cast<int32_t*>(&muiFlags);
    for (;;) {
        const uint32_t flags = GetFlags();
        if ((flags & kFlagFree) == 0)
            return false;
        const int32_t expected = static_cast<int32_t>(flags);
        // The swap fails when any flag changed since the read, kFlagMovable for instance, so the
        // loop reads again and gives up only when the data is held.
        if (nn::fnd::Interlocked::CompareAndSwap(word, expected, static_cast<int32_t>(flags & ~kFlagFree)) == expected)
            break;
    }
    nn::fnd::Interlocked::Increment(reinterpret_cast<int32_t*>(&muiAccessCount));
    return true;
}

void MMDefrag::UnlockData()
{
    nn::fnd::Interlocked::BitwiseOr(&muiFlags, kFlagFree);
}

void MMDefrag::SetFallbackHeaps(MemoryHeaps_e first, MemoryHeaps_e second)
{
    const uint32_t field = kFallbackMask << kFirstFallbackShift | kFallbackMask << kSecondFallbackShift;
    // The offered bits go too, so that the new heaps get their turn.
    nn::fnd::Interlocked::BitwiseAnd(&muiFlags, ~(field | kFlagFirstOffered | kFlagSecondOffered));
    nn::fnd::Interlocked::BitwiseOr(&muiFlags, FallbackField(first, second));
}

MemoryHeaps_e MMDefrag::GetFallbackHeap(bool second) const
{
    const uint32_t shift = second ? kSecondFallbackShift : kFirstFallbackShift;
    return static_cast<MemoryHeaps_e>(GetFlags() >> shift & kFallbackMask);
}
