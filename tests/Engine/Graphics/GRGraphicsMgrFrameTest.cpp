// The frame: each camera recorded once into its own buffer, then replayed
// for each of the three outputs with the HUD, and the pictures presented.
#include <filesystem>

#include <gtest/gtest.h>
#include <png.h>

#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUDText.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Hud/3ds/HUDMgrImp.h"
#include "Engine/Hud/HUDWindow.h"
#include "GraphicsTestFixture.h"
#include "host/host.h"
#include "host_runtime.h"

namespace GRGraphicsMgrFrameTest_cpp {

namespace {

using Trace = std::vector<TraceEntry>;

// One camera per screen, each covering the middle of its screen, and a HUD
// window with a text attribute on each screen; the text renderer's calls
// are traced with the eye they are drawn for (1 left, 2 right, 0 both).
class GRGraphicsMgrFrameTest : public GraphicsTest {
protected:
    static constexpr GOCameraRect kMiddle{0.25f, 0.25f, 0.5f, 0.5f};

    void SetUp() override
    {
        GraphicsTest::SetUp();
        mUpper = AddCamera(SCREEN_TOP, kMiddle);
        mLower = AddCamera(SCREEN_BOTTOM, kMiddle);
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
        mUpperText = TextWindow(HUDWindowBC::kUpperRoot);
        mLowerText = TextWindow(HUDWindowBC::kLowerRoot);
        GRRenderHUDText::smpfnHook = [](HUDTextWindow* text, unsigned, unsigned*) {
            const float m = GRRenderHUD::msfParallaxMultiplier;
            TraceCall("HUDText", text, m < 0.0f ? 1u : m > 0.0f ? 2u : 0u);
        };
    }

    void TearDown() override
    {
        GRRenderHUDText::smpfnHook = nullptr;
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        GraphicsTest::TearDown();
    }

    HUDTextWindow* TextWindow(HUDWndHandle root)
    {
        HUDWindow* window = mHud->CreateWin(root, 0, 0, "text");
        window->SetFlags(window->GetFlags() | HUDWindowBC::kFlagsShown);
        return window->CreateTextAttribute();
    }

    // Cameras are recorded through their passes, the first pass naming them.
    Trace Recorded() const { return TraceOf({"RenderOctrees", "HUDText"}); }

    GRMainCamera* mUpper = nullptr;
    GRMainCamera* mLower = nullptr;
    std::unique_ptr<HUDMgrImp> mHud;
    HUDTextWindow* mUpperText = nullptr;
    HUDTextWindow* mLowerText = nullptr;
};

// A clear the GPU ran: where (portrait frame buffer) and which eye's
// constant was loaded.
struct ClearDraw {
    uint32_t x, y, width, height;
    float eye;
    bool operator==(const ClearDraw&) const = default;
};

TEST_F(GRGraphicsMgrFrameTest, CamerasRecordOnceAndReplayForEveryOutputOfTheirScreen)
{
    gpGraphicsMgrPtr->Render();
    const Trace expected = {
        {"RenderOctrees", static_cast<GRCamera*>(mUpper), 0},
        {"HUDText", mUpperText, 0}, // recorded once into the upper-HUD buffer
        {"RenderOctrees", static_cast<GRCamera*>(mLower), 0},
        {"HUDText", mLowerText, 0},
    };
    EXPECT_EQ(Recorded(), expected);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The middle of the upper screen (100, 60, 200 x 120 of 400 x 240) and of
// the lower one (80, 60, 160 x 120 of 320 x 240), turned into the portrait
// frame buffer; each replay is set up with its eye's constant.
TEST_F(GRGraphicsMgrFrameTest, EachOutputReplaysItsScreensCameraWithTheEyesConstant)
{
    std::vector<ClearDraw> clears;
    host::Gpu().SetDrawObserver([&clears](const host::DrawRecord& draw, const host::GpuState& state) {
        if (draw.clear && draw.viewportWidth != GRDeviceMgr::kDisplayWidth)
            clears.push_back(
                {draw.viewportX, draw.viewportY, draw.viewportWidth, draw.viewportHeight, state.floatUniforms[0][0]});
    });
    for (int frame = 0; frame < 2; ++frame)
        gpGraphicsMgrPtr->Render();
    host::Gpu().SetDrawObserver(nullptr);
    const ClearDraw upperLeft{76, 212, 120, 200, 5.0f}, upperRight{76, 212, 120, 200, 8.0f},
        lower{76, 272, 120, 160, 8.0f};
    const std::vector<ClearDraw> expected = {upperLeft, upperRight, lower};
    EXPECT_EQ(clears, expected);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRGraphicsMgrFrameTest, TheFrameStepsRunInOrder)
{
    gpGraphicsMgrPtr->Render();
    std::vector<std::string> steps;
    for (const TraceEntry& entry : mTrace)
        if (steps.empty() || steps.back() != entry.call)
            steps.push_back(entry.call);
    const std::vector<std::string> head = {"RenderOctrees"};
    ASSERT_GE(steps.size(), head.size());
    EXPECT_EQ(std::vector<std::string>(steps.begin(), steps.begin() + head.size()), head);
    EXPECT_EQ(steps.back(), "HUDText");
}

// The eyes' images are shifted apart only while the display shows two.
TEST_F(GRGraphicsMgrFrameTest, AStereoHUDIsDrawnPerEyeWithTheFirstEyeFlagOnlyForTheLeft)
{
    GRRenderHUD::msbUpperHUDStereo = true;
    gpGraphicsMgrPtr->Render();
    Trace expected = {
        {"HUDText", mUpperText, 0},
        {"HUDText", mUpperText, 0},
        {"HUDText", mLowerText, 0},
    };
    EXPECT_EQ(TraceOf({"HUDText"}), expected);
    mTrace.clear();
    host::Config().slider = 1.0f;
    gpGraphicsMgrPtr->GetDevice().SetStereoWanted(true);
    gpGraphicsMgrPtr->Render();
    host::Config().slider = 0.0f;
    expected = {
        {"HUDText", mUpperText, 1},
        {"HUDText", mUpperText, 2},
        {"HUDText", mLowerText, 0},
    };
    EXPECT_EQ(TraceOf({"HUDText"}), expected);
}

TEST_F(GRGraphicsMgrFrameTest, AScreenshotRecordsTheFirstUpperCameraTwice)
{
    const DynamicTextureHandle target = gpGraphicsMgrPtr->DynamicTextureCreate(240, 400);
    gpGraphicsMgrPtr->DynamicTextureGrabScreenshot(target, kNoGameObjHandle, false);
    gpGraphicsMgrPtr->Render();
    const Trace expected = {
        {"RenderOctrees", static_cast<GRCamera*>(mUpper), 0},
        {"RenderOctrees", static_cast<GRCamera*>(mUpper), 0},
        {"RenderOctrees", static_cast<GRCamera*>(mLower), 0},
    };
    EXPECT_EQ(TraceOf({"RenderOctrees"}), expected);
}

TEST_F(GRGraphicsMgrFrameTest, EveryOutputShowsItsScreensClearColour)
{
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, 0x3366CC);
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_BOTTOM, 0xCC9900);
    for (int frame = 0; frame < 3; ++frame)
        gpGraphicsMgrPtr->Render();
    const std::vector<uint8_t> upper = {0x33, 0x66, 0xCC}, lower = {0xCC, 0x99, 0x00};
    for (uint32_t row : {0u, 200u, 399u}) {
        EXPECT_EQ(ShownPixel(NNGX_DISPLAY_UPPER, row, 0), upper);
        EXPECT_EQ(ShownPixel(NNGX_DISPLAY_UPPER_RIGHT, row, 239), upper);
    }
    EXPECT_EQ(ShownPixel(NNGX_DISPLAY_LOWER, 319, 120), lower);
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

// The RGB of the middle pixel of a dumped screen; empty when unreadable.
std::vector<uint8_t> MiddleOfPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str()))
        return {};
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr))
        return {};
    const size_t middle = (size_t(image.height / 2) * image.width + image.width / 2) * 3;
    return {rgb[middle], rgb[middle + 1], rgb[middle + 2]};
}

TEST_F(GRGraphicsMgrFrameTest, TenFramesDumpEachScreenAndEyeInItsClearColour)
{
    const std::string dir = Root() + "/frames";
    std::filesystem::create_directories(dir);
    {
        // Host state outlives the engine's heap.
        host::SystemAllocationScope system;
        host::Config().dumpFramesDir = dir;
    }
    host::Config().dumpFrom = 0;
    host::Config().dumpEvery = 1;
    // The right eye is shown, and dumped, only with the 3D slider up.
    host::Config().slider = 1.0f;
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_TOP, 0x2050A0);
    gpGraphicsMgrPtr->SetScreenClearColor(SCREEN_BOTTOM, 0xA08010);
    gpGraphicsMgrPtr->GetDevice().SetStereoWanted(true);
    for (int frame = 0; frame < 10; ++frame)
        gpGraphicsMgrPtr->Render();
    // A frame's picture is shown two flips after it was recorded.
    const std::vector<uint8_t> upper = {0x20, 0x50, 0xA0}, lower = {0xA0, 0x80, 0x10};
    for (int frame = 2; frame < 10; ++frame) {
        const std::string stem = dir + "/frame_00000" + std::to_string(frame);
        EXPECT_EQ(MiddleOfPng(stem + "_upper.png"), upper) << frame;
        EXPECT_EQ(MiddleOfPng(stem + "_upper_right.png"), upper) << frame;
        EXPECT_EQ(MiddleOfPng(stem + "_lower.png"), lower) << frame;
    }
    EXPECT_EQ(Issues(), std::vector<std::string>{});
}

TEST_F(GRGraphicsMgrFrameTest, ACameraRenderDrawsItsPassesInOrderAndTransparencyBBeforeA)
{
    static int sNearA = 0, sFarB = 0;
    static uint8_t sFogModeInPasses = 0;
    smpfnQueueHook = [](GRCamera*, GRTransparencyList* a, GRTransparencyList* b) {
        sFogModeInPasses = GRCmdBufferMgr::mspActiveCmdBuffer->mCache.mFB.fogMode;
        TransSortEntry entry;
        entry.mucKind = TransSortEntry::k3dObject;
        entry.mpObject = &sNearA;
        entry.mfKey = 1.0f;
        a->Add(entry);
        entry.mpObject = &sFarB;
        entry.mfKey = 0.5f;
        b->Add(entry);
    };
    // The transparent parts are drawn through the objects' own Render.
    GRObjectDraw::smpfnDraw = [](GO3dObj* object, unsigned, GRCamera*, float, unsigned, unsigned) {
        TraceCall("Render3dObject", object);
    };
    gpGraphicsMgrPtr->SetCurrentScreen(SCREEN_TOP);
    GRCmdBufferMgr::mspActiveCmdBuffer = mUpper->GetCmdBuffer();
    mUpper->GetCmdBuffer()->CurrentList().ClearCmdList();
    mUpper->GetCmdBuffer()->CurrentList().BindCurrent();
    mUpper->mpOwner->postFxMask |= GOCameraImp::kPostFxFog;
    mTrace.clear();
    gpGraphicsMgrPtr->RenderCam(mUpper, GRMainCamera::kAllPasses);
    std::vector<std::string> calls;
    for (const TraceEntry& entry : mTrace)
        calls.push_back(entry.call);
    // The decal pass draws only when there are decal groups: none here.
    const std::vector<std::string> expected = {"RenderOctrees", "Render3dObject", "Render3dObject"};
    EXPECT_EQ(calls, expected);
    EXPECT_EQ(TraceOf({"Render3dObject"})[0].who, &sFarB);
    EXPECT_EQ(sFogModeInPasses, 5) << "the camera's fog is on for its passes";
    EXPECT_EQ(mUpper->GetCmdBuffer()->mCache.mFB.fogMode, 0) << "and off after them";
    EXPECT_FALSE(gpGraphicsMgrPtr->IsFogActive());
    EXPECT_EQ(mRecord.mWorkBuffer.GetUsed(), 0u);
}

} // namespace

} // namespace GRGraphicsMgrFrameTest_cpp
