#include "Engine/Memory/MMHeapSmall.h"

#include "BaseUtils/Multithread/BUScopedLock.h"

MMHeapSmall::MMHeapSmall(MemoryHeaps_e id, bool dynamic) : MMHeapDebug<MMNode>(id)
{
    if (dynamic)
        muiFlags |= kFlagDynamic;
}

bool MMHeapSmall::IsEmptyAndIdle()
{
    BUScopedLock lock(mCS);
    return GetUsed() == kLayoutOverhead;
}

void MMHeapSmall::operator delete(void* block)
{
    MMHeap<MMNode>::Free(block);
}
