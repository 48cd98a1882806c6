// A thread's LIFO scratch stack: blocks are handed out in 16-byte steps and
// given back in reverse order; a request that does not fit goes to the heap.
#pragma once

#include <cstdint>

class MMWorkBuffer {
public:
    MMWorkBuffer() = default;

    // Allocates the buffer on the calling thread's current heap.
    void Init(unsigned size);
    void* Get(unsigned size);
    // Gives back a block obtained with Get for the same size; count is unused.
    void Free(unsigned size, void* block, unsigned count = 0);
    // Frees the memory when Init allocated it, and empties the record.
    void Release();

    unsigned GetSize() const { return muiSize; }
    unsigned GetUsed() const { return muiUsed; }
    // Bytes a request may still take from the buffer itself.
    unsigned FreeBytes() const { return muiSize - muiUsed; }
    uint8_t* GetBase() const { return mpBase; }
    bool IsExternal() const { return mucExternal != 0; }

private:
    uint32_t muiSize = 0;
    uint32_t muiUsed = 0;
    uint8_t* mpBase = nullptr;
    uint8_t mucExternal = 0;
};
