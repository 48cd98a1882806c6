#include "Engine/Memory/MMHeapBC.h"

#include "Engine/Memory/MMBlockCache.h"

uint32_t MMHeapBC::GetUsed() const
{
    MMBlockCache::FlushThisThread();
    return GetUsedNow();
}

bool MMHeapBC::Contains(const void* p) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return mpBase != nullptr && b >= mpBase && b < mpBase + muiSize;
}
