/*
 * Checks the thread class from its stack arithmetic to creation, stopping and joining. Small
 * subclasses supply the entry function, and their fields carry what the thread saw back to the
 * test, which reads them after the join. The join's return value and the entry function's result
 * are checked separately.
 */
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/3ds/BUThreadImp.h"
#include "BaseUtils/Multithread/BUWaitableEvent.h"

namespace BUThreadTest_cpp {

namespace {

TEST(BUThreadTest, StackArithmetic)
{
    const uint32_t total = BUThreadBC::GetStackBufferSize(32 * 1024 + 180);
    // The request is 32948 bytes, and the buffer gets 16384 more.
    EXPECT_EQ(total, 49332u);
    struct {
        uintptr_t buffer;
        uintptr_t start;
    } const cases[] = {{0x10000, 0x10000}, {0x10008, 0x11000}, {0x10FFF, 0x11000}};
    // The start is rounded up to a 4096-byte boundary. The last case loses the most, 4095 bytes:
    // 45237 remain, which still hold the 45056 of the region.
    for (const auto& c : cases) {
        const BUThreadBC::StackRegion region = BUThreadBC::GetStackRegion(c.buffer, total);
        EXPECT_EQ(region.start, c.start);
        EXPECT_EQ(region.size, 45056u);
        EXPECT_LE(region.start + region.size, c.buffer + total);
    }
    // With the extra 16384 bytes this request would pass 32 bits, and 0 reports that.
    EXPECT_EQ(BUThreadBC::GetStackBufferSize(0xFFFFF000u), 0u);
}

class ReturningThread : public BUThreadImp {
public:
    int MainThreadEntryFn() override
    {
        mSeenId = nn::os::Thread::GetCurrentId();
        return 42;
    }
    uint32_t mSeenId = 0;
};

TEST(BUThreadTest, RunsItsEntryFunctionAndJoinsOnce)
{
    ReturningThread thread;
    EXPECT_FALSE(thread.IsRunning());
    ASSERT_TRUE(thread.Create(16, 32 * 1024 + 180, "test"));
    EXPECT_EQ(thread.GetStackBufferSize(), 49332u);
    EXPECT_EQ(thread.GetStackSize(), 45056u);
    EXPECT_EQ(thread.GetStackStart() % 4096, 0u);
    EXPECT_EQ(thread.GetPriority(), 16);
    // A plain join returns 0 and leaves the 42 to GetResult; a second join gives -1. After
    // SetJoinByPolling the join itself returns the result.
    EXPECT_EQ(thread.JoinThread(), 0);
    EXPECT_EQ(thread.JoinThread(), -1);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetResult(), 42);
    EXPECT_EQ(thread.GetThreadID(), thread.mSeenId);
    EXPECT_NE(thread.GetThreadID(), nn::os::Thread::GetCurrentId());
}

TEST(BUThreadTest, PollingJoinReturnsTheResult)
{
    ReturningThread thread;
    ASSERT_TRUE(thread.Create(16, 8 * 1024, "test"));
    thread.SetJoinByPolling();
    EXPECT_EQ(thread.JoinThread(), 42);
    EXPECT_EQ(thread.JoinThread(), -1);
}

TEST(BUThreadTest, JoinWithoutCreateReturnsZero)
{
    ReturningThread thread;
    EXPECT_EQ(thread.JoinThread(), 0);
    EXPECT_EQ(thread.JoinThread(), -1);
}

class WorkerThread : public BUThreadImp {
public:
    int MainThreadEntryFn() override
    {
        mStarted.Signal();
        int jobs = 0;
        do {
            mWork.Wait();
            // Cleared before the stop flag is looked at, so a signal sent later stays set for the
            // next Wait.
            mWork.Clear();
            ++jobs;
        } while (!IsStopRequested());
        return jobs;
    }
    BUWaitableEvent mStarted;
    BUWaitableEvent mWork;
};

TEST(BUThreadTest, StopsOnRequest)
{
    WorkerThread thread;
    ASSERT_TRUE(thread.Create(10, 32 * 1024, "worker"));
    thread.mStarted.Wait();
    EXPECT_TRUE(thread.IsRunning());
    // The request must come before the signal. The other way round, the worker could wake, clear
    // the event, see no request and wait for good.
    thread.RequestStop();
    thread.mWork.Signal();
    EXPECT_EQ(thread.JoinThread(), 0);
    EXPECT_GE(thread.GetResult(), 1);
}

class FunctionThread : public BUThreadImp {
public:
    int MainThreadEntryFn() override { return 1; }
};

TEST(BUThreadTest, ThreadFunctionReplacesTheEntryFunction)
{
    FunctionThread thread;
    thread.SetThreadFunc([](BUThread*) { return 7; });
    ASSERT_TRUE(thread.Create(10, 4096, "fn"));
    thread.JoinThread();
    EXPECT_EQ(thread.GetResult(), 7);
}

} // namespace

} // namespace BUThreadTest_cpp
