// The body of a game object: its state when made, the flags, owner and
// island tag it mirrors, time scaling inside a step, the transform it takes
// from its owner, and its fall under gravity through the world's steps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "BaseUtils/Math/BUFrame.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "PSColModelFixture.h"

namespace PSRigidBodyGOTest_cpp {

namespace {

using PSRigidBodyGOTest = GOGameObjPhysicFixture;

// A collision model of one sphere on the identity frame.
struct OnePrimModel : PSColModelFixture::BuiltModel {
    explicit OnePrimModel(float radius = 0.5f) : BuiltModel(PSColModelFixture::Sphere(radius)) {}
};

// The body takes its transform from owner, its centre of mass 0.5 above
// the owner's origin; its primitives count as up to date.
void TakeOwner(PSRigidBodyGO& body, GOGameObj* owner)
{
    body.SetOwner(owner);
    body.mLocalCenterOfMass = BUVector3(0.0f, 0.5f, 0.0f);
    body.CalculateTransform();
    body.muiPhysicFlags &= ~PSRigidBody::kPhysicPrimsOutOfDate;
}

void ExpectNear(const BUVector3& actual, const BUVector3& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST_F(PSRigidBodyGOTest, FreshBodyIsAsleepAndFixedOutsideTheWorld)
{
    PSRigidBodyGO body;
    EXPECT_EQ(body.muiPhysicFlags, PSRigidBody::kPhysicPrimsOutOfDate | PSRigidBody::kPhysicStatic);
    EXPECT_EQ(body.mActivationState, PSBody::kStateSleeping);
    EXPECT_EQ(body.GetIslandTag(), PSCollidable::kNoIslandTag);
    EXPECT_EQ(body.PSRigidBody::muiIslandTag, PSCollidable::kNoIslandTag);
    EXPECT_EQ(body.miSolverBodyId, PSBody::kNoSolverBody);
    EXPECT_EQ(body.mfInverseMass, 0.0f);
    EXPECT_TRUE(body.IsStatic());
}

// Dynamic only with a mass, and then only without a parent unless the body
// opts out with 0x20.
TEST_F(PSRigidBodyGOTest, CopyTakesThePhysicsSettings)
{
    PSRigidBodyGO source;
    PSPhysicParams params;
    params.gravity = BUVector3(1.0f, -3.0f, 2.0f);
    params.timeToSleep = 5.0f;
    params.linearSleepSpeed = 0.25f;
    params.angularSleepSpeed = 0.5f;
    params.restitution = 0.4f;
    params.friction = 0.1f;
    params.linearDamping = 0.3f;
    params.angularDamping = 0.6f;
    params.contactLimit = 0.2f;
    params.restitutionYield = 0.7f;
    source.SetPhysicParams(&params);
    source.mfAngularFactor = 0.35f;

    PSRigidBodyGO copy;
    copy.Copy(source);
    EXPECT_EQ(std::memcmp(&copy.mParams, &source.mParams, sizeof(PSPhysicParams)), 0);
    EXPECT_EQ(copy.mfLinearSleepSpeedSq, source.mfLinearSleepSpeedSq);
    EXPECT_EQ(copy.mfAngularSleepSpeedSq, source.mfAngularSleepSpeedSq);
    EXPECT_EQ(copy.mfLinearDampingFactor, source.mfLinearDampingFactor);
    EXPECT_EQ(copy.mfAngularDampingFactor, source.mfAngularDampingFactor);
    EXPECT_NE(copy.mfLinearDampingFactor, 1.0f) << "the damping takes effect";
    EXPECT_EQ(copy.mfTimeToSleep, 5.0f);
    EXPECT_EQ(copy.mfAngularFactor, 0.35f);
}

TEST_F(PSRigidBodyGOTest, MassOwnerAndParentDecideWhetherTheBodyIsFixed)
{
    enum Owner { kNone, kWithoutParent, kWithParent };
    struct Case {
        float mass;
        Owner owner;
        bool keepDynamic;
        bool fixed;
    };
    const Case cases[] = {
        {0.0f, kNone, false, true},       {0.0f, kWithoutParent, true, true},   {0.0f, kWithParent, true, true},
        {2.0f, kNone, false, false},      {2.0f, kWithoutParent, false, false}, {2.0f, kWithParent, false, true},
        {2.0f, kWithParent, true, false},
    };
    GOGameObj* parent = Listed();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mass << " owner " << c.owner << " keep " << c.keepDynamic);
        GOGameObj* owner = c.owner == kNone ? nullptr : Listed();
        if (c.owner == kWithParent)
            parent->AddChild(owner);
        PSRigidBodyGO body;
        body.SetOwner(owner);
        if (c.keepDynamic)
            body.muiPhysicFlags |= PSRigidBody::kPhysicKeepDynamicWithParent;
        body.SetMass(c.mass);
        EXPECT_EQ(body.IsStatic(), c.fixed);
    }
}

TEST_F(PSRigidBodyGOTest, EntityFlagsOwnerAndIslandTagReachTheBodies)
{
    GOGameObj* owner = Listed();
    PSRigidBodyGO body;
    body.SetOwner(owner);
    body.AddEntityFlags(PSCollidable::kEntityExcluded | PSCollidable::kEntityNoPairs);
    body.RemoveEntityFlags(PSCollidable::kEntityNoPairs);
    body.SetRegistered(true);
    body.SetIslandTag(7);
    EXPECT_EQ(body.PSRigidBody::mpOwner, owner);
    EXPECT_EQ(body.PSRigidBody::muiEntityFlags, PSCollidable::kEntityExcluded | PSCollidable::kEntityRegistered);
    EXPECT_EQ(body.PSRigidBody::muiIslandTag, 7u);

    PSPrimGroup group;
    group.AddPrim(new PSRigidBodyPrim);
    group.AddEntityFlags(PSCollidable::kEntityDeactivated);
    group.AddPrim(new PSRigidBodyPrim);
    group.AddEntityFlags(PSCollidable::kEntityExcluded);
    group.SetIslandTag(3);
    for (unsigned i = 0; i < group.GetCount(); ++i) {
        EXPECT_EQ(group.GetPrim(i)->muiEntityFlags, PSCollidable::kEntityDeactivated | PSCollidable::kEntityExcluded);
        EXPECT_EQ(group.GetPrim(i)->muiIslandTag, 3u);
    }
}

// Inside a step the velocities run at k times their speed; afterwards they
// are back. A factor of 0 leaves a stopped body, never NaN.
TEST_F(PSRigidBodyGOTest, TimeScaleMultipliesTheVelocitiesForTheStepOnly)
{
    for (const float k : {0.5f, 2.0f, 0.0f}) {
        SCOPED_TRACE(k);
        PSRigidBodyGO body;
        body.mLinearVelocity = BUVector3(2.0f, -4.0f, 1.0f);
        body.mAngularVelocity = BUVector3(0.0f, 3.0f, 0.0f);
        body.AdjustVelocitiesFromTimescale(k);
        ExpectNear(body.mLinearVelocity, BUVector3(2.0f, -4.0f, 1.0f) * k, 1e-6f);
        ExpectNear(body.mAngularVelocity, BUVector3(0.0f, 3.0f, 0.0f) * k, 1e-6f);
        EXPECT_EQ(body.PSRigidBody::mfTimeFactor, k);
        EXPECT_EQ(body.GetCurrentTimeFactor(), k);
        body.ResetVelocitiesFromTimescale(k);
        const BUVector3 linear = k == 0.0f ? BUVector3(0.0f, 0.0f, 0.0f) : BUVector3(2.0f, -4.0f, 1.0f);
        ExpectNear(body.mLinearVelocity, linear, 1e-6f);
        EXPECT_EQ(body.PSRigidBody::mfTimeFactor, 1.0f);
        EXPECT_EQ(body.GetCurrentTimeFactor(), 1.0f);
    }
}

TEST_F(PSRigidBodyGOTest, VelocityAtAPointAndImpulsesAtAPoint)
{
    PSRigidBodyGO body;
    body.SetMass(2.0f);
    body.mInvWorldInertia.SetIdentity();
    body.mfAngularFactor = 0.5f;
    body.mLinearVelocity = BUVector3(1.0f, 0.0f, 0.0f);
    body.mAngularVelocity = BUVector3(0.0f, 0.0f, 2.0f);
    ExpectNear(body.GetVelocityInLocalPoint(BUVector3(1.0f, 0.0f, 0.0f)), BUVector3(1.0f, 2.0f, 0.0f), 1e-6f);
    body.ApplyBodyWorldImpulse(BUVector3(0.0f, 4.0f, 0.0f), BUVector3(1.0f, 0.0f, 0.0f));
    ExpectNear(body.mLinearVelocity, BUVector3(1.0f, 2.0f, 0.0f), 1e-6f);
    ExpectNear(body.mAngularVelocity, BUVector3(0.0f, 0.0f, 4.0f), 1e-6f);
    EXPECT_EQ(body.mActivationState, PSBody::kStateSleeping);
}

// The body sits at the owner's centre of mass with the owner's rotation; an
// owner scaled beyond the tolerance gets a full inverse, one within it the
// rigid one.
TEST_F(PSRigidBodyGOTest, TransformFromTheOwnerAndItsInverse)
{
    for (const float scale : {1.00005f, 1.01f}) {
        SCOPED_TRACE(scale);
        GOGameObj* owner = Listed();
        owner->localMatrix.SetIdentity();
        owner->localMatrix.Rotate(BUVector3(0.0f, 1.0f, 0.0f), 0.7f);
        for (int row = 0; row < 3; ++row)
            owner->localMatrix.SetRow(row, owner->localMatrix.GetRow(row) * scale);
        owner->localMatrix.SetRow(3, BUVector3(1.0f, 2.0f, 3.0f));
        owner->UpdateFrame();
        PSRigidBodyGO body;
        body.SetOwner(owner);
        body.mLocalCenterOfMass = BUVector3(0.0f, 1.0f, 0.0f);
        body.ResetTransform();
        body.CalculateTransform();
        const bool scaled = scale > 1.001f;
        EXPECT_EQ((body.muiPhysicFlags & PSRigidBody::kPhysicScaled) != 0, scaled);
        ExpectNear(body.mWorld.GetRow(3), BUVector3(1.0f, 2.0f + scale, 3.0f), 1e-5f);
        BUMatrix product;
        body.mWorld.Multiply(product, body.mInvWorld);
        BUMatrix identity;
        identity.SetIdentity();
        if (scaled) {
            EXPECT_TRUE(product.IsIdentical(identity, 1e-5f));
            EXPECT_NEAR(body.mScale.x, scale, 1e-5f);
        } else {
            for (int row = 0; row < 3; ++row)
                for (int column = 0; column < 3; ++column)
                    EXPECT_EQ(body.mInvWorld.m[row][column], body.mWorld.m[column][row]);
            EXPECT_TRUE(product.IsIdentical(identity, 1e-3f));
        }
    }
}

// The moved marks of the primitives last one step: they go when the body's
// moved flag does, and only then.
TEST_F(PSRigidBodyGOTest, MovedPrimitivesAreForgottenAfterTheStep)
{
    for (const bool moved : {false, true}) {
        SCOPED_TRACE(moved);
        OnePrimModel model;
        model.Prim(0).primFlags = PSObjColPrim::kFlagEnabled | PSObjColPrim::kFlagMoved;
        PSRigidBodyGO body;
        body.mpColModel = &model.model;
        if (moved)
            body.muiPhysicFlags |= PSRigidBody::kPhysicPrimsMoved;
        body.ResetMovedPrimitives();
        EXPECT_EQ(model.Prim(0).primFlags & PSObjColPrim::kFlagMoved, moved ? 0u : PSObjColPrim::kFlagMoved);
        EXPECT_FALSE(body.muiPhysicFlags & PSRigidBody::kPhysicPrimsMoved);
    }
}

TEST_F(PSRigidBodyGOTest, TranslateMovesOwnerAndBody)
{
    GOGameObj* owner = Listed();
    Place(owner, 1.0f, 2.0f, 3.0f);
    PSRigidBodyGO body;
    TakeOwner(body, owner);
    body.Translate(BUVector3(0.0f, -1.0f, 2.0f));
    ExpectNear(owner->worldMatrix.GetRow(3), BUVector3(1.0f, 1.0f, 5.0f), 1e-6f);
    ExpectNear(body.mWorld.GetRow(3), BUVector3(1.0f, 1.5f, 5.0f), 1e-6f);
    EXPECT_TRUE(body.muiPhysicFlags & PSRigidBody::kPhysicPrimsOutOfDate);
}

// A resting body the solver's position correction pushed (moved flag, no
// velocity) still places its owner, and its primitives are out of date; a
// body neither moving nor pushed leaves the owner alone.
TEST_F(PSRigidBodyGOTest, OwnerFollowsAPushWithoutVelocity)
{
    for (bool pushed : {false, true}) {
        GOGameObj* owner = Listed();
        Place(owner, 1.0f, 2.0f, 3.0f);
        PSRigidBodyGO body;
        TakeOwner(body, owner);
        body.muiBodyFlags &= ~PSBody::kBodyFlagMoved;
        if (pushed) {
            body.mWorld.SetRow(3, body.mWorld.GetRow(3) + BUVector3(0.0f, 0.01f, 0.0f));
            body.muiBodyFlags |= PSBody::kBodyFlagMoved;
        }
        body.RigidBodyUpdateTransform(1.0f / 60.0f);
        ExpectNear(owner->worldMatrix.GetRow(3), BUVector3(1.0f, pushed ? 2.01f : 2.0f, 3.0f), 1e-6f);
        EXPECT_EQ((body.muiPhysicFlags & PSRigidBody::kPhysicPrimsOutOfDate) != 0, pushed);
    }
}

// A body dropped in the world falls step by step as the integration has
// it: v += g h, then x += v h; the owner follows, its centre of mass offset
// kept.
TEST_F(PSRigidBodyGOTest, BodyUnderGravityFollowsTheIntegrationStepByStep)
{
    GOGameObj* owner = Listed();
    Place(owner, 0.0f, 10.0f, 0.0f);
    OnePrimModel model;
    PSRigidBodyGO body;
    body.SetOwner(owner);
    body.mpColModel = &model.model;
    body.mLocalCenterOfMass = BUVector3(0.0f, 0.5f, 0.0f);
    body.SetMass(1.0f);
    body.OverrideActivationState(PSBody::kStateActive);
    mPhysics->Register(&body, true);
    ASSERT_NE(body.GetBroadPhaseHandle(), nullptr);

    const float h = 1.0f / 60.0f;
    const float g = body.mParams.gravity.y;
    ASSERT_LT(g, 0.0f);
    float v = 0.0f;
    float y = 10.5f;
    mPhysics->Update(h, 1.0f);
    for (int step = 0; step < 5; ++step) {
        mPhysics->Update(h, 1.0f);
        v += g * h;
        y += v * h;
        EXPECT_NEAR(body.mLinearVelocity.y, v, 1e-5f) << step;
        EXPECT_NEAR(body.mWorld.GetRow(3).y, y, 1e-5f) << step;
        EXPECT_NEAR(owner->worldMatrix.GetRow(3).y, y - 0.5f, 1e-5f) << step;
    }
    EXPECT_EQ(mPhysics->GetPhysicFrameCount(), 5u);
    mPhysics->Unregister(&body);
}

// One step of the sleep rule; "slow" bodies have been slow for longer than
// their time to sleep.
TEST_F(PSRigidBodyGOTest, ActivationStateAfterAStep)
{
    using S = PSBody::ActivationState;
    struct Case {
        const char* name;
        bool fixed;
        S state;
        bool slow;
        S expected;
        bool stopped;
    };
    const Case cases[] = {
        {"fixed, slow", true, PSBody::kStateActive, true, PSBody::kStateSleeping, false},
        {"fixed, ready to sleep", true, PSBody::kStateReadyToSleep, true, PSBody::kStateSleeping, false},
        {"fixed, outside", true, PSBody::kStateOutside, true, PSBody::kStateOutside, false},
        {"dynamic, slow", false, PSBody::kStateActive, true, PSBody::kStateReadyToSleep, false},
        {"dynamic, asleep", false, PSBody::kStateSleeping, false, PSBody::kStateSleeping, true},
        {"dynamic, ready to sleep", false, PSBody::kStateReadyToSleep, true, PSBody::kStateReadyToSleep, false},
        {"dynamic, ready to sleep, moving", false, PSBody::kStateReadyToSleep, false, PSBody::kStateActive, false},
        {"dynamic, moving", false, PSBody::kStateActive, false, PSBody::kStateActive, false},
        {"never sleeps, slow", false, PSBody::kStateNeverSleeps, true, PSBody::kStateNeverSleeps, false},
        {"dynamic, outside, moving", false, PSBody::kStateOutside, false, PSBody::kStateOutside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PSRigidBodyGO body;
        if (!c.fixed)
            body.SetMass(1.0f);
        body.mActivationState = c.state;
        body.muiBodyFlags = PSBody::kBodyFlagMoved;
        const BUVector3 speed = c.slow ? BUVector3(0.1f, 0.0f, 0.0f) : BUVector3(5.0f, 0.0f, 0.0f);
        body.mLinearVelocity = speed;
        body.mfDeactivationTimer = c.slow ? body.mfTimeToSleep : 0.0f;
        body.UpdateActivationState(1.0f / 60.0f, 1.0f);
        EXPECT_EQ(body.mActivationState, c.expected);
        EXPECT_EQ(body.muiBodyFlags == 0, c.state != c.expected);
        EXPECT_EQ(body.mLinearVelocity == BUVector3(0.0f, 0.0f, 0.0f), c.stopped);
    }
}

TEST_F(PSRigidBodyGOTest, EnvironmentBodyIsFixedOutsideTheSimulationWithTheDefaultMaterial)
{
    const PSRigidBodyGO& env = mPhysics->GetEnvBody();
    EXPECT_EQ(env.PSRigidBody::mpOwner, nullptr);
    EXPECT_EQ(env.mActivationState, PSBody::kStateOutside);
    EXPECT_TRUE(env.IsStatic());
    EXPECT_EQ(env.mParams.friction, 0.5f);
    EXPECT_EQ(env.mParams.restitution, 0.0f);
    EXPECT_EQ(env.mParams.restitutionYield, 1.0f);
}

// A body with primitives gets its environment manifolds against the
// environment body when registered (once): each of the six directions'
// manifold is taken from the manager with its first contact, with the
// body's breaking threshold and contact limit, and all are given back when
// it leaves; one without primitives is only marked.
TEST_F(PSRigidBodyGOTest, RegistrationTakesAndGivesBackTheEnvironmentManifolds)
{
    PSManifoldMgr& manifolds = *mPhysics->GetManifoldMgr();
    PSRigidBodyGO bare;
    mPhysics->Register(&bare, true);
    EXPECT_TRUE(bare.IsRegistered());
    EXPECT_EQ(bare.GetBroadPhaseHandle(), nullptr);
    EXPECT_FALSE(bare.HasEnvManifolds());
    EXPECT_EQ(manifolds.GetCount(), 0u);

    OnePrimModel model(2.0f);
    PSRigidBodyGO body;
    body.mpColModel = &model.model;
    body.mParams.contactLimit = 0.25f;
    mPhysics->Register(&body, true);
    mPhysics->Register(&body, true);
    EXPECT_TRUE(body.HasEnvManifolds());
    EXPECT_EQ(manifolds.GetCount(), 0u) << "none before a contact";
    EXPECT_NE(body.GetBroadPhaseHandle(), nullptr);
    for (unsigned d = 0; d + 1 < PSRigidBody::kEnvManifoldCount; ++d) {
        const PSManifold* manifold = body.TakeEnvManifold(d);
        ASSERT_NE(manifold, nullptr);
        EXPECT_EQ(body.TakeEnvManifold(d), manifold);
        EXPECT_EQ(manifold->GetBody0(), &body);
        EXPECT_EQ(manifold->GetBody1(), &mPhysics->GetEnvBody());
        EXPECT_FLOAT_EQ(manifold->GetContactBreakingThreshold(), 0.2f);
        EXPECT_EQ(manifold->GetContactLimit(), 0.25f);
    }
    ASSERT_EQ(manifolds.GetCount(), PSRigidBody::kEnvManifoldCount - 1);
    body.ChangeEnvManifoldContactThreshold(500.0f);
    EXPECT_EQ(body.mpEnvManifolds[4]->GetContactBreakingThreshold(), PSManifoldMgr::kMaxBreakingThreshold);
    EXPECT_EQ(body.TakeEnvManifold(5)->GetContactBreakingThreshold(), PSManifoldMgr::kMaxBreakingThreshold);

    mPhysics->Unregister(&body);
    EXPECT_EQ(manifolds.GetCount(), 0u);
    EXPECT_FALSE(body.HasEnvManifolds());
    for (const PSManifold* manifold : body.mpEnvManifolds)
        EXPECT_EQ(manifold, nullptr);
    EXPECT_EQ(body.TakeEnvManifold(0), nullptr);
    mPhysics->Unregister(&bare);
}

} // namespace

// A box with three different inertias spun a quarter turn about z: its world
// inertia swaps the x and y terms. Without rotational inertia the world
// inertia is left as set.
TEST_F(PSRigidBodyGOTest, WorldInertiaTurnsWithTheSpinningBody)
{
    const float local[3] = {1.0f, 4.0f, 9.0f};
    for (const bool rotational : {true, false}) {
        GOGameObj* owner = Listed();
        owner->localMatrix.SetIdentity();
        owner->UpdateFrame();
        PSRigidBodyGO body;
        body.SetOwner(owner);
        body.SetMass(1.0f);
        body.muiPhysicFlags |= rotational ? PSRigidBody::kPhysicRotationalInertia : 0;
        std::memset(&body.mInvLocalInertia, 0, sizeof body.mInvLocalInertia);
        for (int i = 0; i < 3; ++i)
            body.mInvLocalInertia.m[i][i] = local[i];
        body.mInvWorldInertia = body.mInvLocalInertia;
        body.ResetTransform();
        const float step = 1.0f / 60.0f;
        body.mAngularVelocity = BUVector3(0.0f, 0.0f, 1.5707964f);
        for (int i = 0; i < 60; ++i) {
            body.RigidBodyPrecalcData();
            body.RigidBodyUpdateTransform(step);
        }
        body.RigidBodyPrecalcData();
        const float expected[3] = {rotational ? local[1] : local[0], rotational ? local[0] : local[1], local[2]};
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                EXPECT_NEAR(body.mInvWorldInertia.m[i][j], i == j ? expected[i] : 0.0f, 1e-3f) << i << j;
        }
    }
}

} // namespace PSRigidBodyGOTest_cpp
