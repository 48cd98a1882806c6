// The sphere mover over fixture worlds handed out as the environment
// primitive cache of the test's physics: floors, walls, steps, slopes and
// edges, the choice of the first triangle, two-sided walls, the step limit,
// the moving-object cache's per-frame rebuild, and the one-triangle sweep
// against analytic answers.
#include <cmath>
#include <deque>

#include <gtest/gtest.h>

#include "Gamelogic/Common/Util/FakePhysicWorld.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Common/Util/SphereMoveOnColOutputData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace SphereMoveOnColTest_cpp {

namespace {

constexpr float kEps = 1e-3f;
// Walkable is in both the collision and the support mask, solid only in the collision mask. A
// solid triangle therefore stops the sphere but cannot carry it.
constexpr uint32_t kWalkable = 0x1;
constexpr uint32_t kSolid = 0x2;
constexpr float kRadius = 0.5f;

class SphereMoveOnColTest : public FakePhysicWorld {
protected:
    void SetUp() override
    {
        FakePhysicWorld::SetUp();
        // The object cache is static, so platforms registered by one test would otherwise still be
        // there in the next.
        SphereMoveOnCol::smObjPrimCache.Init();
        // The mover has no primitives of its own, so it adds nothing that the sphere could hit.
        mMover = Object(BUVector3(0, 0, 0), {});
        mInput.object = mMover;
        mInput.radius = kRadius;
        mInput.collisionMask = kWalkable | kSolid;
        mInput.supportMask = kWalkable;
        // Matches the flat floors most tests use; a test that starts on a slope has to replace it
        // with the slope's normal.
        mInput.startNormal = BXVector3(0, 1, 0);
    }
    void TearDown() override
    {
        SphereMoveOnCol::smObjPrimCache.Init();
        FakePhysicWorld::TearDown();
    }

    PSEnvColMaterial* Material(uint32_t flags)
    {
        mMaterials.emplace_back();
        mMaterials.back().collisionFlags = flags;
        return &mMaterials.back();
    }
    // A triangle facing `facing`, listed in the environment cache.
    PSEnvColTriangle* Triangle(const BXVector3& a, const BXVector3& b, const BXVector3& c, const BXVector3& facing,
                               PSEnvColMaterial* material)
    {
        mTriangles.emplace_back();
        PSEnvColTriangle& t = mTriangles.back();
        ObjPrimCache::ComputePrimFromPoints(t, a, b, c);
        // The product of two vectors is their dot product. If the computed normal points away from
        // the wanted side, swapping b and c reverses the winding: for facing (0, 1, 0) a normal of
        // (0, -1, 0) gives -1 and the triangle is rebuilt.
        if (facing * BXVector3(t.data.plane.mNormal) < 0.0f)
            ObjPrimCache::ComputePrimFromPoints(t, a, c, b);
        t.attrib = material;
        mEnvTriangles.push_back(&t);
        return &t;
    }
    // A quad a-b-c-d as two triangles split along a-c.
    void Quad(const BXVector3& a, const BXVector3& b, const BXVector3& c, const BXVector3& d,
              const BXVector3& facing, PSEnvColMaterial* material)
    {
        // Both halves keep the a-c diagonal as a common edge, and one quad counts as two in
        // triangleCount.
        Triangle(a, b, c, facing, material);
        Triangle(a, c, d, facing, material);
    }
    // Floor at height y over x in [-5, 5], z in [z0, z1].
    void Floor(float y, float z0, float z1, PSEnvColMaterial* material)
    {
        Quad({-5, y, z0}, {5, y, z0}, {5, y, z1}, {-5, y, z1}, {0, 1, 0}, material);
    }
    // Wall across z at z, from y0 to y1, facing -z.
    void WallAcross(float z, float y0, float y1, PSEnvColMaterial* material)
    {
        Quad({-5, y0, z}, {5, y0, z}, {5, y1, z}, {-5, y1, z}, {0, 0, -1}, material);
    }

    // Only the start and the move are replaced. Options, object and start normal carry over from
    // an earlier run in the same test.
    SphereMoveOnCol_e Run(const BXVector3& start, const BXVector3& move)
    {
        mInput.startPosition = start;
        mInput.move = move;
        return SphereMoveOnCol::MoveOnCol(mInput, mOut);
    }
    void ExpectNear(const BXVector3& v, const BXVector3& expected, float eps = kEps)
    {
        EXPECT_NEAR(v.x, expected.x, eps);
        EXPECT_NEAR(v.y, expected.y, eps);
        EXPECT_NEAR(v.z, expected.z, eps);
    }

    GameObjHandle mMover;
    SphereMoveOnColInputData mInput;
    SphereMoveOnColOutputData mOut;
    // The environment list holds pointers to these triangles, and they point to the materials. A
    // deque leaves its elements in place when it grows at the end, where a vector could move them
    // and leave the pointers dangling.
    std::deque<PSEnvColMaterial> mMaterials;
    std::deque<PSEnvColTriangle> mTriangles;
};

TEST_F(SphereMoveOnColTest, AMoveAlongTheNormalGoesNowhere)
{
    Floor(0, -5, 5, Material(kWalkable));
    // Taking the part along the normal (0, 1, 0) out of the move (0, 3, 0) leaves nothing. The
    // mover reports done before it asks for the environment cache, hence no request and no
    // material.
    EXPECT_EQ(Run({0, 0.5f, 0}, {0, 3, 0}), SPHEREMOVEONCOL_DONE);
    ExpectNear(mOut.position, {0, 0.5f, 0});
    ExpectNear(mOut.direction, {0, 0, 0});
    EXPECT_EQ(mOut.fraction, 0.0f);
    EXPECT_EQ(mOut.material, nullptr);
    EXPECT_EQ(muiEnvRequests, 0u);
}

TEST_F(SphereMoveOnColTest, NoTrianglesMeansNoSupport)
{
    mInput.object = 0xFFFFFFFFu;
    // The length of (3, 4, 0) is 5, which gives the direction (0.6, 0.8, 0). Projected on the
    // start plane it would have been (1, 0, 0).
    EXPECT_EQ(Run({1, 2, 3}, {3, 4, 0}), SPHEREMOVEONCOL_NO_SUPPORT);
    ExpectNear(mOut.position, {1, 2, 3});
    ExpectNear(mOut.direction, {0.6f, 0.8f, 0}); // the move as given, not projected
    EXPECT_EQ(mOut.fraction, 0.0f);
    EXPECT_EQ(mOut.triangleCount, 0u);
}

TEST_F(SphereMoveOnColTest, ASphereAboveAFloorIsSnappedAndCrossesItInOneGo)
{
    PSEnvColMaterial* floor = Material(kWalkable);
    Floor(0, -5, 5, floor);
    // The centre starts 0.8 above the floor, 0.3 more than the radius, and is brought down to 0.5.
    // That drop is not charged to the move: x still goes the full 2 units, from -2 to 0, and the
    // fraction is 1.
    EXPECT_EQ(Run({-2, 0.8f, 1}, {2, 0, 0}), SPHEREMOVEONCOL_DONE);
    ExpectNear(mOut.position, {0, 0.5f, 1});
    ExpectNear(mOut.normal, {0, 1, 0});
    ExpectNear(mOut.direction, {1, 0, 0});
    EXPECT_NEAR(mOut.fraction, 1.0f, kEps);
    EXPECT_EQ(mOut.material, floor);
    EXPECT_EQ(mOut.triangleCount, 2u);
}

TEST_F(SphereMoveOnColTest, KeepingTheStartChoosesTheTriangleWithoutSnapping)
{
    Floor(0, -5, 5, Material(kWalkable));
    mInput.options = SphereMoveOnColInputData::kOptionKeepStart;
    // The start already touches the floor, as its height equals the radius, so the end at y = 0.5
    // needs no correction.
    EXPECT_EQ(Run({-2, 0.5f, 1}, {1, 0, 0}), SPHEREMOVEONCOL_DONE);
    ExpectNear(mOut.position, {-1, 0.5f, 1});
}

TEST_F(SphereMoveOnColTest, FirstTriangleTiesGoToTheNearerThenToTheLater)
{
    struct Case {
        const char* name;
        float firstHeight;
        float secondHeight;
        int expected; // 0 first, 1 second
    };
    // Heights within the tolerance: the higher (nearer) floor wins either way round.
    const Case cases[] = {{"exact tie", 0.0f, 0.0f, 1},
                          {"nearer first", 0.00005f, 0.0f, 0},
                          {"nearer second", 0.0f, 0.00005f, 1}};
    for (const Case& c : cases) {
        // Only the list is emptied. Triangles of earlier rounds stay in the deque but are no
        // longer seen by the mover.
        mEnvTriangles.clear();
        PSEnvColMaterial* first = Material(kWalkable);
        PSEnvColMaterial* second = Material(kWalkable);
        Triangle({-5, c.firstHeight, -5}, {5, c.firstHeight, -5}, {0, c.firstHeight, 5}, {0, 1, 0}, first);
        Triangle({-5, c.secondHeight, -5}, {5, c.secondHeight, -5}, {0, c.secondHeight, 5}, {0, 1, 0}, second);
        // The result is not checked; the material tells which floor was chosen. From y = 0.6 the
        // gaps are 0.1 and 0.09995, close enough to count as a tie that the smaller gap then
        // decides. With equal gaps the triangle listed later wins.
        Run({0, 0.6f, 0}, {0.5f, 0, 0});
        EXPECT_EQ(mOut.material, c.expected == 0 ? first : second) << c.name;
    }
}

TEST_F(SphereMoveOnColTest, ATwoSidedWallAboveTheStartFacesThePointBehindIt)
{
    Floor(0, -5, 5, Material(kWalkable));
    // Facing +z, away from the sphere that starts at z = 0 moving +z.
    PSEnvColTriangle* wall = Triangle({-2, 1, 3}, {2, 1, 3}, {0, 3, 3}, {0, 0, 1}, Material(kSolid));
    // Triangle returns the stored triangle, so the flag reaches the same object the environment
    // list points to.
    wall->data.flags |= PSEnvColTriangleData::kFlagTwoSided;
    Run({0, 0.5f, 0}, {0, 0, 1});
    EXPECT_NEAR(wall->data.plane.mNormal.z, -1.0f, kEps);
    // The mover turns the stored plane itself, so the change can be read from the triangle after
    // the run. With normal (0, 0, -1), a point at z = 3 gives -3 + mD = 0, so mD is 3.
    EXPECT_NEAR(wall->data.plane.mD, 3.0f, kEps);
    // A two-sided floor seen from below is turned up.
    PSEnvColTriangle* under = Triangle({-5, -1, -5}, {5, -1, -5}, {0, -1, 5}, {0, -1, 0}, Material(kSolid));
    under->data.flags |= PSEnvColTriangleData::kFlagTwoSided;
    Run({0, 0.5f, 0}, {0, 0, 1});
    EXPECT_NEAR(under->data.plane.mNormal.y, 1.0f, kEps);
}

TEST_F(SphereMoveOnColTest, RollsOverAConvexEdgeOntoTheFaceBelow)
{
    PSEnvColMaterial* top = Material(kWalkable);
    PSEnvColMaterial* front = Material(kWalkable);
    Floor(0, -5, 0, top);
    Quad({-5, 0, 0}, {5, 0, 0}, {5, -5, 0}, {-5, -5, 0}, {0, 0, 1}, front);
    EXPECT_EQ(Run({0, 0.5f, -1}, {0, 0, 3}), SPHEREMOVEONCOL_DONE);
    EXPECT_NEAR(mOut.fraction, 1.0f, kEps);
    EXPECT_EQ(mOut.material, front);
    ExpectNear(mOut.normal, {0, 0, 1});
    ExpectNear(mOut.direction, {0, -1, 0});
    EXPECT_NEAR(mOut.position.z, 0.5f, kEps);
    // One unit on top, then the roll in six chords of 15 degrees each, then straight down the rest.
    const float chords = 6 * 2 * kRadius * std::sin(7.5f * 3.14159265f / 180.0f);
    // Each chord is 2 * 0.5 * sin(7.5 degrees), about 0.1305, and six make 0.783. The roll ends
    // with the centre level with the edge at y = 0, so the remaining 3 - 1 - 0.783 = 1.217 is the
    // final depth.
    EXPECT_NEAR(mOut.position.y, -(3.0f - 1.0f - chords), kEps);
}

TEST_F(SphereMoveOnColTest, RunsDownASlopeOntoTheFloor)
{
    PSEnvColMaterial* slope = Material(kWalkable);
    PSEnvColMaterial* floor = Material(kWalkable);
    // Falls 2 over 4 towards +z, meeting the floor at z = 0.
    Quad({-5, 2, -4}, {5, 2, -4}, {5, 0, 0}, {-5, 0, 0}, {0, 2, 1}, slope);
    Floor(0, 0, 5, floor);
    const BXVector3 normal = BXVector3(0, 2, 1) * (1.0f / std::sqrt(5.0f));
    // The move (0, -2, 4) lies in the slope's plane: its product with (0, 2, 1) is -4 + 4 = 0.
    // With this start normal it therefore keeps its full length, whereas an upward normal would
    // cut it to (0, 0, 4).
    mInput.startNormal = normal;
    const BXVector3 start = BXVector3(0, 1, -2) + normal * kRadius;
    EXPECT_EQ(Run(start, BXVector3(0, -1, 2) * 2.0f), SPHEREMOVEONCOL_DONE);
    EXPECT_EQ(mOut.material, floor);
    ExpectNear(mOut.normal, {0, 1, 0});
    EXPECT_NEAR(mOut.position.y, kRadius, kEps);
    // The slope is left after about 2.24 of the 4.47 units, so the rest must carry the sphere onto
    // the floor, past z = 0.
    EXPECT_GT(mOut.position.z, 0.0f);
    ExpectNear(mOut.direction, {0, 0, 1});
}

TEST_F(SphereMoveOnColTest, SlidesAlongAWallItCannotStandOn)
{
    Floor(0, -5, 5, Material(kWalkable));
    // Wall at x = 2 facing -x.
    Quad({2, 0, -5}, {2, 0, 5}, {2, 3, 5}, {2, 3, -5}, {-1, 0, 0}, Material(kSolid));
    // The sphere touches the wall at x = 2 - 0.5 = 1.5, halfway through the move and at z = 1.5.
    // What is left runs along the wall, so z must grow beyond 1.5, and the result is sliding, not
    // done.
    EXPECT_EQ(Run({0, 0.5f, 0}, {3, 0, 3}), SPHEREMOVEONCOL_SLIDING);
    EXPECT_NEAR(mOut.position.x, 1.5f, 0.01f);
    EXPECT_NEAR(mOut.position.y, 0.5f, 0.01f);
    EXPECT_GT(mOut.position.z, 1.5f);
    EXPECT_GT(mOut.direction.z, 0.99f);
}

TEST_F(SphereMoveOnColTest, StopsInACornerOfWallsFacingEachOther)
{
    Floor(0, -5, 5, Material(kWalkable));
    PSEnvColMaterial* solid = Material(kSolid);
    // A narrow wedge closing at (0, z = 3): normals (-0.9, 0, -0.44) and (0.9, 0, -0.44).
    Quad({0, 0, 3}, {2.2f, 0, -1.5f}, {2.2f, 3, -1.5f}, {0, 3, 3}, {-0.9f, 0, -0.44f}, solid);
    Quad({0, 0, 3}, {-2.2f, 0, -1.5f}, {-2.2f, 3, -1.5f}, {0, 3, 3}, {0.9f, 0, -0.44f}, solid);
    // Starting at x = 0.2 breaks the symmetry between the walls. A sphere touching both has its
    // centre about 1.14 short of the tip, near z = 1.86, because the half angle's sine is 2.2 /
    // 5.01 = 0.44 and 0.5 / 0.44 is about 1.14. The checks ask only for less than 3.
    EXPECT_EQ(Run({0.2f, 0.5f, 0}, {0, 0, 5}), SPHEREMOVEONCOL_BLOCKED);
    EXPECT_LT(mOut.position.z, 3.0f);
    EXPECT_LT(mOut.fraction, 1.0f);
}

TEST_F(SphereMoveOnColTest, ClimbsAStepBelowItsRadiusAndIsBlockedByAHigherOne)
{
    struct Case {
        float height;
        SphereMoveOnCol_e result;
    };
    // One step lies below the radius of 0.5 and one above it. The second also lies above the
    // sphere's centre, so the riser's face is met head-on.
    const Case cases[] = {{0.3f, SPHEREMOVEONCOL_DONE}, {0.8f, SPHEREMOVEONCOL_BLOCKED}};
    for (const Case& c : cases) {
        mEnvTriangles.clear();
        PSEnvColMaterial* lower = Material(kWalkable);
        PSEnvColMaterial* upper = Material(kWalkable);
        Floor(0, -5, 2, lower);
        Floor(c.height, 2, 8, upper);
        // The riser stops just under the top's edge, so that the edge is met first.
        WallAcross(2, 0, c.height - 0.01f, Material(kSolid));
        // For the 0.3 step the centre is 0.2 above the top's edge and touches it at z = 2 -
        // sqrt(0.25 - 0.04), about 1.542. The riser's own upper edge at 0.29 would be met only at
        // about 1.546.
        const SphereMoveOnCol_e result = Run({0, 0.5f, 0}, {0, 0, 4});
        EXPECT_EQ(result, c.result) << c.height;
        if (c.result == SPHEREMOVEONCOL_DONE) {
            EXPECT_EQ(mOut.material, upper);
            EXPECT_NEAR(mOut.position.y, c.height + kRadius, kEps);
            EXPECT_GT(mOut.position.z, 2.0f);
        } else {
            // A blocked sphere still reports the floor it stands on, not the riser that stopped
            // it.
            EXPECT_EQ(mOut.material, lower);
            EXPECT_NEAR(mOut.position.z, 1.5f, kEps);
        }
    }
}

TEST_F(SphereMoveOnColTest, ClimbsAWallItMayStandOn)
{
    Floor(0, -5, 2, Material(kWalkable));
    PSEnvColMaterial* wall = Material(kWalkable);
    WallAcross(2, 0, 5, wall);
    // Because the wall is in the support mask, the move turns up its face where a solid wall would
    // block it. Reaching z = 1.5 uses half of the 3 units and the rest goes into height.
    EXPECT_EQ(Run({0, 0.5f, 0}, {0, 0, 3}), SPHEREMOVEONCOL_DONE);
    EXPECT_EQ(mOut.material, wall);
    ExpectNear(mOut.normal, {0, 0, -1});
    ExpectNear(mOut.direction, {0, 1, 0});
    EXPECT_NEAR(mOut.position.z, 1.5f, kEps);
    EXPECT_GT(mOut.position.y, 1.0f);
}

TEST_F(SphereMoveOnColTest, AMoveNeedingMoreThanTheStepLimitStopsShort)
{
    PSEnvColMaterial* floor = Material(kWalkable);
    // Coplanar strips 0.1 wide: every strip edge ends a step.
    for (int i = 0; i < 100; ++i)
        Floor(0, -0.5f + 0.1f * i, -0.4f + 0.1f * i, floor);
    // The strips reach from z = -0.5 to 9.5, so the floor does not run out before z = 8; the
    // roughly 80 edges on the way exhaust the steps. The result is still done, so only a fraction
    // below 1 tells a caller that the move was cut short.
    EXPECT_EQ(Run({0, 0.5f, 0}, {0, 0, 8}), SPHEREMOVEONCOL_DONE);
    EXPECT_LT(mOut.fraction, 1.0f);
    EXPECT_GT(mOut.fraction, 0.0f);
    EXPECT_NEAR(mOut.position.y, 0.5f, kEps);
}

TEST_F(SphereMoveOnColTest, TheObjectCacheIsRebuiltOncePerFrame)
{
    Prim box;
    // These are half extents: the centre at -0.5 plus 0.5 puts the top at y = 0, where a resting
    // sphere has its centre at 0.5.
    box.dim = BUVector3(5, 0.5f, 5);
    box.transform = Translation(0, -0.5f, 0);
    const GameObjHandle platform = Object(BUVector3(0, -0.5f, 0), {box});
    SphereMoveOnCol::smObjPrimCache.Register(platform, kWalkable, 1);
    mInput.object = 0xFFFFFFFFu;

    EXPECT_EQ(Run({0, 0.5f, 0}, {1, 0, 0}), SPHEREMOVEONCOL_DONE);
    EXPECT_EQ(mOut.triangleCount, 2u);
    EXPECT_NEAR(mOut.position.y, 0.5f, kEps);
    // The platform rises; the frame's triangles stay as they were built.
    mBodies[platform].prims[0].transform = Translation(0, 0.5f, 0);
    // The top is now at y = 1, yet within the same frame the sphere is still set down on the old
    // one and ends at 0.5.
    EXPECT_EQ(Run({0, 1, 0}, {1, 0, 0}), SPHEREMOVEONCOL_DONE);
    EXPECT_NEAR(mOut.position.y, 0.5f, kEps);
    // A new frame number is what makes the next run rebuild the triangles; the centre then rests
    // at 1 + 0.5.
    ++muiFrame;
    EXPECT_EQ(Run({0, 1, 0}, {1, 0, 0}), SPHEREMOVEONCOL_DONE);
    EXPECT_NEAR(mOut.position.y, 1.5f, kEps);
    EXPECT_EQ(SphereMoveOnCol::smObjPrimCache.GetLastFrame(), muiFrame);
}

TEST_F(SphereMoveOnColTest, ConvertedPrimitivesAreUsedOnlyWhenAskedFor)
{
    mConverted.emplace_back();
    // The points go in directly, without the Triangle helper, so their order alone must make the
    // normal point up.
    ObjPrimCache::ComputePrimFromPoints(mConverted.back(), {-5, 0, -5}, {0, 0, 5}, {5, 0, -5});
    mConverted.back().attrib = Material(kWalkable);
    // The environment list is empty and the option is not set, so the converted floor must go
    // unnoticed and nothing carries the sphere.
    EXPECT_EQ(Run({0, 0.5f, 0}, {1, 0, 0}), SPHEREMOVEONCOL_NO_SUPPORT);
    mInput.options = SphereMoveOnColInputData::kOptionConvertPrims;
    EXPECT_EQ(Run({0, 0.5f, 0}, {1, 0, 0}), SPHEREMOVEONCOL_DONE);
    EXPECT_EQ(mOut.triangleCount, 1u);
}

// Needs no fixture, since the sweep is static and works only from its arguments.
TEST(SphereMoveOnColSweepTest, CheckCollisionAgainstOneTriangle)
{
    PSEnvColTriangle t;
    // Floor triangle at y = 0 with vertices (-2, 0, -2), (2, 0, -2), (0, 0, 2), facing +y.
    ObjPrimCache::ComputePrimFromPoints(t, {-2, 0, -2}, {0, 0, 2}, {2, 0, -2});
    // The expected values below assume an upward face, so a wrong winding ends the test here and
    // does not show up as many odd failures.
    ASSERT_NEAR(t.data.plane.mNormal.y, 1.0f, kEps);
    struct Case {
        const char* name;
        BXVector3 start;
        BXVector3 direction;
        bool hit;
        float distance;
        BXVector3 contact;
    };
    // At a height of 0.3 the sphere reaches sqrt(0.16) = 0.4 ahead of its centre. The edge is 2
    // away from z = -4, so contact comes after 1.6.
    const float edgeTouch = 2.0f - std::sqrt(0.25f - 0.09f); // centre 0.3 above the far edge line z = -2
    // A face hit is the height less the radius, divided by the sinking speed: 3 - 0.5 = 2.5
    // straight down, and (1.5 - 0.5) / 0.6 = 1.667 at a slant. The drop from 9 would need 8.5,
    // more than the limit of 5. A sphere already touching the face counts as a hit only if it
    // moves into it, so moving away or along is a miss.
    const Case cases[] = {
        {"face", {0, 3, 0}, {0, -1, 0}, true, 2.5f, {0, 0, 0}},
        {"face at a slant", {0, 1.5f, -1}, {0, -0.6f, 0.8f}, true, 1.0f / 0.6f, {0, 0, 1.0f / 0.6f * 0.8f - 1}},
        {"edge", {0, 0.3f, -4}, {0, 0, 1}, true, edgeTouch, {0, 0, -2}},
        {"vertex", {-4, 0, -2}, {1, 0, 0}, true, 1.5f, {-2, 0, -2}},
        {"touching and moving away", {0, 0.5f, 0}, {0, 1, 0}, false, 0, {}},
        {"touching and moving along", {0, 0.5f, 0}, {1, 0, 0}, false, 0, {}},
        {"beyond the limit", {0, 9, 0}, {0, -1, 0}, false, 0, {}},
        {"passing beside", {4, 0.3f, -4}, {0, 0, 1}, false, 0, {}},
        {"behind moving away", {0, -0.2f, 0}, {0, -1, 0}, false, 0, {}},
    };
    for (const Case& c : cases) {
        float distance = -1.0f;
        BXVector3 contact;
        // The last two numbers passed in are the radius, 0.5, and the longest distance to search,
        // 5.
        const bool hit = SphereMoveOnCol::CheckCollision(t.data, c.start, c.direction, 0.5f, 5.0f, distance, contact);
        EXPECT_EQ(hit, c.hit) << c.name;
        // Distance and contact are compared only when a hit was both expected and found, as the
        // table has no meaningful values for a miss.
        if (!hit || !c.hit)
            continue;
        EXPECT_NEAR(distance, c.distance, kEps) << c.name;
        EXPECT_NEAR(contact.x, c.contact.x, kEps) << c.name;
        EXPECT_NEAR(contact.y, c.contact.y, kEps) << c.name;
        EXPECT_NEAR(contact.z, c.contact.z, kEps) << c.name;
    }
}

} // namespace

} // namespace SphereMoveOnColTest_cpp
