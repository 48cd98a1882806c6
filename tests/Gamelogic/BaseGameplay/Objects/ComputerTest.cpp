/*
 * Checks a Computer menu of twelve entries laid out in rows of three: opening, cursor moves,
 * choosing an entry, closing and the alternative texts. The surrounding world supplies windows,
 * inputs, and recorders that write each message they get into mTrace. A typical test opens the
 * menu, waits out the repeat delay, clears the trace and then acts by input or by a button's
 * action, so that the trace holds just the effects of that act.
 */
#include <gtest/gtest.h>

#include "ComputerWorld.h"
#include "Gamelogic/Common/Manager/GameManager.h"

namespace ComputerTest_cpp {

class ComputerTest : public ComputerWorld {
protected:
    static constexpr uint32_t kRowStep = 3;

    void SetUp() override
    {
        ComputerWorld::SetUp();
        mMenu = MakeMenu("Computer", kRowStep);
        // The tests index mButtons by entry number, so there must be one copied button for each
        // entry.
        ASSERT_EQ(mButtons.size(), kEntries);
    }
    void TearDown() override
    {
        // The flow type is a static, so a test that changes it would otherwise pass its value on
        // to the next one.
        GameManager::smkFlowType = 0;
        ComputerWorld::TearDown();
    }

    Computer& Menu() { return Get<Computer>(mMenu); }
    // Opened by the requester, and one frame run.
    void Open()
    {
        // The requester's handle travels as the message data too; it is the object that is told
        // when the menu closes.
        GameObjHandle requester = mRequester->GetHandle();
        SendFrom(mRequester, mMenu, Computer::kMsgActivate, &requester);
        Step();
    }
    // Past the repeat delay of the opening or of the last move.
    void WaitRepeat()
    {
        // Eight frames of 1/32 s make 0.25 s.
        for (int i = 0; i < 8; ++i)
            Step();
    }
    // Goes through the entry's own button, since the sender of the action is what tells the menu
    // which entry is meant.
    void Highlight(uint32_t entry) { ButtonAction(mMenu, mButtons[entry]->GetHandle(), Computer::kActionHighlight); }

    GOGameObj* mMenu = nullptr;
};

TEST_F(ComputerTest, OpeningShowsTheMenuAndLendsEachButtonItsWindow)
{
    // These two parents are already set when the menu is made, before it opens.
    EXPECT_EQ(ParentOf(Computer::kUpperWindowName), HUD::kUpperRoot);
    EXPECT_EQ(ParentOf(kCursorName), WindowOf(kEntryWindowBase));
    Open();
    EXPECT_TRUE(Menu().IsOpen());
    EXPECT_TRUE(Visible(kRootName));
    EXPECT_TRUE(Visible(Computer::kFrameName));
    EXPECT_TRUE(Visible(Computer::kUpperWindowName));
    EXPECT_TRUE(Visible(kExtraName));
    EXPECT_EQ(ParentOf(kExtraName), WindowOf(kRootName));
    // Target 0 has something new.
    EXPECT_TRUE(Visible(kBadgeName));
    for (uint32_t i = 0; i < kEntries; ++i)
        EXPECT_TRUE(Has("button " + std::to_string(i) + " ACTIVATE " + Hex(kEntryWindowBase + i))) << i;
    EXPECT_TRUE(Has("buttons add 6"));
    EXPECT_TRUE(Has("buttons add 23"));
    EXPECT_TRUE(Has("stereo off"));
    // Opening selects entry 0, whose text is kTextBase + 0.
    EXPECT_EQ(StringOf(Computer::kDescriptionName), kTextBase);
}

// Moves past either end are refused; a vertical step moves by the row step.
TEST_F(ComputerTest, CursorMovesWithinTheList)
{
    struct Case {
        uint32_t from;
        uint32_t input;
        float value;
        uint32_t to;
    };
    // A refused move leaves the index alone instead of clamping it. From 10 a step down would give
    // 13, past the last entry 11, so it stays at 10; from 1 a step up would give -2, so it stays
    // at 1.
    const Case cases[] = {
        {10, Computer::kInputMenuY, 1.0f, 10}, {10, Computer::kInputMenuY, -1.0f, 7},
        {0, Computer::kInputMenuY, 1.0f, 3},   {1, Computer::kInputMenuY, -1.0f, 1},
        {0, Computer::kInputMenuX, -1.0f, 0},  {11, Computer::kInputMenuX, 1.0f, 11},
        {4, Computer::kInputMenuX, 1.0f, 5},   {4, Computer::kInputMenuX, -1.0f, 3},
    };
    Open();
    for (const Case& test : cases) {
        Highlight(test.from);
        ASSERT_EQ(Menu().GetCurrentIndex(), test.from);
        WaitRepeat();
        // Cleared after the highlight and the wait, so that a move sound in the trace belongs to
        // the step below.
        mTrace.clear();
        const bool vertical = test.input == Computer::kInputMenuY;
        // The value goes on the axis that matches the input, and the other axis stays at zero.
        StepWith({test.input}, {}, vertical ? 0.0f : test.value, vertical ? test.value : 0.0f);
        EXPECT_EQ(Menu().GetCurrentIndex(), test.to) << test.from << " " << test.input << " " << test.value;
        EXPECT_EQ(ParentOf(kCursorName), WindowOf(kEntryWindowBase + test.to));
        EXPECT_EQ(Has("sound " + Hex(kMoveSound)), test.to != test.from);
    }
}

TEST_F(ComputerTest, SelectActivatesTheEntryTargetAndLeaves)
{
    Open();
    Highlight(2);
    WaitRepeat();
    mTrace.clear();
    StepWith({Computer::kInputMenuSelect});
    Step();
    // The order matters here: the target is activated before the choose sound plays.
    const std::vector<std::string> expected = {
        "target 2 ACTIVATE",
        "sound " + Hex(kChooseSound),
    };
    // Guards the range built below, which reads the first two trace lines.
    ASSERT_GE(mTrace.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(mTrace.begin(), mTrace.begin() + 2), expected);
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_TRUE(Has("button 2 DEACTIVATE"));
    // The windows stay for the chosen screen; the requester is not told.
    EXPECT_TRUE(Visible(kRootName));
    EXPECT_FALSE(Visible(kExtraName));
    EXPECT_FALSE(Has("requester " + Hex(Computer::kMsgMenuClosed)));
}

// An entry without a target, and actions from anything but an entry's
// button, change nothing.
TEST_F(ComputerTest, EntryWithoutTargetAndStrangersAreIgnored)
{
    Open();
    WaitRepeat();
    mTrace.clear();
    // A refused choose does not move the cursor either; the index is still 0.
    ButtonAction(mMenu, mButtons[kNoTargetEntry]->GetHandle(), Computer::kActionChoose);
    EXPECT_EQ(Menu().GetCurrentIndex(), 0u);
    // Highlighting an entry without a target is allowed, so the index becomes 11, but selecting it
    // then has no effect.
    Highlight(kNoTargetEntry);
    StepWith({Computer::kInputMenuSelect});
    ButtonAction(mMenu, mRequester->GetHandle(), Computer::kActionHighlight);
    ButtonAction(mMenu, mRequester->GetHandle(), Computer::kActionChoose);
    Step();
    EXPECT_TRUE(Menu().IsOpen());
    EXPECT_EQ(Menu().GetCurrentIndex(), kNoTargetEntry);
    EXPECT_TRUE(Lines("target").empty());
    EXPECT_TRUE(Lines("sound").empty());
}

TEST_F(ComputerTest, TouchChooseActivatesTheTarget)
{
    Open();
    mTrace.clear();
    // No highlight comes first: the cursor is still on entry 0, yet entry 4 is the one activated.
    ButtonAction(mMenu, mButtons[4]->GetHandle(), Computer::kActionChoose);
    Step();
    EXPECT_TRUE(Has("target 4 ACTIVATE"));
    EXPECT_FALSE(Menu().IsOpen());
}

TEST_F(ComputerTest, ExitMenuClosesAndRestoresStereo)
{
    Open();
    mTrace.clear();
    SendFrom(mRequester, mMenu, Computer::kMsgExitMenu);
    Step();
    EXPECT_FALSE(Menu().IsOpen());
    EXPECT_TRUE(Has("requester " + Hex(Computer::kMsgMenuClosed)));
    // The requester gets the closed message, not a copy of the exit message that it sent.
    EXPECT_FALSE(Has("requester " + Hex(Computer::kMsgExitMenu)));
    EXPECT_TRUE(Has("stereo on"));
    EXPECT_FALSE(Visible(kRootName));
    EXPECT_FALSE(Visible(Computer::kFrameName));
    EXPECT_FALSE(Visible(Computer::kUpperWindowName));
}

TEST_F(ComputerTest, AlternativeTextsInTheSecondFlow)
{
    GameManager::smkFlowType = Computer::kAlternativeFlowType;
    Open();
    Highlight(kAlternativeEntry);
    EXPECT_EQ(StringOf(Computer::kDescriptionName), kAlternativeText);
    // Entry 2 has no alternative text in its record, so even in this flow it shows its ordinary
    // one.
    Highlight(2);
    EXPECT_EQ(StringOf(Computer::kDescriptionName), kTextBase + 2);
}

} // namespace ComputerTest_cpp
