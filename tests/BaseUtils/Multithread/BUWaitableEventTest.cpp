#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUWaitableEvent.h"

namespace BUWaitableEventTest_cpp {

namespace {

TEST(BUWaitableEventTest, ManualResetStaysSignalledUntilCleared)
{
    BUWaitableEvent event;
    EXPECT_FALSE(event.TryWait()) << "a new event starts unsignalled";
    event.Signal();
    event.Wait();
    event.Wait();
    EXPECT_TRUE(event.TryWait()) << "waiting does not clear it";
    event.Clear();
    EXPECT_FALSE(event.TryWait()) << "Clear takes the signal away";
    event.Signal();
    EXPECT_TRUE(event.TryWait());
}

// A waiter on a cleared event returns only after the next Signal: what was
// written before that Signal is seen after the Wait.
TEST(BUWaitableEventTest, WaiterOnAClearedEventWakesAtTheNextSignal)
{
    BUWaitableEvent event;
    event.Signal();
    event.Clear();
    std::atomic<bool> written{false};
    bool seen = false;
    std::thread waiter([&] {
        event.Wait();
        seen = written.load();
    });
    written = true;
    event.Signal();
    waiter.join();
    EXPECT_TRUE(seen);
}

} // namespace

} // namespace BUWaitableEventTest_cpp
