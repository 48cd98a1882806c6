// Entry arrays, API spheres and the per-camera clip results of the
// visibility manager.
#include "GRClipTestWorld.h"

namespace GRClippingMgrBCTest_cpp {

namespace {

using namespace GRClipTestWorld;

// Registers n owners of plain spheres at the given mask.
std::vector<std::unique_ptr<GRClippableSphere>> Register(GRClippingMgrBC& mgr, unsigned n, uint32_t mask = 0)
{
    // The manager keeps raw pointers to the owners, so each is allocated on its own and stays put
    // while the vector grows. Callers must unregister them before the vector goes.
    std::vector<std::unique_ptr<GRClippableSphere>> owners;
    for (unsigned i = 0; i < n; ++i) {
        owners.push_back(std::make_unique<GRClippableSphere>());
        // Set before registering, so that the entry starts out with this mask; at the default of 0
        // it stays out of the tree and only the arrays are exercised.
        owners.back()->muiRenderCamMask = mask;
        mgr.RegisterClippable(owners.back().get(), kKindSphere);
    }
    return owners;
}

TEST(GRClippingMgrBCTest, ArraysShrinkToOneAndAHalfTimesTheirLiveEntriesButNeverBelowTheMinimum)
{
    struct Case {
        unsigned capacity;
        unsigned live;
        unsigned after;
    };
    // 100 live entries would want 150, more than the 128 there are, so nothing shrinks. 40 want
    // 60, which the minimum lifts to 128. 200 want exactly 300.
    const Case cases[] = {{128, 100, 128}, {300, 40, 128}, {600, 200, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        World world;
        GRClipEntryArray<GRClipEntrySphere>& array = world.mMgr.GetEntryArray<GRClipEntrySphere>();
        auto owners = Register(world.mMgr, c.live);
        // A new array already has 128 slots, so the first case needs no Realloc.
        if (c.capacity != array.GetCapacity())
            array.Realloc(c.capacity);
        world.mMgr.ManageEntryArrays();
        EXPECT_EQ(array.GetCapacity(), c.after);
        for (auto& owner : owners)
            world.mMgr.UnregisterClippable(owner.get());
    }
}

TEST(GRClippingMgrBCTest, TheEntryAfterAFullArrayGrowsItByHalfAtTheNextManagementAndTakesTheFirstNewSlot)
{
    World world;
    GRClipEntryArray<GRClipEntrySphere>& array = world.mMgr.GetEntryArray<GRClipEntrySphere>();
    // 128 entries fill the storage, and the last one has to wait in a side entry.
    auto owners = Register(world.mMgr, 129);
    EXPECT_EQ(array.GetCapacity(), 128u);
    EXPECT_EQ(array.GetSideCount(), 1u);
    world.mMgr.ManageEntryArrays();
    // 128 and half of it again.
    EXPECT_EQ(array.GetCapacity(), 192u);
    EXPECT_EQ(array.GetSideCount(), 0u);
    // The entry is asked for anew, because the management has moved it from the side into the
    // storage, where index 128 is the first slot past the old end.
    EXPECT_EQ(array.IndexOf(owners.back()->GetEntry()), 128u);
    for (auto& owner : owners)
        world.mMgr.UnregisterClippable(owner.get());
}

// Another thread may hold its entry (read from its clippable) while a
// registration finds the array full: the held entry must stay where it is
// until the main thread manages the arrays.
TEST(GRClippingMgrBCTest, ARegistrationIntoAFullArrayMovesNoEntry)
{
    World world;
    std::vector<GRClippableObjSphere*> owners;
    // Fills the array to its last slot, so that the next registration is the one that finds it
    // full.
    for (unsigned i = 0; i < GRClipEntryArray<GRClipEntrySphereObj>::kMinSize; ++i)
        owners.push_back(world.AddObjSphere(BUSphere(BUVector3(float(i), 0, 0), 1.0f)));
    // Plays the part of the pointer another thread has read and still uses.
    GRClipEntrySphereObj* held = owners.front()->GetEntry();

    const BUSphere late(BUVector3(-5, 0, 0), 2.0f);
    GRClippableObjSphere* added = world.AddObjSphere(late);
    // Written through the old pointer after the late registration; the owner has to read the new
    // radius back, which fails if the entry was copied elsewhere in between.
    held->SetVolume(BUSphere(BUVector3(0, 3, 0), 1.5f));
    EXPECT_EQ(owners.front()->GetEntry(), held);
    EXPECT_EQ(owners.front()->GetBoundingVolume().mRadius, 1.5f);

    world.Frames(2);
    EXPECT_EQ(world.mMgr.GetEntryArray<GRClipEntrySphereObj>().GetSideCount(), 0u);
    // The side entry brings its volume along when the storage takes it in.
    EXPECT_EQ(added->GetBoundingVolume().mCenter.x, late.mCenter.x);
    EXPECT_EQ(world.CheckTree(), owners.size() + 1);
}

// Side entries given back before the next management leave nothing behind,
// and the storage takes in only the owned ones.
TEST(GRClippingMgrBCTest, SideEntriesReleasedBeforeTheManagementAreDropped)
{
    World world;
    GRClipEntryArray<GRClipEntrySphere>& array = world.mMgr.GetEntryArray<GRClipEntrySphere>();
    auto owners = Register(world.mMgr, 140, 0xF);
    // 140 registrations less the 128 slots.
    EXPECT_EQ(array.GetSideCount(), 12u);
    // Owners 128 to 133 hold the first six of the twelve side entries, so the gap is at the front
    // of the side entries and not at their end.
    for (unsigned i = 128; i < 134; ++i)
        world.mMgr.UnregisterClippable(owners[i].get());
    EXPECT_EQ(array.GetSideCount(), 6u);
    EXPECT_EQ(array.GetLiveCount(), 134u);
    world.Frame();
    EXPECT_EQ(array.GetCapacity(), 192u);
    // High water equal to the live count means that the released six left no holes.
    EXPECT_EQ(array.GetHighWater(), 134u);
    // The six surviving side entries follow the 128 stored ones, which puts the last at 128 + 6 -
    // 1.
    EXPECT_EQ(array.IndexOf(owners.back()->GetEntry()), 133u);
    EXPECT_EQ(world.CheckTree(), 134u);
    // Owners 128 to 133 have already given their entries back and are skipped.
    for (unsigned i = 0; i < owners.size(); ++i) {
        if (i < 128 || i >= 134)
            world.mMgr.UnregisterClippable(owners[i].get());
    }
}

TEST(GRClippingMgrBCTest, CompactionKeepsOwnersAndNodeListsLinked)
{
    World world;
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-50.0f, 50.0f);
    // Each round adds 40 and removes 25, so the array ends with 300 live entries after growing and
    // being compacted along the way.
    for (unsigned round = 0; round < 20; ++round) {
        for (unsigned i = 0; i < 40; ++i)
            world.AddSphere(BUSphere(BUVector3(pos(rng), 0, pos(rng)), 1.0f), rng() % 4 ? 0xF : 0);
        for (unsigned i = 0; i < 25 && !world.mSpheres.empty(); ++i) {
            // Random positions leave holes throughout the array, which the compaction must fill by
            // moving entries.
            const size_t at = rng() % world.mSpheres.size();
            world.mMgr.UnregisterClippable(world.mSpheres[at].get());
            world.mSpheres.erase(world.mSpheres.begin() + static_cast<long>(at));
        }
        world.Frame();
        const auto& array = world.mMgr.GetEntryArray<GRClipEntrySphere>();
        EXPECT_EQ(array.GetHighWater(), array.GetLiveCount());
        unsigned linked = 0;
        for (auto& owner : world.mSpheres) {
            // A moved entry must be known at both ends: the owner finds the new place, and the
            // entry still names the same owner.
            EXPECT_EQ(owner->GetEntry()->mpOwner, owner.get());
            // About a quarter of the spheres have mask 0 and belong to no node, so they are left
            // out of the sum that the tree's own count must match.
            linked += owner->GetEntry()->mpNode != nullptr;
        }
        EXPECT_EQ(world.CheckTree(), linked);
    }
}

TEST(GRClippingMgrBCTest, ApiSpheresBecomeValidAfterAClipAndVisibleWhenAMainCameraSawThem)
{
    World world;
    const ClippableSphereHandle handle = world.mMgr.RegisterSimpleSphere(BUVector3(0, 0, 0), 1.0f);
    // 0 is the handle of a failed registration.
    ASSERT_NE(handle, 0u);
    EXPECT_FALSE(world.mMgr.IsSimpleSphereValid(handle));
    world.Frame();
    EXPECT_TRUE(world.mMgr.IsSimpleSphereValid(handle));
    // Valid only says that the sphere has been through a frame; no camera has looked yet.
    EXPECT_FALSE(world.mMgr.IsSimpleSphereVisible(handle, 0x1));
    GRClipCam cam = World::Camera(BoxPlanes(BUVector3(-5, -5, -5), BUVector3(5, 5, 5)), GRClipCam::kFlagMainView, 0x1);
    world.Clip(cam);
    EXPECT_TRUE(world.mMgr.IsSimpleSphereVisible(handle, 0x1));
    // The question is asked per camera mask, and only a camera with 0x1 has clipped.
    EXPECT_FALSE(world.mMgr.IsSimpleSphereVisible(handle, 0x2));

    // Mask 0: the volume follows, the tree never sees it.
    GRClippableSimpleSphere* sphere = world.mMgr.GetSimpleSphere(handle);
    world.mMgr.SetRenderCamMask(sphere, 0);
    sphere->SetBoundingVolume(BUSphere(BUVector3(2, 0, 0), 1.0f));
    EXPECT_EQ(sphere->GetBoundingVolume().mCenter.x, 2.0f);
    EXPECT_EQ(sphere->GetEntry()->mpNode, nullptr);
    world.Frame();
    // At x = 2 the sphere is still inside the camera's box, so only its mask can hide it.
    world.Clip(cam);
    EXPECT_FALSE(world.mMgr.IsSimpleSphereVisible(handle, 0x1));

    world.mMgr.UnregisterSimpleSphere(handle);
    EXPECT_EQ(world.mMgr.GetSimpleSphere(handle), nullptr);
}

TEST(GRClippingMgrBCTest, WithEveryHandleTakenRegistrationLeavesNothingBehind)
{
    World world;
    std::vector<ClippableSphereHandle> handles;
    for (unsigned i = 0; i < GRClippingMgrBC::kSimpleSphereHandles; ++i)
        handles.push_back(world.mMgr.RegisterSimpleSphere(BUVector3(0, 0, 0), 1.0f));
    const auto& array = world.mMgr.GetEntryArray<GRClipEntrySimpleSphere>();
    // Both counts are taken with every handle in use, so that the failed attempt below can be
    // measured against them: an entry it took and kept would raise one or the other.
    const uint32_t live = array.GetLiveCount();
    const uint32_t inRoot = world.Root()->GetEntryCount();
    EXPECT_EQ(world.mMgr.RegisterSimpleSphere(BUVector3(0, 0, 0), 1.0f), 0u);
    EXPECT_EQ(array.GetLiveCount(), live);
    EXPECT_EQ(world.Root()->GetEntryCount(), inRoot);
    for (ClippableSphereHandle handle : handles)
        world.mMgr.UnregisterSimpleSphere(handle);
    EXPECT_EQ(array.GetLiveCount(), 0u);
}

TEST(GRClippingMgrBCTest, TheResultBufferKeepsItsSizeWithinAnEighthAboveTheNeed)
{
    struct Case {
        uint32_t current;
        uint32_t needed;
        uint32_t wanted;
    };
    // A need of 1000 gets an eighth more, 1125. That size is kept for 1050, as it lies between
    // 1050 and about 1181. A need of 1200 no longer fits and gets 1350. For 100 the buffer is far
    // too large and drops to the minimum of 256, which also serves a need of 0.
    const Case cases[] = {{0, 1000, 1125}, {1125, 1050, 1125}, {1125, 1200, 1350}, {1350, 100, 256}, {0, 0, 256}};
    for (const Case& c : cases)
        EXPECT_EQ(GRClipTreeBC::WantedResultBufferSize(c.current, c.needed), c.wanted) << c.needed;
}

TEST(GRClippingMgrBCTest, DistancesDependOnTheCameraAndOnWhetherTheNodeWasSeenWhole)
{
    World world;
    GRClippableObjSphere* sphere = world.AddObjSphere(BUSphere(BUVector3(10, 0, 0), 2.0f));
    world.Frame();
    struct Case {
        const char* name;
        BUVector3 max; // the camera's box reaches from -max to max
        uint32_t flags;
        float expected;
    };
    // The surface is 10 - 2 = 8 from the camera, and the scale of 0.5 makes that 4. In the last
    // case the plane at x = 11 cuts the sphere, which reaches from 8 to 12, and the distance stays
    // at 8.
    const Case cases[] = {
        {"seen whole by a main camera: scaled", BUVector3(50, 50, 50), GRClipCam::kFlagMainView, 4.0f},
        {"seen whole by another camera: none", BUVector3(50, 50, 50), 0, -1.0f},
        {"cut by a plane: unscaled", BUVector3(11, 50, 50), GRClipCam::kFlagMainView, 8.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BUVector3 min(-c.max.x, -c.max.y, -c.max.z);
        GRClipCam cam = World::Camera(BoxPlanes(min, c.max), c.flags, 0x1, BUVector3(0, 0, 0), 0.5f);
        world.Clip(cam);
        // Stops here on a wrong count, since the lines below read the first element.
        ASSERT_EQ(cam.mResult.maObjCounts[kKindObjSphere], 1u);
        EXPECT_EQ(cam.mResult.mapObjLists[kKindObjSphere][0].mpClippable, sphere);
        EXPECT_FLOAT_EQ(cam.mResult.mapObjLists[kKindObjSphere][0].mfDistance, c.expected);
    }
}

TEST(GRClippingMgrBCTest, CameraFlagsDropPartialObjectsAndInstances)
{
    World world;
    // One cluster far left (cut by the camera's plane), one inside.
    for (float x : {-30.0f, 30.0f}) {
        // Six spheres at each of five places one unit apart, so the left cluster has its centres
        // at -30 to -26.
        for (unsigned i = 0; i < 30; ++i)
            world.AddObjSphere(BUSphere(BUVector3(x + (i % 5), 0, 0), 0.5f));
    }
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(60, 5, 5)), GRCLIPENV_MESH);
    world.AddEnv(BUBox(BUVector3(30, 0, 0), BUVector3(1, 1, 1)), GRCLIPENV_INSTANCE);
    // The frames let the two clusters settle in different nodes, on which the count of 30 below
    // depends.
    world.Frames(5);
    const auto planes = BoxPlanes(BUVector3(-28, -10, -10), BUVector3(100, 10, 10));
    GRClipCam all = World::Camera(planes, GRClipCam::kFlagMainView, 0x1);
    world.Clip(all);
    // The plane at x = -28 wholly excludes the spheres at -30 and -29, two places with six each.
    // Those at -28 only touch it and stay.
    EXPECT_EQ(all.mResult.maObjCounts[kKindObjSphere], 60u - 12u);
    EXPECT_EQ(all.mResult.muiInstanceCount, 1u);
    // Now the 18 spheres left in the cut node go as well, even those fully inside the planes.
    GRClipCam noPartial = World::Camera(
        planes, GRClipCam::kFlagMainView | GRClipCam::kFlagNoPartialObjects | GRClipCam::kFlagNoInstances, 0x1);
    world.Clip(noPartial);
    // The right cluster's node is seen whole; the left one is cut.
    EXPECT_EQ(noPartial.mResult.maObjCounts[kKindObjSphere], 30u);
    EXPECT_EQ(noPartial.mResult.muiInstanceCount, 0u);
    // The mesh is cut by the same plane and is still listed: the flag for partial objects does not
    // reach environment meshes.
    EXPECT_EQ(noPartial.mResult.muiMeshCount, 1u);
}

TEST(GRClippingMgrBCTest, WorkArraysHoldEveryPartiallyVisibleNodeOfASmallWorkDataCamera)
{
    World world;
    // Many small clusters, each in its own node, all cut by one plane.
    for (unsigned cluster = 0; cluster < 700; ++cluster) {
        // The clusters stand 30 apart but are only about 5 deep, which makes it easy for the tree
        // to part them.
        const float x = -10500.0f + 30.0f * static_cast<float>(cluster);
        for (unsigned i = 0; i < 20; ++i)
            world.AddSphere(BUSphere(BUVector3(x, 0.0f, static_cast<float>(i % 5)), 0.5f));
    }
    world.AddEnv(BUBox(BUVector3(0, 0, 0), BUVector3(10500, 5, 5)), GRCLIPENV_MESH, 0);
    // Many frames, so that the 14000 spheres can spread over enough nodes. Where inner nodes have
    // two children, more than 1024 nodes mean more than 512 leaves.
    world.Frames(300);
    // More partially visible leaves than a small work data's fixed 512 items.
    EXPECT_GT(world.Tree().GetNodeCount(), 2 * 512u);
    // Within each cluster the plane passes through the spheres at z = 2 and has others on both
    // sides, so no node is wholly in or out.
    const std::vector<BUPlane> planes = {Plane(0, 0, 1, -2.0f)};
    GRClipCam cam = World::Camera(planes, GRClipCam::kFlagSmallWorkData, 0x1);
    world.Clip(cam);
    // A work array that ran out of room would lose whole nodes, and their spheres would be missing
    // from this set.
    EXPECT_EQ(World::Owners(cam.mResult, kKindSphere), World::BruteForce(world.mSpheres, planes, 0x1));
}

} // namespace

} // namespace GRClippingMgrBCTest_cpp
