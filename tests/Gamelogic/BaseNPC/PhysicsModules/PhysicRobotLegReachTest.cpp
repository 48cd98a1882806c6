// Where a robot leg's foot may go from its hip: the status table and the
// clamp into the reach shell and cone.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegReach.h"

namespace PhysicRobotLegReachTest_cpp {

namespace {

// Tests the reach rules apart from any robot, with hip frames whose +z axis is straight ahead. One
// test compares GetPosStatus with a table of foot offsets; the other pushes feet that are too far
// or too near through KeepPosInAnchorConstraint and checks length and direction in the hip's own
// axes.
constexpr float kDeg = 0.017453292f;

// Builds an offset from an elevation toward +y and a turn from +z toward +x: Dir(70, 0, 5) is
// about (0, 4.70, 1.71).
BXVector3 Dir(float upDeg, float sideDeg, float length)
{
    return BXVector3(std::sin(sideDeg * kDeg) * std::cos(upDeg * kDeg), std::sin(upDeg * kDeg),
                     std::cos(sideDeg * kDeg) * std::cos(upDeg * kDeg)) *
           length;
}

} // namespace

TEST(PhysicRobotLegReachTest, StatusTable)
{
    using R = PhysicRobotLegReach;
    struct Case {
        const char* mName;
        // The margin at the ends depends on the range, not on the longest reach. At 9.5, a
        // shortest reach of 2 leaves 0.5 of 8, or 6.25 %, which is near the limit; a shortest
        // reach of 6 leaves 0.5 of 4, or 12.5 %, which is not.
        float mfMin;
        BXVector3 mPos;
        R::PosStatus_e mStatus;
    };
    // Hip at (1, 2, 3) with the identity axes; reach up to 10, cones of 60.
    const std::vector<Case> cases = {
        {"in front", 2.0f, BXVector3(0.0f, 0.0f, 5.0f), R::POS_OK},
        {"too close", 2.0f, BXVector3(0.0f, 0.0f, 1.0f), R::POS_TOO_CLOSE},
        {"too far", 2.0f, BXVector3(0.0f, 0.0f, 11.0f), R::POS_TOO_FAR},
        {"behind", 2.0f, BXVector3(0.0f, 0.0f, -5.0f), R::POS_OUTSIDE_CONE},
        {"too high", 2.0f, Dir(70.0f, 0.0f, 5.0f), R::POS_OUTSIDE_CONE},
        {"too far sideways", 2.0f, Dir(0.0f, 65.0f, 5.0f), R::POS_OUTSIDE_CONE},
        {"near the upper border", 2.0f, Dir(55.0f, 0.0f, 5.0f), R::POS_NEAR_CONE_BORDER},
        {"near the side border", 2.0f, Dir(0.0f, 55.0f, 5.0f), R::POS_NEAR_CONE_BORDER},
        {"95 % of the reach, wide range", 2.0f, BXVector3(0.0f, 0.0f, 9.5f), R::POS_NEAR_REACH_LIMIT},
        {"95 % of the reach, narrow range", 6.0f, BXVector3(0.0f, 0.0f, 9.5f), R::POS_OK},
        {"just above the shortest", 2.0f, BXVector3(0.0f, 0.0f, 2.5f), R::POS_NEAR_REACH_LIMIT},
    };
    BXMatrix4 hip = BXMatrix4::sIdentity;
    hip.SetTranslation(BXVector3(1.0f, 2.0f, 3.0f));
    for (const Case& c : cases) {
        R reach;
        reach.SetCone(60.0f, 60.0f);
        reach.SetReach(c.mfMin, 10.0f);
        EXPECT_EQ(reach.GetPosStatus(hip, hip.GetTranslation() + c.mPos), c.mStatus) << c.mName;
    }
    EXPECT_FALSE(R::IsReachable(R::POS_TOO_FAR));
    EXPECT_TRUE(R::IsReachable(R::POS_NEAR_CONE_BORDER));
}

TEST(PhysicRobotLegReachTest, KeepsTheFootInsideTheShellAndCone)
{
    PhysicRobotLegReach reach;
    reach.SetCone(40.0f, 30.0f);
    reach.SetReach(2.0f, 10.0f);
    BXMatrix4 hip = BXMatrix4::sIdentity;
    hip.Rotate(BXVector3::sUnitY, 0.7f);
    hip.SetTranslation(BXVector3(-3.0f, 5.0f, 2.0f));
    const std::vector<BXVector3> directions = {BXVector3(0.3f, 0.2f, 1.0f), BXVector3(2.0f, -3.0f, 1.0f),
                                               BXVector3(0.0f, 0.0f, -1.0f), BXVector3(-1.0f, 4.0f, -2.0f)};
    for (const BXVector3& d : directions) {
        // With a reach of 2 to 10, the lengths are 15, to be cut to 10, and 1, to be stretched to
        // 2.
        for (float scale : {1.5f, 0.1f}) {
            BXVector3 unit = d;
            unit.Normalize();
            const float length = scale * reach.mfMaxReach;
            // Adding and subtracting the hip's position leaves the hip plus the turned unit
            // vector; the next line stretches that to length.
            BXVector3 foot = hip.GetTranslation() + hip.TransformPoint(unit) - hip.GetTranslation();
            foot = hip.GetTranslation() + (foot - hip.GetTranslation()) * length;
            reach.KeepPosInAnchorConstraint(hip, foot);
            const float expected = scale > 1.0f ? reach.mfMaxReach : reach.mfMinReach;
            EXPECT_NEAR((foot - hip.GetTranslation()).Length(), expected, 1e-4f);
            // Dividing by the expected length leaves a unit direction, whose x and y can be held
            // against the sines of the cone's angles. The z check catches feet left behind the
            // hip.
            const BXVector3 local = hip.GlobalToLocalPoint(foot) * (1.0f / expected);
            EXPECT_GT(local.z, 0.0f);
            EXPECT_LE(std::fabs(local.x), reach.mfSinB + 1e-5f);
            EXPECT_LE(std::fabs(local.y), reach.mfSinA + 1e-5f);
        }
    }
    // A foot on the hip stays where it is.
    BXVector3 onHip = hip.GetTranslation();
    // A zero offset has no direction along which it could be pushed out to the shortest reach.
    reach.KeepPosInAnchorConstraint(hip, onHip);
    EXPECT_EQ((onHip - hip.GetTranslation()).Length(), 0.0f);
}

} // namespace PhysicRobotLegReachTest_cpp
