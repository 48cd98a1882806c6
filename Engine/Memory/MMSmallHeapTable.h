// The small heaps of the chain, packed beside it: per heap one byte that
// says how large its largest free blocks may be, at a place that grows
// along the chain. Finding the first heap in chain order that may serve a
// request reads this byte array instead of every heap object, so it costs a
// few cache lines however long the chain is.
#pragma once

#include <atomic>
#include <cstdint>

class MMHeapSmall;

class MMSmallHeapTable {
public:
    // Places for heaps: 2,048 heaps of 64 KiB hold 128 MiB of small blocks,
    // more than heap 0 can give them.
    static constexpr uint32_t kCapacity = 2048;
    static constexpr uint32_t kNoPlace = 0xFFFFFFFFu;
    // Summaries a scan reads at once.
    static constexpr uint32_t kScanWordBytes = 8;

    // A heap that joins the chain (appended after every heap of it): takes
    // the place after the last one and publishes its summary. The table is
    // not full. Called under the chain lock and the heap's own lock.
    void Adopt(MMHeapSmall* heap);
    // A heap that leaves the chain (it is deleted, no block of it in use);
    // its place stays empty until the table is packed. Under the chain lock.
    void Release(MMHeapSmall* heap);
    // Chain neighbours first then second trade places. Under the chain lock.
    void Swap(MMHeapSmall* first, MMHeapSmall* second);
    // Gives the heaps of the chain starting at first the places 0, 1, 2 ...
    // again, closing the empty places. Under the chain lock.
    void Pack(MMHeapSmall* first);
    // True when a heap left an empty place behind.
    bool HasGaps() const { return GetEnd() != muiCount; }
    // True when no heap can join before the table is packed.
    bool IsFull() const { return GetEnd() == kCapacity; }

    // A heap's summary changed; called under the heap's own lock.
    void Publish(uint32_t place, uint8_t summary) { maSummaries[place].store(summary, std::memory_order_relaxed); }

    // The first heap at place or after it, other than skip, whose summary
    // says it may serve a request of size bytes; place becomes its place.
    // Null when there is none. Under the chain lock.
    MMHeapSmall* FindFrom(uint32_t& place, uint32_t size, const MMHeapSmall* skip) const;

    MMHeapSmall* GetHeapAt(uint32_t place) const { return place < GetEnd() ? mapHeaps[place] : nullptr; }
    uint8_t GetSummaryAt(uint32_t place) const
    {
        return place < GetEnd() ? maSummaries[place].load(std::memory_order_relaxed) : 0;
    }
    // Forgets every heap (the manager is torn down).
    void Clear();

private:
    // Places a heap at place; the heap's lock is held.
    void Place(MMHeapSmall* heap, uint32_t place);
    uint32_t GetEnd() const { return muiEnd.load(std::memory_order_relaxed); }
    void SetEnd(uint32_t end) { muiEnd.store(end, std::memory_order_relaxed); }
    // The first place in [from, to) whose summary exceeds start; to when
    // there is none. Reads eight summaries at a time.
    uint32_t FindSummaryAbove(uint32_t from, uint32_t to, uint32_t start) const;

    // One byte per place, written under the heap's own lock, read under the
    // chain lock or as a hint without it: 0 without a free block, else 1 +
    // the heap's highest free list that is not empty. An empty place reads 0.
    // Word aligned, so that a scan reads eight at a time.
    alignas(kScanWordBytes) std::atomic<uint8_t> maSummaries[kCapacity] = {};
    // Under the chain lock: the heap at each place (null for an empty one)
    // and the number of heaps.
    MMHeapSmall* mapHeaps[kCapacity] = {};
    // The end of the places in use: written under the chain lock, read as
    // a hint without it.
    std::atomic<uint32_t> muiEnd{0};
    uint32_t muiCount = 0;
};
