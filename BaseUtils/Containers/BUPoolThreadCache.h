// The per-thread caches of released pool slots. A thread keeps up to
// BUPoolSlotCache::kSlots slots it released to a pool and hands them out
// again, last released first, without the pool's lock. A cached slot stays
// handed out as far as its page is concerned; the pool's live count leaves
// every cache out. The slots go back to their pages when the cache
// overflows, when the thread reads the pool's counters and when the thread
// ends. Only the first kCacheThreads threads to use a pool keep caches;
// later ones take the pool's lock for every call.
#pragma once

#include <atomic>
#include <cstdint>

class BUCriticalSection;

// The slots one thread keeps for one pool, oldest first.
struct BUPoolSlotCache {
    static constexpr uint32_t kSlots = 16;

    // Slots held. Only the owning thread writes it; the pool's counters
    // read it under the pool's lock.
    std::atomic<uint32_t> count{0};
    // The pool's page epoch the slots belong to; written by the owning
    // thread under the pool's lock.
    uint32_t epoch = 0;
    // Touched by the owning thread only.
    void* slots[kSlots];
};

// What every pool shares with the caches' registry: one cache per thread
// index, made on first use and kept until the pool goes.
class BUPoolCacheHost {
public:
    static constexpr unsigned kCacheThreads = 32;

    BUPoolCacheHost(const BUPoolCacheHost&) = delete;
    BUPoolCacheHost& operator=(const BUPoolCacheHost&) = delete;

protected:
    // Gives the slots of the cache of one thread index back to their pages.
    using FlushFn = void (*)(BUPoolCacheHost* pool, unsigned threadIndex);

    BUPoolCacheHost() = default;
    ~BUPoolCacheHost() = default;

    // The calling thread's index, or kCacheThreads when it keeps no caches.
    static unsigned ThreadIndex()
    {
        const uint8_t stored = ThreadIndexSlot();
        if (stored == kUnassigned)
            return AssignThreadIndex();
        return stored;
    }

    // Makes the cache of a thread index; null when no memory is left. The
    // pool's lock (poolLock) guards the table of caches; flush is the
    // pool's own, given here rather than at construction, where the pooled
    // type may not be complete yet.
    BUPoolSlotCache* CreateCache(unsigned threadIndex, BUCriticalSection& poolLock, uint32_t epoch, FlushFn flush);

    // Leaves the registry and frees every cache, dropping the slots they
    // hold: called by the pool's destructor before its pages go.
    void DetachCaches();

    // One per thread index; an index's entry is written under the pool's
    // lock and read without it by the thread that holds the index.
    BUPoolSlotCache* mCaches[kCacheThreads] = {};

private:
    friend class BUPoolCacheRegistry;

    static constexpr uint8_t kUnassigned = 0xFF;

    static uint8_t& ThreadIndexSlot()
    {
        static thread_local uint8_t index = kUnassigned;
        return index;
    }
    static unsigned AssignThreadIndex();

    FlushFn mFlush = nullptr; // set with the first cache, under the registry's lock
    // The registry's list of pools with caches; guarded by the registry's lock.
    BUPoolCacheHost* mNextHost = nullptr;
    BUPoolCacheHost* mPrevHost = nullptr;
    bool mbRegistered = false;
};
