/*
 * These tests cover the save select screen outside its copy and delete operations: what the slots
 * show, how the highlight moves between slots and buttons, and where confirm and back lead. Slots
 * are written straight into the static save image before the screen opens, since the intro fills
 * in the texts from it. Input then goes in frame by frame, and results are read from the windows,
 * the screen's focus and selection, and a trace shared by the recorder objects around it. That
 * trace also proves the order of side effects when a slot is confirmed.
 */
#include <gtest/gtest.h>

#include "../FrontEndWorld.h"

namespace HUDSaveSelect_MidTest_cpp {

// Holds the save select screen with recorders for the title, main menu and control objects. Tests
// prepare the slots first, then call Open, and use Finish when the screen is expected to leave.
class SaveSelectTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        // Set after the base SetUp, so nothing done there can override it.
        SaveGameManager::smbAutoSave = true;
        mControl = Recorder("control", Kit::kControlName);
        mStartScreen = Recorder("title", Kit::kStartScreenName);
        mMenu = Recorder("menu", Kit::kMainMenuName);
        mSaves = MakeSaves();
        mTrace.clear();
    }

    // The image of the walks: slot 0 empty, slot 1 at level 5, slot 2 in
    // the dungeon value 1, so at its checkpoint level 6.
    static void ThreeSlots()
    {
        SetSlot(0, false);
        SetSlot(1, true, 5);
        SetSlot(2, true, 1, 6);
    }
    void Open()
    {
        // The title is the sender here, as when a player arrives from it. Lines traced during the
        // intro are dropped, so tests see only what their own input causes.
        SendFrom(mStartScreen, mSaves, Kit::kMsgActivate);
        ASSERT_TRUE(RunTo(mSaves, Saves::STATE_ACTIVE));
        mTrace.clear();
    }
    void Finish()
    {
        // Stops after 100 frames even if the screen never leaves, so a stuck outro shows up as a
        // failed expectation instead of an endless loop.
        for (int i = 0; i < 100 && StateOf(mSaves) != BaseObject::kNoState; ++i)
            Step();
    }
    void Wait()
    {
        // Lets the delay after a stick move pass, so that the next input is accepted.
        for (int i = 0; i < 20; ++i)
            Step();
    }
    Saves& Screen() { return Get<Saves>(mSaves); }

    GOGameObj* mControl = nullptr;
    GOGameObj* mStartScreen = nullptr;
    GOGameObj* mMenu = nullptr;
    GOGameObj* mSaves = nullptr;
};

// What a slot shows: the empty text, its level's name, the checkpoint
// level's name for dungeon value 1, or the unnamed text for a level the
// table has no name for or does not reach (the save file is outside input).
TEST_F(SaveSelectTest, SlotTextTable)
{
    struct Case {
        const char* name;
        bool used;
        uint32_t dungeon;
        uint32_t checkpoint;
        uint32_t string;
    };
    // The empty case still carries level 5, which proves that the used flag is tested before the
    // level. The last three cases go past the table directly or through the checkpoint, and must
    // fall back to the unnamed text without indexing it.
    for (const Case& c : {
             Case{"empty", false, 5, 0, Saves::kEmptySlotString},
             Case{"level 5", true, 5, 0, kLevelNameBase + 5},
             Case{"dungeon 1 -> checkpoint 6", true, 1, 6, kLevelNameBase + 6},
             Case{"level without a name", true, kUnnamedLevel, 0, Saves::kUnnamedLevelString},
             Case{"level past the table", true, kNamedLevels, 0, Saves::kUnnamedLevelString},
             Case{"huge level", true, 0xFFFFFFF0u, 0, Saves::kUnnamedLevelString},
             Case{"checkpoint past the table", true, 1, 0x7FFFFFFFu, Saves::kUnnamedLevelString},
         }) {
        SCOPED_TRACE(c.name);
        SetSlot(0, c.used, c.dungeon, c.checkpoint);
        // SlotString is static and works on the slot alone, so no screen has to be opened.
        EXPECT_EQ(Saves::SlotString(SaveGameManager::smSaveGameData.mSlots[0]), c.string);
    }
}

TEST_F(SaveSelectTest, IntroShowsTheThreeSlotsAndTheButtons)
{
    ThreeSlots();
    // The current save slot decides where the highlight starts, hence the selection of 1 below.
    SaveGameManager::smuiCurrentSaveSlot = 1;
    Open();
    EXPECT_EQ(StringOf(Saves::kSlotNames[0]), Saves::kEmptySlotString);
    EXPECT_EQ(StringOf(Saves::kSlotNames[1]), kLevelNameBase + 5);
    // Slot 2 holds dungeon value 1, so its name comes from checkpoint level 6 and not from level
    // 1.
    EXPECT_EQ(StringOf(Saves::kSlotNames[2]), kLevelNameBase + 6);
    EXPECT_EQ(Saves::smuiCurSelected, 1u);
    EXPECT_EQ(ParentOf(Saves::kHighlightName), WindowOf(Saves::kSlotNames[1]));
    EXPECT_TRUE(Visible(Saves::kButtonNames[0]));
    EXPECT_TRUE(Visible(Saves::kButtonNames[1]));
    EXPECT_TRUE(Screen().IsAnySlotUsed());
}

TEST_F(SaveSelectTest, UsedSlotConfirmDressesTheBackdropBeforeTheMainMenu)
{
    ThreeSlots();
    // A recognisable value: it must come back in the trace as "5c17d000", which ties the figure's
    // geometry to the player's suit.
    PlayerData::smPlayerInfo.muiSuitModelHash = 0x5C17D000u;
    StreetPassControl::smiBoxState = StreetPassControl::BOX_CLOSED;
    SaveGameManager::smuiCurrentSaveSlot = 1;
    Open();
    Press(Kit::kInputMenuSelect);
    Finish();
    EXPECT_EQ(SaveGameManager::smuiCurrentSaveSlot, 1u);
    const size_t figure = IndexOf("geometry figure 5c17d000");
    const size_t menu = IndexOf("menu ACTIVATE");
    // The four checks form one chain: persistence cleared, save-loaded sent, figure dressed, menu
    // activated. The final bound by the trace size shows that the menu line was really recorded.
    EXPECT_LT(IndexOf("persistence clear-persistence"), IndexOf("streetpass save-loaded"));
    EXPECT_LT(IndexOf("streetpass save-loaded"), figure);
    EXPECT_LT(figure, menu);
    EXPECT_LT(menu, mTrace.size());
}

TEST_F(SaveSelectTest, EmptyImageAsksThePassByQuestionBeforeTheDifficulty)
{
    Open();
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(mhDialogQuestion, Saves::kPassByQuestion);
    EXPECT_FALSE(Has("difficulty slot 0"));
    // While the question is open the screen must stay active and not start its outro, however many
    // frames pass.
    Wait();
    EXPECT_EQ(StateOf(mSaves), Saves::STATE_ACTIVE);
    // Yes stores the activation and creates the box before the difficulty selection learns its
    // slot; the screen change itself follows only after the outro.
    Answer(mSaves, true);
    EXPECT_EQ(*SaveGameManager::GetStreetPassActivation(), 1u);
    EXPECT_LT(IndexOf("streetpass create-box"), IndexOf("difficulty slot 0"));
    Finish();
    EXPECT_TRUE(Has("difficulty ACTIVATE"));
}

TEST_F(SaveSelectTest, NoToThePassByQuestionStillGoesToTheDifficulty)
{
    Open();
    Press(Kit::kInputMenuSelect);
    Answer(mSaves, false);
    // No differs from yes only in the activation value and the missing box; the difficulty
    // selection still gets slot 0.
    EXPECT_EQ(*SaveGameManager::GetStreetPassActivation(), 0u);
    EXPECT_FALSE(Has("streetpass create-box"));
    EXPECT_TRUE(Has("difficulty slot 0"));
}

// An empty slot beside a used one, or a pass-by box, asks no question.
TEST_F(SaveSelectTest, EmptySlotWithoutTheQuestion)
{
    ThreeSlots();
    SaveGameManager::smuiCurrentSaveSlot = 0;
    Open();
    Press(Kit::kInputMenuSelect);
    // The dialog id still reads 0xFFFFFFFF, the value it has when nothing was asked.
    EXPECT_EQ(muiDialogId, 0xFFFFFFFFu);
    EXPECT_TRUE(Has("difficulty slot 0"));
}

// With every slot empty the buttons are hidden and the axis wraps on the row.
TEST_F(SaveSelectTest, NoUsedSlotKeepsTheAxisOnTheRow)
{
    Open();
    EXPECT_FALSE(Visible(Saves::kButtonNames[0]));
    EXPECT_FALSE(Visible(Saves::kButtonNames[1]));
    StickY(-1.0f);
    // With three slots and no buttons to reach, -1 from slot 0 wraps to slot 2 and +1 returns to
    // slot 0.
    EXPECT_EQ(Saves::smuiCurSelected, 2u);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_SLOTS);
    Wait();
    StickY(1.0f);
    EXPECT_EQ(Saves::smuiCurSelected, 0u);
    Wait();
    StickX(1.0f);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_SLOTS);
}

TEST_F(SaveSelectTest, WithAUsedSlotTheAxisReachesTheButtons)
{
    ThreeSlots();
    Open();
    ASSERT_EQ(Saves::smuiCurSelected, 0u);
    // The same input as in the previous test, but a used slot makes the buttons reachable: up from
    // slot 0 now lands on copy instead of slot 2.
    StickY(-1.0f);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_COPY);
    EXPECT_EQ(ParentOf(Saves::kHighlightName), WindowOf(Saves::kButtonNames[0]));
    Wait();
    StickX(1.0f);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_DELETE);
    Wait();
    // Moving down from delete leads back to slot 0, so the buttons sit between the last slot and
    // the first on the vertical ring.
    StickY(1.0f);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_SLOTS);
    EXPECT_EQ(Saves::smuiCurSelected, 0u);
}

TEST_F(SaveSelectTest, TouchValuesOutsideTheSlotsAndButtonsAreIgnored)
{
    ThreeSlots();
    Open();
    for (uint32_t value : {3u, 6u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        // An ignored value still returns 1, so the message counts as handled although selection
        // and focus stay put.
        EXPECT_EQ(Touch(mSaves, value), 1u);
        EXPECT_EQ(Saves::smuiCurSelected, 0u);
        EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_SLOTS);
    }
    Touch(mSaves, Saves::kTouchDelete);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_DELETE);
    // A slot touch has to move the focus back from the buttons as well as set the selection.
    Touch(mSaves, 2);
    EXPECT_EQ(Screen().GetFocus(), Saves::FOCUS_SLOTS);
    EXPECT_EQ(Saves::smuiCurSelected, 2u);
}

TEST_F(SaveSelectTest, BackReturnsToTheTitleAndForgetsTheSelection)
{
    ThreeSlots();
    Open();
    StickY(1.0f);
    // This press comes right after a stick move, inside its delay; the second one follows twenty
    // idle frames, when Back is free to act.
    Press(Kit::kInputMenuBack);
    Wait();
    Press(Kit::kInputMenuBack);
    Finish();
    EXPECT_TRUE(Has("title ACTIVATE"));
    EXPECT_EQ(Saves::smuiCurSelected, Kit::kNoSelection);
}

} // namespace HUDSaveSelect_MidTest_cpp
