// The screens the sample game's phone opens, as a player meets them, in
// this process on a fresh save folder with the player's input scripts:
// SETTINGS opens the settings, where a switch turned and the screen left
// saves it; UPGRADES opens the upgrade menu and from it the web-tech shop,
// where upgrades bought spend the tech points and leaving saves them. A
// second run continues the saved game and finds what the first one chose.
// The traces tell what changed, never when; the frames dumped show the
// switch lit and the bought levels' pips filled.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"
#include "Gamelogic/Common/HUD/HUDSettings3DS.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/Common/Manager/Upgrade/UpgradeManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_Upgrade.h"
#include "Gamelogic/FrontScreen/HUD/HUD_Mid_UpgradeBase.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "SampleFrontEndFrames.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"
#include "host/host.h"

namespace SamplePauseScreensTest_cpp {

namespace {

using samplescreens::LogicNamed;
using samplescreens::StateOf;
using samplescreens::Count;

constexpr const char* kSettingsScript = "input/SamplePauseSettings.txt";
constexpr const char* kShopScript = "input/SamplePauseShop.txt";
constexpr const char* kContinueScript = "input/SampleGameContinue.txt";
// Past the phone's close after the screens.
constexpr unsigned kSettingsFrames = 1260;
constexpr unsigned kShopFrames = 2060;
// The continued level loaded and running.
constexpr unsigned kContinueFrames = 300 + kSampleFrontEndFrames;
constexpr uint32_t kSaveSlot = 0;
constexpr int64_t kDumpEvery = 10;
// A picture is taken once the screen has settled after what it shows.
constexpr int64_t kSettleFrames = 20;

// What the shop's script buys: the first two levels of the first web-tech
// upgrade (its numbers 0 and 2), 20 and 30 of the 50 tech points.
constexpr uint32_t kPointsAtCheckpoint = 50;
constexpr uint32_t kPointsLeft = 0;
constexpr uint32_t kBoughtUpgrades[] = {0, 2};
constexpr uint32_t kRefusedUpgrade = 4;
constexpr uint32_t kWebTechUnlockedSet = 2;

// Pixel facts. The settings' first switch, lit and current: some hundreds
// of bright red pixels (dark red while it is off). A filled pip is green;
// two of them come to some hundreds of pixels. Letters are white.
constexpr uint32_t kLitSwitchPixels = 500;
constexpr uint8_t kRedAtLeast = 200, kOtherAtMost = 40;
constexpr uint32_t kFilledPipPixels = 300;
constexpr uint8_t kPipGreenAtLeast = 190, kPipRedAtMost = 100;
constexpr uint32_t kLetterPixels = 150;
constexpr uint8_t kLetterAtLeast = 200;

uint32_t NameCrc(const char* name)
{
    return BUCRCGenerate(name);
}

std::string YesNo(bool value)
{
    return value ? "yes" : "no";
}

// What the phone's screens show, line by line, as it changes, and the
// frames at which the pictures are taken.
class Watch {
public:
    void OnFrame(int64_t frame)
    {
        const bool inLevel = PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle;
        Track("hero", inLevel ? "in the level" : "none");
        if (!inLevel)
            return;
        Track("pause watch", StateOf(NameCrc("PauseControl")));
        const auto* phone = static_cast<const Smartphone*>(LogicNamed(Smartphone::kObjectName));
        Track("phone", phone != nullptr && phone->IsOpen() ? "open" : "closed");
        Track("settings", StateOf(NameCrc("PauseSettings")));
        Track("camera x inverted", YesNo(GameManager::smbCameraXAxisInverted));
        Track("upgrade menu", StateOf(NameCrc("PauseUpgrades")));
        Track("web-tech shop", StateOf(HUD_Mid_Upgrade::kShopNames[HUD_Mid_Upgrade::CHOICE_WEBTECH]));
        Track("tech points", std::to_string(PlayerData::smPlayerInfo.muiTechPoints));
        std::string unlocked;
        for (uint32_t n = 0; n < UpgradeManager::kUpgradeCount; ++n)
            if (UpgradeManager::IsWebTechUpgradeUnlocked(n))
                unlocked += " " + std::to_string(n);
        Track("web tech unlocked", unlocked.empty() ? "none" : unlocked.substr(1));
        if (GameManager::smbCameraXAxisInverted && mSwitchedAt < 0)
            mSwitchedAt = frame;
        if (UpgradeManager::IsWebTechUpgradeUnlocked(kBoughtUpgrades[1]) && mBoughtAt < 0)
            mBoughtAt = frame;
    }

    const std::string& Text() const { return mText; }
    int64_t SwitchedAt() const { return mSwitchedAt; }
    int64_t BoughtAt() const { return mBoughtAt; }

private:
    void Track(const std::string& what, const std::string& now)
    {
        std::string& last = mLast[what];
        if (last == now)
            return;
        last = now;
        mText += what + ": " + now + "\n";
    }

    std::map<std::string, std::string> mLast;
    std::string mText;
    int64_t mSwitchedAt = -1;
    int64_t mBoughtAt = -1;
};

bool BrightRed(const uint8_t* c)
{
    return c[0] >= kRedAtLeast && c[1] <= kOtherAtMost && c[2] <= kOtherAtMost;
}

bool PipGreen(const uint8_t* c)
{
    return c[1] >= kPipGreenAtLeast && c[0] <= kPipRedAtMost && c[2] <= kPipRedAtMost + kOtherAtMost;
}

bool Letter(const uint8_t* c)
{
    return c[0] >= kLetterAtLeast && c[1] >= kLetterAtLeast && c[2] >= kLetterAtLeast;
}

class SamplePauseScreensTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return muiFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }
    void OnEachFrame(int64_t frame) override { mWatch->OnFrame(frame); }

    // A new process: the settings, the upgrades and the screens' remembered
    // selections as the game starts with them.
    void StartProgram() override
    {
        GameManager::smbCameraXAxisInverted = false;
        GameManager::smbCameraYAxisInverted = false;
        const UpgradeManagerSaveData fresh;
        UpgradeManager::SetLoadedData(fresh);
        HUDSettings3DS::smuiCurSelected = HUDSettings3DS::kNoSelection;
        HUD_Mid_Upgrade::smuiCurSelected = HUD_Mid_Upgrade::kNoSelection;
        HUD_Mid_UpgradeBase::smuiCurTypeSelected = HUD_Mid_UpgradeBase::kNoSelection;
        HUD_Mid_UpgradeBase::smuiCurSelectedX = HUD_Mid_UpgradeBase::kNoSelection;
        HUD_Mid_UpgradeBase::smuiCurSelectedY = HUD_Mid_UpgradeBase::kNoSelection;
        HUD_Mid_UpgradeBase::smuiCurrentIndex = 0;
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

    // One run of the script, for the frames the program was started with;
    // its trace goes after the heading into the runs' trace, which outlives
    // the runs' heaps.
    void Run(const char* heading, const char* script)
    {
        PlayScript(script);
        host::SystemAllocationScope system;
        mTrace += std::string("-- ") + heading + "\n" + mWatch->Text();
    }

    // The program quits and starts again on the save folder it left, for
    // the continued game's frames.
    void Continue()
    {
        muiFrames = kContinueFrames;
        const Folder folder = SaveFolder();
        Restart(folder);
    }

    // Slot 0 of the save file, read through the game's own image reader.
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

    // The first run's frames, which the set-up starts the program with.
    unsigned muiFrames = kSettingsFrames;
    std::unique_ptr<Watch> mWatch;
    std::string mTrace;
};

class SamplePauseShopTest : public SamplePauseScreensTest {
protected:
    SamplePauseShopTest() { muiFrames = kShopFrames; }
};

TEST_F(SamplePauseScreensTest, ASwitchTurnedInTheSettingsIsSavedAndKeptByTheNextRun)
{
    Run("first run", kSettingsScript);

    // The switch turned shows lit in the current row's red, with the rows'
    // labels; before it is turned nothing is that red.
    const int64_t switched = mWatch->SwitchedAt();
    ASSERT_GE(switched, 0) << mTrace;
    const PngPicture before = Dump(switched - kDumpEvery, "lower");
    const PngPicture after = Dump(switched + kSettleFrames, "lower");
    EXPECT_EQ(Count(before, BrightRed), 0u);
    EXPECT_GE(Count(after, BrightRed), kLitSwitchPixels);
    EXPECT_GE(Count(after, Letter), kLetterPixels);

    {
        const std::unique_ptr<SaveGameData> image = SavedImage();
        EXPECT_EQ(image->mSlots[kSaveSlot].mData.mGameSaveData.mbCameraXAxisInverted, 1u);
        EXPECT_EQ(image->mSlots[kSaveSlot].mData.mGameSaveData.mbCameraYAxisInverted, 0u);
    }

    Continue();
    EXPECT_FALSE(GameManager::smbCameraXAxisInverted);
    Run("second run", kContinueScript);
    EXPECT_TRUE(GameManager::smbCameraXAxisInverted);
    goldentext::ExpectSame(mTrace, "golden/SamplePauseSettings.txt", "SamplePauseSettings.actual.txt");
}

TEST_F(SamplePauseShopTest, UpgradesBoughtInTheShopSpendTechPointsAndAreKeptOnContinue)
{
    Run("first run", kShopScript);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, kPointsLeft);

    // The two levels bought show as two filled pips of the first cell.
    const int64_t bought = mWatch->BoughtAt();
    ASSERT_GE(bought, 0) << mTrace;
    EXPECT_LT(Count(Dump(bought - 2 * kDumpEvery, "lower"), PipGreen), kFilledPipPixels);
    EXPECT_GE(Count(Dump(bought + kSettleFrames, "lower"), PipGreen), kFilledPipPixels);
    EXPECT_GE(Count(Dump(bought + kSettleFrames, "upper"), Letter), kLetterPixels);

    {
        const std::unique_ptr<SaveGameData> image = SavedImage();
        const AllGameSaveData& slot = image->mSlots[kSaveSlot].mData;
        EXPECT_EQ(slot.mPlayerDataSaveData.muiTechPoints, kPointsLeft);
        const uint32_t unlocked = slot.mUpgradeManagerSaveData.muiSets[kWebTechUnlockedSet];
        for (uint32_t n : kBoughtUpgrades)
            EXPECT_NE(unlocked & (1u << n), 0u) << n;
        EXPECT_EQ(unlocked & (1u << kRefusedUpgrade), 0u);
    }

    Continue();
    Run("second run", kContinueScript);
    EXPECT_EQ(PlayerData::smPlayerInfo.muiTechPoints, kPointsLeft);
    for (uint32_t n : kBoughtUpgrades)
        EXPECT_TRUE(UpgradeManager::IsWebTechUpgradeUnlocked(n)) << n;
    EXPECT_FALSE(UpgradeManager::IsWebTechUpgradeUnlocked(kRefusedUpgrade));
    EXPECT_NE(mTrace.find("tech points: " + std::to_string(kPointsAtCheckpoint)), std::string::npos) << mTrace;
    goldentext::ExpectSame(mTrace, "golden/SamplePauseShop.txt", "SamplePauseShop.actual.txt");
}

} // namespace

} // namespace SamplePauseScreensTest_cpp
