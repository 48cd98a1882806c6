#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/VantorFall.h"

namespace {

TEST(VantorFallTest, RampReachesTheDefaultGravityWithoutOvershoot)
{
    float gravity = -55.0f;
    const float dt = 0.1f;
    int frames = 0;
    while (gravity < VantorFall::kfDefaultGravity && frames < 100) {
        gravity = VantorFall::RampGravity(gravity, dt);
        ++frames;
    }
    EXPECT_EQ(gravity, VantorFall::kfDefaultGravity);
    EXPECT_EQ(frames, 25); // 2.5 s
    EXPECT_FLOAT_EQ(VantorFall::RampGravity(-10.0f, 0.5f), -15.0f);
    EXPECT_FLOAT_EQ(VantorFall::RampGravity(-29.0f, 1.0f), -30.0f);
}

TEST(VantorFallTest, EntryParametersStartAtTheirDefaults)
{
    const VantorFall::EntryParams entry;
    EXPECT_EQ(entry.muiEntryCue, kNoResourceHandle);
    EXPECT_EQ(entry.mbRootMotion, 0);
    EXPECT_FLOAT_EQ(entry.mfBlendTime, 0.1f);
    EXPECT_EQ(entry.mbAerialFallAfterEntry, 0);
    EXPECT_EQ(entry.mbAerialFallBlendStart, 1);
    EXPECT_EQ(entry.mbGravityRamp, 1);
    EXPECT_FLOAT_EQ(entry.mfEntryValue2, 1.0f);
}

} // namespace
