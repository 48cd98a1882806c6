// The allocator handed to the pass-by message service and the picture
// database: memory of the calling thread's current heap.
#pragma once

#include <cstddef>

#include "nn/cec.h"

class CECAllocator : public nn::cec::CecAllocatorInterface {
public:
    // Null when the memory manager is absent or the heap is full.
    void* Allocate(size_t size, size_t alignment) override;
    // Null is ignored.
    void Free(void* p) override;
};
