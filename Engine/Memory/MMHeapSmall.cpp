/*
 * Small heaps that report their free room to a shared table, where each has its own place, and
 * that can be asked under their lock whether they are empty.
 */
#include "Engine/Memory/MMHeapSmall.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Memory/MMSmallHeapTable.h"

MMHeapSmall::MMHeapSmall(MemoryHeaps_e id, bool dynamic) : MMHeapDebug<MMNode>(id)
{
    if (dynamic)
        muiFlags |= kFlagDynamic;
}

bool MMHeapSmall::IsEmptyAndIdle()
{
    BUScopedLock lock(mCS);
    return GetUsedCounter() == kLayoutOverhead;
}

void MMHeapSmall::JoinTable(MMSmallHeapTable* table)
{
    // Held across both steps, so no summary change falls between switching on the watch and
    // joining the table.
    BUScopedLock lock(mCS);
    WatchRoom();
    table->Adopt(this);
}

bool MMHeapSmall::HasRoom()
{
    BUScopedLock lock(mCS);
    return HasFreeBlock();
}

void MMHeapSmall::OnSummaryChanged(uint8_t summary)
{
    if (mpTable != nullptr)
        mpTable->Publish(muiPlace, summary);
}

void MMHeapSmall::operator delete(void* block)
{
    MMHeap<MMNode>::FreeToHeap(block);
}
