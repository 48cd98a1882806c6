/*
 * Checks how a counting semaphore keeps its count between zero and its maximum: Release returns
 * the count from before the call and drops what exceeds the maximum, while TryAcquire takes one
 * count or returns false. The last test has a second thread block in Acquire and report back
 * through another semaphore.
 */
#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/os.h"
#include "support/HostTest.h"

namespace LightSemaphoreTest_cpp {

namespace {

// constinit requires constant initialization, so the count is set before any dynamic initializer
// runs.
constinit nn::os::LightSemaphore sVSync(0, 2);

class LightSemaphoreTest : public HostTest {};

TEST_F(LightSemaphoreTest, ReleaseSaturatesAtTheMaximum)
{
    nn::os::LightSemaphore semaphore(0, 2);
    EXPECT_EQ(semaphore.Release(), 0);
    EXPECT_EQ(semaphore.Release(), 1);
    // The count is already 2 here, so this release adds nothing and only two acquires succeed
    // below.
    EXPECT_EQ(semaphore.Release(), 2);
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
}

TEST_F(LightSemaphoreTest, ReleaseOfManyCountsSaturatesToo)
{
    nn::os::LightSemaphore semaphore(1, 32767);
    EXPECT_EQ(semaphore.Release(32767), 1);
    // Releasing zero reads the count without changing it: 1 + 32767 was cut to 32767.
    EXPECT_EQ(semaphore.Release(0), 32767);
}

TEST_F(LightSemaphoreTest, StaticSemaphoreStartsWithItsInitialCount)
{
    EXPECT_FALSE(sVSync.TryAcquire());
    sVSync.Release(5);
    EXPECT_TRUE(sVSync.TryAcquire());
    EXPECT_TRUE(sVSync.TryAcquire());
    EXPECT_FALSE(sVSync.TryAcquire());
}

TEST_F(LightSemaphoreTest, InitializeSetsTheCountsAfresh)
{
    nn::os::LightSemaphore semaphore(2, 2);
    semaphore.Initialize(0, 1);
    EXPECT_FALSE(semaphore.TryAcquire());
    semaphore.Release(3);
    EXPECT_TRUE(semaphore.TryAcquire());
    EXPECT_FALSE(semaphore.TryAcquire());
    EXPECT_EQ(semaphore.GetMax(), 1);
}

TEST_F(LightSemaphoreTest, AcquireWaitsForARelease)
{
    nn::os::LightSemaphore semaphore(0, 32767);
    nn::os::LightSemaphore done(0, 1);
    nn::os::Thread thread;
    struct Context {
        nn::os::LightSemaphore* semaphore;
        nn::os::LightSemaphore* done;
    } context{&semaphore, &done};
    thread.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            c->semaphore->Acquire();
            c->done->Release();
        },
        &context, 0, 16 * 1024, 16);
    // Holds however far the thread has got, since it cannot pass Acquire before the release below.
    EXPECT_FALSE(done.TryAcquire());
    semaphore.Release();
    done.Acquire();
    thread.Join();
    EXPECT_FALSE(semaphore.TryAcquire());
}

} // namespace

} // namespace LightSemaphoreTest_cpp
