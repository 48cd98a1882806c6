// Primitive caches that game code places itself, each under a request
// number that rises through the run (0 is never given).
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"

class PSColPrimCache;

class PSColPrimCacheRequests {
public:
    static constexpr uint32_t kNoRequest = 0;
    static constexpr unsigned kInitialCapacity = 4;
    static constexpr unsigned kGrowthStep = 4;

    PSColPrimCacheRequests() = default;
    // Frees the caches still held.
    ~PSColPrimCacheRequests();
    PSColPrimCacheRequests(const PSColPrimCacheRequests&) = delete;
    PSColPrimCacheRequests& operator=(const PSColPrimCacheRequests&) = delete;

    // A new empty cache; kNoRequest when memory runs out.
    uint32_t Create();
    // The cache of the number, or null.
    PSColPrimCache* Get(uint32_t number);
    // Frees the cache; nothing for an unknown number.
    void Destroy(uint32_t number);
    unsigned GetCount();

private:
    struct Entry {
        uint32_t number;
        PSColPrimCache* cache;
    };
    // Under mCS: the entry's index, or the count when absent.
    unsigned Find(uint32_t number) const;

    // Guards mEntries and muiLastNumber.
    BUCriticalSection mCS;
    BUArray<Entry> mEntries{kInitialCapacity, kGrowthStep, false};
    uint32_t muiLastNumber = kNoRequest;
};
