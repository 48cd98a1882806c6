#include <gtest/gtest.h>

#include "ComputerWorld.h"
#include "Gamelogic/Common/HUD/SubtitleManager.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"

namespace SmartphoneTest_cpp {

// The phone opened from the pause menu. The pause menu is played by the
// requester recorder: START pauses the game and asks for the phone; the
// phone's exit message resumes.
class SmartphoneTest : public ComputerWorld {
protected:
    static constexpr uint32_t kInputStart = Smartphone::kInputMenuStart;
    static constexpr uint32_t kInputBack = Smartphone::kInputMenuBack;
    static constexpr uint32_t kInputX = Computer::kInputMenuX;
    static constexpr uint32_t kNotHeld = 0xFFFFFFFFu;
    // Frames of kStep in the phone's opening delay.
    static constexpr int kOpenFrames = 16;

    void SetUp() override
    {
        ComputerWorld::SetUp();
        mPhone = MakeMenu("Smartphone", 3);
        Logic(mRequester)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            SmartphoneTest& world = static_cast<SmartphoneTest&>(C());
            if (id == Computer::kMsgExitMenu && world.muiPauseKey != kNotHeld) {
                GameStateManager::RemovePauseFlag(world.muiPauseKey);
                world.muiPauseKey = kNotHeld;
            }
            return 1;
        };
        GameManager::smbSubtitles = true;
    }
    void TearDown() override
    {
        GameManager::smbSubtitles = false;
        if (muiPauseKey != kNotHeld)
            GameStateManager::RemovePauseFlag(muiPauseKey);
        ComputerWorld::TearDown();
    }

    Smartphone& Phone() { return Get<Smartphone>(mPhone); }
    static unsigned int MenuPauseFlags() { return GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MENU); }

    // The pause menu's part of a START press: pause and ask for the phone.
    void PressStart()
    {
        muiPauseKey = GameStateManager::AddPauseFlag(GameStateManager::PAUSEFLAG_MENU);
        GameObjHandle requester = mRequester->GetHandle();
        SendFrom(mRequester, mPhone, Smartphone::kMsgOpenPhone, &requester);
        StepWith({kInputStart});
    }

    // The trace with the message ids named.
    std::vector<std::string> Golden() const
    {
        static const std::vector<std::pair<uint32_t, std::string>> names = {
            {SubtitleManager::kMsgSetVisible, "SETVISIBLE"},
            {SubtitleManager::kMsgVisibilityLock, "ignore-visibility"},
            {Computer::kMsgMenuClosed, "menu-closed"},
            {Computer::kMsgExitMenu, "exit-menu"},
            {Computer::kMsgHasNewContent, "has-new"},
            {Smartphone::kMsgOpenPhone, "open-phone"},
        };
        std::vector<std::string> lines;
        for (std::string line : mTrace) {
            for (const auto& [id, name] : names) {
                const size_t at = line.find(Hex(id));
                if (at != std::string::npos)
                    line.replace(at, 8, name);
            }
            lines.push_back(line);
        }
        return lines;
    }

    GOGameObj* mPhone = nullptr;
    uint32_t muiPauseKey = kNotHeld;
};

// START opens the phone; the D-pad moves once the 0.2 s repeat delay has
// passed and every 0.2 s after; B is ignored for 0.5 s, then closes.
TEST_F(SmartphoneTest, PhoneScene)
{
    PressStart();
    EXPECT_TRUE(Phone().IsOpen());
    EXPECT_EQ(MenuPauseFlags(), 1u);
    const std::vector<std::string> opening = {
        "Smartphone open-phone",
        "activate Smartphone",
        "buttons clear",
        "buttons add 6",
        "buttons add 23",
        "button 0 ACTIVATE " + Hex(kEntryWindowBase),
        "target 0 has-new",
    };
    std::vector<std::string> golden = Golden();
    ASSERT_GE(golden.size(), opening.size());
    EXPECT_EQ(std::vector<std::string>(golden.begin(), golden.begin() + opening.size()), opening);
    const std::vector<std::string> rest = {
        "stereo off",
        "post cheats cheats on",
        "subtitles SETVISIBLE 0",
        "subtitles ignore-visibility 1",
    };
    EXPECT_EQ(std::vector<std::string>(golden.end() - 4, golden.end()), rest);

    // Frame k of the phone has run k steps of 1/32 s: the move comes in the
    // first frame past 0.2 s, then every seven frames.
    std::vector<uint32_t> indices;
    for (int frame = 2; frame < kOpenFrames; ++frame) {
        StepWith({kInputX}, {kInputBack}, 1.0f);
        indices.push_back(Phone().GetCurrentIndex());
    }
    const std::vector<uint32_t> expected = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    EXPECT_EQ(indices, expected);
    ASSERT_TRUE(Phone().IsOpen());
    EXPECT_EQ(Count("sound " + Hex(kMoveSound)), 2u);

    mTrace.clear();
    StepWith({}, {kInputBack});
    Step();
    const std::vector<std::string> closing = {
        "requester menu-closed",
        "stereo on",
        "subtitles ignore-visibility 0",
        "subtitles SETVISIBLE 1",
        "requester exit-menu",
        "post cheats cheats off",
    };
    golden = Golden();
    ASSERT_GE(golden.size(), closing.size());
    EXPECT_EQ(std::vector<std::string>(golden.begin(), golden.begin() + 6), closing);
    EXPECT_TRUE(Has("button 11 DEACTIVATE"));
    EXPECT_FALSE(Phone().IsOpen());
    EXPECT_EQ(MenuPauseFlags(), 0u);
    EXPECT_EQ(GameStateManager::GetPauseFlagCount(GameStateManager::PAUSEFLAG_MINIGAME), 0u);
    EXPECT_FALSE(Visible(kRootName));
}

// START closes the phone too, but not the START that opened it.
TEST_F(SmartphoneTest, StartClosesAfterTheOpeningDelay)
{
    PressStart();
    for (int frame = 2; frame < kOpenFrames; ++frame)
        StepWith({kInputStart});
    EXPECT_TRUE(Phone().IsOpen());
    EXPECT_FALSE(Has("requester " + Hex(Computer::kMsgExitMenu)));
    StepWith({kInputStart});
    EXPECT_EQ(Count("requester " + Hex(Computer::kMsgMenuClosed)), 1u);
    EXPECT_EQ(Count("requester " + Hex(Computer::kMsgExitMenu)), 1u);
    EXPECT_EQ(MenuPauseFlags(), 0u);
}

TEST_F(SmartphoneTest, SubtitlesStayHiddenWhenTheOptionIsOff)
{
    GameManager::smbSubtitles = false;
    PressStart();
    mTrace.clear();
    SendFrom(mRequester, mPhone, Computer::kMsgExitMenu);
    const std::vector<std::string> expected = {
        "Smartphone exit-menu",
        "requester menu-closed",
        "stereo on",
        "subtitles ignore-visibility 0",
        "subtitles SETVISIBLE 0",
        "requester exit-menu",
    };
    EXPECT_EQ(Golden(), expected);
}

TEST_F(SmartphoneTest, PackagePausableMaskIsTwo)
{
    EXPECT_EQ(mPhone->pausableMask, Smartphone::kPackagePausableMask);
}

} // namespace SmartphoneTest_cpp
