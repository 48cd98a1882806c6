#include <atomic>

#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/os.h"
#include "support/HostTest.h"

namespace LightEventTest_cpp {

namespace {

class LightEventTest : public HostTest {};

TEST_F(LightEventTest, ManualResetStaysSignalledUntilCleared)
{
    nn::os::LightEvent event(true);
    EXPECT_FALSE(event.TryWait());
    event.Signal();
    event.Wait();
    event.Wait();
    EXPECT_TRUE(event.TryWait());
    EXPECT_TRUE(event.IsSignaled());
    event.Clear();
    EXPECT_FALSE(event.TryWait());
}

TEST_F(LightEventTest, AutoResetReleasesOneWaitAndClears)
{
    nn::os::LightEvent event(false);
    event.Signal();
    EXPECT_TRUE(event.IsSignaled());
    EXPECT_TRUE(event.TryWait());
    EXPECT_FALSE(event.TryWait());
    event.Signal();
    event.Wait();
    EXPECT_FALSE(event.IsSignaled());
}

TEST_F(LightEventTest, AutoResetWakesAWaiterOnAnotherThread)
{
    nn::os::LightEvent event(false);
    nn::os::LightEvent started(true);
    nn::os::Thread thread;
    struct Context {
        nn::os::LightEvent* event;
        nn::os::LightEvent* started;
    } context{&event, &started};
    thread.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            c->started->Signal();
            c->event->Wait();
        },
        &context, 0, 16 * 1024, 16);
    started.Wait();
    event.Signal();
    thread.Join();
    EXPECT_FALSE(event.IsSignaled());
}

TEST_F(LightEventTest, InitializeLeavesItNotSignalled)
{
    nn::os::LightEvent event;
    event.Signal();
    event.Initialize(true);
    EXPECT_FALSE(event.IsSignaled());
    event.Signal();
    EXPECT_TRUE(event.TryWait());
    EXPECT_TRUE(event.TryWait());
}

// Waiters each wait several times on one automatic-reset event; the test
// signals once per wait, each time only after the previous signal released
// its waiter. A signal that released two waiters would leave a later one
// unclaimed (the event still signalled at the end); one that released none
// would leave the test waiting.
TEST_F(LightEventTest, AutoResetReleasesExactlyOneWaiterPerSignal)
{
    constexpr int kWaiters = 4;
    constexpr int kWaitsEach = 500;
    nn::os::LightEvent event(false);
    nn::os::LightSemaphore released(0, kWaiters * kWaitsEach);
    struct Context {
        nn::os::LightEvent* event;
        nn::os::LightSemaphore* released;
    } context{&event, &released};
    nn::os::Thread threads[kWaiters];
    for (nn::os::Thread& thread : threads) {
        thread.Start(
            [](void* arg) {
                Context* c = static_cast<Context*>(arg);
                for (int i = 0; i < kWaitsEach; ++i) {
                    c->event->Wait();
                    c->released->Release();
                }
            },
            &context, 0, 16 * 1024, 16);
    }
    for (int i = 0; i < kWaiters * kWaitsEach; ++i) {
        event.Signal();
        released.Acquire();
    }
    for (nn::os::Thread& thread : threads)
        thread.Join();
    EXPECT_FALSE(event.IsSignaled()) << "every signal released a waiter of its own";
    EXPECT_FALSE(released.TryAcquire()) << "no wait returned without a signal";
}

// One Signal of a manual-reset event releases every thread that waits on
// it, and later waits return at once until it is cleared.
TEST_F(LightEventTest, ManualResetReleasesEveryWaiter)
{
    constexpr int kWaiters = 6;
    nn::os::LightEvent event(true);
    nn::os::LightSemaphore arrived(0, kWaiters);
    int published = 0;
    struct Waiter {
        nn::os::LightEvent* event;
        nn::os::LightSemaphore* arrived;
        const int* published;
        int seen;
    };
    Waiter waiters[kWaiters];
    nn::os::Thread threads[kWaiters];
    for (int i = 0; i < kWaiters; ++i) {
        waiters[i] = Waiter{&event, &arrived, &published, 0};
        threads[i].Start(
            [](void* arg) {
                auto* w = static_cast<Waiter*>(arg);
                w->arrived->Release();
                w->event->Wait();
                w->seen = *w->published;
            },
            &waiters[i], 0, 16 * 1024, 16);
    }
    for (int i = 0; i < kWaiters; ++i)
        arrived.Acquire();
    published = 7;
    event.Signal();
    for (nn::os::Thread& thread : threads)
        thread.Join();
    for (const Waiter& waiter : waiters)
        EXPECT_EQ(waiter.seen, 7) << "each waiter sees what was written before the signal";
    EXPECT_TRUE(event.IsSignaled());
    event.Wait();
    event.Clear();
    EXPECT_FALSE(event.TryWait());
}

// Two threads hand a plain counter back and forth through two
// automatic-reset events: no signal is lost between a waiter's check and
// its sleep, and each side sees the other's last write.
TEST_F(LightEventTest, PingPongLosesNoSignal)
{
    constexpr int kRounds = 20000;
    nn::os::LightEvent ping(false);
    nn::os::LightEvent pong(false);
    int counter = 0;
    struct Context {
        nn::os::LightEvent* ping;
        nn::os::LightEvent* pong;
        int* counter;
    } context{&ping, &pong, &counter};
    nn::os::Thread thread;
    thread.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            for (int i = 0; i < kRounds; ++i) {
                c->ping->Wait();
                ++*c->counter;
                c->pong->Signal();
            }
        },
        &context, 0, 16 * 1024, 16);
    for (int i = 0; i < kRounds; ++i) {
        ++counter;
        ping.Signal();
        pong.Wait();
    }
    thread.Join();
    EXPECT_EQ(counter, 2 * kRounds);
    EXPECT_FALSE(ping.IsSignaled());
    EXPECT_FALSE(pong.IsSignaled());
}

// A waiter's event lives in a scope of its stack that ends as soon as its
// Wait returns, and the next round makes a new event in the same place:
// Signal must not touch the event after making it signalled (the address
// and thread sanitizers report it if it does).
TEST_F(LightEventTest, AnEventMayEndAsSoonAsItsWaitReturns)
{
    constexpr int kRounds = 2000;
    std::atomic<nn::os::LightEvent*> current{nullptr};
    nn::os::LightSemaphore published(0, 1);
    struct Context {
        std::atomic<nn::os::LightEvent*>* current;
        nn::os::LightSemaphore* published;
    } context{&current, &published};
    nn::os::Thread signaller;
    signaller.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            for (int i = 0; i < kRounds; ++i) {
                c->published->Acquire();
                c->current->load(std::memory_order_acquire)->Signal();
            }
        },
        &context, 0, 16 * 1024, 16);
    for (int i = 0; i < kRounds; ++i) {
        nn::os::LightEvent event(i % 2 == 0);
        current.store(&event, std::memory_order_release);
        published.Release();
        event.Wait();
    }
    signaller.Join();
}

} // namespace

} // namespace LightEventTest_cpp
