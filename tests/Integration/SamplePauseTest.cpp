// The sample game's pause as a player meets it, in this process on a fresh
// save folder with the player's input script: in the level START opens the
// phone, the pause screen, and START closes it; the phone's CONTINUE
// resumes the game too; its QUIT asks first, and the answer yes leaves the
// level for the front end, whose main menu opens and starts the level again. The trace tells what
// changed, never when; the frames dumped show the level's own panel on the
// lower screen before the first pause and again after it closes, the
// phone's entries (every one, before the cursor has moved) and, on the
// upper screen, its title and what the current entry does, and the
// question, all in readable letters.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/BaseGameplay/Control/ReturnToFrontScreen.h"
#include "Gamelogic/BaseGameplay/Objects/Smartphone.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/Manager/GameStateManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"
#include "Gamelogic/FrontScreen/HUD/HUDMainMenu_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/fs.h"
#include "nn/hid.h"

namespace SamplePauseTest_cpp {

namespace {

using samplescreens::LogicNamed;
using samplescreens::StateOf;
using samplescreens::Count;

constexpr const char* kScript = "input/SampleGamePause.txt";
// Well past the quit, the front end's return and the level's start again.
constexpr unsigned kFrames = 1800;
constexpr int64_t kDumpEvery = 10;
// A picture is taken once the screen has settled: the phone a second
// after it opens, the question a second after it is asked (its frame has
// zoomed in by then).
constexpr int64_t kSettleFrames = 30;
// The level's panel back after the phone closes, before the next pause.
constexpr int64_t kAfterCloseFrames = 20;

// Pixel facts: the entries' and the description's letters, the question's
// and its answers' letters come to some hundreds of white pixels each; the
// cursor is an orange marker of some hundred pixels.
constexpr uint32_t kLetterPixels = 150;
constexpr uint32_t kCursorPixels = 100;
// QUIT's four letters.
constexpr uint32_t kQuitLetterPixels = 60;
constexpr uint8_t kLetterAtLeast = 200;
// The cursor's orange.
constexpr uint8_t kOrangeRedAtLeast = 180, kOrangeGreenLow = 60, kOrangeGreenHigh = 120, kOrangeBlueAtMost = 50;
// The level's panel on the lower screen: some thousands of its dark blue
// pixels (a dark screen has none).
constexpr uint32_t kPanelPixels = 5000;
constexpr uint8_t kPanelBlueAtLeast = 60, kPanelRedAtMost = 60;
// Rows of a screen's picture: the lower screen's QUIT entry, the upper
// screen's title line of the pause ("GAME PAUSED").
constexpr uint32_t kQuitEntryTop = 176, kQuitEntryBottom = 204;
constexpr uint32_t kPauseTitleTop = 82, kPauseTitleBottom = 115;

std::string WindowText(uint32_t name)
{
    const HUDWndHandle window = HUD(name).GetHandle();
    char16_t text[FrontScreenKit::kTextUnits] = {};
    gpAPIHUD->TextWndGetFormatedString(window, text, FrontScreenKit::kTextUnits);
    std::string out;
    for (const char16_t* c = text; *c != 0; ++c)
        out += static_cast<char>(*c);
    return out;
}

// What the pause shows, line by line, as it changes; and the frames at
// which the phone and the question first showed.
class Watch {
public:
    explicit Watch(uint32_t (*crc)(const char*)) : mCrc(crc) {}

    void OnFrame(int64_t frame)
    {
        const bool inLevel = PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle;
        Track("hero", inLevel ? "in the level" : "none");
        Track("paused", GameStateManager::IsPaused() ? "yes" : "no");
        if (inLevel && mHeroAt < 0)
            mHeroAt = frame;
        // The pause's objects are told of from the moment the hero is in the
        // level and the pause watch runs, whichever came first, until he
        // leaves it.
        if (!inLevel && mPauseShown) {
            mPauseShown = false;
            for (const char* what : {"pause watch", "phone", "phone says", "quit question", "answer"})
                mLast.erase(what);
        }
        mPauseShown = mPauseShown || (inLevel && StateOf(mCrc("PauseControl")) == kWatching);
        if (mPauseShown)
            OnPauseFrame(frame);
        Track("front-end control state", StateOf(FrontScreenKit::kControlName));
        Track("title state", StateOf(FrontScreenKit::kStartScreenName));
    }

    const std::string& Text() const { return mText; }
    int64_t PhoneAt() const { return mPhoneAt; }
    int64_t QuestionAt() const { return mQuestionAt; }
    int64_t HeroAt() const { return mHeroAt; }
    int64_t ClosedAt() const { return mClosedAt; }

private:
    static constexpr const char* kWatching = "0";

    void OnPauseFrame(int64_t frame)
    {
        Track("pause watch", StateOf(mCrc("PauseControl")));
        const auto* phone = static_cast<const Smartphone*>(LogicNamed(Smartphone::kObjectName));
        if (phone != nullptr) {
            Track("phone", phone->IsOpen() ? "open" : "closed");
            if (phone->IsOpen()) {
                Track("phone says", WindowText(Computer::kDescriptionName));
                if (mPhoneAt < 0)
                    mPhoneAt = frame;
            } else if (mPhoneAt >= 0 && mClosedAt < 0) {
                mClosedAt = frame;
            }
        }
        const auto* quit = static_cast<const ReturnToFrontScreen*>(LogicNamed(mCrc("PauseQuit")));
        if (quit != nullptr) {
            Track("quit question", quit->IsOpen() ? "asked" : "not asked");
            if (quit->IsOpen()) {
                Track("answer", quit->GetWindowComponent().mucSelection == YesNoWindowComponent::kYes ? "yes" : "no");
                if (mQuestionAt < 0)
                    mQuestionAt = frame;
            }
        }
    }

    void Track(const std::string& what, const std::string& now)
    {
        std::string& last = mLast[what];
        if (last == now)
            return;
        last = now;
        mText += what + ": " + now + "\n";
    }

    uint32_t (*mCrc)(const char*);
    std::map<std::string, std::string> mLast;
    std::string mText;
    int64_t mPhoneAt = -1;
    int64_t mQuestionAt = -1;
    int64_t mHeroAt = -1;
    int64_t mClosedAt = -1;
    bool mPauseShown = false;
};

// Names as the ROM's writer hashes them.
uint32_t NameCrc(const char* name)
{
    return BUCRCGenerate(name);
}

class SamplePauseTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }
    void OnEachFrame(int64_t frame) override { mWatch.OnFrame(frame); }

    std::string Run()
    {
        PlayScript(kScript);
        return mWatch.Text();
    }

    Watch mWatch{&NameCrc};
};

bool Letter(const uint8_t* c)
{
    return c[0] >= kLetterAtLeast && c[1] >= kLetterAtLeast && c[2] >= kLetterAtLeast;
}

bool PanelBlue(const uint8_t* c)
{
    return c[2] >= kPanelBlueAtLeast && c[0] <= kPanelRedAtMost && c[2] > c[1];
}

bool Orange(const uint8_t* c)
{
    return c[0] >= kOrangeRedAtLeast && c[1] >= kOrangeGreenLow && c[1] <= kOrangeGreenHigh &&
           c[2] <= kOrangeBlueAtMost;
}

TEST_F(SamplePauseTest, StartPausesContinueResumesAndQuitAsksFirst)
{
    const std::string text = Run();
    goldentext::ExpectSame(text, "golden/SamplePause.txt", "SamplePause.actual.txt");

    // Before the first pause the lower screen shows the level's panel and no
    // phone (no cursor).
    ASSERT_GE(mWatch.HeroAt(), 0) << text;
    ASSERT_GE(mWatch.PhoneAt(), 0) << text;
    ASSERT_LT(mWatch.HeroAt() + kSettleFrames, mWatch.PhoneAt()) << text;
    const PngPicture levelLower = Dump(mWatch.HeroAt() + kSettleFrames, "lower");
    EXPECT_GE(Count(levelLower, PanelBlue), kPanelPixels);
    EXPECT_EQ(Count(levelLower, Orange), 0u);

    // The phone: every entry's letters from the start, QUIT's too, and the
    // cursor; the upper screen's "GAME PAUSED" above what the entry does.
    const PngPicture phoneLower = Dump(mWatch.PhoneAt() + kSettleFrames, "lower");
    EXPECT_GE(Count(phoneLower, Letter), kLetterPixels);
    EXPECT_GE(Count(phoneLower, Letter, kQuitEntryTop, kQuitEntryBottom), kQuitLetterPixels);
    EXPECT_GE(Count(phoneLower, Orange), kCursorPixels);
    const PngPicture phoneUpper = Dump(mWatch.PhoneAt() + kSettleFrames, "upper");
    EXPECT_GE(Count(phoneUpper, Letter), kLetterPixels);
    EXPECT_GE(Count(phoneUpper, Letter, kPauseTitleTop, kPauseTitleBottom), kLetterPixels);

    // Once the phone has closed, the level's panel is back.
    ASSERT_GE(mWatch.ClosedAt(), 0) << text;
    EXPECT_GE(Count(Dump(mWatch.ClosedAt() + kAfterCloseFrames, "lower"), PanelBlue), kPanelPixels);

    ASSERT_GE(mWatch.QuestionAt(), 0) << text;
    EXPECT_GE(Count(Dump(mWatch.QuestionAt() + kSettleFrames, "lower"), Letter), kLetterPixels);
}

} // namespace

} // namespace SamplePauseTest_cpp
