/*
 * Tells whether an address lies in a heap's region and how much is in use, recalling blocks that
 * threads keep before it counts.
 */
#include "Engine/Memory/MMHeapBC.h"

#include "Engine/Memory/MMHeapThreadCache.h"

bool MMHeapBC::Contains(const void* p) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return mpBase != nullptr && b >= mpBase && b < mpBase + muiSize;
}

uint32_t MMHeapBC::GetUsed() const
{
    if (mpCacheDomain != nullptr)
        MMHeapThreadCache::FlushAll();
    return GetUsedCounter();
}

void MMHeapBC::ResetPeak()
{
    muiPeak.store(GetUsed(), std::memory_order_relaxed);
}
