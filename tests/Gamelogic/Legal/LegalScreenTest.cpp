/*
 * Drives the legal screen and its control together through two timed pages and the hand-over to
 * the front end. The control waits for the package and tells the screen once it is loaded; the
 * screen finishes its pages, moves to its loading state and answers the control, which then
 * activates the new package and unloads the old one. Tests fake a finished load by inserting the
 * package into mLoaded, and the moment of that insertion is what separates the early from the late
 * case. Time passes only through Step, by mfDelta seconds each.
 */
#include <gtest/gtest.h>

#include <limits>

#include "../FrontScreen/FrontEndWorld.h"

namespace LegalScreenTest_cpp {

class LegalTest : public FrontEndWorld {
protected:
    void SetUp() override
    {
        FrontEndWorld::SetUp();
        // Three frames of a quarter second each. The period equals the step used by Run, so the
        // image moves on by at most one frame in a normal step.
        SetImage(3, 0.25f);
    }

    void MakeLegal()
    {
        mScreen = Make("LegalScreen", LegalScreen::kObjectName);
        mControl = Make("LegalControl", LegalControl::kObjectName);
    }
    // Frames of a quarter second until the time has passed.
    void Run(float seconds)
    {
        mfDelta = 0.25f;
        // The small margin keeps rounding from adding a step: Run(11.0f) makes 44 steps of 0.25 s,
        // the last one starting at 10.75. The quarter-second delta stays set afterwards.
        for (float t = 0.0f; t < seconds - 0.001f; t += mfDelta)
            Step();
    }
    LegalScreen& Screen() { return Get<LegalScreen>(mScreen); }

    GOGameObj* mScreen = nullptr;
    GOGameObj* mControl = nullptr;
};

TEST_F(LegalTest, PagesThenHandOverWithTheMessageTrace)
{
    MakeLegal();
    Step();
    Step();
    EXPECT_TRUE(Visible(LegalScreen::kLegalRootName));
    EXPECT_TRUE(Visible(LegalScreen::kPage1Name));
    EXPECT_FALSE(Visible(LegalScreen::kPage2Name));
    EXPECT_EQ(StringOf(LegalScreen::kTextName), LegalScreen::kTextString);
    mLoaded.insert(LegalControl::kFrontEndPackage);
    Step();
    Step();
    Run(11.0f);
    EXPECT_FALSE(Visible(LegalScreen::kLegalRootName));
    std::vector<std::string> messages;
    // Image lines come at their own pace and would interleave with the messages, so lines that
    // start with "image" are dropped.
    for (const std::string& line : mTrace)
        if (line.rfind("image", 0) != 0)
            messages.push_back(line);
    // The control tells the screen each frame until the hand-over.
    ASSERT_GE(Count("LegalScreen loaded"), 2u);
    std::vector<std::string> compact;
    // Only neighbouring repeats are folded, which reduces the control's per-frame message to one
    // line while a message that came back later would still show up.
    for (const std::string& line : messages)
        if (compact.empty() || compact.back() != line)
            compact.push_back(line);
    const std::vector<std::string> expected = {
        "load package 2", "LegalScreen legal-start", "stereo off",         "nohome wait",      "LegalScreen loaded",
        "nohome done",    "LegalControl loaded",     "activate package 2", "unload package 7",
    };
    EXPECT_EQ(compact, expected);
    EXPECT_FALSE(GLAPIGameObj::IsActive(mControl->GetHandle(), nullptr));
}

// Loaded before page 1 ends: page 2 still gets its full five seconds.
TEST_F(LegalTest, EarlyLoadStillHoldsPage2)
{
    mLoaded.insert(LegalControl::kFrontEndPackage);
    MakeLegal();
    mfDelta = 0.25f;
    // The bound of 40 steps, 10 s, makes a page that never turns fail at the assertion below and
    // not hang the test.
    for (int i = 0; i < 40 && !Screen().IsOnPage2(); ++i)
        Step();
    ASSERT_TRUE(Screen().IsOnPage2());
    ASSERT_TRUE(Screen().IsPackageLoaded());
    EXPECT_TRUE(Visible(LegalScreen::kPage2Name));
    EXPECT_FALSE(Visible(LegalScreen::kPage1Name));
    // Twenty quarters make 5.0 s, which is not yet more than five seconds.
    for (int i = 0; i < 20; ++i)
        Step();
    EXPECT_EQ(Instance(mScreen)->GetLogic()->GetNextState(0), LegalScreen::STATE_LEGALSCREEN);
    Step();
    // The 21st step brings the page to 5.25 s, past the limit. It only requests the loading state;
    // the step after it enters that state and sends the message to the control.
    EXPECT_EQ(Instance(mScreen)->GetLogic()->GetNextState(0), LegalScreen::STATE_LOADING);
    Step();
    EXPECT_EQ(Count("LegalControl loaded"), 1u);
}

// Loaded long after: the hand-over comes in the first update after the flag.
TEST_F(LegalTest, LateLoadHandsOverInTheNextUpdate)
{
    MakeLegal();
    Step();
    // 120 steps without the package: the page times are long over, yet the screen has to stay in
    // its legal state.
    Run(30.0f);
    EXPECT_EQ(StateOf(mScreen), LegalScreen::STATE_LEGALSCREEN);
    mLoaded.insert(LegalControl::kFrontEndPackage);
    while (!Screen().IsPackageLoaded())
        Step();
    Step();
    EXPECT_EQ(Instance(mScreen)->GetLogic()->GetNextState(0), LegalScreen::STATE_LOADING);
    Step();
    EXPECT_EQ(Count("LegalControl loaded"), 1u);
    EXPECT_TRUE(Has("unload package 7"));
}

TEST_F(LegalTest, ALongFrameAdvancesTheImageSeveralFrames)
{
    MakeLegal();
    mfDelta = 0.25f;
    for (int i = 0; i < 40 && !Screen().IsOnPage2(); ++i)
        Step();
    ASSERT_TRUE(Screen().IsOnPage2());
    // Page 2's first update showed frame 1 and used up its period exactly.
    EXPECT_EQ(Screen().GetImageFrame(), 1u);
    mTrace.clear();
    mfDelta = 0.6f;
    Step();
    // With one period of 0.25 s already used up, the 0.6 s frame makes 0.85 s, which holds three
    // periods. The frame index goes from 1 to 2, wraps to 0 and ends at 1, and each image on the
    // way is set.
    const std::vector<std::string> expected = {"image " + Hex(0x1A6E0002u), "image " + Hex(0x1A6E0000u),
                                               "image " + Hex(0x1A6E0001u)};
    EXPECT_EQ(Lines("image"), expected);
}

// An image block that could never advance leaves the image as it is.
TEST_F(LegalTest, ImageBlockWithoutFramesOrPeriodIsIgnored)
{
    struct Case {
        const char* name;
        uint32_t frames;
        float period;
    };
    // NaN has its own case because every ordered comparison with it is false, so a plain test for
    // a period of zero or less would let it through.
    for (const Case& c : {Case{"no frames", 0, 0.25f}, Case{"zero period", 3, 0.0f}, Case{"negative period", 3, -1.0f},
                          Case{"NaN period", 3, std::numeric_limits<float>::quiet_NaN()}}) {
        SCOPED_TRACE(c.name);
        SetImage(c.frames, c.period);
        mObjects.clear();
        MakeLegal();
        EXPECT_FALSE(Screen().HasImage());
        mTrace.clear();
        Step();
        Run(7.0f);
        EXPECT_TRUE(Lines("image").empty());
        // The pages must still turn without an image, so ignoring the block may not stop the
        // screen's own timer.
        EXPECT_TRUE(Screen().IsOnPage2());
    }
}

} // namespace LegalScreenTest_cpp
