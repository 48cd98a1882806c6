// The physics helpers: intercept and jump solutions checked by simulating
// the flight, the speed clamp's branches, the module records and flag
// changes as the physics family of the test receives them, the ray record,
// and the floor and ceiling limits.
#include <cfloat>
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSMoveByAnimationParams.h"
#include "Gamelogic/Common/Util/FakePhysicWorld.h"
#include "Gamelogic/Common/Util/PhysicUtil.h"
#include "Gamelogic/Common/Util/SetAllObjColPrimData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace PhysicUtilTest_cpp {

namespace {

constexpr float kEps = 1e-3f;

TEST(PhysicUtilMathTest, ComputeAimPosMeetsTheTargetOrGivesUp)
{
    // The position is both input and result: it is moved to the meeting point, which for a resting
    // target is where it already stands. 10 units at speed 5 take 2 seconds.
    BXVector3 still(10, 0, 0);
    EXPECT_NEAR(PhysicUtil::ComputeAimPos(still, BXVector3(), BXVector3(), 5.0f), 2.0f, kEps);
    EXPECT_NEAR(still.x, 10.0f, kEps);

    // Moving sideways as fast as the shot, the target is always farther away than the shot has
    // flown, so there is no solution. FLT_MAX reports that, and the position must come back
    // unchanged.
    BXVector3 asFast(10, 0, 0);
    EXPECT_EQ(PhysicUtil::ComputeAimPos(asFast, BXVector3(0, 5, 0), BXVector3(), 5.0f), FLT_MAX);
    EXPECT_EQ(asFast.x, 10.0f);
    EXPECT_EQ(asFast.y, 0.0f);

    // A crossing target: the shot of speed 5 travels exactly to the meeting point.
    BXVector3 crossing(10, 0, 0);
    const BXVector3 velocity(0, 0, 3);
    const float t = PhysicUtil::ComputeAimPos(crossing, velocity, BXVector3(), 5.0f);
    // The time solves 100 + 9tt = 25tt, so t = 2.5. The target is then at z = 7.5, a distance of
    // 12.5, which is 5 times 2.5.
    EXPECT_NEAR(t, 2.5f, kEps);
    EXPECT_NEAR(crossing.z, 7.5f, kEps);
    EXPECT_NEAR(std::sqrt(crossing.SquaredLength()), 5.0f * t, kEps);

    // Running away faster than the shot: no positive time.
    BXVector3 fleeing(10, 0, 0);
    // 10 + 8t = 5t has its one root at about -3.3, and a negative time counts as no solution.
    EXPECT_EQ(PhysicUtil::ComputeAimPos(fleeing, BXVector3(8, 0, 0), BXVector3(), 5.0f), FLT_MAX);
    EXPECT_EQ(fleeing.x, 10.0f);
}

// Flies the launch velocity under gravity and returns where it is when it
// comes down through to.y after the apex.
BXVector3 Land(const BXVector3& from, const BXVector3& velocity, float g, float targetY)
{
    const float apexTime = -velocity.y / g;
    const float apexY = from.y + velocity.y * apexTime + 0.5f * g * apexTime * apexTime;
    // Both the height difference and g are negative or zero here, so the root is real as long as
    // the target is not above the apex. g itself must not be zero.
    const float fall = std::sqrt(2.0f * (targetY - apexY) / g);
    const float t = apexTime + fall;
    return BXVector3(from.x + velocity.x * t, from.y + velocity.y * t + 0.5f * g * t * t, from.z + velocity.z * t);
}

TEST(PhysicUtilMathTest, GetImpulseVelToPosLandsOnTheTarget)
{
    struct Case {
        BXVector3 from;
        BXVector3 to;
        float extra;
    };
    const Case cases[] = {
        {{0, 0, 0}, {6, 0, 8}, 1.0f},    // level
        {{0, 0, 0}, {4, 3, 0}, 0.5f},    // up onto a ledge
        {{1, 5, 1}, {-3, 0, 2}, 0.0f},   // down, no extra height
        {{0, 0, 0}, {2, 1, 2}, -4.0f},   // negative extra counts as none
    };
    const float g = -10.0f;
    for (const Case& c : cases) {
        BXVector3 v;
        // The return value is the time to the apex, not the whole flight. In the level case the
        // apex is 1 high, so v.y is the root of 20, about 4.47, and the apex comes after 0.447
        // seconds.
        const float apexTime = PhysicUtil::GetImpulseVelToPos(v, c.from, c.to, g, c.extra);
        const BXVector3 landed = Land(c.from, v, g, c.to.y);
        EXPECT_NEAR(landed.x, c.to.x, kEps);
        EXPECT_NEAR(landed.y, c.to.y, kEps);
        EXPECT_NEAR(landed.z, c.to.z, kEps);
        EXPECT_NEAR(apexTime, v.y / -g, kEps);
        const float apex = c.from.y + v.y * v.y / (-2.0f * g);
        // The extra height counts from the higher of the two ends. In the last case the end at 1
        // is higher and -4 is raised to 0, so the apex is 1.
        EXPECT_NEAR(apex, std::max(c.from.y, c.to.y) + std::max(c.extra, 0.0f), kEps);
    }
    BXVector3 up;
    // With no horizontal distance the sideways speed must be exactly zero; rising 5 under 10 needs
    // the root of 100, so 10 upwards.
    PhysicUtil::GetImpulseVelToPos(up, BXVector3(1, 0, 1), BXVector3(1, 5, 1), g, 0.0f);
    EXPECT_EQ(up.x, 0.0f);
    EXPECT_EQ(up.z, 0.0f);
    EXPECT_NEAR(up.y, 10.0f, kEps);
    // Starts non-zero to show that the failure path without gravity really writes a zero velocity.
    BXVector3 none(1, 1, 1);
    EXPECT_EQ(PhysicUtil::GetImpulseVelToPos(none, BXVector3(), BXVector3(4, 0, 0), 0.0f, 1.0f), 0.0f);
    EXPECT_EQ(none.SquaredLength(), 0.0f);
}

TEST(PhysicUtilMathTest, ImpulseAndAccelReachTheDestinationWithTheVelocity)
{
    const BXVector3 from(1, 2, 3), to(5, -2, 9), v(0, 3, -1);
    const float T = 2.0f;
    BXVector3 impulse, accel;
    PhysicUtil::GetImpulseAndAccelToReachDestWithVelInTime(from, to, v, T, impulse, accel);
    // Checks the answer by moving with it. For these numbers the impulse is (4, -7, 7) and the
    // acceleration (-2, 5, -4), which gives a displacement of (4, -4, 6) after 2 seconds.
    const BXVector3 end = from + impulse * T + accel * (0.5f * T * T);
    const BXVector3 endVelocity = impulse + accel * T;
    EXPECT_NEAR(std::sqrt((end - to).SquaredLength()), 0.0f, kEps);
    EXPECT_NEAR(std::sqrt((endVelocity - v).SquaredLength()), 0.0f, kEps);
}

TEST(PhysicUtilMathTest, ClampAccelerationWithVelocity)
{
    const BXVector3 up(0, 1, 0);
    struct Case {
        const char* name;
        BXVector3 accel;
        BXVector3 velocity;
        float dt;
        // Null limits the total speed; otherwise only the speed along this axis is limited.
        const BXVector3* axis;
        // When set, the factor found on the axis scales the whole acceleration, so (4, 10, 0)
        // becomes (2, 5, 0) instead of (4, 5, 0).
        bool whole;
        BXVector3 expected;
    };
    const Case cases[] = {
        // Along the axis: 2 + 10 * 0.1 would be 3 > 2.5, so the axis part is halved.
        {"axis part", {4, 10, 0}, {0, 2, 0}, 0.1f, &up, false, {4, 5, 0}},
        {"axis whole", {4, 10, 0}, {0, 2, 0}, 0.1f, &up, true, {2, 5, 0}},
        {"axis within limit", {4, 10, 0}, {0, 1, 0}, 0.1f, &up, false, {4, 10, 0}},
        {"axis untouched", {4, 0, 0}, {0, 2, 0}, 0.1f, &up, false, {4, 0, 0}},
        // No axis: |(3,0,0) + A 0.1 f| = 5 with A = (0,40,0) gives f = 1.
        {"no axis clamps", {0, 80, 0}, {3, 0, 0}, 0.1f, nullptr, false, {0, 40, 0}},
        {"no axis already too fast", {0, 80, 0}, {6, 0, 0}, 0.1f, nullptr, false, {0, 80, 0}},
        {"no axis within limit", {0, 10, 0}, {3, 0, 0}, 0.1f, nullptr, false, {0, 10, 0}},
        {"zero step", {0, 80, 0}, {3, 0, 0}, 0.0f, nullptr, false, {0, 80, 0}},
        {"zero step on an axis", {4, 10, 0}, {0, 2, 0}, 0.0f, &up, false, {4, 10, 0}},
    };
    for (const Case& c : cases) {
        BXVector3 a = c.accel;
        const float maxSpeed = c.axis != nullptr ? 2.5f : 5.0f;
        PhysicUtil::ClampAccelerationWithVelocity(a, c.velocity, maxSpeed, c.dt, c.axis, c.whole);
        EXPECT_NEAR(a.x, c.expected.x, kEps) << c.name;
        EXPECT_NEAR(a.y, c.expected.y, kEps) << c.name;
        EXPECT_NEAR(a.z, c.expected.z, kEps) << c.name;
        // Catches a division by the zero time step in the last two cases, which must hand the
        // acceleration back as it came.
        EXPECT_TRUE(a.IsValid()) << c.name;
    }
    // Reversing velocity: the clamp lands exactly on the limit after one step.
    BXVector3 a(-100, 0, 0);
    const BXVector3 v(1, 0, 0);
    // Unclamped, the speed would go from 1 to -9. The clamp has to settle on -2, which means an
    // acceleration of -30, and not just scale by the ratio of the speeds.
    PhysicUtil::ClampAccelerationWithVelocity(a, v, 2.0f, 0.1f, nullptr, false);
    EXPECT_NEAR(std::sqrt((v + a * 0.1f).SquaredLength()), 2.0f, kEps);
}

TEST(PhysicUtilMathTest, FloorAndCeilingLimits)
{
    // The floor limit is exclusive: an upward part of exactly 0.6 is still a wall. The ceiling
    // limit lies between 0.77 and 0.78 downwards, so it is the stricter one.
    EXPECT_FALSE(PhysicUtil::IsFloor(BXVector3(0, 0.6f, 0.8f), nullptr));
    EXPECT_TRUE(PhysicUtil::IsFloor(BXVector3(0, 0.61f, 0.79f), nullptr));
    EXPECT_FALSE(PhysicUtil::IsCeiling(BXVector3(0, -0.77f, 0.64f), nullptr));
    EXPECT_TRUE(PhysicUtil::IsCeiling(BXVector3(0, -0.78f, 0.62f), nullptr));
    const BXVector3 sideways(1, 0, 0);
    // A given up axis replaces y: the floor normal has 0.9 along it, although its y of 0.1 alone
    // would fail.
    EXPECT_TRUE(PhysicUtil::IsFloor(BXVector3(0.9f, 0.1f, 0), &sideways));
    EXPECT_TRUE(PhysicUtil::IsCeiling(BXVector3(-0.9f, 0.1f, 0), &sideways));
}

class PhysicUtilTest : public FakePhysicWorld {};

TEST_F(PhysicUtilTest, SetAllObjColPrimAppliesRemovalsBeforeAdditionsOnEveryPrimitive)
{
    const GameObjHandle object = Object(BUVector3(0, 0, 0), std::vector<Prim>(2));
    SetAllObjColPrimData data;
    // Treats the record as twelve words in a row, starting at primFlagsAdd, and numbers them from
    // 1, so the value in each logged call tells which field it came from. A field moved within the
    // record changes the expected numbers.
    uint32_t* words = &data.primFlagsAdd;
    for (uint32_t i = 0; i < 12; ++i)
        words[i] = i + 1;
    PhysicUtil::SetAllObjColPrim(object, nullptr, &data);
    const char* const order[] = {"ObjRemove 0 4",  "EnvRemove 0 8",     "ObjAdd 0 3",        "EnvAdd 0 7",
                                 "PrimRemove 0 2", "PrimAdd 0 1",       "NoCRObjRemove 0 6", "NoCREnvRemove 0 10",
                                 "NoCRObjAdd 0 5", "NoCREnvAdd 0 9",    "DisableRemove 0 12", "DisableAdd 0 11"};
    // All twelve calls for primitive 0 come before those for primitive 1. Within each kind the
    // removal precedes the addition, so a bit named in both ends up set.
    ASSERT_EQ(mCalls.size(), 24u);
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(mCalls[i], order[i]);
        std::string second = order[i];
        // The spaces around the index keep the search from hitting the zero in a value such as 10.
        second.replace(second.find(" 0 "), 3, " 1 ");
        EXPECT_EQ(mCalls[12 + i], second);
    }
}

TEST_F(PhysicUtilTest, ColPrimChangesSkipZeroWordsAndObjectsWithoutPhysics)
{
    const GameObjHandle object = Object(BUVector3(0, 0, 0), std::vector<Prim>(3));
    const GameObjHandle bodiless = Object(BUVector3(0, 0, 0), std::vector<Prim>(3), false);
    SetAllObjColPrimData data{};
    data.collisionFlagsEnvAdd = 0x40;
    PhysicUtil::SetObjColPrim(object, nullptr, 2, &data);
    // The object has primitives 0 to 2, so index 3 is past the end and must be ignored.
    PhysicUtil::SetObjColPrim(object, nullptr, 3, &data);
    PhysicUtil::SetAllObjColPrim(bodiless, nullptr, &data);
    PhysicUtil::SetObjColPrim(bodiless, nullptr, 0, &data);
    ASSERT_EQ(mCalls.size(), 1u);
    // The log prints values in decimal, so 0x40 appears as 64. The other words are zero and cause
    // no call at all.
    EXPECT_EQ(mCalls[0], "EnvAdd 2 64");
}

TEST_F(PhysicUtilTest, GravityIsReadAndWrittenOnTheCallingObject)
{
    // The calling object resolves to nothing here: the default record is read.
    BXVector3 g;
    PhysicUtil::GetGravity(&g);
    EXPECT_EQ(g.y, -10.0f);
    mPhysic.GetPhysicParams = [](GameObjHandle h, GetObjParams*, PSPhysicParams& out) {
        EXPECT_EQ(h, 0x80000001u);
        out.gravity = BUVector3(1, 2, 3);
        out.friction = 0.25f;
    };
    // Static, because the lambda that stores into it captures nothing.
    static PSPhysicParams sWritten;
    mPhysic.SetPhysicParams = [](GameObjHandle h, GetObjParams*, const PSPhysicParams& in) {
        EXPECT_EQ(h, 0x80000001u);
        sWritten = in;
    };
    PhysicUtil::GetGravity(&g);
    EXPECT_EQ(g.z, 3.0f);
    PhysicUtil::SetGravity(0, -30, 0);
    EXPECT_EQ(sWritten.gravity.y, -30.0f);
    EXPECT_EQ(sWritten.gravity.x, 0.0f);
    // SetGravity reads the current record, replaces the gravity and writes the whole record back.
    // Without the read, the friction of 0.25 would be lost.
    EXPECT_EQ(sWritten.friction, 0.25f);
}

TEST_F(PhysicUtilTest, GetPhysicPosRemovesTheTurnedCentreOfMass)
{
    const GameObjHandle object = Object(BUVector3(0, 0, 0), {});
    Body& body = mBodies[object];
    body.comLocal = BUVector3(1, 0, 0);
    // A quarter turn about y: local x points along world -z.
    body.transform.SetRow(0, BUVector3(0, 0, -1));
    body.transform.SetRow(2, BUVector3(1, 0, 0));
    body.transform.SetRow(3, BUVector3(5, 1, 2));
    BXVector3 origin;
    // The turn takes the local centre (1, 0, 0) to (0, 0, -1). Subtracting that from the body's
    // (5, 1, 2) gives (5, 1, 3).
    PhysicUtil::GetPhysicPos(object, nullptr, origin);
    EXPECT_NEAR(origin.x, 5.0f, kEps);
    EXPECT_NEAR(origin.y, 1.0f, kEps);
    EXPECT_NEAR(origin.z, 3.0f, kEps);
}

TEST_F(PhysicUtilTest, ModuleRecordsCarryTheGivenFields)
{
    PhysicUtil::SetFollowPositionParams(9, BXVector3(1, 2, 3), nullptr);
    ASSERT_EQ(mModuleRecords.size(), 1u);
    PSFollowPositionParams follow;
    // The fake keeps the records as raw bytes, so they are copied into a typed record before being
    // read.
    std::memcpy(&follow, mModuleRecords[0].data(), sizeof(follow));
    EXPECT_EQ(follow.tag, PSFollowPositionParams::kTag);
    EXPECT_EQ(follow.target.z, 3.0f);
    // The null direction passed above arrives as zero.
    EXPECT_EQ(follow.direction.x, 0.0f);

    // Empties the stored module state, so the next record is built from defaults and not from the
    // follow-position bytes.
    mModuleState.clear();
    const BXVector3 scale(2, 1, 2);
    PhysicUtil::SetMoveByAnimationParams(9, false, nullptr, &scale, 0x44);
    PSMoveByAnimationParams record;
    std::memcpy(&record, mModuleRecords.back().data(), sizeof(record));
    // Passing false together with a scale adds the object-axes bit to the caller's flags.
    EXPECT_EQ(record.modeFlags, 0x44u | PSMoveByAnimationParams::kModeScaleInObjectAxes);
    EXPECT_EQ(record.linearScales.x, 2.0f);
    EXPECT_EQ(record.linearOffset.x, 0.0f);

    const BXVector3 offset(0, 0, 4);
    PhysicUtil::SetMoveByAnimationParams(9, true, &offset, nullptr, 0x1);
    std::memcpy(&record, mModuleRecords.back().data(), sizeof(record));
    // The new flags replace the old ones: neither 0x44 nor the object-axes bit from the first call
    // remains.
    EXPECT_EQ(record.modeFlags, 0x1u);
    EXPECT_EQ(record.linearOffset.z, 4.0f);
    EXPECT_EQ(record.linearScales.x, 2.0f); // kept from the module

    const BXVector3 residual(7, 0, 0);
    // The residual ends up in directAngularVelocity, and the offset set by the call before has to
    // survive.
    PhysicUtil::SetMoveByAnimResidualVelocity(9, nullptr, &residual);
    std::memcpy(&record, mModuleRecords.back().data(), sizeof(record));
    EXPECT_EQ(record.directAngularVelocity.x, 7.0f);
    EXPECT_EQ(record.linearOffset.z, 4.0f);
}

TEST_F(PhysicUtilTest, RaycastFillsTheQueryRecord)
{
    const GameObjHandle object = Object(BUVector3(0, 0, 0), {});
    PSRayIntersectionOut out;
    // The 7 comes from the test's physics family, which shows that the result is passed through
    // unchanged.
    EXPECT_EQ(PhysicUtil::Raycast(BXVector3(1, 2, 3), BXVector3(0, -5, 0), 0.5f, 0x11, 0x22, object, out, 0x40),
              7u);
    EXPECT_EQ(mLastRay.start.z, 3.0f);
    // The ray vector keeps its length of 5: it is the full path of the ray, not a unit direction.
    EXPECT_EQ(mLastRay.rayVector.y, -5.0f);
    EXPECT_EQ(mLastRay.radius, 0.5f);
    EXPECT_EQ(mLastRay.objectMask, 0x11u);
    EXPECT_EQ(mLastRay.environmentMask, 0x22u);
    EXPECT_EQ(mLastRay.flags, 0x40u);
    // The one object argument fills two fields: the ray ignores that object and is also issued in
    // its name.
    EXPECT_EQ(mLastRay.ignoredObject, object);
    EXPECT_EQ(mLastRay.requester, object);
}

} // namespace

} // namespace PhysicUtilTest_cpp
