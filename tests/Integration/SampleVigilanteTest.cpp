// The sample game's vigilante mode as a player meets it, in this process on
// a fresh save folder with the player's input script: the main menu's
// VIGILANTE loads the mode's level, whose first game tells three messages
// in turn; Midtown's story mission is chosen, played with its first style
// (its difficulty 0 makes it a sure success) and completes the area; back
// on the areas, B and YES save and return to the front end's main menu,
// from where STORY starts the game's level.
// The trace tells the screens' states and the player's values as they
// change, never when; the frames dumped show the area map with the
// selected frame, the mission list, the result and the bars, and the main
// menu again.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIPackage.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameData.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/Sample/SampleGameLayout.h"
#include "Gamelogic/Sample/SampleVigilanteLayout.h"
#include "Gamelogic/VNVigilante/Control/VigilanteControl.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"
#include "host/host.h"

namespace SampleVigilanteTest_cpp {

namespace {

using samplescreens::Count;
using samplescreens::LogicNamed;
using samplescreens::StateOf;
namespace vigilante = samplegame::vigilante;

constexpr const char* kScript = "input/SampleVigilante.txt";
// Past the return to the main menu and the level's start.
constexpr unsigned kFrames = 2100;
constexpr uint32_t kSaveSlot = 0;
constexpr int64_t kDumpEvery = 10;
// A screen is drawn a little after its state is entered, before the
// script's next press.
constexpr int64_t kSettleFrames = 20;
constexpr uint32_t kMainMenuActive = 1;
// What the played mission leaves: its XP and its style's (50 of the 100 a
// level needs), the AP the first game refills (10) less its cost (2), its
// id's bit in the completion set.
constexpr uint16_t kXPAfter = 50;
constexpr uint16_t kAPAfter = 8;
constexpr uint8_t kLevelAfter = 1;
constexpr uint32_t kMissionId = vigilante::kAreas[vigilante::kPlayedArea].mission.id;

// Pixel facts: the selected area's yellow frame and Midtown's blue picture
// some thousands each, the locked Harbour's red frame as many; the letters
// some hundreds of white pixels; the XP bar yellow and the AP bar blue on
// the upper screen some thousands when full; the main menu's orange
// highlight on VIGILANTE.
constexpr uint32_t kFramePixels = 3000;
constexpr uint32_t kPicturePixels = 5000;
constexpr uint32_t kLetterPixels = 150;
constexpr uint32_t kBarPixels = 1000;
constexpr uint32_t kHighlightPixels = 1000;
constexpr uint8_t kBright = 200, kDim = 70, kMid = 110;

uint32_t NameCrc(const char* name)
{
    return BUCRCGenerate(name);
}

const VigilanteControl* Control()
{
    return LogicNamed<VigilanteControl>(NameCrc(vigilante::kControlName));
}

bool Yellow(const uint8_t* c)
{
    return c[0] >= kBright && c[1] >= kBright - kDim && c[2] <= kDim;
}

bool MidtownBlue(const uint8_t* c)
{
    return c[0] <= kDim && c[1] >= kMid && c[1] <= kBright - kDim / 2 && c[2] >= kBright;
}

bool LockedRed(const uint8_t* c)
{
    return c[0] >= kMid && c[0] <= kBright - kDim && c[1] <= kDim && c[2] <= kDim;
}

bool Letter(const uint8_t* c)
{
    return c[0] >= kBright && c[1] >= kBright && c[2] >= kBright;
}

bool ApBlue(const uint8_t* c)
{
    return c[0] <= kDim && c[1] >= kDim && c[1] <= kMid + kDim / 2 && c[2] >= kBright;
}

bool Orange(const uint8_t* c)
{
    return c[0] >= kBright - kDim / 3 && c[1] >= kDim - 10 && c[1] <= kMid + 10 && c[2] <= kDim - 20;
}

// The screens' states and the player's values, line by line, as they
// change; and the frames at which the pictures are taken.
class Watch {
public:
    void OnFrame(int64_t frame)
    {
        const VigilanteControl* control = Control();
        const std::string state = StateOf(NameCrc(vigilante::kControlName));
        Track("main menu", StateOf(FrontScreenKit::kMainMenuName));
        Track("vigilante", state);
        if (control != nullptr) {
            const VigilanteSaveData& save = control->GetSaveData();
            Track("message", control->IsMessageOpen() ? "open" : "closed");
            Track("player", "level " + std::to_string(save.muiLevel) + ", xp " + std::to_string(save.muiExperience) +
                                ", ap " + std::to_string(save.muiActionPoints));
            Track("midtown's story", Completed(save) ? "done" : "to do");
            Track("quit", control->IsQuitPending() ? "asked" : "no");
            Track("save", control->IsWaitingForSave() ? "under way" : "none");
        }
        const bool message = control != nullptr && control->IsMessageOpen();
        const bool idle = control != nullptr && !message && !control->IsXPAnimating() && !control->IsAPAnimating();
        Mark(mAreasAt, frame, idle && state == std::to_string(VigilanteControl::STATE_AREA_SELECTION));
        Mark(mMissionsAt, frame, idle && state == std::to_string(VigilanteControl::STATE_MISSION_SELECTION));
        Mark(mResultAt, frame, control != nullptr && control->GetScreens().IsResultShown());
        Mark(mAreasAgainAt, frame,
             idle && mResultAt >= 0 && state == std::to_string(VigilanteControl::STATE_AREA_SELECTION));
        Mark(mMenuAgainAt, frame,
             mAreasAt >= 0 && control == nullptr &&
                 StateOf(FrontScreenKit::kMainMenuName) == std::to_string(kMainMenuActive));
        // The packages come and go as their loading threads allow, so they
        // are not in the trace.
        Mark(mFrontEndDroppedAt, frame, control != nullptr && Loaded(samplegame::kFrontEndPackage) == "not loaded");
        Mark(mLevelAt, frame, mMenuAgainAt >= 0 && Loaded(samplegame::kLevelPackage) == "loaded");
    }

    static std::string Loaded(uint32_t package)
    {
        return gpAPIPackage != nullptr && gpAPIPackage->IsLoaded(package) ? "loaded" : "not loaded";
    }

    static bool Completed(const VigilanteSaveData& save)
    {
        return (save.maMissions[kMissionId / 8] & (1u << (kMissionId % 8))) != 0;
    }

    const std::string& Text() const { return mText; }
    int64_t AreasAt() const { return mAreasAt; }
    int64_t MissionsAt() const { return mMissionsAt; }
    int64_t ResultAt() const { return mResultAt; }
    int64_t AreasAgainAt() const { return mAreasAgainAt; }
    int64_t MenuAgainAt() const { return mMenuAgainAt; }
    int64_t LevelAt() const { return mLevelAt; }
    int64_t FrontEndDroppedAt() const { return mFrontEndDroppedAt; }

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
    int64_t mAreasAt = -1;
    int64_t mMissionsAt = -1;
    int64_t mResultAt = -1;
    int64_t mAreasAgainAt = -1;
    int64_t mMenuAgainAt = -1;
    int64_t mLevelAt = -1;
    int64_t mFrontEndDroppedAt = -1;
};

class SampleVigilanteTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }
    void OnEachFrame(int64_t frame) override { mWatch->OnFrame(frame); }

    void StartProgram() override
    {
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

    std::unique_ptr<Watch> mWatch;
};

TEST_F(SampleVigilanteTest, AMissionPlayedInTheVigilanteModeIsSavedAndTheModeReturnsToTheMainMenu)
{
    PlayScript(kScript);
    std::string trace;
    {
        host::SystemAllocationScope system;
        trace = mWatch->Text();
    }

    // The front end is gone while the mode runs.
    EXPECT_GE(mWatch->FrontEndDroppedAt(), 0) << trace;

    // The area map: Midtown selected in its yellow frame, the Harbour
    // locked in red; the AP bar full on the upper screen.
    ASSERT_GE(mWatch->AreasAt(), 0) << trace;
    const PngPicture areas = Dump(mWatch->AreasAt() + kSettleFrames, "lower");
    EXPECT_GE(Count(areas, Yellow), kFramePixels);
    EXPECT_GE(Count(areas, MidtownBlue), kPicturePixels);
    EXPECT_GE(Count(areas, LockedRed), kFramePixels);
    const PngPicture before = Dump(mWatch->AreasAt() + kSettleFrames, "upper");
    EXPECT_GE(Count(before, Letter), kLetterPixels);
    EXPECT_GE(Count(before, ApBlue), kBarPixels);
    EXPECT_EQ(Count(before, Yellow), 0u);

    // The mission list's letters, and the result's.
    ASSERT_GE(mWatch->MissionsAt(), 0) << trace;
    EXPECT_GE(Count(Dump(mWatch->MissionsAt() + kSettleFrames, "lower"), Letter), kLetterPixels);
    ASSERT_GE(mWatch->ResultAt(), 0) << trace;
    EXPECT_GE(Count(Dump(mWatch->ResultAt() + kSettleFrames, "lower"), Letter), 2 * kLetterPixels);

    // Back on the areas the XP bar holds the mission's XP.
    ASSERT_GE(mWatch->AreasAgainAt(), 0) << trace;
    EXPECT_GE(Count(Dump(mWatch->AreasAgainAt() + kSettleFrames, "upper"), Yellow), kBarPixels);

    // The main menu again, its highlight on VIGILANTE.
    ASSERT_GE(mWatch->MenuAgainAt(), 0) << trace;
    EXPECT_GE(Count(Dump(mWatch->MenuAgainAt() + kSettleFrames, "lower"), Orange), kHighlightPixels);
    // From where the story starts as it does after boot.
    EXPECT_GE(mWatch->LevelAt(), 0) << trace;

    {
        const std::unique_ptr<SaveGameData> image = SavedImage();
        const VigilanteSaveData& saved = image->mSlots[kSaveSlot].mData.mVigilanteSaveData;
        EXPECT_EQ(saved.muiLevel, kLevelAfter);
        EXPECT_EQ(saved.muiExperience, kXPAfter);
        EXPECT_EQ(saved.muiActionPoints, kAPAfter);
        EXPECT_TRUE(Watch::Completed(saved));
    }
    goldentext::ExpectSame(trace, "golden/SampleVigilante.txt", "SampleVigilante.actual.txt");
}

} // namespace

} // namespace SampleVigilanteTest_cpp
