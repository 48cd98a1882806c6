// The prototype boss's movement: the input frames it walks toward, the
// balance switch round its start, the aiming cone, and the neck's yaw.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIPhysic.h"
#include "ProtoBossFixture.h"

namespace ProtoBossMovementTest_cpp {

using namespace protobossfixture;

constexpr float kPi = 3.14159265f;
// Turns degrees into radians, the unit handed to Rotate and returned by GetYaw; the tests keep
// their tables in degrees and multiply by this, so 60 becomes 1.0471976.
constexpr float kDeg = kPi / 180.0f;

class ProtoBossMovementTest : public ProtoBossFixture {
protected:
    // Head limits: {yaw limit, speed, acceleration} in degrees.
    TriggerArgs ArgsWithHeadLimits()
    {
        TriggerArgs args = BossArgs();
        // Two records, picked later by the index that kActHeadLimits carries: entry 0 holds 60, 90
        // and 3600, entry 1 holds 180, 3600 and 36000. The floats travel as raw bits through
        // FloatBits, and the order of the entries matters because the tests select them by number.
        args.Records(A::kHeadLimits, {{PB::HeadLimitArgs::kSize,
                                       {{PB::HeadLimitArgs::kYawLimit, FloatBits(60.0f)},
                                        {PB::HeadLimitArgs::kYawSpeedLimit, FloatBits(90.0f)},
                                        {PB::HeadLimitArgs::kYawAccelerationLimit, FloatBits(3600.0f)}},
                                       {}},
                                      {PB::HeadLimitArgs::kSize,
                                       {{PB::HeadLimitArgs::kYawLimit, FloatBits(180.0f)},
                                        {PB::HeadLimitArgs::kYawSpeedLimit, FloatBits(3600.0f)},
                                        {PB::HeadLimitArgs::kYawAccelerationLimit, FloatBits(36000.0f)}},
                                       {}}});
        return args;
    }

    // In phase 1, idle, the neck allowed to track.
    PB& Phase1Boss(const TriggerArgs& args)
    {
        // The record has to be in place before StartedBoss, because the boss reads it while
        // starting to choose its phase; record 1 gives phase 1 with no weak spot broken.
        mbHasRecord = true;
        muiRecord = 1;
        PB& boss = StartedBoss(args);
        Step();
        return boss;
    }

    // Radians between two vectors of any length, from the dot product divided by both lengths. The
    // clamp is needed because rounding can lift the cosine of parallel vectors just above 1, where
    // acos gives NaN. A zero vector makes the quotient NaN, which fmin swaps for 1, so the result
    // is then 0.
    static float AngleBetween(const BXVector3& a, const BXVector3& b)
    {
        const float c = (a * b) / std::sqrt(a.SquaredLength() * b.SquaredLength());
        return std::acos(std::fmax(-1.0f, std::fmin(1.0f, c)));
    }
};

TEST_F(ProtoBossMovementTest, AGoalTooFarFromTheHeroIsPulledBackToSixtyDegrees)
{
    PB& boss = Phase1Boss(BossArgs());
    // The boss on its circle at (60, 0, 0): the goal lies 40 degrees further on.
    Place(mpBoss->GetHandle(), BXVector3(60.0f, 0.0f, 0.0f));
    // 0.6981317 radians is 40 degrees, so the goal is the boss's own place turned about the
    // vertical axis on the circle of radius 60. The step between them is a chord about 41 long,
    // and its direction is the base from which the hero's angles are measured.
    BXVector3 goal(60.0f, 0.0f, 0.0f);
    goal.Rotate(BXVector3::sUnitY, 0.6981317f);
    BXVector3 toGoal = goal - BXVector3(60.0f, 0.0f, 0.0f);
    toGoal.Normalize();
    const struct {
        // The expected value is the angle left between the frame's facing and the hero, the
        // smaller of the hero's angle and 60. At 30 and 59 this is what a frame facing along the
        // path gives; at 90 and 150 the facing has to turn toward the hero until 60 remain.
        float heroDegrees;
        float expectedDegrees;
    } cases[] = {{30.0f, 30.0f}, {59.0f, 59.0f}, {90.0f, 60.0f}, {150.0f, 60.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.heroDegrees);
        BXVector3 heroDir = toGoal;
        heroDir.Rotate(BXVector3::sUnitY, c.heroDegrees * kDeg);
        // The hero stands 30 units from the boss in the turned direction, so only the angle
        // differs from case to case, not the distance.
        HeroAt(BXVector3(60.0f, 0.0f, 0.0f) + heroDir * 30.0f);
        AsBoss([&] { boss.ComputeMovingFrame(); });
        // Row 2 of the frame is its forward axis and row 1 its up axis. The position must equal
        // the goal in every case: a hero far off the path changes the facing, not the place to
        // walk to.
        const BXMatrix4& frame = boss.GetInputFrame();
        EXPECT_NEAR(AngleBetween(frame.GetRow(2), heroDir), c.expectedDegrees * kDeg, 1e-3f);
        EXPECT_NEAR(frame.GetTranslation().x, goal.x, 1e-3f);
        EXPECT_NEAR(frame.GetTranslation().z, goal.z, 1e-3f);
        EXPECT_NEAR(frame.GetRow(1).y, 1.0f, 1e-6f);
    }
}

TEST_F(ProtoBossMovementTest, OnItsHomeTheBossStepsOutToItsCircleTheWayItFaces)
{
    PB& boss = Phase1Boss(BossArgs());
    // On its home, facing +z, the hero beyond the goal: the goal lies on the
    // circle of 60, 40 degrees on from the way it faces.
    Place(mpBoss->GetHandle(), BXVector3(0.0f, 0.0f, 0.0f));
    // At home the offset from the home point has no direction, so the place on the circle has to
    // come from the facing: +z at 60 units, turned by the same 40 degrees.
    BXVector3 goal(0.0f, 0.0f, 60.0f);
    goal.Rotate(BXVector3::sUnitY, 0.6981317f);
    // Twice the goal puts the hero on the same line, 120 units out. The path and the hero then lie
    // in one direction, and the 60 degree limit has nothing to correct.
    HeroAt(goal * 2.0f);
    AsBoss([&] { boss.ComputeMovingFrame(); });
    const BXMatrix4& frame = boss.GetInputFrame();
    EXPECT_NEAR(frame.GetTranslation().x, goal.x, 1e-3f);
    EXPECT_NEAR(frame.GetTranslation().z, goal.z, 1e-3f);
    BXVector3 toGoal = goal;
    toGoal.Normalize();
    // Both vectors have length 1, so a dot product of 1 means that the frame faces straight along
    // the path.
    EXPECT_NEAR(frame.GetRow(2) * toGoal, 1.0f, 1e-5f);
}

TEST_F(ProtoBossMovementTest, NearestValidFrameKeepsTheBossWithinFortyOfHome)
{
    PB& boss = Phase1Boss(BossArgs());
    const struct {
        // A point 30 from home keeps its x and z and only drops from height 5 to 0. A point 100
        // away is drawn in along its own direction to 40, so (0, 5, -100) becomes (0, 0, -40).
        BXVector3 at;
        BXVector3 expected;
    } cases[] = {{{30.0f, 5.0f, 0.0f}, {30.0f, 0.0f, 0.0f}}, {{0.0f, 5.0f, -100.0f}, {0.0f, 0.0f, -40.0f}}};
    for (const auto& c : cases) {
        Place(mpBoss->GetHandle(), c.at);
        AsBoss([&] { boss.ComputeNearestValidInpuFrame(); });
        const BXVector3 p = boss.GetInputFrame().GetTranslation();
        EXPECT_NEAR(p.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(p.z, c.expected.z, 1e-3f);
    }
}

TEST_F(ProtoBossMovementTest, TheRobotBalancesNearItsStartAndMarchesStraightFromAfar)
{
    PB& boss = Phase1Boss(BossArgs());
    const struct {
        // The switch lies between 79 and 81. One boss serves all the cases, so the order counts:
        // 81 sets the straight flags and the closing 10 shows that they are taken off again when
        // the robot is back near its start.
        float distance;
        bool straight;
    } cases[] = {{0.0f, false}, {79.0f, false}, {81.0f, true}, {10.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.distance);
        mPhysicsAt = BXVector3(0.0f, 30.0f, c.distance);
        // Stopped after its legs the robot leaves the pair as the boss set it.
        boss.GetRobot().muiFlags |= PhysicRobot::kuiFlagStopAfterLegs;
        Send(mpBoss, PB::kMsgUpdateAfterAnim, nullptr);
        // The mask is compared with itself rather than with zero, so a robot holding only some of
        // its bits does not count as marching straight.
        EXPECT_EQ((boss.GetRobot().muiFlags & PhysicRobot::kuiFlagsMoveStraight) == PhysicRobot::kuiFlagsMoveStraight,
                  c.straight);
    }
}

TEST_F(ProtoBossMovementTest, TheConesAreTenThirtyFiveAndFortyFiveDegrees)
{
    const struct {
        // Cosine and sine are separate constants, and nothing but this check ties them to one
        // angle. Changing a cone means changing both: 35 degrees needs about 0.8192 and 0.5736.
        float cosine;
        float sine;
        float degrees;
    } cones[] = {{PB::skfCosLaser, PB::skfSinLaser, 10.0f},
                 {PB::skfConeConstraintHalfAngleCos, PB::skfConeConstraintHalfAngleSin, 35.0f},
                 {PB::skfExclusionConeHalfAngleCos, PB::skfExclusionConeHalfAngleSin, 45.0f}};
    for (const auto& cone : cones) {
        EXPECT_NEAR(cone.cosine, std::cos(cone.degrees * kDeg), 1e-6f);
        EXPECT_NEAR(cone.sine, std::sin(cone.degrees * kDeg), 1e-6f);
    }
}

TEST_F(ProtoBossMovementTest, WithoutAnAccelerationLimitTheNeckCannotTurnButStillReturns)
{
    PB& boss = Phase1Boss(ArgsWithHeadLimits());
    HeroAt(BXVector3(100.0f, 0.0f, 20.0f));
    // The records are in the arguments, but no entry has been selected yet. The blend may
    // therefore rise while the yaw stays at exactly 0.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_GT(boss.GetBlend(), 0.0f);
    EXPECT_FLOAT_EQ(boss.GetYaw(), 0.0f);
    // Limits of entry 0: 60 degrees, half the angle to the hero.
    ActMulti(PB::kActHeadLimits, 0);
    EXPECT_NEAR(boss.GetYawLimit(), 60.0f * kDeg, 1e-6f);
    for (int i = 0; i < 40; ++i)
        Step();
    // The hero at x 100, z 20 is about 78.7 degrees to the side. Half of that is 39.3, below the
    // limit of 60, so the check sees the halving and not the clamp. The tolerance of 0.02 is a
    // little over one degree.
    const float toHero = std::atan2(100.0f, 20.0f);
    EXPECT_NEAR(boss.GetYaw(), 0.5f * toHero, 0.02f);
    EXPECT_TRUE(boss.IsMovementSoundOn() == false);
    // Tracking off: back to 0 at 60 degrees a second, whatever the acceleration limit.
    Act(PB::kActHeroOnBack, kWeakspotNames[0]);
    // Read after the action and before the step, so that the difference below covers exactly one
    // step of the return.
    const float yaw = boss.GetYaw();
    Step();
    EXPECT_NEAR(boss.GetYaw(), yaw - 60.0f * kDeg * kStep, 1e-4f);
    for (int i = 0; i < 20; ++i)
        Step();
    // Exact equality: the return has to stop on 0 and neither swing past it nor creep toward it.
    EXPECT_FLOAT_EQ(boss.GetYaw(), 0.0f);
}

TEST_F(ProtoBossMovementTest, AHalfTurnLimitFollowsTheHeroAllRound)
{
    PB& boss = Phase1Boss(ArgsWithHeadLimits());
    ActMulti(PB::kActHeadLimits, 1);
    EXPECT_NEAR(boss.GetYawLimit(), kPi, 1e-6f);
    // An index past the array falls back to entry 0.
    ActMulti(PB::kActHeadLimits, 7);
    EXPECT_NEAR(boss.GetYawLimit(), 60.0f * kDeg, 1e-6f);
    ActMulti(PB::kActHeadLimits, 1);
    HeroAt(BXVector3(10.0f, 0.0f, -100.0f));
    for (int i = 0; i < 60; ++i)
        Step();
    // About 174 degrees. With entry 1 the neck takes the whole angle to the hero, where entry 0
    // took half.
    const float behindRight = std::atan2(10.0f, -100.0f);
    EXPECT_NEAR(boss.GetYaw(), behindRight, 0.02f);
    // The hero crosses behind the boss: the neck goes on round, not back.
    HeroAt(BXVector3(-10.0f, 0.0f, -100.0f));
    Step();
    // The hero moves from about 174 to -174 degrees, only 11 degrees apart across the back. A neck
    // unwinding through the front would pass small angles; staying above 2.5 radians (143 degrees)
    // rules that out, and the sign is left open because it flips at the half turn.
    EXPECT_GT(std::fabs(boss.GetYaw()), 2.5f);
    for (int i = 0; i < 60; ++i)
        Step();
    EXPECT_NEAR(boss.GetYaw(), std::atan2(-10.0f, -100.0f), 0.02f);
}

// A body of twenty primitives whose flags the physics calls change.
struct PrimitiveModel {
    static constexpr uint32_t kCount = 20;
    // The position in this table is the primitive's index in the model, so the expectations can
    // tell a named part by p < 12. Primitives 14 to 19 answer to no name.
    static constexpr uint32_t kNamed[12] = {0x320313F1, 0xC80C2E92, 0x566FD6F5, 0xB59B0F3E, 0x4F94325D, 0xAC60EB96,
                                            0xFF12E6E5, 0x051DDB86, 0x9B7E23E1, 0x61711E82, 0x788AFA2A, 0x8285C749};
    static constexpr uint32_t kSensor = 0xAD4C1031;
    static constexpr uint32_t kNoEnv = 0x4E93BE21;
    uint32_t collidable = 0;
    uint32_t prim[kCount] = {};
    uint32_t env[kCount] = {};
    uint32_t obj[kCount] = {};
    uint32_t disable[kCount] = {};

    // Named primitives sit at 0 to 11, the sensor at 12, the other at 13.
    static uint32_t IndexOf(uint32_t name)
    {
        for (uint32_t i = 0; i < 12; ++i) {
            if (kNamed[i] == name)
                return i;
        }
        // A name outside the model gives 0xFFFFFFFF, which must not be used as an index: the
        // arrays hold 20 entries.
        return name == kSensor ? 12 : (name == kNoEnv ? 13 : 0xFFFFFFFFu);
    }
};

TEST_F(ProtoBossMovementTest, CollisionSetupLeavesTheBodyOutOfTheEnvironmentAndTheNamedPartsApart)
{
    // Static storage lets the lambdas below use the model without capturing anything. It also
    // outlives each pass, which is why the loop resets it.
    static PrimitiveModel model;
    PB& boss = Phase1Boss(BossArgs());
    mPhysic.CollidableFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int f) { model.collidable |= f; };
    mPhysic.ColPrimGetNb = [](GameObjHandle, GetObjParams*) -> unsigned int { return PrimitiveModel::kCount; };
    mPhysic.ColPrimFindIndexFromCRC = [](GameObjHandle, GetObjParams*, unsigned int crc) -> unsigned int {
        return PrimitiveModel::IndexOf(crc);
    };
    mPhysic.ColPrimFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) { model.prim[p] |= f; };
    mPhysic.ColPrimFlagsRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
        model.prim[p] &= ~f;
    };
    mPhysic.ColPrimCollisionFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
        model.env[p] |= f;
    };
    mPhysic.ColPrimCollisionFlagsEnvRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
        model.env[p] &= ~f;
    };
    mPhysic.ColPrimCollisionFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
        model.obj[p] |= f;
    };
    mPhysic.ColPrimCollisionFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
        model.obj[p] &= ~f;
    };
    mPhysic.ColPrimDisableCollisionFlagsAdd = [](GameObjHandle, GetObjParams*, unsigned int p, unsigned int f) {
        model.disable[p] |= f;
    };
    for (bool environment : {false, true}) {
        SCOPED_TRACE(environment);
        model = PrimitiveModel();
        for (uint32_t p = 0; p < PrimitiveModel::kCount; ++p) {
            // The starting bits show what is removed as well as what is added. Flag 0x40 has to go
            // and 0x1 come, the environment's 0xF0 has to be cleared or grow to 0xF1, and the
            // object bit 0x1 must be gone from the sensor.
            model.prim[p] = 0x40;
            model.env[p] = 0xF0;
            model.obj[p] = 0x1;
        }
        AsBoss([&boss, environment] { boss.SetupCollisionFlags(environment); });
        EXPECT_EQ(model.collidable, 0x20u);
        for (uint32_t p = 0; p < PrimitiveModel::kCount; ++p) {
            SCOPED_TRACE(p);
            EXPECT_EQ(model.prim[p], 0x1u);
            // The sensor has its own rule and skips the checks below: no environment flags in
            // either mode, only 0x600000 toward objects, and every disable bit set.
            if (p == 12) {
                EXPECT_EQ(model.env[p], 0u);
                EXPECT_EQ(model.obj[p], 0x600000u);
                EXPECT_EQ(model.disable[p], 0xFFFFFFFFu);
                continue;
            }
            EXPECT_EQ(model.obj[p], 0x4445u);
            // The twelve named parts carry 0x400 on top of the 0x40 that the others get. Primitive
            // 13 stays out of the environment even when the rest are let in.
            EXPECT_EQ(model.disable[p], p < 12 ? 0x440u : 0x40u);
            EXPECT_EQ(model.env[p], environment && p != 13 ? 0xF1u : 0u);
        }
    }
}

TEST_F(ProtoBossMovementTest, TheNeckNeverLooksMoreThanFortyFiveDegreesBelowItsFrame)
{
    // The reference frame at (0, 20, 0), upright, facing +z.
    BXMatrix4 reference = BXMatrix4::sIdentity;
    reference.SetTranslation(BXVector3(0.0f, 20.0f, 0.0f));
    // Sine and cosine are equal at 45 degrees, so this one factor gives both the sideways and the
    // downward part of a point moved onto the cone: at distance 100 each is 70.71.
    const float s = std::sin(45.0f * kDeg);
    const struct {
        // The minimum distance of 50 applies only to points that have to be moved: the kept ones
        // lie 30 and 20 away. The steep point is about 9.5 away and 72 degrees down, so it goes
        // out to 50, with 35.36 back and 35.36 down. Straight below there is no sideways direction
        // to keep, and the frame's forward axis stands in.
        BXVector3 point;
        BXVector3 expected;
    } cases[] = {
        // Level and 30 degrees below: kept.
        {{0.0f, 20.0f, 30.0f}, {0.0f, 20.0f, 30.0f}},
        {{0.0f, 20.0f - 10.0f, 17.320508f}, {0.0f, 10.0f, 17.320508f}},
        // 60 degrees below at distance 100: onto the cone at the same distance.
        {{50.0f, 20.0f - 86.60254f, 0.0f}, {100.0f * s, 20.0f - 100.0f * s, 0.0f}},
        // Close and steep: onto the cone at distance 50.
        {{0.0f, 20.0f - 9.0f, -3.0f}, {0.0f, 20.0f - 50.0f * s, -50.0f * s}},
        // Straight below: ahead of the frame, 45 degrees down, at least 50 away.
        {{0.0f, 0.0f, 0.0f}, {0.0f, 20.0f - 50.0f * s, 50.0f * s}},
        {{0.0f, -80.0f, 0.0f}, {0.0f, 20.0f - 100.0f * s, 100.0f * s}},
    };
    for (const auto& c : cases) {
        const BXVector3 out = PB::OutOfExclusionCone(reference, c.point);
        EXPECT_NEAR(out.x, c.expected.x, 1e-3f) << c.point.y << " " << c.point.z;
        EXPECT_NEAR(out.y, c.expected.y, 1e-3f) << c.point.y << " " << c.point.z;
        EXPECT_NEAR(out.z, c.expected.z, 1e-3f) << c.point.y << " " << c.point.z;
    }
}

} // namespace ProtoBossMovementTest_cpp
