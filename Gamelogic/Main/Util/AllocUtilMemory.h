#pragma once

// Stand-in: the four memory operations of the engine API's util family
// (GLAPIUtil::MemoryAlloc / MemoryFree / GetWorkBuffer / FreeWorkBuffer) until
// that family exists. Object memory comes from the engine's allocation
// operators (the calling thread's current heap); work-buffer memory from the
// calling thread's scratch stack, given back in reverse order.
class AllocUtilMemory {
public:
    static void* MemoryAlloc(unsigned int size);
    static void MemoryFree(void* p);
    static void* GetWorkBuffer(unsigned int size);
    static void FreeWorkBuffer(unsigned int size, void* p);
};
