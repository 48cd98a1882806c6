#include <thread>

#include <gtest/gtest.h>

#include "BaseUtils/Multithread/BUWaitableEvent.h"

namespace {

TEST(BUWaitableEventTest, ManualResetStaysSignalledUntilCleared)
{
    BUWaitableEvent event;
    event.Signal();
    event.Wait();
    event.Wait();
    event.Clear();
    std::thread signaller([&] { event.Signal(); });
    event.Wait();
    signaller.join();
}

} // namespace
