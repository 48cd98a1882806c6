// The modules that lead a body along a path: follow position (velocity to
// the target within the step, by the time scale unless the body opts out,
// the turn toward a direction, the wake threshold) and the B-spline move
// (distance along a spline object, looping or clamped, and a spline of
// length 0 holding its start).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "Engine/GameObj/GOGameObjMgr.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/GameObj/GOSpline.h"
#include "Engine/Physic/PSBSplineMove.h"
#include "Engine/Physic/PSCollisionWorld.h"
#include "Engine/Physic/PSFollowPosition.h"
#include "Engine/Physic/PSRigidBody.h"

namespace PSPathModulesTest_cpp {

namespace {

constexpr float kStep = 1.0f / 60.0f;
constexpr float kTolerance = 1e-3f;

class PSPathModulesTest : public GOGameObjPhysicFixture {
protected:
    // The splines handed out by Straight are raw pointers owned by this fixture, so they are
    // deleted here, before the base fixture is torn down. The bodies go later, when the fixture
    // object itself is destroyed.
    void TearDown() override
    {
        for (GOSpline* spline : mSplines)
            delete spline;
        GOGameObjPhysicFixture::TearDown();
    }

    // A body of an object at the origin facing +z, asleep.
    PSRigidBody& Body()
    {
        GOGameObj* owner = Listed();
        Place(owner, 0.0f, 0.0f, 0.0f);
        mBodies.push_back(std::make_unique<PSRigidBody>(PSRigidBody::kKindGameObjBody));
        PSRigidBody& body = *mBodies.back();
        body.mpOwner = owner;
        // Starting asleep makes a wake-up visible: after PreUpdate the state is active just where
        // the module chose to wake the body.
        body.OverrideActivationState(PSBody::kStateSleeping);
        return body;
    }

    // Builds a spline with both handles of a node placed on the node itself, so a two-point path
    // is a straight segment and positions along it can be worked out by hand.
    GOSpline* Straight(std::vector<BUVector3> points)
    {
        std::vector<BSplinePoint> nodes;
        for (const BUVector3& p : points) {
            BSplinePoint point;
            point.position = point.incoming = point.outgoing = p;
            nodes.push_back(point);
        }
        BSplineDefinition definition;
        // The definition holds a bare pointer into nodes, so nodes must stay alive and unchanged
        // until LoadDynamic has returned.
        definition.points = nodes.data();
        definition.pointCount = static_cast<uint32_t>(nodes.size());
        definition.samplesPerSegment = 3;
        GOSpline* spline = new GOSpline(GOGameObj::kNoName);
        spline->LoadDynamic(definition, 0);
        spline->GetHandle();
        mSplines.push_back(spline);
        return spline;
    }

    // Held through unique_ptr so that a reference returned by Body stays valid when a later call
    // makes the vector grow.
    std::vector<std::unique_ptr<PSRigidBody>> mBodies;
    std::vector<GOSpline*> mSplines;
};

}  // namespace

TEST_F(PSPathModulesTest, FollowPositionReachesTheTargetWithinTheStep)
{
    struct Case {
        const char* name;
        float timeScale;
        uint32_t physicFlags;
        BUVector3 target;
        BUVector3 expect;
        bool wakes;
    };
    // The expected velocity is offset / (step * time scale). An offset of 1 over 1/60 s gives 60;
    // at scale 0.5 it gives 120, because the world will later slow the body by half. A body with
    // its own time factor is not slowed, so it stays at 60.
    const Case cases[] = {
        {"time scale 1", 1.0f, 0, {1, 2, 0}, {60, 120, 0}, true},
        {"half time scale goes twice as fast", 0.5f, 0, {1, 0, 0}, {120, 0, 0}, true},
        {"own time factor ignores the scale", 0.5f, PSCollisionWorld::kPhysicOwnTimeFactor, {1, 0, 0}, {60, 0, 0}, true},
        {"at the target: no wake", 1.0f, 0, {0, 0, 0}, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        // Gives the world the time scale that the module works with. The frame time is shrunk by
        // the same factor, so the unscaled step stays at kStep in each case.
        mPhysics->Update(kStep * c.timeScale, c.timeScale);
        PSRigidBody& body = Body();
        body.muiPhysicFlags |= c.physicFlags;
        PSFollowPosition module;
        PSFollowPositionParams params;
        params.target = c.target;
        // The stated size tells the module that just the target is supplied; the
        // FollowsOrientation check below relies on the direction being left out.
        params.size = PSFollowPositionParams::kTargetOnlySize;
        module.SetParams(&params);
        module.SetOwner(&body);
        module.PreUpdate(kStep);
        module.SetOwner(nullptr);
        EXPECT_NEAR(body.mLinearVelocity.x, c.expect.x, kTolerance) << c.name;
        EXPECT_NEAR(body.mLinearVelocity.y, c.expect.y, kTolerance) << c.name;
        EXPECT_TRUE(body.muiPhysicFlags & PSRigidBody::kPhysicClearedEachStep) << c.name;
        EXPECT_EQ(body.mActivationState == PSBody::kStateActive, c.wakes) << c.name;
        EXPECT_FALSE(module.FollowsOrientation()) << c.name;
    }
}

TEST_F(PSPathModulesTest, FollowPositionTurnsTheForwardAxisTowardTheDirection)
{
    PSRigidBody& body = Body();
    PSFollowPosition module;
    PSFollowPositionParams params;
    // Length 3 on purpose: GetParams must give back a unit vector, which shows that SetParams
    // normalises the direction.
    params.direction = BUVector3(3.0f, 0.0f, 0.0f);
    module.SetParams(&params);
    EXPECT_TRUE(module.FollowsOrientation());
    PSFollowPositionParams back;
    module.GetParams(&back);
    EXPECT_EQ(back.direction, BUVector3(1.0f, 0.0f, 0.0f)) << "normalised";
    module.SetOwner(&body);
    module.PreUpdate(kStep);
    module.SetOwner(nullptr);
    // From +z to +x is a quarter turn about +y over one step.
    EXPECT_NEAR(body.mAngularVelocity.y, std::numbers::pi_v<float> / 2.0f / kStep, 0.05f);
    EXPECT_NEAR(body.mAngularVelocity.x, 0.0f, kTolerance);

    // The same module on a body of the group primitive kind must leave the step flag unset.
    PSRigidBody group(PSRigidBody::kKindGroupPrim);
    module.SetOwner(&group);
    module.PreUpdate(kStep);
    module.SetOwner(nullptr);
    EXPECT_EQ(group.muiPhysicFlags & PSRigidBody::kPhysicClearedEachStep, 0u) << "game-object bodies only";
}

TEST_F(PSPathModulesTest, SplineMoveAdvancesLoopsOrClampsAndHoldsAZeroLengthSpline)
{
    struct Case {
        const char* name;
        std::vector<BUVector3> points;
        float fraction;
        float speed;
        uint32_t flags;
        float expectFraction;
        float expectX;
    };
    // The path is 10 long; one step at speed 60 moves 1.
    const Case cases[] = {
        {"advance", {{0, 0, 0}, {10, 0, 0}}, 0.2f, 60.0f, 0, 0.3f, 3.0f},
        {"clamped at the end", {{0, 0, 0}, {10, 0, 0}}, 0.95f, 60.0f, 0, 1.0f, 10.0f},
        {"looping wraps", {{0, 0, 0}, {10, 0, 0}}, 0.95f, 60.0f, PSBSplineMoveParams::kFlagLoop, 0.05f, 0.5f},
        {"backwards below the start is clamped", {{0, 0, 0}, {10, 0, 0}}, 0.05f, -60.0f, 0, 0.0f, 0.0f},
        {"zero length holds the start", {{4, 0, 0}, {4, 0, 0}}, 0.5f, 60.0f, 0, 0.0f, 4.0f},
    };
    // With length 10, one step adds 60 * (1/60) / 10 = 0.1 to the fraction: 0.2 becomes 0.3, at x
    // = 3. From 0.95 the sum is 1.05, which clamps to 1 or, when looping, wraps to 0.05, at x =
    // 0.5.
    for (const Case& c : cases) {
        GOSpline* spline = Straight(c.points);
        PSBSplineMove module;
        PSBSplineMoveParams params;
        params.spline = spline->GetHandle();
        params.fraction = c.fraction;
        params.speed = c.speed;
        params.flags = c.flags;
        module.SetParams(&params);
        // No owner is set: the module advances its own fraction and position without a body to
        // drive.
        module.PreUpdate(kStep);
        PSBSplineMoveParams out;
        module.GetParams(&out);
        EXPECT_NEAR(out.fraction, c.expectFraction, kTolerance) << c.name;
        EXPECT_NEAR(out.position.x, c.expectX, kTolerance) << c.name;
        // With both points equal there is no direction to normalise, so a plain division by the
        // length would give NaN here.
        EXPECT_FALSE(std::isnan(out.direction.x)) << c.name;
    }
}

} // namespace PSPathModulesTest_cpp
