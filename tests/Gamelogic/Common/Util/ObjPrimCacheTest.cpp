// The moving-object triangle cache against objects of the test: entries per
// pair of primitives, duplicates and a full cache, the range and activity
// rules of a rebuild, the box faces and their orientation, and a full
// cache that builds more triangles than its list holds.
#include <cmath>
#include <memory>

#include <gtest/gtest.h>

#include "Gamelogic/Common/Util/FakePhysicWorld.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/SphereMoveOnColInputData.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace ObjPrimCacheTest_cpp {

namespace {

constexpr float kEps = 1e-4f;

class ObjPrimCacheTest : public FakePhysicWorld {
protected:
    void SetUp() override
    {
        FakePhysicWorld::SetUp();
        mCache = std::make_unique<ObjPrimCache>();
        // The mover stands at the origin and has no primitives of its own; the distances in the
        // rebuild tests are counted from there.
        mMover.object = Object(BUVector3(0, 0, 0), {});
    }

    // dim holds half extents, so the default is a unit cube whose top lies 0.5 above the given y.
    static Prim Box(float x, float y, float z, float half = 0.5f)
    {
        Prim p;
        p.transform = Translation(x, y, z);
        p.dim = BUVector3(half, half, half);
        return p;
    }
    unsigned int EntriesOf(GameObjHandle object) const
    {
        // Scans every slot rather than the used count, so an entry left behind in a slot that
        // should be free still shows up. Each match adds one.
        unsigned int n = 0;
        for (unsigned int i = 0; i < ObjPrimCache::kMaxEntries; ++i)
            n += mCache->GetEntry(i).object == object;
        return n;
    }

    std::unique_ptr<ObjPrimCache> mCache;
    SphereMoveOnColInputData_Base mMover;
};

TEST_F(ObjPrimCacheTest, StartsUninitialisedAndInitEmptiesIt)
{
    EXPECT_FALSE(mCache->IsInitialised());
    // Before Init the count is the unset marker, not zero, so it must not be taken for a list
    // length.
    EXPECT_EQ(mCache->GetTriangleCount(), ObjPrimCache::kUnset);
    mCache->Init();
    EXPECT_EQ(mCache->GetTriangleCount(), 0u);
    EXPECT_EQ(mCache->GetLastFrame(), ObjPrimCache::kUnset);
    EXPECT_EQ(mCache->GetEntry(0).object, ObjPrimCache::kFree);
    // Triangles point at the material inside their own entry, so an entry copied elsewhere would
    // still refer to the material of the old one.
    EXPECT_EQ(mCache->GetEntry(0).triangles[5].attrib, &mCache->GetEntry(0).material);
}

TEST_F(ObjPrimCacheTest, RegisterTakesOneEntryPerPairOfPrimitivesOnce)
{
    // Five primitives make the pairs 0-1 and 2-3 plus a lone 4, hence three entries whose first
    // primitives are 0, 2 and 4. The second Register finds them present and adds none.
    const GameObjHandle object = Object(BUVector3(0, 0, 0), std::vector<Prim>(5));
    mCache->Register(object, 0x1000, 0xFFFFFFFFu);
    mCache->Register(object, 0x1000, 0xFFFFFFFFu);
    ASSERT_EQ(mCache->GetEntriesUsed(), 3u);
    for (unsigned int i = 0; i < 3; ++i) {
        EXPECT_EQ(mCache->GetEntry(i).object, object);
        EXPECT_EQ(mCache->GetEntry(i).firstPrimitive, 2 * i);
        EXPECT_EQ(mCache->GetEntry(i).material.collisionFlags, 0x1000u);
    }
    EXPECT_TRUE(mCalls.empty()); // no marking without flag 4
}

TEST_F(ObjPrimCacheTest, RegistrationFlagFourMarksThePrimitivesUntilUnregistered)
{
    const GameObjHandle object = Object(BUVector3(0, 0, 0), std::vector<Prim>(2));
    mCache->Register(object, ObjPrimCache::kFlagMarkPrimitives, 0xFFFFFFFFu);
    // No object is not an object: the free entries stay free and counted as such.
    mCache->Unregister(0xFFFFFFFFu);
    EXPECT_EQ(mCache->GetEntriesUsed(), 1u);
    EXPECT_EQ(mBodies[object].prims[0].objFlags, ObjPrimCache::kCachedObjFlag);
    EXPECT_EQ(mBodies[object].prims[1].objFlags, ObjPrimCache::kCachedObjFlag);
    // Unregistering has to undo the marks as well as free the entry; otherwise the primitives
    // would keep the cached flag with no entry behind it.
    mCache->Unregister(object);
    EXPECT_EQ(mCache->GetEntriesUsed(), 0u);
    EXPECT_EQ(EntriesOf(object), 0u);
    EXPECT_EQ(mBodies[object].prims[0].objFlags, 0u);
    EXPECT_EQ(mBodies[object].prims[1].objFlags, 0u);
}

TEST_F(ObjPrimCacheTest, RegistrationIsRefusedWithoutPhysicsOrPrimitives)
{
    // The first object has primitives but no physics body, the second a body but no primitives;
    // neither may take a slot.
    mCache->Register(Object(BUVector3(0, 0, 0), std::vector<Prim>(2), false), 4, 0xFFFFFFFFu);
    mCache->Register(Object(BUVector3(0, 0, 0), {}), 4, 0xFFFFFFFFu);
    EXPECT_EQ(mCache->GetEntriesUsed(), 0u);
}

TEST_F(ObjPrimCacheTest, AFullCacheMakesRoomOnlyByPurgingKilledObjects)
{
    std::vector<GameObjHandle> objects;
    // A lone primitive still uses a whole entry, so one object per slot fills the cache.
    for (unsigned int i = 0; i < ObjPrimCache::kMaxEntries; ++i) {
        objects.push_back(Object(BUVector3(0, 0, 0), std::vector<Prim>(1)));
        mCache->Register(objects.back(), 0x1000, 0xFFFFFFFFu);
    }
    ASSERT_EQ(mCache->GetEntriesUsed(), ObjPrimCache::kMaxEntries);
    const GameObjHandle late = Object(BUVector3(0, 0, 0), std::vector<Prim>(1));
    // All the owners are alive, so nothing is evicted and the newcomer is dropped without a trace.
    mCache->Register(late, 0x1000, 0xFFFFFFFFu);
    EXPECT_EQ(EntriesOf(late), 0u);

    // Setting the flag directly keeps the object reachable by its handle while it counts as
    // killed. The next Register purges slot 7 and reuses it, so the number of used entries stays
    // at the maximum.
    gpGameObjMgrPtr->GetObj(objects[7], nullptr, nullptr, GAMEOBJ_ALL, true, false)->flags |= GOGameObj::kFlagKilled;
    mCache->Register(late, 0x1000, 0xFFFFFFFFu);
    EXPECT_EQ(mCache->GetEntry(7).object, late);
    EXPECT_EQ(mCache->GetEntriesUsed(), ObjPrimCache::kMaxEntries);
}

TEST_F(ObjPrimCacheTest, RebuildSkipsFarObjectsAndDropsInactiveOnes)
{
    const GameObjHandle near = Object(BUVector3(3, 0, 0), {Box(3, 0, 0)});
    const GameObjHandle far = Object(BUVector3(20, 0, 0), {Box(20, 0, 0)});
    Prim idle = Box(0, 0, 2);
    // Zero flags make the primitive inactive, which costs the object its entry at the next rebuild
    // even though it is close to the mover.
    idle.flags = 0;
    const GameObjHandle inactive = Object(BUVector3(0, 0, 2), {idle});
    const GameObjHandle lost = Object(BUVector3(1, 0, 0), {Box(1, 0, 0)});
    for (GameObjHandle object : {near, far, inactive, lost})
        mCache->Register(object, 0x1000, 0xFFFFFFFFu);
    // Its body goes away after registration.
    GOGameObj* lostObject = gpGameObjMgrPtr->GetObj(lost, nullptr, nullptr, GAMEOBJ_ALL, true, false);
    delete lostObject->physicBody;
    lostObject->physicBody = nullptr;
    // An object is in range when its distance is within its radius plus 15. Here 20 exceeds 19, so
    // the object adds no triangles, but unlike an inactive one it keeps its entry.
    mBodies[far].radius = 4.0f; // 20 > 4 + 15

    mCache->UpdateObj(mMover);
    // Only the near box is built: six faces of two triangles each.
    EXPECT_EQ(mCache->GetTriangleCount(), 12u);
    EXPECT_EQ(EntriesOf(near), 1u);
    EXPECT_EQ(EntriesOf(far), 1u);
    EXPECT_EQ(EntriesOf(inactive), 0u);
    EXPECT_EQ(EntriesOf(lost), 0u);
    EXPECT_EQ(mCache->GetEntriesUsed(), 2u);

    mBodies[far].radius = 6.0f; // now within 6 + 15
    mCache->UpdateObj(mMover);
    // Each rebuild starts the list afresh: 12 triangles from each of the two boxes give 24, not 36
    // with the first rebuild's 12 carried over.
    EXPECT_EQ(mCache->GetTriangleCount(), 24u);
}

TEST_F(ObjPrimCacheTest, FaceMaskOneBuildsTheTopFacingUpWithEdgesOutward)
{
    const GameObjHandle object = Object(BUVector3(0, 0, 0), {Box(0, 1, 0)});
    // The last argument selects faces by bit. Bit 0 is the top, so a mask of 1 yields two
    // triangles instead of twelve.
    mCache->Register(object, 0x1000, 1);
    mCache->UpdateObj(mMover);
    ASSERT_EQ(mCache->GetTriangleCount(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        const PSEnvColTriangle& t = *mCache->GetTriangles()[i];
        EXPECT_EQ(t.attrib, &mCache->GetEntry(0).material);
        EXPECT_NEAR(t.data.plane.mNormal.y, 1.0f, kEps);
        // The top lies at 1 + 0.5 = 1.5. With points on the plane satisfying normal times point
        // plus mD = 0, mD is -1.5.
        EXPECT_NEAR(t.data.plane.mD, -1.5f, kEps);
        // The centroid is inside every edge; a point beyond each vertex is outside.
        BXVector3 centroid = (BXVector3(t.data.vertices[0]) + t.data.vertices[1] + t.data.vertices[2]) * (1.0f / 3);
        for (unsigned int k = 0; k < 3; ++k) {
            const BUPlane& e = t.data.edgePlanes[k];
            EXPECT_LT(e.mNormal.Dot(centroid) + e.mD, 0.0f);
            EXPECT_NEAR(e.mNormal.Dot(t.data.plane.mNormal), 0.0f, kEps);
            const BXVector3 beyond = centroid + (BXVector3(t.data.vertices[k]) - centroid) * 2.0f;
            // Vertex k is shared by edge k and the edge before it, which for k = 0 is edge 2. A
            // point beyond the vertex has to be outside at least one of them, not both, hence the
            // maximum.
            const BUPlane& before = t.data.edgePlanes[(k + 2) % 3];
            EXPECT_GT(std::max(e.mNormal.Dot(beyond) + e.mD, before.mNormal.Dot(beyond) + before.mD), 0.0f);
        }
    }
}

TEST_F(ObjPrimCacheTest, RoundShapesAndBoxesBuildClosedBoxes)
{
    Prim sphere;
    sphere.shape = COLPRIM_SPHERE;
    // For a sphere only x is used, as the radius. Its box is drawn in to 0.9 of that, which gives
    // the -0.9 plane below.
    sphere.dim = BUVector3(1, 0, 0);
    Prim swept;
    swept.shape = COLPRIM_SWEPT_SPHERE;
    swept.dim = BUVector3(1, 2, 0);
    swept.transform = Translation(0, 0, 5);
    Prim hull;
    // The hull shares an entry with the box but builds no triangles, so that entry ends up with
    // the box's 12.
    hull.shape = COLPRIM_CONVEX_HULL;
    const GameObjHandle object = Object(BUVector3(0, 0, 0), {sphere, swept, hull, Box(0, 0, -5)});
    mCache->Register(object, 0x1000, 0xFFFFFFFFu);
    mCache->UpdateObj(mMover);
    // Entry 0 covers the sphere and the swept sphere (24 triangles, full); entry 1 the box.
    EXPECT_EQ(mCache->GetEntry(0).triangleCount, 24);
    EXPECT_EQ(mCache->GetEntry(1).triangleCount, 12);
    EXPECT_EQ(mCache->GetTriangleCount(), 36u);
    const PSEnvColTriangle& sphereTop = mCache->GetEntry(0).triangles[0];
    EXPECT_NEAR(sphereTop.data.plane.mD, -0.9f, kEps);
    // The sphere took triangles 0 to 11, so the swept sphere starts at 12. Its top is the full 1 +
    // 2 = 3, while its sides shrink to 0.9 like the sphere's.
    const PSEnvColTriangle& sweptTop = mCache->GetEntry(0).triangles[12];
    EXPECT_NEAR(sweptTop.data.vertices[0].y, 3.0f, kEps);
    EXPECT_NEAR(std::fabs(sweptTop.data.vertices[0].x), 0.9f, kEps);
}

TEST_F(ObjPrimCacheTest, AFullRebuildNeverOverrunsTheTriangleList)
{
    for (unsigned int i = 0; i < ObjPrimCache::kMaxEntries; ++i) {
        // Lays the objects out in rows of six, one unit apart, which keeps them close to the
        // mover; i = 13 lands at x = 1, z = 2.
        const float x = static_cast<float>(i % 6), z = static_cast<float>(i / 6);
        mCache->Register(Object(BUVector3(x, 0, z), {Box(x, 0, z), Box(x, 1, z)}), 0x1000, 0xFFFFFFFFu);
    }
    // An arbitrary value, to show that a rebuild leaves the frame number to the caller.
    mCache->SetLastFrame(77);
    mCache->UpdateObj(mMover);
    EXPECT_EQ(mCache->GetTriangleCount(), ObjPrimCache::kMaxTriangles);
    EXPECT_EQ(mCache->GetLastFrame(), 77u);
    // Entries that no longer fit in the list stay registered; just their triangles are left out.
    EXPECT_EQ(mCache->GetEntriesUsed(), ObjPrimCache::kMaxEntries);
    // The list holds the first 18 entries' triangles, in order.
    EXPECT_EQ(mCache->GetTriangles()[0], &mCache->GetEntry(0).triangles[0]);
    // Two boxes give 24 triangles per entry, so 18 entries fill the list exactly and its last
    // element is number 23 of entry 17.
    EXPECT_EQ(mCache->GetTriangles()[ObjPrimCache::kMaxTriangles - 1], &mCache->GetEntry(17).triangles[23]);
}

} // namespace

} // namespace ObjPrimCacheTest_cpp
