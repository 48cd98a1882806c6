// The Saurian: what it reads from its blocks and its animation table, the
// phase-1 events, the hit on the hero with its cap, the carry's ratios, the
// zones of phase 3, the resume at the phase-3 checkpoint and the flow from
// phase 1 to phase 3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Gamelogic/BossesEnemy/Saurian/AnimMoveRatio.h"
#include "SaurianRig.h"

namespace SaurianTest_cpp {

namespace {

using namespace saurianrig;

class SaurianTest : public SaurianRig {};

TEST(SaurianRules, TheHitOnTheHeroNeverTakesHisLastPoint)
{
    // The damage dealt is the smaller of the damage and health - 1: 5 on 3 deals 2, and 10 on 10
    // deals 9. Health is unsigned, so 0 needs its own answer; subtracting 1 from it would wrap
    // round to a huge value.
    struct Case {
        int32_t damage;
        uint32_t health;
        int32_t dealt;
    } const cases[] = {{5, 3, 2}, {5, 1, 0}, {5, 0, 0}, {2, 10, 2}, {9, 10, 9}, {10, 10, 9}};
    for (const Case& c : cases)
        EXPECT_EQ(S::CapHeroDamage(c.damage, c.health), c.dealt) << c.damage << " on " << c.health;
}

TEST(SaurianRules, ChannelRatiosStayFiniteAndWithinOne)
{
    // A moving axis gives (value - first) / (last - first), so 1 on the way from 0 to 2 is 0.5 and
    // the progress of 0.9 is ignored. The range of about 0.0000005 shows that flat means nearly
    // equal, not just equal: dividing there would give 0 in place of 0.6. Values of 5 and -1 give
    // 2.5 and -0.5, which are clamped to 1 and 0.
    struct Case {
        float value, first, last, progress, ratio;
    } const cases[] = {
        {1.0f, 0.0f, 2.0f, 0.9f, 0.5f},                                       // moving axis: the channel's own ratio
        {3.0f, 3.0f, 3.0f, 0.25f, 0.25f},                                     // flat axis: the time progress
        {3.0f, 3.0f, 3.0000005f, 0.6f, 0.6f}, {5.0f, 0.0f, 2.0f, 0.3f, 1.0f}, // overshoot clamped
        {-1.0f, 0.0f, 2.0f, 0.3f, 0.0f},
    };
    for (const Case& c : cases) {
        const float ratio = AnimMoveRatio::Channel(c.value, c.first, c.last, c.progress);
        EXPECT_TRUE(std::isfinite(ratio));
        EXPECT_NEAR(ratio, c.ratio, 1e-6f);
    }
    // A length of zero counts as finished, whatever the time, and avoids a division by zero. With
    // a real length the result is time / length, capped at one: 1 / 4 is 0.25, and 5 / 4 becomes
    // 1.
    EXPECT_EQ(AnimMoveRatio::Progress(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(AnimMoveRatio::Progress(0.0f, 0.0f), 1.0f);
    EXPECT_EQ(AnimMoveRatio::Progress(1.0f, 4.0f), 0.25f);
    EXPECT_EQ(AnimMoveRatio::Progress(5.0f, 4.0f), 1.0f);
}

TEST(SaurianRules, AButtonIndexPastTheTableUsesTheFirstButton)
{
    // Indices 0 to 3 are inside the table. 4 is the first one past it and 0xFFFFFFFF the largest
    // possible; both give the same value as index 0.
    EXPECT_EQ(S::MashInput(0), 79);
    EXPECT_EQ(S::MashInput(3), 81);
    EXPECT_EQ(S::MashInput(4), 79);
    EXPECT_EQ(S::MashInput(0xFFFFFFFFu), 79);
}

TEST_F(SaurianTest, TheAnimationTableStopsAtItsListOrAtItsSize)
{
    // The resource lists 150 animations, more than the Saurian has room for, so its own size is
    // the limit: index 142 is the last one filled and 143 answers with no resource.
    GOGameObj* object = Ready(150);
    const S& boss = Boss(object);
    EXPECT_EQ(boss.GetAnimCount(), S::kAnimTableCount);
    EXPECT_EQ(boss.GetAnim(0), AnimName(0));
    EXPECT_EQ(boss.GetAnim(142), AnimName(142));
    EXPECT_EQ(boss.GetAnimChannel(41), 0x100u + 41);
    EXPECT_EQ(boss.GetAnim(143), kNoResourceHandle);
    ASSERT_NE(boss.GetBlock(S::BLOCK_PHASE1), nullptr);
    ASSERT_NE(boss.GetBlock(S::BLOCK_PHASE3), nullptr);
    // The block holds only a name; this shows that it was resolved to the handle Ready bound to
    // it.
    EXPECT_EQ(boss.GetPhase3Checkpoint(), mpCheckpoint->GetHandle());
}

TEST_F(SaurianTest, AShortTableLeavesTheRestWithoutAnimation)
{
    // Here the list is the shorter side. Index 9 is its last entry; 10 and 41 lie inside the
    // Saurian's own table but past the list, so they must read as no resource and not as leftover
    // data.
    GOGameObj* object = Ready(10);
    const S& boss = Boss(object);
    EXPECT_EQ(boss.GetAnimCount(), 10u);
    EXPECT_EQ(boss.GetAnim(9), AnimName(9));
    EXPECT_EQ(boss.GetAnim(10), kNoResourceHandle);
    EXPECT_EQ(boss.GetAnim(41), kNoResourceHandle);
}

TEST_F(SaurianTest, AHitNeverLeavesTheSaurianAtOneHealth)
{
    GOGameObj* object = Ready();
    // 30 - 5 leaves 25 as usual. 6 - 5 would leave 1, which is raised to 2. A Saurian already at 0
    // stays at 0, so the rule does not bring it back.
    struct Case {
        uint32_t before;
        int32_t damage;
        uint32_t after;
    } const cases[] = {{30, 5, 25}, {6, 5, 2}, {0, 5, 0}};
    for (const Case& c : cases) {
        Boss(object).mHealth.muiMaximum = 100;
        Boss(object).mHealth.muiCurrent = c.before;
        HitData hit = Hit(Hero(), 0, 0, c.damage, 0);
        // The hit goes through the message queue, so the health changes only once FlushAll has
        // delivered it.
        Send(object, HitData::kMsgHit, &hit);
        FlushAll();
        EXPECT_EQ(Boss(object).mHealth.muiCurrent, c.after) << c.before << " - " << c.damage;
    }
}

TEST_F(SaurianTest, PhaseOneThrowsTwentyOnlyOnceTheDamageIsExceeded)
{
    GOGameObj* object = Ready();
    EXPECT_EQ(Boss(object).GetNextState(S::kLayerFight), static_cast<uint32_t>(S::STATE_PHASE1));
    // A health of 1 shows that entering the phase refills it; otherwise the check on the current
    // health could pass by chance.
    Boss(object).mHealth.muiCurrent = 1;
    Enter(object, S::STATE_PHASE1);
    RecordingSaurian& boss = Boss(object);
    EXPECT_EQ(boss.mHealth.muiMaximum, kPhase1Damage + S::kPhase1HealthMargin);
    EXPECT_EQ(boss.mHealth.muiCurrent, boss.mHealth.muiMaximum);

    // Exactly the phase-1 damage taken: nothing; the hero crawling: 18.
    boss.mCaught.clear();
    // The maximum is 500 plus the margin, so a health equal to the margin means exactly 500 points
    // were taken. The limit has to be passed, not just reached.
    boss.mHealth.muiCurrent = S::kPhase1HealthMargin;
    Update(object, S::STATE_PHASE1);
    EXPECT_TRUE(boss.mCaught.empty());
    PlayerData::smuiHeroStateFlags = S::kHeroOnCrawlSurface;
    Update(object, S::STATE_PHASE1);
    EXPECT_EQ(boss.mCaught, std::vector<uint32_t>({18}));

    // One point more: 20, and no 18 in the same update.
    boss.mCaught.clear();
    // Now 501 points are gone. The hero's crawl flag is still set from the step before, which
    // proves that event 20 takes the place of 18 rather than joining it.
    boss.mHealth.muiCurrent = S::kPhase1HealthMargin - 1;
    Update(object, S::STATE_PHASE1);
    EXPECT_EQ(boss.mCaught, std::vector<uint32_t>({20}));
    // The hero's flags are static, so they are cleared here or they would carry over into later
    // tests.
    PlayerData::smuiHeroStateFlags = 0;
}

TEST_F(SaurianTest, ResumingAtThePhaseThreeCheckpointStartsInPhaseThreeFacingIt)
{
    // Must come before Ready, because the start phase is picked while the Saurian is being set up.
    GameManager::smuiCheckpointIndex = S::kPhase3Checkpoint;
    GOGameObj* object = Ready();
    EXPECT_EQ(Boss(object).GetNextState(S::kLayerFight), static_cast<uint32_t>(S::STATE_PHASE3));
    BUVector3 front, pos;
    GLAPIGameObj::GetPos(object->GetHandle(), nullptr, nullptr, nullptr, &front, &pos);
    // The checkpoint is at z = 10 facing +z, so the Saurian stands kfResumeDistance in front of it
    // and looks back along -z.
    EXPECT_NEAR(pos.z, 10.0f + S::kfResumeDistance, 1e-4f);
    EXPECT_NEAR(front.z, -1.0f, 1e-4f);
}

TEST_F(SaurianTest, PhaseThreeZonesActOncePerVisitAndTheTimerThrowsTwenty)
{
    GOGameObj* object = Ready();
    Enter(object, S::STATE_PHASE3);
    RecordingSaurian& boss = Boss(object);
    boss.mCaught.clear();
    const GameObjHandle hero = Hero();

    // The first update throws 20 at once.
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.mCaught, std::vector<uint32_t>({20}));
    // The timer restarts somewhere between the delay and the delay plus its spread. The lower
    // bound is one frame less, to allow for an update that has already counted down.
    EXPECT_GE(boss.GetAttackTimer(), S::kfAttackDelay - kFrame);
    EXPECT_LE(boss.GetAttackTimer(), S::kfAttackDelay + S::kfAttackDelaySpread);

    // The hero stands in both zones for two updates. Each zone's flag is set and stays set, which
    // marks the visit as already dealt with.
    sInZone = {{mpDeathZone->GetHandle(), hero}, {mpStagedZone->GetHandle(), hero}};
    Update(object, S::STATE_PHASE3);
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.GetZoneFlags() & S::kZoneFallDeathKilled, S::kZoneFallDeathKilled);
    EXPECT_EQ(boss.GetZoneFlags() & S::kZoneStagedFallHanded, S::kZoneStagedFallHanded);
    sInZone.clear();
    Update(object, S::STATE_PHASE3);
    // With the hero outside, the flags are cleared, so a later visit can act again.
    EXPECT_EQ(boss.GetZoneFlags(), 0);

    // A hero in a state that forbids the staged fall does not get it.
    PlayerData::smuiHeroStateFlags = 0x20;
    sInZone = {{mpStagedZone->GetHandle(), hero}};
    Update(object, S::STATE_PHASE3);
    EXPECT_EQ(boss.GetZoneFlags() & S::kZoneStagedFallHanded, 0);
    PlayerData::smuiHeroStateFlags = 0;
}

static std::string Where(const char* who, GameObjHandle object)
{
    // Two decimals keep tiny rounding differences out of the trace, which is compared as exact
    // text.
    BUVector3 pos;
    GLAPIGameObj::GetPos(object, nullptr, nullptr, nullptr, nullptr, &pos);
    char line[96];
    std::snprintf(line, sizeof line, "%s at %.2f %.2f %.2f", who, pos.x, pos.y, pos.z);
    return line;
}

// The fight from the end of phase 1 to phase 3, as the runtime would run it,
// written down as one trace: states, the messages the hero and the
// checkpoint get, and where both characters stand. The hero's transition
// animation has no length here, so the carry ends on its first step, with
// both characters at the checkpoint.
TEST_F(SaurianTest, PhaseFlowFromPhaseOneToPhaseThree)
{
    GOGameObj* object = Ready();
    RecordingSaurian& boss = Boss(object);
    std::vector<std::string> trace;
    const auto note = [&](const std::string& line) { trace.push_back(line); };
    // Empties the log and keeps only lines about the hero or the checkpoint. The spaces round the
    // names make them match as whole words.
    const auto messages = [&] {
        for (const std::string& line : TakeLogicLog())
            if (line.find(" hero ") != std::string::npos || line.find(" checkpoint ") != std::string::npos)
                note(line);
    };
    const auto state = [&] { note("next " + std::to_string(boss.GetNextState(S::kLayerFight))); };
    const BUVector3 up(0.0f, 1.0f, 0.0f), at(0.0f, 0.0f, 1.0f);
    const auto put = [&](GameObjHandle who, float x, float z) {
        const BUVector3 where(x, 0.0f, z);
        GLAPIGameObj::SetPos(who, nullptr, &up, &at, &where);
    };

    TakeLogicLog();
    Enter(object, S::STATE_PHASE1);
    messages();
    boss.mCaught.clear();
    boss.mHealth.muiCurrent = S::kPhase1HealthMargin - 1;
    Update(object, S::STATE_PHASE1);
    // Anything but exactly one event is written as 0, so both a missing and an extra event break
    // the comparison.
    note("caught " + std::to_string(boss.mCaught.size() == 1 ? boss.mCaught[0] : 0));
    Run(object, [](RecordingSaurian& saurian) { saurian.GotoPhase2(); });
    state();

    // With the hero at x = 5 the update leaves phase 2 in place (next 5). At x = 1.5 it asks for
    // the move to phase 3 (next 6).
    put(Hero(), 5.0f, 0.0f);
    Enter(object, S::STATE_PHASE2);
    Update(object, S::STATE_PHASE2);
    state();
    put(Hero(), 1.5f, 0.0f);
    Update(object, S::STATE_PHASE2);
    state();

    // Drops what the phase-2 updates logged, so the next line in the trace comes from entering the
    // carry.
    TakeLogicLog();
    Enter(object, S::STATE_PHASE2TO3);
    messages();
    for (int step = 0; step < 4; ++step) {
        Update(object, S::STATE_PHASE2TO3);
        note(Where("saurian", object->GetHandle()));
        note(Where("hero", Hero()));
    }
    // Earlier log lines are dropped before the flush, so what follows is the result of delivering
    // the queued end of the carry: the checkpoint's message, one event 20 and state 7.
    TakeLogicLog();
    boss.mCaught.clear();
    FlushAll();
    messages();
    note("caught " + std::to_string(boss.mCaught.size() == 1 ? boss.mCaught[0] : 0));
    state();

    // The whole trace is compared at once, so the order of the steps is tested as well as their
    // content.
    const std::vector<std::string> golden = {
        "Message hero " + std::to_string(0x2FCDE961u),
        "caught 20",
        "next 5",
        "next 5",
        "next 6",
        "Message hero " + std::to_string(0x2F65B15Cu),
        "saurian at 0.00 0.00 0.00",
        "hero at 1.50 0.00 0.00",
        "saurian at 0.00 0.00 0.00",
        "hero at 1.50 0.00 0.00",
        "saurian at 0.00 0.00 10.00",
        "hero at 0.00 0.00 10.00",
        "saurian at 0.00 0.00 10.00", // one more update before the end is handled: nothing more
        "hero at 0.00 0.00 10.00",
        "Message checkpoint " + std::to_string(0xD223C55Eu),
        "caught 20",
        "next 7",
    };
    EXPECT_EQ(trace, golden);
}

} // namespace
} // namespace SaurianTest_cpp
