// The combat streak and the fight's start and end: the rise with each hit
// (capped, only from 0 to 1 on immune or shielded targets), the half-sine
// decay, the HUD records, the end-of-fight reward, the enemies still alive,
// the streak-decrement interval table and a scripted fight through them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLParamBlock.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/BaseVantor/PC/VantorCombatWebRush.h"
#include "Gamelogic/Common/HUD/HUDManager.h"
#include "VantorCombatAnimFixture.h"
#include "VantorCombatFixture.h"

namespace VantorCombatStreakTest_cpp {

namespace {

// Drives the hero's combat component through hits, decay, HUD updates and the end of a fight, and
// checks both the streak values and the messages posted on the way. A counted hit raises the
// streak and the fight's maximum; allowing the decrement then starts a decay from the streak
// reached, which each update call advances by one frame time. The fixtures fix that frame time at
// one second, so one update is one second of decay. They also swap the static HUD entry for a fake
// handle, so that HUD posts can be picked out by target, and put the old one back afterwards. The
// last fixture supplies a hand-built parameter block, so that increment, decay rate and timer
// intervals come from data instead of the defaults.
constexpr float kfDelta = 1.0f;
constexpr GameObjHandle kCombatHUD = 0x70000010u;

class VantorCombatStreakTest : public VantorCombatFixture {
protected:
    void SetUp() override
    {
        VantorCombatFixture::SetUp();
        // Installed after the base set-up so that it replaces whatever that put there. The golden
        // decay values hold only for a step of exactly one second.
        gpAPIEngine->GetDeltaTime = [](DeltaTypes_e) { return kfDelta; };
        mSavedHUD = HUDManager::smHudData[VC::kCombatHUDEntry].object;
        HUDManager::smHudData[VC::kCombatHUDEntry].object = kCombatHUD;
        // The flag is static and outlives a test. CheckEndCombat acts differently while it is set,
        // so each test has to start with it cleared.
        PlayerData::smPlayerInfo.mbCombatStarted = 0;
    }
    void TearDown() override
    {
        HUDManager::smHudData[VC::kCombatHUDEntry].object = mSavedHUD;
        VantorCombatFixture::TearDown();
    }

    // Returns a reference, so tests both read the streak and assign a starting value without going
    // through a hit.
    float& Streak() { return Combat().GetCombatHelper().mfCombatStreak; }

    // The payloads of the posts of id to target.
    std::vector<std::vector<uint8_t>> Posts(uint32_t id, GameObjHandle target) const
    {
        // Payloads are copied in posting order, so the result stays valid after a later
        // mPosted.clear().
        std::vector<std::vector<uint8_t>> found;
        for (const Posted& posted : mPosted)
            if (posted.muiId == id && posted.mhTarget == target)
                found.push_back(posted.mBytes);
        return found;
    }
    // Reads a payload as a T. A wrong size fails the expectation but does not stop the test, so
    // the copy is limited to the smaller of the two sizes and the rest of the value stays zero.
    template <class T>
    static T As(const std::vector<uint8_t>& bytes)
    {
        T value{};
        EXPECT_EQ(bytes.size(), sizeof(T));
        std::memcpy(&value, bytes.data(), std::min(bytes.size(), sizeof(T)));
        return value;
    }

    GameObjHandle mSavedHUD = kNoGameObjHandle;
};

TEST_F(VantorCombatStreakTest, DecayFollowsTheHalfSineFromThePeakAndStopsWhenTheTargetRoundsToZero)
{
    Enemy& enemy = *mEnemies[0];
    // The stun-clearing messages go to the candidates, so without this entry the count below would
    // stay 0 even at the end of the decay.
    Combat().GetCandidates().PushBack({enemy.Handle(), 0.0f});
    Streak() = 20.0f;
    // Starting the decay does not also count a hit, although the second argument is true: the
    // first golden value is 10 + 10 sin(1.85) = 19.6128, which belongs to a peak of 20, not 21.
    Combat().AllowCombatStreakDecrementOverTime(true, true);
    ASSERT_TRUE(Combat().IsStreakDecayAllowed());
    // peak/2 + peak/2 sin(1.6 + 0.25 t), one value per second.
    const float golden[] = {19.6128f, 18.6321f, 17.1147f, 15.1550f, 12.8748f, 10.4158f,
                            7.9310f,  5.5748f,  3.4937f,  1.8172f,  0.6495f,  0.0631f};
    for (size_t second = 0; second < std::size(golden); ++second) {
        // Dropping the earlier posts makes the count below that of this second alone. The clearing
        // is expected twice, at 0.6495 and at 0.0631. The first of these rounds to 1, which is why
        // the decay is still allowed for the twelfth step.
        mPosted.clear();
        EXPECT_TRUE(Combat().IsStreakDecayAllowed()) << second + 1;
        Combat().UpdateCombatStreakDecrementOverTime();
        EXPECT_NEAR(Streak(), golden[second], 1e-3f) << second + 1;
        // The stun of the candidates is cleared once the target is at most 1.
        EXPECT_EQ(PostedCount(VC::kMsgClearStun, enemy.Handle()), golden[second] <= 1.0f ? 1u : 0u) << second + 1;
    }
    // 0.0631 rounds to 0: the decay stopped, the streak stays.
    EXPECT_FALSE(Combat().IsStreakDecayAllowed());
    // One more update after the stop must leave the streak alone; it is not snapped to 0 either.
    Combat().UpdateCombatStreakDecrementOverTime();
    EXPECT_NEAR(Streak(), 0.0631f, 1e-3f);
}

TEST_F(VantorCombatStreakTest, HitsRaiseTheStreakExceptOnImmuneOrShieldedTargets)
{
    Enemy& enemy = *mEnemies[0];
    Combat().SetMainTarget(enemy.Handle());
    struct Case {
        const char* name;
        uint8_t immune;
        uint8_t forceField;
        float before;
        float after;
        // Expected highest streak of the fight. It stays 0 in the immune and force field rows,
        // even where the streak itself goes from 0 to 1.
        float fightMax;
    };
    const Case cases[] = {
        {"plain from 0", 0, 0, 0.0f, 1.0f, 1.0f},           {"plain from 3", 0, 0, 3.0f, 4.0f, 4.0f},
        {"plain at the cap", 0, 0, 999.0f, 999.0f, 999.0f}, {"immune from 0", 1, 0, 0.0f, 1.0f, 0.0f},
        {"immune from 3", 1, 0, 3.0f, 3.0f, 0.0f},          {"force field from 0", 0, 1, 0.0f, 1.0f, 0.0f},
        {"force field from 3", 0, 1, 3.0f, 3.0f, 0.0f},
    };
    for (const Case& c : cases) {
        enemy.mucImmune = c.immune;
        enemy.mucForceField = c.forceField;
        Streak() = c.before;
        // Resets the fight's maximum between rows. Without it the 999 from the cap row would still
        // be there in the immune rows, which expect 0.
        Combat().HandleEndOfCombatMaxStreak();
        // With false as the first argument the call counts a hit and leaves the decay off; the
        // second argument says whether the hit counts at all.
        Combat().AllowCombatStreakDecrementOverTime(false, true);
        EXPECT_FLOAT_EQ(Streak(), c.after) << c.name;
        EXPECT_FLOAT_EQ(Combat().GetFightMaxStreak(), c.fightMax) << c.name;
        EXPECT_FALSE(Combat().IsStreakDecayAllowed()) << c.name;
    }
    // Without counting the hit nothing moves.
    enemy.mucImmune = enemy.mucForceField = 0;
    Streak() = 3.0f;
    Combat().AllowCombatStreakDecrementOverTime(false, false);
    EXPECT_FLOAT_EQ(Streak(), 3.0f);
}

TEST_F(VantorCombatStreakTest, FightStartTurnsTheGaugeHUDOnOnceAndTheHUDGetsTheStreak)
{
    Combat().NotifyCombatStarted();
    Combat().NotifyCombatStarted();
    const auto gauge = Posts(VC::kMsgActivateCombatGauge, kCombatHUD);
    // Two start notifications must give a single post. The assertion is fatal because the next
    // line indexes the first element.
    ASSERT_EQ(gauge.size(), 1u);
    EXPECT_EQ(As<uint8_t>(gauge[0]), 1u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbCombatStarted, 1u);

    Streak() = 7.9f;
    Combat().UpdateCombatStreakHUD();
    const auto hud = Posts(VC::kMsgStreakHUD, kCombatHUD);
    ASSERT_EQ(hud.size(), 1u);
    const auto record = As<VC::StreakHUD_MsgData>(hud[0]);
    // The streak is a float but the HUD record holds a whole number, cut off rather than rounded:
    // 7.9 is sent as 7.
    EXPECT_EQ(record.muiStreak, 7u);
    // No combat parameters: the threshold of every tier is 25.
    EXPECT_EQ(record.muiThreshold, 25u);

    // Combat over turns it off again.
    mPosted.clear();
    AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgCombatOver, nullptr); });
    const auto off = Posts(VC::kMsgActivateCombatGauge, kCombatHUD);
    ASSERT_EQ(off.size(), 1u);
    EXPECT_EQ(As<uint8_t>(off[0]), 0u);
    EXPECT_EQ(PlayerData::smPlayerInfo.mbCombatStarted, 0u);
}

TEST_F(VantorCombatStreakTest, TheFightRewardNeedsAHighestStreakOfFive)
{
    Combat().SetMainTarget(mEnemies[0]->Handle());
    const struct {
        float highest;
        size_t posts;
    } cases[] = {{4.9f, 0}, {5.0f, 1}, {12.7f, 1}};
    for (const auto& c : cases) {
        mPosted.clear();
        // The maximum can't be set directly, so the streak starts one below the wanted value and
        // the counted hit adds the default increment of 1: 3.9 becomes 4.9, just short of the
        // reward.
        Streak() = c.highest - 1.0f;
        Combat().AllowCombatStreakDecrementOverTime(false, true);
        ASSERT_FLOAT_EQ(Combat().GetFightMaxStreak(), c.highest);
        // The end of combat outside a fight reports and starts its timer.
        Combat().CheckEndCombat(true, false, false);
        const auto rewards = Posts(VC::kMsgMaxStreakReward, kCurrency);
        ASSERT_EQ(rewards.size(), c.posts) << c.highest;
        if (c.posts != 0) {
            // The reward carries the whole part of the highest streak, so 12.7 is reported as 12.
            EXPECT_EQ(As<uint32_t>(rewards[0]), static_cast<uint32_t>(c.highest));
        }
        // The maximum is cleared even when it was too low for a reward, so a fight that ends at
        // 4.9 leaves nothing over for the next.
        EXPECT_FLOAT_EQ(Combat().GetFightMaxStreak(), 0.0f);
        EXPECT_TRUE(Running(Combat().GetTimer(VC::TIMER_END_OF_COMBAT)));
    }
    // In a fight, CheckEndCombat(true, ...) does nothing.
    Streak() = 9.0f;
    // The counted hit takes the streak from 9 to 10. That maximum is high enough for a reward, so
    // the missing post below is due to the running fight alone, and the 10 must survive the call.
    Combat().AllowCombatStreakDecrementOverTime(false, true);
    PlayerData::smPlayerInfo.mbCombatStarted = 1;
    mPosted.clear();
    Combat().CheckEndCombat(true, false, false);
    EXPECT_TRUE(Posts(VC::kMsgMaxStreakReward, kCurrency).empty());
    EXPECT_FLOAT_EQ(Combat().GetFightMaxStreak(), 10.0f);
}

TEST_F(VantorCombatStreakTest, EnemiesAliveCountsTheNearOnesAndThoseFlaggedInCombat)
{
    // A reference to the static table itself, so clearing it and changing a state below act
    // directly on what CheckEnemiesAlive looks at.
    auto& table = CombatTableManager::smEnemiesArray;
    // Three enemies within 25 (and in combat).
    EXPECT_TRUE(Combat().CheckEnemiesAlive(3));
    EXPECT_FALSE(Combat().CheckEnemiesAlive(0));
    EXPECT_FALSE(Combat().CheckEnemiesAlive(1));
    // One far enemy flagged in combat still counts.
    table.Clear();
    AddEnemy(BXVector3(0.0f, 0.0f, 100.0f));
    EXPECT_FALSE(Combat().CheckEnemiesAlive(0));
    EXPECT_TRUE(Combat().CheckEnemiesAlive(1));
    // Not in combat and far: the area is clear.
    table[0].muiState = CombatTableManager::kStateTargetable;
    // Distance 100 is beyond the range of 25 and the combat flag is gone, so neither condition
    // counts this enemy, although it is still in the table.
    EXPECT_TRUE(Combat().CheckEnemiesAlive(0));
}

// A fight scripted in the rig: the first move turns the gauge HUD on, six
// hits raise the streak, the streak timer's expiry starts the decay, and
// combat over with nobody left reports the highest streak and fires the
// area-clear list.
class VantorCombatScriptedFightTest : public VantorCombatAnimFixture {
protected:
    void SetUp() override
    {
        VantorCombatAnimFixture::SetUp();
        gpAPIEngine->GetDeltaTime = [](DeltaTypes_e) { return kfDelta; };
        mSavedHUD = HUDManager::smHudData[VC::kCombatHUDEntry].object;
        HUDManager::smHudData[VC::kCombatHUDEntry].object = kCombatHUD;
        PlayerData::smPlayerInfo.mbCombatStarted = 0;
        GLAPIGameObj::AddGroupMask(Target().Handle(), nullptr, HitData::kGroupCanBeHit);
    }
    void TearDown() override
    {
        HUDManager::smHudData[VC::kCombatHUDEntry].object = mSavedHUD;
        VantorCombatAnimFixture::TearDown();
    }
    // Feeds one animation event to the combat code as the hero and returns the handler's result.
    // The event points to the parameter block, and the block is set from args; all three are
    // locals, so they are valid only until the handler returns.
    uint32_t PostEvent(uint32_t id)
    {
        const std::vector<uint32_t> args = {32, 0, 1, 1, 7, 0, 0, 0};
        GLParamBlock block;
        block.SetParamBlock(reinterpret_cast<const BaseArgs*>(args.data()));
        AnimEvent_MsgData event{0, id, 0, &block, 0.0f};
        uint32_t result = 0;
        AsHero([&](Vantor&) { result = Combat().HandlePostAnimEvent(&event); });
        return result;
    }
    std::vector<uint32_t> Words(uint32_t id, GameObjHandle target) const
    {
        std::vector<uint32_t> words;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != id || posted.mhTarget != target)
                continue;
            // Starts at zero because a payload may be shorter than a word: the gauge message is
            // one byte, and its 1 must read as 1 without stray upper bytes.
            uint32_t word = 0;
            std::memcpy(&word, posted.mBytes.data(), std::min(posted.mBytes.size(), sizeof(word)));
            words.push_back(word);
        }
        return words;
    }

    GameObjHandle mSavedHUD = kNoGameObjHandle;
};

TEST_F(VantorCombatScriptedFightTest, GaugeStreakDecayAndTheEndOfTheFight)
{
    constexpr uint32_t kHitEvent = 0xF73F4ECC;
    constexpr uint32_t kResetCollisionsEvent = 0xC2BEBE16;
    constexpr uint32_t kHits = 6;
    StartMove(3, 100, 4);
    EXPECT_EQ(Words(VC::kMsgActivateCombatGauge, kCombatHUD), std::vector<uint32_t>{1});
    EXPECT_EQ(PlayerData::smPlayerInfo.mbCombatStarted, 1u);
    for (uint32_t hit = 1; hit <= kHits; ++hit) {
        // Each round sends the reset before the hit, and the streak must then equal the round
        // number, from 1 up to 6.
        EXPECT_EQ(PostEvent(kResetCollisionsEvent), 1u);
        EXPECT_EQ(PostEvent(kHitEvent), 1u);
        EXPECT_FLOAT_EQ(Combat().GetCombatHelper().mfCombatStreak, static_cast<float>(hit));
    }
    EXPECT_FALSE(Combat().IsStreakDecayAllowed());

    // The streak timer expires: the decay runs down the half sine from the
    // peak of six, one step a second.
    GOTimer::Message expired{Combat().GetTimer(VC::TIMER_STREAK_DECREMENT), VC::TIMER_STREAK_DECREMENT, 1.0f, 0, 0};
    AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgTimer, &expired); });
    EXPECT_EQ(expired.reply, 1u);
    ASSERT_TRUE(Combat().IsStreakDecayAllowed());
    // From 3 + 3 sin(1.6 + 0.25 t): the first second gives 3 + 3 sin(1.85) = 5.8838.
    const float golden[] = {5.8838f, 5.5896f, 5.1344f, 4.5465f};
    for (const float value : golden) {
        Combat().UpdateCombatStreakDecrementOverTime();
        EXPECT_NEAR(Combat().GetCombatHelper().mfCombatStreak, value, 1e-3f);
    }

    // Back on foot, the last enemies gone: combat over.
    SwitchTo(&mpHero->GetGroundMove());
    // With the table empty no enemy counts as alive, which the area-clear list at the end depends
    // on.
    CombatTableManager::smEnemiesArray.Clear();
    // Removes the gauge message of the fight's start; otherwise the list below would hold 1 and 0
    // instead of only 0.
    mPosted.clear();
    AsHero([&](Vantor&) { Combat().HandleMessage(VC::kMsgCombatOver, nullptr); });
    EXPECT_EQ(Words(VC::kMsgActivateCombatGauge, kCombatHUD), std::vector<uint32_t>{0});
    // The reward is the fight's highest streak, 6, not the 4.5465 to which the streak has decayed
    // by now.
    EXPECT_EQ(Words(VC::kMsgMaxStreakReward, kCurrency), std::vector<uint32_t>{kHits});
    EXPECT_EQ(PlayerData::smPlayerInfo.mbCombatStarted, 0u);
    const auto& lists = Combat().GetFiredActionLists();
    // Guards the unsigned-looking index arithmetic below. Only the last two entries are checked,
    // as starting the move may have fired other lists before them; their order matters, combat
    // over first and area clear second.
    ASSERT_GE(lists.GetCount(), 2u);
    EXPECT_EQ(lists[lists.GetCount() - 2], VC::ACTIONS_COMBAT_OVER);
    EXPECT_EQ(lists[lists.GetCount() - 1], VC::ACTIONS_AREA_CLEAR);
    EXPECT_TRUE(Running(Combat().GetTimer(VC::TIMER_END_OF_COMBAT)));
}

// Combat parameters with an interval table.
class VantorCombatStreakIntervalTest : public VantorCombatStreakTest {
protected:
    // Copies the float's bit pattern into a word, since the parameter block is built as an array
    // of words. A plain conversion would store 2 for 2.0f instead of its representation.
    static uint32_t Bits(float f)
    {
        uint32_t word;
        std::memcpy(&word, &f, sizeof(word));
        return word;
    }
    void AddBlocks() override
    {
        // {threshold, interval}: 0 -> 2.0, 5 -> 1.5, 5 -> 1.25 (the later
        // wins the tie), 10 -> 0.5, -1 (never) -> 9.0.
        const uint32_t records[][2] = {
            {0, Bits(2.0f)}, {5, Bits(1.5f)}, {5, Bits(1.25f)}, {10, Bits(0.5f)}, {0xFFFFFFFFu, Bits(9.0f)}};
        // The records begin behind a header of 16 words, at byte 64.
        constexpr uint32_t kFirstRecordWord = 16;
        std::vector<uint32_t> block(kFirstRecordWord, 0);
        block[1] = CombatHelper::kCombatParamsName;
        block[2] = 1;
        // The parameter constants are byte offsets, hence the division by 4 to index words.
        block[VC::kParamsStreakIncrement / 4] = Bits(2.0f);
        block[VC::kParamsStreakDecayRate / 4] = Bits(0.5f);
        // The table's offset counts from the interval field itself, not from the start of the
        // block. It goes into the low 16 bits of the descriptor and the record count, 5, into the
        // high 16.
        const uint32_t offset = kFirstRecordWord * 4 - VC::kParamsStreakIntervals;
        block[VC::kParamsStreakIntervals / 4] = offset | static_cast<uint32_t>(std::size(records)) << 16;
        // The web rush's cost word of the same block stands beside the table.
        block[VantorCombatWebRush::kCostOffset / 4] = VantorCombatWebRush::kDefaultCost;
        for (const auto& record : records)
            block.insert(block.end(), {record[0], record[1]});
        // Written last because the size includes the appended records: 16 header words and 5
        // records of 2 words make 26 words, or 104 bytes.
        block[0] = static_cast<uint32_t>(block.size() * 4);
        mBlocks[CombatHelper::kCombatParamsName] = block;
    }
};

TEST_F(VantorCombatStreakIntervalTest, IntervalIsThatOfTheLargestThresholdNotAboveTheStreak)
{
    // The values sit on both sides of each threshold: 4.9 still takes the interval of 0, while 5.0
    // already takes that of 5. At 500 the result stays 0.5, so the -1 record is not taken for a
    // match.
    const struct {
        float streak;
        float interval;
    } cases[] = {{0.0f, 2.0f}, {4.9f, 2.0f}, {5.0f, 1.25f}, {9.9f, 1.25f}, {10.0f, 0.5f}, {500.0f, 0.5f}};
    for (const auto& c : cases) {
        Streak() = c.streak;
        EXPECT_FLOAT_EQ(Combat().DetermineAppropriateTimerInterval(), c.interval) << c.streak;
    }
}

TEST_F(VantorCombatStreakIntervalTest, IncrementAndDecayRateComeFromTheCombatParameters)
{
    Combat().SetMainTarget(mEnemies[0]->Handle());
    Streak() = 3.0f;
    Combat().AllowCombatStreakDecrementOverTime(false, true);
    // 3 plus the block's increment of 2, where the default would give 4. This 5 is the peak of the
    // decay started next.
    EXPECT_FLOAT_EQ(Streak(), 5.0f);
    Combat().AllowCombatStreakDecrementOverTime(true, true);
    Combat().UpdateCombatStreakDecrementOverTime();
    // 2.5 + 2.5 sin(1.6 + 0.5 x 1).
    EXPECT_NEAR(Streak(), 2.5f + 2.5f * std::sin(2.1f), 1e-4f);
}

TEST_F(VantorCombatStreakTest, WithoutCombatParametersTheIntervalIsOneSecond)
{
    // A streak of 30 would take 0.5 from the interval table; this test uses the fixture without
    // one, so the fallback of 1.0 applies.
    Streak() = 30.0f;
    EXPECT_FLOAT_EQ(Combat().DetermineAppropriateTimerInterval(), 1.0f);
}

} // namespace

} // namespace VantorCombatStreakTest_cpp
