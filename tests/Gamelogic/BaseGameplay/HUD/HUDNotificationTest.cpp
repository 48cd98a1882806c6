// The notification banner, traced state by state: four currency lines fill
// the list, scroll and leave with one slide-out; a currency line and an
// objective get a banner each; a bar filled exactly plays one level-up and
// a large amount one per level passed; the queue takes ten and drops the
// eleventh; a reset hides everything and forgets the queue.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../Common/HUD/GameplayHUDWorld.h"
#include "Gamelogic/BaseGameplay/HUD/HUDNotification.h"
#include "Gamelogic/BaseGameplay/Manager/CurrencyManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

namespace HUDNotificationTest_cpp {

namespace {

using HN = HUDNotification;

// Feeds the notification banner currency and objective messages, runs it in steps of 0.05 until it
// rests, and compares the sequence of states with an expected string. SetUp creates the windows,
// but the banner itself is built by Make, which each test calls after it has put any starting
// progress into PlayerData. Messages sent before the first frame pile up in the queue, and Trace
// then plays them out. PlayerData is static, so it is reset both before and after each test to
// keep progress from leaking into the next one.
class HUDNotificationTest : public GameplayHUDWorld {
protected:
    static constexpr float kDt = 0.05f;
    static constexpr float kAnimTime = 0.1f;
    static constexpr int kMaxFrames = 2000;

    void SetUp() override
    {
        GameplayHUDWorld::SetUp();
        PlayerData::smPlayerInfo = PlayerDataInfo();
        for (uint32_t name :
             {HN::kRootName, HN::kEmblemName, HN::kEmblemFrameName, HN::kCurrencyTitleName, HN::kBarName})
            Window(name);
        for (uint32_t name : {HN::kListLineNames[0], HN::kListLineNames[1], HN::kListLineNames[2], HN::kSingleLineName,
                              HN::kTitleBannerName})
            mLineTexts[name] = Window(0xF00 + name % 0x100, Window(name));
    }

    void TearDown() override
    {
        PlayerData::smPlayerInfo = PlayerDataInfo();
        GameplayHUDWorld::TearDown();
    }

    void Make()
    {
        romwriter::ArgsRecordWriter w(0);
        // The first U16 is a placeholder for the array's size, known only once its eleven floats
        // are written: 2 + 2 + 11 * 4 = 48 bytes. The patch must come before the last three
        // floats, which lie outside the array.
        const uint32_t arrayAt = w.Pos();
        w.U16(0).U16(3);
        // Emblem, slide-in, out, scroll, bar, level-up in and out: one animation time.
        for (int i = 0; i < 7; ++i)
            w.F32(kAnimTime);
        w.F32(0.1f).F32(0.2f).F32(kAnimTime).F32(0.3f);
        w.PatchU16(arrayAt, static_cast<uint16_t>(w.Pos() - arrayAt));
        w.F32(1.0f).F32(0.6f).F32(0.2f);
        mBanner = Element("HUDNotification", w.Build());
    }

    // The message carries a pointer into the caller's string, often a temporary that is gone when
    // this returns. The line is played later by Trace, so the banner needs its own copy by then.
    void Currency(uint32_t value, const std::u16string& text)
    {
        CurrencyManager::AddXP_MsgData data{value, text.data(), static_cast<uint32_t>(text.size())};
        Tell(mBanner, HN::kMsgAddXP, &data);
    }
    void Objective()
    {
        HN::ShowObjective_MsgData data{0, 0x1234 + kStringOffset};
        Tell(mBanner, HN::kMsgShowObjective, &data);
    }

    static std::string Name(uint32_t state)
    {
        switch (state) {
        case HN::STATE_ARKEL_IN:
            return "in";
        case HN::STATE_ARKEL_HIGHLIGHT:
            return "pop";
        case HN::STATE_TITLE_IN:
            return "title";
        case HN::STATE_ITEM_SLIDE:
            return "slide";
        case HN::STATE_ITEM_WAIT:
            return "wait";
        case HN::STATE_ITEM_SCROLL:
            return "scroll";
        case HN::STATE_LEVEL_UP_IN:
            return "lvl";
        case HN::STATE_LEVEL_UP_HIGHLIGHT:
            return "lvlpop";
        case HN::STATE_LEVEL_UP_WAIT:
            return "lvlwait";
        case HN::STATE_LEVEL_UP_OUT:
            return "lvlout";
        case HN::STATE_ACTIVE:
            return "active";
        case HN::STATE_OUT:
            return "out";
        // The resting state kNoState ends up here, and Trace takes the "-" as its signal to stop.
        default:
            return "-";
        }
    }

    // The states frame by frame until the banner rests, repeats dropped.
    std::string Trace()
    {
        std::string trace;
        std::string last;
        for (int frame = 0; frame < kMaxFrames; ++frame) {
            Run(mBanner, kDt);
            const std::string name = Name(CurrentState(mBanner));
            if (name != last)
                trace += (trace.empty() ? "" : " ") + name;
            last = name;
            if (name == "-")
                break;
        }
        return trace;
    }
    const HN& Banner() { return *As<HN>(mBanner); }

    std::map<uint32_t, HUDWndHandle> mLineTexts;
    GOGameObj* mBanner = nullptr;
};

TEST_F(HUDNotificationTest, PostInitHidesEverythingAndRests)
{
    Make();
    EXPECT_EQ(CurrentState(mBanner), HN::kNoState);
    EXPECT_FALSE(Banner().GetRoot().IsVisible());
    EXPECT_TRUE(Banner().IsQueueEmpty());
    // Windows the package left at (0, 0) take their defaults on a reset.
    Tell(mBanner, HN::kMsgReset);
    EXPECT_FLOAT_EQ(Banner().GetListLine(1).GetPos().y, 0.46f);
    EXPECT_FLOAT_EQ(Banner().GetTitleBanner().GetPos().x, 0.3f);
}

TEST_F(HUDNotificationTest, FourCurrencyLinesFillScrollAndLeaveOnce)
{
    Make();
    for (const char16_t* text : {u"+10 XP", u"+20 XP", u"+30 XP", u"+40 XP"})
        Currency(10, text);
    // Four lines give four scrolls but one title and one out, since they share a banner. The
    // second slide comes after the first scroll has made room.
    EXPECT_EQ(Trace(), "in pop title slide wait scroll wait slide wait scroll wait scroll wait scroll active out -");
    EXPECT_FALSE(Banner().GetRoot().IsVisible());
    EXPECT_TRUE(Banner().IsQueueEmpty());
    // The fourth line's text reached a line window.
    bool fourth = false;
    for (const auto& [line, text] : mLineTexts)
        fourth = fourth || TextOf(text) == u"+40 XP";
    EXPECT_TRUE(fourth);
    // The first line and each new top line of a scroll of two or more.
    EXPECT_EQ(Banner().GetExperience(), 40u);
}

TEST_F(HUDNotificationTest, ACurrencyLineThenAnObjectiveGetABannerEach)
{
    Make();
    Currency(10, u"+10 XP");
    Objective();
    // "out" is followed directly by "in", so the banner does not rest between two queued items of
    // different kinds. The objective goes from slide to active with no wait or scroll.
    EXPECT_EQ(Trace(), "in pop title slide wait scroll active out in pop title slide active out -");
    EXPECT_EQ(Banner().GetCurrentKind(), HN::KIND_OBJECTIVE);
}

TEST_F(HUDNotificationTest, ABarFilledExactlyLevelsUpBeforeTheNextSlide)
{
    // Set before Make because the banner takes its starting level and bar width from PlayerData
    // when it is built.
    PlayerData::smPlayerInfo.muiExperiencePoints = HN::LevelNeed(0) - 100;
    Make();
    EXPECT_FLOAT_EQ(Banner().GetBar().GetWidth(), static_cast<float>(HN::LevelNeed(0) - 100) / HN::LevelNeed(0));
    Currency(100, u"+100 XP");
    // The 100 points bring the total to exactly LevelNeed(0). Reaching the need is enough to level
    // up, which leaves level 1 with 0 points and an empty bar.
    EXPECT_EQ(Trace(), "in pop title slide lvl lvlpop lvlwait lvlout scroll active out -");
    EXPECT_EQ(Banner().GetLevel(), 1u);
    EXPECT_EQ(Banner().GetExperience(), 0u);
    EXPECT_FLOAT_EQ(Banner().GetBar().GetWidth(), 0.0f);
}

TEST_F(HUDNotificationTest, SeveralLevelsPlayOneLevelUpEach)
{
    Make();
    // The amount pays for level 0, then level 1, and leaves 10. The level-up states therefore run
    // twice within a single slide, before the line scrolls away.
    Currency(HN::LevelNeed(0) + HN::LevelNeed(1) + 10, u"+lots");
    EXPECT_EQ(Trace(), "in pop title slide lvl lvlpop lvlwait lvlout lvl lvlpop lvlwait lvlout scroll active out -");
    EXPECT_EQ(Banner().GetLevel(), 2u);
    EXPECT_EQ(Banner().GetExperience(), 10u);
}

TEST_F(HUDNotificationTest, ProgressKeptBelowTheLevelAtStart)
{
    // The stored level is 0 although the points cover two levels. Building the banner must carry
    // them over: taking off both needs leaves level 2 with 5 points.
    PlayerData::smPlayerInfo.muiExperiencePoints = HN::LevelNeed(0) + HN::LevelNeed(1) + 5;
    PlayerData::smPlayerInfo.muiExperienceLevel = 0;
    Make();
    EXPECT_EQ(Banner().GetLevel(), 2u);
    EXPECT_EQ(Banner().GetExperience(), 5u);
}

TEST_F(HUDNotificationTest, TheQueueTakesTenAndDropsTheEleventh)
{
    Make();
    for (int i = 0; i < 10; ++i) {
        EXPECT_FALSE(Banner().IsQueueFull()) << i;
        Objective();
    }
    EXPECT_TRUE(Banner().IsQueueFull());
    // No frame has run yet, so all ten places are still taken. A currency line is used because its
    // 5 points would show up in GetExperience if it were queued after all.
    Currency(5, u"dropped");
    EXPECT_TRUE(Banner().IsQueueFull());
    const std::string trace = Trace();
    size_t banners = 0;
    for (size_t at = trace.find("in "); at != std::string::npos; at = trace.find("in ", at + 1))
        banners += at == 0 || trace[at - 1] == ' ';
    EXPECT_EQ(banners, 10u);
    EXPECT_EQ(Banner().GetExperience(), 0u);
}

TEST_F(HUDNotificationTest, ACurrencyTextOverSixtyFourCharactersIsDropped)
{
    Make();
    // One unit over the limit is refused whole instead of being cut short, while a text of exactly
    // kTextUnits is accepted.
    Currency(5, std::u16string(HN::kTextUnits + 1, u'x'));
    EXPECT_TRUE(Banner().IsQueueEmpty());
    Currency(5, std::u16string(HN::kTextUnits, u'x'));
    EXPECT_FALSE(Banner().IsQueueEmpty());
}

TEST_F(HUDNotificationTest, AResetHidesEverythingAndForgetsTheQueue)
{
    Make();
    for (int i = 0; i < 4; ++i)
        Currency(10, u"+10");
    // Twelve frames of 0.05 bring the banner 0.6 into its run, and the assertion below makes sure
    // the reset hits one that is showing.
    for (int i = 0; i < 12; ++i)
        Run(mBanner, kDt);
    ASSERT_TRUE(Banner().GetRoot().IsVisible());
    Tell(mBanner, HN::kMsgReset);
    // If the reset had left lines in the queue, this frame would start the next one and the state
    // would no longer be kNoState.
    Run(mBanner, kDt);
    EXPECT_EQ(CurrentState(mBanner), HN::kNoState);
    EXPECT_TRUE(Banner().IsQueueEmpty());
    EXPECT_FALSE(Banner().GetRoot().IsVisible());
    EXPECT_FALSE(Banner().GetEmblem().IsVisible());
    for (uint32_t slot = 0; slot < HN::kListLines; ++slot)
        EXPECT_FALSE(Banner().GetListLine(slot).IsVisible());
    // Every buffer is free again: ten more fit.
    for (int i = 0; i < 10; ++i)
        Objective();
    EXPECT_TRUE(Banner().IsQueueFull());
}

} // namespace

} // namespace HUDNotificationTest_cpp
