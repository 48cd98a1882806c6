// The sample game's options as a player meets them, in this process on a
// fresh save folder with the player's input script: the main menu's
// OPTIONS opens the settings menu, its AUDIO the audio settings, where the
// music and the effects are turned down a step each, and its CONTROLS the
// controls, where the camera's X axis is turned over; back on the main
// menu what changed is saved, and a second run that continues the game
// finds it. The traces tell what changed, never when; the frames dumped
// show the settings menu's entries with the highlight, the volume bars
// shortened and the switch lit.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/Common/HUD/HUDSettingsAudio_Mid.h"
#include "Gamelogic/Common/HUD/HUDSettingsControls_Mid.h"
#include "Gamelogic/Common/HUD/HUDSettingsMenu_Mid.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "SampleFrontEndFrames.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"
#include "host/host.h"

namespace SampleFrontEndOptionsTest_cpp {

namespace {

using samplescreens::LogicNamed;
using samplescreens::StateOf;
using samplescreens::Count;

constexpr const char* kScript = "input/SampleFrontEndOptions.txt";
constexpr const char* kContinueScript = "input/SampleGameContinue.txt";
// Past the return to the main menu and the save it makes.
constexpr unsigned kFrames = 1260;
// The continued level loaded and running.
constexpr unsigned kContinueFrames = 300 + kSampleFrontEndFrames;
constexpr uint32_t kSaveSlot = 0;
constexpr uint32_t kActive = 1; // every settings screen's Active
constexpr int64_t kDumpEvery = 10;
// A screen is Active once it has slid in; the picture is taken a little
// later, before the script's next press.
constexpr int64_t kSettleFrames = 20;

// What the script sets: the music a step down from full, the effects a
// step down (shown at 0.75, stored as 0.85), the camera's X axis over.
constexpr float kFullVolume = 1.0f;
constexpr float kMusicAfter = 0.75f;
constexpr float kEffectsAfter = 0.85f;

// Pixel facts: the entries' letters come to some hundreds of white pixels,
// the highlight is an orange bar of some thousands; a volume bar a few
// hundred green pixels, of which a step down takes a quarter; a lit
// switch a white square of some hundreds.
constexpr uint32_t kLetterPixels = 150;
constexpr uint8_t kLetterAtLeast = 200;
constexpr uint32_t kHighlightPixels = 1000;
constexpr uint8_t kOrangeRedAtLeast = 180, kOrangeGreenLow = 60, kOrangeGreenHigh = 120, kOrangeBlueAtMost = 50;
constexpr uint32_t kBarStepPixels = 100;
constexpr uint8_t kBarGreenAtLeast = 160, kBarRedAtMost = 100, kBarBlueAtMost = 130;
constexpr uint32_t kLitSwitchPixels = 150;
constexpr uint8_t kSwitchLow = 225, kSwitchHigh = 250;

struct Screen {
    const char* what;
    uint32_t name;
};

constexpr Screen kScreens[] = {{"main menu", FrontScreenKit::kMainMenuName},
                               {"options", FrontScreenKit::kOption1ScreenName},
                               {"audio", HUDSettingsMenu_Mid::kScreenNames[0]},
                               {"controls", HUDSettingsMenu_Mid::kScreenNames[1]}};

std::string Volume(float value)
{
    return std::to_string(int(value * 100.0f + 0.5f)) + "%";
}

// The screens' states and the settings, line by line, as they change; and
// the frames at which the pictures are taken.
class Watch {
public:
    void OnFrame(int64_t frame)
    {
        for (const Screen& screen : kScreens)
            Track(screen.what, StateOf(screen.name));
        Track("music", Volume(GameManager::smfBGMVolume));
        Track("effects", Volume(GameManager::smfSFXVolume));
        Track("camera x inverted", GameManager::smbCameraXAxisInverted ? "yes" : "no");
        Mark(mOptionsAt, frame, StateOf(FrontScreenKit::kOption1ScreenName) == std::to_string(kActive));
        Mark(mAudioAt, frame, StateOf(HUDSettingsMenu_Mid::kScreenNames[0]) == std::to_string(kActive));
        Mark(mMusicAt, frame, GameManager::smfBGMVolume != kFullVolume);
        Mark(mControlsAt, frame, StateOf(HUDSettingsMenu_Mid::kScreenNames[1]) == std::to_string(kActive));
        Mark(mSwitchedAt, frame, GameManager::smbCameraXAxisInverted);
    }

    const std::string& Text() const { return mText; }
    int64_t OptionsAt() const { return mOptionsAt; }
    int64_t AudioAt() const { return mAudioAt; }
    int64_t MusicAt() const { return mMusicAt; }
    int64_t ControlsAt() const { return mControlsAt; }
    int64_t SwitchedAt() const { return mSwitchedAt; }

private:
    void Track(const std::string& what, const std::string& now)
    {
        std::string& last = mLast[what];
        if (last == now)
            return;
        last = now;
        mText += what + ": " + now + "\n";
    }

    static void Mark(int64_t& at, int64_t frame, bool now)
    {
        if (at < 0 && now)
            at = frame;
    }

    std::map<std::string, std::string> mLast;
    std::string mText;
    int64_t mOptionsAt = -1;
    int64_t mAudioAt = -1;
    int64_t mMusicAt = -1;
    int64_t mControlsAt = -1;
    int64_t mSwitchedAt = -1;
};

bool Letter(const uint8_t* c)
{
    return c[0] >= kLetterAtLeast && c[1] >= kLetterAtLeast && c[2] >= kLetterAtLeast;
}

bool Orange(const uint8_t* c)
{
    return c[0] >= kOrangeRedAtLeast && c[1] >= kOrangeGreenLow && c[1] <= kOrangeGreenHigh &&
           c[2] <= kOrangeBlueAtMost;
}

bool BarGreen(const uint8_t* c)
{
    return c[1] >= kBarGreenAtLeast && c[0] <= kBarRedAtMost && c[2] <= kBarBlueAtMost;
}

// The lit switch's grey-white, short of the letters' white.
bool LitSwitch(const uint8_t* c)
{
    for (int i = 0; i < 3; ++i)
        if (c[i] < kSwitchLow || c[i] > kSwitchHigh)
            return false;
    return true;
}

class SampleFrontEndOptionsTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return muiFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }
    void OnEachFrame(int64_t frame) override { mWatch->OnFrame(frame); }

    // A new process: the settings and the screens' remembered selections
    // as the game starts with them.
    void StartProgram() override
    {
        GameManager::smfBGMVolume = kFullVolume;
        GameManager::smfSFXVolume = kFullVolume;
        GameManager::smbCameraXAxisInverted = false;
        HUDSettingsMenu_Mid::smuiCurSelected = HUDSettingsMenu_Mid::kNoSelection;
        HUDSettingsAudio_Mid::smuiCurSelectedRow = HUDSettingsAudio_Mid::kNoSelection;
        HUDSettingsAudio_Mid::smuiCurSelectedCol = HUDSettingsAudio_Mid::kNoSelection;
        HUDSettingsControls_Mid::smuiCurSelectedRow = HUDSettingsControls_Mid::kNoSelection;
        HUDSettingsControls_Mid::smuiCurSelectedCol = HUDSettingsControls_Mid::kNoSelection;
        {
            host::SystemAllocationScope system;
            mWatch = std::make_unique<Watch>();
        }
        SampleProgramTest::StartProgram();
    }

    void TearDown() override
    {
        SampleProgramTest::TearDown();
        host::SystemAllocationScope system;
        mWatch.reset();
        mTrace = std::string();
    }

    void Run(const char* heading, const char* script)
    {
        PlayScript(script);
        host::SystemAllocationScope system;
        mTrace += std::string("-- ") + heading + "\n" + mWatch->Text();
    }

    std::unique_ptr<SaveGameData> SavedImage() const
    {
        const Bytes file = SaveFile();
        host::SystemAllocationScope system;
        auto image = std::make_unique<SaveGameData>();
        EXPECT_GT(file.size(), kServiceWord);
        if (file.size() <= kServiceWord)
            return image;
        EXPECT_TRUE(image->ReadSlots(file.data() + kServiceWord, file.size() - kServiceWord));
        return image;
    }

    unsigned muiFrames = kFrames;
    std::unique_ptr<Watch> mWatch;
    std::string mTrace;
};

TEST_F(SampleFrontEndOptionsTest, VolumesAndASwitchSetInTheOptionsAreSavedAndKeptByTheNextRun)
{
    Run("first run", kScript);
    EXPECT_EQ(GameManager::smfBGMVolume, kMusicAfter);
    EXPECT_EQ(GameManager::smfSFXVolume, kEffectsAfter);
    EXPECT_TRUE(GameManager::smbCameraXAxisInverted);

    // The settings menu: its entries' letters and the highlight.
    ASSERT_GE(mWatch->OptionsAt(), 0) << mTrace;
    const PngPicture menu = Dump(mWatch->OptionsAt() + kSettleFrames, "lower");
    EXPECT_GE(Count(menu, Letter), kLetterPixels);
    EXPECT_GE(Count(menu, Orange), kHighlightPixels);

    // The audio settings: the music's bar is a quarter shorter once the
    // music is turned down.
    ASSERT_GE(mWatch->AudioAt(), 0) << mTrace;
    ASSERT_GT(mWatch->MusicAt(), mWatch->AudioAt() + kSettleFrames) << mTrace;
    const PngPicture full = Dump(mWatch->AudioAt() + kSettleFrames, "lower");
    const PngPicture lowered = Dump(mWatch->MusicAt() + kDumpEvery, "lower");
    EXPECT_GE(Count(full, Letter), kLetterPixels);
    EXPECT_GE(Count(full, BarGreen), Count(lowered, BarGreen) + kBarStepPixels);

    // The controls: the first switch lights as it is turned (the message
    // box's shows whether the host's pass-by store has a box).
    ASSERT_GE(mWatch->ControlsAt(), 0) << mTrace;
    ASSERT_GT(mWatch->SwitchedAt(), mWatch->ControlsAt() + kSettleFrames) << mTrace;
    const PngPicture off = Dump(mWatch->ControlsAt() + kSettleFrames, "lower");
    const PngPicture on = Dump(mWatch->SwitchedAt() + kDumpEvery, "lower");
    EXPECT_GE(Count(off, Letter), kLetterPixels);
    EXPECT_GE(Count(on, LitSwitch), Count(off, LitSwitch) + kLitSwitchPixels);

    {
        const std::unique_ptr<SaveGameData> image = SavedImage();
        const auto& options = image->mSlots[kSaveSlot].mData.mGameSaveData;
        EXPECT_EQ(options.mfMusicVolume, kMusicAfter);
        EXPECT_EQ(options.mfSoundVolume, kEffectsAfter);
        EXPECT_EQ(options.mbCameraXAxisInverted, 1u);
    }

    muiFrames = kContinueFrames;
    const Folder folder = SaveFolder();
    Restart(folder);
    EXPECT_EQ(GameManager::smfBGMVolume, kFullVolume);
    Run("second run", kContinueScript);
    EXPECT_EQ(GameManager::smfBGMVolume, kMusicAfter);
    EXPECT_EQ(GameManager::smfSFXVolume, kEffectsAfter);
    EXPECT_TRUE(GameManager::smbCameraXAxisInverted);
    goldentext::ExpectSame(mTrace, "golden/SampleFrontEndOptions.txt", "SampleFrontEndOptions.actual.txt");
}

} // namespace

} // namespace SampleFrontEndOptionsTest_cpp
