// The sphere mover in a world built through the engine: collision maps
// written by the package writer and loaded into the physics manager, the
// moving object a game object with an engine body whose environment
// primitive cache the engine's physics family fills. A sphere runs down a
// slope onto the floor, slides along a wall, climbs a step within its
// radius and is blocked by a higher one; the body's cache keeps its
// triangles until a collision map leaves the world.
#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/GameObj/GOGameObjPhysicFixture.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSCollisionMapFixture.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSWorldSolid.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Common/Util/SphereMoveOnColOutputData.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "support/writer/CollisionMapWriter.h"

namespace SphereMoveOnColEngineWorldTest_cpp {

namespace {

using romwriter::Vec3;

constexpr float kEps = 1e-3f;
constexpr float kRadius = 0.5f;
// Material collision flags: what the sphere stands on, what only stops it,
// and a mark that tells two walkable materials apart.
constexpr uint32_t kWalkable = 0x1;
constexpr uint32_t kSolid = 0x2;
constexpr uint32_t kMarked = 0x4;
// The mover's cache reaches this far beyond its body, over the whole scene.
constexpr float kGatherRadius = 12.0f;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A collision map of quads, each given by its corners in turn and the side
// it faces; the writer's front side is (v0 - v1) x (v0 - v2).
class MapBuilder {
public:
    uint32_t Material(uint32_t collisionFlags)
    {
        romwriter::CollisionMaterial material;
        material.crc = static_cast<uint32_t>(mMap.materials.size()) + 1;
        material.collisionFlags = collisionFlags;
        mMap.materials.push_back(material);
        return static_cast<uint32_t>(mMap.materials.size()) - 1;
    }
    MapBuilder& Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const Vec3& facing, uint32_t material)
    {
        Triangle(a, b, c, facing, material);
        Triangle(a, c, d, facing, material);
        return *this;
    }
    // A floor at height y over x in [-5, 5], z in [z0, z1].
    MapBuilder& Floor(float y, float z0, float z1, uint32_t material)
    {
        return Quad({-5, y, z0}, {5, y, z0}, {5, y, z1}, {-5, y, z1}, {0, 1, 0}, material);
    }
    // A wall across z at z from y0 to y1, facing -z.
    MapBuilder& WallAcross(float z, float y0, float y1, uint32_t material)
    {
        return Quad({-5, y0, z}, {5, y0, z}, {5, y1, z}, {-5, y1, z}, {0, 0, -1}, material);
    }
    const romwriter::CollisionMap& Get() const { return mMap; }

private:
    void Triangle(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& facing, uint32_t material)
    {
        romwriter::CollisionTriangle triangle;
        triangle.material = material;
        const bool front = Dot(Cross(Sub(a, b), Sub(a, c)), facing) > 0.0f;
        triangle.vertices = front ? std::array<Vec3, 3>{a, b, c} : std::array<Vec3, 3>{a, c, b};
        mMap.triangles.push_back(triangle);
    }

    romwriter::CollisionMap mMap;
};

class SphereMoveOnColEngineWorldTest : public GOGameObjPhysicFixture {
protected:
    void SetUp() override
    {
        GOGameObjPhysicFixture::SetUp();
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        ASSERT_TRUE(mPhysics->Init());
        mPhysicFamily.Init();
        mPhysic = *mPhysicFamily.GetAPI();
        mPreviousPhysic = gpAPIPhysic;
        gpAPIPhysic = &mPhysic;
        mEngineFamily.Init();
        mEngine = *mEngineFamily.GetAPI();
        mPreviousEngine = gpAPIEngine;
        gpAPIEngine = &mEngine;
        SphereMoveOnCol::smObjPrimCache.Init();

        romwriter::ColVolume sphere;
        sphere.values = {kRadius};
        GOGameObj* mover = Listed();
        mMover = std::make_unique<PSWorldSolid>(mover, *mPhysics, sphere, BUVector3(0, kRadius, 0), 0.0f,
                                                BUVector3(1, 1, 1));
        // The object answers for the body while the test holds it.
        mover->physicBody = &mMover->body;
        mpMoverObject = mover;
        mInput.object = mover->GetHandle();
        gpAPIPhysic->ColPrimAddExtraRadiusToCacheBSphere(mInput.object, nullptr, kGatherRadius);
        mInput.radius = kRadius;
        mInput.collisionMask = kWalkable | kSolid;
        mInput.supportMask = kWalkable;
        mInput.startNormal = BXVector3(0, 1, 0);
    }

    void TearDown() override
    {
        if (mpMoverObject != nullptr)
            mpMoverObject->physicBody = nullptr;
        mMover.reset();
        for (auto& map : mMaps)
            mPhysics->Unregister(map.get());
        mMaps.clear();
        SphereMoveOnCol::smObjPrimCache.Init();
        gpAPIPhysic = mPreviousPhysic;
        gpAPIEngine = mPreviousEngine;
        GOGameObjPhysicFixture::TearDown();
    }

    // The map is loaded and joins the physics world.
    PSCollisionMap* AddMap(const MapBuilder& builder)
    {
        mMaps.push_back(PSCollisionMapFixture::Load(builder.Get()));
        mPhysics->Register(mMaps.back().get());
        return mMaps.back().get();
    }

    SphereMoveOnCol_e Run(const BXVector3& start, const BXVector3& move)
    {
        mInput.startPosition = start;
        mInput.move = move;
        return SphereMoveOnCol::MoveOnCol(mInput, mOut);
    }

    uint32_t MaterialFlags() const { return mOut.material != nullptr ? mOut.material->collisionFlags : 0u; }

    void ExpectNear(const BXVector3& v, const BXVector3& expected)
    {
        EXPECT_NEAR(v.x, expected.x, kEps);
        EXPECT_NEAR(v.y, expected.y, kEps);
        EXPECT_NEAR(v.z, expected.z, kEps);
    }

    std::unique_ptr<PSWorldSolid> mMover;
    GOGameObj* mpMoverObject = nullptr;
    std::vector<std::unique_ptr<PSCollisionMap>> mMaps;
    SphereMoveOnColInputData mInput;
    SphereMoveOnColOutputData mOut;

private:
    GLAPIPhysic mPhysicFamily;
    APIPhysic mPhysic;
    APIPhysic* mPreviousPhysic = nullptr;
    GLAPIEngine mEngineFamily;
    APIEngine mEngine;
    APIEngine* mPreviousEngine = nullptr;
};

TEST_F(SphereMoveOnColEngineWorldTest, RunsDownASlopeOntoTheFloor)
{
    MapBuilder map;
    const uint32_t slope = map.Material(kWalkable);
    const uint32_t floor = map.Material(kWalkable | kMarked);
    // Falls 2 over 4 towards +z, meeting the floor at z = 0.
    map.Quad({-5, 2, -4}, {5, 2, -4}, {5, 0, 0}, {-5, 0, 0}, {0, 2, 1}, slope).Floor(0, 0, 5, floor);
    AddMap(map);
    const BXVector3 normal = BXVector3(0, 2, 1) * (1.0f / std::sqrt(5.0f));
    mInput.startNormal = normal;
    EXPECT_EQ(Run(BXVector3(0, 1, -2) + normal * kRadius, BXVector3(0, -1, 2) * 2.0f), SPHEREMOVEONCOL_DONE);
    EXPECT_EQ(MaterialFlags(), kWalkable | kMarked);
    ExpectNear(mOut.normal, {0, 1, 0});
    EXPECT_NEAR(mOut.position.y, kRadius, kEps);
    EXPECT_GT(mOut.position.z, 0.0f);
    ExpectNear(mOut.direction, {0, 0, 1});
}

TEST_F(SphereMoveOnColEngineWorldTest, SlidesAlongAWallItCannotStandOn)
{
    MapBuilder map;
    const uint32_t floor = map.Material(kWalkable);
    const uint32_t wall = map.Material(kSolid);
    // Wall at x = 2 facing -x.
    map.Floor(0, -5, 5, floor).Quad({2, 0, -5}, {2, 0, 5}, {2, 3, 5}, {2, 3, -5}, {-1, 0, 0}, wall);
    AddMap(map);
    EXPECT_EQ(Run({0, kRadius, 0}, {3, 0, 3}), SPHEREMOVEONCOL_SLIDING);
    EXPECT_NEAR(mOut.position.x, 2.0f - kRadius, 0.01f);
    EXPECT_NEAR(mOut.position.y, kRadius, 0.01f);
    EXPECT_GT(mOut.position.z, 1.5f);
    EXPECT_GT(mOut.direction.z, 0.99f);
}

TEST_F(SphereMoveOnColEngineWorldTest, ClimbsAStepBelowItsRadiusAndIsBlockedByAHigherOne)
{
    struct Case {
        float height;
        SphereMoveOnCol_e result;
    };
    const Case cases[] = {{0.3f, SPHEREMOVEONCOL_DONE}, {0.8f, SPHEREMOVEONCOL_BLOCKED}};
    for (const Case& c : cases) {
        for (auto& map : mMaps)
            mPhysics->Unregister(map.get());
        MapBuilder map;
        const uint32_t lower = map.Material(kWalkable);
        const uint32_t upper = map.Material(kWalkable | kMarked);
        const uint32_t riser = map.Material(kSolid);
        // The riser stops just under the top's edge, so that the edge is met first.
        map.Floor(0, -5, 2, lower).Floor(c.height, 2, 8, upper).WallAcross(2, 0, c.height - 0.01f, riser);
        AddMap(map);
        EXPECT_EQ(Run({0, kRadius, 0}, {0, 0, 4}), c.result) << c.height;
        if (c.result == SPHEREMOVEONCOL_DONE) {
            EXPECT_EQ(MaterialFlags(), kWalkable | kMarked) << c.height;
            EXPECT_NEAR(mOut.position.y, c.height + kRadius, kEps) << c.height;
            EXPECT_GT(mOut.position.z, 2.0f) << c.height;
        } else {
            EXPECT_EQ(MaterialFlags(), kWalkable) << c.height;
            EXPECT_NEAR(mOut.position.z, 2.0f - kRadius, kEps) << c.height;
        }
    }
}

// A map that joins the world does not refill the body's cache: the move
// still sees the old triangles. Once a map leaves, the next move refills
// it and sees the world as it now is.
TEST_F(SphereMoveOnColEngineWorldTest, TheBodysCacheKeepsItsTrianglesUntilAMapLeavesTheWorld)
{
    MapBuilder floorMap;
    floorMap.Floor(0, -5, 8, floorMap.Material(kWalkable));
    AddMap(floorMap);
    MapBuilder farWallMap;
    farWallMap.WallAcross(4, 0, 3, farWallMap.Material(kSolid));
    PSCollisionMap* farWall = AddMap(farWallMap);

    const BXVector3 start(0, kRadius, 0);
    const BXVector3 move(0, 0, 6);
    EXPECT_EQ(Run(start, move), SPHEREMOVEONCOL_BLOCKED);
    EXPECT_NEAR(mOut.position.z, 4.0f - kRadius, kEps);
    const uint32_t triangles = mOut.triangleCount;
    EXPECT_EQ(triangles, 4u);

    MapBuilder nearWallMap;
    nearWallMap.WallAcross(2, 0, 3, nearWallMap.Material(kSolid));
    AddMap(nearWallMap);
    EXPECT_EQ(Run(start, move), SPHEREMOVEONCOL_BLOCKED);
    EXPECT_EQ(mOut.triangleCount, triangles);
    EXPECT_NEAR(mOut.position.z, 4.0f - kRadius, kEps) << "the near wall is not in the kept cache";

    mPhysics->Unregister(farWall);
    EXPECT_EQ(Run(start, move), SPHEREMOVEONCOL_BLOCKED);
    EXPECT_EQ(mOut.triangleCount, triangles);
    EXPECT_NEAR(mOut.position.z, 2.0f - kRadius, kEps) << "the refilled cache holds the near wall only";
}

} // namespace

} // namespace SphereMoveOnColEngineWorldTest_cpp
