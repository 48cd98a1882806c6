/*
 * Checks the life of a thread object from Start or TryStart through Join to a possible second
 * start, along with thread ids, stack sizes and sleeps. Workers write their results into variables
 * on the test's stack, so each test joins the worker before it reads them or lets them go out of
 * scope. Where a test needs a thread that is certainly still running, the entry waits on an event
 * that the test signals later.
 */
#include <pthread.h>

#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "host/host.h"
#include "nn/os.h"
#include "nn/svc.h"
#include "support/HostTest.h"

namespace ThreadTest_cpp {

namespace {

class ThreadTest : public HostTest {};

// Asks pthreads for the attributes of the calling thread, so it must run on the thread being
// measured. The attribute object may own memory and has to be destroyed.
size_t CurrentStackSize()
{
    pthread_attr_t attr;
    pthread_getattr_np(pthread_self(), &attr);
    size_t size = 0;
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    return size;
}

TEST_F(ThreadTest, ThreadIdIsStableAndKnownToTheOwner)
{
    const uint32_t mainId = nn::os::Thread::GetCurrentId();
    EXPECT_EQ(nn::os::Thread::GetCurrentId(), mainId);

    struct Context {
        uint32_t first = 0;
        uint32_t second = 0;
    } context;
    nn::os::Thread thread;
    EXPECT_EQ(thread.GetId(), 0u);
    thread.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            c->first = nn::os::Thread::GetCurrentId();
            c->second = nn::os::Thread::GetCurrentId();
        },
        &context, 0, 16 * 1024, 10, nn::os::kCoreNoUse);
    // Read before Join, while the worker may or may not have run; the id is therefore known to the
    // owner as soon as Start returns.
    const uint32_t ownerView = thread.GetId();
    thread.Join();
    EXPECT_EQ(context.first, ownerView);
    EXPECT_EQ(context.second, ownerView);
    EXPECT_NE(ownerView, mainId);
    EXPECT_EQ(thread.GetPriority(), 10);
    EXPECT_EQ(thread.GetCore(), nn::os::kCoreNoUse);
}

TEST_F(ThreadTest, LaterThreadsGetLaterIds)
{
    uint32_t ids[2] = {};
    RunOnThread([&] { ids[0] = nn::os::Thread::GetCurrentId(); });
    RunOnThread([&] { ids[1] = nn::os::Thread::GetCurrentId(); });
    EXPECT_LT(ids[0], ids[1]);
}

TEST_F(ThreadTest, OnlyTheMarkedThreadIsTheMainThread)
{
    EXPECT_TRUE(host::IsMainThread());
    // Starts as true so that the check fails if the worker never writes its answer.
    bool workerIsMain = true;
    RunOnThread([&] { workerIsMain = host::IsMainThread(); });
    EXPECT_FALSE(workerIsMain);
}

TEST_F(ThreadTest, JoinAndFinalizeOfANeverStartedThreadDoNothing)
{
    nn::os::Thread thread;
    thread.Join();
    thread.Finalize();
    EXPECT_FALSE(thread.IsAlive());
}

TEST_F(ThreadTest, IsAliveUntilTheEntryReturns)
{
    nn::os::LightEvent release(true);
    nn::os::Thread thread;
    // The entry cannot return before release is signalled, which makes the IsAlive check below
    // independent of timing.
    thread.Start([](void* arg) { static_cast<nn::os::LightEvent*>(arg)->Wait(); }, &release, 0, 16 * 1024, 16);
    EXPECT_TRUE(thread.IsAlive());
    release.Signal();
    thread.Join();
    EXPECT_FALSE(thread.IsAlive());
    // Joining a second time must return at once.
    thread.Join();
}

TEST_F(ThreadTest, AJoinedThreadObjectCanStartAgain)
{
    int runs = 0;
    nn::os::Thread thread;
    for (int i = 0; i < 2; ++i) {
        // Join alone makes the object ready to start again; no Finalize is needed in between.
        ASSERT_TRUE(thread.TryStart([](void* arg) { ++*static_cast<int*>(arg); }, &runs, 0, 16 * 1024, 16).IsSuccess());
        thread.Join();
    }
    EXPECT_EQ(runs, 2);
}

TEST_F(ThreadTest, ARunningThreadObjectRefusesASecondStart)
{
    nn::os::LightEvent release(true);
    nn::os::Thread thread;
    thread.Start([](void* arg) { static_cast<nn::os::LightEvent*>(arg)->Wait(); }, &release, 0, 16 * 1024, 16);
    EXPECT_TRUE(thread.TryStart([](void*) {}, nullptr, 0, 16 * 1024, 16).IsFailure());
    release.Signal();
    thread.Join();
}

// The floor is in KiB, while the requested and expected sizes are in bytes.
struct StackCase {
    uint32_t minKiB;
    size_t requested;
    size_t atLeast;
};

class ThreadStackTest : public HostTest, public ::testing::WithParamInterface<StackCase> {};

TEST_P(ThreadStackTest, RunsOnAHostStackOfTheLargerOfFourTimesTheRequestAndTheFloor)
{
    // Set before Start, since the stack size is fixed when the host thread is created.
    host::Config().threadStackMinKiB = GetParam().minKiB;
    size_t size = 0;
    nn::os::Thread thread;
    thread.Start([](void* arg) { *static_cast<size_t*>(arg) = CurrentStackSize(); }, &size, 0, GetParam().requested,
                 16);
    thread.Join();
    EXPECT_GE(size, GetParam().atLeast);
}

// In the first case 4 x 8 KiB = 32 KiB is under the floor, so 256 KiB is expected; in the third 4
// x 16 KiB = 64 KiB gives way to 1024 KiB.
INSTANTIATE_TEST_SUITE_P(Sizes, ThreadStackTest,
                         ::testing::Values(StackCase{256, 8 * 1024, 256 * 1024}, StackCase{256, 49332, 4 * 49332},
                                           StackCase{1024, 16 * 1024, 1024 * 1024}));

TEST_F(ThreadTest, SleepsGoThroughTheClock)
{
    nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(6));
    RunOnThread([] { nn::svc::SleepThread(300000); });
    nn::svc::SleepThread(0);
    // Sleeps are recorded in nanoseconds: 6 ms is 6000000. The whole list is compared, so the
    // sleep of zero must leave no entry.
    EXPECT_EQ(Clock().Sleeps(), (std::vector<int64_t>{6000000, 300000}));
}

} // namespace

} // namespace ThreadTest_cpp
