// The combo counter: the first count appears, counts below the maximum use
// the normal panel and the maximum uses its own with the glow running; a
// count of 0 hides it; repeated counts change nothing; the count windows
// pop and come back to their size.
#include <gtest/gtest.h>

#include "../../../Common/HUD/GameplayHUDWorld.h"
#include "Gamelogic/BaseGameplay/HUD/Mid/HUDComboMeter_Mid.h"

namespace HUDComboMeter_MidTest_cpp {

namespace {

using CM = HUDComboMeter_Mid;

class HUDComboMeterTest : public GameplayHUDWorld {
protected:
    static constexpr float kDt = 0.05f;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        // The windows are made before the meter, so that it can find them by name; the panels,
        // counts and glow are children of the base.
        mBase.InitFromHandle(Window(CM::kBaseWindowName));
        for (uint32_t name :
             {CM::kNormalPanelName, CM::kNormalCountName, CM::kMaxPanelName, CM::kMaxCountName, CM::kGlowName})
            Window(name, mBase.GetHandle());
        // The count format takes one argument, which is why LastCount finds the count in args[0].
        mFormatArgs[CM::kCountFormat + kStringOffset] = 1;
        mMeter = Element("HUDComboMeter_Mid");
    }

    // Sends a count, delivers what that queued and runs one short step, so a test can check the
    // windows right after the call.
    void Count(uint32_t count, uint32_t maximum = CM::kDefaultMaximum)
    {
        CM::Value_MsgData value{count, maximum};
        Tell(mMeter, CM::kMsgValue, &value);
        Deliver();
        Run(mMeter, kDt);
    }
    const CM& Meter() { return *As<CM>(mMeter); }
    // Also 0 when no text has been written yet.
    uint32_t LastCount() const { return mTexts.empty() ? 0 : mTexts.back().args[0]; }

    HUD mBase;
    GOGameObj* mMeter = nullptr;
};

TEST_F(HUDComboMeterTest, RegistersEntryTenWithTheNormalPanelUp)
{
    EXPECT_EQ(HUDManager::smHudData[CM::kHUDEntry].object, mMeter->GetHandle());
    EXPECT_TRUE(Meter().GetNormalPanel().IsVisible());
    EXPECT_FALSE(Meter().GetMaxPanel().IsVisible());
    // The normal panel is up, but its base stays hidden until there is a count to show.
    EXPECT_FALSE(mBase.IsVisible());
}

TEST_F(HUDComboMeterTest, PanelsFollowTheCountAgainstTheMaximum)
{
    struct Case {
        uint32_t count;
        uint32_t maximum;
        bool atMaximum;
    };
    // The maximum counts as reached from the exact value upwards, so 10 and 12 of 10 both use its
    // panel. The closing 3 checks the way back to the normal one. No count follows itself, since a
    // repeated count would be ignored.
    const Case cases[] = {{1, 10, false}, {9, 10, false}, {10, 10, true}, {12, 10, true}, {3, 10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        Count(c.count, c.maximum);
        EXPECT_TRUE(mBase.IsVisible());
        EXPECT_EQ(Meter().GetMaxPanel().IsVisible(), c.atMaximum);
        EXPECT_EQ(Meter().GetNormalPanel().IsVisible(), !c.atMaximum);
        EXPECT_EQ(LastCount(), c.count);
        EXPECT_EQ(mTexts.back().window,
                  c.atMaximum ? Meter().GetMaxCount().GetHandle() : Meter().GetNormalCount().GetHandle());
    }
}

TEST_F(HUDComboMeterTest, TheGlowRunsOnlyAtTheMaximum)
{
    Count(5, 10);
    // Count has already run a step, so this reading and the next differ only by what the glow does
    // during the second step.
    const float still = Meter().GetGlow().GetTime();
    Run(mMeter, kDt);
    EXPECT_FLOAT_EQ(Meter().GetGlow().GetTime(), still);
    Count(10, 10);
    const float started = Meter().GetGlow().GetTime();
    Run(mMeter, kDt);
    EXPECT_GT(Meter().GetGlow().GetTime(), started);
}

TEST_F(HUDComboMeterTest, ZeroHidesAndTheSameCountChangesNothing)
{
    Count(4);
    ASSERT_TRUE(mBase.IsVisible());
    const size_t texts = mTexts.size();
    // The count repeats but the maximum differs: the whole message is dropped, so 50 is not taken
    // over and no text is written.
    CM::Value_MsgData same{4, 50};
    Tell(mMeter, CM::kMsgValue, &same);
    EXPECT_EQ(Meter().GetMaximum(), CM::kDefaultMaximum);
    EXPECT_EQ(mTexts.size(), texts);

    Count(0);
    EXPECT_FALSE(mBase.IsVisible());
    // Told to appear with nothing to count, it stays hidden.
    uint8_t on = 1;
    Tell(mMeter, CM::kMsgActivate, &on);
    Deliver();
    Run(mMeter, kDt);
    EXPECT_FALSE(mBase.IsVisible());
}

TEST_F(HUDComboMeterTest, TheCountPopsAndReturnsToItsSize)
{
    // Read before the first count, while no pop has touched the size.
    const BXVector2 size = Meter().GetNormalCount().GetSize();
    Count(2);
    Run(mMeter, CM::kPopHalfTime * 0.5f);
    EXPECT_GT(Meter().GetNormalCount().GetSize().x, size.x);
    // Eight steps of half a kPopHalfTime make four half times, ample for growing and shrinking
    // back. The size must return exactly, or repeated counts would let the window drift.
    for (int i = 0; i < 8; ++i)
        Run(mMeter, CM::kPopHalfTime * 0.5f);
    EXPECT_FLOAT_EQ(Meter().GetNormalCount().GetSize().x, size.x);
    EXPECT_FLOAT_EQ(Meter().GetNormalCount().GetSize().y, size.y);
}

} // namespace

} // namespace HUDComboMeter_MidTest_cpp
