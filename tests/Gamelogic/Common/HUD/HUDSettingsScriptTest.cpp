// A player's walk through the four settings screens with the pad: the
// settings menu into the audio screen and back, into the controls screen
// and back, out with a save; then the combined screen with its own save.
// The settings, the pass-by requests, the saved data and the save requests
// are checked at the end.
#include <gtest/gtest.h>

#include "SettingsWorld.h"

namespace HUDSettingsScriptTest_cpp {

namespace {

class HUDSettingsScriptTest : public SettingsWorld {
protected:
    // A pad input for one frame, then one idle frame so the repeat timer runs out.
    void Do(uint32_t input)
    {
        Press(input);
        Step();
    }
    void Down()
    {
        StickY(1.0f);
        Step();
    }
    void Right()
    {
        StickX(1.0f);
        Step();
    }
    void Left()
    {
        StickX(-1.0f);
        Step();
    }
    void Answer(GOGameObj* screen)
    {
        BaseWindowComponentResult yes{1, BaseWindowComponentResult::KIND_YESNO, YesNoWindowComponent::kYes};
        Send(screen, BaseWindowComponent::kMsgResult, &yes);
    }
};

TEST_F(HUDSettingsScriptTest, ThroughEveryScreenAndSavedTwice)
{
    SaveGameManager::smbAutoSave = true;
    GameManager::smbSubtitles = true;

    // Settings menu, entry 0: the audio screen.
    Open(mMenu);
    Do(Screen::kInputMenuSelect);
    ASSERT_TRUE(RunTo(mAudio, Screen::STATE_ACTIVE));
    Do(Screen::kInputMenuSelect); // music, column 0: down a step
    Down();                       // effects
    Do(Screen::kInputMenuSelect); // down a level
    Down();                       // voice
    Right();                      // column 1
    Do(Screen::kInputMenuSelect); // up: stays full
    Down();                       // subtitles
    Do(Screen::kInputMenuSelect); // off
    Do(Screen::kInputMenuBack);
    ASSERT_TRUE(RunTo(mMenu, Screen::STATE_ACTIVE));
    EXPECT_EQ(Menu::smuiCurSelected, 0u);

    // Entry 1: the controls screen.
    Down();
    Do(Screen::kInputMenuSelect);
    ASSERT_TRUE(RunTo(mControls, Screen::STATE_ACTIVE));
    Do(Screen::kInputMenuSelect); // camera X inverted
    Down();
    Do(Screen::kInputMenuSelect); // camera Y inverted
    Down();
    Do(Screen::kInputMenuSelect); // the box question: create
    Answer(mControls);
    Do(Screen::kInputMenuBack);
    ASSERT_TRUE(RunTo(mMenu, Screen::STATE_ACTIVE));
    EXPECT_EQ(Menu::smuiCurSelected, 1u);

    // Out of the menu: committed and saved; the opener comes back once saved.
    Do(Screen::kInputMenuBack);
    for (int frame = 0; frame < 10; ++frame)
        Step();
    EXPECT_EQ(Count("opener Activate"), 0u);
    SendFrom(mSaveManager, mMenu, Screen::kMsgSaveDone);
    Finish(mMenu);
    EXPECT_EQ(Count("opener Activate"), 1u);
    const GameSaveData saved = SaveGameManager::smSaveGameData.mSlots[0].mData.mGameSaveData;

    // The combined screen: the subtitles back on, then out with its own save.
    Open(mCombined);
    Down();
    Down();
    Do(Screen::kInputMenuSelect);
    Left();
    Do(Screen::kInputMenuBack);
    SendFrom(mSaveManager, mCombined, Screen::kMsgSaveDone);
    Finish(mCombined);
    EXPECT_EQ(Count("opener Activate"), 2u);

    EXPECT_FLOAT_EQ(GameManager::smfBGMVolume, 0.75f);
    EXPECT_FLOAT_EQ(GameManager::smfSFXVolume, 0.85f);
    EXPECT_FLOAT_EQ(GameManager::smfVoiceVolume, 1.0f);
    EXPECT_TRUE(GameManager::smbSubtitles);
    EXPECT_TRUE(GameManager::smbCameraXAxisInverted);
    EXPECT_TRUE(GameManager::smbCameraYAxisInverted);
    EXPECT_FLOAT_EQ(saved.mfMusicVolume, 0.75f);
    EXPECT_FLOAT_EQ(saved.mfSoundVolume, 0.85f);
    EXPECT_EQ(saved.mbSubtitles, 0);
    EXPECT_EQ(saved.mbCameraXAxisInverted, 1);
    EXPECT_EQ(saved.mbCameraYAxisInverted, 1);
    EXPECT_EQ(SaveGameManager::smSaveGameData.mSlots[0].mData.mGameSaveData.mbSubtitles, 1);
    EXPECT_EQ(Lines("streetpass"), (std::vector<std::string>{"streetpass create"}));
    EXPECT_EQ(Lines("game"), (std::vector<std::string>{"game music", "game sfx", "game voice"}));
    EXPECT_EQ(Lines("subtitles"), (std::vector<std::string>{"subtitles subtitles off", "subtitles subtitles on"}));
    EXPECT_EQ(Lines("save"),
              (std::vector<std::string>{"save save for HUDSettingsMenu_Mid", "save save for HUDSettings3DS"}));
    // Every screen left by back forgets its selection.
    EXPECT_EQ(Menu::smuiCurSelected, Menu::kNoSelection);
    EXPECT_EQ(Audio::smuiCurSelectedRow, Audio::kNoSelection);
    EXPECT_EQ(Controls::smuiCurSelectedRow, Controls::kNoSelection);
    EXPECT_EQ(Combined::smuiCurSelected, Combined::kNoSelection);
    for (GOGameObj* screen : {mMenu, mAudio, mControls, mCombined})
        EXPECT_EQ(CurrentState(screen), BaseObject::kNoState);
}

} // namespace

} // namespace HUDSettingsScriptTest_cpp
