// The sample game's extras as a player meets them, in this process on a
// fresh save folder with the player's input script: from the main menu the
// extras menu, and from it each of its five screens in turn (concept art,
// audio evidence, figurines, suits, credits), each handing back to the
// extras menu, which returns to the main menu. The trace tells what
// changed, never when; the frames dumped show the extras menu's choices
// with the highlight, a gallery's heading and locked sign, and the credits'
// names over their movie.
#include <cstdint>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/Common/HUD/HUDCredits.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDConceptArt_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDExtras_Mid.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"
#include "host/host.h"

namespace SampleFrontEndExtrasTest_cpp {

namespace {

using samplescreens::LogicNamed;
using samplescreens::StateOf;
using samplescreens::Count;

constexpr const char* kScript = "input/SampleFrontEndExtras.txt";
// Past the credits' hand-back and the return to the main menu.
constexpr unsigned kFrames = 2300;
constexpr int64_t kDumpEvery = 10;
// A screen is Active once it has slid in; the picture is taken a little
// later, before the script's next press leaves it.
constexpr int64_t kSettleFrames = 20;
// The credits' names are over the middle of the screen halfway through
// their movie, which starts once the cover has come in.
constexpr int64_t kCreditsMidFrames = 180;
constexpr uint32_t kActive = 1; // the extras menu's and the galleries' Active
constexpr uint32_t kCreditsMain = HUDCredits::STATE_MAIN_SECTION;

// The screens followed, by name.
struct Screen {
    const char* what;
    uint32_t name;
};

constexpr Screen kScreens[] = {
    {"main menu", FrontScreenKit::kMainMenuName},    {"extras", FrontScreenKit::kExtrasName},
    {"concept art", HUDExtras_Mid::kTargetNames[0]}, {"audio evidence", HUDExtras_Mid::kTargetNames[1]},
    {"figurines", HUDExtras_Mid::kTargetNames[2]},   {"suits", HUDExtras_Mid::kTargetNames[3]},
    {"credits", HUDExtras_Mid::kTargetNames[4]}};

// Pixel facts: the choices' and the headings' letters come to some hundreds
// of white pixels; the highlight is an orange bar of some thousands.
constexpr uint32_t kLetterPixels = 150;
constexpr uint8_t kLetterAtLeast = 200;
constexpr uint32_t kHighlightPixels = 1000;
constexpr uint8_t kOrangeRedAtLeast = 180, kOrangeGreenLow = 60, kOrangeGreenHigh = 120, kOrangeBlueAtMost = 50;

// The screens' states, line by line, as they change; and the frames at
// which the extras menu, the concept art and the credits' main part first
// showed.
class Watch {
public:
    void OnFrame(int64_t frame)
    {
        for (const Screen& screen : kScreens)
            Track(screen.what, StateOf(screen.name));
        Mark(mExtrasAt, frame, FrontScreenKit::kExtrasName, kActive);
        Mark(mArtAt, frame, HUDExtras_Mid::kTargetNames[0], kActive);
        Mark(mCreditsAt, frame, HUDExtras_Mid::kTargetNames[4], kCreditsMain);
    }

    const std::string& Text() const { return mText; }
    int64_t ExtrasAt() const { return mExtrasAt; }
    int64_t ArtAt() const { return mArtAt; }
    int64_t CreditsAt() const { return mCreditsAt; }

private:
    void Track(const std::string& what, const std::string& now)
    {
        std::string& last = mLast[what];
        if (last == now)
            return;
        last = now;
        mText += what + ": " + now + "\n";
    }

    static void Mark(int64_t& at, int64_t frame, uint32_t name, uint32_t state)
    {
        if (at < 0 && StateOf(name) == std::to_string(state))
            at = frame;
    }

    std::map<std::string, std::string> mLast;
    std::string mText;
    int64_t mExtrasAt = -1;
    int64_t mArtAt = -1;
    int64_t mCreditsAt = -1;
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

class SampleFrontEndExtrasTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }
    void OnEachFrame(int64_t frame) override { mWatch.OnFrame(frame); }

    // The screens' remembered choices as a new process starts with them.
    void StartProgram() override
    {
        HUDExtras_Mid::smuiCurSelected = FrontScreenKit::kNoSelection;
        HUDConceptArt_Mid::smuiCurSelected = FrontScreenKit::kNoSelection;
        SampleProgramTest::StartProgram();
    }

    Watch mWatch;
};

TEST_F(SampleFrontEndExtrasTest, EachExtrasScreenOpensAndHandsBackToTheExtrasMenu)
{
    PlayScript(kScript);
    const std::string text = mWatch.Text();
    goldentext::ExpectSame(text, "golden/SampleFrontEndExtras.txt", "SampleFrontEndExtras.actual.txt");

    // The extras menu: its choices' letters and the highlight on the first.
    ASSERT_GE(mWatch.ExtrasAt(), 0) << text;
    const PngPicture menu = Dump(mWatch.ExtrasAt() + kSettleFrames, "lower");
    EXPECT_GE(Count(menu, Letter), kLetterPixels);
    EXPECT_GE(Count(menu, Orange), kHighlightPixels);

    // The concept art's heading and its locked item's title.
    ASSERT_GE(mWatch.ArtAt(), 0) << text;
    EXPECT_GE(Count(Dump(mWatch.ArtAt() + kSettleFrames, "lower"), Letter), kLetterPixels);

    // The credits' blocks scroll over the upper screen.
    ASSERT_GE(mWatch.CreditsAt(), 0) << text;
    EXPECT_GE(Count(Dump(mWatch.CreditsAt() + kCreditsMidFrames, "upper"), Letter), kLetterPixels);
}

} // namespace

} // namespace SampleFrontEndExtrasTest_cpp
