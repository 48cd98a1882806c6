#include <gtest/gtest.h>

#include "FrontEndWorld.h"

namespace FrontEndWalkTest_cpp {

// Cold boots and menu walks through the whole front end, each pinned as a
// golden trace: the legal pages while the front end loads, the control
// taking over, the title, the save select and the main menu.
class FrontEndWalkTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        SetImage(2, 0.5f);
    }

    // The legal pages run until package 2 is handed over; the front end's
    // objects then come with the package.
    void Boot()
    {
        Make("LegalScreen", LegalScreen::kObjectName);
        Make("LegalControl", LegalControl::kObjectName);
        for (int frame = 0; frame < 2000 && !Has("activate package 2"); ++frame) {
            if (frame == 120)
                mLoaded.insert(LegalControl::kFrontEndPackage);
            Step();
        }
        ASSERT_TRUE(Has("unload package 7"));
        mObjects.clear();
        mControl = MakeControl();
        mStart = MakeStart();
        mSaves = MakeSaves();
        mMenu = MakeMenu();
    }
    // Frames until the trace has the line (at most the limit).
    bool RunUntil(const std::string& line, int limit = 300)
    {
        for (int i = 0; i < limit && !Has(line); ++i)
            Step();
        return Has(line);
    }
    // The trace without the image frames, the button icons and the touch
    // areas, and with repeats of a line folded into one.
    std::vector<std::string> Golden() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : mTrace) {
            if (line.rfind("image", 0) == 0 || line.rfind("buttons", 0) == 0 || line.rfind("area", 0) == 0)
                continue;
            if (lines.empty() || lines.back() != line)
                lines.push_back(line);
        }
        return lines;
    }

    GOGameObj* mControl = nullptr;
    GOGameObj* mStart = nullptr;
    GOGameObj* mSaves = nullptr;
    GOGameObj* mMenu = nullptr;
};

TEST_F(FrontEndWalkTest, ColdBootToTheSaveSelect)
{
    SetSlot(1, true, 5);
    Boot();
    ASSERT_TRUE(RunUntil("waiter ACTIVATE"));
    Press(Kit::kInputStart);
    ASSERT_TRUE(RunUntil("save LOAD for HUDStartScreen_Mid"));
    Send(mStart, Kit::kMsgLoadDone, nullptr);
    ASSERT_TRUE(RunUntil("activate HUDSaveSelect_Mid"));
    const std::vector<std::string> expected = {
        // Legal pages while package 2 loads.
        "load package 2",
        "LegalScreen legal-start",
        "stereo off",
        "nohome wait",
        "LegalScreen loaded",
        "nohome done",
        "LegalControl loaded",
        "activate package 2",
        "unload package 7",
        // The control's EnterActive.
        "post cheats cheats on",
        "gamestate GETSTATE",
        "reset mem peak",
        "render camera",
        "hang camera on scene bone 7",
        "sound music",
        "activate HUDStartScreen_Mid",
        "gamestate GETSTATE",
        "gyro off",
        // The title, shown at once, then the start input and the load.
        "post input forget-pad",
        "stereo off",
        "gamestate SETSTATE",
        "waiter ACTIVATE",
        "sound start",
        "waiter DEACTIVATE",
        "save LOAD for HUDStartScreen_Mid",
        "gamestate SETSTATE",
        "activate HUDSaveSelect_Mid",
    };
    EXPECT_EQ(Golden(), expected);
    EXPECT_EQ(muiGameState, Start::kPassedTitleState);
}

// Title -> save select (slot 1) -> main menu -> story start.
TEST_F(FrontEndWalkTest, UsedSlotToTheStory)
{
    SetSlot(0, false);
    SetSlot(1, true, 5);
    SetSlot(2, true, 1, 6);
    SaveGameManager::smSaveGameData.mSlots[1].mData.mGameSaveData.muiCheckpointSection = 16;
    Boot();
    ASSERT_TRUE(RunUntil("waiter ACTIVATE"));
    Press(Kit::kInputStart);
    ASSERT_TRUE(RunUntil("save LOAD for HUDStartScreen_Mid"));
    Send(mStart, Kit::kMsgLoadDone, nullptr);
    ASSERT_TRUE(RunUntil("FrontScreenControl_Mid screen-active"));
    mTrace.clear();
    StickY(1.0f);
    for (int i = 0; i < 20; ++i)
        Step();
    ASSERT_EQ(Saves::smuiCurSelected, 1u);
    Press(Kit::kInputMenuSelect);
    ASSERT_TRUE(RunUntil("activate HUDMainMenu_Mid"));
    ASSERT_TRUE(RunUntil("FrontScreenControl_Mid screen-active"));
    Press(Kit::kInputMenuSelect);
    ASSERT_TRUE(RunUntil("streaming section 16"));
    // Loading the committed save data tells the game state, the input and
    // the persistence manager on its own.
    const std::vector<std::string> expected = {
        "sound move+",
        "sound confirm",
        "persistence clear-persistence",
        "gamestate GETSTATE",
        "input be965033",
        "post 80000002 d159d468",
        "persistence c5239f86",
        "geometry figure 00000000",
        "activate HUDMainMenu_Mid",
        "vigilante DEACTIVATE",
        "FrontScreenControl_Mid screen-active",
        "sound confirm",
        "persistence clear-persistence",
        "gamestate GETSTATE",
        "input be965033",
        "post 80000002 d159d468",
        "persistence c5239f86",
        "streaming section 16",
    };
    EXPECT_EQ(Golden(), expected);
    EXPECT_EQ(SaveGameManager::smuiCurrentSaveSlot, 1u);
}

// An empty image: the pass-by question, then the difficulty selection.
TEST_F(FrontEndWalkTest, EmptyImageToTheDifficulty)
{
    Boot();
    ASSERT_TRUE(RunUntil("waiter ACTIVATE"));
    Press(Kit::kInputStart);
    ASSERT_TRUE(RunUntil("save LOAD for HUDStartScreen_Mid"));
    Send(mStart, Kit::kMsgLoadDone, nullptr);
    ASSERT_TRUE(RunUntil("FrontScreenControl_Mid screen-active"));
    mTrace.clear();
    Press(Kit::kInputMenuSelect);
    ASSERT_TRUE(RunUntil("dialog attach"));
    Answer(mSaves, false);
    ASSERT_TRUE(RunUntil("difficulty ACTIVATE"));
    const std::vector<std::string> expected = {
        "sound confirm",
        "dialog attach",
        "difficulty slot 0",
        "difficulty ACTIVATE",
    };
    EXPECT_EQ(Golden(), expected);
    EXPECT_EQ(mhDialogQuestion, Saves::kPassByQuestion);
}

} // namespace FrontEndWalkTest_cpp
