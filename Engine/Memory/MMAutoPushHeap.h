// Makes a heap the calling thread's current heap for a scope.
//
//   { MMAutoPushHeap push(MEMHEAP_DEVICE); p = new Vertex[n]; }
#pragma once

#include "Engine/Memory/MMMemoryHeaps.h"

class MMAutoPushHeap {
public:
    explicit MMAutoPushHeap(MemoryHeaps_e heap);
    ~MMAutoPushHeap();
    MMAutoPushHeap(const MMAutoPushHeap&) = delete;
    MMAutoPushHeap& operator=(const MMAutoPushHeap&) = delete;

private:
    bool mbPushed;
};
