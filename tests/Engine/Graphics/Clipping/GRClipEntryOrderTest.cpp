// Entries laid out node by node by the array management: owners, list
// links and every clip result survive the move, and an array already in
// order stays where it is.
#include "GRClipTestWorld.h"

namespace GRClipEntryOrderTest_cpp {

namespace {

using namespace GRClipTestWorld;

// Fills a world with 790 random entries, moves some owners so that tree order and array order
// drift apart, and lets ManageEntryArrays put the entries back in order. The layout is checked by
// walking the tree the way the clip does and counting array slots along. The clip results are
// recorded before and after the call and must be equal. Object spheres are also checked against
// the planes directly, so an error common to both records would still show.
constexpr float kWorld = 100.0f;

BUVector3 RandomPoint(std::mt19937& rng)
{
    std::uniform_real_distribution<float> at(-kWorld, kWorld);
    // Heights shrink to a tenth: x and z reach 100 either way, y only 10, which makes a flat
    // world.
    return BUVector3(at(rng), at(rng) * 0.1f, at(rng));
}

BUSphere RandomSphere(std::mt19937& rng)
{
    return BUSphere(RandomPoint(rng), std::uniform_real_distribution<float>(0.2f, 2.0f)(rng));
}

BUBox RandomBox(std::mt19937& rng)
{
    std::uniform_real_distribution<float> half(0.2f, 2.0f);
    return BUBox(RandomPoint(rng), BUVector3(half(rng), half(rng), half(rng)));
}

template <class F>
void ForEachNodeInClipOrder(GRClipTreeNode* node, F& f)
{
    // Visits the node, then its left subtree by recursion, then goes on to the right child in the
    // loop. Recursion therefore deepens only along left links, and a null node simply ends the
    // walk.
    for (; node; node = node->GetRight()) {
        f(node);
        ForEachNodeInClipOrder(node->GetLeft(), f);
    }
}

// Whether the linked entries of T fill the array from slot 0 in the order
// the clip walks the nodes and their lists.
template <class T>
bool IsLaidOutInClipOrder(World& world)
{
    GRClipEntryArray<T>& array = world.mMgr.GetEntryArray<T>();
    uint32_t next = 0;
    bool ordered = true;
    auto check = [&](GRClipTreeNode* node) {
        GRClipEntryLink& list = node->GetList(T::kListIndex);
        // The list is a ring with the node's own link as its end mark, so the walk stops on coming
        // back to it and an empty list is skipped at once.
        for (GRClipEntryLink* at = list.mpNext; at != &list; at = at->mpNext)
            ordered = ordered && array.IndexOf(GRClipEntryOf<T>(at)) == next++;
    };
    ForEachNodeInClipOrder(world.Root(), check);
    // The counter runs on from the main tree, so entries under the drain root must follow directly
    // behind those of the main tree.
    ForEachNodeInClipOrder(world.Tree().GetDrainRoot(), check);
    // A world with no linked entry of this type would pass without a single comparison, so it
    // counts as not laid out.
    return ordered && next > 0;
}

// Everything one clip of a main-view camera leaves behind: the result
// lists in order and the per-frame fields of every object entry.
struct ClipRecord {
    // Owners are recorded instead of entries because the layout moves entries to other addresses
    // while their owners stay put.
    std::vector<std::pair<const GRClippable*, float>> objects[GRCLIPOBJ_COUNT];
    std::vector<const GRClippable*> meshes;
    std::vector<const GRClippable*> instances;
    std::vector<std::tuple<uint16_t, uint16_t, float, float>> fields;

    // Compares list order and exact float values, with no tolerance: moving entries must not
    // change any distance.
    bool operator==(const ClipRecord&) const = default;
};

template <class C>
void RecordFields(const std::vector<std::unique_ptr<C>>& owners, ClipRecord& record)
{
    for (const auto& owner : owners) {
        // The entry is asked for anew at each call, since a pointer kept from before a layout
        // could be out of date.
        const auto* e = owner->GetEntry();
        record.fields.emplace_back(e->muiVisibleCamMask, e->muiOccludedCamMask, e->mfNearestVisibleDistance,
                                   e->mfNearestDistance);
    }
}

ClipRecord ClipAndRecord(World& world, const std::vector<BUPlane>& planes)
{
    GRClipCam cam = World::Camera(planes, GRClipCam::kFlagMainView, 0x1, BUVector3(5, 1, -3), 0.5f);
    world.Clip(cam);
    const GRClipCamResult& r = cam.mResult;
    ClipRecord record;
    for (unsigned kind = 0; kind < GRCLIPOBJ_COUNT; ++kind) {
        for (uint32_t i = 0; i < r.maObjCounts[kind]; ++i)
            record.objects[kind].emplace_back(r.mapObjLists[kind][i].mpClippable, r.mapObjLists[kind][i].mfDistance);
    }
    record.meshes.assign(r.mppMeshes, r.mppMeshes + r.muiMeshCount);
    record.instances.assign(r.mppInstances, r.mppInstances + r.muiInstanceCount);
    RecordFields(world.mObjSpheres, record);
    RecordFields(world.mObjBoxes, record);
    // One bit for each plane; six planes would give 0x3F.
    const uint32_t all = (1u << planes.size()) - 1u;
    // The visible mask must agree with a plain test against the planes. That holds as long as no
    // occluder is registered, since an occluder could hide a sphere that lies inside them.
    for (const auto& owner : world.mObjSpheres) {
        const auto* e = owner->GetEntry();
        EXPECT_EQ(e->muiVisibleCamMask != 0, !GRClipIsCulled(planes.data(), all, e->Center(), e->Extents()));
    }
    return record;
}

class GRClipEntryOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The counts add up to 300 + 150 + 150 + 150 + 40 = 790, the number the tests expect from
        // CheckTree. Changing one of them means changing those checks as well.
        for (unsigned i = 0; i < 300; ++i)
            mWorld.AddObjSphere(RandomSphere(mRng));
        for (unsigned i = 0; i < 150; ++i)
            mWorld.AddSphere(RandomSphere(mRng));
        for (unsigned i = 0; i < 150; ++i)
            mWorld.AddObjBox(RandomBox(mRng));
        for (unsigned i = 0; i < 150; ++i)
            mWorld.AddBox(RandomBox(mRng));
        for (unsigned i = 0; i < 40; ++i)
            mWorld.AddEnv(RandomBox(mRng), i % 2 ? GRCLIPENV_INSTANCE : GRCLIPENV_MESH);
        mWorld.Frames(60);
    }

    // Sends every third owner of each kind somewhere else in the world; the
    // next frame's tree maintenance puts them in other nodes.
    void MoveEveryThird()
    {
        auto move = [&](auto& owners, auto volume) {
            // Takes indices 0, 3, 6 and so on, 100 of the 300 object spheres. The volume is a
            // callable so that each owner draws a new one.
            for (size_t i = 0; i < owners.size(); i += 3)
                owners[i]->SetBoundingVolume(volume());
        };
        move(mWorld.mObjSpheres, [&] { return RandomSphere(mRng); });
        move(mWorld.mSpheres, [&] { return RandomSphere(mRng); });
        move(mWorld.mObjBoxes, [&] { return RandomBox(mRng); });
        move(mWorld.mBoxes, [&] { return RandomBox(mRng); });
        mWorld.Frame();
    }

    // The seed is fixed, and gtest builds a new fixture for each test, so each one starts from the
    // same generator state.
    std::mt19937 mRng{23};
    World mWorld;
    const std::vector<BUPlane> mPlanes = BoxPlanes(BUVector3(-40, -20, -30), BUVector3(35, 20, 45));
};

TEST_F(GRClipEntryOrderTest, ScatteredEntriesAreLaidOutNodeByNodeAndEveryClipResultStays)
{
    MoveEveryThird();
    // With few nodes the array could be in order by chance, and the next check would say little.
    ASSERT_GT(mWorld.Tree().GetNodeCount(), 8u) << "entries spread over many nodes";
    EXPECT_FALSE(IsLaidOutInClipOrder<GRClipEntrySphereObj>(mWorld));
    const ClipRecord before = ClipAndRecord(mWorld, mPlanes);

    mWorld.mMgr.ManageEntryArrays();
    EXPECT_TRUE(IsLaidOutInClipOrder<GRClipEntrySphereObj>(mWorld));
    EXPECT_TRUE(IsLaidOutInClipOrder<GRClipEntrySphere>(mWorld));
    EXPECT_TRUE(IsLaidOutInClipOrder<GRClipEntryBoxObj>(mWorld));
    EXPECT_TRUE(IsLaidOutInClipOrder<GRClipEntryBox>(mWorld));
    EXPECT_EQ(mWorld.CheckTree(), 790u);
    for (const auto& owner : mWorld.mObjSpheres)
        EXPECT_EQ(owner->GetEntry()->mpOwner, owner.get());
    const ClipRecord after = ClipAndRecord(mWorld, mPlanes);
    EXPECT_TRUE(after == before);
    std::set<const GRClippable*> seen;
    for (const auto& [owner, distance] : after.objects[kKindObjSphere])
        seen.insert(owner);
    // The brute-force set does not depend on the recorded clips, so it catches an object missing
    // from both.
    EXPECT_EQ(seen, World::BruteForce(mWorld.mObjSpheres, mPlanes, 0x1));
}

TEST_F(GRClipEntryOrderTest, EntriesKeepTheirOrderThroughMovesAndRemovalsFrameAfterFrame)
{
    for (unsigned round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        MoveEveryThird();
        for (unsigned i = 0; i < 10; ++i) {
            // The manager is told while the owner is still alive, as pop_back destroys it. One
            // sphere is added for each one removed, which keeps the total at 790.
            mWorld.mMgr.UnregisterClippable(mWorld.mObjSpheres.back().get());
            mWorld.mObjSpheres.pop_back();
            mWorld.AddObjSphere(RandomSphere(mRng));
        }
        mWorld.Frame();
        EXPECT_EQ(mWorld.CheckTree(), 790u);
        const ClipRecord before = ClipAndRecord(mWorld, mPlanes);
        mWorld.mMgr.ManageEntryArrays();
        EXPECT_EQ(mWorld.CheckTree(), 790u);
        // No frame runs between the two clips, so a difference in the records can only come from
        // ManageEntryArrays.
        EXPECT_TRUE(ClipAndRecord(mWorld, mPlanes) == before);
    }
}

TEST_F(GRClipEntryOrderTest, AnArrayWithFewScatteredEntriesStaysWhereItIs)
{
    MoveEveryThird();
    mWorld.mMgr.ManageEntryArrays();
    ASSERT_TRUE(IsLaidOutInClipOrder<GRClipEntrySphereObj>(mWorld));
    // This second call finds the array already in order, and the scattered count must then be 0.
    mWorld.mMgr.ManageEntryArrays();
    const auto& array = mWorld.mMgr.GetEntryArray<GRClipEntrySphereObj>();
    EXPECT_EQ(array.GetScatteredCount(), 0u);

    // Two owners jump to the far side of the world: a few scattered links,
    // well under the share that lays the array out again.
    std::vector<const GRClipEntrySphereObj*> entries;
    // Equal entry addresses at the end prove that the array was not laid out again.
    for (const auto& owner : mWorld.mObjSpheres)
        entries.push_back(owner->GetEntry());
    mWorld.mObjSpheres[0]->SetBoundingVolume(BUSphere(BUVector3(-90, 0, -90), 1.0f));
    mWorld.mObjSpheres[1]->SetBoundingVolume(BUSphere(BUVector3(90, 0, 90), 1.0f));
    mWorld.Frame();
    mWorld.mMgr.ManageEntryArrays();
    EXPECT_GT(array.GetScatteredCount(), 0u);
    // The share is compared as a product, which avoids the rounding of an integer division.
    EXPECT_LE(array.GetScatteredCount() * GRClipEntryArray<GRClipEntrySphereObj>::kScatterDivisor,
              array.GetLiveCount());
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(mWorld.mObjSpheres[i]->GetEntry(), entries[i]);
    EXPECT_EQ(mWorld.CheckTree(), 790u);
}

} // namespace

} // namespace GRClipEntryOrderTest_cpp
