// Material changes of a collision map reach the bodies that asked to be
// told: a box asleep on a floor wakes and falls through once the floor's
// material stops colliding, and a body resting on a material that only
// changed wakes without losing its contacts.
#include <gtest/gtest.h>

#include <memory>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColAttrib.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "PSCollisionMapFixture.h"
#include "PSWorldSolid.h"

namespace PSRigidBodyGOMapChangeTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
constexpr uint32_t kFloorFlags = 0x1;
constexpr float kHalf = 0.5f;
constexpr float kBoxInertia = 1.0f / 6.0f;
// Long enough for a box set on the floor to settle and fall asleep.
constexpr unsigned kStepsToSleep = 600;

class PSRigidBodyGOMapChangeTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOGameObjPhysicFixture::SetUp();
        ASSERT_TRUE(mPhysics->Init());
        using PSCollisionMapFixture::Triangle;
        romwriter::CollisionMap floor;
        floor.materials.resize(1);
        floor.materials[0].collisionFlags = kFloorFlags;
        floor.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, 0));
        floor.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, 0));
        mMap = PSCollisionMapFixture::Load(floor);
        mPhysics->Register(mMap.get());
        romwriter::ColVolume volume;
        volume.kind = romwriter::kShapeBox;
        volume.values = {kHalf, kHalf, kHalf};
        volume.collisionMask = kFloorFlags;
        const BUVector3 inertia(kBoxInertia, kBoxInertia, kBoxInertia);
        mBox = std::make_unique<PSWorldSolid>(Listed(), *mPhysics, volume, BUVector3(0, kHalf, 0), 1.0f, inertia);
    }
    void TearDown() override
    {
        mBox.reset();
        mPhysics->Unregister(mMap.get());
        mMap.reset();
        GOGameObjPhysicFixture::TearDown();
    }

    void Step(unsigned count)
    {
        for (unsigned i = 0; i < count; ++i) {
            mPhysics->Update(kStep, 1.0f);
            mBox->Follow();
        }
    }
    unsigned EnvContacts() const
    {
        unsigned n = 0;
        for (const PSManifold* manifold : mBox->body.mpEnvManifolds)
            n += manifold != nullptr ? manifold->GetNumContacts() : 0;
        return n;
    }
    // The box at rest on the floor, asleep, told of map changes.
    void SettleAsleep()
    {
        Step(kStepsToSleep);
        ASSERT_EQ(mBox->body.mActivationState, PSBody::kStateSleeping);
        ASSERT_GT(EnvContacts(), 0u);
        mBox->body.AddEntityFlags(PSCollidable::kEntityNotifyMapChange);
    }

    std::unique_ptr<PSCollisionMap> mMap;
    std::unique_ptr<PSWorldSolid> mBox;
};

} // namespace

TEST_F(PSRigidBodyGOMapChangeTest, ABoxAsleepOnAFloorSwitchedOffWakesAndFalls)
{
    SettleAsleep();
    mMap->ColMaterialSetFlags(0, PSEnvColAttrib::kFlagCollisionOff);
    Step(1);
    EXPECT_EQ(mBox->body.mActivationState, PSBody::kStateActive);
    EXPECT_EQ(EnvContacts(), 0u) << "the floor's points were dropped";
    Step(30);
    EXPECT_LT(mBox->Position().y, 0.0f) << "nothing holds it up";
}

// Told directly: without a purge only a changed material under its points
// wakes the body, which keeps them; a purge of collision flags the body does
// not collide with leaves it asleep.
TEST_F(PSRigidBodyGOMapChangeTest, OnlyAChangeThatConcernsTheBoxWakesIt)
{
    SettleAsleep();
    const unsigned points = EnvContacts();
    struct Case {
        const char* what;
        bool changed;
        uint32_t changeFlags;
        uint32_t purgeMask;
        bool wakes;
    };
    const Case cases[] = {
        {"no material under it changed", false, PSPhysicMgr::kFlagMaterialLost, 0, false},
        {"a purge of flags it does not collide with", true, PSPhysicMgr::kFlagMaterialGained, 0x2, false},
        {"its floor's material changed", true, PSPhysicMgr::kFlagMaterialLost, 0, true},
    };
    for (const Case& c : cases) {
        mBox->body.OverrideActivationState(PSBody::kStateSleeping);
        if (c.changed)
            mMap->GetMaterial(0)->flags |= PSCollisionMap::kMaterialChanged;
        mBox->body.CollisionMapHasChanged(c.changeFlags, c.purgeMask);
        EXPECT_EQ(mBox->body.mActivationState == PSBody::kStateActive, c.wakes) << c.what;
        EXPECT_EQ(EnvContacts(), points) << c.what;
        mMap->ClearMaterialChangedFlags();
    }
}

} // namespace PSRigidBodyGOMapChangeTest_cpp
