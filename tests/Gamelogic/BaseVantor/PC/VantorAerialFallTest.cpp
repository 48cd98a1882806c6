#include <gtest/gtest.h>

#include <cmath>

#include "Gamelogic/BaseVantor/PC/VantorAerialFall.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

TEST(VantorAerialFallTest, LeanFollowsTheStickBeyondFifteenDegrees)
{
    // The stick's dot with the hero's right axis, for stick angles from the
    // facing.
    const float at10 = std::sin(10.0f * skfDegToRad);
    const float at20 = std::sin(20.0f * skfDegToRad);
    EXPECT_EQ(VantorAerialFall::GetLeanTarget(at10), 0.5f);
    EXPECT_EQ(VantorAerialFall::GetLeanTarget(at20), 1.0f);
    EXPECT_EQ(VantorAerialFall::GetLeanTarget(-at20), 0.0f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveLean(0.5f, 1.0f, 1.0f), 0.7f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveLean(0.9f, 1.0f, 1.0f), 1.0f);
}

TEST(VantorAerialFallTest, SteerTargetIsCappedAndTheFallIsTerminal)
{
    const BXVector3 velocity(0.0f, -95.0f, 0.0f);
    const BXVector3 steered = VantorAerialFall::GetSteerVelocity(BXVector3(0.0f, 0.0f, 0.0f),
                                                                 BXVector3(2.0f, -3.0f, 0.0f), velocity, 0.1f, 5.0f);
    EXPECT_FLOAT_EQ(steered.x, 5.0f);
    EXPECT_FLOAT_EQ(steered.z, 0.0f);
    EXPECT_FLOAT_EQ(steered.y, VantorAerialFall::kfTerminalSpeed);
}

TEST(VantorAerialFallTest, GravityMovesTowardTheDefaultAtFiftyPerSecond)
{
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveGravity(-55.0f, 0.1f), -50.0f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveGravity(0.0f, 0.1f), -5.0f);
    EXPECT_FLOAT_EQ(VantorAerialFall::MoveGravity(-31.0f, 0.1f), -30.0f);
}

} // namespace
