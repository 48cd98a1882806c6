// The sample game booted as a player boots it, in this process on a fresh
// save folder with the player's input script: the legal pages while the
// front-end package loads, the hand-over to the front-end control, the
// title with its blinking prompt, START and the save's load, the save
// select's three empty slots, a new game in slot 0 on the middle
// difficulty, the main menu and its story start, and the level with the
// hero in it, the front end gone. The trace tells what changed, never
// when; the frames dumped along the way show legal page 2 and the title's
// prompt, box and words, lit at half a second and dark at a second and a
// half.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GECallTrace.h"
#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIHUD.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/Common/HUD/HUD.h"
#include "Gamelogic/Common/Manager/SaveGame/SaveGameManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/FrontScreen/HUD/FrontScreenKit.h"
#include "Gamelogic/FrontScreen/HUD/HUDDifficultySelection.h"
#include "Gamelogic/FrontScreen/HUD/HUDMainMenu_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDSaveSelect_Mid.h"
#include "Gamelogic/FrontScreen/HUD/HUDStartScreen_Mid.h"
#include "Gamelogic/Legal/Control/LegalControl.h"
#include "Gamelogic/Legal/HUD/LegalScreen.h"
#include "GoldenText.h"
#include "PngPicture.h"
#include "SampleProgramTest.h"
#include "SampleScreenWatch.h"
#include "host/host.h"
#include "host/input_script.h"
#include "nn/fs.h"
#include "nn/hid.h"

namespace SampleFrontEndTest_cpp {

namespace {

using samplescreens::LogicNamed;
using samplescreens::StateOf;
using samplescreens::Count;

constexpr const char* kScript = "input/SampleGame.txt";
// Past the legal pages, the menus and the level's arrival.
constexpr unsigned kFrames = 1000;
// Frames are dumped this often; a picture is taken from the first dump
// at or after the moment it is wanted, at most a third of a second late
// even at thirty frames a second.
constexpr int64_t kDumpEvery = 10;
// Legal page 2 a second after it shows; the title's prompt half a second
// and a second and a half after the title waits for START (it flips every
// second).
constexpr float kPage2After = 1.0f;
constexpr float kLitAfter = 0.5f;
constexpr float kDarkAfter = 1.5f;
constexpr uint32_t kStartState = 1; // the title's Start state

// Pixel facts: the legal page's ground and letters fill much of the upper
// screen; the prompt's grey box covers some thousands of the lower
// screen's pixels.
constexpr uint32_t kLegalPixels = 40000;
constexpr uint32_t kLetterPixels = 300;
constexpr uint32_t kPromptPixels = 3000;
// With the box hidden only the letters' blended edges come near its grey.
constexpr uint32_t kPromptGoneBelow = kPromptPixels / 10;
// The prompt's words: some hundreds of white pixels while it is lit, none
// while it is dark (they blink with the box).
constexpr uint32_t kPromptLetterPixels = 150;
constexpr uint8_t kLetterAtLeast = 200;
// The prompt's box: grey, blue a little above red and green.
constexpr uint8_t kPromptLow = 40, kPromptHigh = 100;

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

// What the boot shows, line by line, as it changes.
class Watch {
public:
    void OnFrame(int64_t frame)
    {
        const float step = gpAPIEngine->GetDeltaTime(DELTA_CLAMPED);
        Track("legal screen state", StateOf(LegalScreen::kObjectName));
        if (const auto* legal = LogicNamed<LegalScreen>(LegalScreen::kObjectName)) {
            Track("legal page", legal->IsOnPage2() ? "2" : "1");
            if (legal->IsOnPage2())
                mPage2.Step(frame, step);
            if (legal->GetImageFrame() != 0)
                mbImageMoved = true;
        }
        Track("legal control state", StateOf(LegalControl::kObjectName));
        Track("front-end control state", StateOf(FrontScreenKit::kControlName));
        const std::string title = StateOf(FrontScreenKit::kStartScreenName);
        Track("title state", title);
        // Opened by the control, the title shows without fading in; the
        // save-game manager's answer to its load lets it go on.
        if (const auto* start = LogicNamed<HUDStartScreen_Mid>(FrontScreenKit::kStartScreenName);
            start != nullptr && title != "rest") {
            Track("title fades in", start->IsAnimatingIntro() ? "yes" : "no");
            Track("title's load", start->IsLoadFinished() ? "answered" : "not answered");
        }
        if (title == std::to_string(kStartState) || mTitle.Started()) {
            const float before = mTitle.Seconds();
            mTitle.Step(frame, step);
            if (before < kLitAfter && mTitle.Seconds() >= kLitAfter) {
                mLitAt = frame;
                mText += "prompt alpha after half a second " + Alpha() + "\n";
            }
            if (before < kDarkAfter && mTitle.Seconds() >= kDarkAfter) {
                mDarkAt = frame;
                mText += "prompt alpha after a second and a half " + Alpha() + "\n";
            }
        }
        const std::string saves = StateOf(FrontScreenKit::kSaveSelectName);
        Track("save select state", saves);
        if (saves != "gone" && saves != "rest")
            Track("slots", WindowText(HUDSaveSelect_Mid::kSlotNames[0]) + ", " +
                               WindowText(HUDSaveSelect_Mid::kSlotNames[1]) + ", " +
                               WindowText(HUDSaveSelect_Mid::kSlotNames[2]));
        const std::string difficulty = StateOf(FrontScreenKit::kDifficultyName);
        Track("difficulty state", difficulty);
        if (difficulty != "gone" && difficulty != "rest")
            Track("difficulty choice", WindowText(HUDDifficultySelection::kHighlightName));
        const std::string menu = StateOf(FrontScreenKit::kMainMenuName);
        Track("main menu state", menu);
        if (menu != "gone" && menu != "rest")
            Track("main menu choice", WindowText(HUDMainMenu_Mid::kHighlightName));
        Track("save slot", std::to_string(SaveGameManager::smuiCurrentSaveSlot));
        Track("hero", PlayerData::smPlayerInfo.mhHero != kNoGameObjHandle ? "in the level" : "none");
    }

    const std::string& Text() const { return mText; }
    int64_t Page2At() const { return mPage2.FrameAt(kPage2After); }
    int64_t LitAt() const { return mLitAt; }
    int64_t DarkAt() const { return mDarkAt; }
    bool ImageMoved() const { return mbImageMoved; }

private:
    // The time since something began, counted in frame steps, and the
    // frames at which it passed each second.
    class Clock {
    public:
        void Step(int64_t frame, float step)
        {
            if (mfSeconds < 0.0f) {
                mfSeconds = 0.0f;
                mFrames.push_back(frame);
                return;
            }
            const float before = mfSeconds;
            mfSeconds += step;
            if (static_cast<int64_t>(mfSeconds) > static_cast<int64_t>(before))
                mFrames.push_back(frame);
        }
        bool Started() const { return mfSeconds >= 0.0f; }
        float Seconds() const { return mfSeconds; }
        // The frame at which the clock passed whole seconds; -1 before.
        int64_t FrameAt(float seconds) const
        {
            const size_t index = static_cast<size_t>(seconds);
            return index < mFrames.size() ? mFrames[index] : -1;
        }

    private:
        float mfSeconds = -1.0f;
        std::vector<int64_t> mFrames;
    };

    void Track(const std::string& what, const std::string& now)
    {
        std::string& last = mLast[what];
        if (last == now)
            return;
        last = now;
        mText += what + ": " + now + "\n";
    }

    static std::string Alpha()
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", HUD(HUDStartScreen_Mid::kPromptName).GetAlpha());
        return text;
    }

    std::map<std::string, std::string> mLast;
    std::string mText;
    Clock mPage2;
    Clock mTitle;
    int64_t mLitAt = -1;
    int64_t mDarkAt = -1;
    bool mbImageMoved = false;
};

class SampleFrontEndTest : public SampleProgramTest {
protected:
    unsigned Frames() const override { return kFrames; }
    int64_t DumpEvery() const override { return kDumpEvery; }
    void OnEachFrame(int64_t frame) override { mWatch.OnFrame(frame); }

    std::string Run()
    {
        PlayScript(kScript);
        return mWatch.Text();
    }

    Watch mWatch;
};

bool Lit(const uint8_t* c)
{
    return c[0] != 0 || c[1] != 0 || c[2] != 0;
}

bool Letter(const uint8_t* c)
{
    return c[0] >= kLetterAtLeast && c[1] >= kLetterAtLeast && c[2] >= kLetterAtLeast;
}

bool PromptGrey(const uint8_t* c)
{
    return c[0] >= kPromptLow && c[0] <= kPromptHigh && c[1] >= kPromptLow && c[1] <= kPromptHigh && c[2] > c[0] &&
           c[2] <= kPromptHigh;
}

TEST_F(SampleFrontEndTest, TheLegalPagesTheTitleAndTheMenusLeadIntoTheLevel)
{
    const std::string text = Run();
    goldentext::ExpectSame(text, "golden/SampleFrontEnd.txt", "SampleFrontEnd.actual.txt");
    EXPECT_TRUE(mWatch.ImageMoved());

    ASSERT_GE(mWatch.Page2At(), 0) << text;
    const PngPicture page2 = Dump(mWatch.Page2At() + kPage2After, "upper");
    EXPECT_GE(Count(page2, Lit), kLegalPixels);
    EXPECT_GE(Count(page2, Letter), kLetterPixels);

    ASSERT_GE(mWatch.LitAt(), 0) << text;
    ASSERT_GE(mWatch.DarkAt(), 0) << text;
    const PngPicture lit = Dump(mWatch.LitAt(), "lower");
    const PngPicture dark = Dump(mWatch.DarkAt(), "lower");
    EXPECT_GE(Count(lit, PromptGrey), kPromptPixels);
    EXPECT_LT(Count(dark, PromptGrey), kPromptGoneBelow);
    EXPECT_GE(Count(lit, Letter), kPromptLetterPixels);
    EXPECT_EQ(Count(dark, Letter), 0u);
    EXPECT_GE(Count(Dump(mWatch.LitAt(), "upper"), Lit), kLegalPixels);
}

} // namespace

} // namespace SampleFrontEndTest_cpp
