// The settings menu and the mechanics every settings screen shares: the
// slides in and out, the remembered selection, the stick and the buttons,
// the touch action, and the save flow when the menu is left after a change.
#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPISaveGame.h"
#include "SettingsWorld.h"

namespace HUDSettingsMenuTest_cpp {

namespace {

// Runs the menu, and the audio and controls screens reached from it, frame by frame. The usual
// path is Open, then input, then RunTo for a wanted state or Finish for a screen on its way out. A
// change reaches the menu as a message; pressing back then commits the settings to save slot 0
// and, with auto-save on, asks for a save. From there the menu stays in its outro until the save
// manager's message comes, so a test that finishes a saving menu must send it first.
class HUDSettingsMenuTest : public SettingsWorld {
protected:
    Menu& M() { return Get<Menu>(mMenu); }
    HUDWndHandle Entry(uint32_t index) { return WindowOf(Menu::kEntryNames[index]); }
    // Returns a reference, so each call sees the slot as it is now: kStateEmpty until a commit,
    // kStateGame after it.
    const SaveGameSlot& Slot() const { return SaveGameManager::smSaveGameData.mSlots[0]; }
};

TEST_F(HUDSettingsMenuTest, OpensOnEntryZeroWithItsTextAndTouchButtons)
{
    Open(mMenu);
    EXPECT_EQ(Menu::smuiCurSelected, 0u);
    EXPECT_EQ(ParentOf(Menu::kHighlightName), Entry(0));
    EXPECT_EQ(TextOf(Menu::kHighlightName), "text of " + Hex(Menu::kEntryNames[0]));
    EXPECT_TRUE(HUD(Menu::kLowerRootName).IsVisible());
    // The return screen is the sender of the activation, here the opener.
    EXPECT_EQ(M().GetReturnScreen(), mOpener->GetHandle());
    const std::vector<std::string> touches = Lines("touch");
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[0], "touch 7e919176 Activate " + Hex(Menu::kEntryNames[0]));
    EXPECT_EQ(touches[1], "touch 058f1395 Activate " + Hex(Menu::kEntryNames[1]));
    // Active: layer 2 of the button helper shows select and back.
    EXPECT_EQ(Lines("buttons"), (std::vector<std::string>{"buttons clear", "buttons add 6@2", "buttons add 21@2"}));
}

TEST_F(HUDSettingsMenuTest, SlidesInFromTheRightAndFadesIn)
{
    // Read before the activation, which moves the root away from its resting place at once.
    const BXVector2 home = HUD(Menu::kLowerRootName).GetPos();
    // Sent directly rather than through Open, which would run on to the active state and miss the
    // first frame of the slide.
    SendFrom(mOpener, mMenu, Screen::kMsgActivate);
    EXPECT_NEAR(HUD(Menu::kLowerRootName).GetPos().x, home.x + 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(HUD(Menu::kLowerRootName).GetAlpha(), 0.0f);
    EXPECT_EQ(M().GetRoot(Screen::ROOT_LOWER).GetFlags(), Screen::kSlideFlags);
    ASSERT_TRUE(RunTo(mMenu, Screen::STATE_ACTIVE));
    EXPECT_NEAR(HUD(Menu::kLowerRootName).GetPos().x, home.x, 1e-5f);
    EXPECT_FLOAT_EQ(HUD(Menu::kLowerRootName).GetAlpha(), 1.0f);
}

TEST_F(HUDSettingsMenuTest, BackFromASettingsScreenComesInFromTheLeftOnTheSameEntry)
{
    const BXVector2 home = HUD(Menu::kLowerRootName).GetPos();
    Open(mMenu);
    StickY(0.8f);
    EXPECT_EQ(Menu::smuiCurSelected, 1u);
    Press(Screen::kInputMenuSelect);
    EXPECT_EQ(M().GetNextScreen(), mControls->GetHandle());
    // Going on to another screen plays the slide out with the reverse flag set; it has to be gone
    // again when the menu comes back.
    EXPECT_EQ(M().GetRoot(Screen::ROOT_LOWER).GetFlags(), Screen::kSlideFlags | AnimatedHUD::kFlagReverse);
    ASSERT_TRUE(RunTo(mControls, Screen::STATE_ACTIVE));
    EXPECT_EQ(CurrentState(mMenu), BaseObject::kNoState);
    EXPECT_FALSE(HUD(Menu::kLowerRootName).IsVisible());
    EXPECT_EQ(Get<Controls>(mControls).GetReturnScreen(), mMenu->GetHandle());

    Press(Screen::kInputMenuBack);
    Finish(mControls);
    EXPECT_EQ(CurrentState(mMenu), Screen::STATE_INTRO);
    EXPECT_EQ(M().GetRoot(Screen::ROOT_LOWER).GetFlags(), Screen::kSlideFlags);
    // The first opening starts at home.x + 1, so any clear distance below home.x proves the other
    // side; the exact offset is not checked.
    EXPECT_LT(HUD(Menu::kLowerRootName).GetPos().x, home.x - 0.5f);
    ASSERT_TRUE(RunTo(mMenu, Screen::STATE_ACTIVE));
    EXPECT_EQ(Menu::smuiCurSelected, 1u);
    EXPECT_EQ(ParentOf(Menu::kHighlightName), Entry(1));
    // The controls screen activated the menu this time, yet the opener must stay the return
    // screen. Otherwise back would lead into the controls screen again.
    EXPECT_EQ(M().GetReturnScreen(), mOpener->GetHandle());

    // Left by back, the menu forgets the entry: the next visit starts on 0.
    Press(Screen::kInputMenuBack);
    Finish(mMenu);
    EXPECT_EQ(Count("opener Activate"), 1u);
    EXPECT_EQ(Menu::smuiCurSelected, Menu::kNoSelection);
    EXPECT_EQ(ParentOf(Menu::kHighlightName), Entry(0));
    Open(mMenu);
    EXPECT_EQ(Menu::smuiCurSelected, 0u);
    EXPECT_EQ(TextOf(Menu::kHighlightName), "text of " + Hex(Menu::kEntryNames[0]));
}

TEST_F(HUDSettingsMenuTest, AnyStickBeyondTheThresholdFlipsTheEntry)
{
    struct Case {
        float y;
        uint32_t entry;
    };
    // With two entries the direction does not matter: a push up from entry 0 also lands on entry
    // 1. At 0.3 either way the stick is still below the threshold.
    const Case cases[] = {{0.3f, 0}, {-0.3f, 0}, {0.8f, 1}, {-0.8f, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        // The selection is static, so it is reset to make each case start on entry 0.
        Menu::smuiCurSelected = Menu::kNoSelection;
        Open(mMenu);
        mTrace.clear();
        StickY(c.y);
        EXPECT_EQ(Menu::smuiCurSelected, c.entry);
        EXPECT_EQ(ParentOf(Menu::kHighlightName), Entry(c.entry));
        // The expected entry doubles as the expected number of sounds: 0 for no move, 1 for one
        // flip.
        EXPECT_EQ(Count("sound move"), c.entry);
        Press(Screen::kInputMenuBack);
        Finish(mMenu);
    }
}

TEST_F(HUDSettingsMenuTest, TheStickRepeatsEveryFifthOfASecond)
{
    Open(mMenu);
    // The stick is held with no idle frame between, unlike in the other tests, so that the timer
    // has something to hold back.
    for (int frame = 0; frame < 4; ++frame)
        StickY(1.0f);
    // Frames 0 and 2 flip; the repeat timer holds frames 1 and 3.
    EXPECT_EQ(Count("sound move"), 2u);
    // Two flips lead back to entry 0, so this alone would not show a move; the sound count does.
    EXPECT_EQ(Menu::smuiCurSelected, 0u);
}

TEST_F(HUDSettingsMenuTest, ConfirmAndBackInOneFrameOnlyConfirm)
{
    Open(mMenu);
    Input both;
    // Both buttons go down in the same Input, as two Press calls would be two separate frames.
    both.down = {Screen::kInputMenuSelect, Screen::kInputMenuBack};
    Step(both);
    EXPECT_EQ(M().GetNextScreen(), mAudio->GetHandle());
    EXPECT_FALSE(M().IsLeftByBack());
    EXPECT_EQ(Count("sound confirm"), 1u);
    EXPECT_EQ(Count("sound back"), 0u);
    const std::vector<std::string> touches = Lines("touch");
    // Two lines from opening, which turns on the menu's two buttons, and four from leaving, which
    // turns off four.
    EXPECT_EQ(touches.size(), 6u);
    ASSERT_TRUE(RunTo(mAudio, Screen::STATE_ACTIVE));
}

TEST_F(HUDSettingsMenuTest, SaveFlowCommitsAndWaitsForTheSaveToEnd)
{
    SaveGameManager::smbAutoSave = true;
    GameManager::smfBGMVolume = 0.5f;
    Open(mMenu);
    Press(Screen::kInputMenuSelect);
    ASSERT_TRUE(RunTo(mAudio, Screen::STATE_ACTIVE));
    // Moves to column 1, where select raises the volume: 0.5 becomes 0.75.
    StickX(0.8f);
    Step();
    Press(Screen::kInputMenuSelect);
    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.75f);
    EXPECT_TRUE(M().IsSettingsChanged());
    Step();
    Press(Screen::kInputMenuBack);
    Finish(mAudio);
    ASSERT_TRUE(RunTo(mMenu, Screen::STATE_ACTIVE));
    // Leaving the audio screen saves nothing by itself; the change waits in the menu's flag until
    // the menu is left.
    EXPECT_EQ(Lines("save save").size(), 0u);

    Press(Screen::kInputMenuBack);
    EXPECT_EQ(Lines("save save").size(), 1u);
    EXPECT_EQ(Slot().muiState, SaveGameSlot::kStateGame);
    // The new volume is in the slot as soon as the save is asked for, before the save manager has
    // answered.
    EXPECT_FLOAT_EQ(Slot().mData.mGameSaveData.mfMusicVolume, 0.75f);
    EXPECT_FALSE(M().IsSaveDone());
    for (int frame = 0; frame < 20; ++frame)
        Step();
    EXPECT_EQ(CurrentState(mMenu), Screen::STATE_OUTRO);
    EXPECT_EQ(Count("opener Activate"), 0u);

    SendFrom(mSaveManager, mMenu, Screen::kMsgSaveDone);
    Finish(mMenu);
    EXPECT_EQ(Count("opener Activate"), 1u);
    // The end of the save must not start another one, and the changed flag is cleared with it.
    EXPECT_EQ(Lines("save save").size(), 1u);
    EXPECT_FALSE(M().IsSettingsChanged());
}

// The save flow hands the save service to the save manager only when no job
// of the service is on its way to another object (the file manager's).
TEST_F(HUDSettingsMenuTest, TheSaveFlowLeavesABusySaveServiceToItsJob)
{
    // Static, because the lambdas below capture nothing and can still use static locals. The list
    // therefore outlives a pass and is cleared in each.
    static std::vector<GameObjHandle> handedTo;
    static uint8_t serviceState = SGSaveGameMgrBC::STATE_NONE;
    APISaveGame api{};
    api.FillNotInit();
    // Set after FillNotInit, so that filling the table cannot replace these two entries.
    api.GetCurrentState = []() { return serviceState; };
    api.SetLogicSaveGameMgr = [](GameObjHandle handle, GetObjParams*) { handedTo.push_back(handle); };
    APISaveGame* previous = gpAPISaveGame;
    for (const bool busy : {false, true}) {
        SCOPED_TRACE(busy);
        gpAPISaveGame = &api;
        handedTo.clear();
        serviceState = busy ? SGSaveGameMgrBC::STATE_LOAD : SGSaveGameMgrBC::STATE_NONE;
        SaveGameManager::smbAutoSave = true;
        Open(mMenu);
        // Stands for a change made in the audio screen, without having to open it.
        SendFrom(mAudio, mMenu, Screen::kMsgSettingsChanged);
        Press(Screen::kInputMenuBack);
        EXPECT_EQ(Lines("save save").size(), 1u);
        // The save itself is requested in both passes; only the handing over depends on the
        // service being idle.
        EXPECT_EQ(handedTo, busy ? std::vector<GameObjHandle>{}
                                 : std::vector<GameObjHandle>{SaveGameManager::smhSaveManager});
        // The table is a local of this test, so the global pointer must be put back before the
        // world is torn down and before the test returns.
        gpAPISaveGame = previous;
        // Gives the second pass a fresh world. The test framework calls SetUp before the body and
        // TearDown after it, so this order keeps the calls paired.
        TearDown();
        SetUp();
    }
}

TEST_F(HUDSettingsMenuTest, WithoutAutoSaveTheMenuCommitsAndLeavesAtOnce)
{
    Open(mMenu);
    SendFrom(mAudio, mMenu, Screen::kMsgSettingsChanged);
    // Set after the change message, so the 1 found in the slot shows that the commit reads the
    // settings when back is pressed.
    GameManager::smbCameraXAxisInverted = true;
    Press(Screen::kInputMenuBack);
    Finish(mMenu);
    EXPECT_EQ(Lines("save save").size(), 0u);
    EXPECT_EQ(Slot().muiState, SaveGameSlot::kStateGame);
    EXPECT_EQ(Slot().mData.mGameSaveData.mbCameraXAxisInverted, 1);
    EXPECT_EQ(Count("opener Activate"), 1u);
}

TEST_F(HUDSettingsMenuTest, TheSaveDisabledByCheatOnlyCommits)
{
    SaveGameManager::smbAutoSave = true;
    // Overrides auto-save: the slot is still written, but no save is requested, and the menu
    // leaves without waiting for an answer.
    SaveGameManager::smbSaveDisabledByCheat = true;
    Open(mMenu);
    SendFrom(mAudio, mMenu, Screen::kMsgSettingsChanged);
    Press(Screen::kInputMenuBack);
    Finish(mMenu);
    EXPECT_EQ(Lines("save save").size(), 0u);
    EXPECT_EQ(Slot().muiState, SaveGameSlot::kStateGame);
    EXPECT_EQ(Count("opener Activate"), 1u);
}

TEST_F(HUDSettingsMenuTest, UnchangedSettingsAreNeitherCommittedNorSaved)
{
    SaveGameManager::smbAutoSave = true;
    Open(mMenu);
    Press(Screen::kInputMenuBack);
    Finish(mMenu);
    // An empty slot shows that the commit was skipped too, not just the save.
    EXPECT_EQ(Slot().muiState, SaveGameSlot::kStateEmpty);
    EXPECT_EQ(Lines("save save").size(), 0u);
    EXPECT_EQ(Count("opener Activate"), 1u);
}

TEST_F(HUDSettingsMenuTest, TouchActionSelectsAnEntryAndIgnoresOthers)
{
    Open(mMenu);
    // The action returns 1 whether or not the entry exists, so the selection has to be checked
    // separately.
    EXPECT_EQ(Touch(mMenu, Screen::kActionSelect, 1), 1u);
    EXPECT_EQ(Menu::smuiCurSelected, 1u);
    EXPECT_EQ(ParentOf(Menu::kHighlightName), Entry(1));
    EXPECT_EQ(TextOf(Menu::kHighlightName), "text of " + Hex(Menu::kEntryNames[1]));
    // An entry the menu does not have changes nothing.
    EXPECT_EQ(Touch(mMenu, Screen::kActionSelect, 5), 1u);
    EXPECT_EQ(Menu::smuiCurSelected, 1u);
    EXPECT_EQ(ParentOf(Menu::kHighlightName), Entry(1));
}

TEST_F(HUDSettingsMenuTest, LeavingTurnsOffEveryTouchButtonAndTheButtonLayer)
{
    Open(mMenu);
    // Clears the lines of the opening, so the lists below hold exactly what leaving wrote.
    mTrace.clear();
    Press(Screen::kInputMenuBack);
    // Four buttons are turned off in this order, although opening turned on only the first two.
    EXPECT_EQ(Lines("touch"), (std::vector<std::string>{"touch 7e919176 DeActivate", "touch 058f1395 DeActivate",
                                                        "touch f3b21653 DeActivate", "touch 6c6895cd DeActivate"}));
    EXPECT_EQ(Lines("buttons"), (std::vector<std::string>{"buttons clear"}));
    EXPECT_EQ(Count("sound back"), 1u);
}

} // namespace

} // namespace HUDSettingsMenuTest_cpp
