// The memory manager's platform part: the heap table, the embedded heaps,
// the small-heap chain and the allocation entry points.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Memory/MMHeapDefault.h"
#include "Engine/Memory/MMHeapSmall.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Memory/MMMemoryMgrBC.h"
#include "Engine/Memory/MMSmallHeapTable.h"
#include "Engine/Memory/MMWorkBuffer.h"

class MMMemoryMgrImp : public MMMemoryMgrBC {
public:
    static constexpr uint32_t kSmallHeapSize = 0x100000;       // heap 1
    static constexpr uint32_t kDeviceFrontSize = 0xE0000;      // heap 4
    static constexpr uint32_t kDynamicSmallHeapSize = 0x10000; // each dynamic small heap
    static constexpr uint32_t kSmallRequestLimit = 256;        // larger heap-0 requests skip the chain
    static constexpr uint32_t kHintReturn = 0x7FFFFFFF;
    static constexpr uint32_t kHintMargin = 0x1000; // hint above used + this: heap 1 becomes current again
    static constexpr uint32_t kWorkBufferCount = 4;
    static constexpr unsigned kNoRegion = 0xFFFFFFFFu;

    MMMemoryMgrImp();
    // Only tests tear a manager down: the dynamic heaps go back first, and
    // the static pools forget the pages they had from it.
    ~MMMemoryMgrImp() override;

    // Records the region and makes every engine thread start by building
    // its thread record. Returns true.
    bool Init(void* start, unsigned length);
    // Carves the heaps. map has one region index (or kNoRegion) per heap id;
    // bases and sizes advance as memory is taken.
    bool InitHeaps(unsigned char** bases, unsigned* sizes, unsigned* map);

    // size bytes placed so that the pointer + alignOffset is a multiple of
    // align, or null. MEMHEAP_CURRENT is the caller's current heap.
    void* Alloc(unsigned size, unsigned align = 16, MemoryHeaps_e heap = MEMHEAP_CURRENT, unsigned alignOffset = 0);
    // As Alloc, without the diagnostic walk on failure.
    void* TryAlloc(unsigned size, unsigned align = 16, MemoryHeaps_e heap = MEMHEAP_CURRENT, unsigned alignOffset = 0);
    // Per-frame tidy of the small-heap chain, then the idle step of the
    // defragmenting heaps.
    void Update();
    // Creates one dynamic small heap and appends it to the chain; null when
    // heap 0 cannot hold it.
    MMHeapSmall* GetSmallAllocsHeap();
    // Pushes heap 0 on the caller's heap stack.
    void InitMemThreadData();
    // The caller's work buffer.
    MMWorkBuffer* GetWorkBuffer();

    // True when the address lies in one of the manager's heaps.
    bool Owns(const void* p) const;
    MMHeapSmall* GetFirstSmallHeap() const { return mpFirstSmallHeap; }
    MMHeapSmall* GetCurrentSmallHeap() const { return mpCurrentSmallHeap.load(std::memory_order_acquire); }
    // The chain's heaps with their summaries, in chain order.
    const MMSmallHeapTable& GetSmallHeapTable() const { return mSmallHeapTable; }

protected:
    MMNode* AllocNode(unsigned size, unsigned align, MemoryHeaps_e heap, unsigned alignOffset);
    // A block the calling thread freed from the chain and kept
    // (MMHeapThreadCache) that holds the request, or null.
    MMNode* AllocKeptBlock(unsigned size, unsigned align, unsigned alignOffset);
    MMNode* AllocFromSmallChain(unsigned size, unsigned align, unsigned alignOffset);
    // The current heap, else the first heap in chain order that serves;
    // else, when mayGrow, a new dynamic heap.
    MMNode* AllocFromSmallChainLocked(unsigned size, unsigned align, unsigned alignOffset, bool mayGrow);
    // True on the thread that set up the manager, the one that runs Update.
    bool IsTidyThread() const;
    static MemoryHeaps_e ResolveHeap(MemoryHeaps_e heap);
    void ReturnToFirstSmallHeap();
    void TidySmallHeaps();
    // Idle step of the defragmenting heaps of the table.
    void UpdateDefragHeaps();
    void ReleaseDynamicHeaps();

    MMHeapBC* mpHeaps[MEMHEAP_COUNT] = {};
    MMHeapDefault mHeap0;
    MMHeapSmall mHeap1;
    MMHeapDefault mHeap4;
    MMHeapSmall* mpFirstSmallHeap = nullptr;
    // Written under the chain lock; the tidy thread also reads it without
    // the lock.
    std::atomic<MMHeapSmall*> mpCurrentSmallHeap{nullptr};
    // Guards the chain's links, the current heap and the creation and
    // deletion of dynamic heaps; taken after a thread's cache lock
    // (MMHeapThreadCache) and before any heap's own lock.
    BUCriticalSection mSmallHeapsCS;
    // Under the chain lock, but for the summaries (see there).
    MMSmallHeapTable mSmallHeapTable;
    MMWorkBuffer mWorkBuffers[kWorkBufferCount];
    MMHeapDefault mHeap3;
    MMHeapDefault mHeap2;
    uint8_t* mpRegionStart = nullptr;
    uint32_t muiRegionLength = 0;
    // The thread that ran Init: only it tidies the chain and deletes heaps.
    uint32_t muiTidyThreadId = 0;
};
