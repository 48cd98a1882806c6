// Rules of a robot leg on the six-legged fixture robot: when a planted foot
// lifts for comfort, the landing flex, designated footholds and limp legs.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobot.h"
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLeg.h"
#include "PhysicRobotFixture.h"

namespace PhysicRobotLegTest_cpp {

using namespace physicrobotfixture;

namespace {

// Leg 0's hip stands right over the world origin.
class PhysicRobotLegTest : public SixLeggedRobotFixture {
protected:
    BXVector3 StartPosition() const override { return BXVector3(4.0f, 7.0f, 6.0f); }

    // A hip frame from which the leg's foot lies straight ahead, near the
    // end of its reach.
    static BXMatrix4 HipNearReachLimit(const PhysicRobotLeg& leg)
    {
        const PhysicRobotLegReach& reach = leg.GetReach();
        BXMatrix4 hip = BXMatrix4::sIdentity;
        hip.SetTranslation(leg.GetFoot() - BXVector3::sUnitZ * (reach.mfMaxReach - 0.05f * reach.mfRange));
        return hip;
    }
};

} // namespace

TEST_F(PhysicRobotLegTest, ComfortLiftWaitsForTimeSupportAndNeighbours)
{
    struct Case {
        const char* mName;
        float mfStood;
        bool mbOverSupport;
        bool mbNeighbourDown;
        bool mbLifts;
    };
    const std::vector<Case> cases = {
        {"stood 1.9 s", 1.9f, true, true, false},
        {"body off its support", 2.0f, false, true, false},
        {"neighbour up", 2.0f, true, false, false},
        {"stood 2.0 s over the support", 2.0f, true, true, true},
    };
    for (const Case& c : cases) {
        mpRobot->SetMode(PhysicRobot::MODE_ANIMATION);
        mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
        PhysicRobotLeg& leg = mpRobot->GetLeg(0);
        if (!c.mbNeighbourDown)
            mpRobot->SetLegsMode(1u << 1, PhysicRobotLeg::MODE_NUMB, 0.0f);
        leg.SetContactTime(c.mfStood);
        mpRobot->muiFlags = c.mbOverSupport ? PhysicRobot::kuiFlagOverSupport : 0;
        const BXMatrix4 hip = HipNearReachLimit(leg);
        ASSERT_EQ(leg.GetPosStatus(hip, leg.GetFoot()), PhysicRobotLegReach::POS_NEAR_REACH_LIMIT) << c.mName;
        leg.CheckOnGroundStatus(hip, hip);
        EXPECT_EQ((leg.GetFlags() & PhysicRobotLeg::kuiFlagLifting) != 0, c.mbLifts) << c.mName;
        EXPECT_EQ((mpRobot->GetGroundedMask() & 1u) == 0, c.mbLifts) << c.mName;
        EXPECT_EQ(leg.GetPosStatusValue(),
                  c.mbLifts ? PhysicRobotLegReach::POS_LIFTED : PhysicRobotLegReach::POS_NEAR_REACH_LIMIT)
            << c.mName;
        mpRobot->SetLegsMode(1u << 1, PhysicRobotLeg::MODE_PROCEDURAL, 0.0f);
    }
}

TEST_F(PhysicRobotLegTest, LandingFlex)
{
    struct Case {
        float mfDuration;
        float mfRatio;
        float mfTime;
        float mfFlexOfRange;
    };
    // sin(p pi waves) (1 - p) range ratio with p the part of the duration.
    const std::vector<Case> cases = {
        {0.0f, 0.5f, 0.5f, 0.0f},
        {1.0f, 0.0f, 0.5f, 0.0f},
        {1.0f, 0.5f, 0.5f, 0.25f},
        {1.0f, 0.5f, 3.0f, 0.0f},
    };
    PhysicRobotLeg& leg = mpRobot->GetLeg(0);
    for (const Case& c : cases) {
        leg.SetSettings(c.mfDuration, 1.0f, c.mfRatio, 1.0f, 20.0f);
        leg.SetContactTime(c.mfTime);
        EXPECT_NEAR(leg.ComputeFlex(), c.mfFlexOfRange * leg.GetReach().mfRange, 1e-4f);
    }
}

TEST_F(PhysicRobotLegTest, OnlyADesignatedFootholdDrawsTheFoot)
{
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    mpRobot->SetInputFrame(mBody.mObject);
    mpRobot->Update(kDt);
    // The origin lies in reach of leg 0, but nobody designated it.
    EXPECT_EQ(mpRobot->GetLeg(0).GetFlags() & PhysicRobotLeg::kuiFlagFootholdReachable, 0);
    mpRobot->GetLeg(0).SetDesignatedFoothold(BXVector3());
    mpRobot->Update(kDt);
    EXPECT_NE(mpRobot->GetLeg(0).GetFlags() & PhysicRobotLeg::kuiFlagFootholdReachable, 0);
}

TEST_F(PhysicRobotLegTest, NumbLegsLeaveTheWalkAndAZeroRatioTarget)
{
    mpRobot->SetMode(PhysicRobot::MODE_PHYSICS);
    mpRobot->SetInputFrame(mBody.mObject);
    mpRobot->SetLegsMode(0x3F, PhysicRobotLeg::MODE_NUMB, 0.0f);
    for (uint32_t i = 0; i < 6; ++i) {
        const PhysicRobotLeg& leg = mpRobot->GetLeg(i);
        EXPECT_EQ(leg.GetPosStatusValue(), PhysicRobotLegReach::POS_LIFTED) << i;
        EXPECT_EQ(leg.GetFlags() & PhysicRobotLeg::kuiFlagPlanted, 0) << i;
    }
    EXPECT_EQ(mpRobot->GetGroundedMask(), 0u);
    mpRobot->Update(kDt);
    EXPECT_EQ(mpRobot->GetActiveCount(), 0u);
    // No active leg: the body aims at 75 % of the bone's height, not at 0/0.
    const BXVector3 target = mpRobot->GetTargetFrame().GetTranslation();
    EXPECT_TRUE(std::isfinite(target.y));
    EXPECT_NEAR(target.y, mBody.mObject.GetTranslation().y - 0.25f * kBoneHeight, 1e-3f);
    EXPECT_TRUE(std::isfinite(mpRobot->GetTargetForce().x));
}

} // namespace PhysicRobotLegTest_cpp
