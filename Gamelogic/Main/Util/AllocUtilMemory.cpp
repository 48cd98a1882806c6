/*
 * Heap blocks come straight from the allocation operators, while scratch blocks belong to the
 * calling thread's buffer and need their size again on release.
 */
#include "Gamelogic/Main/Util/AllocUtilMemory.h"

#include "Engine/Multithread/MTThreadMgr.h"

#include <new>

void* AllocUtilMemory::MemoryAlloc(unsigned int size)
{
    // The nothrow form reports exhaustion as null instead of throwing.
    return ::operator new[](size, std::nothrow);
}

void AllocUtilMemory::MemoryFree(void* p)
{
    ::operator delete[](p);
}

void* AllocUtilMemory::GetWorkBuffer(unsigned int size)
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer.Get(size);
}

void AllocUtilMemory::FreeWorkBuffer(unsigned int size, void* p)
{
    MTThreadMgr::GetThreadData()->mWorkBuffer.Free(size, p);
}
