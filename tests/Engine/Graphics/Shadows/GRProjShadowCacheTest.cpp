// Projected-shadow caches: the world triangles under a shadow found through
// the visibility manager, filtered, kept in two levels that survive small
// moves and are rebuilt when the shadow moves far, the world changes or the
// cache grows old; bounded by their limits whatever the mesh data say.
#include <cstring>

#include "Engine/Graphics/Shadows/GR3dObjCachedShadowsMgrBC.h"
#include "ShadowWorldFixture.h"

namespace GRProjShadowCacheTest_cpp {

namespace {

using Cached = GRProjCachedShadowsMgrBC;

// Exercises the two-level triangle cache of projected shadows. Build computes the matrices, lets
// Verify drop what no longer fits and has GenerateCache collect triangles from the tree: the
// second level covers a wider sphere, and the first holds what lies under the shadow itself. Tests
// then move, age or starve a cache and look at which level survives, or feed in meshes that have
// to be filtered or cut off. The order of matrices, verification and generation matters, because
// generation leaves a cache alone while its first level stands.
class GRProjShadowCacheTest : public ShadowWorldTest {
protected:
    // A cache of a one-metre shadow two metres above the ground, built.
    void Build(GRProjShadowCache& cache, const BUVector3& centre = BUVector3(0, 2, 0), float r = 1.0f)
    {
        LookDown(mInfos, centre, r, kDepth);
        Verify(cache, BUSphere(centre, r));
        Mgr().GenerateCache(&cache, &mInfos);
    }

    static constexpr float kDepth = 5.0f;
    // Keeps the matrices of the last Build, so a test can call GenerateCache again for the same
    // shadow.
    GR3dObjShadowCasterInfos mInfos;
};

TEST_F(GRProjShadowCacheTest, TheGroundUnderAShadowFillsBothLevelsAndNamesItsOctree)
{
    AddGround(5.0f);
    AddGround(5.0f, 20.0f); // above the shadow's volume
    SettleTree();
    GRProjShadowCache cache;
    Build(cache);
    EXPECT_EQ(cache.musFlags, GRProjShadowCache::kFlagL1Built | GRProjShadowCache::kFlagL2Built);
    EXPECT_EQ(cache.muiL2TriCount, 2u);
    // Shared vertices are stored once: two triangles have six corners but need four vertices. They
    // are numbered as first used, so the second triangle reuses 1 and 2 and adds 3.
    EXPECT_EQ(cache.muiL2VtxCount, 4u);
    EXPECT_EQ(cache.muiL1TriCount, 2u);
    ASSERT_EQ(cache.muiL1VtxCount, 4u);
    // The cache records the octree its triangles came from, which lets a later Verify notice that
    // the octree has gone.
    ASSERT_EQ(cache.musOctreeHandleCount, 1u);
    EXPECT_EQ(cache.mpOctreeHandles[0], mOctree->GetHandle());
    for (uint32_t i = 0; i < cache.muiL1VtxCount; ++i) {
        EXPECT_EQ(cache.mpL1Vertices[i].y, 0.0f);
        EXPECT_EQ(std::fabs(cache.mpL1Vertices[i].x), 5.0f);
    }
    // Each second-level triangle is stored as (a, c, b) of the strip's (a, b, c).
    EXPECT_EQ(std::vector<uint16_t>(cache.mpL2Indices, cache.mpL2Indices + 6),
              (std::vector<uint16_t>{0, 1, 2, 1, 3, 2}));
    // For a shadow of radius 1 the second level reaches 2 and the first only 1.01. The second
    // level can thus serve small moves, while the first is good for a shadow that hardly moves.
    EXPECT_EQ(cache.mL2Sphere.mRadius, 2.0f);
    EXPECT_FLOAT_EQ(cache.mL1Sphere.mRadius, 1.01f);
}

// A level is kept while its sphere still contains the shadow's. A move of 0.5 needs 0.5 + 1 = 1.5,
// within 2 but not within 1.01, so only the second level stays; a move of 1.5 needs 2.5 and loses
// both. Age drops the second level alone, and a lost octree drops both.
TEST_F(GRProjShadowCacheTest, VerificationKeepsOrDropsEachLevelByMovementWorldAndAge)
{
    AddGround(5.0f);
    SettleTree();
    struct Case {
        const char* what;
        BUVector3 moveTo;
        uint16_t age;
        bool unregister;
        bool l2Kept, l1Kept;
    } cases[] = {
        {"standing still", {0, 2, 0}, 0, false, true, true},
        {"a small move", {0.5f, 2, 0}, 0, false, true, false},
        {"beyond the second level", {1.5f, 2, 0}, 0, false, false, false},
        {"an octree it used went away", {0, 2, 0}, 0, true, false, false},
        {"old, standing still", {0, 2, 0}, 999, false, false, true},
    };
    for (const Case& c : cases) {
        GRProjShadowCache cache;
        Build(cache);
        // Remembered to tell a level that was kept, which still has the same memory, from one that
        // was released.
        const GRProjShadowCacheL2Vtx* l2 = cache.mpL2Vertices;
        cache.musAge = c.age;
        if (c.unregister)
            gpGraphicsMgrPtr->Unregister(mOctree);
        Verify(cache, BUSphere(c.moveTo, 1.0f));
        EXPECT_EQ((cache.musFlags & GRProjShadowCache::kFlagL2Built) != 0, c.l2Kept) << c.what;
        EXPECT_EQ(cache.mpL2Vertices == l2, c.l2Kept) << c.what;
        EXPECT_EQ((cache.musFlags & GRProjShadowCache::kFlagL1Built) != 0, c.l1Kept) << c.what;
        if (!c.l2Kept) {
            // A dropped second level is centred anew on the moved shadow, ready for the next
            // generation.
            EXPECT_EQ(cache.mL2Sphere.mCenter, c.moveTo) << c.what;
        }
        if (c.unregister) {
            // The octree is registered again, since the following case builds from the same tree.
            EXPECT_TRUE(gpGraphicsMgrPtr->Register(mOctree));
        }
    }
}

// Verify takes the age from 999 to kMaxAge and holds it there on the second pass. The second level
// is dropped each time, yet nothing is rebuilt while the first level stands, so the shadow goes on
// with its first level until a move invalidates that as well.
TEST_F(GRProjShadowCacheTest, AnOldCacheDropsItsSecondLevelEachTimeUntilTheFirstIsRebuilt)
{
    AddGround(5.0f);
    SettleTree();
    GRProjShadowCache cache;
    Build(cache);
    cache.musAge = 999;
    for (int i = 0; i < 2; ++i) {
        Verify(cache, BUSphere(BUVector3(0, 2, 0), 1.0f));
        EXPECT_EQ(cache.musAge, Cached::kMaxAge);
        EXPECT_EQ(cache.muiL2VtxCount, 0u);
        EXPECT_NE(cache.musFlags & GRProjShadowCache::kFlagL1Built, 0) << "the first level stays";
        Mgr().GenerateCache(&cache, &mInfos);
        EXPECT_EQ(cache.muiL2VtxCount, 0u) << "nothing is built while the first level stands";
    }
    // The move of 0.5 leaves the first level's sphere, so now both levels are empty, the age
    // returns to 0 and the next call builds again.
    Verify(cache, BUSphere(BUVector3(0.5f, 2, 0), 1.0f));
    EXPECT_EQ(cache.musAge, 0u);
    Mgr().GenerateCache(&cache, &mInfos);
    EXPECT_EQ(cache.muiL2TriCount, 2u);
    EXPECT_EQ(cache.muiL1TriCount, 2u);
}

// Which triangles of a piece the cache keeps: two-sided materials, the
// light's side, transparency, and triangles along the shadow direction.
TEST_F(GRProjShadowCacheTest, TrianglesAreKeptByFacingSidednessAndSlope)
{
    // For this order (b - a) x (c - a) points down, along the shadow's direction, and counts as
    // facing. The next list swaps two corners to turn it round, and the wall stands upright, so
    // its plane contains the direction.
    const std::vector<BUVector3> facing = {{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}};
    const std::vector<BUVector3> away = {{-1, 0, -1}, {-1, 0, 1}, {1, 0, -1}};
    const std::vector<BUVector3> wall = {{-1, -0.5f, 0}, {1, -0.5f, 0}, {-1, 0.5f, 0}};
    struct Case {
        const char* what;
        const std::vector<BUVector3>* triangle;
        uint32_t material, primFlags;
        std::vector<uint16_t> stored; // second-level indices
    } cases[] = {
        {"one-sided, facing", &facing, 0, 0, {0, 1, 2}},
        {"one-sided, away", &away, 0, 0, {}},
        {"two-sided, away: once, reversed", &away, GRMaterialImp::kFlagTwoSided, 0, {0, 1, 2}},
        {"two-sided, facing: once", &facing, GRMaterialImp::kFlagTwoSided, 0, {0, 1, 2}},
        {"two-sided transparent, facing: both ways", &facing, GRMaterialImp::kFlagTwoSided,
         GROctreePrim::kFlagTransparent, {0, 1, 2, 0, 2, 1}},
        {"parallel to the shadow", &wall, GRMaterialImp::kFlagTwoSided, 0, {}},
        {"receives no shadow", &facing, 0x4, 0, {}},
    };
    for (const Case& c : cases) {
        Piece& piece = AddPiece(*c.triangle, {0, 1, 2}, nullptr, c.material);
        // The flags are set before the tree is settled and the cache built, as they decide whether
        // a two-sided triangle is stored once or in both directions.
        piece.prim.mData.muiFlags = c.primFlags;
        SettleTree();
        GRProjShadowCache cache;
        Build(cache);
        EXPECT_EQ(std::vector<uint16_t>(cache.mpL2Indices, cache.mpL2Indices + 3 * cache.muiL2TriCount), c.stored)
            << c.what;
        if (!c.stored.empty()) {
            // Stored as the facing triangle (a, c, b) whichever way it came.
            const GRProjShadowCacheL2Vtx& second = cache.mpL2Vertices[c.stored[1]];
            EXPECT_EQ(BUVector3(second.x, second.y, second.z), BUVector3(-1, 0, 1)) << c.what;
        }
        // The piece is unregistered before pop_back destroys it; otherwise the clipping manager
        // would keep a dangling pointer and the next case would also find this triangle.
        gpClippingMgrPtr->UnregisterClippable(static_cast<GRClippableEnv*>(&piece.prim));
        mPieces.pop_back();
    }
}

// A bit common to all three codes means that the whole triangle lies beyond one side of the
// volume. With U, U|V and U the common part is U, so it is dropped; with U, V and U nothing is
// common and it may still cross the volume.
TEST_F(GRProjShadowCacheTest, ATriangleWhoseVerticesShareAClipBitIsDropped)
{
    GRProjShadowCacheL2Vtx a{}, b{}, c{};
    a = {GRProjShadowClip::kUAbove, 0, 0, 0, 0, 0, 0, 0};
    b = {GRProjShadowClip::kUAbove | GRProjShadowClip::kVBelow, 0, 0, 1, 0, 0, 1, 0};
    c = {GRProjShadowClip::kUAbove, 0, 0, 0, 0, 1, 0, 1};
    bool facing = true;
    EXPECT_FALSE(Cached::IsTriangleValid(&a, &b, &c, true, BUVector3(0, -1, 0), &facing));
    b.muiClipCode = GRProjShadowClip::kVBelow;
    EXPECT_TRUE(Cached::IsTriangleValid(&a, &b, &c, true, BUVector3(0, -1, 0), &facing));
}

// Indices past the vertices and strides too short to hold a position come
// from the package unchecked: such triangles and meshes are skipped.
TEST_F(GRProjShadowCacheTest, MeshDataPointingPastItsVerticesIsSkippedNotRead)
{
    // The strip of seven indices gives five triangles. The first two use vertices 0 to 3; the
    // other three contain 40000, past the four vertices.
    Piece& ground = AddPiece({{-5, 0, -5}, {5, 0, -5}, {-5, 0, 5}, {5, 0, 5}}, {0, 1, 2, 3, 40000, 3, 2});
    SettleTree();
    GRProjShadowCache cache;
    Build(cache);
    EXPECT_EQ(cache.muiL2TriCount, 2u) << "the triangles naming vertex 40000 are left out";

    GROctreeObjMesh mesh;
    // Copies the valid ground data, so that only the flag and the stride set below differ from a
    // mesh that would be accepted.
    mesh.mData = ground.prim.mData;
    mesh.mData.muiFlags = GROctreeObjMesh::kFlagLightMapped;
    // The two need 12 + 8 = 20 bytes, so with a stride of 16 a read of the last vertex would run
    // past the buffer.
    mesh.mData.muiStride = 16; // below a position and 8 bytes of light-map coordinates
    GROctreeObj object;
    object.muiLODCount = 1;
    object.maLODs[0].muiMeshCount = 1;
    object.maLODs[0].mpMeshes = &mesh;
    GROctreeObjInstance instance;
    instance.mpObject = &object;
    instance.mWorld.SetIdentity();
    instance.mBox = ground.prim.mBox;
    // A light-map block has to be present, so that the stride is the reason for the skip.
    const uint32_t block[2] = {};
    instance.mapLightMapBlocks[0] = block;
    GROctreeObjInstance* list[1] = {&instance};
    // A skipped instance adds no triangle, and its entry in the list is set to null.
    EXPECT_EQ(Mgr().ProjectInOctreeInstances(list, 1, &mInfos), 0u);
    EXPECT_EQ(list[0], nullptr);
}

// Strips of zigzag triangles under a wide shadow, far more than either level holds.
TEST_F(GRProjShadowCacheTest, LevelsStopAtTheirLimitsWithoutOverrun)
{
    // Each strip gives 3998 triangles, so six give 23988, and being two-sided and transparent they
    // are stored in both directions. The highest index, 3999, fits 16 bits.
    constexpr unsigned kStripVertices = 4000, kStrips = 6;
    for (unsigned s = 0; s < kStrips; ++s) {
        std::vector<BUVector3> strip;
        std::vector<uint16_t> indices;
        for (unsigned k = 0; k < kStripVertices; ++k) {
            // Every other vertex moves by 1 in z, so three neighbours always span a real triangle
            // and not a line.
            const float z = (k & 1) ? 1.0f : 0.0f;
            strip.push_back({-4.0f + 0.002f * float(k), 0.0f, z + 2.0f * float(s) - 6.0f});
            indices.push_back(uint16_t(k));
        }
        Piece& piece = AddPiece(strip, indices, nullptr, GRMaterialImp::kFlagTwoSided);
        piece.prim.mData.muiFlags = GROctreePrim::kFlagTransparent;
    }
    SettleTree();
    GRProjShadowCache cache;
    Build(cache, BUVector3(0, 2, 0), 8.0f);
    EXPECT_LE(cache.muiL2VtxCount, GRProjShadowsMgrImp::kL2MaxVertices);
    EXPECT_LE(cache.muiL2TriCount, GRProjShadowsMgrImp::kL2MaxTriangles);
    // Filling may stop up to four triangles short of the limit, but not earlier.
    EXPECT_GE(cache.muiL2TriCount + 4, GRProjShadowsMgrImp::kL2MaxTriangles) << "filled up to the limit";
    EXPECT_LE(cache.muiL1VtxCount, GRProjShadowsMgrImp::kL1MaxVertices + 1);
    // The first level ends at one triangle above its constant, and its vertices may go one above
    // theirs, while the second level stays within its own.
    EXPECT_EQ(cache.muiL1TriCount, GRProjShadowsMgrImp::kL1MaxTriangles + 1);
    // Cutting off must not leave an index to a vertex that was not stored.
    for (uint32_t i = 0; i < 3 * cache.muiL1TriCount; ++i)
        ASSERT_LT(cache.mpL1Indices[i], cache.muiL1VtxCount);
}

TEST_F(GRProjShadowCacheTest, AtMost64OctreesAreRecordedAndChecked)
{
    // Each piece gets an octree of its own, so 70 different handles are offered for 64 places.
    for (unsigned i = 0; i < 70; ++i)
        AddPiece({{-1, 0, -1}, {1, 0, -1}, {-1, 0, 1}}, {0, 1, 2}, NewOctree());
    SettleTree();
    GRProjShadowCache cache;
    Build(cache);
    // The limit applies to the handles only: the triangles of all 70 octrees are kept.
    EXPECT_EQ(cache.muiL2TriCount, 70u);
    ASSERT_EQ(cache.musOctreeHandleCount, GRProjShadowCache::kMaxOctrees);
    // The handle array grows in whole blocks of kHandleRound, so its capacity is a multiple of
    // that.
    EXPECT_EQ(cache.muiOctreeHandleCapacity % GRProjShadowCache::kHandleRound, 0u);
}

} // namespace

} // namespace GRProjShadowCacheTest_cpp
