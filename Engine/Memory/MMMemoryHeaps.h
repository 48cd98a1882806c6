// The numbered heaps of the memory manager.
#pragma once

#include <cstdint>

enum MemoryHeaps_e : int32_t {
    MEMHEAP_CURRENT = -1,     // top of the calling thread's heap stack
    MEMHEAP_MAIN = 0,         // main heap
    MEMHEAP_SMALL = 1,        // small-block heap, head of the small-heap chain
    MEMHEAP_DEVICE = 2,       // device (GPU-visible) memory after heap 4
    MEMHEAP_NONE = 3,         // no memory
    MEMHEAP_DEVICE_FRONT = 4, // the first 896 KiB of device memory
    MEMHEAP_FAIL = 5,         // every request fails
    MEMHEAP_COUNT = 6
};
