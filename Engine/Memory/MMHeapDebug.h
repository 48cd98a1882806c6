// Diagnostic layer of a heap: walks and statistics are empty in this build.
#pragma once

#include "Engine/Memory/MMHeap.h"

template <typename T>
class MMHeapDebug : public MMHeap<T> {
public:
    explicit MMHeapDebug(MemoryHeaps_e id) : MMHeap<T>(id) {}

    void Walk(bool) override {}
    void GetBigChunksInfo(unsigned& count, unsigned& largest) override
    {
        count = 0;
        largest = 0;
    }
};
