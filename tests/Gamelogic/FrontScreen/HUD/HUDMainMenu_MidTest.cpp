/*
 * These tests drive the front end's main menu through simulated input and messages and check the
 * state it leaves behind. The menu runs alone among recorder objects, which stand in for its
 * neighbours and write what they receive into a shared trace. A typical test opens the menu with
 * an Activate message from a chosen sender, feeds it stick, button or touch input frame by frame,
 * lets the outro play out, then checks the trace and the static selection. Frame counts matter,
 * because a stick move starts a delay during which further input is ignored.
 */
#include <gtest/gtest.h>

#include "../FrontEndWorld.h"

namespace HUDMainMenu_MidTest_cpp {

// Adds the main menu and its helpers to the shared front end world. Open and Finish bracket a
// visit: the first runs the intro and drops its trace lines, the second runs until the menu has no
// state.
class MainMenuTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        // The base world has to stand before objects are added to it. The trace is cleared last,
        // so a test that sends its own Activate sees no lines from this setup.
        FrontEndWorld::SetUp();
        mControl = Recorder("control", Kit::kControlName);
        mStartScreen = Recorder("title", Kit::kStartScreenName);
        mSaves = Recorder("saves", Kit::kSaveSelectName);
        mMenu = MakeMenu();
        mTrace.clear();
    }

    void Open(GOGameObj* from)
    {
        SendFrom(from, mMenu, Kit::kMsgActivate);
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on with
        // the trace uncleared.
        ASSERT_TRUE(RunTo(mMenu, Menu::STATE_ACTIVE));
        mTrace.clear();
    }
    // The current slot's committed checkpoint, which the story start loads.
    static void SaveSlot(uint32_t level, uint32_t section)
    {
        // The slot is marked used first and the checkpoint written afterwards, so whatever SetSlot
        // stores there, the level and section passed in are what remains.
        SetSlot(SaveGameManager::smuiCurrentSaveSlot, true);
        GameSaveData& game =
            SaveGameManager::smSaveGameData.mSlots[SaveGameManager::smuiCurrentSaveSlot].mData.mGameSaveData;
        game.muiCheckpointLevel = level;
        game.muiCheckpointSection = section;
    }
    // Frames until the menu has left its outro.
    void Finish()
    {
        // The limit of 100 frames keeps a menu that never ends its outro from hanging the run; the
        // expectations after the call then report it.
        for (int i = 0; i < 100 && StateOf(mMenu) != BaseObject::kNoState; ++i)
            Step();
    }

    GOGameObj* mControl = nullptr;
    GOGameObj* mStartScreen = nullptr;
    GOGameObj* mSaves = nullptr;
    GOGameObj* mMenu = nullptr;
};

TEST_F(MainMenuTest, AxisWrapsAroundTheRing)
{
    // The four choices form a ring: from 0, one step of -1 lands on 3, and one step of +1 from
    // there returns to 0.
    Open(mSaves);
    EXPECT_EQ(Menu::smuiCurSelected, 0u);
    StickY(-1.0f);
    EXPECT_EQ(Menu::smuiCurSelected, 3u);
    // The highlight is a single window that moves by changing its parent, and it takes over the
    // text of the choice it sits on.
    EXPECT_EQ(ParentOf(Menu::kHighlightName), WindowOf(Menu::kChoiceNames[3]));
    EXPECT_EQ(TextOf(Menu::kHighlightName), "text of " + Hex(Menu::kChoiceNames[3]));
    // Twenty idle frames let the delay started by the first move run out; without them the second
    // move would be ignored.
    for (int i = 0; i < 20; ++i)
        Step();
    StickY(1.0f);
    EXPECT_EQ(Menu::smuiCurSelected, 0u);
    EXPECT_EQ(Count("sound move-"), 1u);
    EXPECT_EQ(Count("sound move+"), 1u);
}

// A held axis steps every 0.2 s; confirm and back wait as well.
TEST_F(MainMenuTest, RepeatTimerPacesMovesAndBlocksConfirmAndBack)
{
    Open(mSaves);
    // At 0.1 s a frame, the 0.2 s delay spans two frames, so the held stick moves on frames 1, 3,
    // 5 and 7 and the choices read 1, 1, 2, 2, 3, 3, 0.
    mfDelta = 0.1f;
    Input held;
    held.y = 1.0f;
    std::vector<uint32_t> choices;
    for (int i = 0; i < 7; ++i) {
        Step(held);
        choices.push_back(Menu::smuiCurSelected);
    }
    const std::vector<uint32_t> expected = {1, 1, 2, 2, 3, 3, 0};
    EXPECT_EQ(choices, expected);
    Input both;
    both.down = {Kit::kInputMenuSelect, Kit::kInputMenuBack};
    // Frame 7 has just moved the choice and restarted the delay, so this next frame falls inside
    // it and both buttons must be ignored.
    Step(both);
    EXPECT_EQ(StateOf(mMenu), Menu::STATE_ACTIVE);
    EXPECT_FALSE(Has("sound confirm"));
    EXPECT_FALSE(Has("sound back"));
}

TEST_F(MainMenuTest, StoryStartRunsOnceWhenTheActionComesFirst)
{
    SaveSlot(5, 42);
    Open(mSaves);
    Press(Kit::kInputMenuSelect);
    // The action message arrives during the outro and starts the story at once. The outro's own
    // end must then not start it again, which the counts of one below check.
    EXPECT_EQ(Action(mMenu, Menu::kActionStartNow), 1u);
    Finish();
    EXPECT_EQ(Count("persistence clear-persistence"), 1u);
    EXPECT_EQ(Count("streaming section 42"), 1u);
    EXPECT_TRUE(GlobalLevelController::smbRestarting);
    // Nothing is activated: the story has no next screen.
    EXPECT_TRUE(Lines("activate").empty());
}

TEST_F(MainMenuTest, StoryStartAtTheEndOfTheOutro)
{
    // With this level saved the start leaves smbRestarting false, while level 5 in the previous
    // test sets it.
    SaveSlot(Menu::kFirstStoryLevel, 16);
    Open(mSaves);
    Press(Kit::kInputMenuSelect);
    EXPECT_FALSE(Has("streaming section 16"));
    Finish();
    const std::vector<std::string> expected = {"persistence clear-persistence", "streaming section 16"};
    std::vector<std::string> start;
    // Keeps the persistence line and whatever begins with "streaming", so a second or different
    // section request would fail the comparison as surely as a wrong order.
    for (const std::string& line : mTrace)
        if (line == "persistence clear-persistence" || line.rfind("streaming", 0) == 0)
            start.push_back(line);
    EXPECT_EQ(start, expected);
    EXPECT_FALSE(GlobalLevelController::smbRestarting);
}

TEST_F(MainMenuTest, VigilanteSwapsTheLevels)
{
    Open(mSaves);
    StickY(-1.0f);
    for (int i = 0; i < 20; ++i)
        Step();
    mTrace.clear();
    Press(Kit::kInputMenuSelect);
    Finish();
    const size_t off = IndexOf("control DEACTIVATE");
    const size_t load = IndexOf("load package 3100");
    const size_t kill = IndexOf("unload package 3");
    const size_t on = IndexOf("vigilante ACTIVATE");
    // The indices must rise strictly, so bounding the last one by the trace size bounds all four.
    EXPECT_LT(off, load);
    EXPECT_LT(load, kill);
    EXPECT_LT(kill, on);
    EXPECT_LT(on, mTrace.size());
}

// Entry side by sender: the save select, the title and the difficulty
// selection slide the menu in from the right, the rest from the left.
TEST_F(MainMenuTest, EntryDirectionBySender)
{
    struct Case {
        const char* name;
        GOGameObj* sender;
        bool fromRight;
    };
    for (const Case& c : {Case{"saves", mSaves, true}, Case{"title", mStartScreen, true},
                          Case{"difficulty", mRecorders["difficulty"], true}, Case{"control", mControl, false},
                          Case{"extras", mRecorders["extras"], false}}) {
        SCOPED_TRACE(c.name);
        // The menu is not closed between cases: from the second on, Activate reaches a menu that
        // is already active and must restart the slide.
        SendFrom(c.sender, mMenu, Kit::kMsgActivate);
        Step();
        // The first frame of the slide sits on the side it comes from.
        EXPECT_EQ(HUD(Menu::kMenuName).GetPosX() > kHomeX, c.fromRight);
        ASSERT_TRUE(RunTo(mMenu, Menu::STATE_ACTIVE));
    }
}

// Back forgets the choice; a trip to the extras keeps it.
TEST_F(MainMenuTest, BackForgetsTheChoiceExtrasKeepIt)
{
    SaveGameManager::smbAutoSave = true;
    Open(mSaves);
    StickY(1.0f);
    for (int i = 0; i < 20; ++i)
        Step();
    StickY(1.0f);
    ASSERT_EQ(Menu::smuiCurSelected, 2u);
    for (int i = 0; i < 20; ++i)
        Step();
    Press(Kit::kInputMenuSelect);
    Finish();
    EXPECT_TRUE(Has("extras ACTIVATE"));
    EXPECT_EQ(Menu::smuiCurSelected, 2u);
    // The choice is still 2 when the menu opens again, so the reset checked below comes from Back
    // and not from reopening.
    Open(mSaves);
    Press(Kit::kInputMenuBack);
    Finish();
    EXPECT_TRUE(Has("saves ACTIVATE"));
    EXPECT_EQ(Menu::smuiCurSelected, Kit::kNoSelection);
}

TEST_F(MainMenuTest, ReturnFromAGameKeepsTheChoiceAndResetsTheSaveSelect)
{
    // Set before the Activate message and checked without stepping a frame, so the highlight must
    // be placed on choice 1 by the message itself.
    Menu::smuiCurSelected = 1;
    SendFrom(mControl, mMenu, Kit::kMsgActivate);
    EXPECT_TRUE(Has("saves RESETHIGHLIGHT"));
    EXPECT_TRUE(Has("vigilante DEACTIVATE"));
    EXPECT_EQ(ParentOf(Menu::kHighlightName), WindowOf(Menu::kChoiceNames[1]));
}

TEST_F(MainMenuTest, TouchChoosesInRangeOnly)
{
    Open(mSaves);
    // The valid value comes first; 4, one past the last choice, and 0xFFFFFFFF must then leave the
    // selection at 2.
    for (uint32_t value : {2u, 4u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        Touch(mMenu, value);
        EXPECT_EQ(Menu::smuiCurSelected, 2u);
    }
}

} // namespace HUDMainMenu_MidTest_cpp
