// The render-camera manager: screens' main cameras given, moved, handed
// over and removed; released cameras destroyed five frames later; the
// per-screen drawing lists; the clip cameras' main-view mask.
#include <cmath>

#include <gtest/gtest.h>

#include "../GraphicsTestFixture.h"

namespace GRCameraMgrTest_cpp {

namespace {

// Drives the global camera manager through game cameras made by the fixture and checks its slots,
// handles and counts after each step. A test makes game cameras, assigns them with SetRenderCam
// and looks up the resulting render cameras with FindGRCamera. A render camera that is replaced or
// removed leaves the live count at once but stays in the pending count until enough UpdateCameras
// calls have passed or FreeCameras is forced. The drawing lists are read after SortCameras and the
// main-view mask after UpdateCameras, so changes to a camera come before those calls.
class GRCameraMgrTest : public GraphicsTest {
protected:
    // mCameras holds each game camera by pointer, so the returned reference stays valid while more
    // are added. RenderUpdate runs last, once the flags, matrix, screen and view rectangle are
    // set.
    GOCamera& NewGameCamera(uint8_t screen, float width = 1.0f)
    {
        GOCamera& camera = mCameras.emplace_back(std::make_unique<GameCamera>())->camera;
        camera.flags = GOGameObj::kFlagsFullyActive;
        camera.worldMatrix.SetIdentity();
        camera.screen = screen;
        camera.viewRect = {0.0f, 0.0f, width, 1.0f};
        camera.RenderUpdate();
        return camera;
    }

    static GRCameraMgr& Mgr() { return *gpCameraMgrPtr; }
};

TEST_F(GRCameraMgrTest, ScreenCamerasAreSetMovedAndHandedOver)
{
    GOCamera& a = NewGameCamera(0);
    Mgr().SetRenderCam(&a, 0);
    GRCameraBC* first = Mgr().FindGRCamera(&a, CAMERA_MAIN);
    ASSERT_NE(first, nullptr);
    const unsigned handle = first->muiHandle;
    EXPECT_EQ(first->miSlot, 0);
    EXPECT_TRUE(first->muiFlags & GRCameraBC::kFlagEnabled);
    EXPECT_EQ(Mgr().GetAssignedCount(), 1u);
    EXPECT_EQ(Mgr().GetRenderCamIdx(handle), 0);

    // The same camera on the same screen again: nothing changes.
    Mgr().SetRenderCam(&a, 0);
    EXPECT_EQ(Mgr().FindGRCamera(&a, CAMERA_ANY), first);
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 0u);

    // Another camera of the same size takes over the render camera.
    GOCamera& b = NewGameCamera(0);
    Mgr().SetRenderCam(&b, 0);
    // The render camera is reused, not replaced: the object and its handle stay the same and only
    // the game camera behind it changes.
    EXPECT_EQ(Mgr().FindGRCamera(&b, CAMERA_ANY), first);
    EXPECT_EQ(first->muiHandle, handle);
    EXPECT_EQ(Mgr().FindGRCamera(&a, CAMERA_ANY), nullptr);
    EXPECT_EQ(Mgr().GetScreenGameCamera(0), &b);
    EXPECT_EQ(Mgr().GetAssignedCount(), 1u);

    // Moved to the lower screen: its upper render camera goes first.
    Mgr().SetRenderCam(&b, 1);
    // The slot passed to SetRenderCam decides here, not the game camera's own field: b.screen is
    // still 0.
    EXPECT_EQ(Mgr().GetScreenGameCamera(0), nullptr);
    EXPECT_EQ(Mgr().GetScreenGameCamera(1), &b);
    EXPECT_EQ(Mgr().GetCamera(handle), nullptr);
    EXPECT_EQ(Mgr().GetRenderCamIdx(handle), -1);
    GRCameraBC* lower = Mgr().FindGRCamera(&b, CAMERA_MAIN);
    ASSERT_NE(lower, nullptr);
    EXPECT_EQ(lower->miSlot, 1);
    EXPECT_EQ(Mgr().GetRenderCamIdx(lower->muiHandle), 1);
    EXPECT_EQ(Mgr().GetAssignedCount(), 1u);
    EXPECT_EQ(Mgr().GetLiveCount(), 1u);

    // A different size replaces the render camera.
    GOCamera& narrow = NewGameCamera(1, 0.5f);
    Mgr().SetRenderCam(&narrow, 1);
    EXPECT_NE(Mgr().FindGRCamera(&narrow, CAMERA_MAIN), nullptr);
    EXPECT_EQ(Mgr().FindGRCamera(&b, CAMERA_ANY), nullptr);
    // Two are waiting: the upper render camera given up when b moved, and the lower one that
    // narrow, at half the width, could not take over.
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 2u);
}

TEST_F(GRCameraMgrTest, AKindWithoutACameraClassIsRefused)
{
    EXPECT_EQ(Mgr().AllocCam(0, CAMERA_RESERVED), 0xFFFFFFFFu);
    EXPECT_EQ(Mgr().AllocCam(5, CAMERA_MAIN), 0xFFFFFFFFu); // a main camera needs a screen's slot
    EXPECT_EQ(Mgr().GetLiveCount(), 0u);
    // A refused request leaves no clip camera behind either.
    EXPECT_EQ(gpClippingMgrPtr->GetClipCamCount(), 0u);
}

TEST_F(GRCameraMgrTest, AReleasedCameraIsDestroyedBySixthUpdateAndAtOnceByForce)
{
    GOCamera& a = NewGameCamera(0);
    Mgr().SetRenderCam(&a, 0);
    Mgr().RemoveRenderCam(&a);
    EXPECT_EQ(Mgr().GetLiveCount(), 0u);
    EXPECT_EQ(gpClippingMgrPtr->GetClipCamCount(), 0u); // the clip camera goes at once
    // The camera outlasts five updates, with the count still 1 after each; the sixth, below the
    // loop, destroys it.
    for (int frame = 1; frame <= 5; ++frame) {
        Mgr().UpdateCameras();
        EXPECT_EQ(Mgr().GetPendingReleaseCount(), 1u) << frame;
    }
    Mgr().UpdateCameras();
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 0u);

    Mgr().SetRenderCam(&a, 0);
    Mgr().RemoveRenderCam(&a);
    Mgr().FreeCameras(true);
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 0u);
}

// More releases within five frames than the list's 24 entries: none is
// lost, and all are gone after the sixth frame.
TEST_F(GRCameraMgrTest, ThirtyReleasesInOneFrameAreAllKeptThenDestroyed)
{
    GOCamera& wide = NewGameCamera(0);
    GOCamera& narrow = NewGameCamera(0, 0.5f);
    for (int i = 0; i < 30; ++i) {
        Mgr().SetRenderCam(&wide, 0);
        Mgr().SetRenderCam(&narrow, 0);
    }
    // Of the 60 calls, each but the first replaces a camera of the other width: 1 release in the
    // first pass and 2 in each of the other 29, so 1 + 58 = 59.
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 59u);
    EXPECT_EQ(Mgr().GetLiveCount(), 1u);
    for (int frame = 0; frame < 6; ++frame)
        Mgr().UpdateCameras();
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 0u);
    // The render camera set last, for narrow, is not pending and outlives the six updates.
    EXPECT_EQ(Mgr().GetLiveCount(), 1u);
}

TEST_F(GRCameraMgrTest, OnlyCamerasOfActiveGameCamerasOnTheScreenAreListed)
{
    GOCamera& upper = NewGameCamera(0);
    GOCamera& lower = NewGameCamera(1);
    Mgr().SetRenderCam(&upper, 0);
    Mgr().SetRenderCam(&lower, 1);
    GRCameraBC* upperCam = Mgr().FindGRCamera(&upper, CAMERA_ANY);
    GRCameraBC* lowerCam = Mgr().FindGRCamera(&lower, CAMERA_ANY);
    // The render cameras keep slots 0 and 1 throughout; the lists follow the game camera's flags
    // and screen instead. In the last case the camera in slot 0 is therefore listed for the lower
    // screen, ahead of the one in slot 1.
    const struct {
        const char* what;
        uint32_t upperFlags;
        uint8_t upperScreen;
        std::vector<GRCameraBC*> top, bottom;
    } cases[] = {
        {"both active", GOGameObj::kFlagsFullyActive, 0, {upperCam}, {lowerCam}},
        {"upper inactive", GOGameObj::kFlagActive, 0, {}, {lowerCam}},
        {"upper's game camera on the lower screen", GOGameObj::kFlagsFullyActive, 1, {}, {upperCam, lowerCam}},
    };
    for (const auto& c : cases) {
        upper.flags = c.upperFlags;
        upper.screen = c.upperScreen;
        // Sorting again is enough to pick up the changed fields; SetRenderCam is not called a
        // second time.
        Mgr().SortCameras();
        uint32_t count = 0;
        GRCameraBC* const* top = Mgr().GetScreenCameras(SCREEN_TOP, count);
        EXPECT_EQ(std::vector<GRCameraBC*>(top, top + count), c.top) << c.what;
        // This overwrites count, so the top list is compared before the call.
        GRCameraBC* const* bottom = Mgr().GetScreenCameras(SCREEN_BOTTOM, count);
        EXPECT_EQ(std::vector<GRCameraBC*>(bottom, bottom + count), c.bottom) << c.what;
    }
}

TEST_F(GRCameraMgrTest, TheMainCameraMaskHasTheClipSlotsOfEnabledMainCamerasAndTheirFrusta)
{
    GOCamera& upper = NewGameCamera(0);
    GOCamera& lower = NewGameCamera(1);
    upper.worldMatrix.SetRow(3, BUVector3(0, 0, -5));
    Mgr().SetRenderCam(&upper, 0);
    Mgr().SetRenderCam(&lower, 1);
    Mgr().UpdateCameras();
    // One bit for each clip slot: two enabled main cameras in slots 0 and 1 give 1 + 2 = 3.
    EXPECT_EQ(Mgr().GetMainCamVisibilityMask(), 0x3u);

    const GRCameraBC* camera = Mgr().FindGRCamera(&upper, CAMERA_MAIN);
    const GRClipCam* clip = gpClippingMgrPtr->GetClipCam(camera->muiClipCamHandle);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->muiPlaneCount, 6u);
    EXPECT_EQ(clip->mEyePosition, BUVector3(0, 0, -5));
    EXPECT_EQ(clip->mDistanceOrigin, BUVector3(0, 0, -5));
    // The world matrix has no rotation, so the view direction is plain +z; moving the camera to z
    // = -5 changes the eye position alone.
    EXPECT_EQ(clip->mViewDirection, BUVector3(0, 0, 1));
    EXPECT_FLOAT_EQ(clip->mfDistanceScale, std::tan(upper.fovAngle * 0.5f));
    EXPECT_EQ(clip->muiCamMask, upper.renderCamMask);
    EXPECT_TRUE(clip->muiFlags & GRClipCam::kFlagMainView);

    // A camera that is not clipped leaves the mask.
    Mgr().FindGRCamera(&lower, CAMERA_MAIN)->muiFlags |= GRCameraBC::kFlagNotClipped;
    Mgr().UpdateCameras();
    // Just the upper camera's bit is left. It is built from the clip camera's slot index, which
    // need not match the render camera's slot.
    EXPECT_EQ(Mgr().GetMainCamVisibilityMask(), 1u << clip->muiSlotIndex);
}

TEST_F(GRCameraMgrTest, AGameCameraTakesItsRenderCameraWithIt)
{
    GOCamera& camera = NewGameCamera(1);
    Mgr().SetRenderCam(&camera, 1);
    ASSERT_EQ(Mgr().GetLiveCount(), 1u);
    // Destroys the game camera, so the reference above must not be used from here on; the checks
    // ask the manager by slot and by count. The render camera is released as with RemoveRenderCam
    // and waits in the pending list.
    mCameras.clear();
    EXPECT_EQ(Mgr().GetLiveCount(), 0u);
    EXPECT_EQ(Mgr().GetScreenGameCamera(1), nullptr);
    EXPECT_EQ(Mgr().GetAssignedCount(), 0u);
    EXPECT_EQ(Mgr().GetPendingReleaseCount(), 1u);
}

} // namespace

} // namespace GRCameraMgrTest_cpp
