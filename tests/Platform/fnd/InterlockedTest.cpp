/*
 * Checks what the atomic operations of nn::fnd::Interlocked return and that they stay atomic
 * across threads. The arithmetic and bitwise calls give the value after the change, whereas
 * CompareAndSwap gives the value before it.
 */
#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/fnd.h"

namespace InterlockedTest_cpp {

namespace {

using nn::fnd::Interlocked;

TEST(InterlockedTest, EveryOperationReturnsTheNewValue)
{
    int32_t word = 5;
    EXPECT_EQ(Interlocked::Increment(&word), 6);
    EXPECT_EQ(Interlocked::Decrement(&word), 5);
    EXPECT_EQ(Interlocked::Add(&word, -7), -2);
    word = 0x10;
    EXPECT_EQ(Interlocked::BitwiseOr(&word, 0x3), 0x13);
    EXPECT_EQ(Interlocked::BitwiseAnd(&word, 0x6), 0x2);
    EXPECT_EQ(word, 0x2);

    // The top bit is set to cover the unsigned overloads beyond the range of int32_t.
    uint32_t flags = 0x80000000u;
    EXPECT_EQ(Interlocked::BitwiseOr(&flags, 0x200u), 0x80000200u);
    EXPECT_EQ(Interlocked::BitwiseAnd(&flags, ~0x80000000u), 0x200u);
}

TEST(InterlockedTest, CompareAndSwapReturnsTheOldValue)
{
    int32_t word = 3;
    // The word holds 3, not 4, so nothing is stored; a caller detects this by comparing the result
    // with the expected value.
    EXPECT_EQ(Interlocked::CompareAndSwap(&word, 4, 9), 3);
    EXPECT_EQ(word, 3);
    EXPECT_EQ(Interlocked::CompareAndSwap(&word, 3, 9), 3);
    EXPECT_EQ(word, 9);
}

TEST(InterlockedTest, ConcurrentIncrementsAreNotLost)
{
    // Being constexpr, it can be read in the lambda without a capture.
    constexpr int kCount = 20000;
    int32_t word = 0;
    nn::os::Thread threads[4];
    for (nn::os::Thread& thread : threads) {
        thread.Start(
            [](void* arg) {
                for (int i = 0; i < kCount; ++i) {
                    Interlocked::Increment(static_cast<int32_t*>(arg));
                }
            },
            &word, 0, 16 * 1024, 16);
    }
    // The total may be read only after all four threads have ended.
    for (nn::os::Thread& thread : threads) {
        thread.Join();
    }
    EXPECT_EQ(word, 4 * kCount);
}

} // namespace

} // namespace InterlockedTest_cpp
