#include <gtest/gtest.h>

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/HUD_3DS_LowerScreen.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "HUDWorld.h"

namespace HUD_3DS_LowerScreenTest_cpp {

using Panel = HUD_3DS_LowerScreen;

constexpr uint32_t kMainName = 0x3A100001u;
constexpr uint32_t kLabelName = 0x3A100002u;
constexpr uint32_t kOverlayName = 0x3A100003u;
// Steps and times exact in binary: the intro takes four frames, the hold 16.
constexpr float kFrame = 1.0f / 32.0f;
constexpr float kDuration = 0.125f;
constexpr float kHold = 0.5f;
// Actions of the fixture: 0 the default, 2 and 5 plain, 7 with the overlay.
constexpr uint32_t kLabelBase = 0x1AB00000u;
constexpr uint32_t kOverlayAction = 7;
constexpr uint32_t kTouchListWord = 100 / 4;
constexpr uint32_t kTargetName = 0x7A26E700u;
constexpr uint32_t kTouchAction = 0xA0000003u;

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The panel on a real HUD with its three windows, built from arguments
// written here, with the frame time scripted. Each frame is sampled: the
// state, the action shown, the label, the main window's visibility and the
// overlay's alpha.
class LowerScreenTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        Current() = this;
        mHudWorld = std::make_unique<HUDWorld>();
        for (uint32_t name : {kMainName, kLabelName, kOverlayName, Panel::kFrameWindowName})
            mHudWorld->Named(name);
        APIHUD& hud = mHudWorld->API();
        hud.FindStringFromCRC = [](uint32_t crc) -> StringHandle { return crc; };
        hud.TextWndSetText = &SetTextRecorded;
        hud.TextWndSetTextVA = [](HUDWndHandle, StringHandle text, va_list) { Current()->mhLabel = text; };
        mpSavedEngine = gpAPIEngine;
        mEngine = *gpAPIEngine;
        mEngine.GetDeltaTime = [](DeltaTypes_e) { return kFrame; };
        gpAPIEngine = &mEngine;
        PlayerData::smPlayerInfo.muiPowerState = PlayerDataInfo::kStartPowerState;
    }
    void TearDown() override
    {
        for (unsigned int key : mFlags)
            GameStateManager::RemovePauseFlag(key);
        gpAPIEngine = mpSavedEngine;
        PlayerData::smPlayerInfo = {};
        UtilityObjFixture::TearDown();
        mHudWorld.reset();
        Current() = nullptr;
    }
    static LowerScreenTest*& Current()
    {
        static LowerScreenTest* current = nullptr;
        return current;
    }
    static void SetTextRecorded(HUDWndHandle, StringHandle text, ...) { Current()->mhLabel = text; }

    void Make(uint32_t animated = 1, uint32_t direction = Panel::DIRECTION_FROM_RIGHT, float duration = kDuration)
    {
        mArgs = {0,
                 0x10E45000u,
                 1,
                 kMainName,
                 animated,
                 direction,
                 Bits(duration),
                 Bits(0.0f),
                 (48u - 32u) | (4u << 16),
                 Bits(kHold),
                 kLabelName,
                 kOverlayName};
        for (uint32_t action : {0u, 2u, 5u, kOverlayAction})
            for (uint32_t word : {28u, 0u, 1u, action, kLabelBase + action, action == kOverlayAction ? 1u : 0u, 0u})
                mArgs.push_back(word);
        // Action 2's entry (at 76, its list at 100) fires one action at the
        // target: the list entry at 160, its action record at 180.
        mArgs[kTouchListWord] = (160u - 100u) | (1u << 16);
        for (uint32_t word : {20u, 0u, 1u, kTargetName, 180u - 176u, 12u, kTouchAction, 1u})
            mArgs.push_back(word);
        mArgs[0] = static_cast<uint32_t>(mArgs.size() * 4);
        mPanel = Object("HUD_3DS_LowerScreen");
        GLLogicInstance* instance = Instance(mPanel);
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->Constructor();
        instance->Init();
        instance->PostInit();
        GLLogicMgrBC::PopLogicInstance();
    }
    uint32_t Message(uint32_t id, void* data = nullptr)
    {
        GLLogicMgrBC::PushLogicInstance(Instance(mPanel));
        const uint32_t result = Send(mPanel, id, data);
        GLLogicMgrBC::PopLogicInstance();
        return result;
    }
    void Request(uint32_t action) { Message(Panel::kMsgRequestAction, &action); }

    static const char* StateName(uint32_t state)
    {
        static const char* const names[] = {"intro", "active", "outro", "waiting"};
        return state < Panel::STATE_COUNT ? names[state] : "none";
    }
    std::string Sample()
    {
        const Panel& panel = *As<Panel>(mPanel);
        char text[96];
        std::snprintf(text, sizeof(text), "%s %u label %x %s overlay %.2f", StateName(CurrentState(mPanel)),
                      panel.GetDisplayedAction(), mhLabel - kLabelBase, Window(kMainName).IsVisible() ? "shown" : "hidden",
                      Window(kOverlayName).IsVisible() ? Window(kOverlayName).GetAlpha() : -1.0f);
        return text;
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            Frame(mPanel, kFrame);
            mFrames.push_back(Sample());
        }
    }
    // The sampled frames with repeats folded: "line x count".
    std::vector<std::string> Runs() const
    {
        std::vector<std::string> runs;
        size_t i = 0;
        while (i < mFrames.size()) {
            size_t j = i;
            while (j < mFrames.size() && mFrames[j] == mFrames[i])
                ++j;
            runs.push_back(mFrames[i] + " x" + std::to_string(j - i));
            i = j;
        }
        return runs;
    }
    static HUD Window(uint32_t name) { return HUD(name); }
    void Pause() { mFlags.push_back(GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU)); }
    void Unpause()
    {
        GameStateManager::RemovePauseFlag(mFlags.back());
        mFlags.pop_back();
    }

    std::unique_ptr<HUDWorld> mHudWorld;
    APIEngine mEngine;
    APIEngine* mpSavedEngine = nullptr;
    std::vector<uint32_t> mArgs;
    std::vector<unsigned int> mFlags;
    std::vector<std::string> mFrames;
    StringHandle mhLabel = kLabelBase;
    GOGameObj* mPanel = nullptr;
};

// Two requests within the hold: only the second is shown, once the first
// action has been up for the hold time.
TEST_F(LowerScreenTest, TwoRequestsWithinTheHoldShowOnlyTheSecond)
{
    Make();
    Message(Panel::kMsgCutsceneShow);
    Frames(6);
    Request(2);
    Frames(2);
    Request(kOverlayAction);
    Frames(25);
    // The first action stays its 16 frames of hold; the overlay of the
    // second is up at once but pulses only once its action shows.
    const std::vector<std::string> expected = {
        "intro 0 label 0 shown overlay -1.00 x4",
        "active 0 label 0 shown overlay -1.00 x4",
        "active 0 label 0 shown overlay 0.00 x12",
        "outro 0 label 0 shown overlay 0.00 x4",
        "intro 7 label 7 shown overlay 0.00 x4",
        "active 7 label 7 shown overlay 0.21 x1",
        "active 7 label 7 shown overlay 0.42 x1",
        "active 7 label 7 shown overlay 0.62 x1",
        "active 7 label 7 shown overlay 0.83 x1",
        "active 7 label 7 shown overlay 1.00 x1",
    };
    EXPECT_EQ(Runs(), expected);
}

TEST_F(LowerScreenTest, RepeatedRequestDoesNotRestartTheHold)
{
    Make();
    Message(Panel::kMsgCutsceneShow);
    Frames(30);
    mFrames.clear();
    Request(2);
    Frames(3);
    Request(2);
    Frames(6);
    // An idle panel still holds for 0.2 s, counted from the first request.
    EXPECT_EQ(mFrames[5].rfind("active 0", 0), 0u);
    EXPECT_EQ(mFrames[7].rfind("outro 0", 0), 0u);
}

// A pause while shown: outro, wait, then the intro of the action asked for
// meanwhile.
TEST_F(LowerScreenTest, PauseWhileShownWaitsAndComesBackWithTheNewAction)
{
    Make();
    Message(Panel::kMsgCutsceneShow);
    Frames(6);
    Pause();
    Frames(8);
    Request(2);
    Frames(3);
    Unpause();
    Frames(8);
    const std::vector<std::string> expected = {
        "intro 0 label 0 shown overlay -1.00 x4",
        "active 0 label 0 shown overlay -1.00 x3",
        "outro 0 label 0 shown overlay -1.00 x4",
        "waiting 0 label 0 hidden overlay -1.00 x7",
        "intro 2 label 2 shown overlay -1.00 x4",
        "active 2 label 2 shown overlay -1.00 x3",
    };
    EXPECT_EQ(Runs(), expected);
}

TEST_F(LowerScreenTest, HideCounterOfTwoNeedsTwoDecrements)
{
    Make();
    Message(Panel::kMsgCutsceneShow);
    Frames(6);
    Message(Panel::kMsgHideMore);
    Message(Panel::kMsgHideMore);
    Frames(10);
    EXPECT_EQ(CurrentState(mPanel), Panel::STATE_WAITING);
    Message(Panel::kMsgHideLess);
    Frames(5);
    EXPECT_EQ(CurrentState(mPanel), Panel::STATE_WAITING);
    EXPECT_FALSE(Window(kMainName).IsVisible());
    Message(Panel::kMsgHideLess);
    Frames(2);
    EXPECT_EQ(CurrentState(mPanel), Panel::STATE_INTRO);
    EXPECT_TRUE(Window(kMainName).IsVisible());
}

// Not animated, show and hide switch the window and no state runs.
TEST_F(LowerScreenTest, NotAnimatedSwitchesTheWindowAtOnce)
{
    Make(0);
    Message(Panel::kMsgCutsceneShow);
    EXPECT_TRUE(Window(kMainName).IsVisible());
    EXPECT_TRUE(Window(Panel::kFrameWindowName).IsVisible());
    Frames(3);
    EXPECT_EQ(CurrentState(mPanel), BaseObject::kNoState);
    Message(Panel::kMsgDeathTransition);
    EXPECT_FALSE(Window(kMainName).IsVisible());
    Frames(3);
    EXPECT_EQ(CurrentState(mPanel), BaseObject::kNoState);
}

// A direction outside the table: no slide and no fade, only the time.
TEST_F(LowerScreenTest, UnknownDirectionOnlyTimes)
{
    Make(1, 7);
    const BXVector2 home = Window(kMainName).GetPos();
    const float alpha = Window(kMainName).GetAlpha();
    Message(Panel::kMsgCutsceneShow);
    Frames(2);
    EXPECT_EQ(Window(kMainName).GetPos().x, home.x);
    EXPECT_EQ(Window(kMainName).GetAlpha(), alpha);
    Frames(2);
    Frames(1);
    EXPECT_EQ(CurrentState(mPanel), Panel::STATE_ACTIVE);
}

// The overlay pulses while shown; its fade-out ends after 0.1 s and hides it.
TEST_F(LowerScreenTest, OverlayFadeOutEndsAndHides)
{
    Make();
    Message(Panel::kMsgCutsceneShow);
    Frames(6);
    Message(Panel::kMsgOverlayIn);
    Frames(20);
    EXPECT_TRUE(Window(kOverlayName).IsVisible());
    EXPECT_TRUE(As<Panel>(mPanel)->IsOverlayActive());
    mFrames.clear();
    Message(Panel::kMsgOverlayOut);
    Frames(6);
    EXPECT_FALSE(Window(kOverlayName).IsVisible());
    EXPECT_FALSE(As<Panel>(mPanel)->IsOverlayActive());
    EXPECT_EQ(mFrames.back(), "active 0 label 0 shown overlay -1.00");
}

TEST_F(LowerScreenTest, RequestsTheFixtureCannotShowAreIgnored)
{
    Make();
    Message(Panel::kMsgCutsceneShow);
    Frames(6);
    Request(9);
    EXPECT_EQ(As<Panel>(mPanel)->GetRequestedAction(), 0u);
    PlayerData::smPlayerInfo.muiPowerState = Panel::kPowerStateBlocked;
    Request(Panel::kProgressionAction);
    EXPECT_EQ(As<Panel>(mPanel)->GetRequestedAction(), 0u);
    PlayerData::smPlayerInfo.muiPowerState = PlayerDataInfo::kStartPowerState;
    Request(Panel::kProgressionAction);
    EXPECT_EQ(As<Panel>(mPanel)->GetRequestedAction(), Panel::kProgressionAction);
}

// A touch fires the list of the action shown, and only once the requested
// action is the one on screen.
TEST_F(LowerScreenTest, TouchFiresTheShownActionsList)
{
    GOGameObj* target = Built("target");
    mGameObjMgr->SetObjectHandle(GAMEOBJ_BASE, kTargetName, target->GetHandle());
    static int fired = 0;
    fired = 0;
    Logic(target)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        const auto* context = static_cast<const ActionContext*>(data);
        if (id == TriggerUtil::kMsgDoAction && context->mpAction->muiTypeId == kTouchAction)
            ++fired;
        return 1;
    };
    Make();
    const uint32_t touch[3] = {12, Panel::kActionTouched, 1};
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = reinterpret_cast<const BaseArgs*>(touch);
    Message(Panel::kMsgCutsceneShow);
    Frames(6);
    Request(2);
    Message(TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(fired, 0);
    Frames(30);
    ASSERT_EQ(As<Panel>(mPanel)->GetDisplayedAction(), 2u);
    Message(TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(fired, 1);
}

// The duration is data: a value a whole number cannot hold reads safely.
TEST_F(LowerScreenTest, TransitionTimeTable)
{
    struct Case {
        float duration;
        uint32_t expected;
    };
    for (const Case& c : {Case{2.75f, 2u}, Case{-1.0f, 0u}, Case{std::numeric_limits<float>::quiet_NaN(), 0u},
                          Case{1e20f, std::numeric_limits<uint32_t>::max()}}) {
        SCOPED_TRACE(c.duration);
        Make(1, Panel::DIRECTION_FROM_RIGHT, c.duration);
        uint32_t out = 12345;
        Message(Panel::kMsgGetTransitionTime, &out);
        EXPECT_EQ(out, c.expected);
    }
}

} // namespace HUD_3DS_LowerScreenTest_cpp
