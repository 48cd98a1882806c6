// Plane-set queries of the visibility manager: the world-octree pieces inside
// any set of planes, exactly those brute force finds, split into meshes and
// instances, within the list limits and the caller's buffer.
#include "GRClipTestWorld.h"

#include "Engine/Graphics/Clipping/GRClipQueryResults.h"
#include "Engine/Graphics/GROctreeBC.h"

namespace GRClipQueryTest_cpp {

namespace {

using namespace GRClipTestWorld;

constexpr float kWorld = 300.0f;
constexpr unsigned kPointer = sizeof(void*);

// A world of octree pieces registered with a visibility manager.
class GRClipQueryTest : public ::testing::Test {
protected:
    // The pieces are unregistered here because the members are destroyed only after this body:
    // first the two lists, then mWorld with its manager, so no entry is left pointing at a freed
    // piece.
    ~GRClipQueryTest() override
    {
        for (auto& prim : mPrims)
            mWorld.mMgr.UnregisterClippable(static_cast<GRClippableEnv*>(prim.get()));
        for (auto& instance : mInstances)
            mWorld.mMgr.UnregisterClippable(static_cast<GRClippableEnv*>(instance.get()));
    }

    GROctreePrim* AddPrim(const BUBox& box)
    {
        auto& prim = mPrims.emplace_back(std::make_unique<GROctreePrim>());
        // A BUBox is a centre and half-extents, so a box at x = 4 with half-extent 1 covers 3 to
        // 5.
        mWorld.mMgr.RegisterEnvironment(prim.get(), GRCLIPENV_MESH, box, 0xF);
        return prim.get();
    }
    GROctreeObjInstance* AddInstance(const BUBox& box)
    {
        auto& instance = mInstances.emplace_back(std::make_unique<GROctreeObjInstance>());
        mWorld.mMgr.RegisterEnvironment(instance.get(), GRCLIPENV_INSTANCE, box, 0xF);
        return instance.get();
    }
    // Random pieces, then enough frames for the tree to sort them into nodes.
    void AddRandom(std::mt19937& rng, unsigned prims, unsigned instances)
    {
        std::uniform_real_distribution<float> at(-kWorld, kWorld), size(0.5f, 8.0f);
        for (unsigned i = 0; i < prims + instances; ++i) {
            // Heights are squeezed to a fifth, -60 to 60, so the world is flat like the query
            // boxes that are centred on y = 0.
            const BUBox box(BUVector3(at(rng), at(rng) * 0.2f, at(rng)), BUVector3(size(rng), size(rng), size(rng)));
            // The two calls return different pointer types, so both arms are cast to void to form
            // one expression.
            i < prims ? (void)AddPrim(box) : (void)AddInstance(box);
        }
        mWorld.Frames(8);
    }

    // The lists in the returned results lie inside mBuffer. The next Query refills or reallocates
    // it, so read one result before asking for another.
    GRClipShadowResults Query(const std::vector<BUPlane>& planes, unsigned size)
    {
        mBuffer.assign(size, 0);
        GRClipShadowResults results;
        mWorld.mMgr.ClipForProjectedShadows(results, mBuffer.data(), size, planes.data(),
                                            static_cast<unsigned>(planes.size()));
        return results;
    }

    template <class T>
    static std::set<const void*> Expected(const std::vector<std::unique_ptr<T>>& pieces,
                                          const std::vector<BUPlane>& planes)
    {
        std::set<const void*> inside;
        // One low bit for each plane: three planes give binary 111, none gives 0. The shift limits
        // this helper to fewer than 32 planes.
        const uint32_t all = (1u << planes.size()) - 1u;
        for (const auto& piece : pieces) {
            // The box is read from the piece's own entry, so each piece must be registered and
            // both sides of the comparison use the same stored bounds.
            const GRClipEntryBoxEnv& entry = *piece->GetEntry();
            if (!GRClipIsCulled(planes.data(), all, entry.mBox.mCenter, entry.mBox.mHalfExtents))
                inside.insert(piece.get());
        }
        return inside;
    }

    // Declared before the pieces so that it is destroyed after them.
    World mWorld;
    std::vector<std::unique_ptr<GROctreePrim>> mPrims;
    std::vector<std::unique_ptr<GROctreeObjInstance>> mInstances;
    std::vector<unsigned char> mBuffer;
};

TEST_F(GRClipQueryTest, FindsExactlyThePiecesBruteForceFindsForRandomPlaneSets)
{
    std::mt19937 rng(7);
    // 200 meshes and 120 instances stay below the limits of 512 and 256, and 320 pointers fit in
    // 8192 bytes, so nothing is cut from the lists for lack of room.
    AddRandom(rng, 200, 120);
    std::uniform_real_distribution<float> centre(-kWorld * 0.7f, kWorld * 0.7f), half(10.0f, 120.0f);
    for (unsigned round = 0; round < 20; ++round) {
        const BUVector3 c(centre(rng), 0.0f, centre(rng));
        const BUVector3 h(half(rng), half(rng), half(rng));
        std::vector<BUPlane> planes = BoxPlanes(c - h, c + h);
        // Keeps the first one to six planes in turn: round 0 has only the lower x plane, an open
        // half-space, round 5 the closed box, and round 6 starts again with one.
        planes.resize(1 + round % planes.size());
        const GRClipShadowResults r = Query(planes, 8192);
        EXPECT_EQ(std::set<const void*>(r.mppMeshes, r.mppMeshes + r.muiMeshCount), Expected(mPrims, planes));
        EXPECT_EQ(std::set<const void*>(r.mppInstances, r.mppInstances + r.muiInstanceCount),
                  Expected(mInstances, planes));
        // The sets above swallow duplicates, so only the raw counts show a piece that was listed
        // twice.
        EXPECT_EQ(r.muiMeshCount + r.muiInstanceCount,
                  Expected(mPrims, planes).size() + Expected(mInstances, planes).size()) << "no piece twice";
    }
}

TEST_F(GRClipQueryTest, ListsGoIntoTheBufferOnlyWhenTheyTakeFewerBytesThanItsSize)
{
    for (unsigned i = 0; i < 5; ++i)
        AddPrim(BUBox(BUVector3(float(i) * 3.0f, 0, 0), BUVector3(1, 1, 1)));
    for (unsigned i = 0; i < 3; ++i)
        AddInstance(BUBox(BUVector3(float(i) * 3.0f, 0, 5.0f), BUVector3(1, 1, 1)));
    mWorld.Frames(2);
    // Without planes nothing is excluded, so all five meshes and three instances are found and
    // only the buffer size decides what is returned.
    const std::vector<BUPlane> none;
    struct Case {
        unsigned size, meshes, instances;
    } cases[] = {
        {5 * kPointer, 0, 3},       // the meshes alone fill it: none; the instances fit
        {5 * kPointer + kPointer, 5, 0}, // meshes fit, meshes + instances do not
        {8 * kPointer, 5, 0},       // exactly both: instances dropped
        {9 * kPointer, 5, 3},
        {3 * kPointer, 0, 0},
    };
    for (const Case& c : cases) {
        const GRClipShadowResults r = Query(none, c.size);
        EXPECT_EQ(r.muiMeshCount, c.meshes) << c.size;
        EXPECT_EQ(r.muiInstanceCount, c.instances) << c.size;
        // A list that was dropped or is empty must have a null pointer as well as a zero count.
        EXPECT_EQ(r.mppMeshes == nullptr, c.meshes == 0);
        if (c.meshes) {
            EXPECT_EQ(static_cast<void*>(r.mppMeshes), static_cast<void*>(mBuffer.data()));
        }
        if (c.instances) {
            // The instances follow the meshes directly. When the meshes were dropped, c.meshes is
            // 0 and the instances start at the front of the buffer.
            EXPECT_EQ(static_cast<void*>(r.mppInstances), static_cast<void*>(mBuffer.data() + c.meshes * kPointer));
        }
    }
}

TEST_F(GRClipQueryTest, KeepsAtMost512MeshesAnd256Instances)
{
    std::mt19937 rng(3);
    // Both numbers exceed their limits, and the 768 pointers that may be kept need less than 8192
    // bytes, so it is the limits that cut the lists and not the buffer.
    AddRandom(rng, 600, 300);
    std::vector<unsigned char> big(8192);
    GRClipShadowResults r;
    mWorld.mMgr.ClipForProjectedShadows(r, big.data(), unsigned(big.size()), nullptr, 0);
    EXPECT_EQ(r.muiMeshCount, 512u);
    EXPECT_EQ(r.muiInstanceCount, 256u);
}

TEST_F(GRClipQueryTest, RaycastCollectsOnlyWithTheEnvironmentKind)
{
    AddPrim(BUBox(BUVector3(0, 0, 0), BUVector3(1, 1, 1)));
    AddInstance(BUBox(BUVector3(4, 0, 0), BUVector3(1, 1, 1)));
    mWorld.Frames(2);
    // The planes end at x = 2 while the instance begins at x = 3, so only the mesh lies inside
    // them.
    std::vector<BUPlane> planes = BoxPlanes(BUVector3(-2, -2, -2), BUVector3(2, 2, 2));
    std::vector<unsigned char> buffer(256);
    const BUVector3 origin(0, 0, -10), direction(0, 0, 1);
    for (unsigned kinds : {0u, 1u}) {
        GRClipRaycastResults r;
        // A stale count shows that the call writes zero itself when it collects nothing.
        r.muiMeshCount = 99;
        mWorld.mMgr.ClipForRaycast(r, buffer.data(), unsigned(buffer.size()), planes.data(),
                                   unsigned(planes.size()), origin, direction, kinds);
        // The expected mesh count happens to equal the kinds value: 0 finds none, 1 finds the one
        // mesh.
        EXPECT_EQ(r.muiMeshCount, kinds);
        EXPECT_EQ(r.muiInstanceCount, 0u) << "the instance lies outside the planes";
    }
}

// A piece registered since the tree's last update still waits in the root:
// a query in between finds it wherever the planes lie around it, not only
// when they happen to take in the root's old box.
class GRClipQueryBeforeUpdateTest : public GRClipQueryTest {
protected:
    void ExpectWallFoundBeforeTheNextUpdate()
    {
        // The wall reaches from z = 4.9 to 5.1. No frame runs before the queries below, so the
        // tree has not yet sorted it.
        GROctreePrim* wall = AddPrim(BUBox(BUVector3(0, 0, 5), BUVector3(2, 2, 0.1f)));
        struct Case {
            float nearZ, farZ;
            unsigned meshes;
        } cases[] = {
            {0.0f, 6.0f, 1},
            {0.9f, 6.0f, 1},
            {3.0f, 6.0f, 1},
            {5.5f, 9.0f, 0}, // beyond the wall
        };
        for (const Case& c : cases) {
            const GRClipShadowResults r =
                Query(BoxPlanes(BUVector3(-1, -1, c.nearZ), BUVector3(1, 1, c.farZ)), 8 * kPointer);
            // An assertion that ends the helper, because the next check reads the first element of
            // the list.
            ASSERT_EQ(r.muiMeshCount, c.meshes) << "planes from z = " << c.nearZ;
            if (c.meshes)
                EXPECT_EQ(r.mppMeshes[0], wall) << "planes from z = " << c.nearZ;
        }
        // The same wall is asked for again after the tree's update, so that finding it early does
        // not cost finding it later.
        mWorld.Frames(2);
        const GRClipShadowResults sorted =
            Query(BoxPlanes(BUVector3(-1, -1, 3), BUVector3(1, 1, 6)), 8 * kPointer);
        EXPECT_EQ(sorted.muiMeshCount, 1u) << "still found once the tree has sorted it into its node";
    }
};

TEST_F(GRClipQueryBeforeUpdateTest, FindsAPieceRegisteredInAFreshTree)
{
    ExpectWallFoundBeforeTheNextUpdate();
}

TEST_F(GRClipQueryBeforeUpdateTest, FindsAPieceRegisteredOutsideASettledTreesBox)
{
    // This piece settles the tree around x = 60, z = -40, far from the wall that is registered
    // next near the origin.
    AddPrim(BUBox(BUVector3(60, 0, -40), BUVector3(1, 1, 1)));
    mWorld.Frames(2);
    ExpectWallFoundBeforeTheNextUpdate();
}

} // namespace

} // namespace GRClipQueryTest_cpp
