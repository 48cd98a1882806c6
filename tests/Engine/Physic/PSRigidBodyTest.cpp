// Rigid bodies: a falling body step by step, the time-scale floor, static
// bodies, parameter records, the turn limit of group primitives, transform
// integration and the sleep timer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Physic/PSRigidBody.h"

namespace PSRigidBodyTest_cpp {

namespace {

// Drives PSRigidBody on its own, without a world or an owner object, and compares its fields with
// values worked out by hand. Step chains the calls of one frame for the tests about falling, while
// the others call a single stage directly with chosen velocities, time scales or matrices.
// DynamicBody supplies an awake body with a mass, and ParentedBody one that reports a parent.
constexpr float kStep = 1.0f / 60.0f;

// Reports a parent without having an owner, so the rule for parented bodies can be tested without
// building an object hierarchy.
class ParentedBody : public PSRigidBody {
public:
    ParentedBody() : PSRigidBody(kKindGameObjBody) {}
    bool OwnerHasParent() const override { return true; }
};

// A body with a mass, awake. Bodies are not copied (they list their joints).
struct DynamicBody : PSRigidBody {
    explicit DynamicBody(float mass, Kind kind = kKindGameObjBody) : PSRigidBody(kind)
    {
        SetMass(mass);
        OverrideActivationState(PSBody::kStateActive);
    }
};

// Velocity is integrated before the transform, so the position moves with the new velocity. Forces
// are cleared last, or the next step would start with this one's still added up.
void Step(PSRigidBody& body, float timeScale = 1.0f)
{
    body.RigidBodyApplyAndIntegrateForces(kStep, timeScale);
    body.UpdateNewTransform(kStep);
    body.ResetForces();
}

TEST(PSRigidBodyTest, FallingBodyFollowsTheIntegrationStepByStep)
{
    DynamicBody body(2.0f);
    float velocity = 0.0f;
    float height = 0.0f;
    for (int i = 0; i < 10; ++i) {
        Step(body);
        // Force is gravity times mass, -20, and the inverse mass of 0.5 cancels the mass again:
        // each step adds -1/6 m/s. The height then uses the updated velocity, which gives about
        // -0.1528 after ten steps, where the exact parabola would give -0.1389.
        velocity = (velocity + (-10.0f * 2.0f) * (0.5f * kStep)) * 1.0f;
        height += velocity * kStep;
        EXPECT_FLOAT_EQ(body.mLinearVelocity.y, velocity) << i;
        EXPECT_NEAR(body.GetPosition().y, height, 1e-5f) << i;
        EXPECT_EQ(body.GetPosition().x, 0.0f);
    }
    EXPECT_TRUE(body.muiBodyFlags & PSBody::kBodyFlagMoved);
    EXPECT_TRUE(body.muiPhysicFlags & PSRigidBody::kPhysicPrimsOutOfDate);
}

TEST(PSRigidBodyTest, TinyTimeScaleAppliesNoForceAndKeepsVelocity)
{
    DynamicBody body(1.0f);
    body.mLinearVelocity = BUVector3(1.0f, 2.0f, 3.0f);
    body.mExternalForce = BUVector3(100.0f, 0.0f, 0.0f);
    body.RigidBodyApplyAndIntegrateForces(kStep, 0.04f);
    EXPECT_EQ(body.mLinearVelocity, BUVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(body.mForce, BUVector3(0.0f, 0.0f, 0.0f));
    // The external force is discarded, not saved up for a later step at normal speed.
    EXPECT_EQ(body.mExternalForce, BUVector3(0.0f, 0.0f, 0.0f));
}

TEST(PSRigidBodyTest, StaticAndParentedBodiesNeitherFallNorMove)
{
    struct Case {
        const char* name;
        float mass;
        bool parented;
        uint32_t flags;
        bool isStatic;
    };
    // Infinite and NaN masses count like no mass: the inverse mass becomes 0 and the body is
    // static.
    const Case cases[] = {
        {"no mass", 0.0f, false, 0, true},
        {"infinite mass", std::numeric_limits<float>::infinity(), false, 0, true},
        {"NaN mass", std::numeric_limits<float>::quiet_NaN(), false, 0, true},
        {"free", 1.0f, false, 0, false},
        {"parented", 1.0f, true, 0, true},
        {"parented, kept dynamic", 1.0f, true, PSRigidBody::kPhysicKeepDynamicWithParent, false},
    };
    for (const Case& c : cases) {
        ParentedBody parented;
        PSRigidBody free(PSRigidBody::kKindGameObjBody);
        PSRigidBody& body = c.parented ? static_cast<PSRigidBody&>(parented) : free;
        // The opt-out flag is in place before the mass is set, and the body is then woken, so that
        // sleep cannot be what keeps it still.
        body.muiPhysicFlags |= c.flags;
        body.SetMass(c.mass);
        body.OverrideActivationState(PSBody::kStateActive);
        EXPECT_EQ(body.IsStatic(), c.isStatic) << c.name;
        // The inverse mass follows from the mass alone: a parented body of mass 1 is static yet
        // keeps a nonzero inverse.
        EXPECT_EQ(body.mfInverseMass == 0.0f, !(c.mass > 0.0f && std::isfinite(c.mass))) << c.name;
        Step(body);
        Step(body);
        // Keeping a parented body dynamic does not make it fall; having a parent still stops its
        // movement.
        const bool falls = !c.isStatic && !c.parented;
        EXPECT_EQ(body.GetPosition().y < 0.0f, falls) << c.name;
    }
}

TEST(PSRigidBodyTest, ParameterRecordsReadTrailingFieldsOnlyWhenCoveredAndClampDamping)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    PSPhysicParams params;
    // The record states its own size. 48 bytes end before contactLimit and restitutionYield, so
    // the values set here must be ignored: the first stays at its default, the second becomes 0.
    params.size = 48;
    params.contactLimit = 7.0f;
    params.restitutionYield = 0.5f;
    params.linearSleepSpeed = 3.0f;
    params.timeToSleep = 5.0f;
    params.linearDamping = 1.5f;
    params.angularDamping = -0.5f;
    body.SetPhysicParams(&params);
    EXPECT_EQ(body.mParams.contactLimit, PSPhysicParams().contactLimit);
    EXPECT_EQ(body.mParams.restitutionYield, 0.0f);
    EXPECT_FLOAT_EQ(body.mfLinearSleepSpeedSq, 9.0f);
    EXPECT_FLOAT_EQ(body.mfTimeToSleep, 5.0f);
    // Damping is clamped to 0..1 before the factor is derived: 1.5 counts as 1 and leaves a factor
    // of 0, -0.5 counts as 0 and leaves 1.
    EXPECT_EQ(body.mfLinearDampingFactor, 0.0f);
    EXPECT_EQ(body.mfAngularDampingFactor, 1.0f);

    // Eight more bytes cover the two trailing floats, so both are now read.
    params.size = 56;
    params.linearDamping = 0.5f;
    body.SetPhysicParams(&params);
    EXPECT_EQ(body.mParams.contactLimit, 7.0f);
    EXPECT_EQ(body.mParams.restitutionYield, 0.5f);
    // The factor applies per step of 1/60 s: 0.5 gives about 0.9885, so sixty steps halve the
    // velocity.
    EXPECT_FLOAT_EQ(body.mfLinearDampingFactor, std::pow(0.5f, 1.0f / 60.0f));
    // A null record changes nothing; the limit of 7 from the last call stays.
    body.SetPhysicParams(nullptr);
    EXPECT_EQ(body.mParams.contactLimit, 7.0f);
}

TEST(PSRigidBodyTest, GroupPrimitiveTurnsAtMostAQuarterTurnPerStep)
{
    for (auto kind : {PSRigidBody::kKindGroupPrim, PSRigidBody::kKindGameObjBody}) {
        DynamicBody body(1.0f, kind);
        body.mParams.gravity = BUVector3(0.0f, 0.0f, 0.0f);
        body.mAngularVelocity = BUVector3(0.0f, 100.0f, 0.0f);
        body.RigidBodyApplyAndIntegrateForces(kStep, 1.0f);
        // 100 rad/s would turn 1.67 rad in a step, more than a quarter turn of 1.571. The group
        // primitive is cut to 1.571 * 60 = 94.248 rad/s, while a game object's body keeps its
        // speed.
        const float expected = kind == PSRigidBody::kKindGroupPrim ? 94.24778f : 100.0f;
        EXPECT_NEAR(body.mAngularVelocity.y, expected, 1e-3f) << int(kind);
    }
}

// Largest difference in the three axis rows. The translation in row 3 is left out, so callers
// check it separately.
float MaxDifference(const BUMatrix& a, const BUMatrix& b)
{
    float worst = 0.0f;
    for (int r = 0; r < 3; ++r) {
        const BUVector3 d = a.GetRow(r) - b.GetRow(r);
        worst = std::fmax(worst, std::fmax(std::fabs(d.x), std::fmax(std::fabs(d.y), std::fabs(d.z))));
    }
    return worst;
}

TEST(PSRigidBodyTest, IntegrateTransformTurnsAboutTheAngularVelocity)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    BUMatrix start;
    start.SetIdentity();
    BUMatrix out;

    // With neither velocity there is nothing to integrate, and the false result says so.
    EXPECT_FALSE(body.IntegrateTransform(start, {0, 0, 0}, {0, 0, 0}, kStep, out));

    // A quarter turn about z carries the x axis onto y.
    const float quarterTurn = std::acos(0.0f);
    ASSERT_TRUE(body.IntegrateTransform(start, {0, 0, 0}, {0, 0, quarterTurn / kStep}, kStep, out));
    EXPECT_NEAR(out.GetRow(0).x, 0.0f, 1e-5f);
    EXPECT_NEAR(out.GetRow(0).y, 1.0f, 1e-5f);
    EXPECT_NEAR(out.GetRow(2).z, 1.0f, 1e-5f);

    // A full revolution in one step leaves the orientation as it was.
    ASSERT_TRUE(body.IntegrateTransform(start, {6, 0, 0}, {0, 1000.0f, 0}, kStep, out));
    // 1000 rad/s over 1/60 s is 16.7 rad, about 2.65 turns. That is no whole number, so an
    // unchanged orientation means the turn was left out, not that it came round. The move of 6 /
    // 60 = 0.1 still happens.
    EXPECT_LT(MaxDifference(out, start), 1e-5f);
    EXPECT_NEAR(out.GetRow(3).x, 0.1f, 1e-6f);

    // The series and the exact axis part agree on either side of the switch.
    BUMatrix below;
    BUMatrix above;
    // The two speeds lie just either side of 0.0001 rad/s. The long step of 100 s makes the turns
    // about 0.01 rad, far above the tolerance, while they differ from each other by only 0.00002
    // rad.
    body.IntegrateTransform(start, {0, 0, 0}, {0.0000999f, 0, 0.0f}, 100.0f, below);
    body.IntegrateTransform(start, {0, 0, 0}, {0.0001001f, 0, 0.0f}, 100.0f, above);
    EXPECT_LT(MaxDifference(below, above), 1e-4f);
}

TEST(PSRigidBodyTest, ScaledBodyKeepsItsRowLengths)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    body.muiPhysicFlags |= PSRigidBody::kPhysicScaled;
    // The scale has to match the row lengths of the start matrix below, since the result is
    // expected to keep them instead of returning unit rows.
    body.mScale = BUVector3(2.0f, 3.0f, 0.5f);
    BUMatrix start;
    start.SetIdentity();
    start.SetRow(0, {2, 0, 0});
    start.SetRow(1, {0, 3, 0});
    start.SetRow(2, {0, 0, 0.5f});
    BUMatrix out;
    ASSERT_TRUE(body.IntegrateTransform(start, {0, 0, 0}, {0.3f, 1.0f, -2.0f}, kStep, out));
    EXPECT_NEAR(out.GetRow(0).Length(), 2.0f, 1e-5f);
    EXPECT_NEAR(out.GetRow(1).Length(), 3.0f, 1e-5f);
    EXPECT_NEAR(out.GetRow(2).Length(), 0.5f, 1e-5f);
}

TEST(PSRigidBodyTest, SleepTimerRunsWhileSlowAndAFastBodyWakes)
{
    DynamicBody body(1.0f);
    body.mLinearVelocity = BUVector3(0.5f, 0.0f, 0.0f);
    body.UpdateDeactivation(kStep, 1.0f);
    body.UpdateDeactivation(kStep, 1.0f);
    EXPECT_FLOAT_EQ(body.mfDeactivationTimer, 2 * kStep);

    body.mActivationState = PSBody::kStateReadyToSleep;
    body.muiBodyFlags = PSBody::kBodyFlagMoved;
    // 2 m/s squared is 4, well over the threshold of 0.64, so the body wakes, its timer restarts
    // and the moved flag goes with the change of state.
    body.mLinearVelocity = BUVector3(2.0f, 0.0f, 0.0f);
    body.UpdateDeactivation(kStep, 1.0f);
    EXPECT_EQ(body.mActivationState, PSBody::kStateActive);
    EXPECT_EQ(body.mfDeactivationTimer, 0.0f);
    EXPECT_EQ(body.muiBodyFlags & PSBody::kBodyFlagMoved, 0u);

    // The body is still fast here, yet a body outside the simulation is not woken by its speed.
    body.mActivationState = PSBody::kStateOutside;
    body.UpdateDeactivation(kStep, 1.0f);
    EXPECT_EQ(body.mActivationState, PSBody::kStateOutside);
}

// At half speed the timer runs half as fast and the squared thresholds are
// halved: 0.7 m/s is slow at full speed (0.49 < 0.64) but not at half
// (0.49 > 0.32); the angular threshold the same way (0.8 rad/s against 1.0).
TEST(PSRigidBodyTest, TheTimeScaleSlowsTheSleepTimerAndLowersItsThresholds)
{
    struct Case {
        BUVector3 linear;
        BUVector3 angular;
        float timeScale;
        float timer;
    };
    // In the first case 0.25 stays below the halved 0.32, so the timer runs, but only by half a
    // step. For the angular cases 0.8 squared is 0.64: below 1.0 at full speed, above 0.5 at half.
    const Case cases[] = {
        {{0.5f, 0, 0}, {0, 0, 0}, 0.5f, 0.5f * kStep},
        {{0.7f, 0, 0}, {0, 0, 0}, 1.0f, kStep},
        {{0.7f, 0, 0}, {0, 0, 0}, 0.5f, 0.0f},
        {{0, 0, 0}, {0, 0.8f, 0}, 1.0f, kStep},
        {{0, 0, 0}, {0, 0.8f, 0}, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        // A new body for each case, so the timer holds the result of a single call.
        DynamicBody body(1.0f);
        body.mLinearVelocity = c.linear;
        body.mAngularVelocity = c.angular;
        body.UpdateDeactivation(kStep, c.timeScale);
        EXPECT_FLOAT_EQ(body.mfDeactivationTimer, c.timer) << c.linear.x << " " << c.angular.y << " " << c.timeScale;
    }
}

} // namespace

} // namespace PSRigidBodyTest_cpp
