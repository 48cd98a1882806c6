// A test clock that holds every sleep of a thread other than the main one
// until the test opens the gate; the main thread's sleeps pass at once.
// Lets a test catch a worker thread in a known wait without sleeping itself.
#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/host.h"

class GatedClock : public host::Clock {
public:
    int64_t Ticks() override { return 0; }
    void Yield() override { std::this_thread::yield(); }
    void SleepFor(int64_t) override
    {
        if (host::IsMainThread())
            return;
        std::unique_lock lock(mMutex);
        ++mSleepers;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mOpen; });
    }
    void WaitForSleeper()
    {
        std::unique_lock lock(mMutex);
        mChanged.wait(lock, [this] { return mSleepers > 0; });
    }
    void Open()
    {
        std::lock_guard lock(mMutex);
        mOpen = true;
        mChanged.notify_all();
    }

private:
    std::mutex mMutex;
    std::condition_variable mChanged;
    int mSleepers = 0;
    bool mOpen = false;
};
