// The goal strip: a goal with no delay shows at once, holds its display
// time, hides for the repeat interval and comes back until cleared; a delay
// comes first; holding pins the strip; a text filling the whole payload
// without a terminator is cut to 127 characters.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Gamelogic/BaseGameplay/HUD/HUDGoalReminder.h"

namespace HUDGoalReminderTest_cpp {

namespace {

using GR = HUDGoalReminder;

// Builds the strip and text windows before the reminder and runs one frame, so each test starts
// from a settled, disabled reminder.
class HUDGoalReminderTest : public GameplayHUDWorld {
protected:
    static constexpr float kDt = 0.5f;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        Window(GR::kStripName);
        mText = Window(GR::kTextName);
        mReminder = Element("HUDGoalReminder");
        Step();
    }

    void Goal(const std::u16string& text, float display, float delay, float repeat)
    {
        // Zeroed first, so a text shorter than the payload ends in a terminator; a longer one is
        // cut at kTextUnits.
        GR::GoalMsg goal{};
        for (size_t i = 0; i < text.size() && i < GR::kTextUnits; ++i)
            goal.text[i] = text[i];
        goal.displayTime = display;
        goal.initialDelay = delay;
        goal.repeatInterval = repeat;
        Tell(mReminder, GR::kMsgSetGoal, &goal);
    }
    void Step() { Run(mReminder, kDt); }
    // The state after each of n frames, as letters: D delay, A active, T timed out, - disabled.
    std::string Frames(int n)
    {
        std::string states;
        for (int i = 0; i < n; ++i) {
            Step();
            // The state number indexes the letters, so this relies on delay, active, timed out and
            // disabled being 0 to 3.
            states += "DAT-"[CurrentState(mReminder)];
        }
        return states;
    }
    const GR& Reminder() { return *As<GR>(mReminder); }

    HUDWndHandle mText = HUD::kNoWindow;
    GOGameObj* mReminder = nullptr;
};

TEST_F(HUDGoalReminderTest, StartsDisabledWithTheStripParkedOffScreen)
{
    EXPECT_EQ(CurrentState(mReminder), uint32_t{GR::STATE_DISABLED});
    EXPECT_EQ(GR::smGoalReminderObj, mReminder->GetHandle());
    // Being disabled does not hide the strip's window; it still counts as visible.
    EXPECT_TRUE(Reminder().GetStrip().IsVisible());
}

TEST_F(HUDGoalReminderTest, ShowsHoldsHidesAndRepeatsUntilCleared)
{
    Goal(u"Reach the roof", 3.0f, 0.0f, 10.0f);
    // Three seconds shown, ten hidden, shown again.
    EXPECT_EQ(Frames(8), "AAAAAAAT");
    EXPECT_EQ(Frames(21), std::string(20, 'T') + "A");
    EXPECT_EQ(TextOf(mText), u"REACH THE ROOF");
    Tell(mReminder, GR::kMsgClear);
    EXPECT_EQ(Frames(2), "--");
    EXPECT_EQ(Reminder().GetTextLength(), 0u);
    // Forty frames are 20 s, twice the repeat interval, so a repeat that survived the clear would
    // show up.
    EXPECT_EQ(Frames(40).find_first_not_of('-'), std::string::npos);
}

TEST_F(HUDGoalReminderTest, ADelayComesFirstAndNoRepeatEndsDisabled)
{
    Goal(u"Go", 1.0f, 1.0f, 0.0f);
    // One second of delay and one of display take 2 + 1 = 3 frames each; a repeat interval of 0
    // then ends in disabled instead of timed out.
    EXPECT_EQ(Frames(8), "DDDAAA--");
}

TEST_F(HUDGoalReminderTest, HoldingPinsTheStripAndReleasingResumesTheTime)
{
    Goal(u"Hold", 2.0f, 0.0f, 0.0f);
    EXPECT_EQ(Frames(2), "AA");
    uint8_t held = 1;
    Tell(mReminder, GR::kMsgHold, &held);
    EXPECT_TRUE(Reminder().IsHeld());
    EXPECT_EQ(Frames(20), std::string(20, 'A'));
    // The twenty held frames add nothing: the elapsed time stays at the 1 s reached before the
    // hold.
    EXPECT_FLOAT_EQ(Reminder().GetElapsed(), 2 * kDt);
    held = 0;
    Tell(mReminder, GR::kMsgHold, &held);
    // Two frames before the hold and three after make five A, the same 4 + 1 as an unheld display
    // of 2 s.
    EXPECT_EQ(Frames(5), "AAA--");
}

TEST_F(HUDGoalReminderTest, HoldingWithoutATextDoesNothing)
{
    uint8_t held = 1;
    Tell(mReminder, GR::kMsgHold, &held);
    EXPECT_FALSE(Reminder().IsHeld());
    EXPECT_EQ(Frames(2), "--");
}

TEST_F(HUDGoalReminderTest, AnUnterminatedTextIsCutAndTerminated)
{
    GR::GoalMsg goal{};
    // Every unit is filled, leaving no terminator in the payload.
    for (char16_t& c : goal.text)
        c = u'x';
    goal.displayTime = 1.0f;
    Tell(mReminder, GR::kMsgSetGoal, &goal);
    EXPECT_EQ(Reminder().GetTextLength(), GR::kTextUnits - 1);
    EXPECT_EQ(Reminder().GetText()[GR::kTextUnits - 1], u'\0');
    // Building a string from the bare pointer reads up to the terminator, so this also depends on
    // the one checked above.
    EXPECT_EQ(std::u16string(Reminder().GetText()), std::u16string(GR::kTextUnits - 1, u'x'));
}

TEST_F(HUDGoalReminderTest, StripVisibilityMessages)
{
    // The appear message takes its choice from a byte, here 0 for off, while the show and hide
    // messages carry no payload.
    uint8_t off = 0;
    Tell(mReminder, GR::kMsgAppear, &off);
    EXPECT_FALSE(Reminder().GetStrip().IsVisible());
    Tell(mReminder, GR::kMsgShowStrip);
    EXPECT_TRUE(Reminder().GetStrip().IsVisible());
    Tell(mReminder, GR::kMsgHideStrip);
    EXPECT_FALSE(Reminder().GetStrip().IsVisible());
    HUDWndHandle window = HUD::kNoWindow;
    // The reply comes back through the payload pointer.
    Tell(mReminder, GR::kMsgGetWindow, &window);
    EXPECT_EQ(window, Reminder().GetStrip().GetHandle());
}

} // namespace

} // namespace HUDGoalReminderTest_cpp
