// Portable part of the engine thread: the start function every thread runs
// first, the extra stack every thread asks for, and the stack arithmetic.
#pragma once

#include <cstdint>

#include "BaseUtils/Multithread/BUThread.h"

class BUThreadBC : public BUThread {
public:
    static constexpr uint32_t kStackSlack = 16384;
    static constexpr uint32_t kStackPage = 4096;

    // The stack region inside an allocated stack buffer: it starts at the
    // first page boundary and is a whole number of pages long.
    struct StackRegion {
        uintptr_t start;
        uint32_t size;
    };

    BUThreadBC();

    // Runs the start function on the new thread and stores its result.
    int RunThread();

    // Bytes to allocate for a stack of stackSize bytes; 0 on overflow.
    static uint32_t GetStackBufferSize(uint32_t stackSize);
    static StackRegion GetStackRegion(uintptr_t buffer, uint32_t bufferSize);

    // Default start function: only calls the thread function.
    static int DefaultThreadFn(BUThread* thread);
    // Default thread function: calls MainThreadEntryFn.
    static int DefaultPostStartFn(BUThread* thread);
    static void SetExtraStackSize(unsigned size) { msuiThreadExtraStackSize = size; }
    static unsigned GetExtraStackSize() { return msuiThreadExtraStackSize; }

    static BUThreadFunc mpStaticStartFunc;

private:
    static unsigned msuiThreadExtraStackSize;
};
