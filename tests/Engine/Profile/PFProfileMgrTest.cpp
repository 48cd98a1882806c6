/*
 * Steps a test clock by fixed frame times and checks that the profiler reports 0 until its
 * fifteenth update, then 15 / 0.3 s = 50.
 */
#include <gtest/gtest.h>

#include "Engine/Profile/PFProfileMgr.h"
#include "support/HostTest.h"

namespace PFProfileMgrTest_cpp {

namespace {

using PFProfileMgrTest = HostTest;

TEST_F(PFProfileMgrTest, AveragesFramesPerSecondOverFifteenFrames)
{
    PFProfileMgr profiler;
    for (int frame = 1; frame <= 14; ++frame) {
        Clock().AdvanceNs(20000000);
        profiler.Update();
    }
    EXPECT_EQ(profiler.GetFPS(), 0.0f);
    Clock().AdvanceNs(20000000);
    profiler.Update();
    EXPECT_NEAR(profiler.GetFPS(), 50.0f, 0.01f);

    // A full second window of 40 ms frames must replace the first: 15 / 0.6 s = 25.
    for (int frame = 1; frame <= 15; ++frame) {
        Clock().AdvanceNs(40000000);
        profiler.Update();
    }
    EXPECT_NEAR(profiler.GetFPS(), 25.0f, 0.01f);
}

} // namespace

} // namespace PFProfileMgrTest_cpp
