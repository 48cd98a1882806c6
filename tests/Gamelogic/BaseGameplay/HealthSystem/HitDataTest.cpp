#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

#include <gtest/gtest.h>

#include "Gamelogic/BaseVantor/PC/VNCustomHitData.h"

TEST(HitDataTest, DefaultRecordHasNoAttackerSourceOriginOrDirection)
{
    const HitData hit;
    EXPECT_EQ(hit.attacker, kNoGameObjHandle);
    EXPECT_EQ(hit.source, kNoGameObjHandle);
    EXPECT_EQ(hit.damage, 0);
    EXPECT_EQ(hit.setting1, 1u);
    EXPECT_FLOAT_EQ(hit.setting2, 1.0f);
    EXPECT_EQ(hit.flags & (HitData::kFlagOriginValid | HitData::kFlagDirectionValid), 0u);
    EXPECT_EQ(hit.invincibility.mask, 0u);
}

TEST(HitDataTest, CustomHitDefaultsLaunchAtTwentyWithoutAnimationsCameraOrFlags)
{
    const VNCustomHitData custom;
    EXPECT_FLOAT_EQ(custom.mfLaunchSpeed, 20.0f);
    EXPECT_EQ(custom.mhLaunchAnim, kNoResourceHandle);
    EXPECT_EQ(custom.mhLoopAnim, kNoResourceHandle);
    EXPECT_EQ(custom.mhLandingAnim, kNoResourceHandle);
    EXPECT_EQ(custom.mhOverrideCamera, kNoGameObjHandle);
    EXPECT_EQ(custom.muiNoCRFlags, VNCustomHitData::kNoCRFlagsNone);
}
