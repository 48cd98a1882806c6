/*
 * Checks that a thread-local slot reads zero until the current thread sets it, and that neither
 * other threads nor other slots change its value.
 */
#include <gtest/gtest.h>

#include "Platform/os/TestThread.h"
#include "nn/os.h"

namespace ThreadLocalStorageTest_cpp {

namespace {

constinit nn::os::ThreadLocalStorage sSlot;

TEST(ThreadLocalStorageTest, EachThreadSeesItsOwnValue)
{
    sSlot.SetValue(0x1234);
    // Starts at 1 so that the zero expected below can only come from the slot.
    uintptr_t seenBefore = 1;
    uintptr_t seenAfter = 0;
    RunOnThread([&] {
        seenBefore = sSlot.GetValue();
        sSlot.SetValue(0x5678);
        seenAfter = sSlot.GetValue();
    });
    EXPECT_EQ(seenBefore, 0u);
    EXPECT_EQ(seenAfter, 0x5678u);
    EXPECT_EQ(sSlot.GetValue(), 0x1234u);
}

TEST(ThreadLocalStorageTest, SlotsAreIndependent)
{
    nn::os::ThreadLocalStorage first;
    nn::os::ThreadLocalStorage second;
    EXPECT_EQ(first.GetValue(), 0u);
    first.SetValue(7);
    second.SetValue(9);
    EXPECT_EQ(first.GetValue(), 7u);
    EXPECT_EQ(second.GetValue(), 9u);
}

} // namespace

} // namespace ThreadLocalStorageTest_cpp
