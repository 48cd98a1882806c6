// The solver of one island: iteration budgets, contact row targets
// (restitution, penetration with and without split impulses), friction
// bounded by the contact, the bodies' write-back limits, joint rows, and a
// box resting for a second on warm-started contacts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSConstraintPointToPoint.h"
#include "Engine/Physic/PSConstraintSolver.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSortedManifold.h"

namespace PSConstraintSolverTest_cpp {

namespace {

constexpr float kStep = 1.0f / 60.0f;
const BUVector3 kUp(0.0f, 1.0f, 0.0f);

class TestSolver : public PSConstraintSolver {
public:
    using PSConstraintSolver::EndGroup;
    using PSConstraintSolver::InitGroup;
    using PSConstraintSolver::IterateOnGroup;
    using PSConstraintSolver::mContactRows;
    using PSConstraintSolver::mFrictionRows;
    using PSConstraintSolver::mJointRows;
};

class PSConstraintSolverTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        mBody.mpOwner = Listed();
        mBody.SetMass(2.0f);
        mBody.mWorld.SetIdentity();
        mBody.mWorld.SetRow(3, BUVector3(0.0f, 0.5f, 0.0f));
    }
    void TearDown() override
    {
        for (PSManifold* manifold : mManifolds)
            mPhysics->GetManifoldMgr()->ReleaseManifold(manifold);
        GOGameObjPhysicFixture::TearDown();
    }

    // A manifold of mBody on the world's body with points at the given
    // offsets from the body's centre, normal up, all at distance d.
    PSManifold* OnGround(std::initializer_list<BUVector3> offsets, float d, PSRigidBody* body = nullptr)
    {
        PSRigidBody* on = body != nullptr ? body : &mBody;
        PSManifold* manifold = mPhysics->GetManifoldMgr()->GetNewManifold(on, &mPhysics->GetEnvBody());
        manifold->SetContactLimit(FLT_MAX);
        for (const BUVector3& offset : offsets) {
            PSManifoldPoint point;
            point.Clear();
            point.worldPointA = on->GetPosition() + offset;
            point.worldPointB = point.worldPointA - kUp * d;
            point.normal = kUp;
            point.distance = d;
            point.combinedFriction = 0.5f;
            manifold->AddNewContactPoint(point);
        }
        mManifolds.push_back(manifold);
        return manifold;
    }
    void Solve(PSManifold* manifold, PSConstraint* joint = nullptr)
    {
        PSSortedManifold sorted{manifold, 0};
        mSolver.SolveGroup(manifold != nullptr ? &sorted : nullptr, manifold != nullptr ? 1 : 0,
                           joint != nullptr ? &joint : nullptr, joint != nullptr ? 1 : 0, kStep);
    }
    void Prepare(PSManifold* manifold)
    {
        PSSortedManifold sorted{manifold, 0};
        mSolver.contactTally = 0;
        mSolver.InitGroup(&sorted, 1, nullptr, 0, kStep);
    }

    PSRigidBody mBody{PSRigidBody::kKindGameObjBody};
    TestSolver mSolver;
    std::vector<PSManifold*> mManifolds;
};

const BUVector3 kCorners[4] = {BUVector3(-0.5f, -0.5f, -0.5f), BUVector3(0.5f, -0.5f, -0.5f),
                               BUVector3(0.5f, -0.5f, 0.5f), BUVector3(-0.5f, -0.5f, 0.5f)};

} // namespace

// Groups without joints get one, three or five passes when small.
TEST_F(PSConstraintSolverTest, SmallContactGroupsIterateLess)
{
    struct Case {
        const char* name;
        std::vector<unsigned> pointsPerManifold;
        bool joint;
        unsigned tally;
        unsigned iterations;
    };
    const Case cases[] = {
        {"one resting point", {1}, false, 1, 1},
        {"one manifold of two points", {2}, false, 4, 5},
        {"a box on four points", {4}, false, 16, 10},
        {"two manifolds of one point", {1, 1}, false, 2, 3},
        {"a joint besides one point", {1}, true, 1, 10},
    };
    for (const Case& c : cases) {
        std::vector<PSSortedManifold> sorted;
        for (unsigned count : c.pointsPerManifold) {
            std::initializer_list<BUVector3> one = {kCorners[0]};
            std::initializer_list<BUVector3> two = {kCorners[0], kCorners[2]};
            std::initializer_list<BUVector3> four = {kCorners[0], kCorners[1], kCorners[2], kCorners[3]};
            sorted.push_back({OnGround(count == 1 ? one : count == 2 ? two : four, -0.01f), 0});
        }
        PSConstraintPointToPoint joint(&mBody, kUp);
        PSConstraint* joints[] = {&joint};
        mSolver.SolveGroup(sorted.data(), static_cast<unsigned>(sorted.size()), joints, c.joint ? 1 : 0, kStep);
        EXPECT_EQ(mSolver.contactTally, c.tally) << c.name;
        EXPECT_EQ(mSolver.GetLastIterationCount(), c.iterations) << c.name;
    }
}

// Body falling at 2 units/s onto the ground through its centre: the row's
// target is (restitution - approach) x mass, restitution only for new points.
TEST_F(PSConstraintSolverTest, OnlyNewPointsBounce)
{
    struct Case {
        uint32_t lifeTime;
        float restitution;
        float target;
    };
    const Case cases[] = {{0, 0.5f, 1.0f}, {2, 0.5f, 1.0f}, {3, 0.5f, 0.0f}, {0, 0.0f, 0.0f}};
    mSolver.splitImpulse = 1;
    for (const Case& c : cases) {
        mBody.mLinearVelocity = BUVector3(0.0f, -2.0f, 0.0f);
        PSManifold* manifold = OnGround({BUVector3(0.0f, 0.0f, 0.0f)}, 0.0f);
        manifold->GetContactPoint(0).lifeTime = c.lifeTime;
        manifold->GetContactPoint(0).combinedRestitution = c.restitution;
        Prepare(manifold);
        ASSERT_EQ(mSolver.mContactRows.GetCount(), 1u);
        const PSSolverConstraint& row = mSolver.mContactRows[0];
        EXPECT_FLOAT_EQ(row.inverseEffectiveMass, 2.0f);
        EXPECT_NEAR(row.rhs, 2.0f * (c.target + 2.0f), 1e-5f) << c.lifeTime << " " << c.restitution;
        EXPECT_EQ(row.penetrationRhs, 0.0f) << "distance 0 has nothing to push out";
        mSolver.EndGroup();
    }
}

// distance x 0.2 / step, times the effective mass: in the push row with
// split impulses when penetrating deeper than the allowance, else in the
// velocity row.
TEST_F(PSConstraintSolverTest, PenetrationGoesToThePushRowOnlyWhenSplitAndDeep)
{
    struct Case {
        uint8_t split;
        float distance;
        float rhs;
        float push;
    };
    const float mass = 2.0f;
    const Case cases[] = {
        {1, -0.1f, 0.0f, 1.2f * mass},
        {0, -0.1f, 1.2f * mass, 0.0f},
        {1, -0.01f, 0.12f * mass, 0.0f},
        {0, -0.01f, 0.12f * mass, 0.0f},
        {1, 0.05f, -0.6f * mass, 0.0f},
        {0, 0.05f, -0.6f * mass, 0.0f},
    };
    for (const Case& c : cases) {
        mBody.mLinearVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        mSolver.splitImpulse = c.split;
        Prepare(OnGround({BUVector3(0.0f, 0.0f, 0.0f)}, c.distance));
        const PSSolverConstraint& row = mSolver.mContactRows[0];
        EXPECT_NEAR(row.rhs, c.rhs, 1e-4f) << int(c.split) << " at " << c.distance;
        EXPECT_NEAR(row.penetrationRhs, c.push, 1e-4f) << int(c.split) << " at " << c.distance;
        mSolver.EndGroup();
    }
}

// A contact that separates pushes nothing, so its friction row is passed
// over: its bounds stay as made and it applies nothing, however fast the
// body slides.
TEST_F(PSConstraintSolverTest, FrictionWaitsForItsContactsImpulse)
{
    mBody.mLinearVelocity = BUVector3(3.0f, 1.0f, 0.0f);
    Prepare(OnGround({BUVector3(0.0f, 0.0f, 0.0f)}, 0.05f));
    ASSERT_EQ(mSolver.mFrictionRows.GetCount(), 1u);
    mSolver.IterateOnGroup();
    EXPECT_EQ(mSolver.mContactRows[0].appliedImpulse, 0.0f);
    const PSSolverConstraint& friction = mSolver.mFrictionRows[0];
    EXPECT_EQ(friction.appliedImpulse, 0.0f);
    EXPECT_EQ(friction.lowerLimit, 0.0f);
    EXPECT_EQ(friction.upperLimit, PSConstraintSolver::kFrictionUpperLimit);
    EXPECT_EQ(friction.linkedRow, 0);
    EXPECT_EQ(mSolver.mContactRows[0].linkedRow, 0);
    mSolver.EndGroup();

    // Pressed into the ground, friction stops the slide within mu x N.
    mBody.mLinearVelocity = BUVector3(0.1f, -1.0f, 0.0f);
    Solve(OnGround({BUVector3(0.0f, -0.5f, 0.0f)}, 0.0f));
    EXPECT_NEAR(mBody.mLinearVelocity.y, 0.0f, 1e-4f);
    EXPECT_LT(std::fabs(mBody.mLinearVelocity.x), 0.1f);
}

// The friction direction is the sliding direction; without sliding any
// two directions perpendicular to the normal.
TEST_F(PSConstraintSolverTest, FrictionDirectionFollowsTheSlide)
{
    mBody.mLinearVelocity = BUVector3(0.0f, -1.0f, 2.0f);
    PSManifold* sliding = OnGround({BUVector3(0.0f, -0.5f, 0.0f)}, 0.0f);
    Solve(sliding);
    const PSManifoldPoint& point = sliding->GetContactPoint(0);
    EXPECT_NEAR(point.lateralFrictionDir1.z, 1.0f, 1e-5f);

    mBody.mLinearVelocity = BUVector3(0.0f, -1.0f, 0.0f);
    PSManifold* still = OnGround({BUVector3(0.0f, -0.5f, 0.0f)}, 0.0f);
    Solve(still);
    const PSManifoldPoint& rest = still->GetContactPoint(0);
    EXPECT_NEAR(rest.lateralFrictionDir1.Dot(kUp), 0.0f, 1e-5f);
    EXPECT_NEAR(rest.lateralFrictionDir2.Dot(kUp), 0.0f, 1e-5f);
    EXPECT_NEAR(rest.lateralFrictionDir1.Dot(rest.lateralFrictionDir2), 0.0f, 1e-5f);
    EXPECT_NEAR(rest.lateralFrictionDir1.LengthSq(), 1.0f, 1e-5f);
}

TEST_F(PSConstraintSolverTest, WriteBackLimitsRagdollPrimitivesAndSkipsFrozenBodies)
{
    struct Case {
        const char* name;
        PSRigidBody::Kind kind;
        float timeFactor;
        BUVector3 delta;
        BUVector3 turn;
        float speed;
        float turnSpeed;
    };
    const Case cases[] = {
        {"ragdoll primitive", PSRigidBody::kKindGroupPrim, 1.0f, BUVector3(150.0f, 0.0f, 0.0f),
         BUVector3(0.0f, 100.0f, 0.0f), 100.0f, PSSolverBody::kMaxRagdollTurnSpeed},
        {"body", PSRigidBody::kKindGameObjBody, 1.0f, BUVector3(150.0f, 0.0f, 0.0f), BUVector3(0.0f, 100.0f, 0.0f),
         150.0f, 100.0f},
        {"ragdoll below a quarter turn a step", PSRigidBody::kKindGroupPrim, 1.0f, BUVector3(0.0f, 0.0f, 0.0f),
         BUVector3(0.0f, 90.0f, 0.0f), 0.0f, 90.0f},
        {"time factor 0.01", PSRigidBody::kKindGameObjBody, 0.01f, BUVector3(150.0f, 0.0f, 0.0f),
         BUVector3(0.0f, 100.0f, 0.0f), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        PSRigidBody body(c.kind);
        body.SetMass(1.0f);
        body.mfTimeFactor = c.timeFactor;
        PSSolverBody solverBody = {};
        solverBody.body = &body;
        solverBody.inverseMass = 1.0f;
        solverBody.angularFactor = 1.0f;
        solverBody.deltaLinearVelocity = c.delta;
        solverBody.deltaAngularVelocity = c.turn;
        solverBody.WriteBackVelocity();
        EXPECT_NEAR(body.mLinearVelocity.Length(), c.speed, 1e-3f) << c.name;
        EXPECT_NEAR(body.mAngularVelocity.Length(), c.turnSpeed, 1e-3f) << c.name;
    }
}

// Whatever bounds a joint writes, its rows are capped at 50 x the mass of
// the heavier moving side.
TEST_F(PSConstraintSolverTest, JointRowsAreCappedByMass)
{
    PSConstraintPointToPoint joint(&mBody, BUVector3(0.0f, 1.0f, 0.0f));
    PSConstraint* joints[] = {&joint};
    mSolver.InitGroup(nullptr, 0, joints, 1, kStep);
    ASSERT_EQ(mSolver.mJointRows.GetCount(), 3u);
    for (unsigned i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(mSolver.mJointRows[i].upperLimit, 50.0f * 2.0f);
        EXPECT_EQ(mSolver.mJointRows[i].solverBodyB, PSConstraintSolver::kFixedSolverBody);
        EXPECT_EQ(mSolver.mJointRows[i].inverseMassB, 0.0f);
    }
    mSolver.EndGroup();
}

// A joint to nothing (B null) holds A against the shared fixed entry.
TEST_F(PSConstraintSolverTest, JointWithoutSecondBodyHoldsAgainstTheFixedEntry)
{
    PSConstraintPointToPoint joint(&mBody, nullptr, BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, 0.5f, 0.0f));
    mBody.mLinearVelocity = BUVector3(1.0f, -2.0f, 0.5f);
    Solve(nullptr, &joint);
    EXPECT_NEAR(mBody.mLinearVelocity.Length(), 0.0f, 1e-3f);
}

// A body's solver entry belongs to the group that made it: a later group
// of the same step (as when a joint between two sleeping islands is solved
// with one of them) makes its own.
TEST_F(PSConstraintSolverTest, SolverBodyIdsDoNotOutliveTheirGroup)
{
    PSRigidBody other(PSRigidBody::kKindGameObjBody);
    other.mpOwner = Listed();
    other.SetMass(1.0f);
    other.mWorld.SetIdentity();
    PSConstraintPointToPoint joint(&other, &mBody, BUVector3(0.0f, 0.0f, 0.0f), BUVector3(0.0f, -0.5f, 0.0f));
    Solve(nullptr, &joint);
    EXPECT_EQ(other.miSolverBodyId, PSBody::kNoSolverBody);
    EXPECT_EQ(mBody.miSolverBodyId, PSBody::kNoSolverBody);

    mBody.mLinearVelocity = BUVector3(0.0f, -1.0f, 0.0f);
    Solve(OnGround({BUVector3(0.0f, -0.5f, 0.0f)}, 0.0f));
    EXPECT_NEAR(mBody.mLinearVelocity.y, 0.0f, 1e-4f) << "the contact moved mBody, not another entry";
}

// A unit box resting on the ground under gravity: each step the solver
// cancels one step of gravity, and warm starting carries the impulses so
// that they add up to m g h.
TEST_F(PSConstraintSolverTest, RestingBoxHoldsWithWarmStartedImpulses)
{
    const float g = 10.0f;
    mBody.SetMass(1.0f);
    mBody.mInvWorldInertia.SetIdentity();
    for (int i = 0; i < 3; ++i)
        mBody.mInvWorldInertia.m[i][i] = 6.0f;
    PSManifold* manifold =
        OnGround({kCorners[0], kCorners[1], kCorners[2], kCorners[3]}, 0.0f);
    for (int step = 0; step < 60; ++step) {
        mBody.mLinearVelocity.y -= g * kStep;
        Solve(manifold);
        EXPECT_NEAR(mBody.mLinearVelocity.y, 0.0f, 1e-3f) << step;
        for (uint32_t i = 0; i < manifold->GetNumContacts(); ++i)
            ++manifold->GetContactPoint(i).lifeTime;
    }
    float total = 0.0f;
    for (uint32_t i = 0; i < manifold->GetNumContacts(); ++i)
        total += manifold->GetContactPoint(i).appliedImpulse;
    EXPECT_NEAR(total, g * kStep, 0.1f * g * kStep);
    EXPECT_NEAR(mBody.mAngularVelocity.Length(), 0.0f, 1e-3f);
}

namespace {

// Where a point fixed to the body at world offset r from its centre (the
// body unturned before the step) has moved in the step.
BUVector3 PointMoved(const PSRigidBody& body, const BUVector3& before, const BUVector3& r)
{
    return body.GetPosition() + body.mWorld.RotateVector(r) - (before + r);
}

// The angle the body turned about the axis by, its rotation small.
BUVector3 SmallTurn(const PSRigidBody& body)
{
    const BUVector3 x = body.mWorld.GetRow(0);
    const BUVector3 y = body.mWorld.GetRow(1);
    const BUVector3 z = body.mWorld.GetRow(2);
    // The skew part of a small rotation in row vectors.
    return BUVector3(y.z - z.y, z.x - x.z, x.y - y.x) * 0.5f;
}

} // namespace

// Two moving bodies pressed into each other off their centres: the split
// pass pushes A up and B down, and turns each by its own inertia. Together
// they separate the contact by 0.2 x the penetration in one step, the
// pushes are equal and opposite impulses, and B turns about rB x -n by the
// same impulse.
TEST_F(PSConstraintSolverTest, SplitPassMovesAndTurnsBothMovingBodies)
{
    struct Case {
        const char* name;
        BUVector3 offsetA;
        float massB;
        float inertiaB;
    };
    const Case cases[] = {
        {"light B, point off both centres", BUVector3(0.3f, -0.5f, 0.2f), 1.0f, 4.0f},
        {"heavy B, point off along x", BUVector3(-0.4f, -0.5f, 0.0f), 4.0f, 1.0f},
        {"point below A's centre", BUVector3(0.0f, -0.5f, 0.0f), 1.0f, 4.0f},
    };
    const float distance = -0.05f; // deeper than the split allowance
    const BUVector3 centreB(0.1f, -0.5f, 0.0f);
    mSolver.splitImpulse = 1;
    for (const Case& c : cases) {
        mBody.mWorld.SetIdentity();
        mBody.mWorld.SetRow(3, BUVector3(0.0f, 0.5f, 0.0f));
        mBody.mInvWorldInertia.SetIdentity();
        for (int i = 0; i < 3; ++i)
            mBody.mInvWorldInertia.m[i][i] = 6.0f;
        PSRigidBody other(PSRigidBody::kKindGameObjBody);
        other.mpOwner = Listed();
        other.SetMass(c.massB);
        other.mWorld.SetIdentity();
        other.mWorld.SetRow(3, centreB);
        other.mInvWorldInertia.SetIdentity();
        for (int i = 0; i < 3; ++i)
            other.mInvWorldInertia.m[i][i] = c.inertiaB;

        PSManifold* manifold = mPhysics->GetManifoldMgr()->GetNewManifold(&mBody, &other);
        mManifolds.push_back(manifold);
        manifold->SetContactLimit(FLT_MAX);
        PSManifoldPoint point;
        point.Clear();
        point.worldPointA = mBody.GetPosition() + c.offsetA;
        point.worldPointB = point.worldPointA - kUp * distance;
        point.normal = kUp;
        point.distance = distance;
        manifold->AddNewContactPoint(point);
        const BUVector3 beforeA = mBody.GetPosition();
        const BUVector3 beforeB = other.GetPosition();
        const BUVector3 rA = point.worldPointA - beforeA;
        const BUVector3 rB = point.worldPointB - beforeB;
        Solve(manifold);

        const BUVector3 movedA = PointMoved(mBody, beforeA, rA);
        const BUVector3 movedB = PointMoved(other, beforeB, rB);
        // The finite turn adds a second-order term to the point's move.
        EXPECT_NEAR((movedA - movedB).Dot(kUp), -distance * 0.2f, 1e-4f) << c.name;
        const BUVector3 pushA = mBody.GetPosition() - beforeA;
        const BUVector3 pushB = other.GetPosition() - beforeB;
        EXPECT_GT(pushA.y, 0.0f) << c.name;
        EXPECT_LT(pushB.y, 0.0f) << c.name;
        EXPECT_NEAR(pushA.y * 2.0f, -pushB.y * c.massB, 1e-6f) << c.name;
        // The push impulse over the step, seen from A's motion.
        const float impulseStep = pushA.y * 2.0f;
        const BUVector3 turnB = (rB ^ -kUp) * (c.inertiaB * impulseStep);
        const BUVector3 turnedB = SmallTurn(other);
        EXPECT_NEAR(turnedB.x, turnB.x, 2e-5f) << c.name;
        EXPECT_NEAR(turnedB.y, turnB.y, 2e-5f) << c.name;
        EXPECT_NEAR(turnedB.z, turnB.z, 2e-5f) << c.name;
        const BUVector3 turnedA = SmallTurn(mBody);
        const BUVector3 turnA = (rA ^ kUp) * (6.0f * impulseStep);
        EXPECT_NEAR((turnedA - turnA).Length(), 0.0f, 2e-5f) << c.name;
    }
}

// The split pass turns a body in proportion to its angular factor: the
// factor scales its inertia's share of the contact's effective mass, so a
// lower factor turns it less and pushes it more, and the contact still
// separates by 0.2 x the penetration.
TEST_F(PSConstraintSolverTest, PositionWriteBackHonoursTheAngularFactor)
{
    const float distance = -0.05f; // deeper than the split allowance
    const float inverseInertia = 6.0f;
    const float inverseMass = 0.5f;
    const BUVector3 offset(0.5f, -0.5f, 0.0f);
    // |r x n| for the offset against the up normal.
    const float lever = 0.5f;
    const float factors[] = {1.0f, 0.5f, 0.0f};
    mSolver.splitImpulse = 1;
    for (const float factor : factors) {
        mBody.mWorld.SetIdentity();
        mBody.mWorld.SetRow(3, BUVector3(0.0f, 0.5f, 0.0f));
        mBody.mLinearVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        mBody.mAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        mBody.mInvWorldInertia.SetIdentity();
        for (int i = 0; i < 3; ++i)
            mBody.mInvWorldInertia.m[i][i] = inverseInertia;
        mBody.mfAngularFactor = factor;
        const BUVector3 before = mBody.GetPosition();
        Solve(OnGround({offset}, distance));

        // Impulse x step of the push: 0.2 x penetration x the effective mass.
        const float impulseStep = -distance * 0.2f / (inverseMass + factor * inverseInertia * lever * lever);
        EXPECT_NEAR(mBody.GetPosition().y - before.y, inverseMass * impulseStep, 1e-6f) << factor;
        const BUVector3 turned = SmallTurn(mBody);
        EXPECT_NEAR(turned.z, factor * inverseInertia * lever * impulseStep, 2e-5f) << factor;
        EXPECT_NEAR(PointMoved(mBody, before, offset).y, -distance * 0.2f, 1e-4f) << factor;
    }
}

} // namespace PSConstraintSolverTest_cpp
