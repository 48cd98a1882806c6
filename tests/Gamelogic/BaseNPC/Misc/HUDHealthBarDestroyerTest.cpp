// The bosses' health bar on the real HUD window manager: registration in
// entry 8, the fill cut to the value (width and texture together) with the
// marker clamped to the frame, the slide and the marker's second, the bars
// switched on and off, and the shield bar with and without its windows.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/BaseNPC/Misc/HUDHealthBarDestroyer.h"
#include "Gamelogic/Common/HUD/HUDManager.h"

namespace HUDHealthBarDestroyerTest_cpp {

namespace {

using Bar = HUDHealthBarDestroyer;

constexpr uint32_t kBase = 0xB0;
constexpr uint32_t kHealthFrame = 0xB1;
constexpr uint32_t kHealthFill = 0xB2;
constexpr uint32_t kHealthMarker = 0xB3;
constexpr uint32_t kShieldFrame = 0xB4;
constexpr uint32_t kShieldFill = 0xB5;
constexpr uint32_t kShieldMarker = 0xB6;
constexpr uint32_t kRecordSize = 0x30;
// Exact in binary, so slides land on their targets without rounding.
constexpr float kDt = 0.25f;
constexpr float kSpeed = 0.5f;
constexpr float kShieldSpeed = 2.0f;
// The fill's texture before any value: the whole image, v from 0.25 to 0.75.
const BUVector2 kStartUVs[4] = {{0.0f, 0.25f}, {1.0f, 0.25f}, {1.0f, 0.75f}, {0.0f, 0.75f}};

} // namespace

class HUDHealthBarDestroyerTest : public GameplayHUDWorld {
protected:
    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        for (uint32_t name :
             {kBase, kHealthFrame, kHealthFill, kHealthMarker, kShieldFrame, kShieldFill, kShieldMarker})
            mWindows[name] = Window(name);
        for (uint32_t fill : {kHealthFill, kShieldFill})
            mHudWorld->API().Wnd2DSetUVs(mWindows[fill], kStartUVs[0], kStartUVs[1], kStartUVs[2], kStartUVs[3], false);
    }

    GOGameObj* Make(bool shield, float speed = kSpeed)
    {
        const std::map<uint32_t, uint32_t> fields = {
            {Bar::kArgHealthFrame, kHealthFrame},
            {Bar::kArgHealthFill, kHealthFill},
            {Bar::kArgHealthMarker, kHealthMarker},
            {Bar::kArgHealthSpeed, std::bit_cast<uint32_t>(speed)},
            {Bar::kArgShieldFrame, shield ? kShieldFrame : Bar::kNoWindowName},
            {Bar::kArgShieldFill, shield ? kShieldFill : Bar::kNoWindowName},
            {Bar::kArgShieldMarker, shield ? kShieldMarker : Bar::kNoWindowName},
            {Bar::kArgShieldSpeed, std::bit_cast<uint32_t>(kShieldSpeed)},
            {Bar::kArgBaseWindow, kBase},
        };
        mBar = Element("HUDHealthBarDestroyer", Words(fields, kRecordSize));
        return mBar;
    }

    const Bar& It() { return *As<Bar>(mBar); }
    void Value(uint32_t id, float value)
    {
        Tell(mBar, id, &value);
        Deliver();
    }
    void Switch(uint32_t id, uint8_t on)
    {
        Tell(mBar, id, &on);
        Deliver();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Run(mBar, kDt);
    }
    bool Visible(uint32_t name) { return HUD(name).IsVisible(); }
    void UVs(uint32_t name, BUVector2 (&out)[4])
    {
        mHudWorld->API().Wnd2DGetUVs(mWindows[name], out[0], out[1], out[2], out[3], false);
    }
    uint32_t State(uint32_t layer) { return Instance(mBar)->GetLogic()->GetCurrentState(layer); }

    std::map<uint32_t, HUDWndHandle> mWindows;
    GOGameObj* mBar = nullptr;
};

TEST_F(HUDHealthBarDestroyerTest, InitRegistersEntryEightWithTheHealthBarRunning)
{
    Make(false);
    Frames(1);
    EXPECT_EQ(HUDManager::smHudData[Bar::kHUDEntry].object, mBar->GetHandle());
    EXPECT_EQ(State(Bar::kHealthLayer), Bar::STATE_ACTIVE_HEALTH);
    EXPECT_EQ(State(Bar::kShieldLayer), BaseObject::kNoState);
    EXPECT_TRUE(Visible(kHealthFrame));
    EXPECT_TRUE(Visible(kHealthFill));
    EXPECT_FALSE(Visible(kHealthMarker));
    EXPECT_FALSE(It().HasShield());
    EXPECT_FLOAT_EQ(It().GetHealth().mfShown, 1.0f);
    EXPECT_FLOAT_EQ(It().GetShield().mfShown, 0.0f);

    // "Appear" shows the element through the HUD manager.
    EXPECT_FALSE(Visible(kBase));
    Tell(mBar, Bar::kMsgAppear);
    Deliver();
    Frames(1);
    EXPECT_TRUE(Visible(kBase));
}

TEST_F(HUDHealthBarDestroyerTest, TheFillIsCutToTheValueAndTheMarkerStaysOnTheFrame)
{
    struct Case {
        float value;
        float marker;
    };
    const Case cases[] = {{1.2f, 1.0f}, {0.5f, 0.5f}, {-0.1f, 0.0f}, {0.0f, 0.0f}};
    // Fast enough to reach each value in one frame.
    Make(false, 100.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        Value(Bar::kMsgHealthValue, c.value);
        Frames(1);
        EXPECT_FLOAT_EQ(HUD(kHealthFill).GetWidth(), c.value);
        EXPECT_FLOAT_EQ(HUD(kHealthMarker).GetPosX(), c.marker);
        BUVector2 uvs[4];
        UVs(kHealthFill, uvs);
        EXPECT_FLOAT_EQ(uvs[1].x, c.value);
        EXPECT_FLOAT_EQ(uvs[2].x, c.value);
        // The left edge and every v stay: the texture is cut, not squeezed.
        for (int corner = 0; corner < 4; ++corner) {
            EXPECT_FLOAT_EQ(uvs[corner].y, kStartUVs[corner].y);
            if (corner == 0 || corner == 3) {
                EXPECT_FLOAT_EQ(uvs[corner].x, kStartUVs[corner].x);
            }
        }
    }
}

TEST_F(HUDHealthBarDestroyerTest, ANewTargetMidSlideTurnsTheFillAndTheMarkerGoesOneSecondAfterItStops)
{
    Make(false);
    Value(Bar::kMsgHealthValue, 0.5f);
    EXPECT_TRUE(Visible(kHealthMarker));
    Frames(2);
    EXPECT_FLOAT_EQ(It().GetHealth().mfShown, 0.75f);

    // Upward now: the fill turns and the marker stays up.
    Value(Bar::kMsgHealthValue, 0.875f);
    EXPECT_TRUE(Visible(kHealthMarker));
    Frames(1);
    EXPECT_FLOAT_EQ(It().GetHealth().mfShown, 0.875f);
    EXPECT_FLOAT_EQ(HUD(kHealthFill).GetWidth(), 0.875f);

    // Stopped: the marker holds for exactly one second of frame time.
    Frames(3);
    EXPECT_TRUE(Visible(kHealthMarker));
    EXPECT_FLOAT_EQ(It().GetHealth().mfMarkerTime, 0.75f);
    Frames(1);
    EXPECT_FALSE(Visible(kHealthMarker));
    EXPECT_FLOAT_EQ(It().GetHealth().mfMarkerTime, 0.0f);
    EXPECT_EQ(It().GetHealth().mbMarkerUp, 0);

    // The value it already shows brings no marker back.
    Value(Bar::kMsgHealthValue, 0.875f);
    EXPECT_FALSE(Visible(kHealthMarker));
}

TEST_F(HUDHealthBarDestroyerTest, SwitchingTheHealthBarOffHidesItsWindowsAndStopsTheSlide)
{
    Make(false);
    Value(Bar::kMsgHealthValue, 0.5f);
    Switch(Bar::kMsgHealthOn, 0);
    Frames(2);
    EXPECT_EQ(State(Bar::kHealthLayer), BaseObject::kNoState);
    EXPECT_FALSE(Visible(kHealthFrame));
    EXPECT_FALSE(Visible(kHealthFill));
    EXPECT_FALSE(Visible(kHealthMarker));
    EXPECT_FLOAT_EQ(It().GetHealth().mfShown, 1.0f);

    Switch(Bar::kMsgHealthOn, 1);
    Frames(1);
    EXPECT_EQ(State(Bar::kHealthLayer), Bar::STATE_ACTIVE_HEALTH);
    EXPECT_TRUE(Visible(kHealthFrame));
    EXPECT_TRUE(Visible(kHealthFill));
    EXPECT_FALSE(Visible(kHealthMarker));
    EXPECT_FLOAT_EQ(It().GetHealth().mfShown, 0.875f);
}

TEST_F(HUDHealthBarDestroyerTest, TheShieldBarRunsOnItsOwnLayerAtItsOwnSpeed)
{
    Make(true);
    EXPECT_TRUE(It().HasShield());
    EXPECT_FALSE(Visible(kShieldFrame));
    Switch(Bar::kMsgShieldOn, 1);
    Value(Bar::kMsgShieldValue, 1.0f);
    EXPECT_TRUE(Visible(kShieldMarker));
    Frames(1);
    EXPECT_EQ(State(Bar::kShieldLayer), Bar::STATE_ACTIVE_SHIELD);
    EXPECT_TRUE(Visible(kShieldFrame));
    EXPECT_TRUE(Visible(kShieldFill));
    EXPECT_FLOAT_EQ(It().GetShield().mfShown, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(HUD(kShieldFill).GetWidth(), 1.0f);
    // The health bar did not move.
    EXPECT_FLOAT_EQ(It().GetHealth().mfShown, 1.0f);
    EXPECT_FALSE(Visible(kHealthMarker));
}

TEST_F(HUDHealthBarDestroyerTest, WithoutShieldWindowsTheShieldMessagesOnlyChangeTheValues)
{
    Make(false);
    const float shieldWidth = HUD(kShieldFill).GetWidth();
    Switch(Bar::kMsgShieldOn, 1);
    Value(Bar::kMsgShieldValue, 0.5f);
    Frames(1);
    EXPECT_FLOAT_EQ(It().GetShield().mfTarget, 0.5f);
    EXPECT_FLOAT_EQ(It().GetShield().mfShown, 0.5f);
    EXPECT_FALSE(It().GetShield().mFill.IsValid());
    // The shield windows named nowhere were never touched.
    EXPECT_FALSE(Visible(kShieldFrame));
    EXPECT_FALSE(Visible(kShieldMarker));
    EXPECT_FLOAT_EQ(HUD(kShieldFill).GetWidth(), shieldWidth);
}

} // namespace HUDHealthBarDestroyerTest_cpp
