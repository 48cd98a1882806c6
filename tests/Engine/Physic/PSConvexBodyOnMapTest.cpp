// Whole steps of a convex body dropped on a two-triangle collision map
// floor: a box and a cube hull of the same size both come to rest on it.
#include <gtest/gtest.h>

#include <memory>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "PSCollisionMapFixture.h"
#include "PSHullFixture.h"
#include "PSWorldSolid.h"

namespace PSConvexBodyOnMapTest_cpp {

namespace {

constexpr float kStep = PSPhysicMgr::kDefaultStepLength;
constexpr uint32_t kFloorFlags = 0x1;
constexpr float kHalf = 0.5f;
// A solid cube of side 1 and mass 1 has m(a² + b²)/12 = (1 + 1)/12 = 1/6 about each axis. It goes
// with kHalf and the 1.0f passed to the solid, so change them together.
constexpr float kCubeInertia = 1.0f / 6.0f;
constexpr float kDropHeight = 2.0f;
// Three seconds: long enough to fall and settle.
constexpr unsigned kStepsToSettle = 180;
// How far from lying on its face a settled cube may be.
constexpr float kRestTolerance = 0.05f;

// Puts a registered floor map into the base fixture's physics manager. The map is owned here,
// while the manager is handed a plain pointer.
class PSConvexBodyOnMapTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        // The comma expression turns the call into an initialiser, so the pool is set up once per
        // process however many tests use the fixture.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        GOGameObjPhysicFixture::SetUp();
        ASSERT_TRUE(mPhysics->Init());
        using PSCollisionMapFixture::Triangle;
        romwriter::CollisionMap floor;
        floor.materials.resize(1);
        floor.materials[0].collisionFlags = kFloorFlags;
        // The two triangles wind to face +y and form a 20 x 20 square at y = 0. They share the
        // diagonal through the origin, so a body dropped at x = z = 0 lands across both.
        floor.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}, 0));
        floor.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}, 0));
        mMap = PSCollisionMapFixture::Load(floor);
        mPhysics->Register(mMap.get());
    }
    void TearDown() override
    {
        // The map is unregistered before it is freed, and before the base fixture tears down, so
        // the manager is not left with a dangling pointer.
        mPhysics->Unregister(mMap.get());
        mMap.reset();
        GOGameObjPhysicFixture::TearDown();
    }

    std::unique_ptr<PSCollisionMap> mMap;
};

unsigned EnvContacts(const PSRigidBody& body)
{
    unsigned n = 0;
    // Slots may be null, and those count as zero contacts.
    for (const PSManifold* manifold : body.mpEnvManifolds)
        n += manifold != nullptr ? manifold->GetNumContacts() : 0;
    return n;
}

} // namespace

TEST_F(PSConvexBodyOnMapTest, DroppedCubeComesToRestOnTheFloor)
{
    PSHullFixture::StoredHull hull(PSHullFixture::BoxVertices(BUVector3(kHalf, kHalf, kHalf)),
                                   PSHullFixture::BoxFaces());
    romwriter::ColVolume box;
    box.kind = romwriter::kShapeBox;
    box.values = {kHalf, kHalf, kHalf};
    box.collisionMask = kFloorFlags;
    romwriter::ColVolume cubeHull;
    cubeHull.kind = romwriter::kShapeHull;
    // The hull bytes are copied into the volume.
    cubeHull.hull.assign(hull.Bytes(), hull.Bytes() + hull.Size());
    cubeHull.collisionMask = kFloorFlags;
    struct Case {
        const char* name;
        const romwriter::ColVolume& volume;
    };
    const Case cases[] = {{"box", box}, {"cube hull", cubeHull}};
    for (const Case& c : cases) {
        const BUVector3 inertia(kCubeInertia, kCubeInertia, kCubeInertia);
        // A new solid for each shape means the second drop starts from the same state as the
        // first.
        PSWorldSolid solid(Listed(), *mPhysics, c.volume, BUVector3(0.0f, kDropHeight, 0.0f), 1.0f, inertia);
        for (unsigned i = 0; i < kStepsToSettle; ++i) {
            mPhysics->Update(kStep, 1.0f);
            solid.Follow();
        }
        // Lying on a face puts the centre at 0.5. A cube standing on an edge would be at about
        // 0.71, and one that fell through would be below zero, both outside the 0.05 allowed.
        EXPECT_NEAR(solid.Position().y, kHalf, kRestTolerance) << c.name;
        // The height alone could be met in passing; contacts show that the floor is holding the
        // body.
        EXPECT_GT(EnvContacts(solid.body), 0u) << c.name;
    }
}

} // namespace PSConvexBodyOnMapTest_cpp
