#include "Engine/Memory/MMHeapSmall.h"

MMHeapSmall::MMHeapSmall(MemoryHeaps_e id, bool dynamic) : MMHeapDebug<MMNode>(id)
{
    if (dynamic)
        muiFlags |= kFlagDynamic;
}

void MMHeapSmall::operator delete(void* block)
{
    MMHeap<MMNode>::Free(block);
}
