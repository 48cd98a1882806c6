// The per-thread record reached through thread-local storage: heap stack,
// random seed, delayed-message list, work buffer and running logic instances.
#pragma once

#include <cstdint>

#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Memory/MMWorkBuffer.h"

class GLLogicInstance;

struct MTThreadData {
    static constexpr uint32_t kHeapStackSize = 8;
    static constexpr uint32_t kLogicInstanceStackSize = 33;

    // Pushes a heap id; false (depth kept) when the stack is full.
    bool PushHeap(MemoryHeaps_e heap);
    // Pops one entry; nothing happens on an empty stack.
    void PopHeap();
    // The top of the heap stack; heap 0 when the stack is empty.
    MemoryHeaps_e GetCurrentHeap() const;

    uint32_t muiThreadID = 0;
    uint32_t muiRandSeed = 0;
    uint32_t muiHeapStackDepth = 0;
    int8_t mHeapStack[kHeapStackSize] = {};
    // Stand-in: typed once the logic runtime's delayed-message list exists.
    void* mpDelayedMsgList = nullptr;
    MMWorkBuffer mWorkBuffer;
    uint32_t muiLogicInstanceDepth = 0;
    GLLogicInstance* mpLogicInstances[kLogicInstanceStackSize] = {};
};
