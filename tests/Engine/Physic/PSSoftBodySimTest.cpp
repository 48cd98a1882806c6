// Soft-body steps: link rest lengths, contacts with plane, sphere and box
// primitives, damping, anchors pulling or following bodies, wind, and the
// degenerate cases that must stay finite.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "Engine/Physic/SBSpringSystemParams.h"
#include "PSColModelFixture.h"
#include "SoftBodyFixture.h"

namespace PSSoftBodySimTest_cpp {

namespace {

// Steps soft bodies by hand and checks particles, links and rigid bodies afterwards. Step keeps
// the order a step needs: old contacts are cleared, motion is predicted, contacts are looked for
// at the predicted positions, and only then are the constraints solved. Solid supplies a rigid
// body with a single collision primitive and Particle a lone particle without gravity, so results
// can be worked out on paper. The rope tests run many steps and therefore check ranges instead of
// exact values.
constexpr float kDt = 1.0f / 60.0f;
// Set both on the collision volumes and on the soft bodies; without a common bit no contact is
// made.
constexpr uint32_t kMask = 0x1;
const BUVector3 kNoGravity(0.0f, 0.0f, 0.0f);

// Without a rigid body the contact search is left out. Clearing comes first because contacts left
// from an earlier step would be counted and solved again.
void Step(PSSoftBody& body, PSRigidBody* against = nullptr)
{
    body.ResetCollisions();
    body.PredictMotion(kDt, 1.0f);
    if (against != nullptr)
        body.CheckRigidCollision(against);
    body.SolveConstraints();
}

// One NaN or infinite component is enough to fail.
bool Finite(const BUVector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A rigid body with one collision primitive at position.
struct Solid {
    Solid(const romwriter::ColVolume& volume, const BUVector3& position, float mass) : built({volume})
    {
        // The world matrix has to be complete before PreCalcData at the end, which works from it;
        // moving the body later would call for another PreCalcData.
        body.mWorld.SetIdentity();
        body.mWorld.SetRow(3, position);
        body.mpColModel = &built.model;
        body.SetMass(mass);
        // With mass 0 the body gets neither inertia nor the active state and serves as fixed
        // scenery.
        if (mass > 0.0f) {
            body.mInvWorldInertia.SetIdentity();
            body.mActivationState = PSBody::kStateActive;
        }
        built.model.PreCalcData(&body.mWorld);
    }
    // Declared before body, whose mpColModel points into it, so the model is built first and
    // destroyed last. For the same reason a Solid must not be copied: the copy would point to the
    // old model.
    PSColModelFixture::BuiltModel built;
    PSRigidBody body{PSRigidBody::kKindGameObjBody};
};

romwriter::ColVolume Volume(uint32_t kind, std::vector<float> values)
{
    romwriter::ColVolume volume;
    volume.kind = kind;
    volume.values = std::move(values);
    volume.collisionMask = kMask;
    return volume;
}

class PSSoftBodySimTest : public SoftBodyFixture {
protected:
    // One free particle at position, no gravity.
    PSSoftBody* Particle(const BUVector3& position, uint32_t flags = 0)
    {
        PSSoftBody* body = Create(SB_SPRINGSYSTEM_PLAIN, nullptr, flags);
        body->AllocSpringParticles(1);
        SBSpringParticle& p = body->Particle(0);
        // Equal positions mean no speed at the start.
        p.position = p.previous = position;
        p.mass = 1.0f;
        // Set by hand next to the mass; a test that pins the particle changes only this value.
        p.inverseMass = 1.0f;
        body->mGravity = kNoGravity;
        body->muiObjCollisionFlags = kMask;
        return body;
    }
};

} // namespace

TEST_F(PSSoftBodySimTest, FirstPredictionTakesTheBuiltLinkLengths)
{
    // The ends are 5 apart (3, 4, 5), so one inner particle gives two links of 2.5, and 2.5
    // squared is 6.25.
    PSSoftBody* rope = Rope(BUVector3(0, 5, 0), BUVector3(3, 9, 0), 1, 0x1);
    rope->PredictMotion(kDt, 1.0f);
    EXPECT_FLOAT_EQ(rope->Link(0).restLengthSq, 6.25f);
    EXPECT_FLOAT_EQ(rope->Link(1).restLengthSq, 6.25f);
    EXPECT_FLOAT_EQ(rope->Link(0).coefficient, 5.0f) << "(0 + 5) / 1";
    // The coefficient adds the inverse masses of both ends and divides by the stiffness. Here both
    // ends are free: (5 + 5) / 1.
    EXPECT_FLOAT_EQ(rope->Link(1).coefficient, 10.0f);
    EXPECT_EQ(rope->mbLinksDirty, 0);
    EXPECT_EQ(rope->Particle(0).position, BUVector3(0, 5, 0)) << "pinned: no gravity";
    // The middle particle was built at y = 7, halfway between 5 and 9, and has begun to fall.
    EXPECT_LT(rope->Particle(1).position.y, 7.0f);

    // One length per link, given plain and stored squared; kKeepLinkDistance leaves its link as it
    // was.
    const float lengths[2] = {2.0f, PSSoftBody::kKeepLinkDistance};
    rope->SetLinkDistance(lengths);
    EXPECT_FLOAT_EQ(rope->Link(0).restLengthSq, 4.0f);
    EXPECT_FLOAT_EQ(rope->Link(1).restLengthSq, 6.25f);
}

TEST_F(PSSoftBodySimTest, ParticleRestsOnPrimitivesAtItsRadius)
{
    using romwriter::ColVolume;
    // The particle radius is 0.15 and the solids except the capsule have their top at y = 0, so
    // the particle ends at 0.15. The box values are half sizes: centre -1 plus 1 is 0. The
    // particle inside it leaves by the nearest face, 0.2 away, not by a side 1.5 away. Beside the
    // capsule the sum is 0.5 + 0.15 = 0.65.
    struct Case {
        const char* name;
        romwriter::ColVolume volume;
        BUVector3 position;
        BUVector3 particle;
        BUVector3 expected;
    };
    const Case cases[] = {
        {"plane", Volume(ColVolume::kKindPlane, {}), {0, 0, 0}, {0.3f, 0.1f, 0}, {0.3f, 0.15f, 0}},
        {"sphere", Volume(romwriter::kShapeSphere, {1.0f}), {0, -1, 0}, {0, 0.05f, 0}, {0, 0.15f, 0}},
        {"box top", Volume(romwriter::kShapeBox, {2, 1, 2}), {0, -1, 0}, {0.5f, 0.1f, 0}, {0.5f, 0.15f, 0}},
        {"box inside", Volume(romwriter::kShapeBox, {2, 1, 2}), {0, -1, 0}, {0.5f, -0.2f, 0}, {0.5f, 0.15f, 0}},
        {"capsule",
         Volume(romwriter::kShapeSweptSphere, {0.5f, 1.0f}),
         {0, -0.5f, 0},
         {0.6f, -0.5f, 0},
         {0.65f, -0.5f, 0}},
    };
    for (const Case& c : cases) {
        Solid solid(c.volume, c.position, 0.0f);
        PSSoftBody* body = Particle(c.particle);
        Step(*body, &solid.body);
        ASSERT_EQ(body->GetCollisionCount(), 1u) << c.name;
        EXPECT_NEAR((body->Particle(0).position - c.expected).Length(), 0.0f, 1e-4f) << c.name;
        // Far away: no contact.
        PSSoftBody* far = Particle(c.particle + BUVector3(0, 5, 0));
        Step(*far, &solid.body);
        EXPECT_EQ(far->GetCollisionCount(), 0u) << c.name;
    }
}

TEST_F(PSSoftBodySimTest, ContactFilters)
{
    // The floor has mass, so a contact refused in the loop is not refused for lack of a movable
    // body.
    Solid floor(Volume(romwriter::ColVolume::kKindPlane, {}), BUVector3(0, 0, 0), 1.0f);
    GOGameObj* owner = Listed();
    struct Case {
        const char* name;
        uint32_t entityFlags;
        bool sameOwner;
        bool pinned;
        uint32_t softMask;
        bool contact;
    };
    const Case cases[] = {
        {"plain", 0, false, false, kMask, true},
        {"bodies that soft bodies pass", 0x20000000, false, false, kMask, false},
        {"no shared object mask", 0, false, false, 0x2, false},
        {"pinned particle", 0, false, true, kMask, false},
    };
    for (const Case& c : cases) {
        // One floor serves all the cases, so the flags are written anew each time and cleared
        // after the loop.
        floor.body.muiEntityFlags = c.entityFlags;
        // At height 0.1 the particle is within its radius of 0.15, so it would touch if no filter
        // stopped it.
        PSSoftBody* body = Particle(BUVector3(0, 0.1f, 0));
        body->muiObjCollisionFlags = c.softMask;
        body->Particle(0).inverseMass = c.pinned ? 0.0f : 1.0f;
        Step(*body, &floor.body);
        EXPECT_EQ(body->GetCollisionCount(), c.contact ? 1u : 0u) << c.name;
    }
    // The body's inverse mass counts 0 for a soft body of the same owner: a
    // contact whose particle cannot move either is not recorded.
    floor.body.muiEntityFlags = 0;
    floor.body.mpOwner = owner;
    PSSoftBody* own = Particle(BUVector3(0, 0.1f, 0));
    own->SetOwner(owner);
    own->ResetCollisions();
    // Called directly to pass by the search, which skips pinned particles on its own. The depth is
    // 0.1 - 0.15 = -0.05.
    own->CreateNewCollision(&floor.body, 0, BUVector3(0, 1, 0), -0.05f, floor.built.model.GetPrim(0), 0.15f);
    EXPECT_EQ(own->GetCollisionCount(), 1u);
    own->Particle(0).inverseMass = 0.0f;
    // Cleared so that the count shows the second attempt alone.
    own->ResetCollisions();
    own->CreateNewCollision(&floor.body, 0, BUVector3(0, 1, 0), -0.05f, floor.built.model.GetPrim(0), 0.15f);
    EXPECT_EQ(own->GetCollisionCount(), 0u);
    own->SetOwner(nullptr);
    own->CreateNewCollision(&floor.body, 0, BUVector3(0, 1, 0), -0.05f, floor.built.model.GetPrim(0), 0.15f);
    EXPECT_EQ(own->GetCollisionCount(), 1u) << "another owner's body moves";
}

TEST_F(PSSoftBodySimTest, ContactWakesTheBody)
{
    Solid ball(Volume(romwriter::kShapeSphere, {1.0f}), BUVector3(0, -1, 0), 1.0f);
    // Solid made the body active because it has mass, so the drowsy state and a running timer are
    // set afterwards, and a contact has to reset both.
    ball.body.mActivationState = PSBody::kStateReadyToSleep;
    ball.body.mfDeactivationTimer = 1.5f;
    PSSoftBody* body = Particle(BUVector3(0, 0.05f, 0));
    Step(*body, &ball.body);
    EXPECT_EQ(ball.body.mActivationState, PSBody::kStateActive);
    EXPECT_EQ(ball.body.mfDeactivationTimer, 0.0f);
    EXPECT_EQ(ball.body.mLinearVelocity, BUVector3(0, 0, 0)) << "contacts only move the particles";
}

TEST_F(PSSoftBodySimTest, VelocityFromDisplacementWithDamping)
{
    struct Case {
        const char* name;
        uint32_t flags;
        BUVector3 velocity;
        BUVector3 expected;
    };
    // The factor left on the velocity after one step.
    const float damped = 1.0f - PSSoftBody::kDefaultDamping;
    // The flag spares only a downward y: -2 stays -2 while x and z are damped, and a rising 2 is
    // damped as usual.
    const Case cases[] = {
        {"damped", 0, {1, -2, 3}, {1 * damped, -2 * damped, 3 * damped}},
        {"undamped fall", PSSoftBody::kFlagUndampedFall, {1, -2, 3}, {1 * damped, -2, 3 * damped}},
        {"undamped fall, rising", PSSoftBody::kFlagUndampedFall, {0, 2, 0}, {0, 2 * damped, 0}},
    };
    for (const Case& c : cases) {
        PSSoftBody* body = Particle(BUVector3(0, 0, 0), c.flags);
        body->Particle(0).velocity = c.velocity;
        Step(*body);
        EXPECT_NEAR((body->Particle(0).velocity - c.expected).Length(), 0.0f, 1e-4f) << c.name;
        // The particle moves by the full velocity, 1 / 60 along x for a speed of 1; damping
        // touches only the velocity worked out from that displacement.
        EXPECT_NEAR((body->Particle(0).position - c.velocity * kDt).Length(), 0.0f, 1e-6f) << c.name;
    }
}

TEST_F(PSSoftBodySimTest, AnchorsFollowOrPullTheirBody)
{
    GOGameObj* object = Listed();
    Place(object, 0, 0, 0);
    auto* body = new PSRigidBodyGO;
    object->SetPhysic(body);
    body->SetMass(2.0f);
    body->mInvWorldInertia.SetIdentity();
    body->mActivationState = PSBody::kStateActive;
    body->mWorld.SetIdentity();
    body->mLinearVelocity = BUVector3(1, 0, 0);

    // One-way: the particle follows the body (moved by this step), the body
    // keeps its speed.
    PSSoftBody* follower = Particle(BUVector3(0, -1, 0));
    SBParticleChildParams child{object->handle,     nullptr, SBAnchor::kFlagOneWay, 0, SBAnchor::kNoBone,
                                BUVector3(0, -1, 0)};
    follower->ParticleAddChild(child);
    // Places the body where its speed of 1 would take it in one step. The bounds below are loose
    // because the particle need not reach the anchor point exactly.
    body->mWorld.SetRow(3, BUVector3(kDt, 0, 0));
    Step(*follower);
    EXPECT_GT(follower->Particle(0).position.x, 0.5f * kDt);
    EXPECT_LT(follower->Particle(0).position.x, 2.0f * kDt);
    EXPECT_NEAR(follower->Particle(0).position.y, -1.0f, 1e-5f);
    EXPECT_EQ(body->mLinearVelocity, BUVector3(1, 0, 0));
    // Back to the origin, so the second half measures from a known place.
    body->mWorld.SetRow(3, BUVector3(0, 0, 0));

    // Two-way: a particle pulled toward the body pulls it back.
    PSSoftBody* puller = Particle(BUVector3(0, -1.5f, 0));
    child.muiMode = 0;
    // Zeroed so that the sign of the speed shows the pull alone.
    body->mLinearVelocity = BUVector3(0, 0, 0);
    puller->ParticleAddChild(child);
    Step(*puller);
    EXPECT_LT(body->mLinearVelocity.y, 0.0f) << "the particle below pulls the body down";
    EXPECT_GT(puller->Particle(0).position.y, -1.5f);
}

TEST_F(PSSoftBodySimTest, DegenerateCasesStayFinite)
{
    GOGameObj* object = Listed();
    Place(object, 0, 1, 0);
    // A pinned particle anchored one-way to an object without a body, a wind
    // that was removed, and two pinned particles linked with stiffness 0.
    PSSoftBody* rope = Rope(BUVector3(0, 0, 0), BUVector3(1, 0, 0), 0, 0x3);
    SBParticleChildParams child{object->handle,    nullptr,           SBAnchor::kFlagOneWay, 0,
                                SBAnchor::kNoBone, BUVector3(0, 0, 0)};
    rope->ParticleAddChild(child);
    PSWindParams wind{};
    wind.mfMinStrength = wind.mfMaxStrength = 3.0f;
    const uint32_t id = mPhysics->GetWindMgr().CreateWind(wind);
    rope->muiWind = id;
    mPhysics->GetWindMgr().RemoveWind(id);
    SBSpringSystemParams params{};
    // Read first, so that SetParams changes the stiffness and writes the rest back as it was.
    rope->GetParams(params);
    // Both ends are pinned, so the coefficient would be (0 + 0) / 0, which is not a number.
    params.mfLinkStiffness = 0.0f;
    rope->SetParams(params);
    // Several steps, as one bad value would spread from particle to particle.
    for (int i = 0; i < 10; ++i)
        Step(*rope);
    for (unsigned i = 0; i < rope->GetParticleCount(); ++i) {
        EXPECT_TRUE(Finite(rope->Particle(i).position)) << i;
        EXPECT_TRUE(Finite(rope->Particle(i).velocity)) << i;
    }
    EXPECT_EQ(rope->Particle(0).position, BUVector3(0, 0, 0)) << "pinned: no anchor moves it";
    EXPECT_TRUE(std::isfinite(rope->Link(0).coefficient));
}

// A strip pinned at one end hangs down, and swings away in a wind.
TEST_F(PSSoftBodySimTest, AnchoredStripHangsAndSwingsInWind)
{
    // Four links of 0.5, level at y = 5 and held at the first end.
    PSSoftBody* rope = Rope(BUVector3(0, 5, 0), BUVector3(2, 5, 0), 3, 0x1);
    for (int i = 0; i < 600; ++i)
        Step(*rope);
    // Still swinging a little after ten seconds: the damping is light.
    const BUVector3 end = rope->Particle(4).position;
    EXPECT_NEAR(end.x, 0.0f, 0.5f);
    // Hanging straight down, the end would be at 5 - 2 = 3.
    EXPECT_LT(end.y, 3.2f);
    EXPECT_NEAR((end - rope->Particle(0).position).Length(), 2.0f, 0.2f) << "the links hold their length";

    PSWindParams wind{};
    // Equal limits keep the strength from varying.
    wind.mfMinStrength = wind.mfMaxStrength = 8.0f;
    wind.mDirection = BUVector3(0, 0, 1);
    rope->muiWind = mPhysics->GetWindMgr().CreateWind(wind);
    for (int i = 0; i < 300; ++i) {
        // The winds advance by the same time as the rope, just before its step.
        mPhysics->GetWindMgr().UpdateWinds(kDt);
        Step(*rope);
    }
    // The rope was built and fell in the plane z = 0, so only the wind can carry it along z.
    EXPECT_GT(rope->Particle(4).position.z, 0.5f);
    EXPECT_NEAR((rope->Particle(4).position - rope->Particle(0).position).Length(), 2.0f, 0.2f);
}

} // namespace PSSoftBodySimTest_cpp
