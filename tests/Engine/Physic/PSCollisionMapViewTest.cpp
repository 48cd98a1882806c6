// Camera-view gathering: a map's triangles, primitives and instances that a
// view sees, against brute force, and the manager's capacities over maps.
#include <gtest/gtest.h>

#include <map>

#include "BaseUtils/Math/BUDbvtNode.h"
#include "Engine/Graphics/Cameras/GRCameraBC.h"
#include "Engine/Physic/PSGetPrimInView.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "PSCollisionMapFixture.h"

namespace PSCollisionMapViewTest_cpp {

using namespace PSCollisionMapFixture;
using romwriter::CollisionMap;

namespace {

// A camera at eye looking along +z, with a perspective of 90 degrees.
struct View {
    // Row 3 of the camera holds the eye and the identity rotation makes it look along +z.
    BUMatrix camera;
    BUMatrix projection;
    BUPlane planes[GRCameraBC::kFrustumPlanes];

    explicit View(const BUVector3& eye, float nearDist = 1.0f, float farDist = 60.0f)
    {
        camera.SetIdentity();
        camera.SetRow(3, eye);
        projection.SetIdentity();
        // Depth runs from 0 at the near plane to 1 at the far plane after division by w, which row
        // 2 sets to z. The x and y scales stay 1, so the view covers |x| <= z and |y| <= z: at
        // depth 8 it reaches from -8 to 8.
        projection.m[2][2] = farDist / (farDist - nearDist);
        projection.m[2][3] = 1.0f;
        projection.m[3][2] = -nearDist * farDist / (farDist - nearDist);
        projection.m[3][3] = 0.0f;
        GRCameraBC::ComputeClipPlane(&camera, &projection, planes, false, nullptr, nullptr);
    }
};

// What one query returned, keyed by triangle so that tests can look up its clip flag. The map
// merges repeats, so triangleCount keeps the raw number for comparison.
struct Gathered {
    std::map<PSEnvColTriangle*, uint32_t> triangles; // triangle -> clip flag
    uint32_t triangleCount = 0;
    uint32_t primCount = 0;
    uint32_t instanceCount = 0;
    PSShape* prims[8] = {};
    PSEnvColPrimInstances* instances[8] = {};
    bool found = false;
};

// others limits primitives and instances alike and must not exceed 8, the size of the arrays in
// Gathered.
Gathered GatherMap(PSCollisionMap& map, const View& view, uint32_t mask, uint32_t capacity, uint32_t others = 8)
{
    Gathered result;
    std::vector<PSEnvColTriangle*> triangles(capacity);
    // Slots start at 7 instead of 0, so a flag the query never wrote does not turn up as a plain
    // zero.
    std::vector<uint32_t> flags(capacity, 7);
    PSGetPrimInView request;
    request.mask = mask;
    request.triangles = triangles.data();
    request.clipFlags = flags.data();
    request.triangleCapacity = capacity;
    request.prims = result.prims;
    request.primCapacity = others;
    request.instances = result.instances;
    request.instanceCapacity = others;
    map.GetEnvPrimitiveFromView(view.planes, GRCameraBC::kFrustumPlanes, view.camera.GetRow(3), request);
    // clipFlags runs parallel to triangles: entry i of one belongs to entry i of the other.
    for (uint32_t i = 0; i < request.triangleCount; ++i)
        result.triangles[triangles[i]] = flags[i];
    result.triangleCount = request.triangleCount;
    result.primCount = request.primCount;
    result.instanceCount = request.instanceCount;
    return result;
}

// Outside-vertex counts of t per plane: the triangle is culled when one
// count is 3, clipped when one is not 0.
void Classify(const PSEnvColTriangleData& t, const View& view, bool& culled, bool& clipped)
{
    culled = false;
    clipped = false;
    for (const BUPlane& plane : view.planes) {
        // The count starts afresh for each plane. A triangle with its vertices outside different
        // planes is therefore clipped but not culled, and a vertex exactly on a plane counts as
        // inside.
        unsigned outside = 0;
        for (const BUVector3& v : t.vertices)
            outside += plane.mNormal.Dot(v) + plane.mD > 0.0f;
        culled = culled || outside == 3;
        clipped = clipped || outside != 0;
    }
}

bool FacesAway(const PSEnvColTriangleData& t, const View& view)
{
    const bool twoSided = (t.flags & PSEnvColTriangleData::kFlagTwoSided) != 0;
    // The normal is compared with the direction from the eye to a vertex; any vertex serves, as
    // all lie in the plane. With the eye at the origin, a triangle at z = 5 with normal -z gives
    // -5 and faces the eye. Edge-on gives 0 and is kept.
    return !twoSided && (t.vertices[0] - view.camera.GetRow(3)).Dot(t.plane.mNormal) > 0.0f;
}

// A square of two triangles facing a camera on the -z side, at depth z.
void AddFacingSquare(CollisionMap& map, float x, float y, float z, float size, uint32_t material = 0)
{
    // Both halves are wound so that their normals point to -z. Swapping two vertices would make a
    // half a back face, and the view would drop it.
    map.triangles.push_back(Triangle({x, y, z}, {x, y + size, z}, {x + size, y, z}, material));
    map.triangles.push_back(Triangle({x + size, y + size, z}, {x + size, y, z}, {x, y + size, z}, material));
}

} // namespace

// The octree may drop a triangle whose three vertices are not outside one
// plane but that misses the view all the same; never one wholly inside.
TEST(PSCollisionMapViewTest, GatheringAgreesWithBruteForce)
{
    const auto map = Load(RandomSoup(1500, 20.0f, 1.5f, 11));
    // One eye looks at the soup from outside and two stand within it, so the near and side planes
    // cut triangles as well.
    for (const BUVector3& eye : {BUVector3(0, 0, -30), BUVector3(5, -3, -10), BUVector3(-2, 4, 5)}) {
        const View view(eye, 1.0f, 30.0f);
        // The capacity equals the triangle count, so a triangle that is absent was rejected and
        // not squeezed out.
        const Gathered got = GatherMap(*map, view, 0x1, map->GetTriangleCount());
        uint32_t inside = 0;
        for (uint32_t i = 0; i < map->GetTriangleCount(); ++i) {
            PSEnvColTriangle* t = map->GetTriangle(i);
            bool culled = false;
            bool clipped = false;
            Classify(t->data, view, culled, clipped);
            const bool wanted = (t->attrib->collisionFlags & 0x1) != 0 && !FacesAway(t->data, view) && !culled;
            const auto found = got.triangles.find(t);
            if (found == got.triangles.end()) {
                // An absent triangle is an error only when it was wanted and lies wholly inside.
                // One that was found gets no such leeway: it must be wanted and carry the right
                // flag.
                EXPECT_TRUE(!wanted || clipped) << i;
                continue;
            }
            EXPECT_TRUE(wanted) << i;
            EXPECT_EQ(found->second, clipped ? PSGetPrimInView::kClipped : PSGetPrimInView::kInside) << i;
            inside += !clipped;
        }
        // Keeps the comparison from passing on a view that sees next to nothing.
        EXPECT_GT(inside, 20u);
        EXPECT_EQ(got.triangleCount, got.triangles.size());
    }
}

TEST(PSCollisionMapViewTest, BackFacesAreCulledUnlessTwoSidedAndCutTrianglesAreFlagged)
{
    CollisionMap description;
    description.materials.push_back({});
    description.triangles.push_back(Triangle({0, 0, 5}, {0, 1, 5}, {1, 0, 5})); // faces the eye
    description.triangles.push_back(Triangle({0, 0, 6}, {1, 0, 6}, {0, 1, 6})); // faces away
    description.triangles.push_back(Triangle({0, 0, 7}, {1, 0, 7}, {0, 1, 7})); // faces away, two-sided
    // This is the bit as stored in the chunk; loading turns it into kFlagTwoSided.
    description.triangles.back().flags = 0x10000;
    // At depth 8 the view ends at x = -8, so two vertices are outside and the one at x = 1 is
    // inside: clipped, not culled.
    description.triangles.push_back(Triangle({-50, 0, 8}, {-50, 1, 8}, {1, 0, 8})); // cut by the left plane
    description.triangles.push_back(Triangle({40, 0, 8}, {40, 1, 8}, {41, 0, 8}));  // right of the view
    description.triangles.push_back(Triangle({0, 0, -5}, {0, 1, -5}, {1, 0, -5}));  // behind the eye
    description.leafTriangles = 1;
    const auto map = Load(description);
    // Confirms the winding that the facing notes above rely on; with the opposite normal the
    // expected set would be wrong.
    ASSERT_LT(map->GetTriangle(0)->data.plane.mNormal.z, 0.0f);

    const Gathered got = GatherMap(*map, View(BUVector3(0, 0, 0)), 0x1, 16);
    const std::map<PSEnvColTriangle*, uint32_t> expected = {{map->GetTriangle(0), PSGetPrimInView::kInside},
                                                            {map->GetTriangle(2), PSGetPrimInView::kInside},
                                                            {map->GetTriangle(3), PSGetPrimInView::kClipped}};
    EXPECT_EQ(got.triangles, expected);
}

TEST(PSCollisionMapViewTest, MaskAndCapacitiesLimitEachKindAndItemsComeOnce)
{
    CollisionMap description;
    description.materials.push_back({});
    description.materials.push_back({});
    description.materials[1].collisionFlags = 0x2;
    // A 5 by 5 grid of squares at depth 20 gives 50 triangles with material 0. They span -5 to 4,
    // well within the view.
    for (int i = 0; i < 25; ++i)
        AddFacingSquare(description, float(i % 5) * 2.0f - 5.0f, float(i / 5) * 2.0f - 5.0f, 20.0f, 1.0f);
    // These two triangles and the second sphere use material 1, whose collision bit 0x2 the first
    // query leaves out.
    AddFacingSquare(description, 0.0f, 0.0f, 15.0f, 1.0f, 1);
    description.shapes.push_back({romwriter::kShapeSphere, romwriter::Translation({0, 0, 10}), {0.5f}, {}});
    description.shapes.push_back({romwriter::kShapeSphere, romwriter::Translation({1, 0, 10}), {0.5f}, {}});
    description.prims.push_back({0, 0});
    description.prims.push_back({1, 1});
    description.leafTriangles = 2;
    const auto map = Load(description);
    const View view(BUVector3(0, 0, 0));

    const Gathered all = GatherMap(*map, view, 0x1, 64);
    EXPECT_EQ(all.triangleCount, 50u);
    ASSERT_EQ(all.primCount, 1u); // every leaf lists the primitive; it comes once
    EXPECT_EQ(all.prims[0], map->GetPrim(0)->shape);

    // Mask 0x3 admits 52 triangles, so the limit of 10 takes effect. Zero slots for primitives
    // must give none, even though two match.
    const Gathered limited = GatherMap(*map, view, 0x3, 10, 0);
    EXPECT_EQ(limited.triangleCount, 10u);
    EXPECT_EQ(limited.triangles.size(), 10u);
    EXPECT_EQ(limited.primCount, 0u);
}

TEST(PSCollisionMapViewTest, ManagerStopsWhenTheTriangleCapacityIsUsedUp)
{
    static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
    (void)sNodePool;
    CollisionMap nearer;
    nearer.materials.push_back({});
    // The near map alone offers 50 triangles, enough to fill the first request's 10 slots several
    // times over.
    for (int i = 0; i < 25; ++i)
        AddFacingSquare(nearer, float(i % 5) * 2.0f - 5.0f, float(i / 5) * 2.0f - 5.0f, 20.0f, 1.0f);
    CollisionMap farther;
    farther.materials.push_back({});
    // Depth 40 is still short of the view's far distance of 60, so these two triangles are visible
    // once there is room.
    AddFacingSquare(farther, 0.0f, 0.0f, 40.0f, 1.0f);
    const auto nearMap = Load(nearer);
    const auto farMap = Load(farther);
    PSPhysicMgr physics;
    physics.Register(farMap.get());
    physics.Register(nearMap.get()); // newest first: the near map is asked first

    const View view(BUVector3(0, 0, 0));
    PSEnvColTriangle* triangles[64] = {};
    PSGetPrimInView request;
    request.mask = 0x1;
    // A leftover count from earlier use: the manager has to start again from zero, or 99 would
    // already exceed the capacity.
    request.triangleCount = 99;
    request.triangles = triangles;
    request.triangleCapacity = 10;
    EXPECT_TRUE(physics.GetEnvPrimitiveFromView(view.camera, view.projection, request));
    EXPECT_EQ(request.triangleCount, 10u);
    // Gathering stamps the triangles it visits, so clear stamp bits show that the walk ended
    // before this map.
    EXPECT_EQ(farMap->GetTriangle(0)->data.flags & PSEnvColTriangleData::kStampMask, 0u); // never asked

    request.triangleCapacity = 64;
    EXPECT_TRUE(physics.GetEnvPrimitiveFromView(view.camera, view.projection, request));
    // 50 from the near map and 2 from the far one, with room to spare.
    EXPECT_EQ(request.triangleCount, 52u);

    // Without an output array the request is refused, and the count of 52 from the previous call
    // must not remain.
    request.triangles = nullptr;
    EXPECT_FALSE(physics.GetEnvPrimitiveFromView(view.camera, view.projection, request));
    EXPECT_EQ(request.triangleCount, 0u);
    physics.Unregister(nearMap.get());
    physics.Unregister(farMap.get());
}

} // namespace PSCollisionMapViewTest_cpp
