/*
 * Passes requests on to the engine's memory manager, refusing a size or alignment above 32 bits,
 * which the casts to unsigned could cut short.
 */
#include "Engine/3ds/CECAllocator.h"

#include <cstdint>

#include "Engine/Memory/MMHeap.h"
#include "Engine/Memory/MMMemoryMgr.h"
#include "Engine/Memory/MMNode.h"

void* CECAllocator::Allocate(size_t size, size_t alignment)
{
    if (gpMemoryMgr == nullptr || size > UINT32_MAX || alignment > UINT32_MAX)
        return nullptr;
    return gpMemoryMgr->TryAlloc(static_cast<unsigned>(size), static_cast<unsigned>(alignment), MEMHEAP_CURRENT, 0);
}

void CECAllocator::Free(void* p)
{
    MMHeap<MMNode>::Free(p);
}
