// Common state of every heap: its region, lock and counters.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Memory/MMMemoryHeaps.h"

class MMHeapBC {
public:
    static constexpr uint32_t kFlagDynamic = 2;
    static constexpr uint8_t kTypeDefrag = 3;
    // Free lists per heap, by size class.
    static constexpr uint32_t kClassCount = 12;
    // Largest request a heap accepts: the size field keeps 31 bits.
    static constexpr uint32_t kMaxRequest = 0x7FFFFFF0u;

    explicit MMHeapBC(MemoryHeaps_e id) : mcHeapId(static_cast<int8_t>(id)) {}
    virtual ~MMHeapBC() = default;
    MMHeapBC(const MMHeapBC&) = delete;
    MMHeapBC& operator=(const MMHeapBC&) = delete;

    // Diagnostics; they do nothing in this build.
    virtual void Walk(bool verbose) = 0;
    virtual void GetBigChunksInfo(unsigned& count, unsigned& largest) = 0;

    uint32_t GetSize() const { return muiSize; }
    uint8_t* GetBase() const { return mpBase; }
    // Bytes in use. The blocks threads keep of a chain heap
    // (MMHeapThreadCache) go back to their heaps first, so they count as
    // free; not called with a chain or heap lock held.
    uint32_t GetUsed() const;
    // The counter as it stands, the blocks threads keep counted as in use;
    // what the memory manager reads under its locks.
    uint32_t GetUsedCounter() const { return muiUsed.load(std::memory_order_relaxed); }
    // The highest the counter reached: a block a thread kept counted as in
    // use until it went back.
    uint32_t GetPeak() const { return muiPeak.load(std::memory_order_relaxed); }
    // The peak starts again from the bytes in use now (kept blocks gone back).
    void ResetPeak();
    // The manager whose chain this heap is in: the blocks freed from it may
    // stay with the thread that frees them. Null for every other heap.
    const void* GetCacheDomain() const { return mpCacheDomain; }
    void SetCacheDomain(const void* domain) { mpCacheDomain = domain; }
    uint32_t GetHint() const { return muiHint; }
    void SetHint(uint32_t hint) { muiHint = hint; }
    uint32_t GetFlags() const { return muiFlags; }
    bool IsDynamic() const { return (muiFlags & kFlagDynamic) != 0; }
    uint8_t GetType() const { return mucType; }
    MemoryHeaps_e GetHeapId() const { return static_cast<MemoryHeaps_e>(mcHeapId); }
    // True when the address lies inside this heap's region.
    bool Contains(const void* p) const;

protected:
    // Called under the heap's lock, so a plain read and write suffice.
    void AddUsed(uint32_t bytes)
    {
        const uint32_t used = muiUsed.load(std::memory_order_relaxed) + bytes;
        muiUsed.store(used, std::memory_order_relaxed);
        if (used > muiPeak.load(std::memory_order_relaxed))
            muiPeak.store(used, std::memory_order_relaxed);
    }
    void SubUsed(uint32_t bytes)
    {
        muiUsed.store(muiUsed.load(std::memory_order_relaxed) - bytes, std::memory_order_relaxed);
    }

    uint32_t muiSize = 0;
    uint8_t* mpBase = nullptr;
    // Set once, before the heap serves a request; read by every free.
    const void* mpCacheDomain = nullptr;
    // Held for one Alloc, Free or Realloc: guards the free lists, the block
    // headers and the counters. Taken last: after the chain lock and a
    // thread's cache lock (MMHeapThreadCache.h).
    BUCriticalSection mCS;
    // Written under the heap's lock; atomic because the chain's tidy reads
    // them without it.
    std::atomic<uint32_t> muiUsed{0};
    std::atomic<uint32_t> muiPeak{0};
    // Under the chain lock.
    uint32_t muiHint = 0;
    uint32_t muiFlags = 0;
    uint8_t mucType = 0;
    int8_t mcHeapId;
};
