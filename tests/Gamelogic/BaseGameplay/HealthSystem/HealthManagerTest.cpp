/*
 * Tests the manager that holds the hero's health, driving it with messages and timed frames.
 * Damage, heals and refills change the value at once, while a frame moves the regeneration delay,
 * the dizzy time and the invincibility windows on, and reports a changed health level to the hero
 * and in a posted event. These values are static on the manager class, so the damage and
 * regeneration loops build a fresh manager for each case and terminate it afterwards. Argument
 * blocks and action lists are laid out by hand as 32-bit fields joined by offsets.
 */
#include "Gamelogic/BaseGameplay/HealthSystem/HealthManager.h"

#include <gtest/gtest.h>

#include "Gamelogic/API/GLActionArgs.h"
#include "HealthSystemFixture.h"

namespace HealthManagerTest_cpp {

namespace {

using HM = HealthManager;

constexpr uint32_t kDizzyStartAction = 0xD1221;
constexpr uint32_t kDizzyEndAction = 0xD1222;

class HealthManagerTest : public HealthSystemFixture {
protected:
    void Damage(GOGameObj* manager, uint32_t amount, bool dizzy = false)
    {
        HM::InflictDamage_MsgData damage{amount, static_cast<uint8_t>(dizzy ? 1 : 0)};
        Send(manager, HM::kMsgInflictDamage, &damage);
    }

    // The dizzy block: duration, then one self-aimed action in each list.
    void StoreDizzyBlock(float duration)
    {
        // The first field sits at byte 12, and an offset counts from the field that holds it. The
        // start list is described at byte 24 with offset 8, giving 32, and the end list at byte 28
        // with offset 24, giving 52. The high half of both is the count, one action. Resizing an
        // element means reworking the offsets that cross it.
        const uint32_t self = GLActionArgs::kTargetSelf;
        StoreBlock(HM::kDizzyBlock, {0, 0, F(duration), 8 | (1u << 16), 24 | (1u << 16),
                                     // start list element at 32, its link at 48 -> 72
                                     20, 0xAC7, 1, self, 24,
                                     // end list element at 52, its link at 68 -> 84
                                     20, 0xAC7, 1, self, 16, 12, kDizzyStartAction, 1, 12, kDizzyEndAction, 1});
    }
};

TEST_F(HealthManagerTest, InitFillsHealthFromArgumentsAndJoinsTheRespawnGroup)
{
    GOGameObj* manager = HealthMgr();
    EXPECT_EQ(HM::smuiCurrentHealth, 100u);
    EXPECT_EQ(HM::smuiMaxHealth, 100u);
    EXPECT_EQ(HM::smhHealthManagerHandle, manager->GetHandle());
    // Masking with both group bits and comparing with both makes the test fail if either one is
    // missing.
    EXPECT_EQ(gpAPIGameObj->GetGroupMask(manager->GetHandle(), nullptr) & (HM::kGroupManager | HM::kGroupLevelRespawn),
              HM::kGroupManager | HM::kGroupLevelRespawn);
}

TEST_F(HealthManagerTest, DamageTakesHealthAndNeverWraps)
{
    struct Case {
        uint32_t damage;
        uint32_t health;
        bool died;
    };
    // 250 is more than the 100 available. A plain unsigned subtraction would wrap to a huge value,
    // so health has to stop at 0.
    const Case cases[] = {{30, 70, false}, {100, 0, true}, {250, 0, true}, {0, 100, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damage);
        GOGameObj* manager = HealthMgr();
        GOGameObj* stress = Manager("PlayerManager", {});
        mHeroMessages.clear();
        Damage(manager, c.damage);
        EXPECT_EQ(HM::smuiCurrentHealth, c.health);
        EXPECT_EQ(HeroGot(HM::kMsgHeroDied).size(), c.died ? 1u : 0u);
        // Only a hit that leaves health is logged as stress.
        const float logged = c.died ? 0.0f : static_cast<float>(c.damage) / 100.0f * 5.0f + 5.0f;
        // A hit of 30 logs 30 / 100 * 5 + 5 = 6.5, and a hit of 0 still logs the flat 5.
        EXPECT_FLOAT_EQ(PlayerManager::smfStressLevel, logged);
        // Both managers end before the next case builds its own. Clearing the list keeps the
        // fixture from holding terminated managers, and zeroing the static stress level stops this
        // case from leaking into the next.
        Instance(stress)->Terminate();
        Instance(manager)->Terminate();
        mManagers.clear();
        PlayerManager::smfStressLevel = 0.0f;
    }
}

TEST_F(HealthManagerTest, RegenerationWaitsForTheDelayThenGainsTruncatedSteps)
{
    // A gain is rate * ratio * dt, cut to a whole number. At rest 10 * 1 * 0.5 = 5 takes 50 to 55;
    // moving, 5 * 0.5 = 2.5 becomes 2 and gives 52. With dt 0.05 the step is 0.5, which becomes 0
    // on each frame. The lost fraction is not saved up, so health is still 50 after 3 s.
    struct Case {
        const char* name;
        int32_t still;
        int32_t moving;
        float ratio;
        float dt;
        int frames;
        // In order: the answers to the two questions that can block regeneration, the hero's
        // state, and whether the hero says it is moving. State 0x80 leaves the choice of rate to
        // that last answer.
        HeroAnswers answers;
        BUVector3 velocity;
        uint32_t expected;
    };
    const BUVector3 rest{0.0f, 0.0f, 0.0f};
    const BUVector3 run{1.0f, 0.0f, 0.0f};
    const HeroAnswers quiet;
    // Four frames of 0.5 s fill the 2 s delay; the fifth gains.
    const Case cases[] = {
        {"still", 10, 5, 1.0f, 0.5f, 5, quiet, rest, 55},
        {"four frames: still waiting", 10, 5, 1.0f, 0.5f, 4, quiet, rest, 50},
        {"two gains", 10, 5, 1.0f, 0.5f, 6, quiet, rest, 60},
        {"moving by velocity", 10, 5, 1.0f, 0.5f, 5, quiet, run, 52},
        {"moving by state 0x20", 10, 5, 1.0f, 0.5f, 5, {false, false, 0x20, true}, rest, 52},
        {"state 0x80, hero says moving", 10, 5, 1.0f, 0.5f, 5, {false, false, 0x80, true}, rest, 52},
        {"state 0x80, hero says still", 10, 5, 1.0f, 0.5f, 5, {false, false, 0x80, false}, rest, 55},
        {"first question blocks", 10, 5, 1.0f, 0.5f, 8, {true, false, 0, true}, rest, 50},
        {"second question blocks", 10, 5, 1.0f, 0.5f, 8, {false, true, 0, true}, rest, 50},
        {"rate x dt below 1", 10, 5, 1.0f, 0.05f, 60, quiet, rest, 50},
        {"ratio halves the step", 10, 5, 0.5f, 0.5f, 5, quiet, rest, 52},
        {"negative ratio gains nothing", 10, 5, -1.0f, 0.5f, 6, quiet, rest, 50},
        {"negative rate gains nothing", -10, 5, 1.0f, 0.5f, 6, quiet, rest, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mAnswers = c.answers;
        mVelocity = c.velocity;
        GOGameObj* manager = HealthMgr(HealthArgs(100, 2.0f, c.still, c.moving, 0.5f, 0.8f, 0.25f, 1.0f));
        float ratio = c.ratio;
        // Sent after construction, because construction takes the ratio from the arguments, here
        // 1.0, and would replace an earlier value.
        Send(manager, HM::kMsgSetRegenRatio, &ratio);
        // Leaves 50 of 100, since a manager at full health does not regenerate.
        Damage(manager, 50);
        for (int i = 0; i < c.frames; ++i)
            Frame(manager, c.dt);
        EXPECT_EQ(HM::smuiCurrentHealth, c.expected);
        Instance(manager)->Terminate();
        mManagers.clear();
    }
}

TEST_F(HealthManagerTest, NoRegenerationAtFullOrZeroHealth)
{
    GOGameObj* manager = HealthMgr();
    for (int i = 0; i < 10; ++i)
        Frame(manager, 0.5f);
    EXPECT_EQ(HM::smuiCurrentHealth, 100u);
    Damage(manager, 100);
    for (int i = 0; i < 10; ++i)
        Frame(manager, 0.5f);
    EXPECT_EQ(HM::smuiCurrentHealth, 0u);
    // The hero is not even asked at full or zero health. The recorded messages were never cleared,
    // so this covers both halves of the test.
    EXPECT_TRUE(HeroGot(HM::kMsgHeroAskBlocksRegen).empty());
}

TEST_F(HealthManagerTest, LevelChangesTellTheHeroAndPostTheEvent)
{
    GOGameObj* manager = HealthMgr();
    // Health runs 100, 70, 45, 20, 50, 70, 100. The fifth step lands on exactly 0.5 and still
    // counts as weak, so the weak threshold itself belongs to the weak level.
    struct Step {
        int change; // negative: damage, positive: heal
        uint32_t message;
        // 1 when health rose into the level, 0 when it fell into it.
        int healthier; // -1: no payload
        uint32_t level;
    };
    // Thresholds: near death 0.25, weak 0.5, strong 0.8.
    const Step steps[] = {
        {0, HM::kMsgHeroNormal, -1, 3},     {-30, HM::kMsgHeroStrong, 0, 2}, {-25, HM::kMsgHeroWeak, 0, 1},
        {-25, HM::kMsgHeroNearDeath, 0, 0}, {30, HM::kMsgHeroWeak, 1, 1},    {20, HM::kMsgHeroStrong, 1, 2},
        {30, HM::kMsgHeroNormal, -1, 3},
    };
    // Keeps regeneration out, so health moves only by the amounts in the steps.
    mAnswers.blocksRegen = true;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        if (s.change < 0)
            Damage(manager, static_cast<uint32_t>(-s.change));
        if (s.change > 0) {
            uint32_t amount = static_cast<uint32_t>(s.change);
            Send(manager, HM::kMsgHeal, &amount);
        }
        // Cleared after the change and before the frame, so the messages checked below must come
        // from the frame and not from the damage or heal itself.
        mHeroMessages.clear();
        mPosts.clear();
        Frame(manager, 0.1f);
        EXPECT_EQ(HeroGot(s.message), std::vector<int>{s.healthier});
        // 9 is not a level, so a query that goes unanswered cannot pass.
        uint32_t level = 9;
        Send(manager, HM::kMsgGetHealthLevel, &level);
        EXPECT_EQ(level, s.level);
        const std::vector<Message> posted = PostsOf(HealthEventManager::kMsgTriggerEvent);
        ASSERT_EQ(posted.size(), 1u);
        HealthEventManager::HealthTriggerData trigger;
        std::memcpy(&trigger, posted[0].payload.data(), sizeof(trigger));
        EXPECT_EQ(trigger.mbIgnoreIfCurrent, 1);
        // Level numbers double as event numbers, from 0 for near death to 3 for normal.
        EXPECT_EQ(trigger.muiEvent, s.level);
        // No change, nothing new.
        mPosts.clear();
        Frame(manager, 0.1f);
        EXPECT_TRUE(PostsOf(HealthEventManager::kMsgTriggerEvent).empty());
    }
}

TEST_F(HealthManagerTest, QueriesAnswerInPlace)
{
    GOGameObj* manager = HealthMgr(HealthArgs(80, 2.0f, 10, 5, 0.5f, 0.8f, 0.25f, 0.75f));
    Damage(manager, 20);
    uint32_t health = 0;
    uint32_t max = 0;
    // Starts as true so that the false expected below proves an answer was written.
    bool full = true;
    float ratio = 0.0f;
    float weak = 0.0f;
    float nearDeath = 0.0f;
    Send(manager, HM::kMsgGetHealth, &health);
    Send(manager, HM::kMsgGetMaxHealth, &max);
    Send(manager, HM::kMsgIsFull, &full);
    Send(manager, HM::kMsgGetRegenRatio, &ratio);
    Send(manager, HM::kMsgGetWeakThreshold, &weak);
    Send(manager, HM::kMsgGetNearDeathThreshold, &nearDeath);
    EXPECT_EQ(health, 60u);
    EXPECT_EQ(max, 80u);
    EXPECT_FALSE(full);
    EXPECT_FLOAT_EQ(ratio, 0.75f);
    EXPECT_FLOAT_EQ(weak, 0.5f);
    EXPECT_FLOAT_EQ(nearDeath, 0.25f);

    float set = 2.0f;
    Send(manager, HM::kMsgSetRegenRatio, &set);
    EXPECT_FLOAT_EQ(HM::smfRegenRatio, 2.0f);
    // Resetting returns to the 0.75 from the arguments, not to a fixed 1.
    Send(manager, HM::kMsgResetRegenRatio, nullptr);
    EXPECT_FLOAT_EQ(HM::smfRegenRatio, 0.75f);
    Send(manager, HM::kMsgRefill, nullptr);
    Send(manager, HM::kMsgIsFull, &full);
    EXPECT_TRUE(full);
    uint32_t heal = 500;
    // Health drops from 80 to 70, and the heal of 500 is then cut off at the maximum of 80.
    Damage(manager, 10);
    Send(manager, HM::kMsgHeal, &heal);
    EXPECT_EQ(HM::smuiCurrentHealth, 80u);
}

TEST_F(HealthManagerTest, RespawnResetsParametersButKeepsDizzinessAndWindows)
{
    StoreDizzyBlock(3.0f);
    GOGameObj* manager = HealthMgr();
    Damage(manager, 60, true);
    HM::AddInvincibility({1, 5.0f});
    float ratio = 3.0f;
    Send(manager, HM::kMsgSetRegenRatio, &ratio);
    // A respawn puts health and ratio back to the argument values. Unlike a refill, it leaves
    // running dizziness alone, and the granted window stays too.
    Send(manager, HM::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(HM::smuiCurrentHealth, 100u);
    EXPECT_FLOAT_EQ(HM::smfRegenRatio, 1.0f);
    EXPECT_TRUE(HM::smbDizzy);
    EXPECT_EQ(HM::mInvincibility.GetCount(), 1u);
}

TEST_F(HealthManagerTest, DizzyHitsRunTheStartListOnceAndRestoreTheFullDuration)
{
    StoreDizzyBlock(3.0f);
    GOGameObj* manager = HealthMgr();
    mAnswers.blocksRegen = true;
    Damage(manager, 10, true);
    EXPECT_TRUE(HM::smbDizzy);
    EXPECT_EQ(mActions, std::vector<uint32_t>{kDizzyStartAction});
    // Uses up 2 s of the 3 s, leaving 1 s.
    Frame(manager, 2.0f);
    // A second dizzy hit does not restart the list; the time left goes back
    // up to the full duration, never beyond.
    Damage(manager, 10, true);
    EXPECT_EQ(mActions, std::vector<uint32_t>{kDizzyStartAction});
    // 2.5 s is longer than the 1 s that was left, so still being dizzy proves the second hit
    // restored the time. Ending after another 0.5 s proves it went back to 3 s and was not added
    // up to 4 s.
    Frame(manager, 2.5f);
    EXPECT_TRUE(HM::smbDizzy);
    Frame(manager, 0.5f);
    EXPECT_FALSE(HM::smbDizzy);
    EXPECT_EQ(mActions, (std::vector<uint32_t>{kDizzyStartAction, kDizzyEndAction}));
    // A refill ends dizziness at once.
    Damage(manager, 10, true);
    Send(manager, HM::kMsgRefill, nullptr);
    EXPECT_FALSE(HM::smbDizzy);
    // The third hit runs the start list again and the refill runs the end list, two actions on top
    // of the earlier two.
    EXPECT_EQ(mActions.size(), 4u);
}

TEST_F(HealthManagerTest, WithoutDizzySettingsADizzyHitIsAPlainHit)
{
    // No dizzy block is stored in this test, so the flag has no effect while damage and stress
    // work as usual: 25 / 100 * 5 + 5 = 6.25.
    GOGameObj* manager = HealthMgr();
    GOGameObj* stress = Manager("PlayerManager", {});
    (void)stress;
    Damage(manager, 25, true);
    EXPECT_FALSE(HM::smbDizzy);
    EXPECT_EQ(HM::smuiCurrentHealth, 75u);
    EXPECT_FLOAT_EQ(PlayerManager::smfStressLevel, 6.25f);
    EXPECT_TRUE(mActions.empty());
}

TEST_F(HealthManagerTest, InvincibilityWindows)
{
    struct Check {
        uint32_t mask;
        float duration;
        bool blocked;
    };
    // The windows are static and can be granted before a manager exists. Building one further down
    // does not clear them.
    HM::AddInvincibility({0x0, 9.0f});  // grants nothing
    HM::AddInvincibility({0x20, 0.0f}); // grants nothing
    HM::AddInvincibility({0x1, 2.0f});
    HM::AddInvincibility({0x1, 1.0f}); // never shortens
    HM::AddInvincibility({0x2, 1.0f});
    HM::AddInvincibility({0x4, 1.0f});
    HM::AddInvincibility({0x8, 1.0f});
    HM::AddInvincibility({0x10, 9.0f}); // a fifth mask is dropped
    EXPECT_EQ(HM::mInvincibility.GetCount(), 4u);
    // A check is blocked when its mask shares a bit with a held window and its own duration is
    // above zero. 0x11 is blocked through bit 0x1, although 0x10 alone found no free place.
    const Check before[] = {{0x1, 1.0f, true},  {0x10, 1.0f, false}, {0x11, 1.0f, true}, {0x20, 1.0f, false},
                            {0x0, 1.0f, false}, {0x1, 0.0f, false},  {0x1, -1.0f, false}};
    for (const Check& c : before)
        EXPECT_EQ(HM::CheckInvincibility({c.mask, c.duration}), c.blocked) << c.mask << " " << c.duration;

    GOGameObj* manager = HealthMgr();
    mAnswers.blocksRegen = true;
    // The frame takes 1.5 s off the windows, so 2 - 1.5 = 0.5 remains for mask 0x1. Had the later
    // 1 s grant shortened it, it would be gone as well.
    Frame(manager, 1.5f);
    // Only the two-second window is left; the one-second ones have expired.
    ASSERT_EQ(HM::mInvincibility.GetCount(), 1u);
    EXPECT_EQ(HM::mInvincibility[0].mask, 0x1u);
    EXPECT_FLOAT_EQ(HM::mInvincibility[0].duration, 0.5f);
    EXPECT_FALSE(HM::CheckInvincibility({0x2, 1.0f}));
    // A window that reaches exactly zero is removed in that same frame.
    Frame(manager, 0.5f);
    EXPECT_EQ(HM::mInvincibility.GetCount(), 0u);
}

TEST_F(HealthManagerTest, ActionsHealByDifficultyAndRefillThroughPosts)
{
    GOGameObj* manager = HealthMgr();
    Damage(manager, 90);
    // Mirrors the layout of a stored action: the offset field at byte 12 holds 4, which leads to
    // byte 16, where the three values begin.
    struct {
        BaseArgs header;
        uint16_t offset;
        uint16_t pad;
        int32_t values[3];
    } heal{{sizeof(heal), HM::kActionDifficultyHeal, 1}, 4, 0, {10, 20, 40}};
    // The three values stand at difficulty 0, 0.5 and 1. 0.75 is halfway between the last two, so
    // the heal is 20 + 0.5 * (40 - 20) = 30.
    DDT::smfDDTValue = 0.75f;
    ActionContext context(kNoGameObjHandle, 0);
    context.mpAction = &heal.header;
    EXPECT_EQ(Send(manager, TriggerUtil::kMsgDoAction, &context), 1u);
    // The action posts a heal message to be delivered later. Flush delivers it, which takes health
    // from 10 to 40.
    std::vector<Message> posted = PostsOf(HM::kMsgHeal);
    ASSERT_EQ(posted.size(), 1u);
    uint32_t amount = 0;
    std::memcpy(&amount, posted[0].payload.data(), sizeof(amount));
    EXPECT_EQ(amount, 30u);
    Flush();
    EXPECT_EQ(HM::smuiCurrentHealth, 40u);

    BaseArgs refill{sizeof(BaseArgs), HM::kActionRefill, 1};
    context.mpAction = &refill;
    Send(manager, TriggerUtil::kMsgDoAction, &context);
    EXPECT_EQ(PostsOf(HM::kMsgRefill).size(), 1u);
    Flush();
    EXPECT_EQ(HM::smuiCurrentHealth, 100u);
}

TEST_F(HealthManagerTest, InactiveManagerDoesNotUpdate)
{
    GOGameObj* manager = HealthMgr();
    Damage(manager, 50);
    Send(manager, HM::kMsgSetInactive, nullptr);
    for (int i = 0; i < 10; ++i)
        Frame(manager, 0.5f);
    EXPECT_EQ(HM::smuiCurrentHealth, 50u);
    Send(manager, HM::kMsgSetActive, nullptr);
    // Frames spent inactive do not count towards the 2 s delay. Four active frames fill it and the
    // fifth gains 10 * 0.5 = 5.
    for (int i = 0; i < 5; ++i)
        Frame(manager, 0.5f);
    EXPECT_EQ(HM::smuiCurrentHealth, 55u);
}

} // namespace

} // namespace HealthManagerTest_cpp
