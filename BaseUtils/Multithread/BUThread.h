// Interface of an engine thread: one virtual entry function, a polled stop
// flag and the result of the thread function.
#pragma once

#include <atomic>

class BUThread;

// Start and thread functions receive the thread and return its result.
using BUThreadFunc = int (*)(BUThread* thread);

class BUThread {
public:
    BUThread() = default;
    virtual ~BUThread() = default;
    BUThread(const BUThread&) = delete;
    BUThread& operator=(const BUThread&) = delete;

    // The thread's work; polls IsStopRequested between jobs.
    virtual int MainThreadEntryFn() = 0;

    void RequestStop() { mbStopRequested.store(true, std::memory_order_release); }
    bool IsStopRequested() const { return mbStopRequested.load(std::memory_order_acquire); }
    bool IsRunning() const { return mbRunning.load(std::memory_order_acquire); }
    int GetResult() const { return miResult.load(std::memory_order_acquire); }
    BUThreadFunc GetThreadFunc() const { return mpThreadFunc; }
    void SetThreadFunc(BUThreadFunc func) { mpThreadFunc = func; }

protected:
    std::atomic<int> miResult{0};
    std::atomic<bool> mbStopRequested{false};
    std::atomic<bool> mbRunning{false};
    BUThreadFunc mpThreadFunc = nullptr;
};
