/*
 * Checks ray and sphere queries on loaded collision maps, mostly against slow versions that test
 * every triangle without the octree. Random soups from fixed seeds give the broad comparisons,
 * while small hand-made maps pin down cases with known fractions and triangles. Thin and wide rays
 * share one calling pattern: fraction goes in as 1 and comes back as the nearest hit, so it has to
 * be reset before a new ray that follows a hit. Sphere queries write into arrays owned by the
 * caller, whose capacities limit the result. The last test puts two maps into a physics manager
 * and asks through it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSCollisionMapCallbacks.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "PSCollisionMapFixture.h"

namespace PSCollisionMapQueryTest_cpp {

using namespace PSCollisionMapFixture;
using romwriter::CollisionMap;

namespace {

// The triangles the sphere touches, over every triangle of the map.
std::set<PSEnvColTriangle*> BruteSphere(const PSCollisionMap& map, const BUVector3& centre, float radius,
                                        uint32_t mask)
{
    // The distance is that to the plane when the centre projects into the triangle, and otherwise
    // that to the nearest edge.
    std::set<PSEnvColTriangle*> touched;
    for (uint32_t i = 0; i < map.GetTriangleCount(); ++i) {
        PSEnvColTriangle* t = map.GetTriangle(i);
        if ((t->attrib->collisionFlags & mask) == 0)
            continue;
        // Nearest point of the triangle by dense sampling is too slow; use
        // the plane and the three edges, the same tests in another order.
        const PSEnvColTriangleData& d = t->data;
        // Signed distance to the plane. No point of the triangle is nearer than its plane, so a
        // larger distance rules it out early.
        const float plane = d.plane.mNormal.Dot(centre) + d.plane.mD;
        if (std::fabs(plane) > radius)
            continue;
        const BUVector3 projected = centre - d.plane.mNormal * plane;
        // Edge planes face outwards: a point inside the triangle has a value of zero or less
        // against all three.
        bool inside = true;
        for (const BUPlane& e : d.edgePlanes)
            inside = inside && e.mNormal.Dot(projected) + e.mD <= 0.0f;
        // 1e30 stands for no distance yet, which leaves the result to the edges when the
        // projection falls outside.
        float best = inside ? plane * plane : 1e30f;
        for (unsigned k = 0; k < 3; ++k)
            best = std::min(best, PSShape::PointSegmentDistanceSq(nullptr, centre, d.vertices[k], d.vertices[(k + 1) % 3]));
        if (best <= radius * radius)
            touched.insert(t);
    }
    return touched;
}

std::set<PSEnvColTriangle*> Gather(PSCollisionMap& map, const BUVector3& centre, float radius, uint32_t mask,
                                   uint32_t capacity, uint32_t* count = nullptr)
{
    // The vectors are sized to the capacities given in the request, since the query writes through
    // the raw pointers.
    std::vector<PSEnvColTriangle*> triangles(capacity);
    std::vector<PSEnvColPrim*> prims(16);
    std::vector<PSEnvColPrimInstances*> instances(16);
    PSGetPrimInVolume request;
    request.centre = centre;
    request.radius = radius;
    request.mask = mask;
    request.triangles = triangles.data();
    request.triangleCapacity = capacity;
    request.prims = prims.data();
    request.primCapacity = 16;
    request.instances = instances.data();
    request.instanceCapacity = 16;
    map.GetPrimitivesInSphere(request);
    // The raw count is passed out separately because the set merges duplicates; a count above the
    // set's size means that a triangle was reported twice.
    if (count != nullptr)
        *count = request.triangleCount;
    return std::set<PSEnvColTriangle*>(triangles.begin(), triangles.begin() + request.triangleCount);
}

} // namespace

TEST(PSCollisionMapQueryTest, ThinRaysMatchBruteForce)
{
    const auto map = Load(RandomSoup(600, 20.0f, 1.5f, 3));
    std::mt19937 random(5);
    // The range is wider than the soup's 20, so some rays start or end outside the map.
    std::uniform_real_distribution<float> where(-25.0f, 25.0f);
    uint32_t hits = 0;
    for (int i = 0; i < 400; ++i) {
        const BUVector3 from(where(random), where(random), where(random));
        const BUVector3 to(where(random), where(random), where(random));
        // Even rounds see collision bit 0x1 alone and odd rounds both bits, so the mask is tested
        // along with the geometry.
        const PSRayIntersectIn in = Ray(from, to - from, i % 2 == 0 ? 0x1 : 0x3);
        const BruteHit brute = BruteRay(*map, in);
        PSRayIntersectOut out;
        float fraction = 1.0f;
        const bool hit = map->CheckRayIntersectionNoRadius(in, out, fraction);
        ASSERT_EQ(hit, brute.hit) << i;
        if (!hit)
            continue;
        ++hits;
        EXPECT_FLOAT_EQ(fraction, brute.fraction) << i;
        EXPECT_EQ(out.triangle, brute.triangle) << i;
        EXPECT_EQ(out.environment, kHandle);
        EXPECT_EQ(map->GetMaterial(out.materialIndex), out.triangle->attrib);
    }
    EXPECT_GT(hits, 20u) << "the fixture must hit often enough to mean something";
}

TEST(PSCollisionMapQueryTest, RaysWithRadiusMatchBruteForce)
{
    const auto map = Load(RandomSoup(300, 15.0f, 1.5f, 8));
    std::mt19937 random(9);
    std::uniform_real_distribution<float> where(-20.0f, 20.0f);
    uint32_t hits = 0;
    for (int i = 0; i < 150; ++i) {
        const BUVector3 from(where(random), where(random), where(random));
        const BUVector3 to(where(random), where(random), where(random));
        PSRayIntersectIn in = Ray(from, to - from, 0x3, 0.4f);
        // The wide-ray test needs a sphere shape placed at the start of the ray, with the same
        // radius as the ray. The request keeps a pointer to it, so it must live until both queries
        // are done.
        PSColSphere sphere;
        sphere.worldTransform.SetIdentity();
        sphere.worldTransform.SetRow(3, from);
        sphere.boundingRadius = sphere.innerRadius = 0.4f;
        in.sphereShape = &sphere;
        float bruteFraction = 1.0f;
        bool bruteHit = false;
        PSRayIntersectOut scratch;
        PSEnvColMaterial* material = nullptr;
        PSEnvColTriangle* triangle = nullptr;
        BUVector3 normal;
        // bruteFraction carries over from triangle to triangle and ends as the nearest hit. The |=
        // operator does not short-circuit, so later triangles are still tested after a hit.
        for (uint32_t t = 0; t < map->GetTriangleCount(); ++t)
            bruteHit |= PSRequestUtils::CheckRayIntersectionWithRadius(*map->GetTriangle(t), in, scratch,
                                                                       bruteFraction, material, triangle, normal);
        PSRayIntersectOut out;
        float fraction = 1.0f;
        ASSERT_EQ(map->CheckRayIntersectionWithRadius(in, out, fraction), bruteHit) << i;
        if (bruteHit) {
            ++hits;
            EXPECT_NEAR(fraction, bruteFraction, 1e-4f) << i;
            EXPECT_NE(out.triangle, nullptr) << "a radius hit names its triangle";
        }
    }
    EXPECT_GT(hits, 20u);
}

TEST(PSCollisionMapQueryTest, RayStartingInsideALeafPastItsTriangleFindsNothing)
{
    CollisionMap description;
    description.materials.push_back({});
    description.triangles.push_back(Triangle({-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}));
    // Depth 0 keeps the whole map in one leaf, so both rays below start inside it.
    description.maxDepth = 0;
    const auto map = Load(description);
    float fraction = 1.0f;
    PSRayIntersectOut out;
    // The start is 0.5 above the triangle. Upwards the triangle is already behind the ray;
    // downwards a ray of length 1 meets it at fraction 0.5.
    EXPECT_FALSE(map->CheckRayIntersectionNoRadius(Ray({0.5f, 0.5f, 0.9f}, {0, 1, 0}), out, fraction));
    EXPECT_TRUE(map->CheckRayIntersectionNoRadius(Ray({0.5f, 0.5f, 0.9f}, {0, -1, 0}), out, fraction));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
}

TEST(PSCollisionMapQueryTest, FirstContactRaysWalkTheLeavesFrontToBack)
{
    // Two walls across x: the ray from x = -10 meets the far-x leaf's wall
    // only after the near one; a first-contact ray stops at the near wall.
    CollisionMap description;
    description.materials.push_back({});
    description.triangles.push_back(Triangle({-4, -5, -5}, {-4, 5, -5}, {-4, 0, 5}));
    description.triangles.push_back(Triangle({4, -5, -5}, {4, 5, -5}, {4, 0, 5}));
    // One triangle per leaf and a single split put the two walls into different leaves.
    description.leafTriangles = 1;
    description.maxDepth = 1;
    const auto map = Load(description);
    PSRayIntersectIn in = Ray({-10, 0, 0}, {20, 0, 0});
    in.flags = PSRayIntersectionIn::kFlagTwoSided | PSRayIntersectionIn::kFlagFirstContact;
    float fraction = 1.0f;
    PSRayIntersectOut out;
    ASSERT_TRUE(map->CheckRayIntersectionNoRadius(in, out, fraction));
    // The near wall is 6 units away on a ray of length 20.
    EXPECT_FLOAT_EQ(fraction, 0.3f);
    EXPECT_EQ(out.triangle, map->GetTriangle(0));
    in = Ray({10, 0, 0}, {-20, 0, 0});
    // Assigning a new ray replaced the flags too, so they are set again. From this side wall 1
    // comes first; a fixed leaf order would stop at wall 0.
    in.flags = PSRayIntersectionIn::kFlagTwoSided | PSRayIntersectionIn::kFlagFirstContact;
    fraction = 1.0f;
    ASSERT_TRUE(map->CheckRayIntersectionNoRadius(in, out, fraction));
    EXPECT_EQ(out.triangle, map->GetTriangle(1));
}

TEST(PSCollisionMapQueryTest, RadiusRayStartingInContactStopsAtZero)
{
    CollisionMap description;
    description.materials.push_back({});
    description.triangles.push_back(Triangle({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}));
    description.triangles.push_back(Triangle({-5, -3, -5}, {-5, -3, 5}, {5, -3, 5}));
    const auto map = Load(description);
    float fraction = 1.0f;
    PSRayIntersectOut out;
    // The start is 0.2 above the upper floor with radius 0.5, so the two already touch. The lower
    // floor would be met at (3.2 - 0.5) / 5 = 0.54 and must not replace the contact at zero.
    ASSERT_TRUE(map->CheckRayIntersectionWithRadius(Ray({1, 0.2f, 1}, {0, -5, 0}, 0x1, 0.5f), out, fraction));
    EXPECT_EQ(fraction, 0.0f);
    EXPECT_EQ(out.triangle, map->GetTriangle(0));
}

TEST(PSCollisionMapQueryTest, RaysMeetPrimitivesAndPlacedInstances)
{
    CollisionMap description;
    description.materials.push_back({});
    romwriter::CollisionShape sphere;
    sphere.values = {1.0f};
    sphere.transform = romwriter::Translation({0, 0, 10});
    romwriter::CollisionShape box;
    box.kind = romwriter::kShapeBox;
    box.values = {1, 1, 1};
    description.shapes = {sphere, box};
    // The last two vectors are the bounds stored for a primitive. The box primitive gets bounds at
    // 1e30, out of reach of these rays, so that it can be met only through its instance.
    description.prims = {{0, 0, {-1, -1, 9}, {1, 1, 11}}, {1, 0, {1e30f, 1e30f, 1e30f}, {1e30f, 1e30f, 1e30f}}};
    description.instanceLists = {{1}};
    description.instances = {{romwriter::Translation({0, 0, 5}), 0, {-1, -1, 4}, {1, 1, 6}}};
    const auto map = Load(description);
    float fraction = 1.0f;
    PSRayIntersectOut out;
    ASSERT_TRUE(map->CheckRayIntersectionNoRadius(Ray({0, 0, 20}, {0, 0, -20}), out, fraction));
    // The sphere at z = 10 with radius 1 is met at its top, ahead of the box instance, whose top
    // is at 6.
    EXPECT_NEAR(out.point.z, 11.0f, 1e-4f);
    EXPECT_EQ(out.triangle, nullptr);
    EXPECT_EQ(out.materialIndex, 0);
    EXPECT_EQ(out.environment, kHandle);
    fraction = 1.0f;
    // Starting at z = 8 puts the ray below the sphere, which ends at 9, and leaves the instance as
    // the only target.
    ASSERT_TRUE(map->CheckRayIntersectionNoRadius(Ray({0, 0, 8}, {0, 0, -8}), out, fraction));
    EXPECT_NEAR(out.point.z, 6.0f, 1e-4f) << "the box instance placed at z = 5";
    fraction = 1.0f;
    EXPECT_FALSE(map->CheckRayIntersectionNoRadius(Ray({0, 0, 8}, {0, 0, -8}, 0x2), out, fraction))
        << "materials outside the mask are passed over";
}

TEST(PSCollisionMapQueryTest, SphereGatheringMatchesBruteForce)
{
    const auto map = Load(RandomSoup(800, 20.0f, 1.5f, 21));
    std::mt19937 random(2);
    std::uniform_real_distribution<float> where(-22.0f, 22.0f);
    std::uniform_real_distribution<float> size(0.2f, 6.0f);
    for (int i = 0; i < 200; ++i) {
        const BUVector3 centre(where(random), where(random), where(random));
        const float radius = size(random);
        const uint32_t mask = i % 3 == 0 ? 0x2 : 0x3;
        uint32_t count = 0;
        // 2000 slots exceed the 800 triangles, so here the capacity can't cut the result short.
        EXPECT_EQ(Gather(*map, centre, radius, mask, 2000, &count), BruteSphere(*map, centre, radius, mask)) << i;
        EXPECT_EQ(count, Gather(*map, centre, radius, mask, 2000).size()) << "each triangle once";
    }
    uint32_t count = 0;
    // A radius of 30 covers most of the soup, so far more than 10 triangles qualify.
    Gather(*map, BUVector3(0, 0, 0), 30.0f, 0x3, 10, &count);
    EXPECT_EQ(count, 10u) << "the capacity bounds the output";
}

TEST(PSCollisionMapQueryTest, GatheringKeepsFindingTheSameTriangleAcrossStampWraps)
{
    CollisionMap description;
    description.materials.push_back({});
    description.triangles.push_back(Triangle({-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}));
    const auto map = Load(description);
    const std::set<PSEnvColTriangle*> want{map->GetTriangle(0)};
    // 70000 queries are more than 65536, so a visit stamp of 16 bits or fewer wraps at least once.
    // A stale stamp equal to the current one would make the triangle look visited already.
    for (uint32_t i = 0; i < 70000; ++i) {
        if (Gather(*map, BUVector3(0, 0, 0), 1.0f, 0x1, 4) != want) {
            ADD_FAILURE() << "query " << i << " missed the triangle";
            // Stops at the first miss, as thousands of equal failures would add nothing.
            break;
        }
    }
}

TEST(PSCollisionMapQueryTest, WorldQueriesVisitEveryMapTheyTouch)
{
    // A static initialiser runs once however often the test repeats in one process. The node pool
    // has to exist before maps are registered.
    static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
    (void)sNodePool;
    CollisionMap near;
    near.materials.push_back({});
    near.triangles.push_back(Triangle({-1, 0, -1}, {-1, 0, 1}, {1, 0, 1}));
    CollisionMap far = near;
    // The same triangle moved 100 units along x, out of reach of the sphere query around the
    // origin.
    far.triangles[0] = Triangle({99, 0, -1}, {99, 0, 1}, {101, 0, 1});
    const auto nearMap = Load(near);
    const auto farMap = Load(far);
    PSPhysicMgr physics;
    physics.Register(nearMap.get());
    physics.Register(farMap.get());
    PSEnvColTriangle* triangles[4] = {};
    PSGetPrimInVolume request;
    request.centre = BUVector3(0, 0, 0);
    request.radius = 2.0f;
    request.mask = 0x1;
    request.triangles = triangles;
    request.triangleCapacity = 4;
    physics.GetPrimitivesInSphere(request);
    ASSERT_EQ(request.triangleCount, 1u);
    EXPECT_EQ(triangles[0], nearMap->GetTriangle(0));

    float fraction = 1.0f;
    PSRayIntersectOut out;
    const PSRayIntersectIn in = Ray({100, 5, 0.5f}, {0, -10, 0});
    PSRaycastNoRadiusCallback callback(in, out, fraction);
    // The manager picks maps by box, so the box must enclose the whole ray: x = 100, z = 0.5 and y
    // from -5 to 5. The callback then runs the ray on each map found and keeps the nearest hit.
    physics.CollideCollisionMaps(BUAABB(BUVector3(100, -5, 0.5f), BUVector3(100, 5, 0.5f)), callback);
    EXPECT_TRUE(callback.Hit());
    EXPECT_EQ(out.triangle, farMap->GetTriangle(0));
    EXPECT_FLOAT_EQ(fraction, 0.5f);
    // The manager holds plain pointers to the maps, so they are taken out while both still exist.
    physics.Unregister(nearMap.get());
    physics.Unregister(farMap.get());
}

} // namespace PSCollisionMapQueryTest_cpp
