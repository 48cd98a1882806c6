#include "Engine/Memory/MMHeapSmall.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMSmallHeapRoomList.h"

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

void MMHeapSmall::JoinRoomList(MMSmallHeapRoomList* list)
{
    BUScopedLock lock(mCS);
    mpRoomList = list;
    WatchRoom();
    list->Adopt(this);
}

bool MMHeapSmall::HasRoom()
{
    BUScopedLock lock(mCS);
    return HasFreeBlock();
}

void MMHeapSmall::OnRoomChanged(bool hasRoom)
{
    if (mpRoomList != nullptr)
        mpRoomList->SetHasRoom(this, hasRoom);
}

void MMHeapSmall::operator delete(void* block)
{
    MMHeap<MMNode>::Free(block);
}
