#include "Engine/Memory/MMAutoPushHeap.h"

#include "Engine/Multithread/MTThreadData.h"
#include "Engine/Multithread/MTThreadMgr.h"

MMAutoPushHeap::MMAutoPushHeap(MemoryHeaps_e heap)
{
    // A refused push (stack full) is not popped again.
    mbPushed = MTThreadMgr::GetThreadData()->PushHeap(heap);
}

MMAutoPushHeap::~MMAutoPushHeap()
{
    if (mbPushed)
        MTThreadMgr::GetThreadData()->PopHeap();
}
