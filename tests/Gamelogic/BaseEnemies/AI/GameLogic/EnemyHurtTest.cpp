// The hurt reaction: which flinch a hit plays, the hurt animation and its
// end, and the alarm of an enemy attacked by surprise.
#include <gtest/gtest.h>

#include "Gamelogic/BaseEnemies/AI/GameLogic/AlertPointData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyHurt.h"
#include "HurtReactionRig.h"

namespace EnemyHurtTest_cpp {

namespace {

// Hurts play on the first cue and flinches on the second, so a test can check one without seeing
// the other.
constexpr uint32_t kReactionCue = 0x4E7D63B4;
constexpr uint32_t kAdditiveCue = 0x36D8AACA;
// The animations the enemy is given. The tests expect 64 for an ordinary hurt, 185 for one that
// ends on the ground, and 67 and 69 for two of the flinches.
constexpr uint32_t kHurtKinds[] = {65, 64, 67, 66, 68, 69, 185};

class EnemyHurtTest : public HurtReactionRig {
protected:
    void SetUp() override
    {
        HurtReactionRig::SetUp();
        mpHero = Built("hero");
        // Published before any hit is made, so that the attacker's handle in Hurt is the one the
        // game knows as the hero's.
        PlayerData::smPlayerInfo.mhHero = mpHero->GetHandle();
        mpMate = SquadMate("mate");
        mpObject = MakeEnemy(std::vector<uint32_t>(std::begin(kHurtKinds), std::end(kHurtKinds)));
        // Cleared last, so that messages from building the objects do not count in the later
        // Received checks.
        LogicLog().clear();
    }

    // Delivers a hit from the hero and runs one frame. The hit data is stored before the event is
    // thrown, so it is in place when the module starts its reaction.
    void Hurt(uint32_t flags)
    {
        HitData hit;
        hit.attacker = mpHero->GetHandle();
        hit.flags = flags;
        hit.direction = BXVector3(0.0f, 0.0f, -1.0f);
        FixtureEnemy& enemy = *Enemy(mpObject);
        enemy.mHurt.SetHitData(hit);
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.ThrowEvent(BaseEnemy::EVENT_HURT, false); });
        Frames(mpObject, 1);
    }

    GOGameObj* mpHero = nullptr;
    GOGameObj* mpMate = nullptr;
    GOGameObj* mpObject = nullptr;
};

TEST_F(EnemyHurtTest, TheFlinchFollowsTheSideOfTheHitAndDiagonalsGoFrontOrBack)
{
    const BXVector3 at(0.0f, 0.0f, 0.0f);
    const BXVector3 forward(0.0f, 0.0f, 1.0f);
    const BXVector3 right(1.0f, 0.0f, 0.0f);
    // The larger of the forward and sideways parts decides: (-2, 0, 0.5) has 0.5 forward and 2 to
    // the left, so it is a left hit. For (1, 0, 1) the two parts are equal, and the tie goes to
    // the front.
    const struct {
        BXVector3 hit;
        uint8_t slot;
    } cases[] = {
        {BXVector3(0.0f, 0.0f, 2.0f), EnemyHurt::ANIM_ADDITIVE_FRONT},
        {BXVector3(0.0f, 0.0f, -2.0f), EnemyHurt::ANIM_ADDITIVE_BACK},
        {BXVector3(-2.0f, 0.0f, 0.5f), EnemyHurt::ANIM_ADDITIVE_LEFT},
        {BXVector3(2.0f, 0.0f, -0.5f), EnemyHurt::ANIM_ADDITIVE_RIGHT},
        {BXVector3(1.0f, 0.0f, 1.0f), EnemyHurt::ANIM_ADDITIVE_FRONT},
        {BXVector3(-1.0f, 0.0f, -1.0f), EnemyHurt::ANIM_ADDITIVE_BACK},
        // On the enemy itself: taken as from the front.
        {BXVector3(0.0f, 0.0f, 0.0f), EnemyHurt::ANIM_ADDITIVE_FRONT},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnemyHurt::ChooseWantedAdditiveHurtAnim(at, forward, right, c.hit), c.slot)
            << c.hit.x << " " << c.hit.z;
}

TEST_F(EnemyHurtTest, ASecondFlinchWhileOneStillPlaysIsNotStarted)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    HitData hit;
    hit.origin = BXVector3(0.0f, 0.0f, -3.0f);
    enemy.mHurt.SetHitData(hit);
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mHurt.PlayAdditiveHurt(); });
    hit.origin = BXVector3(3.0f, 0.0f, 0.0f);
    enemy.mHurt.SetHitData(hit);
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mHurt.PlayAdditiveHurt(); });
    EXPECT_EQ(PlayedOn(kAdditiveCue), std::vector<uint32_t>{67});
    // The refused flinch must leave no trace: the slot remembered is still that of the hit from
    // behind.
    EXPECT_EQ(enemy.mHurt.mucLastAdditive, EnemyHurt::ANIM_ADDITIVE_BACK);

    // Removing the cue from the rig's record makes the first flinch count as finished. The second
    // hit's data is still stored, so the next call plays 69 without a new SetHitData.
    mPlaying.erase(kAdditiveCue);
    AsEnemy(mpObject, [](FixtureEnemy& e) { e.mHurt.PlayAdditiveHurt(); });
    EXPECT_EQ(PlayedOn(kAdditiveCue), (std::vector<uint32_t>{67, 69}));
}

TEST_F(EnemyHurtTest, ASurpriseHitAlarmsTheSquadAndWakesTheEnemyAfterTheHurt)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    PlayerData::smHeroPos.SetTranslation(BXVector3(4.0f, 0.0f, 2.0f));
    Hurt(0);
    EXPECT_EQ(enemy.GetCurrentModule(BaseEnemy::kLayerBehavior), &enemy.mHurt);
    EXPECT_EQ(PlayedOn(kReactionCue), std::vector<uint32_t>{64});
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareAlert, 0u);
    EXPECT_FLOAT_EQ(enemy.mWakeUp.mfWakeUpDelay, EnemyHurt::kfWakeUpDelay);
    EXPECT_EQ(Received("mate", AlertPointData::kMsgAlertPoint), 1u);
    // The wake-up is merely pending while the hurt plays. It becomes the current event once
    // animation 64 has ended.
    EXPECT_EQ(enemy.muiPendingEvent, BaseEnemy::EVENT_WAKE_UP);

    EndAnim(mpObject, 64);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_WAKE_UP);
}

TEST_F(EnemyHurtTest, AnEnemyInCombatOnlyPlaysTheHurtAndLeavesItWhenItEnds)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    // Marks the enemy as already fighting, which is what separates this case from the surprise
    // hit: no alarm is sent and no wake-up is queued.
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAttackingHero;
    Hurt(0);
    EXPECT_EQ(Received("mate", AlertPointData::kMsgAlertPoint), 0u);
    EXPECT_EQ(enemy.muiPendingEvent, BaseEnemy::EVENT_NONE);
    EndAnim(mpObject, 64);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_NONE);
}

TEST_F(EnemyHurtTest, AHurtThatEndsOnTheGroundGoesOnToGroundVulnerable)
{
    FixtureEnemy& enemy = *Enemy(mpObject);
    // In combat no wake-up is pending, so nothing competes with GROUND_VULNERABLE when the
    // animation ends.
    enemy.mEnemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAttackingHero;
    Hurt(EnemyHurt::kHitEndsOnGround);
    EXPECT_EQ(PlayedOn(kReactionCue), std::vector<uint32_t>{185});
    EndAnim(mpObject, 185);
    EXPECT_EQ(enemy.muiCurrentEvent, BaseEnemy::EVENT_GROUND_VULNERABLE);
}

} // namespace

} // namespace EnemyHurtTest_cpp
