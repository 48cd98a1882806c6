/*
 * Drives the start screen frame by frame and checks its states, its window alphas and the messages
 * it sends. The fixture registers recording objects under the names of the control, the save
 * select and the main menu, so that what reaches them becomes a line in mTrace. A test activates
 * the screen from one of these objects, steps frames, presses inputs and then reads the state or
 * the trace. Several tests clear the trace in the middle, so that an expected list covers one
 * phase and not the whole run.
 */
#include <gtest/gtest.h>

#include "../FrontEndWorld.h"

namespace HUDStartScreen_MidTest_cpp {

class StartScreenTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        mControl = Recorder("control", Kit::kControlName);
        mSaves = Recorder("saves", Kit::kSaveSelectName);
        mMenu = Recorder("menu", Kit::kMainMenuName);
        mStart = MakeStart();
        // Has to come last, because the first test compares the whole trace and would fail on a
        // line left over from building the objects.
        mTrace.clear();
    }

    Start& Screen() { return Get<Start>(mStart); }

    GOGameObj* mControl = nullptr;
    GOGameObj* mSaves = nullptr;
    GOGameObj* mMenu = nullptr;
    GOGameObj* mStart = nullptr;
};

TEST_F(StartScreenTest, FromTheControlTitleAndPromptShowAtOnce)
{
    SendFrom(mControl, mStart, Kit::kMsgActivate);
    EXPECT_FALSE(Screen().IsAnimatingIntro());
    Step();
    Step();
    EXPECT_EQ(StateOf(mStart), Start::STATE_START);
    EXPECT_TRUE(Visible(Start::kTitleName));
    EXPECT_TRUE(Visible(Start::kPromptName));
    EXPECT_EQ(muiGameState, Start::kTitleState);
    EXPECT_TRUE(SaveGameManager::smbAutoSave);
    // The whole vector is compared, so both the order and the absence of further lines matter.
    const std::vector<std::string> expected = {"activate HUDStartScreen_Mid", "post input forget-pad", "stereo off",
                                               "gamestate SETSTATE", "waiter ACTIVATE"};
    EXPECT_EQ(mTrace, expected);
}

TEST_F(StartScreenTest, FromAnotherScreenTheTitleFadesInOverThreeQuarters)
{
    SendFrom(mMenu, mStart, Kit::kMsgActivate);
    EXPECT_TRUE(Screen().IsAnimatingIntro());
    // With quarter-second frames the 0.75 s fade takes three steps. After the second one the alpha
    // is 0.5 / 0.75, about 0.67, which a linear fade gives.
    mfDelta = 0.25f;
    Step(); // enters Intro, 0.25 s
    Step(); // 0.5 s
    EXPECT_EQ(StateOf(mStart), Start::STATE_INTRO);
    EXPECT_NEAR(AlphaOf(Start::kTitleName), 0.5f / 0.75f, 1e-4f);
    Step(); // 0.75 s: done
    Step();
    EXPECT_EQ(StateOf(mStart), Start::STATE_START);
    EXPECT_FLOAT_EQ(AlphaOf(Start::kTitleName), 1.0f);
}

// The prompt is shown for one second and hidden for the next.
TEST_F(StartScreenTest, PromptBlinksWithATwoSecondPeriod)
{
    SendFrom(mControl, mStart, Kit::kMsgActivate);
    Step();
    Step();
    ASSERT_EQ(StateOf(mStart), Start::STATE_START);
    const float start = AlphaOf(Start::kPromptName);
    mfDelta = 0.1f;
    std::vector<float> alphas;
    // About 0.02 s has already passed on the blink timer, so alphas[i] is the alpha at 0.02 + 0.1
    // * (i + 1) seconds.
    for (int i = 0; i < 42; ++i) {
        Step();
        alphas.push_back(AlphaOf(Start::kPromptName));
    }
    EXPECT_FLOAT_EQ(start, 1.0f);
    // The first flip passes 1.0 s at 1.02 s, the second 1.0 s later.
    EXPECT_FLOAT_EQ(alphas[8], 1.0f);  // 0.92 s
    EXPECT_FLOAT_EQ(alphas[9], 0.0f);  // 1.02 s
    EXPECT_FLOAT_EQ(alphas[18], 0.0f); // 1.92 s
    EXPECT_FLOAT_EQ(alphas[21], 1.0f); // 2.22 s
}

TEST_F(StartScreenTest, StartLoadsTheSaveAndHandsToTheSaveSelect)
{
    SendFrom(mControl, mStart, Kit::kMsgActivate);
    Step();
    Step();
    mTrace.clear();
    Press(Kit::kInputStart);
    Step();
    const std::vector<std::string> pressed = {"sound start", "waiter DEACTIVATE", "save LOAD for HUDStartScreen_Mid"};
    EXPECT_EQ(mTrace, pressed);
    // The load is never answered during these frames, which shows that the screen waits for the
    // message and does not time out.
    for (int i = 0; i < 60; ++i)
        Step();
    EXPECT_EQ(StateOf(mStart), Start::STATE_LOADINGSAVEGAME);
    EXPECT_FALSE(Screen().IsLoadFinished());
    mTrace.clear();
    Send(mStart, Kit::kMsgLoadDone, nullptr);
    // The limit ends the loop even if the screen never reaches kNoState.
    for (int i = 0; i < 60 && StateOf(mStart) != BaseObject::kNoState; ++i)
        Step();
    // Deactivating itself inside its outro's exit runs that exit once more:
    // its steps do not mind.
    EXPECT_EQ(mTrace[0], "gamestate SETSTATE");
    EXPECT_EQ(mTrace[1], "saves ACTIVATE");
    EXPECT_EQ(Count("saves ACTIVATE"), 1u);
    // Apart from the gamestate line and the activation of the save select, the trace may hold
    // stereo lines and nothing else.
    EXPECT_EQ(Lines("stereo").size() + 2, mTrace.size());
    EXPECT_EQ(Lines("stereo off").size(), 0u);
    EXPECT_EQ(muiGameState, Start::kPassedTitleState);
    EXPECT_FALSE(Visible(Start::kTitleName));
    EXPECT_FALSE(Visible(Start::kPromptName));
}

// Saving switched off by a cheat: no load, and the main menu follows.
TEST_F(StartScreenTest, CheatDisabledSavingSkipsTheLoad)
{
    SaveGameManager::smbSaveDisabledByCheat = true;
    SendFrom(mControl, mStart, Kit::kMsgActivate);
    Step();
    Step();
    Press(Kit::kInputStart);
    for (int i = 0; i < 120 && StateOf(mStart) != BaseObject::kNoState; ++i)
        Step();
    EXPECT_TRUE(Lines("save").empty());
    EXPECT_TRUE(Has("menu ACTIVATE"));
    EXPECT_FALSE(Has("saves ACTIVATE"));
}

} // namespace HUDStartScreen_MidTest_cpp
