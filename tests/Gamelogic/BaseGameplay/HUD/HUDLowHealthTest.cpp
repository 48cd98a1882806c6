// The low-health overlays: each overlay's alpha through its band, at its
// edges and with an empty band; no maximum health yet leaves everything
// off; a movie hides everything; the pulse follows its curve inside its
// band and fades out after; the visibility messages.
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseGameplay/HUD/HUDLowHealth.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace HUDLowHealthTest_cpp {

namespace {

using LH = HUDLowHealth;

class HUDLowHealthTest : public GameplayHUDWorld {
protected:
    static constexpr uint32_t kWideName = 0x0A01;
    static constexpr uint32_t kEmptyBandName = 0x0A02;
    static constexpr uint32_t kPulseName = 0x0A03;
    static constexpr uint32_t kCurveName = 0x0A04;
    static constexpr ResourceHandle kCurve = 0xC0C0;
    static constexpr float kPeriod = 1.0f;
    static constexpr float kDt = 0.25f;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        mpPreviousResource = gpAPIResource;
        mResource = *gpAPIResource;
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_CURVE && crc == kCurveName ? kCurve : kNoResourceHandle;
        };
        gpAPIResource = &mResource;
        mpPreviousCurve = gpAPICurve;
        mCurve.FillNotInit();
        // The curve halves its input, so the pulse alpha is half the phase.
        mCurve.GetYFromXPercent = [](ResourceHandle curve, float x) { return curve == kCurve ? x * 0.5f : -1.0f; };
        gpAPICurve = &mCurve;
        mWide.InitFromHandle(Window(kWideName));
        mEmptyBand.InitFromHandle(Window(kEmptyBandName));
        mPulse.InitFromHandle(Window(kPulseName));
        HealthManager::smuiMaxHealth = 100;
        HealthManager::smuiCurrentHealth = 100;
        mOverlays = Element("HUDLowHealth", Record());
    }

    void TearDown() override
    {
        HealthManager::smuiMaxHealth = 0;
        HealthManager::smuiCurrentHealth = 0;
        if (mMovieFlag != 0)
            GameStateManager::RemoveBusyFlag(mMovieFlag);
        gpAPICurve = mpPreviousCurve;
        gpAPIResource = mpPreviousResource;
        GameplayHUDWorld::TearDown();
    }

    // Overlays: the wide band 0.2 to 0.5 and an empty band at 0.3; the pulse
    // between 0.0 and 0.25.
    static romwriter::Bytes Record()
    {
        romwriter::ArgsRecordWriter w(0);
        const uint32_t arrayAt = w.Pos();
        w.U16(0).U16(2).U32(kPulseName).F32(kPeriod).U32(kCurveName).F32(0.25f).F32(0.0f);
        w.PatchU16(arrayAt, static_cast<uint16_t>(w.Pos() - arrayAt));
        w.U32(24).U32(0).U32(1).F32(0.2f).F32(0.5f).U32(kWideName);
        w.U32(24).U32(0).U32(1).F32(0.3f).F32(0.3f).U32(kEmptyBandName);
        return w.Build();
    }

    void Health(uint32_t current)
    {
        HealthManager::smuiCurrentHealth = current;
        Run(mOverlays, kDt);
    }
    bool On(const HUD& window) const { return mHudWorld->API().IsActive(window.GetHandle()); }

    APIResource mResource;
    APIResource* mpPreviousResource = nullptr;
    APICurve mCurve;
    APICurve* mpPreviousCurve = nullptr;
    HUD mWide;
    HUD mEmptyBand;
    HUD mPulse;
    GOGameObj* mOverlays = nullptr;
    unsigned int mMovieFlag = 0;
};

TEST_F(HUDLowHealthTest, InitBindsTheWindowsSwitchedOffAndTransparent)
{
    const LH& overlays = *As<LH>(mOverlays);
    ASSERT_EQ(overlays.GetOverlayCount(), 2u);
    for (const HUD* window : {&mWide, &mEmptyBand, &mPulse}) {
        EXPECT_FALSE(On(*window));
        EXPECT_FLOAT_EQ(window->GetAlpha(), 0.0f);
    }
    EXPECT_EQ(mOverlays->pausableMask, 2u);
}

TEST_F(HUDLowHealthTest, OverlayAlphaThroughItsBand)
{
    struct Case {
        uint32_t health;
        float wide;
        bool wideOn;
        float empty;
        bool emptyOn;
    };
    const Case cases[] = {
        {10, 1.0f, true, 1.0f, true},        // below both bands
        {35, 0.5f, true, 0.0f, false},       // half through the wide band; above the empty one
        {50, 0.0f, true, 0.0f, false},       // at the wide band's top: the formula gives 0, still on
        {51, 0.0f, false, 0.0f, false},      // just above: off
        {30, 2.0f / 3.0f, true, 0.0f, true}, // at the empty band: 0 but on
        {29, 0.7f, true, 1.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.health);
        // From full alpha, so every target differs from where the window stands.
        Health(0);
        Health(c.health);
        EXPECT_NEAR(mWide.GetAlpha(), c.wide, 1e-5f);
        EXPECT_EQ(On(mWide), c.wideOn);
        EXPECT_NEAR(mEmptyBand.GetAlpha(), c.empty, 1e-5f);
        EXPECT_EQ(On(mEmptyBand), c.emptyOn);
    }
}

TEST_F(HUDLowHealthTest, NoMaximumHealthYetShowsNothing)
{
    Health(0);
    ASSERT_FLOAT_EQ(mWide.GetAlpha(), 1.0f);
    HealthManager::smuiMaxHealth = 0;
    Health(0);
    EXPECT_FLOAT_EQ(LH::HealthRatio(), 1.0f);
    EXPECT_FLOAT_EQ(mWide.GetAlpha(), 0.0f);
    EXPECT_FALSE(On(mWide));
    EXPECT_FLOAT_EQ(mEmptyBand.GetAlpha(), 0.0f);
    EXPECT_FALSE(As<LH>(mOverlays)->IsPulsing() && !As<LH>(mOverlays)->IsFading());

    // More health than the maximum counts as full.
    HealthManager::smuiMaxHealth = 100;
    HealthManager::smuiCurrentHealth = 250;
    EXPECT_FLOAT_EQ(LH::HealthRatio(), 1.0f);
}

TEST_F(HUDLowHealthTest, AMovieTakesEveryAlphaToZero)
{
    Health(10);
    ASSERT_FLOAT_EQ(mWide.GetAlpha(), 1.0f);
    mMovieFlag = GameStateManager::AddBusyFlag(GameStateManager::BUSYFLAG_MOVIE);
    Health(10);
    EXPECT_FLOAT_EQ(mWide.GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(mEmptyBand.GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.0f);
}

TEST_F(HUDLowHealthTest, PulseFollowsTheCurveThenFadesOut)
{
    const LH& overlays = *As<LH>(mOverlays);
    Health(20);
    EXPECT_TRUE(overlays.IsPulsing());
    EXPECT_TRUE(On(mPulse));
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.125f);
    Health(20);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.25f);
    Health(20);
    Health(20);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.5f);
    Health(20);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.625f);
    // Past the period the pulse starts over.
    Health(20);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.125f);
    Health(20);
    Health(20);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.375f);

    // Out of the band: the alpha loses a unit per second down to 0, then the window goes off.
    Health(80);
    EXPECT_TRUE(overlays.IsFading());
    EXPECT_TRUE(On(mPulse));
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.125f);
    Health(80);
    EXPECT_FLOAT_EQ(mPulse.GetAlpha(), 0.0f);
    EXPECT_FALSE(On(mPulse));
    EXPECT_FALSE(overlays.IsPulsing());
    EXPECT_FALSE(overlays.IsFading());
}

TEST_F(HUDLowHealthTest, RespawnShowsAndTheOtherMessageHidesEveryWindow)
{
    Tell(mOverlays, LH::kMsgHideAll);
    for (const HUD* window : {&mWide, &mEmptyBand, &mPulse})
        EXPECT_FALSE(window->IsVisible());
    Tell(mOverlays, LH::kMsgPostRespawn);
    for (const HUD* window : {&mWide, &mEmptyBand, &mPulse})
        EXPECT_TRUE(window->IsVisible());
}

} // namespace

} // namespace HUDLowHealthTest_cpp
