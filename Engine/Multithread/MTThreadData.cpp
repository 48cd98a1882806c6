/*
 * Keeps a thread's stack of heap ids, where the depth is also the index of the next free entry.
 */
#include "Engine/Multithread/MTThreadData.h"

#include <cstdio>

bool MTThreadData::PushHeap(MemoryHeaps_e heap)
{
    if (muiHeapStackDepth >= kHeapStackSize) {
#ifndef NDEBUG
        std::fprintf(stderr, "MTThreadData: heap stack full, push of heap %d refused\n", heap);
#endif
        // The caller must not pair a refused push with a pop, which would remove an earlier entry.
        return false;
    }
    mHeapStack[muiHeapStackDepth++] = static_cast<int8_t>(heap);
    return true;
}

void MTThreadData::PopHeap()
{
    if (muiHeapStackDepth == 0)
        return;
    --muiHeapStackDepth;
}

MemoryHeaps_e MTThreadData::GetCurrentHeap() const
{
    if (muiHeapStackDepth == 0)
        return MEMHEAP_MAIN;
    return static_cast<MemoryHeaps_e>(mHeapStack[muiHeapStackDepth - 1]);
}
