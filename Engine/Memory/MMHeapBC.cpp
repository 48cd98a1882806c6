#include "Engine/Memory/MMHeapBC.h"

bool MMHeapBC::Contains(const void* p) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return mpBase != nullptr && b >= mpBase && b < mpBase + muiSize;
}

void MMHeapBC::AddUsed(uint32_t bytes)
{
    const uint32_t used = muiUsed.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    if (used > muiPeak.load(std::memory_order_relaxed))
        muiPeak.store(used, std::memory_order_relaxed);
}
