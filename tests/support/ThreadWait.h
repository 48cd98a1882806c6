// Ways for a test to wait for another thread without sleeping: a one-shot
// gate, and a bounded yield loop on a condition.
#pragma once

#include <condition_variable>
#include <mutex>

#include <sched.h>

// A one-shot event for the test and the threads it waits on.
class Gate {
public:
    void Open()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mbOpen = true;
        mCondition.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(mMutex);
        mCondition.wait(lock, [this] { return mbOpen; });
    }

private:
    std::mutex mMutex;
    std::condition_variable mCondition;
    bool mbOpen = false;
};

// Bound of the yield loops that wait for another thread.
constexpr long kMaxYields = 20000000;

// Yields until the condition holds; false if it never did.
template <typename Condition>
bool YieldUntil(Condition condition)
{
    for (long i = 0; i < kMaxYields; ++i) {
        if (condition())
            return true;
        sched_yield();
    }
    return condition();
}
