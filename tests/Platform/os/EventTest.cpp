/*
 * Checks events through Signal, Wait, TryWait and WaitAny, which takes an array of event pointers
 * with its length and returns the index of the event that ended the wait. The constructor flag
 * picks the mode: with true an event stays signalled until ClearSignal, with false the wait that
 * returns it clears it.
 */
#include <gtest/gtest.h>

#include "nn/os.h"
#include "support/HostTest.h"

namespace EventTest_cpp {

namespace {

class EventTest : public HostTest {};

TEST_F(EventTest, WaitAnyReturnsTheLowestSignalledEvent)
{
    nn::os::Event stop(true);
    nn::os::Event gate(true);
    nn::os::Event other(true);
    nn::os::Event* const events[] = {&stop, &gate, &other};
    gate.Signal();
    other.Signal();
    EXPECT_EQ(nn::os::Event::WaitAny(events, 3), 1);
    // stop is signalled last yet gives index 0, so position in the array decides, not the order of
    // the signals.
    stop.Signal();
    EXPECT_EQ(nn::os::Event::WaitAny(events, 3), 0);
}

TEST_F(EventTest, ManualResetStaysSignalledForEveryLaterWait)
{
    nn::os::Event event(true);
    event.Signal();
    nn::os::Event* const events[] = {&event};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(nn::os::Event::WaitAny(events, 1), 0);
        event.Wait();
        EXPECT_TRUE(event.TryWait());
    }
    event.ClearSignal();
    EXPECT_FALSE(event.TryWait());
}

TEST_F(EventTest, AutoResetEventIsClearedWhenWaitAnyReturnsIt)
{
    nn::os::Event manual(true);
    nn::os::Event automatic(false);
    nn::os::Event* const events[] = {&automatic, &manual};
    automatic.Signal();
    manual.Signal();
    EXPECT_EQ(nn::os::Event::WaitAny(events, 2), 0);
    EXPECT_EQ(nn::os::Event::WaitAny(events, 2), 1);
    EXPECT_FALSE(automatic.IsSignaled());
}

TEST_F(EventTest, WaitAnyOnAnotherThreadWakesForTheSignalledEvent)
{
    nn::os::Event stop(true);
    nn::os::Event gate(false);
    struct Context {
        nn::os::Event* events[2];
        int fired = -1;
    } context{{&stop, &gate}};
    nn::os::Thread thread;
    thread.Start(
        [](void* arg) {
            Context* c = static_cast<Context*>(arg);
            c->fired = nn::os::Event::WaitAny(c->events, 2);
        },
        &context, 0, 16 * 1024, 16);
    // The signal may come before the thread reaches WaitAny; the event holds it until a wait takes
    // it, so either order gives index 1.
    gate.Signal();
    thread.Join();
    EXPECT_EQ(context.fired, 1);
    EXPECT_FALSE(gate.IsSignaled());
}

} // namespace

} // namespace EventTest_cpp
