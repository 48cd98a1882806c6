// Platform part of the engine thread: owns its stack buffer, starts the
// system thread on it and joins it. Concrete threads derive from it and
// implement MainThreadEntryFn.
#pragma once

#include <atomic>
#include <cstdint>
#include <nn/os.h>

#include "BaseUtils/Multithread/BUThreadBC.h"

class BUThreadImp : public BUThreadBC {
public:
    BUThreadImp() = default;
    // Owners request a stop and join before destroying the thread.
    ~BUThreadImp() override;

    // Allocates the stack (size + 16 KiB) and starts the thread. Always
    // true: a failed start or a missing stack is fatal.
    bool Create(int priority, unsigned stackSize, const char* name);
    // First call: waits for the thread (or polls its running flag) and
    // returns 0 (the result when polling); later calls return -1 at once.
    int JoinThread();
    // Makes JoinThread poll the running flag; Create clears it.
    void SetJoinByPolling() { mbJoinByPolling = true; }

    uint32_t GetThreadID() const { return muiThreadID.load(std::memory_order_acquire); }
    int GetPriority() const { return miPriority; }
    uint32_t GetStackBufferSize() const { return muiStackBufferSize; }
    uint8_t* GetStackBuffer() const { return mpStackBuffer; }
    uintptr_t GetStackStart() const { return mStackRegion.start; }
    uint32_t GetStackSize() const { return mStackRegion.size; }

    // Entry point of the system thread.
    static void ThreadEntry(BUThreadImp* thread);

private:
    void ReleaseStack();

    nn::os::Thread mThread;
    StackRegion mStackRegion{0, 0};
    uint8_t* mpStackBuffer = nullptr;
    uint32_t muiStackBufferSize = 0;
    // Written by the new thread as it starts.
    std::atomic<uint32_t> muiThreadID{0};
    int miPriority = 0;
    bool mbJoined = false;
    bool mbJoinByPolling = false;
};
