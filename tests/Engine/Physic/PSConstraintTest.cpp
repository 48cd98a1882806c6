// Joints: how many rows each kind asks for and what it writes into them,
// the hinge's angle, limit and motor, the cone's swing and twist limits,
// and one-body joints anchored to the world's static body.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <memory>

#include "Engine/Physic/PSConstraintCone.h"
#include "Engine/Physic/PSConstraintHinge.h"
#include "Engine/Physic/PSConstraintInfo.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSolverConstraint.h"

namespace PSConstraintTest_cpp {

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStepsPerSecond = 60.0f;
constexpr unsigned kMaxRows = 6;

BUMatrix Identity()
{
    BUMatrix m;
    m.SetIdentity();
    return m;
}

// Rotation by angle about a unit axis, then the translation.
BUMatrix Rotation(const BUVector3& axis, float angle, const BUVector3& at = BUVector3(0.0f, 0.0f, 0.0f))
{
    BUMatrix m = Identity();
    m.Rotate(axis, angle);
    m.SetRow(3, at);
    return m;
}

void ExpectNear(const BUVector3& actual, const BUVector3& expected, float tolerance = 1e-5f)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// Rows as the solver hands them over: cleared, unbounded.
struct Rows {
    Rows()
    {
        std::memset(static_cast<void*>(rows), 0, sizeof rows);
        for (PSSolverConstraint& row : rows) {
            row.lowerLimit = -PSConstraint::kUnbounded;
            row.upperLimit = PSConstraint::kUnbounded;
        }
        info.fps = kStepsPerSecond;
        info.erp = PSConstraintInfo::kErrorReduction;
        info.rows = rows;
    }
    float K() const { return info.fps * info.erp; }

    PSSolverConstraint rows[kMaxRows];
    PSConstraintInfo info;
};

const BUVector3 kX(1.0f, 0.0f, 0.0f);
const BUVector3 kY(0.0f, 1.0f, 0.0f);
const BUVector3 kZ(0.0f, 0.0f, 1.0f);

// A physics world whose static body anchors one-body joints.
class PSConstraintTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mPhysics = std::make_unique<PSPhysicMgr>();
        gpPhysicMgrPtr = mPhysics.get();
    }
    void TearDown() override
    {
        gpPhysicMgrPtr = nullptr;
        mPhysics.reset();
    }

    std::unique_ptr<PSPhysicMgr> mPhysics;
    PSRigidBody mA{PSRigidBody::kKindGameObjBody};
    PSRigidBody mB{PSRigidBody::kKindGameObjBody};
};

} // namespace

TEST_F(PSConstraintTest, MotorFactorSlowsAMotorThatWouldLeaveItsRange)
{
    struct Case {
        float pos, lower, upper, v, t, factor;
    };
    const Case cases[] = {
        {0.9f, -1.0f, 1.0f, 2.0f, 10.0f, 0.5f},    // d = 0.2, 0.1 left before the upper limit
        {-0.9f, -1.0f, 1.0f, -2.0f, 10.0f, 0.5f},  // the same toward the lower limit
        {0.0f, -1.0f, 1.0f, 2.0f, 10.0f, 1.0f},    // far from both limits
        {1.5f, -1.0f, 1.0f, 2.0f, 10.0f, 0.0f},    // already past the upper limit
        {-1.5f, -1.0f, 1.0f, -2.0f, 10.0f, 0.0f},  // already past the lower limit
        {5.0f, 1.0f, -1.0f, 2.0f, 10.0f, 1.0f},    // no limit
        {0.0f, 0.5f, 0.5f, 2.0f, 10.0f, 0.0f},     // locked
        {0.0f, -1.0f, 1.0f, 0.0f, 10.0f, 0.0f},    // no speed
    };
    for (const Case& c : cases)
        EXPECT_NEAR(PSConstraint::GetMotorFactor(c.pos, c.lower, c.upper, c.v, c.t), c.factor, 1e-5f)
            << c.pos << " in [" << c.lower << ", " << c.upper << "] at " << c.v;
}

// Each row pulls the two world pivots together along one world axis.
TEST_F(PSConstraintTest, PointToPointRowsCloseTheGapAlongEachAxis)
{
    mA.mWorld = Rotation(kZ, kPi / 2.0f, BUVector3(1.0f, 2.0f, 3.0f));
    mB.mWorld = Identity();
    mB.mWorld.SetRow(3, BUVector3(0.0f, 2.0f, 0.0f));
    PSConstraintPointToPoint joint(&mA, &mB, BUVector3(1.0f, 0.0f, 0.0f), BUVector3(0.5f, 0.5f, 0.0f));
    ASSERT_EQ(joint.GetNbConstraintRows(), 3u);
    Rows rows;
    joint.GetConstraintInfo(&rows.info);

    const BUVector3 rA(0.0f, 1.0f, 0.0f); // A's pivot turned a quarter about z
    const BUVector3 rB(0.5f, 0.5f, 0.0f);
    const BUVector3 gap = (rB + BUVector3(0.0f, 2.0f, 0.0f)) - (rA + BUVector3(1.0f, 2.0f, 3.0f));
    const BUVector3 axes[3] = {kX, kY, kZ};
    for (int i = 0; i < 3; ++i) {
        ExpectNear(rows.rows[i].axis, axes[i]);
        ExpectNear(rows.rows[i].angularPartA, rA ^ axes[i]);
        ExpectNear(rows.rows[i].angularPartB, axes[i] ^ rB);
        EXPECT_NEAR(rows.rows[i].rhs, rows.K() * gap.Dot(axes[i]), 1e-4f) << i;
        EXPECT_EQ(rows.rows[i].upperLimit, PSConstraint::kUnbounded) << "no bounds written";
    }
}

// Created where the body is, the joint has nothing to correct; B is the
// world's static body.
TEST_F(PSConstraintTest, OneBodyJointsMadeAtRestAskForNothing)
{
    mA.mWorld = Rotation(BUVector3(0.6f, 0.0f, 0.8f), 0.7f, BUVector3(3.0f, -1.0f, 2.0f));
    PSConstraintPointToPoint point(&mA, BUVector3(0.5f, 0.25f, -1.0f));
    PSConstraintHinge hinge(&mA, Rotation(kX, 0.3f, BUVector3(0.0f, 1.0f, 0.0f)), false);
    PSConstraint* joints[] = {&point, &hinge};
    for (PSConstraint* joint : joints) {
        EXPECT_EQ(joint->GetBodyB(), &mPhysics->GetEnvBody()) << joint->GetType();
        Rows rows;
        const unsigned count = joint->GetNbConstraintRows();
        joint->GetConstraintInfo(&rows.info);
        for (unsigned i = 0; i < 3; ++i)
            EXPECT_NEAR(rows.rows[i].rhs, 0.0f, 1e-4f) << joint->GetType() << " row " << i;
        EXPECT_EQ(count, joint->GetType() == PSConstraint::kTypeHinge ? 5u : 3u);
    }
}

// The fast arc tangent is within 0.075 rad all round, exact at multiples of pi/4.
TEST_F(PSConstraintTest, HingeAngleFollowsBodyARoundItsAxis)
{
    PSConstraintHinge hinge(&mA, &mB, Identity(), Identity(), false);
    PSConstraintHinge reversed(&mA, &mB, Identity(), Identity(), true);
    mB.mWorld = Identity();
    for (float angle = -3.0f; angle <= 3.0f; angle += 0.25f) {
        mA.mWorld = Rotation(kZ, angle);
        EXPECT_NEAR(hinge.GetHingeAngle(), angle, 0.075f) << angle;
        EXPECT_NEAR(reversed.GetHingeAngle(), -angle, 0.075f) << angle;
    }
}

// Rows 3 and 4 turn A's axis onto B's: about A's first two frame axes, by
// the cross product of the two hinge axes.
TEST_F(PSConstraintTest, HingeAlignmentRowsCorrectATiltedAxis)
{
    mA.mWorld = Identity();
    mB.mWorld = Rotation(kX, 0.2f);
    PSConstraintHinge hinge(&mA, &mB, Identity(), Identity(), false);
    ASSERT_EQ(hinge.GetNbConstraintRows(), 5u);
    Rows rows;
    hinge.GetConstraintInfo(&rows.info);
    const BUVector3 axisB = mB.mWorld.RotateVector(kZ);
    const BUVector3 misalignment = kZ ^ axisB;
    ExpectNear(rows.rows[3].angularPartA, kX);
    ExpectNear(rows.rows[3].angularPartB, -kX);
    ExpectNear(rows.rows[4].angularPartA, kY);
    EXPECT_NEAR(rows.rows[3].rhs, rows.K() * misalignment.Dot(kX), 1e-5f);
    EXPECT_NEAR(rows.rows[4].rhs, rows.K() * misalignment.Dot(kY), 1e-5f);
    EXPECT_GT(std::fabs(rows.rows[3].rhs), 0.1f) << "tilted about x";
    EXPECT_NEAR(rows.rows[4].rhs, 0.0f, 1e-5f) << "not about y";
    ExpectNear(rows.rows[0].axis, kX);
}

// Angles the fast arc tangent measures exactly as the table's: tan of the
// turn that makes pi/4 (1 - (x - y) / (x + y)) equal to the angle.
TEST_F(PSConstraintTest, HingeLimitAndMotorAddTheSixthRow)
{
    const auto turnMeasuredAs = [](float angle) {
        const float r = 1.0f - angle * 4.0f / kPi;
        return std::atan((1.0f - r) / (1.0f + r));
    };
    struct Case {
        const char* name;
        float measured;
        float lower, upper;
        bool motor;
        unsigned rows;
        float error;
        float rowLower, rowUpper;
    };
    const Case cases[] = {
        {"no limit", 0.6f, PSConstraintHinge::kNoLowerLimit, PSConstraintHinge::kNoUpperLimit, false, 5, 0.0f, 0, 0},
        {"motor only", 0.6f, PSConstraintHinge::kNoLowerLimit, PSConstraintHinge::kNoUpperLimit, true, 6, 0.0f, -3.0f,
         3.0f},
        {"inside the limits", 0.3f, -0.5f, 0.5f, false, 5, 0.0f, 0, 0},
        {"past the upper limit", 0.6f, -0.5f, 0.5f, false, 6, -0.1f, -FLT_MAX, 0.0f},
        {"past the lower limit", -0.6f, -0.5f, 0.5f, false, 6, 0.1f, 0.0f, FLT_MAX},
        {"locked", 0.6f, 0.5f, 0.5f, false, 6, -0.1f, -FLT_MAX, FLT_MAX},
    };
    mB.mWorld = Identity();
    for (const Case& c : cases) {
        const float turn = c.measured >= 0.0f ? turnMeasuredAs(c.measured) : -turnMeasuredAs(-c.measured);
        mA.mWorld = Rotation(kZ, turn);
        PSConstraintHinge hinge(&mA, &mB, Identity(), Identity(), false);
        hinge.SetLimit(c.lower, c.upper);
        hinge.EnableMotor(c.motor, 1.0f, 3.0f);
        EXPECT_EQ(hinge.GetNbConstraintRows(), c.rows) << c.name;
        EXPECT_NEAR(hinge.mfHingeAngle, c.measured, 1e-5f) << c.name;
        EXPECT_NEAR(hinge.mfLimitError, c.error, 1e-5f) << c.name;
        if (c.rows == 5)
            continue;
        Rows rows;
        hinge.GetConstraintInfo(&rows.info);
        const PSSolverConstraint& row = rows.rows[PSConstraintHinge::kLimitRow];
        ExpectNear(row.angularPartA, kZ);
        ExpectNear(row.angularPartB, -kZ);
        EXPECT_EQ(row.lowerLimit, c.rowLower) << c.name;
        EXPECT_EQ(row.upperLimit, c.rowUpper) << c.name;
        const float expected =
            c.motor ? 1.0f : rows.K() * c.error * PSConstraintHinge::kDefaultLimitFactor;
        EXPECT_NEAR(row.rhs, expected, 1e-4f) << c.name;
    }
}

// A limit row meeting a body that already turns back into range lets it go
// at the speed it has (bounce 1): the target is at least -u.
TEST_F(PSConstraintTest, HingeLimitRowKeepsTheReboundSpeed)
{
    mB.mWorld = Identity();
    mA.mWorld = Rotation(kZ, -0.7f);
    mA.mAngularVelocity = BUVector3(0.0f, 0.0f, -4.0f);
    PSConstraintHinge hinge(&mA, &mB, Identity(), Identity(), false);
    hinge.SetLimit(-0.5f, 0.5f);
    ASSERT_EQ(hinge.GetNbConstraintRows(), 6u);
    ASSERT_GT(hinge.mfLimitError, 0.0f);
    Rows rows;
    hinge.GetConstraintInfo(&rows.info);
    EXPECT_NEAR(rows.rows[5].rhs, 4.0f * PSConstraintHinge::kDefaultLimitFactor, 1e-4f);
}

TEST_F(PSConstraintTest, ConeRowsFollowItsSwingAndTwistLimits)
{
    struct Case {
        const char* name;
        float span1, span2, twistSpan;
        BUVector3 axis;
        float angle;
        unsigned rows;
        float swingError, twistError, twistAngle;
        float twistLower, twistUpper;
    };
    const Case cases[] = {
        {"swung past a round cone", 0.5f, 0.5f, PSConstraintCone::kNoSpan, kZ, 0.8f, 4, 0.3f, 0.0f, 0.0f, 0, 0},
        {"spans below the fix threshold", 0.01f, 0.01f, PSConstraintCone::kNoSpan, kZ, 0.8f, 3, 0.0f, 0.0f, 0.0f, 0,
         0},
        {"twisted past its span", 1.0f, 1.0f, 0.3f, kX, 0.5f, 4, 0.0f, 0.2f, 0.5f, 0.0f, FLT_MAX},
        {"twist locked", 1.0f, 1.0f, 0.0f, kX, 0.5f, 4, 0.0f, 0.5f, 0.5f, -FLT_MAX, FLT_MAX},
        {"negative twist span", 1.0f, 1.0f, -1.0f, kX, 0.5f, 3, 0.0f, 0.0f, 0.0f, 0, 0},
        {"twist beyond a half turn", 1.0f, 1.0f, 0.3f, kX, 3.5f, 4, 0.0f, 2.0f * kPi - 3.5f - 0.3f,
         2.0f * kPi - 3.5f, 0.0f, FLT_MAX},
    };
    mB.mWorld = Identity();
    for (const Case& c : cases) {
        mA.mWorld = Rotation(c.axis, c.angle);
        PSConstraintCone cone(&mA, &mB, Identity(), Identity());
        cone.SetLimit(c.span1, c.span2, c.twistSpan);
        EXPECT_EQ(cone.GetNbConstraintRows(), c.rows) << c.name;
        EXPECT_NEAR(cone.mfSwingError, c.swingError, 1e-4f) << c.name;
        EXPECT_NEAR(cone.mfTwistError, c.twistError, 1e-4f) << c.name;
        EXPECT_NEAR(cone.mfTwistAngle, c.twistAngle, 1e-4f) << c.name;
        Rows rows;
        cone.GetConstraintInfo(&rows.info);
        for (unsigned i = 0; i < PSConstraintCone::kPointRowCount; ++i)
            EXPECT_EQ(rows.rows[i].lowerLimit, -FLT_MAX) << c.name;
        if (cone.mbSolveSwingLimit) {
            const PSSolverConstraint& row = rows.rows[3];
            // A must turn back about -z.
            ExpectNear(row.angularPartA, -kZ, 1e-4f);
            ExpectNear(row.angularPartB, kZ, 1e-4f);
            EXPECT_NEAR(row.rhs, kStepsPerSecond * PSConstraintCone::kDefaultBias * c.swingError, 1e-3f) << c.name;
            EXPECT_EQ(row.lowerLimit, 0.0f);
            EXPECT_EQ(row.upperLimit, FLT_MAX);
        }
        if (cone.mbSolveTwistLimit) {
            const PSSolverConstraint& row = rows.rows[3];
            // Back against the measured twist: about -x for a twist of +0.5,
            // about +x for 3.5 (measured as 2 pi - 3.5 about -x).
            ExpectNear(row.angularPartA, c.angle < kPi ? -kX : kX, 1e-4f);
            EXPECT_EQ(row.lowerLimit, c.twistLower) << c.name;
            EXPECT_EQ(row.upperLimit, c.twistUpper) << c.name;
        }
    }
}

// Without a second body the cone runs against the world's static body, as
// the other one-body joints do, and reads its rotation.
TEST_F(PSConstraintTest, ConeWithoutSecondBodyRunsAgainstTheWorld)
{
    mA.mWorld = Rotation(kZ, 0.8f);
    PSConstraintCone cone(&mA, nullptr, Identity(), Identity());
    EXPECT_EQ(cone.GetBodyB(), &mPhysics->GetEnvBody());
    cone.SetLimit(0.5f, 0.5f, PSConstraintCone::kNoSpan);
    EXPECT_EQ(cone.GetNbConstraintRows(), 4u);
    EXPECT_NEAR(cone.mfSwingError, 0.3f, 1e-4f);
}

// Joints report their island only while enabled and taking part.
TEST_F(PSConstraintTest, IslandTagIsBodyAsWhileEnabledAndActive)
{
    mA.muiIslandTag = 7;
    PSConstraintPointToPoint joint(&mA, &mB, kX, kY);
    const struct {
        uint16_t active, enabled, tag;
    } cases[] = {{1, 1, 7}, {0, 1, 0xffff}, {1, 0, 0xffff}, {0, 0, 0xffff}};
    for (const auto& c : cases) {
        joint.muiActive = c.active;
        joint.muiEnabled = c.enabled;
        EXPECT_EQ(joint.GetIslandTag(), c.tag) << c.active << c.enabled;
    }
}

} // namespace PSConstraintTest_cpp
