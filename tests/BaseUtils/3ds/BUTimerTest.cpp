/*
 * Moves the clock by hand between timer calls, so the elapsed ticks, laps and seconds that BUTimer
 * reports can be checked against exact numbers.
 */
#include <gtest/gtest.h>

#include "BaseUtils/3ds/BUTimer.h"
#include "support/HostTest.h"

namespace BUTimerTest_cpp {

namespace {

constexpr int64_t kTicksPerSecond = 268111856;

using BUTimerTest = HostTest;

TEST_F(BUTimerTest, CountsTicksWhileRunningOnly)
{
    BUTimer timer;
    EXPECT_EQ(timer.GetElapsedTicks(), 0);
    timer.Start();
    Clock().SetTicks(Clock().Ticks() + 1000);
    EXPECT_EQ(timer.GetElapsedTicks(), 1000);
    timer.Stop();
    Clock().SetTicks(Clock().Ticks() + 500);
    EXPECT_EQ(timer.GetElapsedTicks(), 1000);
    timer.Resume();
    Clock().SetTicks(Clock().Ticks() + 200);
    // The 500 ticks that passed while stopped are left out: 1000 + 200, not 1700.
    EXPECT_EQ(timer.GetElapsedTicks(), 1200);
}

TEST_F(BUTimerTest, LapReturnsTheTicksAndStartsAgain)
{
    BUTimer timer;
    timer.Start();
    Clock().SetTicks(Clock().Ticks() + 300);
    EXPECT_EQ(timer.Lap(), 300);
    EXPECT_EQ(timer.GetElapsedTicks(), 0);
    Clock().SetTicks(Clock().Ticks() + 50);
    EXPECT_EQ(timer.Lap(), 50);
}

TEST_F(BUTimerTest, SecondsUseTheTickFrequency)
{
    // The frequency is static, so it is set before seconds are read. 268111856 is a multiple of 16
    // below 2^28, so the cast to float loses nothing.
    BUTimerBC::SetFrequency(static_cast<float>(kTicksPerSecond));
    BUTimer timer;
    timer.Start();
    Clock().SetTicks(Clock().Ticks() + kTicksPerSecond / 2);
    EXPECT_FLOAT_EQ(timer.GetElapsedSeconds(), 0.5f);
    EXPECT_FLOAT_EQ(BUTimerBC::sfInvFrequency, 1.0f / 268111856.0f);
}

} // namespace

} // namespace BUTimerTest_cpp
