/*
 * Drives the difficulty screen with messages, stick moves, touches and presses, then checks the
 * trace, the windows and the static game state it leaves behind. The save select, title and main
 * menu are recorders, so a handover shows up as a line such as "menu ACTIVATE". Most tests open
 * the screen with a slot, which also clears the trace, then step frames and read what was added. A
 * save is answered by hand with a message, so the test decides when the screen may leave its
 * outro.
 */
#include <gtest/gtest.h>

#include "../../Common/Manager/LevelTableFixture.h"
#include "../FrontEndWorld.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"

namespace HUDDifficultySelectionTest_cpp {

using Difficulty = HUDDifficultySelection;

class DifficultyTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        SaveGameManager::smbAutoSave = true;
        // The choice is static and outlives a test, so it is cleared both here and in TearDown; a
        // value left behind could change where the next highlight starts.
        Difficulty::smuiCurSelected = Kit::kNoSelection;
        for (uint32_t name : {Difficulty::kPanelName, Difficulty::kHighlightName})
            Window(name);
        for (uint32_t i = 0; i < Difficulty::kDifficultyCount; ++i) {
            Window(Difficulty::kOptionNames[i]);
            Window(Difficulty::kIconNames[i]);
        }
        for (uint32_t name : Difficulty::kAreaNames)
            Recorder("area " + Hex(name), name);
        mSaves = Recorder("saves", Kit::kSaveSelectName);
        mStartScreen = Recorder("title", Kit::kStartScreenName);
        mMenu = Recorder("menu", Kit::kMainMenuName);
        mDifficulty = Make("HUDDifficultySelection", Kit::kDifficultyName);
        mTrace.clear();
    }
    void TearDown() override
    {
        Difficulty::smuiCurSelected = Kit::kNoSelection;
        FrontEndWorld::TearDown();
    }

    // The save select hands the slot over, then activates the screen.
    void Open(uint32_t slot)
    {
        SendFrom(mSaves, mDifficulty, Kit::kMsgSetSaveSlot, &slot);
        SendFrom(mSaves, mDifficulty, Kit::kMsgActivate);
        // A fatal assertion returns from this helper only; the calling test runs on after it.
        ASSERT_TRUE(RunTo(mDifficulty, Difficulty::STATE_ACTIVE));
        mTrace.clear();
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            Step();
    }
    ResourceHandle IconTexture(uint32_t difficulty) { return mTextures[WindowOf(Difficulty::kIconNames[difficulty])]; }
    void ExpectHighlightOn(uint32_t difficulty)
    {
        EXPECT_EQ(Difficulty::smuiCurSelected, difficulty);
        EXPECT_EQ(ParentOf(Difficulty::kHighlightName), WindowOf(Difficulty::kOptionNames[difficulty]));
        EXPECT_EQ(IconTexture(difficulty), Difficulty::kHighlightedTextures[difficulty]);
    }
    Difficulty& Screen() { return Get<Difficulty>(mDifficulty); }

    GOGameObj* mSaves = nullptr;
    GOGameObj* mStartScreen = nullptr;
    GOGameObj* mMenu = nullptr;
    GOGameObj* mDifficulty = nullptr;
};

// The first visit starts on the middle difficulty; each touch area is bound
// to its option or icon window.
TEST_F(DifficultyTest, FirstVisitHighlightsTheMiddleDifficulty)
{
    // Open is not used here, because it clears the trace and with it the ACTIVATE lines the areas
    // get on entry.
    SendFrom(mSaves, mDifficulty, Kit::kMsgActivate);
    Step();
    for (uint32_t i = 0; i < Difficulty::kDifficultyCount; ++i) {
        EXPECT_TRUE(Has("area " + Hex(Difficulty::kAreaNames[i]) + " ACTIVATE " + Hex(Difficulty::kOptionNames[i])));
        // The area names hold the options first and the icons after them: with three difficulties,
        // area 4 belongs to icon 1.
        EXPECT_TRUE(Has("area " + Hex(Difficulty::kAreaNames[i + Difficulty::kDifficultyCount]) + " ACTIVATE " +
                        Hex(Difficulty::kIconNames[i])));
    }
    ASSERT_TRUE(RunTo(mDifficulty, Difficulty::STATE_ACTIVE));
    ExpectHighlightOn(Difficulty::kDefaultDifficulty);
    EXPECT_EQ(TextOf(Difficulty::kHighlightName), "text of " + Hex(Difficulty::kOptionNames[1]));
}

// Confirming prepares the new game in the given order, and the main menu
// opens only after the save-game manager has answered the save.
TEST_F(DifficultyTest, ConfirmPreparesTheNewGameAndWaitsForTheSave)
{
    SetSlot(2, true, 5);
    Open(2);
    StickX(1.0f);
    ExpectHighlightOn(2);
    EXPECT_EQ(IconTexture(1), Difficulty::kNormalTextures[1]);
    Frames(20);
    mTrace.clear();
    Press(Kit::kInputMenuSelect);

    const std::vector<std::string> expected = {
        "sound confirm",
        "save " + Hex(SaveGameManager::kMsgNewGameKeepOptions),
        "persistence clear-persistence",
        "save SAVE for HUDDifficultySelection",
    };
    // Keeps the order of the lines but skips unrelated ones. The prefix "save" also matches the
    // "saves" recorder, so a message to the save select would make the comparison fail.
    std::vector<std::string> seen;
    for (const std::string& line : mTrace)
        if (line.rfind("sound", 0) == 0 || line.rfind("save", 0) == 0 || line == "persistence clear-persistence")
            seen.push_back(line);
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(SaveGameManager::smuiCurrentSaveSlot, 2u);
    EXPECT_TRUE(SaveGameManager::smSaveGameData.mSlots[2].HoldsGame());
    EXPECT_EQ(GameManager::smuiCheckpointLevel, Difficulty::kNewGameLevel);
    EXPECT_EQ(GameManager::smuiCheckpointLevelSection, Difficulty::kNewGameSection);
    EXPECT_EQ(GameManager::smuiCheckpointIndex, Difficulty::kNewGameCheckpoint);
    // No level lists the section in this data.
    EXPECT_EQ(GameManager::smuiCurrentLevel, LevelUtil::kNoGameLevel);
    EXPECT_EQ(GameManager::smuiGameplayDifficulty, 2u);
    EXPECT_FALSE(Screen().IsSaveFinished());

    // Sixty frames go by with no answer, and the screen must still be in its outro: time alone may
    // not open the main menu.
    Frames(60);
    EXPECT_EQ(StateOf(mDifficulty), Difficulty::STATE_OUTRO);
    EXPECT_FALSE(Has("menu ACTIVATE"));
    SendFrom(mSaveManager, mDifficulty, Kit::kMsgSaveDone);
    // The first step after the answer hands over to the main menu; after the second the screen has
    // left its outro and is inactive.
    Step();
    EXPECT_TRUE(Has("menu ACTIVATE"));
    Step();
    EXPECT_EQ(StateOf(mDifficulty), BaseObject::kNoState);
    EXPECT_FALSE(mDifficulty->IsActive());
}

// Every waiter of a save accepts the answer sent with saving switched off.
TEST_F(DifficultyTest, SaveAnsweredWithSavingOffAlsoOpensTheMainMenu)
{
    Open(1);
    Press(Kit::kInputMenuSelect);
    Frames(60);
    EXPECT_FALSE(Has("menu ACTIVATE"));
    SendFrom(mSaveManager, mDifficulty, Kit::kMsgDoneNoAutoSave);
    Step();
    EXPECT_TRUE(Has("menu ACTIVATE"));
}

// With saving disabled there is no request and so no answer to wait for: the save counts as
// finished right after the press and the screen leaves by itself, while slot 0 still gets its
// game.
TEST_F(DifficultyTest, SavingDisabledByACheatAsksNoSave)
{
    SaveGameManager::smbSaveDisabledByCheat = true;
    Open(0);
    Press(Kit::kInputMenuSelect);
    EXPECT_TRUE(SaveGameManager::smSaveGameData.mSlots[0].HoldsGame());
    EXPECT_TRUE(Screen().IsSaveFinished());
    ASSERT_TRUE(RunTo(mDifficulty, BaseObject::kNoState));
    EXPECT_TRUE(Has("menu ACTIVATE"));
    EXPECT_FALSE(Has("save SAVE for HUDDifficultySelection"));
}

// The new game starts in the level whose group lists the first section.
TEST_F(DifficultyTest, TheLevelComesFromTheLevelSectionTable)
{
    LevelTableFixture table;
    // Section 3 is listed under level 9 and the new game's section under level 7, so finding 7
    // shows that the lookup goes by section and does not take the first group. The checkpoint
    // level stays the fixed constant.
    table.SetLevelTable({FixtureGroup{1, 9, 0, 0, {}, {FixtureSection{3, 0, {}}}},
                         FixtureGroup{1, 7, 0, 0, {}, {FixtureSection{Difficulty::kNewGameSection, 0, {}}}}});
    Open(0);
    Press(Kit::kInputMenuSelect);
    EXPECT_EQ(GameManager::smuiCurrentLevel, 7u);
    EXPECT_EQ(GameManager::smuiCheckpointLevel, Difficulty::kNewGameLevel);
}

TEST_F(DifficultyTest, BackAndConfirmBothForgetTheChoice)
{
    struct Case {
        const char* name;
        uint32_t input;
        const char* next;
    };
    for (const Case& c : {Case{"back", Kit::kInputMenuBack, "saves ACTIVATE"},
                          Case{"confirm", Kit::kInputMenuSelect, "menu ACTIVATE"}}) {
        SCOPED_TRACE(c.name);
        Open(0);
        // Moves from the default 1 to 0, so the default seen on reopening cannot be a leftover of
        // this choice.
        StickX(-1.0f);
        ExpectHighlightOn(0);
        Frames(20);
        Press(c.input);
        Frames(60);
        SendFrom(mSaveManager, mDifficulty, Kit::kMsgSaveDone);
        Frames(2);
        EXPECT_TRUE(Has(c.next));
        EXPECT_EQ(Difficulty::smuiCurSelected, Kit::kNoSelection);
        Open(0);
        ExpectHighlightOn(Difficulty::kDefaultDifficulty);
    }
}

TEST_F(DifficultyTest, BackWithSavingOffReturnsToTheTitle)
{
    Open(0);
    // Switched off only after opening; the back press then leads to the title instead of the save
    // select that opened the screen.
    SaveGameManager::smbAutoSave = false;
    Press(Kit::kInputMenuBack);
    ASSERT_TRUE(RunTo(mDifficulty, BaseObject::kNoState));
    EXPECT_TRUE(Has("title ACTIVATE"));
}

TEST_F(DifficultyTest, AxisWrapsOverTheThreeDifficulties)
{
    Open(0);
    // Starting from 1, three steps right give 2, 0 and 1, crossing the upper end once; the two
    // steps left then give 0 and 2, crossing the lower end.
    for (uint32_t expected : {2u, 0u, 1u}) {
        StickX(1.0f);
        ExpectHighlightOn(expected);
        Frames(20);
    }
    StickX(-1.0f);
    ExpectHighlightOn(0);
    Frames(20);
    StickX(-1.0f);
    ExpectHighlightOn(2);
}

// Touch values and slots come from data and other objects: one past the
// range changes nothing.
TEST_F(DifficultyTest, OutOfRangeTouchValuesAndSlotsAreIgnored)
{
    Open(1);
    // The valid range is 0 to 2, so 3 is the first value past it and 0xFFFFFFFF the largest. The
    // touch still returns 1 while the highlight stays where it was.
    for (uint32_t value : {3u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(Touch(mDifficulty, value), 1u);
        ExpectHighlightOn(1);
    }
    Touch(mDifficulty, 0);
    ExpectHighlightOn(0);
    // Slots count from 0, so the count itself is the first bad index; slot 1 from the opening has
    // to survive.
    uint32_t badSlot = SaveGameData::kSlotCount;
    SendFrom(mSaves, mDifficulty, Kit::kMsgSetSaveSlot, &badSlot);
    EXPECT_EQ(Screen().GetSaveSlot(), 1u);
}

} // namespace HUDDifficultySelectionTest_cpp
