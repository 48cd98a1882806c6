// A heap over one contiguous region: segregated free lists (narrow size
// ranges up to 4,096 bytes, searched from the range of the request; one list
// per size class above, walked for the best fit), a 16-byte header before
// every block. An empty heap counts 256 bytes in use: the sixteen headers of its
// layout (sentinels, list heads and the big free node).
#pragma once

#include <atomic>
#include <cstdint>

#include "Engine/Memory/MMHeapBC.h"

template <typename T>
class MMHeap : public MMHeapBC {
public:
    static constexpr uint32_t kLayoutOverhead = 16 * T::kHeaderSize;

    explicit MMHeap(MemoryHeaps_e id) : MMHeapBC(id) {}
    ~MMHeap() override;

    // Lays out the region; false when it is too small or not below 4 GiB.
    bool Init(uint8_t* start, uint32_t length);
    // Returns the new block's node (data follows the header) or null; the
    // data address plus alignOffset is a multiple of align.
    T* Alloc(uint32_t size, uint32_t align, uint32_t alignOffset);
    // Frees a block of any heap, found from its header. Null is ignored. A
    // block of a chain heap may stay with the calling thread
    // (MMHeapThreadCache), still counted as in use.
    static void Free(void* data);
    // As Free, always back to the block's heap.
    static void FreeToHeap(void* data);
    // Turns the space between the end of node's data and next into a free
    // node when it holds at least 16 data bytes.
    void TryAddFreeNode(T* node, T* next);
    // Shrinks a used block of this heap in place to newSize bytes.
    void Realloc(void* data, uint32_t newSize);

    // Free blocks of up to 4,096 bytes are listed by size in eight ranges per
    // power of two (a range of 8 bytes below 64), each with its head in the
    // heap object: a search starts in the range of the request, so it does
    // not walk past fragments too small for it. Larger blocks keep the lists
    // of their size classes, whose heads lie in the region.
    static constexpr uint32_t kLargestRangedSize = 4096;
    static constexpr uint32_t kRangeShift = 3;
    static constexpr uint32_t kRangesPerPower = 1u << kRangeShift;
    // Sizes below 1 << kFirstRangedPower go by steps of 8 bytes.
    static constexpr uint32_t kFirstRangedPower = 6;
    // Eight ranges below 64 and per power of two up to 2,048, then 4,096 alone.
    static constexpr uint32_t kRangeCount = (12 - kFirstRangedPower + 1) * kRangesPerPower + 1;
    static constexpr uint32_t kFirstBestFitClass = 7;
    static constexpr uint32_t kListCount = kRangeCount + kClassCount - kFirstBestFitClass;

    // Free-list class of a free block of size data bytes.
    static uint32_t GetFreeClass(uint32_t size);
    // Class the search starts in for a request of size bytes.
    static uint32_t GetSearchClass(uint32_t size);
    // The list that holds a free block of size data bytes.
    static uint32_t GetListOf(uint32_t size);
    T* GetFirstNode() const { return mpFirstNode; }
    T* GetFreeListHead(uint32_t cls) const { return mpFreeLists[cls]; }
    // Head node of a list (0 to kListCount - 1).
    T* GetListHead(uint32_t list) const
    {
        return list < kRangeCount ? const_cast<T*>(&mRangeHeads[list])
                                  : mpFreeLists[kFirstBestFitClass + list - kRangeCount];
    }

    void PushFree(T* node);
    // Called once a block of size data bytes has left its free list: the
    // list's bit is cleared when that emptied it.
    void NoteUnlinked(uint32_t size);
    // True when at least one free block is listed; read under the heap's lock.
    bool HasFreeBlock() const;
    // False when no free block here can be large enough for a request of
    // size bytes. Read without the heap's lock, so only a hint for skipping
    // a heap: the search under the lock decides.
    bool MayServe(uint32_t size) const;
    // The first list a search for size bytes looks at.
    static uint32_t GetSearchStart(uint32_t size);
    // What a heap tells of its free blocks in one byte: 0 without one, else
    // 1 + its highest list that is not empty. A request of size bytes may be
    // served only when the summary exceeds GetSearchStart(size). The value
    // last reported, under the heap's lock.
    uint8_t GetSummary() const { return mucSummary; }

protected:
    // Called under the heap's lock when the heap's summary changes, once
    // room watching is switched on.
    virtual void OnSummaryChanged(uint8_t /*summary*/) {}
    // Summary changes are reported from now on.
    void WatchRoom() { mbWatchRoom = true; }
    T* FindFit(uint32_t size, uint32_t align, uint32_t alignOffset, uint8_t*& data);
    uint64_t GetFilledLists() const { return muiFilledLists.load(std::memory_order_relaxed); }
    void SetFilledLists(uint64_t lists) { muiFilledLists.store(lists, std::memory_order_relaxed); }
    // Reports the summary when the free lists changed it; under the lock.
    void NoteSummary();
    void FreeNode(T* node);

    // The fields every allocation and free reads come first, beside the
    // lock and the counters.
    // Bit l is set exactly while list l is not empty, so a search skips
    // empty lists and the heap knows at once whether it has a free block.
    // Written under the heap's lock; MayServe reads it without.
    std::atomic<uint64_t> muiFilledLists{0};
    T* mpFirstNode = nullptr;
    uint8_t mucSummary = 0;
    // Set for the heaps whose summary changes are reported.
    bool mbWatchRoom = false;
    // Heads in the region, one per size class; only the classes from
    // kFirstBestFitClass up hold blocks.
    T* mpFreeLists[kClassCount] = {};
    T mRangeHeads[kRangeCount] = {};
};
