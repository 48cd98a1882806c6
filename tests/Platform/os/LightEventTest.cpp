#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/os.h"
#include "support/HostTest.h"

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

} // namespace
