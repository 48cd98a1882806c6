#include "Engine/Memory/MMHeapBC.h"

bool MMHeapBC::Contains(const void* p) const
{
    const uint8_t* b = static_cast<const uint8_t*>(p);
    return mpBase != nullptr && b >= mpBase && b < mpBase + muiSize;
}
