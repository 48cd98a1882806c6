// Counting semaphore over the system's light semaphore.
#pragma once

#include <nn/os.h>

#include "BaseUtils/Multithread/BUSemaphoreBC.h"

class BUSemaphoreImp : public BUSemaphoreBC {
public:
    static constexpr int kDefaultMaxCount = 32767;

    explicit BUSemaphoreImp(int initialCount = 0, int maxCount = kDefaultMaxCount) : mSemaphore(initialCount, maxCount)
    {}

    // Adds one count, waking one waiter.
    void Release() { mSemaphore.Release(); }
    // With 0, takes a count when one is free and tells whether it did; with
    // any other value, waits until a count is free and takes it.
    bool WaitFor(unsigned timeout);

private:
    nn::os::LightSemaphore mSemaphore;
};
