/*
 * Looks heaps up by number; MEMHEAP_CURRENT (-1) gives null, and memory watches are ignored.
 */
#include "Engine/Memory/MMMemoryMgrDebug.h"

MMHeapBC* MMMemoryMgrDebug::GetHeap(MemoryHeaps_e heap) const
{
    if (heap < 0 || heap >= MEMHEAP_COUNT)
        return nullptr;
    return mpHeaps[heap];
}

void MMMemoryMgrDebug::AddMemoryWatch(const void*, unsigned, const char*) {}
