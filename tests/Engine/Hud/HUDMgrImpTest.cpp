// Preparing a screen's HUD: the 3D windows counted and bounded, their
// objects' light masks, the HUD camera's lights and the stereo factor.
#include "../GameObj/GOGameObjTestFixture.h"
#include "BaseUtils/Math/BURect.h"
#include "Engine/GameObj/GOLight.h"
#include "Engine/Graphics/Cameras/3ds/GRHudCamera.h"
#include "Engine/Graphics/3ds/Render/HUD/GRRenderHUD.h"
#include "Engine/Hud/HUD3DWindow.h"
#include "HUDTestFixture.h"

namespace HUDMgrImpTest_cpp {

namespace {

// Prepares each screen through RenderRoot and reads back what it leaves in the manager: the 3D
// window count, the bounding rectangle and the stereo values.
class HUDMgrImpTest : public HUDTestFixture {
protected:
    void TearDown() override
    {
        // The switch is static and outlives the test, so it is put back for the tests that follow.
        GRRenderHUD::msbUpperHUDStereo = false;
        HUDTestFixture::TearDown();
    }
    HUDWindow* ThreeD(HUDWndHandle parent, float x, float y, float w, float h)
    {
        HUDWindow* window = Shown(parent, x, y, w, h);
        window->Create3DAttribute();
        return window;
    }
};

TEST_F(HUDMgrImpTest, ThreeDWindowsAreCountedAndBounded)
{
    // Starts with values no window produces, so an untouched rectangle can be told from a written
    // one.
    BURect rect(-1.0f, -1.0f, -1.0f, -1.0f);
    EXPECT_EQ(Hud().RenderRoot(SCREEN_TOP, &rect), Root(0));
    EXPECT_EQ(Hud().Get3DWindowCount(), 0u);
    EXPECT_FLOAT_EQ(rect.mX, -1.0f) << "no 3D window: the rectangle is left alone";

    HUDWindow* first = ThreeD(kUpper, 0.0f, 0.0f, 0.25f, 0.25f);
    // Its fractions count in the parent's 100 x 60 pixels: it starts at (200, 120) and ends at
    // (300, 180). Joined with the parent at (0, 0), that gives the 300 x 180 expected below,
    // although this window is hidden.
    HUDWindow* hidden = ThreeD(first->GetHandle(), 2.0f, 2.0f, 1.0f, 1.0f);
    hidden->SetFlags(hidden->GetFlags() & ~HUDWindowBC::kFlagVisible);
    EXPECT_EQ(Hud().RenderRoot(SCREEN_TOP, &rect), Root(0));
    EXPECT_EQ(Hud().Get3DWindowCount(), 2u) << "visible or not";
    EXPECT_FLOAT_EQ(rect.mX, 0.0f);
    EXPECT_FLOAT_EQ(rect.mY, 0.0f);
    EXPECT_FLOAT_EQ(rect.mWidth, 300.0f);
    EXPECT_FLOAT_EQ(rect.mHeight, 180.0f);
    EXPECT_EQ(Hud().RenderRoot(SCREEN_BOTTOM, &rect), Root(1));
    // The count is started afresh for each prepared screen, so the two upper windows are not
    // carried over.
    EXPECT_EQ(Hud().Get3DWindowCount(), 0u);
}

TEST_F(HUDMgrImpTest, AHiddenRootPreparesNothing)
{
    ThreeD(kUpper, 0.0f, 0.0f, 0.5f, 0.5f);
    BURect rect(0, 0, 0, 0);
    // A first run with the root visible leaves a count of 1, which the next run must not touch.
    Hud().RenderRoot(SCREEN_TOP, &rect);
    ASSERT_EQ(Hud().Get3DWindowCount(), 1u);
    Root(0)->SetFlags(Root(0)->GetFlags() & ~HUDWindowBC::kFlagVisible);
    EXPECT_EQ(Hud().RenderRoot(SCREEN_TOP, &rect), nullptr);
    // A hidden root returns null before the count is reset, so the number from the run before
    // still stands. Callers have to look at the returned root first.
    EXPECT_EQ(Hud().Get3DWindowCount(), 1u);
    // A screenshot leaving the HUD out does not stop the roots (0x100000).
    Root(0)->SetFlags(Root(0)->GetFlags() | HUDWindowBC::kFlagVisible);
    HUDGraphicsStateStandIn state;
    state.bHideHUDForScreenshot = true;
    Hud().SetGraphicsStandIn(state);
    EXPECT_EQ(Hud().RenderRoot(SCREEN_TOP, &rect), Root(0));
    EXPECT_EQ(Hud().HitTest(BUVector2(0.1f, 0.1f), SCREEN_TOP), nullptr);
}

TEST_F(HUDMgrImpTest, TheStereoFactorNeedsBothBitsAndTheSwitch)
{
    // 0x5 is 0x1 and 0x4 together. The rows take away one bit, then the other, then the switch,
    // and each time the factor falls from 0.75 to 0.
    const struct {
        uint8_t bits;
        bool upperStereo;
        float factor;
    } cases[] = {{0x5, true, 0.75f}, {0x1, true, 0.0f}, {0x4, true, 0.0f}, {0x5, false, 0.0f}};
    for (const auto& c : cases) {
        HUDGraphicsStateStandIn state;
        state.ucStereoFlags = c.bits;
        state.fFactor = 0.75f;
        state.fLimitParallax = 0.1f;
        Hud().SetGraphicsStandIn(state);
        GRRenderHUD::msbUpperHUDStereo = c.upperStereo;
        // The rectangle is optional: null is accepted when the caller does not need the bounds.
        Hud().RenderRoot(SCREEN_TOP, nullptr);
        EXPECT_FLOAT_EQ(Hud().GetLastStereoFactor(), c.factor) << int(c.bits) << c.upperStereo;
        // The parallax limit reaches the camera in each row, also where the stereo factor is 0.
        EXPECT_FLOAT_EQ(Hud().GetStereoCamera().GetMaxParallax(), 0.1f);
    }
}

// Adds lights to the HUD manager and checks which of them UpdateHudCamera sorts into the camera's
// arrays. The lights are raw pointers owned by the fixture; the manager only refers to them.
class HUDLightsTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mHud = std::make_unique<HUDMgrImp>();
        gpHUDMgrPtr = mHud.get();
    }
    void TearDown() override
    {
        for (GOLight* light : mLights) {
            // Taken out of the manager before the delete, so it never holds a dead light. A test
            // may have removed the light already, so a second removal has to do no harm.
            mHud->RemoveHudLight(light);
            delete light;
        }
        gpHUDMgrPtr = nullptr;
        mHud.reset();
        // Freed after the manager, whose windows may still be bound to it, and before the fixture
        // that handles game objects.
        mObject.reset();
        GOGameObjTestFixture::TearDown();
    }
    // The defaults describe a light that passes for mask 1: shown, lit and with a matching effect
    // mask. A test changes just the one property it is about.
    GOLight* Light(uint32_t lightFlags, uint32_t mask = 1, uint32_t objectFlags = 0x81)
    {
        GOLight* light = new GOLight(0);
        light->flags = objectFlags;
        light->lightFlags = lightFlags | GOLightBC::kFlagLit;
        light->effectMask = mask;
        // The range is expected in the camera's entry unchanged, while the fade of 0.25 must be
        // overwritten with 1; neither result could be there by chance.
        light->range = 7.0f;
        light->cameraFade = 0.25f;
        mLights.push_back(light);
        mHud->AddHudLight(light);
        return light;
    }
    unsigned Count(GRCameraLights::Array array) { return mHud->GetHudCamera()->mLights.GetCount(array); }

    std::unique_ptr<HUDMgrImp> mHud;
    std::vector<GOLight*> mLights;
    std::unique_ptr<GO3dObj> mObject;
};

TEST_F(HUDLightsTest, EachLightGoesToTheArrayOfItsFirstKindBit)
{
    // Rows with two bits fix the order of the tests: 0x10 comes before 0x20, then 0x8, 0x80000 and
    // 0x100000. A light with 0x10 and 0x20 therefore counts as a point light and is entered once.
    const struct {
        uint32_t flags;
        GRCameraLights::Array array;
    } cases[] = {
        {0x10 | 0x20, GRCameraLights::kPoint},     {0x20 | 0x8, GRCameraLights::kSpot},
        {0x8 | 0x80000, GRCameraLights::kAmbient}, {0x80000 | 0x100000, GRCameraLights::kGlobalB},
        {0x100000, GRCameraLights::kBox},          {0x40, GRCameraLights::kDirectional},
    };
    for (const auto& c : cases) {
        GOLight* light = Light(c.flags);
        mHud->UpdateHudCamera(1);
        ASSERT_EQ(Count(c.array), 1u) << std::hex << c.flags;
        const GRLight& entry = mHud->GetHudCamera()->mLights.GetLights(c.array)[0];
        EXPECT_EQ(entry.mpLight, light);
        EXPECT_EQ(entry.muiLightMask, 1u);
        EXPECT_FLOAT_EQ(entry.mfRangeEnd, 7.0f);
        EXPECT_FLOAT_EQ(entry.mfCameraFade, 1.0f);
        EXPECT_FLOAT_EQ(light->cameraFade, 1.0f) << "the HUD weight";
        // Removed so that the next row starts with no light in the manager.
        mHud->RemoveHudLight(light);
    }
}

TEST_F(HUDLightsTest, LightsThatDoNotReachTheMaskAreSkipped)
{
    Light(0x10, 2);            // another mask
    Light(0x10, 1, 0x1);       // not shown
    Light(0x10 | 0x200000, 1); // excluded
    GOLight* unlit = Light(0x10, 1);
    // Cleared afterwards because the helper always sets this bit.
    unlit->lightFlags &= ~GOLightBC::kFlagLit;
    mHud->UpdateHudCamera(1);
    EXPECT_EQ(Count(GRCameraLights::kPoint), 0u);
    // One shared bit is enough: 3 & 1 is 1.
    Light(0x10, 3);
    mHud->UpdateHudCamera(1);
    EXPECT_EQ(Count(GRCameraLights::kPoint), 1u);
    mHud->UpdateHudCamera(0);
    EXPECT_EQ(Count(GRCameraLights::kPoint), 0u) << "mask 0 empties the arrays";
}

// The fifth light of the second global kind finds its array full.
TEST_F(HUDLightsTest, AFullArrayDropsTheLight)
{
    // Five lights for an array of four, and below 21 ambient lights for an array of 20, so each
    // kind is one over its limit.
    for (unsigned i = 0; i < 5; ++i)
        Light(0x80000);
    for (unsigned i = 0; i < 21; ++i)
        Light(0x8);
    mHud->UpdateHudCamera(1);
    EXPECT_EQ(Count(GRCameraLights::kGlobalB), 4u);
    EXPECT_EQ(Count(GRCameraLights::kAmbient), 20u);
    // 5 + 21 = 26: a light that found its array full is missing from the camera only and stays
    // listed in the manager.
    EXPECT_EQ(mHud->GetHudLightCount(), 26u);
}

// A 3D window's object lends its light mask to the HUD lights.
TEST_F(HUDLightsTest, ThreeDWindowsObjectsChooseTheLights)
{
    // Held by the fixture and not by the test body, so that it outlives the window bound to it.
    mObject = std::make_unique<GO3dObj>(0);
    mObject->lightEffectMask = 4;
    const GameObjHandle handle = mObject->GetHandle();
    HUDWindow* window = mHud->CreateWin(HUD_WND_TYPE_3D, HUDWindowBC::kUpperRoot, 0, 0, "3d");
    window->Get3DAttribute()->SetObj(handle, nullptr);
    GOLight* light = Light(0x10, 4);
    // No mask is passed in here. RenderRoot takes it from the bound object, and 4 & 4 lets the
    // light through.
    mHud->RenderRoot(SCREEN_TOP, nullptr);
    ASSERT_EQ(Count(GRCameraLights::kPoint), 1u);
    EXPECT_EQ(mHud->GetHudCamera()->mLights.GetLights(GRCameraLights::kPoint)[0].mpLight, light);
    // This handle binds nothing, so the window no longer has an object to lend a mask and the next
    // run leaves the point array empty.
    window->Get3DAttribute()->SetObj(0x80000006u, nullptr);
    mHud->RenderRoot(SCREEN_TOP, nullptr);
    EXPECT_EQ(Count(GRCameraLights::kPoint), 0u);
}

} // namespace

} // namespace HUDMgrImpTest_cpp
