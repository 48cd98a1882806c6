// Camera objects: the type record, the pixel viewport, the aspect ratio and
// what a copy keeps.
#include <algorithm>
#include <memory>
#include <numbers>

#include "Engine/GameObj/CMChunkGORecords.h"
#include "Engine/GameObj/GOCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRScreens.h"
#include "GOGameObjTestFixture.h"
#include "support/writer/GameObjTypeWriter.h"

namespace GOCameraTest_cpp {

using namespace romwriter;

namespace {

CMChunkGOCamera Record(float nearPlane, float farPlane, uint32_t screen, uint32_t flags = 0x8)
{
    CMChunkGOCamera record;
    const Bytes bytes = CameraRecord(flags, nearPlane, farPlane, 1.25f, screen);
    std::copy(bytes.begin(), bytes.end(), record.bytes);
    return record;
}

class GOCameraTest : public GOGameObjTestFixture {};

TEST_F(GOCameraTest, LoadKeepsPlanesThatDoNotFitAndMarksAScreenChange)
{
    struct Case {
        const char* what;
        float nearPlane;
        float farPlane;
        uint32_t screen;
        float expectedNear;
        float expectedFar;
        bool changed;
    };
    // The rows that refuse a value show the starting planes, near 0.2 and far 20. Near is settled
    // first and far is then held against it: with 5 and 4, near becomes 5, far 4 would lie in
    // front of it, and so far stays 20.
    const Case cases[] = {
        {"both planes", 0.5f, 50.0f, 0, 0.5f, 50.0f, false},
        {"near 0 keeps the default", 0.0f, 50.0f, 0, 0.2f, 50.0f, false},
        {"far before near keeps the old far", 5.0f, 4.0f, 0, 5.0f, 20.0f, false},
        {"far 0 keeps the old far", 1.0f, 0.0f, 0, 1.0f, 20.0f, false},
        {"another screen", 0.5f, 50.0f, 0x101, 0.5f, 50.0f, true},
    };
    for (const Case& c : cases) {
        // Each row needs a new camera, since a refused plane keeps what was there before and would
        // otherwise show the previous row's value.
        GOCamera camera(0);
        camera.Load(Record(c.nearPlane, c.farPlane, c.screen));
        EXPECT_EQ(camera.nearClip, c.expectedNear) << c.what;
        EXPECT_EQ(camera.farClip, c.expectedFar) << c.what;
        EXPECT_EQ((camera.cameraFlags & GOCameraBC::kFlagViewportChanged) != 0, c.changed) << c.what;
        EXPECT_EQ(camera.fovAngle, 1.25f) << c.what;
        EXPECT_TRUE(camera.cameraFlags & GOCameraBC::kFlagOrthographic) << c.what;
    }
    GOCamera lower(0);
    // 0x101 comes out as screen 1, so the upper part of the word does not reach the field.
    lower.Load(Record(1.0f, 2.0f, 0x101));
    EXPECT_EQ(lower.screen, 1);
}

TEST_F(GOCameraTest, RenderUpdateOnlyEverSetsTheChangedFlag)
{
    GOCamera camera(0);
    camera.RenderUpdate();
    EXPECT_FALSE(camera.cameraFlags & GOCameraBC::kFlagViewportChanged);
    // The view rectangle is in fractions of the screen. On the 400 by 240 screen, x 0.5 and width
    // 0.5 both give 200 pixels, and height 1 gives 240.
    camera.viewRect = GOCameraRect{0.5f, 0.0f, 0.5f, 1.0f};
    camera.RenderUpdate();
    EXPECT_TRUE(camera.cameraFlags & GOCameraBC::kFlagViewportChanged);
    EXPECT_EQ(camera.pixelRect, (GOCameraRect{200.0f, 0.0f, 200.0f, 240.0f}));
    // Nothing has moved since the last update, yet the flag stays up: the update does not lower
    // it, so whoever uses the flag has to clear it.
    camera.RenderUpdate();
    EXPECT_TRUE(camera.cameraFlags & GOCameraBC::kFlagViewportChanged);
    // With the flag cleared by hand, the next update finds the pixel rectangle unchanged and
    // leaves the flags at 0.
    camera.cameraFlags = 0;
    camera.RenderUpdate();
    EXPECT_EQ(camera.cameraFlags, 0u);
}

TEST_F(GOCameraTest, TheScreensDefaultAspectIsStoredAsFollowTheScreen)
{
    GOCamera camera(0);
    // 400/240 is the current screen's own ratio, so the marker is stored in place of the number.
    // That is why the ratio becomes 320/240 once the screen changes, while 2.0 is kept as a fixed
    // value.
    camera.SetAspectRatio(400.0f / 240.0f);
    EXPECT_EQ(camera.aspectRatio, GOCameraBC::kDefaultAspectRatio);
    camera.screen = SCREEN_BOTTOM;
    EXPECT_EQ(camera.GetAspectRatio(), 320.0f / 240.0f);
    camera.SetAspectRatio(2.0f);
    EXPECT_EQ(camera.GetAspectRatio(), 2.0f);
}

// A graphics manager whose screens have the sizes a test gives them.
class SizedScreens : public GRGraphicsMgr {
public:
    using GRGraphicsMgrBase::SetScreenParams;
};

TEST_F(GOCameraTest, TheViewportAndDefaultAspectFollowTheScreenSizesTheGraphicsManagerPublishes)
{
    auto graphics = std::make_unique<SizedScreens>();
    gpGraphicsMgrPtr = graphics.get();
    graphics->SetScreenParams(SCREEN_TOP, 200, 100);
    graphics->SetScreenParams(SCREEN_BOTTOM, 160, 120);
    struct Case {
        uint8_t screen;
        GOCameraRect pixels;
        float aspect;
    };
    // A screen past the lower one, as a camera record may name it, reads as the upper.
    const Case cases[] = {
        {SCREEN_TOP, {100.0f, 0.0f, 100.0f, 100.0f}, 2.0f},
        {SCREEN_BOTTOM, {80.0f, 0.0f, 80.0f, 120.0f}, 160.0f / 120.0f},
        {5, {100.0f, 0.0f, 100.0f, 100.0f}, 2.0f},
    };
    for (const Case& c : cases) {
        GOCamera camera(0);
        // The constructor already works out the pixel rectangle, so the manager and its sizes must
        // be in place before the camera is made.
        EXPECT_EQ(camera.pixelRect, (GOCameraRect{0.0f, 0.0f, 200.0f, 100.0f}));
        camera.screen = c.screen;
        camera.viewRect = GOCameraRect{0.5f, 0.0f, 0.5f, 1.0f};
        camera.RenderUpdate();
        EXPECT_EQ(camera.pixelRect, c.pixels) << int(c.screen);
        EXPECT_EQ(camera.GetAspectRatio(), c.aspect) << int(c.screen);
    }
    // The global does not own the manager, so it must be cleared before the unique_ptr destroys
    // it. A failed EXPECT does not leave the test, so this line is still reached.
    gpGraphicsMgrPtr = nullptr;
}

TEST_F(GOCameraTest, CopyTakesTheViewButRendersToScreenZeroWithEveryCamera)
{
    GOCamera camera(0x51);
    camera.Load(Record(0.5f, 30.0f, 1, 0x80));
    camera.renderCamMask = 0x2;
    // Pointing the camera at itself gives the copy a non-null clip object to drop, just as screen
    // 1 and mask 0x2 differ from what the copy must hold.
    camera.clipCamObject = &camera;
    camera.viewRect = GOCameraRect{0.0f, 0.5f, 1.0f, 0.5f};
    camera.postFxMask = GOCameraImp::kPostFxFog;
    camera.fog.values[1] = 300.0f;
    std::unique_ptr<GOGameObj> made(camera.Copy(nullptr, true, 0, nullptr));
    ASSERT_NE(made, nullptr);
    GOCamera& copy = static_cast<GOCamera&>(*made);
    EXPECT_EQ(copy.nameCrc, 0x51u);
    EXPECT_EQ(copy.screen, 0);
    EXPECT_EQ(copy.renderCamMask, GOCameraBC::kAllRenderCams);
    EXPECT_EQ(copy.clipCamObject, nullptr);
    EXPECT_EQ(copy.viewRect, camera.viewRect);
    EXPECT_EQ(copy.nearClip, 0.5f);
    EXPECT_EQ(copy.farClip, 30.0f);
    // Compared with the source's flags as they stand, not with the record's 0x80, because Load may
    // have raised the viewport flag too.
    EXPECT_EQ(copy.cameraFlags, camera.cameraFlags);
    EXPECT_EQ(copy.postFxMask, GOCameraImp::kPostFxFog);
    EXPECT_EQ(copy.fog.values[1], 300.0f);
}

} // namespace

} // namespace GOCameraTest_cpp
