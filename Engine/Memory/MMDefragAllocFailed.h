// Record of a failed allocation of a relocatable block, given to its owner
// so that it can name a fallback heap.
#pragma once

#include <cstdint>

struct MMDefragAllocFailed {
    uint32_t muiSize = 0; // requested size
    uint8_t mucRetry = 0; // set when another heap should be tried
    uint8_t mucHeap = 0;  // the heap to try (6: none)
};
