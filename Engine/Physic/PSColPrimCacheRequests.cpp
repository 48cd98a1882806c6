/*
 * Keeps caches under request numbers in an unordered array that owns them. Lookups search it
 * linearly, and a removal frees the cache. One lock covers the array and the last number given;
 * the destructor takes no lock, so no other thread may still be calling by then.
 */
#include "Engine/Physic/PSColPrimCacheRequests.h"

#include <new>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSColPrimCache.h"

PSColPrimCacheRequests::~PSColPrimCacheRequests()
{
    for (unsigned i = 0; i < mEntries.GetCount(); ++i)
        delete mEntries[i].cache;
}

unsigned PSColPrimCacheRequests::Find(uint32_t number) const
{
    unsigned i = 0;
    while (i < mEntries.GetCount() && mEntries[i].number != number)
        ++i;
    return i;
}

uint32_t PSColPrimCacheRequests::Create()
{
    PSColPrimCache* cache = new (std::nothrow) PSColPrimCache;
    if (cache == nullptr)
        return kNoRequest;
    BUScopedLock lock(mCS);
    // After 0xFFFFFFFF the sum wraps to 0, which means no request, so 1 is tried next.
    uint32_t number = muiLastNumber + 1;
    if (number == kNoRequest)
        ++number;
    if (!PSArrayAppend(mEntries, Entry{number, cache})) {
        delete cache;
        return kNoRequest;
    }
    muiLastNumber = number;
    return number;
}

PSColPrimCache* PSColPrimCacheRequests::Get(uint32_t number)
{
    BUScopedLock lock(mCS);
    const unsigned i = Find(number);
    return i < mEntries.GetCount() ? mEntries[i].cache : nullptr;
}

void PSColPrimCacheRequests::Destroy(uint32_t number)
{
    PSColPrimCache* cache = nullptr;
    {
        BUScopedLock lock(mCS);
        const unsigned i = Find(number);
        const unsigned count = mEntries.GetCount();
        if (i == count)
            return;
        cache = mEntries[i].cache;
        // The last entry fills the gap, so removal does not keep the order.
        mEntries[i] = mEntries[count - 1];
        mEntries.SetCount(count - 1);
    }
    // The entry has left the array, so the free can happen outside the lock.
    delete cache;
}

unsigned PSColPrimCacheRequests::GetCount()
{
    BUScopedLock lock(mCS);
    return mEntries.GetCount();
}
