// Clip cameras of the visibility manager: their handles and slots, the
// order in which a clip prepares them, and the visible lists it leaves.
#include <gtest/gtest.h>

#include "GRClipTestWorld.h"

namespace GRClippingMgrCamerasTest_cpp {

namespace {

using namespace GRClipTestWorld;

// A main-view camera that sees the box [-100, 100] from origin.
GRClipCam* Fill(World& world, ClipCamHandle handle, const BUVector3& origin, uint32_t mask)
{
    // The handle must be live, as the pointer is used without a check.
    GRClipCam* cam = world.mMgr.GetClipCam(handle);
    const auto planes = BoxPlanes(BUVector3(-100, -100, -100), BUVector3(100, 100, 100));
    std::copy(planes.begin(), planes.end(), cam->maPlanes);
    // The planes are copied into a fixed array, so their number has to be set along with them.
    cam->muiPlaneCount = uint32_t(planes.size());
    cam->muiFlags = GRClipCam::kFlagMainView;
    cam->muiCamMask = mask;
    cam->mDistanceOrigin = origin;
    // A scale of 1 leaves the distances in world units, so the tests can compare them directly.
    cam->mfDistanceScale = 1.0f;
    return cam;
}

TEST(GRClippingMgrCamerasTest, SixteenCamerasFitAndAFreedSlotClosesAtTheNextClip)
{
    World world;
    ClipCamHandle handles[GRClippingMgrBC::kMaxClipCams];
    for (unsigned i = 0; i < GRClippingMgrBC::kMaxClipCams; ++i) {
        handles[i] = world.mMgr.AllocClipCam();
        ASSERT_NE(handles[i], 0u) << i;
        // Slots are handed out in the order of allocation.
        EXPECT_EQ(world.mMgr.GetClipCam(handles[i])->muiSlotIndex, i);
    }
    // A seventeenth camera gets the null handle, and the count stays as it was.
    EXPECT_EQ(world.mMgr.AllocClipCam(), 0u);
    EXPECT_EQ(world.mMgr.GetClipCamCount(), GRClippingMgrBC::kMaxClipCams);

    world.mMgr.FreeClipCam(handles[5]);
    EXPECT_EQ(world.mMgr.GetClipCam(handles[5]), nullptr);
    // Freeing only empties the slot; the cameras behind it do not move up before the next clip.
    EXPECT_EQ(world.mMgr.GetClipCamInSlot(5), nullptr);
    world.mMgr.FreeClipCam(handles[5]); // stale: ignored
    EXPECT_EQ(world.mMgr.GetClipCamCount(), GRClippingMgrBC::kMaxClipCams - 1);

    world.mMgr.Clip();
    for (unsigned slot = 0; slot + 1 < GRClippingMgrBC::kMaxClipCams; ++slot) {
        const GRClipCam* cam = world.mMgr.GetClipCamInSlot(slot);
        ASSERT_NE(cam, nullptr) << slot;
        EXPECT_EQ(cam->muiSlotIndex, slot);
        // The order survives the closing of the gap: slot 4 still has handle 4, slot 5 now has
        // handle 6, and slot 14 has handle 15.
        EXPECT_EQ(cam->muiHandle, handles[slot < 5 ? slot : slot + 1]);
        EXPECT_EQ(cam->muiSelectedOccluderCount, 0u);
        // The prepared data serves only during a clip, so no camera may keep a pointer to it
        // afterwards.
        EXPECT_EQ(cam->mpPrecalc, nullptr);
    }
    EXPECT_EQ(world.mMgr.GetClipCamInSlot(GRClippingMgrBC::kMaxClipCams - 1), nullptr);
}

// B takes A's distance origin and mask although it was made first: the
// clip moves it after A so that A is prepared before it.
TEST(GRClippingMgrCamerasTest, ACameraWithAReferenceIsPreparedAfterItAndMeasuresFromItsOrigin)
{
    World world;
    GRClippableObjSphere* sphere = world.AddObjSphere(BUSphere(BUVector3(10, 0, 0), 2.0f), 0x3);
    // B comes first on purpose and gets slot 0, so the clip has to reorder the two.
    const ClipCamHandle b = world.mMgr.AllocClipCam();
    const ClipCamHandle a = world.mMgr.AllocClipCam();
    GRClipCam* camA = Fill(world, a, BUVector3(0, 0, 0), 0x1);
    // From this origin the distance would be 90 - 2 = 88, which tells B's own origin apart from
    // A's.
    GRClipCam* camB = Fill(world, b, BUVector3(100, 0, 0), 0x2);
    camB->mpReferenceCam = camA;
    world.mMgr.Clip();

    // The pointers from Fill are still good after the reordering: the cameras change slots, not
    // addresses.
    EXPECT_EQ(world.mMgr.GetClipCamInSlot(0), camA);
    EXPECT_EQ(world.mMgr.GetClipCamInSlot(1), camB);
    uint32_t count = 0;
    const GRObjClipResult* seen = world.mMgr.GetVisibleClippableObjs(kKindObjSphere, b, &count);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(seen[0].mpClippable, sphere);
    // 10 - 2, measured from A's origin.
    EXPECT_FLOAT_EQ(seen[0].mfDistance, 8.0f);
    // A's mask: B's own mask bit never reaches the entry.
    EXPECT_EQ(sphere->GetEntry()->muiVisibleCamMask, 0x1u);
}

TEST(GRClippingMgrCamerasTest, AClipWithoutCamerasStillManagesEntriesAndTheTree)
{
    World world;
    const ClippableSphereHandle handle = world.mMgr.RegisterSimpleSphere(BUVector3(0, 0, 0), 1.0f);
    ASSERT_NE(handle, 0u);
    // No camera was allocated, yet the sphere must become valid, which takes a clip that does its
    // upkeep before it looks for cameras.
    world.mMgr.Clip();
    EXPECT_TRUE(world.mMgr.IsSimpleSphereValid(handle));
    world.mMgr.UnregisterSimpleSphere(handle);
}

TEST(GRClippingMgrCamerasTest, ListsOfStaleHandlesAndOfKindsNothingVisibleBelongsToAreEmpty)
{
    World world;
    world.AddObjSphere(BUSphere(BUVector3(10, 0, 0), 2.0f), 0x1);
    world.AddEnv(BUBox(BUVector3(-1, -1, -1), BUVector3(1, 1, 1)), GRCLIPENV_MESH, 0x1);
    const ClipCamHandle handle = world.mMgr.AllocClipCam();
    Fill(world, handle, BUVector3(0, 0, 0), 0x1);
    world.mMgr.Clip();

    // 99 is a value no list here can have, so a call that leaves the count unwritten is noticed.
    uint32_t count = 99;
    EXPECT_NE(world.mMgr.GetVisibleClippableObjs(kKindObjSphere, handle, &count), nullptr);
    EXPECT_EQ(count, 1u);
    // No box was ever registered, and an empty list is reported as null together with a count of
    // 0.
    EXPECT_EQ(world.mMgr.GetVisibleClippableObjs(kKindBox, handle, &count), nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_NE(world.mMgr.GetVisibleEnvMeshes(handle, &count), nullptr);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(world.mMgr.GetVisibleEnvInstances(handle, &count), nullptr);
    EXPECT_EQ(count, 0u);

    // The clip's results are still recent, but a freed handle must no longer lead to them.
    world.mMgr.FreeClipCam(handle);
    // A handle just freed, the null handle of a failed allocation and the marker for no handle all
    // have to give the same empty answer.
    for (ClipCamHandle stale : {handle, ClipCamHandle(0), GRClipCam::kNoHandle}) {
        count = 99;
        EXPECT_EQ(world.mMgr.GetVisibleClippableObjs(kKindObjSphere, stale, &count), nullptr);
        EXPECT_EQ(count, 0u);
        count = 99;
        EXPECT_EQ(world.mMgr.GetVisibleEnvMeshes(stale, &count), nullptr);
        EXPECT_EQ(count, 0u);
        count = 99;
        EXPECT_EQ(world.mMgr.GetVisibleEnvInstances(stale, &count), nullptr);
        EXPECT_EQ(count, 0u);
    }
}

} // namespace

} // namespace GRClippingMgrCamerasTest_cpp
