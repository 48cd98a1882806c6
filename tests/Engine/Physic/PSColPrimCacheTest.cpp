/*
 * Checks a cache of the collision triangles and primitives near a sphere against one small map
 * with known answers. The fixture builds that map, registers it with a physics manager and
 * publishes the manager through a global pointer before each test body runs. The tests then fill
 * caches through Update and look at three things: when a fill is repeated, what it holds, and what
 * rays through it hit. The last test derives a smaller cache from a filled parent, which has to
 * stay alive while its primitive array is borrowed.
 */
#include <gtest/gtest.h>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSColPrimCache.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSShape.h"
#include "PSCollisionMapFixture.h"

namespace PSColPrimCacheTest_cpp {

using namespace PSCollisionMapFixture;
using romwriter::CollisionMap;

namespace {

// A floor of two triangles at y = 0 and a box primitive placed twice by
// instances at x = -6 and x = 6.
CollisionMap Floor()
{
    CollisionMap map;
    map.materials.push_back({});
    // The triangles share the diagonal x = z: triangle 0 covers z >= x and triangle 1 covers z <=
    // x. The ray and sub-cache tests pick their points by this split, so changing the vertices
    // changes which triangle they expect.
    map.triangles.push_back(Triangle({-10, 0, -10}, {-10, 0, 10}, {10, 0, 10}));
    map.triangles.push_back(Triangle({-10, 0, -10}, {10, 0, 10}, {10, 0, -10}));
    romwriter::CollisionShape box;
    box.kind = romwriter::kShapeBox;
    box.values = {1, 1, 1};
    box.transform = romwriter::Translation({0, 1, 0});
    map.shapes = {box};
    // Both corners of the primitive's own bounds lie at 1e30, far from every sphere used here. The
    // box is therefore expected only through its instances, and the fill test wants a plainCount
    // of 0.
    map.prims = {{0, 0, {1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 1e30f}}};
    map.instanceLists = {{0}};
    // The bounds are written by hand and must follow the shape: a box reaching 1 each way from
    // (-6, 1, 0) spans -7 to -5, 0 to 2 and -1 to 1.
    map.instances = {{romwriter::Translation({-6, 0, 0}), 0, {-7, 0, -1}, {-5, 2, 1}},
                     {romwriter::Translation({6, 0, 0}), 0, {5, 0, -1}, {7, 2, 1}}};
    return map;
}

class PSColPrimCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A function-local static runs its initialiser once per process, so the node pool is set
        // up for the first test and not again. The comma expression turns the call into a value
        // the static can hold.
        static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
        (void)sNodePool;
        gpPhysicMgrPtr = &mPhysics;
        mMap = Load(Floor());
        mPhysics.Register(mMap.get());
    }
    void TearDown() override
    {
        // Unregistering comes first, while the map still exists: members are destroyed in reverse
        // order after TearDown, so mMap goes before mPhysics.
        mPhysics.Unregister(mMap.get());
        gpPhysicMgrPtr = nullptr;
    }

    PSPhysicMgr mPhysics;
    std::unique_ptr<PSCollisionMap> mMap;
};

} // namespace

TEST_F(PSColPrimCacheTest, ReusesTheCacheOnlyWhileTheSphereStaysInside)
{
    struct Step {
        const char* name;
        BUVector3 centre;
        float radius;
        uint32_t mask;
        bool reset;
        bool mapLeaves;
        bool refills;
    };
    // The rows run in order on one cache, so each depends on the fills before it. The expectations
    // fit a fill that reaches 0.5 beyond the radius asked for: after 1.0, a radius of 1.4 is kept
    // and 1.6 refills. That fill reaches 2.1, and asking for exactly 2.1 refills again.
    const Step steps[] = {
        {"first fill", {0, 1, 0}, 1.0f, 0x1, false, false, true},
        {"same sphere", {0, 1, 0}, 1.0f, 0x1, false, false, false},
        {"after Reset", {0, 1, 0}, 1.0f, 0x1, true, false, true},
        {"0.4 larger", {0, 1, 0}, 1.4f, 0x1, false, false, false},
        {"0.6 larger", {0, 1, 0}, 1.6f, 0x1, false, false, true},
        {"radius equal to the cached one", {0, 1, 0}, 2.1f, 0x1, false, false, true},
        {"moved a little", {0.1f, 1, 0}, 2.0f, 0x1, false, false, false},
        {"mask change", {0.1f, 1, 0}, 2.0f, 0x3, false, false, true},
        {"a map left the world", {0.1f, 1, 0}, 2.0f, 0x3, false, true, true},
    };
    PSColPrimCache cache;
    for (const Step& step : steps) {
        if (step.reset)
            cache.Reset();
        if (step.mapLeaves) {
            // The set of registered maps ends up as it was, yet a refill is expected, so coming
            // and going alone must invalidate the cache.
            PSCollisionMap other;
            mPhysics.Register(&other);
            mPhysics.Unregister(&other);
        }
        // A refill rewrites the triangle array; a kept cache leaves the mark.
        PSEnvColTriangle* saved = nullptr;
        if (cache.IsValid() && cache.triangleCount > 0) {
            saved = cache.triangles[0];
            cache.triangles[0] = nullptr;
        }
        cache.Update(step.centre, step.radius, nullptr, step.mask);
        // With no entry to mark, saved stays null and the step counts as a refill, as on the first
        // row.
        const bool refilled = saved == nullptr || cache.triangles[0] != nullptr;
        // The entry is put back because the next step would otherwise read null as its saved
        // pointer and report a refill.
        if (!refilled)
            cache.triangles[0] = saved;
        EXPECT_EQ(refilled, step.refills) << step.name;
        ASSERT_EQ(cache.triangleCount, 2u) << step.name;
        if (step.refills) {
            EXPECT_EQ(cache.mapStamp, mPhysics.GetCollisionMapCounter()) << step.name;
        }
    }
}

TEST_F(PSColPrimCacheTest, FillsTrianglesPlainPrimitivesAndPlacedCopies)
{
    PSColPrimCache cache;
    cache.Update(BUVector3(0, 1, 0), 8.0f, nullptr, 0x1);
    ASSERT_TRUE(cache.IsValid());
    EXPECT_EQ(cache.triangleCount, 2u);
    EXPECT_EQ(cache.plainCount, 0u);
    ASSERT_EQ(cache.instanceCount, 2u);
    EXPECT_EQ(cache.cacheFlags & PSColPrimCache::kFlagBorrowedPrims, 0u);
    // Each copy's world transform is the shape's times its instance's placement.
    const float xs[2] = {cache.prims[0]->shape->worldTransform.GetRow(3).x,
                         cache.prims[1]->shape->worldTransform.GetRow(3).x};
    // Minimum and maximum are compared so that the order in which the two copies are stored does
    // not matter.
    EXPECT_FLOAT_EQ(std::min(xs[0], xs[1]), -6.0f);
    EXPECT_FLOAT_EQ(std::max(xs[0], xs[1]), 6.0f);
    EXPECT_FLOAT_EQ(cache.prims[0]->shape->worldTransform.GetRow(3).y, 1.0f);
    // Each copy has a shape of its own, since one shared shape could not hold two world
    // transforms.
    EXPECT_NE(cache.prims[0]->shape, mMap->GetPrim(0)->shape);

    // This sphere lies inside the previous one, so it is the changed mask that forces the new
    // fill.
    cache.Update(BUVector3(0, 1, 0), 1.0f, nullptr, 0x2);
    EXPECT_EQ(cache.triangleCount, 0u) << "nothing passes mask 0x2";
    EXPECT_EQ(cache.instanceCount, 0u);
}

TEST_F(PSColPrimCacheTest, InstanceCopiesArePreparedOnceAFill)
{
    PSColPrimCache cache;
    cache.Update(BUVector3(0, 1, 0), 8.0f, nullptr, 0x1);
    PSRayIntersectIn ray = Ray({6, 5, 0}, {0, -10, 0});
    PSRayIntersectOut out;
    float fraction = 1.0f;
    ASSERT_TRUE(cache.CheckRayIntersectionWithEnvColPrim(ray, out, fraction));
    EXPECT_NEAR(out.point.y, 2.0f, 1e-4f) << "the top of the box placed at x = 6";
    // Both copies are marked as prepared, although the ray meets only the box at x = 6.
    EXPECT_EQ(cache.preparedMask, 0x3u);
    EXPECT_EQ(out.triangle, nullptr);
    // Without the Reset, the same sphere and mask would keep the old fill and its preparedMask.
    cache.Reset();
    cache.Update(BUVector3(0, 1, 0), 8.0f, nullptr, 0x1);
    EXPECT_EQ(cache.preparedMask, 0u) << "a fill forgets what was prepared";
}

TEST_F(PSColPrimCacheTest, RaysThroughTheCache)
{
    PSColPrimCache cache;
    cache.Update(BUVector3(0, 1, 0), 12.0f, nullptr, 0x1);
    PSEnvColMaterial* material = nullptr;
    PSEnvColTriangle* triangle = nullptr;
    BUVector3 normal;
    PSRayIntersectOut out;
    ASSERT_TRUE(cache.CheckRayIntersectionNoRadius(Ray({1, 5, 3}, {0, -10, 0}), out, material, triangle, normal));
    EXPECT_EQ(triangle, mMap->GetTriangle(0));
    EXPECT_EQ(out.primitive, 0u) << "the triangle's position in the cache";
    EXPECT_NEAR(out.point.y, 0.0f, 1e-5f);

    // This line passes clear of both boxes, which start at x = 5, so the result depends on the
    // floor alone.
    PSRayIntersectIn notify = Ray({1, 5, 3}, {0, -10, 0});
    notify.flags = PSRayIntersectionIn::kFlagNotifyTriangles;
    notify.requester = GOGameObjMgrBC::kHandleQueryLast;
    float fraction = 1.0f;
    triangle = nullptr;
    EXPECT_FALSE(cache.CheckRayIntersection(notify, out, fraction, material, triangle, normal))
        << "environment primitives only: the floor is not tested";
    EXPECT_EQ(triangle, nullptr);

    PSRayIntersectIn thick = Ray({1, 5, 3}, {0, -10, 0}, 0x1, 0.5f);
    fraction = 1.0f;
    ASSERT_TRUE(cache.CheckRayIntersection(thick, out, fraction, material, triangle, normal));
    // The sphere touches the floor when its centre is at y = 0.5, after 4.5 of the ray's 10 units.
    EXPECT_NEAR(fraction, 0.45f, 1e-4f);
    EXPECT_EQ(out.triangle, mMap->GetTriangle(0)) << "a radius hit names its triangle";
}

TEST_F(PSColPrimCacheTest, SubCachesFilterTheParentsTrianglesAndBorrowItsPrimitives)
{
    PSColPrimCache parent;
    parent.Update(BUVector3(0, 1, 0), 15.0f, nullptr, 0x1);
    ASSERT_EQ(parent.triangleCount, 2u);

    PSColPrimCache sub;
    // An excluded member filled its own cache first: its block is freed
    // when it borrows the parent's array.
    sub.Update(BUVector3(6, 1, 0), 2.0f, nullptr, 0x1);
    ASSERT_NE(sub.block, nullptr);
    // Centre beyond the diagonal edge shared by both triangles, 0.3 above
    // the floor: triangle 0's region lies on the other side of x = z.
    sub.sphereCentre = BUVector3(5, 0.3f, 4);
    // The reach is larger than this value: the shared edge is about 0.77 from the centre and still
    // counts. The corner checks below bracket it, with a vertex 0.85 away accepted and one 1.13
    // away rejected.
    sub.sphereRadius = 0.5f;
    // UpdateSubCache takes its sphere from the fields, so they have to be set before each call.
    sub.UpdateSubCache(parent);
    EXPECT_EQ(sub.triangleCount, 2u) << "the shared edge passes within the radius";
    EXPECT_EQ(sub.prims, parent.prims);
    EXPECT_EQ(sub.block, nullptr);
    EXPECT_EQ(sub.instanceCount, parent.instanceCount);
    EXPECT_NE(sub.cacheFlags & PSColPrimCache::kFlagBorrowedPrims, 0u);

    // Off the floor's corner: the nearest vertex is farther than R.
    sub.sphereCentre = BUVector3(10.8f, 0, 10.8f);
    sub.UpdateSubCache(parent);
    EXPECT_EQ(sub.triangleCount, 0u);
    sub.sphereCentre = BUVector3(10.6f, 0, 10.6f);
    sub.UpdateSubCache(parent);
    EXPECT_EQ(sub.triangleCount, 2u);
}

} // namespace PSColPrimCacheTest_cpp
