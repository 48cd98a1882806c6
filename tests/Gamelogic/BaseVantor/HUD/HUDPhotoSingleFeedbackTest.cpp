/*
 * Runs the single photo result screen in a simulated HUD world and checks the choice it offers,
 * the picture it shows and what it undoes on closing. Each test shows the screen by message with a
 * picture and a reward, runs a frame so that the state change takes effect, and then reads
 * windows, colours and recorded calls. Closing follows the same pattern: the message first, then a
 * frame. The save flags are static, so the table test sets both before each show.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Gamelogic/BaseVantor/HUD/HUDPhotoSingleFeedback.h"
#include "PhotoScreenWorld.h"
#include "support/TestLogicClasses.h"

namespace HUDPhotoSingleFeedbackTest_cpp {

namespace {

using Screen = HUDPhotoSingleFeedback;

constexpr uint32_t kWindowA = 0x5C000001;
constexpr uint32_t kBase = 0x5C000002;
constexpr uint32_t kWindowB = 0x5C000003;
constexpr uint32_t kPictureTexture = 0x5C000004;
constexpr uint32_t kRewardIcon = 0x5C000005;
constexpr uint32_t kRewardText = 0x5C000006;
constexpr uint32_t kPicture = 7;
constexpr uint32_t kReward = 0x30;

class HUDPhotoSingleFeedbackTest : public PhotoScreenWorld {
protected:
    void SetUp() override
    {
        PhotoScreenWorld::SetUp();
        TestLogicClasses::Add("HUDPhotoSingleFeedback", &GLInstanciateHUDPhotoSingleFeedback);
        // The windows exist before the screen is built. kPictureTexture gets none, because it
        // names the texture that the picture replaces.
        for (uint32_t name : {kWindowA, kBase, kWindowB, kRewardIcon, kRewardText, Screen::kFrameWindow})
            Window(name);
        mDiscardHint = Window(Screen::kDiscardHintWindow);
        mSaveHint = Window(Screen::kSaveHintWindow);
        mSaveOption = Window(Screen::kSaveOptionWindow);
        mDiscardOption = Window(Screen::kDiscardOptionWindow);
        mArgs = {36, 0x1E000001, 1, kWindowA, kBase, kWindowB, kPictureTexture, kRewardIcon, kRewardText};
        Build("HUDPhotoSingleFeedback");
    }

    Screen& S() { return *As<Screen>(mScreen); }

    // Sends the given show message and runs one frame, after which the active state and the window
    // visibility can be read.
    void Show(uint32_t id, uint32_t picture, uint32_t reward)
    {
        PhotoShowHUD_MsgData show{picture, reward};
        EXPECT_EQ(Send(mScreen, id, &show), 1u);
        RunFrame();
    }

    bool SaveSelected()
    {
        // Starts at a nonzero value, so a screen that answers without writing the byte reads as
        // save selected and fails the cases that expect false.
        uint8_t answer = 0xEE;
        EXPECT_EQ(Send(mScreen, PhotoScreenMsg::kIsSaveSelected, &answer), 1u);
        return answer != 0;
    }

    HUD mDiscardHint;
    HUD mSaveHint;
    HUD mSaveOption;
    HUD mDiscardOption;
};

TEST_F(HUDPhotoSingleFeedbackTest, TheChoiceOfferedFollowsSavingBeingPossible)
{
    // Saving is the selected choice only when auto-save is on and not disabled. The show without a
    // save also reports it as selected, even with auto-save off, but hides both hints.
    const struct {
        const char* name;
        bool autoSave;
        bool disabled;
        uint32_t message;
        bool saveSelected;
        bool discardHint;
        bool saveHint;
    } cases[] = {
        {"auto-save on", true, false, PhotoScreenMsg::kShowHUD, true, true, true},
        // Accepting then closes the screen without a save.
        {"auto-save off", false, false, PhotoScreenMsg::kShowHUD, false, true, false},
        {"saving disabled", true, true, PhotoScreenMsg::kShowHUD, false, true, false},
        {"no save offered", false, false, PhotoScreenMsg::kShowWithoutSave, true, false, false},
    };
    for (const auto& c : cases) {
        SaveGameManager::smbAutoSave = c.autoSave;
        SaveGameManager::smbSaveDisabledByCheat = c.disabled;
        Show(c.message, kPicture, Screen::kNone);
        EXPECT_EQ(ActiveState(), Screen::kStateActive) << c.name;
        EXPECT_EQ(SaveSelected(), c.saveSelected) << c.name;
        EXPECT_EQ(mDiscardHint.IsVisible(), c.discardHint) << c.name;
        EXPECT_EQ(mSaveHint.IsVisible(), c.saveHint) << c.name;
        // The options stay hidden; only their colours tell the choice.
        EXPECT_FALSE(mSaveOption.IsVisible()) << c.name;
        // The selected option has full colour and the other half, so the two checks must come out
        // opposite in each case.
        EXPECT_FLOAT_EQ(mSaveOption.GetColor().x, c.saveSelected ? 1.0f : 0.5f) << c.name;
        EXPECT_FLOAT_EQ(mDiscardOption.GetColor().x, c.saveSelected ? 0.5f : 1.0f) << c.name;
        // Closes the screen and lets the frame finish it, so the next case starts from a closed
        // screen.
        Send(mScreen, PhotoScreenMsg::kClose, nullptr);
        RunFrame();
    }
}

TEST_F(HUDPhotoSingleFeedbackTest, ShowsThePictureInPlaceOfTheTextureAndGivesItBackOnClosing)
{
    Show(PhotoScreenMsg::kShowHUD, kPicture, kReward);
    ASSERT_EQ(mReplaced.size(), 1u);
    // The pair holds the picture first and the texture it stands in for second. The restore on
    // closing must name the same pair.
    EXPECT_EQ(mReplaced[0], std::make_pair(kPicture, kPictureTexture));
    EXPECT_TRUE(HUD(kRewardIcon).IsVisible());
    EXPECT_TRUE(HUD(kRewardText).IsVisible());
    EXPECT_TRUE(HUD(Screen::kFrameWindow).IsVisible());
    // The camera rig holds its shakes while the screen shows.
    ASSERT_FALSE(mPosts.empty());
    EXPECT_EQ(mPosts.back().to, PlayerData::smPlayerInfo.mhCameraHolder);
    EXPECT_EQ(mPosts.back().id, PhotoScreenMsg::kPauseShake);
    // The payload is a single byte: 1 holds the shakes while the screen shows, and 0 releases them
    // after it closes.
    EXPECT_EQ(mPosts.back().payload, std::vector<uint8_t>{1});

    Send(mScreen, PhotoScreenMsg::kClose, nullptr);
    // The closed notice is already counted before the next frame, whereas the state, the frame
    // window and the texture are checked after it.
    EXPECT_EQ(miClosedNotices, 1);
    RunFrame();
    EXPECT_EQ(ActiveState(), Screen::kNoState);
    ASSERT_EQ(mRestored.size(), 1u);
    EXPECT_EQ(mRestored[0], std::make_pair(kPicture, kPictureTexture));
    EXPECT_FALSE(HUD(Screen::kFrameWindow).IsVisible());
    EXPECT_EQ(mPosts.back().payload, std::vector<uint8_t>{0});
}

TEST_F(HUDPhotoSingleFeedbackTest, WithoutRewardOrPictureNothingIsReplaced)
{
    // kNone stands for both a missing picture and a missing reward, so no texture is replaced and
    // the reward windows stay hidden.
    Show(PhotoScreenMsg::kShowHUD, Screen::kNone, Screen::kNone);
    EXPECT_TRUE(mReplaced.empty());
    EXPECT_FALSE(HUD(kRewardIcon).IsVisible());
    EXPECT_FALSE(HUD(kRewardText).IsVisible());
    Send(mScreen, PhotoScreenMsg::kClose, nullptr);
    EXPECT_TRUE(mRestored.empty());
}

TEST_F(HUDPhotoSingleFeedbackTest, FastFadeShortensTheFade)
{
    // Read before the message, so the last check proves that switching fast fade off brings back
    // the screen's own time.
    const float base = S().GetFadeTime();
    uint8_t fast = 1;
    EXPECT_EQ(Send(mScreen, PhotoScreenMsg::kFastFade, &fast), 1u);
    EXPECT_FLOAT_EQ(S().GetFadeTime(), Screen::kFastFadeTime);
    fast = 0;
    Send(mScreen, PhotoScreenMsg::kFastFade, &fast);
    EXPECT_FLOAT_EQ(S().GetFadeTime(), base);
}

} // namespace

} // namespace HUDPhotoSingleFeedbackTest_cpp
