// The vehicle suspension over a floor at y = 0: a wheel ray that misses
// leaves the suspension at rest, a compressed spring pushes the chassis up
// by its force (damped while compressing, clamped to the largest force),
// the wheel array is kept or rebuilt by count, and only a bone of the
// owner's skeleton is read and moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSRaycastMgrBC.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSVehicleSuspension.h"
#include "PSCollisionMapFixture.h"

namespace PSVehicleSuspensionTest_cpp {

namespace {

// Each test hangs a suspension module on a rigid body and reads back the wheel state, the body's
// velocity or the owner's bone. FinalUpdate does the work for one step: it casts the wheel ray,
// derives the suspension length and force, changes the body's velocity and places the wheel's
// bone. The ray needs the published ray-cast manager and the floor map registered with the physics
// manager, so both are set up before any chassis.
constexpr float kStep = 1.0f / 60.0f;
constexpr float kTolerance = 1e-4f;

class PSVehicleSuspensionTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        // The static local runs the pool's initialisation once per process, however many tests use
        // the fixture.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        gpRaycastMgrPtr = &mRays;
        using PSCollisionMapFixture::Triangle;
        romwriter::CollisionMap floor;
        floor.materials.resize(1);
        floor.materials[0].collisionFlags = 0x1;
        // The two triangles share a diagonal and cover a 20 by 20 square. Both are wound so that
        // the cross product of their edges points up.
        floor.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, 0));
        floor.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, 0));
        mMap = PSCollisionMapFixture::Load(floor);
        mPhysics->Register(mMap.get());
    }
    void TearDown() override
    {
        // The map is unregistered while the physics manager still exists, and freed only after the
        // base teardown.
        mPhysics->Unregister(mMap.get());
        GOGameObjPhysicFixture::TearDown();
        gpRaycastMgrPtr = nullptr;
        mMap.reset();
    }

    // A chassis body at height y with one default wheel (or the given one).
    PSVehicleSuspension& Chassis(PSRigidBody& body, float y, float mass, const PSWheelData& wheel = PSWheelData())
    {
        body.mWorld.SetIdentity();
        body.mWorld.SetRow(3, BUVector3(0.0f, y, 0.0f));
        body.SetMass(mass);
        auto* module = new PSVehicleSuspension;
        body.AddModule(module);
        PSVehicleSuspensionParams params;
        params.wheelCount = 1;
        params.wheels = &wheel;
        module->SetParams(&params);
        return *module;
    }

    PSRaycastMgrBC mRays;
    std::unique_ptr<PSCollisionMap> mMap;
};

}  // namespace

TEST_F(PSVehicleSuspensionTest, SpringPushesTheChassisByItsForce)
{
    struct Case {
        const char* name;
        float height;  // the ray starts 0.2 higher and reaches radius + rest = 1.1
        float mass;
        float fallSpeed;
        float expectLength;
        float expectForce;
    };
    // At height 0.8 the ray starts at 1.0, and less the radius of 0.5 the spring is 0.5 long, 0.1
    // under its rest length. Stiffness 20 makes that 2.0 per unit of mass. Damping adds 4.4 per
    // unit of speed while compressing and takes off 2.3 while relaxing, so the 0.85 case comes to
    // 1.0 - 2.3, which is held at zero.
    const Case cases[] = {
        {"ray misses", 5.0f, 2.0f, 0.0f, 0.6f, 0.0f},
        {"compressed to 0.5 at rest", 0.8f, 2.0f, 0.0f, 0.5f, 2.0f * 2.0f},
        {"compressing at 1", 0.8f, 2.0f, 1.0f, 0.5f, (2.0f + 4.4f) * 2.0f},
        {"relaxing at 0.2", 0.8f, 2.0f, -0.2f, 0.5f, (2.0f - 2.3f * 0.2f) * 2.0f},
        {"spring fully out gives no pull", 0.85f, 2.0f, -1.0f, 0.55f, 0.0f},
        {"heavy chassis", 0.8f, 10000.0f, 0.0f, 0.5f, 2.0f * 10000.0f},
    };
    for (const Case& c : cases) {
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        PSVehicleSuspension& module = Chassis(body, c.height, c.mass);
        body.mLinearVelocity = BUVector3(0.0f, -c.fallSpeed, 0.0f);
        module.FinalUpdate(kStep);
        const PSWheel& wheel = module.GetWheels()[0];
        EXPECT_NEAR(wheel.suspensionLength, c.expectLength, kTolerance) << c.name;
        // The tolerance grows with the force: the heavy chassis expects 20000 and is allowed about
        // 2 either way.
        EXPECT_NEAR(wheel.force, c.expectForce, c.expectForce * kTolerance + kTolerance) << c.name;
        // The wheel keeps the unclamped force; the limit shows only in the velocity the body
        // gains.
        const float applied = std::min(c.expectForce, fMaxSuspensionForce);
        EXPECT_NEAR(body.mLinearVelocity.y, -c.fallSpeed + applied * kStep / c.mass, kTolerance) << c.name;
        // The 1.0 merely separates the table's heights. The ray itself stops reaching the floor
        // above 0.9.
        EXPECT_EQ(wheel.touched != nullptr, c.height < 1.0f) << c.name;
    }
}

TEST_F(PSVehicleSuspensionTest, SideFrictionStopsASidewaysSlide)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    PSVehicleSuspension& module = Chassis(body, 0.8f, 2.0f);
    body.mLinearVelocity = BUVector3(3.0f, 0.0f, 0.0f);
    module.FinalUpdate(kStep);
    // j cancels the slide, then side friction 1 x step of it is applied.
    EXPECT_NEAR(body.mLinearVelocity.x, 3.0f * (1.0f - kStep), kTolerance);
}

TEST_F(PSVehicleSuspensionTest, SameWheelCountUpdatesValuesAndANewCountRebuilds)
{
    PSRigidBody body(PSRigidBody::kKindGameObjBody);
    PSVehicleSuspension& module = Chassis(body, 5.0f, 1.0f);
    const PSWheel* first = module.GetWheels();
    PSWheelData stiffer;
    stiffer.stiffness = 40.0f;
    EXPECT_EQ(module.CreateWheels(1, &stiffer), 1u);
    EXPECT_EQ(module.GetWheels(), first) << "array kept";
    EXPECT_EQ(module.GetWheels()[0].data.stiffness, 40.0f);

    const PSWheelData four[4];
    // A different count may free the old array, so the earlier pointer is not used from here on.
    EXPECT_EQ(module.CreateWheels(4, four), 4u);
    EXPECT_EQ(module.GetWheelCount(), 4u);
    EXPECT_EQ(module.GetWheels()[3].data.stiffness, 20.0f);
    module.SetParams(nullptr);
    EXPECT_EQ(module.GetWheelCount(), 0u);
    EXPECT_EQ(module.GetWheels(), nullptr);
}

TEST_F(PSVehicleSuspensionTest, OnlyABoneOfTheSkeletonIsReadAndMoved)
{
    UseResources();
    BUMatrix bone;
    bone.SetIdentity();
    bone.SetRow(3, BUVector3(1.0f, 0.3f, 2.0f));
    GO3dObj* car = Boned({bone});
    car->localMatrix.SetIdentity();
    car->localMatrix.SetRow(3, BUVector3(0.0f, 5.0f, 0.0f));
    car->UpdateFrame();
    struct Case {
        const char* name;
        int32_t bone;
        BUVector3 expectMount;
        bool moved;
    };
    const Case cases[] = {
        {"bone of the skeleton", 0, {1.0f, 0.3f, 2.0f}, true},
        {"past the skeleton", 1, {0, 0, 0}, false},
        {"negative other than none", -7, {0, 0, 0}, false},
    };
    for (const Case& c : cases) {
        const BUVector3 rest = bone.GetRow(3);
        // The first case moves the bone, so every case starts by putting it back at its rest
        // position.
        car->BoneSetLocalPos(0, nullptr, nullptr, &rest);
        PSRigidBody body(PSRigidBody::kKindGameObjBody);
        body.mpOwner = car;
        PSWheelData wheel;
        wheel.bone = c.bone;
        PSVehicleSuspension& module = Chassis(body, 5.0f, 1.0f, wheel);
        EXPECT_EQ(module.GetWheels()[0].mountPoint, c.expectMount) << c.name;
        module.FinalUpdate(kStep);
        BUMatrix local;
        // Bone 0 is read whatever index the wheel names, which shows that an index outside the
        // skeleton leaves it alone.
        ASSERT_TRUE(car->GetBoneLocalMat(0, local));
        // Raised by 0.2, then down the rest length of 0.6: the ray misses.
        EXPECT_NEAR(local.GetRow(3).y, c.moved ? 0.3f + 0.2f - 0.6f : 0.3f, kTolerance) << c.name;
        EXPECT_NEAR(local.GetRow(3).x, 1.0f, kTolerance) << c.name;
    }
}

} // namespace PSVehicleSuspensionTest_cpp
