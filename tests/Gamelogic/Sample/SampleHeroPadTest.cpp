// The hero level's pad: pad 0's stick (with its own signs), A, X, R and L become
// the logic inputs the hero reads, its +Control Pad the camera stick's; what a
// touch button forces reaches them once, and a touch on a button is no dodge; a frame
// without room for them or without a pad leaves the logic inputs as they are;
// the level's end gives the logic inputs back to the game's input manager.
#include <array>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/Input/3ds/INInputMgrImp.h"
#include "Engine/Input/INInputMgrBase.h"
#include "Gamelogic/Common/HUD/ClickableHUDManager.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/HUD/MenuKit.h"
#include "Gamelogic/Common/Manager/InputManager/Generic/InputManager.h"
#include "Gamelogic/Sample/SampleHeroPad.h"

namespace SampleHeroPadTest_cpp {

namespace {

constexpr float kUntouched = -7.0f;

struct Frame {
    std::array<float, INInputMgrBase::kPadValueCount> pad{};
    std::array<float, SampleHeroPad::kInputCount> logic{};
    float* pads[1] = {pad.data()};
    INInputMsgData message;

    Frame()
    {
        logic.fill(kUntouched);
        pad[INInputMgrImp::kSlotStickX] = 0.25f;
        pad[INInputMgrImp::kSlotStickY] = -1.0f;
        pad[INInputMgrImp::kSlotA] = 1.0f;
        pad[INInputMgrImp::kSlotX] = 0.5f;
        pad[INInputMgrImp::kSlotY] = 0.625f;
        pad[INInputMgrImp::kSlotR] = 0.75f;
        pad[INInputMgrImp::kSlotL] = 0.125f;
        pad[INInputMgrImp::kSlotDPadX] = -1.0f;
        pad[INInputMgrImp::kSlotDPadY] = 1.0f;
        pad[INInputMgrImp::kSlotB] = 0.375f;
        pad[INInputMgrImp::kSlotStart] = 1.0f;
        pad[INInputMgrImp::kSlotTouched] = 1.0f;
        message.mppPadValues = pads;
        message.mpLogicInputs = logic.data();
        message.muiLogicInputCount = SampleHeroPad::kInputCount;
    }
};

TEST(SampleHeroPadTest, StickJumpInteractionAttackSwingAndRushBecomeTheHerosLogicInputs)
{
    Frame frame;
    SampleHeroPad::FillLogicInputs(frame.message);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputMoveX], 0.25f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputMoveY], -1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputJump], 1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputInteract], 0.5f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputAttack], 0.625f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputDodge], 1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputWebSwing], 0.75f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputWebRush], 0.125f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputCameraX], -1.0f);
    EXPECT_EQ(frame.logic[SampleHeroPad::kInputCameraY], 1.0f);
}

// The pause screens read the menu inputs: the +Control Pad moves, A
// chooses, B goes back (and cancels), START pauses.
TEST(SampleHeroPadTest, PadButtonsBecomeTheMenuInputs)
{
    Frame frame;
    SampleHeroPad::FillLogicInputs(frame.message);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuX], -1.0f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuY], 1.0f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuSelect], 1.0f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuBack], 0.375f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuCancel], 0.375f);
    EXPECT_EQ(frame.logic[MenuKit::kInputMenuStart], 1.0f);
}

TEST(SampleHeroPadTest, TooFewLogicInputsOrNoPadLeaveThemAlone)
{
    Frame few;
    few.message.muiLogicInputCount = SampleHeroPad::kInputCameraY;
    SampleHeroPad::FillLogicInputs(few.message);
    Frame none;
    none.pads[0] = nullptr;
    SampleHeroPad::FillLogicInputs(none.message);
    for (const Frame* frame : {&few, &none})
        for (const float value : frame->logic)
            EXPECT_EQ(value, kUntouched);
}

// What a touch button forces through the game's input manager (held for
// one update) reaches the logic inputs once, over the pad's own value or
// where the pad writes nothing, and is then gone.
TEST(SampleHeroPadTest, AnInputForcedOnceReachesTheLogicInputsForOneFrame)
{
    constexpr uint32_t kWebRushBack = 61;
    constexpr float kForced = 1.0f, kNothing = 0.0f;
    struct Case {
        uint32_t input;
        float after; // the next frame, without the force
    };
    const Case cases[] = {{kWebRushBack, kUntouched}, {SampleHeroPad::kInputAttack, 0.625f}};
    for (const Case& c : cases) {
        LogicInput& forced = InputManager::smLogicInputs[c.input];
        const LogicInput saved = forced;
        forced.muiFlags |= LogicInput::kFlagForcedOnce;
        forced.mfValue = kForced;
        Frame first;
        SampleHeroPad::FillLogicInputs(first.message);
        EXPECT_EQ(first.logic[c.input], kForced) << c.input;
        EXPECT_EQ(forced.muiFlags & LogicInput::kFlagForcedOnce, 0) << c.input;
        EXPECT_EQ(forced.mfValue, kNothing) << c.input;
        Frame second;
        SampleHeroPad::FillLogicInputs(second.message);
        EXPECT_EQ(second.logic[c.input], c.after) << c.input;
        forced = saved;
    }
}

// A touch is a dodge except on a registered touch button's window, where
// the touch is the button's.
struct HitFamily {
    static inline HUDWndHandle shHit = HUD::kNoWindow;
};

TEST(SampleHeroPadTest, ATouchOnATouchButtonIsNotADodge)
{
    constexpr HUDWndHandle kButtonWindow = 12, kOtherWindow = 13;
    constexpr GameObjHandle kButton = 0x00430002;
    struct Case {
        HUDWndHandle hit;
        float dodge;
    };
    const Case cases[] = {{kButtonWindow, 0.0f}, {kOtherWindow, 1.0f}, {HUD::kNoWindow, 1.0f}};
    APIHUD hud{};
    hud.FillNotInit();
    hud.HitTest = [](const BUVector2&, Screens_e) { return HitFamily::shHit; };
    APIHUD* const previous = gpAPIHUD;
    gpAPIHUD = &hud;
    ClickableHUDManager::ResetStatics();
    ClickableHUDManager::smhRegisteredHUD[0] = {kButton, kButtonWindow};
    ClickableHUDManager::smuiRegisteredHUD = 1;
    for (const Case& c : cases) {
        HitFamily::shHit = c.hit;
        Frame frame;
        SampleHeroPad::FillLogicInputs(frame.message);
        EXPECT_EQ(frame.logic[SampleHeroPad::kInputDodge], c.dodge) << c.hit;
        EXPECT_EQ(frame.logic[SampleHeroPad::kInputTouch], 1.0f) << c.hit;
    }
    ClickableHUDManager::ResetStatics();
    gpAPIHUD = previous;
}

// The logic inputs the pad took over at the level's start go back to the
// game's input manager when the level ends, so that the front end's menus
// read them after a quit; without an input manager nothing is changed.
struct InputFamily {
    static inline GameObjHandle shReceiver = kNoGameObjHandle;
    static inline uint32_t suiCount = 0;
};

TEST(SampleHeroPadTest, TheLevelsEndGivesTheLogicInputsBackToTheInputManager)
{
    constexpr GameObjHandle kInputManager = 0x00420007;
    constexpr GameObjHandle kUnchanged = 0x00990001;
    constexpr uint32_t kUnchangedCount = 3;
    struct Case {
        GameObjHandle manager;
        GameObjHandle receiver;
        uint32_t count;
    };
    const Case cases[] = {{kInputManager, kInputManager, InputManager::kLogicInputCount},
                          {kNoGameObjHandle, kUnchanged, kUnchangedCount}};
    APIInput input{};
    input.FillNotInit();
    input.SetLogicInputMgr = [](GameObjHandle handle, GetObjParams*) { InputFamily::shReceiver = handle; };
    input.SetNbLogicInput = [](uint32_t count) { InputFamily::suiCount = count; };
    APIInput* const previous = gpAPIInput;
    const GameObjHandle previousManager = InputManager::smuiMyObjHandle;
    gpAPIInput = &input;
    for (const Case& c : cases) {
        InputFamily::shReceiver = kUnchanged;
        InputFamily::suiCount = kUnchangedCount;
        InputManager::smuiMyObjHandle = c.manager;
        delete new SampleHeroPad(nullptr);
        EXPECT_EQ(InputFamily::shReceiver, c.receiver);
        EXPECT_EQ(InputFamily::suiCount, c.count);
    }
    InputManager::smuiMyObjHandle = previousManager;
    gpAPIInput = previous;
}

} // namespace

} // namespace SampleHeroPadTest_cpp
