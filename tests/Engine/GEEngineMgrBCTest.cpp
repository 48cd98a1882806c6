/*
 * Checks the main loop's frame timing against a clock that the tests move by hand, along with two
 * of the engine's text settings. Each test starts the frame timers, advances the clock by a chosen
 * time and calls the update under test. UpdateFrameTime measures and clamps the frame, and
 * ApplyTimeScale then derives the step from it. UpdateLoadFactor keeps its own measure of time
 * since its last call.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GEEngineMgrBC.h"
#include "support/HostTest.h"

namespace GEEngineMgrBCTest_cpp {

namespace {

constexpr int64_t kMs = 1000000;

// Exposes the frame-step helpers the main loop calls.
class TimingEngine : public GEEngineMgrBC {
public:
    using GEEngineMgrBC::ApplyTimeScale;
    using GEEngineMgrBC::StartFrameTimers;
    using GEEngineMgrBC::UpdateLoadFactor;
};

class GEEngineMgrBCTest : public HostTest {
protected:
    void SetUp() override
    {
        HostTest::SetUp();
        mEngine.StartFrameTimers();
    }

    // One frame that took the given time, then the frame-time update.
    float Frame(int64_t ms)
    {
        // Forgets earlier sleeps, so the list afterwards holds only what this frame asked for.
        Clock().ClearSleeps();
        Clock().AdvanceNs(ms * kMs);
        return mEngine.UpdateFrameTime();
    }

    TimingEngine mEngine;
};

TEST_F(GEEngineMgrBCTest, FastFrameSleepsAwayTheRestOfTheSixtieth)
{
    const float clamped = Frame(10);
    // The 6.67 ms left are cut to whole milliseconds. The frame then measures 16 ms, just under a
    // sixtieth, so the clamped time is raised to 1/60.
    EXPECT_EQ(Clock().Sleeps(), std::vector<int64_t>{6 * kMs});
    EXPECT_NEAR(mEngine.GetRawFrameTime(), 0.016f, 1e-5f);
    EXPECT_FLOAT_EQ(clamped, 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(mEngine.GetClampedFrameTime(), 1.0f / 60.0f);
}

TEST_F(GEEngineMgrBCTest, SlowFrameGetsNoSleepAndAClampedStep)
{
    const float clamped = Frame(250);
    EXPECT_TRUE(Clock().Sleeps().empty());
    EXPECT_NEAR(mEngine.GetRawFrameTime(), 0.25f, 1e-5f);
    EXPECT_FLOAT_EQ(clamped, 0.1f);
    mEngine.ApplyTimeScale();
    EXPECT_FLOAT_EQ(mEngine.GetStep(), 0.1f);
    mEngine.UpdateLoadFactor(false);
    EXPECT_FLOAT_EQ(mEngine.GetLoadFactor(), 1.1f);
}

TEST_F(GEEngineMgrBCTest, FrameOfExactlyASixtiethDoesNotSleep)
{
    Clock().ClearSleeps();
    // The division drops a fraction of a tick; adding one puts the period just past a sixtieth.
    Clock().SetTicks(Clock().Ticks() + 268111856 / 60 + 1);
    mEngine.UpdateFrameTime();
    EXPECT_TRUE(Clock().Sleeps().empty());
}

TEST_F(GEEngineMgrBCTest, NegativePeriodCountsAsASixtieth)
{
    Clock().SetTicks(Clock().Ticks() - 1000);
    Clock().ClearSleeps();
    const float clamped = mEngine.UpdateFrameTime();
    EXPECT_TRUE(Clock().Sleeps().empty());
    EXPECT_FLOAT_EQ(mEngine.GetRawFrameTime(), 1.0f / 60.0f);
    EXPECT_FLOAT_EQ(clamped, 1.0f / 60.0f);
}

TEST_F(GEEngineMgrBCTest, TimeScaleAppliesFromTheNextFrame)
{
    Frame(30);
    mEngine.ApplyTimeScale();
    // The new scale waits for the next ApplyTimeScale, so this frame keeps its step of 0.03.
    mEngine.SetTimeScale(0.5f);
    EXPECT_FLOAT_EQ(mEngine.GetTimeScale(), 1.0f);
    EXPECT_NEAR(mEngine.GetStep(), 0.03f, 1e-5f);

    Frame(30);
    mEngine.ApplyTimeScale();
    EXPECT_FLOAT_EQ(mEngine.GetTimeScale(), 0.5f);
    EXPECT_FLOAT_EQ(mEngine.GetStep(), mEngine.GetClampedFrameTime() * 0.5f);
    EXPECT_FLOAT_EQ(mEngine.GetScaledFrameTime(), mEngine.GetRawFrameTime() * 0.5f);
}

TEST_F(GEEngineMgrBCTest, TimeScaleRejectsZeroNegativeAndNonFinite)
{
    for (float scale : {0.0f, -1.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        mEngine.SetTimeScale(scale);
        mEngine.ApplyTimeScale();
        EXPECT_FLOAT_EQ(mEngine.GetTimeScale(), 1.0f) << scale;
    }
}

TEST_F(GEEngineMgrBCTest, LoadFactorRisesToItsCapAndFallsBackSlowly)
{
    for (int frame = 1; frame <= 5; ++frame) {
        Clock().AdvanceNs(40 * kMs);
        mEngine.UpdateLoadFactor(false);
    }
    // Each 40 ms frame adds 0.1, so five reach the cap of 1.5.
    EXPECT_FLOAT_EQ(mEngine.GetLoadFactor(), 1.5f);
    Clock().AdvanceNs(40 * kMs);
    mEngine.UpdateLoadFactor(false);
    EXPECT_EQ(mEngine.GetLoadFactor(), 1.5f);

    for (int frame = 1; frame <= 50; ++frame) {
        Clock().AdvanceNs(10 * kMs);
        mEngine.UpdateLoadFactor(false);
    }
    // Each fast frame takes off 0.01. Float rounding leaves the sum just above 1 after 50 of them,
    // and the next one is clamped to exactly 1.
    EXPECT_GT(mEngine.GetLoadFactor(), 1.0f);
    Clock().AdvanceNs(10 * kMs);
    mEngine.UpdateLoadFactor(false);
    EXPECT_EQ(mEngine.GetLoadFactor(), 1.0f);
}

TEST_F(GEEngineMgrBCTest, LoadFactorMeasuresFromTheLastUpdateAndOnlyFallsWhileHeld)
{
    Clock().AdvanceNs(20 * kMs);
    mEngine.UpdateLoadFactor(false);
    Clock().AdvanceNs(20 * kMs);
    mEngine.UpdateLoadFactor(false);
    // Measured from the start, the second update would see 40 ms and raise the factor.
    EXPECT_EQ(mEngine.GetLoadFactor(), 1.0f);

    Clock().AdvanceNs(40 * kMs);
    mEngine.UpdateLoadFactor(false);
    Clock().AdvanceNs(40 * kMs);
    mEngine.UpdateLoadFactor(true);
    // The first slow frame raises it to 1.1; the held one lowers it by 0.01, although it was just
    // as slow.
    EXPECT_FLOAT_EQ(mEngine.GetLoadFactor(), 1.09f);
}

TEST_F(GEEngineMgrBCTest, AssertFilterPrefixUpTo252Characters)
{
    const std::string longest(252, 'p');
    mEngine.SetAssertFilterPrefix(longest.c_str());
    EXPECT_EQ(std::string(mEngine.GetAssertFilter()), "," + longest + ",");

    const std::string tooLong(253, 'q');
    mEngine.SetAssertFilterPrefix(tooLong.c_str());
    // A prefix that is too long is refused whole, and the earlier filter stays.
    EXPECT_EQ(std::string(mEngine.GetAssertFilter()), "," + longest + ",");

    mEngine.SetAssertFilterPrefix("Anim");
    EXPECT_STREQ(mEngine.GetAssertFilter(), ",Anim,");
}

TEST_F(GEEngineMgrBCTest, GameNameKeeps259Characters)
{
    const std::string name(300, 'n');
    mEngine.SetGameName(name.c_str());
    // Unlike the filter prefix, a long name is cut short rather than refused.
    EXPECT_EQ(std::strlen(mEngine.GetGameName()), 259u);
}

} // namespace

} // namespace GEEngineMgrBCTest_cpp
