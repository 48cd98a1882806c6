/*
 * Checks what loading a collision-map chunk leaves in a PSCollisionMap, for good chunks and for
 * damaged ones. A test either describes a map as a romwriter::CollisionMap and passes it to the
 * fixture's Load, or builds the chunk's parts, edits raw header words or bytes and wraps them with
 * CollisionMapChunk. Where Load reports success through a bool, the tests preset it to the
 * opposite of what they expect, so a value left unwritten fails. The material-change test goes on
 * into the physics manager through gpPhysicMgrPtr, a global that it sets and clears around each
 * map.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <limits>
#include <string>

#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "PSCollisionMapFixture.h"
#include "PSHullFixture.h"

namespace PSCollisionMapLoadTest_cpp {

using namespace PSCollisionMapFixture;
using romwriter::CollisionMap;
using romwriter::CollisionShape;

namespace {

// The meaning of values depends on kind: one radius for a sphere, radius then half height for a
// swept sphere, three half extents for a box. A hull leaves them empty and carries its bytes in
// shape.hull instead.
CollisionShape Shape(uint32_t kind, std::vector<float> values, const romwriter::Vec3& at = {0, 0, 0})
{
    CollisionShape shape;
    shape.kind = kind;
    shape.values = std::move(values);
    shape.transform = romwriter::Translation(at);
    return shape;
}

// One material, a floor of two triangles, a sphere, a capsule and a box
// primitive, and one instance of a list holding the box.
CollisionMap SmallMap()
{
    CollisionMap map;
    // The first field is the CRC that lookups go by; the last two are the flags and the collision
    // flags.
    map.materials.push_back({0x1111, 3, 0, 0x1});
    map.materials.push_back({0x2222, 4, 0, 0x2});
    map.triangles.push_back(Triangle({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}));
    map.triangles.push_back(Triangle({-5, 0, -5}, {5, 0, 5}, {5, 0, -5}, 1));
    map.shapes.push_back(Shape(romwriter::kShapeSphere, {0.5f}, {0, 2, 0}));
    map.shapes.push_back(Shape(romwriter::kShapeSweptSphere, {0.25f, 1.0f}, {3, 2, 0}));
    // Loading has to clamp two of these half extents: 0.01 is below the smallest a box may have
    // and infinity is above every finite float. The 1.0 must pass unchanged.
    map.shapes.push_back(Shape(romwriter::kShapeBox, {0.01f, std::numeric_limits<float>::infinity(), 1.0f}));
    for (uint32_t i = 0; i < 3; ++i)
        map.prims.push_back({i, i == 2 ? 1u : 0u});
    map.instanceLists.push_back({2});
    // The trailing 0 names the instance list, not a primitive; list 0 in turn holds primitive 2,
    // the box.
    map.instances.push_back({romwriter::Translation({-3, 2, 0}), 0});
    map.leafTriangles = 1;
    map.maxDepth = 2;
    return map;
}

} // namespace

TEST(PSCollisionMapLoadTest, TrianglesArePagedAndTheirFlagsMoved)
{
    CollisionMap description = RandomSoup(2500, 50.0f, 1.0f, 11);
    // Loading repacks these bits: 0x3 moves up to bit 24, giving 0x03000000, and the 0x5 at bit 8
    // moves to bit 27, giving 0x28000000. The 0x10000 bit turns into kFlagTwoSided and the top bit
    // stays where it is.
    description.triangles[5].flags = 0x80FF0000u | 0x10000 | 0x500 | 0x3;
    description.triangles[6].material = 9;
    const auto map = Load(description);
    ASSERT_EQ(map->GetTriangleCount(), 2500u);
    EXPECT_EQ(map->GetPageCount(), 3u);
    const PSEnvColTriangle* t2049 = map->GetTriangle(2049);
    EXPECT_EQ(t2049->data.vertices[1].x, description.triangles[2049].vertices[1][0]);
    EXPECT_EQ(map->GetTriangle(2499)->data.vertices[2].z, description.triangles[2499].vertices[2][2]);
    // 2499 is the last valid index. The next one must give null, although the last page is only
    // partly filled and would have a slot for it.
    EXPECT_EQ(map->GetTriangle(2500), nullptr);
    EXPECT_EQ(map->GetTriangle(5)->data.flags,
              0x80000000u | PSEnvColTriangleData::kFlagTwoSided | (0x3u << 24) | (0x5u << 27));
    EXPECT_EQ(map->GetTriangle(6)->attrib, map->GetMaterial(0)) << "a material index past the count takes material 0";
    EXPECT_EQ(map->GetTriangle(7)->attrib, map->GetMaterial(1));
    EXPECT_EQ(map->GetMaterial(1)->collisionMap, map.get());
}

TEST(PSCollisionMapLoadTest, ShapesPrimitivesAndInstances)
{
    const auto map = Load(SmallMap());
    ASSERT_EQ(map->GetPrimCount(), 3u);
    const auto* sphere = static_cast<const PSColSphere*>(map->GetPrim(0)->shape);
    EXPECT_EQ(sphere->GetKind(), COLPRIM_SPHERE);
    EXPECT_FLOAT_EQ(sphere->boundingRadius, 0.5f);
    EXPECT_FLOAT_EQ(sphere->worldTransform.GetRow(3).y, 2.0f);
    const auto* capsule = static_cast<const PSColSweptSphere*>(map->GetPrim(1)->shape);
    // The bounding radius reaches the tip of the capsule: radius 0.25 plus half height 1.0.
    EXPECT_FLOAT_EQ(capsule->boundingRadius, 1.25f);
    EXPECT_FLOAT_EQ(capsule->localHalfHeight, 1.0f);
    const auto* box = static_cast<const PSColBox*>(map->GetPrim(2)->shape);
    EXPECT_EQ(box->localHalfExtents.x, PSColBox::kMinHalfExtent);
    EXPECT_EQ(box->localHalfExtents.y, FLT_MAX);
    EXPECT_EQ(box->localHalfExtents.z, 1.0f);
    EXPECT_EQ(map->GetPrim(2)->attrib, map->GetMaterial(1));
    ASSERT_EQ(map->GetInstanceCount(), 1u);
    const PSEnvColPrimInstances* instance = map->GetInstance(0);
    ASSERT_EQ(instance->primList->count, 1u);
    EXPECT_EQ(instance->primList->prims[0], map->GetPrim(2));
    // The instance stands at x = -3 and the clamped half extent is 0.05, so the box starts at
    // -3.05 before the margin widens it. The stored 0.01 would have given -3.01.
    EXPECT_NEAR(instance->boxMin.x, -3.05f - PSColBox::kCollisionMargin, 1e-4f) << "placed by the instance";
    EXPECT_NEAR(instance->boxMax.z, 1.0f + PSColBox::kCollisionMargin, 1e-4f);
    EXPECT_EQ(map->GetMaterialCount(), 2u);
}

TEST(PSCollisionMapLoadTest, HullRecordsUseTheHullBudget)
{
    PSHullFixture::StoredHull hull(PSHullFixture::BoxVertices(BUVector3(1, 1, 1)), PSHullFixture::BoxFaces());
    CollisionMap description = SmallMap();
    CollisionShape shape = Shape(romwriter::kShapeHull, {}, {0, 5, 0});
    // The map already has shapes 0 to 2, so the hull becomes shape 3 and the primitive added below
    // refers to it by that index.
    shape.hull.assign(hull.Bytes(), hull.Bytes() + hull.Size());
    description.shapes.push_back(shape);
    description.prims.push_back({3, 0});
    const auto map = Load(description);
    const auto* loaded = static_cast<const PSColConvexHull*>(map->GetPrim(3)->shape);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetKind(), COLPRIM_CONVEX_HULL);
    EXPECT_EQ(loaded->hullDef->faceCount, 6u);

    romwriter::CollisionMapParts parts = romwriter::BuildCollisionMap(description);
    // Header word 18 is the byte budget for hull records. The hull itself stays intact and is now
    // 4 bytes larger than the budget allows.
    parts.header[18] -= 4;
    bool loadedShort = true;
    const auto refused = Load(romwriter::CollisionMapChunk(parts), loadedShort);
    EXPECT_FALSE(loadedShort) << "a hull past the hull-bytes budget";
}

TEST(PSCollisionMapLoadTest, VersionThreeHasNoInstanceLists)
{
    CollisionMap description = SmallMap();
    // Version 3 has to load with both instance tables left out, and the triangles and primitives
    // must still come through in full.
    description.version = 3;
    description.instanceLists.clear();
    description.instances.clear();
    const auto map = Load(description);
    EXPECT_EQ(map->GetInstanceListCount(), 0u);
    EXPECT_EQ(map->GetPrimCount(), 3u);
    EXPECT_EQ(map->GetTriangleCount(), 2u);
}

TEST(PSCollisionMapLoadTest, MaterialLookupTables)
{
    for (uint32_t size : {1u, 2u, 7u}) {
        CollisionMap description;
        // CRCs fall as the index rises: with 7 materials, index 0 gets 0x7007 and index 6 gets
        // 0x1007. A lookup that returned the position in CRC order instead of the material index
        // would fail here.
        for (uint32_t i = 0; i < size; ++i)
            description.materials.push_back({0x1000u * (size - i) + 7});
        const auto map = Load(description);
        for (uint32_t i = 0; i < size; ++i)
            EXPECT_EQ(map->FindColMatIndexFromCRC(0x1000u * (size - i) + 7), static_cast<int>(i)) << size;
        // The two misses lie beyond both ends of the table, one above the largest CRC and 5 below
        // the smallest, where a search could run off the edge.
        EXPECT_EQ(map->FindColMatIndexFromCRC(0x1000u * (size + 1) + 7), -1) << size;
        EXPECT_EQ(map->FindColMatIndexFromCRC(5), -1) << size;
    }
    PSCollisionMap empty;
    EXPECT_EQ(empty.FindColMatIndexFromCRC(5), -1);
}

TEST(PSCollisionMapLoadTest, MaterialChangesRaiseTheWorldsChangeFlags)
{
    // One change to a material and its expected effects. setFlags picks the setter that receives
    // value, wantChange is what the manager's flags must hold, and wantPurge is the set of
    // collision bits it must record as added.
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t collisionFlags;
        bool setFlags;
        uint32_t value;
        uint32_t wantChange;
        uint32_t wantPurge;
        uint32_t wantFlags;
        uint32_t wantCollisionFlags;
    };
    // A change that adds bits raises 0x8 and reports just the new ones: going from 1 to 3 reports
    // 3 & ~1 = 2, and starting from no bits raises 0x10 as well. Disabling also raises 0x8 but
    // reports the material's whole mask. Enabling or lowering raises 0x4 and reports nothing. A
    // material that really changed carries 0x10000000 afterwards; setting an equal value or the
    // 0x20 flag leaves it alone.
    const Case cases[] = {
        {"disable", 0, 0x6, true, 0x10000, 0x8, 0x6, 0x10010000, 0x6},
        {"enable", 0x10000, 0x6, true, 0, 0x4, 0, 0x10000000, 0x6},
        {"other flag", 0, 0x6, true, 0x20, 0, 0, 0, 0x6},
        {"raise 1 to 3", 0, 0x1, false, 0x3, 0x8, 0x2, 0x10000000, 0x3},
        {"from none", 0, 0, false, 0x5, 0x18, 0x5, 0x10000000, 0x5},
        {"lower", 0, 0x3, false, 0x1, 0x4, 0, 0x10000000, 0x1},
        {"same", 0, 0x3, false, 0x3, 0, 0, 0, 0x3},
    };
    for (const Case& c : cases) {
        PSPhysicMgr physics;
        // The setters reach the manager through this global, so it has to point at this round's
        // fresh manager, whose flags start out clear.
        gpPhysicMgrPtr = &physics;
        CollisionMap description;
        description.materials.push_back({1, 0, c.flags, c.collisionFlags});
        const auto map = Load(description);
        if (c.setFlags)
            map->ColMaterialSetFlags(0, c.value);
        else
            map->ColMaterialSetCollisionFlags(0, c.value);
        // The map has one material, so index 1 is past the end. The call must change nothing, or
        // the expectations below would see extra manager flags.
        map->ColMaterialSetFlags(1, 0x10000);
        EXPECT_EQ(physics.GetPhysicFlags(), c.wantChange) << c.name;
        EXPECT_EQ(physics.GetAddedCollisionBits(), c.wantPurge) << c.name;
        EXPECT_EQ(map->GetMaterial(0)->flags, c.wantFlags) << c.name;
        EXPECT_EQ(map->GetMaterial(0)->collisionFlags, c.wantCollisionFlags) << c.name;
        // The manager is a local of this round, so the global must be cleared before it goes away.
        // The checks above are EXPECT, not ASSERT, since an early return would skip this line.
        gpPhysicMgrPtr = nullptr;
    }
}

TEST(PSCollisionMapLoadTest, AnEmptyDataPartKeepsOnlyTheMaterialTable)
{
    romwriter::CollisionMapParts parts;
    // Nineteen zero words describe a map with no sections; word 3, the material count, is then set
    // to match the single lookup entry.
    parts.header.assign(19, 0);
    parts.header[3] = 1;
    parts.lookup = {0x44, 0, 0, 0, 0, 0, 0, 0};
    bool loaded = true;
    const auto map = Load(romwriter::CollisionMapChunk(parts), loaded);
    EXPECT_FALSE(loaded);
    EXPECT_EQ(map->FindColMatIndexFromCRC(0x44), 0);
    EXPECT_EQ(map->GetTriangleCount(), 0u);
}

// Broken chunks of every kind load as an empty map; under the sanitizers
// none reads or writes out of bounds.
TEST(PSCollisionMapLoadTest, BrokenChunksLoadAsAnEmptyMap)
{
    using Parts = romwriter::CollisionMapParts;
    // Every case edits a copy of this valid chunk. Section offsets in the header count bytes from
    // the start of the octree, while data begins after it, so a position in data is the offset
    // minus header[2].
    const Parts good = romwriter::BuildCollisionMap(SmallMap());
    const uint32_t octreeWords = static_cast<uint32_t>(good.octree.size());
    struct Case {
        std::string name;
        std::function<void(Parts&)> breakIt;
    };
    std::vector<Case> cases = {
        {"triangle count", [](Parts& p) { p.header[1] = 1000000; }},
        {"octree size past the data", [](Parts& p) { p.header[2] = 0x7FFFFFF0; }},
        {"materials end before the octree", [](Parts& p) { p.header[0] = 4; }},
        {"material count", [](Parts& p) { p.header[3] = 3; }},
        {"primitive count", [](Parts& p) { p.header[8] = 400000; }},
        {"more boxes than records say", [](Parts& p) { p.header[16] = 0; }},
        {"hull bytes", [](Parts& p) { p.header[18] = 0xFFFFFFF0; }},
        {"instance count", [](Parts& p) { p.header[11] = 50; }},
        {"instance-list headers", [](Parts& p) { p.header[13] = 9; }},
        {"instance lists end before start", [](Parts& p) { p.header[10] = p.header[12] - 4; }},
        {"lookup names a missing material", [](Parts& p) { p.lookup[4] = 9; }},
        {"triangles without materials",
         [](Parts& p) {
             // Takes the materials out consistently: count, lookup entries, the end of the table
             // in header[0] and the two 28-byte records. What remains wrong is that triangles
             // still refer to materials.
             p.header[3] = 0;
             p.lookup.clear();
             p.header[0] = p.header[2];
             p.data.erase(p.data.begin(), p.data.begin() + 2 * 28);
         }},
        {"truncated data", [](Parts& p) { p.data.resize(p.data.size() - 30); }},
        {"truncated in the triangles", [](Parts& p) { p.data.resize(2 * 28 + 50); }},
        {"truncated header", [](Parts& p) { p.header.resize(10); }},
        {"root child offset outside the block", [](Parts& p) { p.octree[7 + 0] = 0x100000; }},
        {"misaligned child offset", [](Parts& p) { p.octree[7 + 0] += 2; }},
        {"cyclic octree", [](Parts& p) { p.octree[7 + 0] = 0; }},
        {"leaf list outside the block",
         [octreeWords](Parts& p) {
             // Nodes differ in size, so the scan looks at every word for a leaf: flag word 0x100
             // with a triangle count above zero seven words later. A leaf record takes 13 words,
             // hence the bound.
             for (uint32_t w = 0; w + 13 <= octreeWords; ++w) {
                 if (p.octree[w] == 0x100 && p.octree[w + 7] > 0) {
                     p.octree[w + 10] = 0x40000;
                     return;
                 }
             }
         }},
        {"leaf triangle index",
         [octreeWords](Parts& p) {
             for (uint32_t w = 0; w + 13 <= octreeWords; ++w) {
                 if (p.octree[w] == 0x100 && p.octree[w + 7] > 0) {
                     // The list offset at word 10 is in bytes and counts from word 7 of the leaf,
                     // so this is the first entry of its triangle list. 77 is far past the map's
                     // two triangles.
                     p.octree[w + 7 + p.octree[w + 10] / 4] = 77;
                     return;
                 }
             }
         }},
        {"primitive shape index", [](Parts& p) { p.data[p.header[7] - p.header[2]] = 9; }},
        {"primitive material index", [](Parts& p) { p.data[p.header[7] - p.header[2] + 4] = 9; }},
        {"instance list prim index",
         [](Parts& p) { p.data[p.header[12] - p.header[2] + 8] = 9; }},
        {"instance list index", [](Parts& p) { p.data[p.header[10] - p.header[2] + 24 + 64] = 3; }},
    };
    // Three cases overwrite word 7, which is the offset of child 0 only when the root is an inner
    // node that has such a child. Otherwise they would damage something else.
    ASSERT_EQ(good.octree[0] & 0x100, 0u) << "the fixture's root must be an inner node with child 0";
    ASSERT_NE(good.octree[0] & 0x1, 0u);
    for (const Case& c : cases) {
        Parts parts = good;
        c.breakIt(parts);
        bool loaded = true;
        const auto map = Load(romwriter::CollisionMapChunk(parts), loaded);
        EXPECT_FALSE(loaded) << c.name;
        EXPECT_EQ(map->GetTriangleCount(), 0u) << c.name;
        EXPECT_EQ(map->GetPrimCount(), 0u) << c.name;
        EXPECT_EQ(map->GetNodeCount(), 0u) << c.name;
        float fraction = 1.0f;
        // This ray would cross the floor of the intact map, so a miss shows that a refused map can
        // still be queried and holds nothing.
        PSRayIntersectOut out;
        EXPECT_FALSE(map->CheckRayIntersectionNoRadius(Ray({0, 5, 0}, {0, -10, 0}), out, fraction)) << c.name;
    }
}

TEST(PSCollisionMapLoadTest, DeepOctreesAreRefused)
{
    // A chain of inner nodes, each the only child of the one before.
    const uint32_t kDepth = 40;
    // An inner node is 15 words: a flag word, two vectors and eight child offsets. Flag 0x1 marks
    // child 0 as present.
    std::vector<uint32_t> octree;
    for (uint32_t i = 0; i < kDepth; ++i) {
        const uint32_t at = static_cast<uint32_t>(octree.size());
        octree.insert(octree.end(), {0x1, 0, 0, 0, 0x3F800000, 0x3F800000, 0x3F800000});
        octree.insert(octree.end(), 8, 0);
        // Child offsets are bytes from the start of the octree, and the child follows its parent
        // directly: the root's is 15 * 4 = 60.
        octree[at + 7] = (at + 15) * 4;
    }
    octree.insert(octree.end(), {0x100, 0, 0, 0, 0x3F800000, 0x3F800000, 0x3F800000, 0, 0, 0, 0, 0, 0});
    // An empty map supplies a valid header. Its other sections are empty too, so their offsets can
    // all point to the end of the new octree.
    romwriter::CollisionMapParts parts = romwriter::BuildCollisionMap(CollisionMap{});
    const uint32_t bytes = static_cast<uint32_t>(octree.size() * 4);
    parts.octree = octree;
    parts.header[2] = bytes;
    parts.header[0] = bytes;
    for (uint32_t w : {6u, 7u, 10u, 12u})
        parts.header[w] = bytes;
    bool loaded = true;
    Load(romwriter::CollisionMapChunk(parts), loaded);
    EXPECT_FALSE(loaded);
    // Dropping 20 nodes from the front leaves 20 inner nodes and the leaf, 313 words. The offsets
    // are absolute, so those that remain point 300 words too far until the loop below rewrites
    // them.
    parts.octree.erase(parts.octree.begin(), parts.octree.begin() + 15 * (kDepth - 20));
    for (uint32_t i = 0; i < 20; ++i)
        parts.octree[15 * i + 7] = (15 * i + 15) * 4;
    const uint32_t shorter = static_cast<uint32_t>(parts.octree.size() * 4);
    for (uint32_t w : {0u, 2u, 6u, 7u, 10u, 12u})
        parts.header[w] = shorter;
    Load(romwriter::CollisionMapChunk(parts), loaded);
    EXPECT_TRUE(loaded) << "20 levels are fine";
}

} // namespace PSCollisionMapLoadTest_cpp
