#include "Engine/Streaming/STIOBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace {

constexpr uint32_t kBlock = 0x20000;

// The hand-over between a reader and the worker, round after round: the
// reader clears the buffer for a read and waits; the worker signals it
// before the reader waits, while it is about to sleep, or once it sleeps.
// The event is set only for a sleeping waiter, so a signal that missed one
// would leave it asleep (and the test hanging); a late event of an earlier
// round must not end a later wait early.
TEST(STIOBufferTest, EverySignalEndsItsWaitAndNoEarlierOneDoes)
{
    constexpr int kRounds = 4000;
    enum Delay { kNone, kYield, kSleep, kDelayCount };
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    std::atomic<int> armed{0};
    std::atomic<int> signalled{0};
    std::thread worker([&] {
        std::minstd_rand random(12345);
        for (int round = 1; round <= kRounds; ++round) {
            while (armed.load() != round)
                std::this_thread::yield();
            switch (random() % kDelayCount) {
            case kYield:
                std::this_thread::yield();
                break;
            case kSleep:
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                break;
            default:
                break;
            }
            signalled.store(round);
            buffer->Signal();
        }
    });
    for (int round = 1; round <= kRounds; ++round) {
        buffer->ClearEvent();
        EXPECT_FALSE(buffer->IsReady());
        armed.store(round);
        buffer->Wait();
        ASSERT_TRUE(buffer->IsReady()) << "round " << round;
        ASSERT_EQ(signalled.load(), round) << "a wait ended before its signal";
    }
    worker.join();
    buffer->Release();
}

} // namespace
