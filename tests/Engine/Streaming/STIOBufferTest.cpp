#include "Engine/Streaming/STIOBuffer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <random>
#include <thread>

namespace STIOBufferTest_cpp {

namespace {

constexpr uint32_t kBlock = 0x20000;

// The hand-over between a reader and the worker, round after round: the
// reader clears the buffer for a read and waits; the worker signals it
// before the reader waits, while it is about to sleep, or once it sleeps.
// The event is set only for a sleeping waiter, so a signal that missed one
// would leave it asleep (and the test hanging); a late event of an earlier
// round must not end a later wait early. A wait for a long read polls
// longer before it sleeps: its sleeping delay outlasts those polls.
TEST(STIOBufferTest, EverySignalEndsItsWaitAndNoEarlierOneDoes)
{
    struct Case {
        const char* name;
        uint32_t awaitedBytes;
        int rounds;
        std::chrono::microseconds sleep;
    };
    const Case cases[] = {
        {"a block's wait", 0, 4000, std::chrono::microseconds(100)},
        {"a long read's wait", 64 * kBlock, 600, std::chrono::microseconds(2000)},
    };
    enum Delay { kNone, kYield, kSleep, kDelayCount };
    for (const Case& c : cases) {
        STIOBuffer* buffer = new STIOBuffer(kBlock);
        std::atomic<int> armed{0};
        std::atomic<int> signalled{0};
        std::thread worker([&] {
            std::minstd_rand random(12345);
            for (int round = 1; round <= c.rounds; ++round) {
                while (armed.load() != round)
                    std::this_thread::yield();
                switch (random() % kDelayCount) {
                case kYield:
                    std::this_thread::yield();
                    break;
                case kSleep:
                    std::this_thread::sleep_for(c.sleep);
                    break;
                default:
                    break;
                }
                signalled.store(round);
                buffer->Signal();
            }
        });
        for (int round = 1; round <= c.rounds; ++round) {
            buffer->ClearEvent();
            EXPECT_FALSE(buffer->IsReady()) << c.name;
            armed.store(round);
            buffer->Wait(c.awaitedBytes);
            ASSERT_TRUE(buffer->IsReady()) << c.name << ", round " << round;
            ASSERT_EQ(signalled.load(), round) << c.name << ": a wait ended before its signal";
        }
        worker.join();
        buffer->Release();
    }
}

// The worker moves a buffer from block to block while its owner looks at
// it: a look sees one block whole, never one block's offset with another's
// size. Blocks A = [0, 0x20000) and B = [0x40000, 0x40001): a mixed pair
// (B's offset with A's size) would hold 0x50000, which neither does, and
// so would a size changed alone in the middle of a move.
TEST(STIOBufferTest, ALookAtAMovingBlockSeesOneBlockWhole)
{
    constexpr int kMoves = 200000;
    constexpr uint64_t kOffsetA = 0;
    constexpr uint32_t kSizeA = kBlock;
    constexpr uint64_t kOffsetB = 2 * kBlock;
    constexpr uint32_t kSizeB = 1;
    constexpr uint64_t kHeldByNeither = kOffsetB + kBlock / 2;
    STIOBuffer* buffer = new STIOBuffer(kBlock);
    buffer->SetBlock(kOffsetA, kSizeA);
    std::atomic<bool> done{false};
    std::thread worker([&] {
        for (int move = 0; move < kMoves; ++move) {
            if (move % 2 == 0)
                buffer->SetBlock(kOffsetB, kSizeB);
            else
                buffer->SetBlock(kOffsetA, kSizeA);
        }
        done.store(true);
    });
    int mixed = 0;
    while (!done.load()) {
        const STIOBuffer::Block block = buffer->GetBlock();
        const bool whole = (block.offset == kOffsetA && block.validSize == kSizeA) ||
                           (block.offset == kOffsetB && block.validSize == kSizeB);
        mixed += whole && !buffer->HoldsOffset(kHeldByNeither) ? 0 : 1;
    }
    worker.join();
    EXPECT_EQ(mixed, 0);
    buffer->Release();
}

} // namespace

} // namespace STIOBufferTest_cpp
