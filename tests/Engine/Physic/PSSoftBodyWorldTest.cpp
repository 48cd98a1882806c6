// Soft bodies stepped by the physics world: a rope falls onto a rigid floor
// through the broad phase, an anchored soft body shares its body's island,
// a once-per-frame soft body is stepped once a frame, and the pause stops
// them all.
#include <gtest/gtest.h>

#include <memory>

#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSRigidBodyGO.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/SBParticleChildParams.h"
#include "PSColModelFixture.h"
#include "SoftBodyFixture.h"

namespace PSSoftBodyWorldTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
constexpr uint32_t kMask = 0x1;

// A game object with a one-primitive body, registered with the world.
class Solid {
public:
    Solid(GOGameObj* owner, PSPhysicMgr& world, const romwriter::ColVolume& volume, const BUVector3& at, float mass)
        : mWorld(world), mModel({volume})
    {
        owner->localMatrix.SetIdentity();
        owner->localMatrix.SetRow(3, at);
        owner->UpdateFrame();
        mModel.model.boundRadius = mModel.Prim(0).shape->boundingRadius;
        body.SetOwner(owner);
        body.mpColModel = &mModel.model;
        body.SetMass(mass);
        if (mass > 0.0f)
            body.mInvWorldInertia.SetIdentity();
        body.OverrideActivationState(PSBody::kStateActive);
        world.Register(&body, true);
        Follow();
    }
    ~Solid() { mWorld.Unregister(&body); }
    void Follow() { mModel.Prim(0).shape->PrecalcData(nullptr, nullptr, body.mWorld, false); }

    PSRigidBodyGO body;

private:
    PSPhysicMgr& mWorld;
    PSColModelFixture::BuiltModel mModel;
};

class PSSoftBodyWorldTest : public SoftBodyFixture {
protected:
    void SetUp() override
    {
        SoftBodyFixture::SetUp();
        ASSERT_TRUE(mPhysics->Init());
    }
    void TearDown() override
    {
        mSoftBodies->RemoveAllSpringSystemsOfGO(nullptr);
        mSolids.clear();
        SoftBodyFixture::TearDown();
    }
    Solid& Box(const BUVector3& at, const BUVector3& half, float mass)
    {
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeBox;
        volume.values = {half.x, half.y, half.z};
        volume.collisionMask = kMask;
        mSolids.push_back(std::make_unique<Solid>(Listed(), *mPhysics, volume, at, mass));
        return *mSolids.back();
    }
    void Step(unsigned count = 1)
    {
        for (unsigned i = 0; i < count; ++i) {
            mPhysics->Update(kStep * 1.001f, 1.0f);
            for (auto& solid : mSolids)
                solid->Follow();
        }
    }

    std::vector<std::unique_ptr<Solid>> mSolids;
};

} // namespace

TEST_F(PSSoftBodyWorldTest, RopeFallsOntoARigidFloor)
{
    Box(BUVector3(0, -0.5f, 0), BUVector3(10, 0.5f, 10), 0.0f);
    PSSoftBody* rope = Rope(BUVector3(-1, 1, 0), BUVector3(1, 1, 0), 3, 0);
    rope->muiObjCollisionFlags = kMask;
    Step(120);
    for (unsigned i = 0; i < rope->GetParticleCount(); ++i)
        EXPECT_NEAR(rope->Particle(i).position.y, 0.15f, 0.03f) << i;
    EXPECT_GT(rope->GetCollisionCount(), 0u);
}

TEST_F(PSSoftBodyWorldTest, AnchoredSoftBodySharesItsBodysIsland)
{
    Solid& ball = Box(BUVector3(0, 5, 0), BUVector3(0.5f, 0.5f, 0.5f), 1.0f);
    Box(BUVector3(20, 5, 0), BUVector3(0.5f, 0.5f, 0.5f), 1.0f);
    GOGameObj* owner = ball.body.GetOwner();
    owner->physicBody = &ball.body;
    // Pinned: the links leave the anchored particle where the anchor puts it.
    PSSoftBody* rope = Rope(BUVector3(0, 4.5f, 0), BUVector3(0, 2.5f, 0), 1, 0x1, PSSoftBody::kFlagDetached);
    SBParticleChildParams child{owner->handle, nullptr, 0, 0, SBAnchor::kNoBone, BUVector3(0, -0.5f, 0)};
    rope->ParticleAddChild(child);
    Step(2);
    owner->physicBody = nullptr;
    ASSERT_EQ(mPhysics->GetActiveSoftBodyCount(), 0u) << "the lists live for one frame";
    EXPECT_EQ(rope->GetIslandTag(), ball.body.PSCollidable::GetIslandTag());
    // Detached: the anchored particle sits on the anchor point.
    EXPECT_NEAR((rope->Particle(0).position - (ball.body.GetPosition() + BUVector3(0, -0.5f, 0))).Length(), 0.0f,
                1e-4f);
}

TEST_F(PSSoftBodyWorldTest, OncePerFrameAndPause)
{
    PSSoftBody* every = Rope(BUVector3(0, 5, 0), BUVector3(1, 5, 0), 0, 0, PSSoftBody::kFlagDetached);
    PSSoftBody* once = Rope(BUVector3(0, 5, 0), BUVector3(1, 5, 0), 0, 0, PSSoftBody::kFlagDetached);
    once->muiSoftFlags = PSSoftBody::kSoftFlagOncePerFrame;
    // A frame whose time does not yet fill a step: only the once-per-frame
    // soft body moves, over the frame's time.
    mPhysics->Update(0.5f * kStep, 1.0f);
    ASSERT_EQ(mPhysics->GetPhysicFrameCount(), 0u);
    EXPECT_EQ(every->Particle(0).position, BUVector3(0, 5, 0));
    EXPECT_LT(once->Particle(0).position.y, 5.0f);
    EXPECT_NEAR(once->GetStepTime(), 0.5f * kStep, 1e-6f);
    Step(3);
    EXPECT_LT(every->Particle(0).position.y, 5.0f);

    mPhysics->SetPhysicFlags(mPhysics->GetPhysicFlags() | PSCollisionWorld::kFlagPause);
    const BUVector3 held = every->Particle(0).position;
    const BUVector3 heldOnce = once->Particle(0).position;
    Step(3);
    EXPECT_EQ(every->Particle(0).position, held);
    EXPECT_EQ(once->Particle(0).position, heldOnce);
}

} // namespace PSSoftBodyWorldTest_cpp
