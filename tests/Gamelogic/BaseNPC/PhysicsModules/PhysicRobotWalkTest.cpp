// The six-legged fixture robot walking: set-up of its legs, standing in
// physics mode, and a walk round a circle traced frame by frame.
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PhysicRobotFixture.h"

namespace PhysicRobotWalkTest_cpp {

using namespace physicrobotfixture;

using PhysicRobotWalkTest = SixLeggedRobotFixture;

TEST_F(PhysicRobotWalkTest, SetUpLeavesAnimationModeWithAllLegsActive)
{
    EXPECT_EQ(mpRobot->GetMode(), PhysicRobot::MODE_ANIMATION);
    EXPECT_EQ(mpRobot->GetLegCount(), kLegs);
    EXPECT_EQ(mpRobot->GetActiveCount(), kLegs);
    for (uint32_t i = 0; i < kLegs; ++i) {
        EXPECT_EQ(mpRobot->GetLeg(i).GetMode(), PhysicRobotLeg::MODE_FOLLOWING) << i;
        EXPECT_GT(mpRobot->GetLeg(i).GetReach().mfRange, 0.0f) << i;
    }
    // Entering physics mode plants every leg where its foot bone is.
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    EXPECT_EQ(mpRobot->GetGroundedMask(), (1u << kLegs) - 1);
    for (uint32_t i = 0; i < kLegs; ++i) {
        const PhysicRobotLeg& leg = mpRobot->GetLeg(i);
        EXPECT_EQ(leg.GetMode(), PhysicRobotLeg::MODE_PROCEDURAL) << i;
        EXPECT_EQ(leg.GetFlags(), PhysicRobotLeg::kuiFlagPlanted) << i;
        EXPECT_EQ(leg.GetContact().mfTime, 100.0f) << i;
    }
}

// The foothold grid stands on the terrain when one is published; without
// one, on the ground a ray finds under the body (not at the object's own
// height, which sinks below the floor as the robot crouches).
TEST_F(PhysicRobotWalkTest, WithoutATerrainTheFootholdGridStandsOnTheGroundUnderTheBody)
{
    struct Case {
        bool terrain;
        float ground;
        float samples;
    };
    const Case cases[] = {{true, 3.0f, 0.0f}, {false, 3.0f, 3.0f}, {false, -2.5f, -2.5f}};
    // Each case in a cell of its own, so that the grid refreshes.
    constexpr float kCellStride = 50.0f;
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    for (const Case& c : cases) {
        PlayerData::smpHeightMapHelper = c.terrain ? &mTerrain : nullptr;
        mBody.mfGround = c.ground;
        mBody.mObject.SetTranslation(mBody.mObject.GetTranslation() + BXVector3(kCellStride, 0.0f, 0.0f));
        mBody.mPhysics.SetTranslation(mBody.mPhysics.GetTranslation() + BXVector3(kCellStride, 0.0f, 0.0f));
        Frame(BXMatrix4::sIdentity);
        const PhysicRobotSampleSet& set = mpRobot->GetSampleSet();
        ASSERT_GT(set.GetSampleCount(), 0u);
        for (uint32_t i = 0; i < set.GetSampleCount(); ++i)
            ASSERT_NEAR(set.GetSample(i).mPosition.y, c.samples, 1e-3f) << "terrain " << c.terrain << " sample " << i;
    }
}

TEST_F(PhysicRobotWalkTest, WalksRoundACircle)
{
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    constexpr int kFrames = 600;
    constexpr float kRadius = 30.0f;
    constexpr float kTurnRate = 0.15f;
    std::string trace;
    uint32_t grounded = mpRobot->GetGroundedMask();
    int landings = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        const float angle = kTurnRate * kDt * static_cast<float>(frame);
        BXMatrix4 input = BXMatrix4::sIdentity;
        input.Rotate(BXVector3::sUnitY, -angle);
        input.SetTranslation(BXVector3(kRadius * std::cos(angle), 7.0f, kRadius * std::sin(angle)));
        Frame(input);
        const uint32_t now = mpRobot->GetGroundedMask();
        landings += std::popcount(now & ~grounded);
        grounded = now;
        if (frame % 60 != 0)
            continue;
        const BXVector3 p = mBody.mObject.GetTranslation();
        char line[112];
        std::snprintf(line, sizeof(line), "%2ds (%.1f, %.1f, %.1f) grounded %02X landings %d\n", frame / 30, p.x, p.y,
                      p.z, now, landings);
        trace += line;
    }
    // The body follows the circle behind the input at its clearance over the
    // ground, legs lifting and landing in turn.
    EXPECT_EQ(trace, " 2s (30.4, 6.9, 0.7) grounded 3F landings 6\n"
                     " 4s (30.4, 6.9, 4.5) grounded 3E landings 6\n"
                     " 6s (29.8, 6.8, 6.4) grounded 3F landings 8\n"
                     " 8s (27.6, 6.9, 9.1) grounded 3F landings 9\n"
                     "10s (24.5, 6.9, 12.2) grounded 1F landings 11\n"
                     "12s (21.3, 6.9, 14.2) grounded 37 landings 12\n"
                     "14s (17.3, 6.5, 15.9) grounded 3D landings 14\n"
                     "16s (13.0, 6.9, 16.8) grounded 3F landings 16\n"
                     "18s (10.2, 6.8, 16.7) grounded 3F landings 18\n"
                     "20s (6.0, 6.4, 15.9) grounded 3B landings 19\n");
}

TEST_F(PhysicRobotWalkTest, LegStepCycleTrace)
{
    // Straight ahead along z: one leg's lift-off, swing and landing.
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    BXMatrix4 input = mBody.mObject;
    std::string trace;
    const PhysicRobotLeg& leg = mpRobot->GetLeg(2);
    uint16_t flags = leg.GetFlags();
    for (int frame = 1; frame <= 180; ++frame) {
        input.SetTranslation(input.GetTranslation() + BXVector3(0.0f, 0.0f, 3.0f * kDt));
        Frame(input);
        if (leg.GetFlags() == flags && frame % 30 != 0)
            continue;
        flags = leg.GetFlags();
        const BXVector3 foot = leg.GetFoot();
        char line[112];
        std::snprintf(line, sizeof(line), "%3d flags %03X status %u progress %.2f foot (%.1f, %.1f, %.1f)\n", frame,
                      flags, leg.GetPosStatusValue(), leg.GetStepProgress(), foot.x, foot.y, foot.z);
        trace += line;
    }
    // Lifted at once from its stretched rest, a one-second swing onto the
    // grid's foothold nearest its resting place, planted, then lifted again
    // and carried forward once the body has moved on.
    EXPECT_EQ(trace, "  2 flags 001 status 6 progress 0.03 foot (14.0, 0.0, 0.0)\n"
                     " 30 flags 001 status 6 progress 0.97 foot (30.3, 0.0, 0.5)\n"
                     " 31 flags 002 status 6 progress 1.00 foot (30.3, 0.0, 0.5)\n"
                     " 60 flags 002 status 0 progress 1.00 foot (30.3, 0.0, 0.5)\n"
                     " 90 flags 002 status 0 progress 1.00 foot (30.3, 0.0, 0.5)\n"
                     "120 flags 002 status 0 progress 1.00 foot (30.3, 0.0, 0.5)\n"
                     "130 flags 001 status 6 progress 0.03 foot (30.3, 0.3, 0.5)\n"
                     "150 flags 001 status 6 progress 0.70 foot (30.3, 0.0, 10.6)\n"
                     "159 flags 002 status 6 progress 1.00 foot (30.3, 0.0, 10.6)\n"
                     "180 flags 002 status 0 progress 1.00 foot (30.3, 0.0, 10.6)\n");
}

} // namespace PhysicRobotWalkTest_cpp
