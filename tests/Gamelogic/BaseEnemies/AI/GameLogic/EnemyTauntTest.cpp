// Taunts, the mini-boss taunt and the scream reaction: the shared taunt
// token, the boss's chance and distance, and a scream event with no scream.
#include <gtest/gtest.h>

#include <memory>

#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReaction.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyTaunt.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/MinibossTaunt.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/TauntManager.h"
#include "ReactionRig.h"

namespace EnemyTauntTest_cpp {

namespace {

constexpr float kfMinDistance = 3.0f;
constexpr float kfChance = 0.5f;
constexpr int kOpportunities = 1000;

// The taunt tokens are a static count shared by all enemies, and it outlives a test. It is
// therefore set back both before and after each one, so a token still held at the end cannot
// starve the next test.
class EnemyTauntTest : public ReactionRig {
protected:
    void SetUp() override
    {
        ReactionRig::SetUp();
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
    }

    void TearDown() override
    {
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
        ReactionRig::TearDown();
    }

    // Puts the enemy straight into the taunt event with its module marked active, then asks for
    // the token. This skips the normal switching on of the module, so two enemies can compete
    // without a frame in between.
    static void TakeToken(FixtureEnemy& e)
    {
        e.muiCurrentEvent = BaseEnemy::EVENT_TAUNT;
        e.mTaunt.AddFlags(BaseObject::kFlagActive);
        e.mTaunt.HandleMessageWhenActive(EnemyTaunt::kMsgTakeToken, nullptr);
    }
};

// The count goes from 1 to 0 with the first enemy; the second finds 0, gets no token and has its
// event ended. Leaving the taunting state and deactivating the module are then checked as two
// separate ways of giving the token back.
TEST_F(EnemyTauntTest, WithOneTokenTheSecondTauntInTheSameFrameEndsAtOnce)
{
    AddEnemyPackage();
    GOGameObj* first = Ready();
    GOGameObj* second = Ready();
    AsEnemy(first, [](FixtureEnemy& e) { TakeToken(e); });
    AsEnemy(second, [](FixtureEnemy& e) { TakeToken(e); });
    EXPECT_TRUE(Enemy(first)->mTaunt.HoldsTauntToken());
    EXPECT_EQ(Enemy(first)->muiCurrentEvent, BaseEnemy::EVENT_TAUNT);
    EXPECT_FALSE(Enemy(second)->mTaunt.HoldsTauntToken());
    EXPECT_EQ(Enemy(second)->muiCurrentEvent, BaseEnemy::EVENT_NONE);
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 0u);

    // The taunt's end gives the token back; the next one may taunt.
    AsEnemy(first, [](FixtureEnemy& e) { e.mTaunt.ExitTaunting(BaseObject::kNoState); });
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
    AsEnemy(second, [](FixtureEnemy& e) { TakeToken(e); });
    EXPECT_TRUE(Enemy(second)->mTaunt.HoldsTauntToken());
    // The second enemy never leaves its taunting state here, so the token can only come back
    // through the deactivation.
    LogicModuleDisabled_MsgData off{nullptr};
    AsEnemy(second, [&off](FixtureEnemy& e) { e.mTaunt.Deactivate(off); });
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
}

TEST_F(EnemyTauntTest, ATauntModuleDestroyedWhileHoldingTheTokenGivesItBack)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [](FixtureEnemy& e) {
        // A module of its own, not the enemy's mTaunt, so that the test decides when it is
        // destroyed. The reset runs while the owner still exists, and neither ExitTaunting nor
        // Deactivate is called, which leaves the destructor to return the token.
        auto taunt = std::make_unique<EnemyTaunt>();
        taunt->RegisterOwner(&e, nullptr, e.mhSelf);
        taunt->AddFlags(BaseObject::kFlagActive);
        e.muiCurrentEvent = BaseEnemy::EVENT_TAUNT;
        taunt->HandleMessageWhenActive(EnemyTaunt::kMsgTakeToken, nullptr);
        ASSERT_TRUE(taunt->HoldsTauntToken());
        EXPECT_EQ(TauntManager::smuiAvailableTokens, 0u);
        taunt.reset();
    });
    EXPECT_EQ(TauntManager::smuiAvailableTokens, 1u);
}

TEST_F(EnemyTauntTest, AScreamEventWithoutAScreamEndsAtOnceWithoutTheScreamActions)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    // Empties the log of what the set-up wrote, so the check for an empty log at the end covers
    // the activation alone.
    TakeLog();
    AsEnemy(object, [](FixtureEnemy& e) {
        ASSERT_TRUE(e.mReaction.mbNotFromScream);
        e.muiCurrentEvent = BaseEnemy::EVENT_REACTION;
        LogicModuleEnabled_MsgData on{nullptr};
        e.mReaction.Activate(on);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
        EXPECT_EQ(e.mReaction.GetNextState(0), BaseObject::kNoState);
    });
    FlushAll();
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(EnemyTauntTest, AMiniBossTakesAboutItsChanceOfOpportunitiesAndNoneWithTheHeroClose)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    // The fourth word is the chance and the seventh the minimum distance. The taunt keeps only a
    // pointer to this block, which is declared before it and so outlives it.
    const Bytes params =
        Block(kPlainType, {F(0.0f), F(5.0f), F(0.0f), F(kfChance), F(0.0f), F(1.0f), F(kfMinDistance), 0});
    FixtureEnemy& boss = *Enemy(object);
    MinibossTaunt taunt;
    int taunts = 0;
    // Offers one kind of opportunity count times and leaves the number of taunts in the shared
    // counter. The flush comes before the event is read, and the event is cleared after each offer
    // so that one taunt is not counted twice.
    const auto offer = [&](int count, uint32_t kind) {
        taunts = 0;
        for (int i = 0; i < count; ++i) {
            AsEnemy(object, [&](FixtureEnemy&) { taunt.NotifyTauntOpportunity(kind); });
            FlushAll();
            if (boss.muiCurrentEvent == BaseEnemy::EVENT_MINIBOSS_TAUNT)
                ++taunts;
            boss.muiCurrentEvent = BaseEnemy::EVENT_NONE;
        }
    };
    AsEnemy(object, [&](FixtureEnemy& e) {
        taunt.RegisterOwner(&e, nullptr, e.mhSelf);
        taunt.mpTauntParams = reinterpret_cast<const BaseArgs*>(params.data());
        taunt.NotifyCombatStarted();
    });
    // The distance is squared: 100 is 10 m, well beyond the minimum of 3 m, so distance does not
    // hold the boss back in the offers that follow.
    boss.mEnemyBank.mfDistanceToHeroSq = 100.0f;
    // Before the first delay has run out: no taunt.
    offer(10, 1);
    EXPECT_EQ(taunts, 0);
    EXPECT_FALSE(taunt.IsTauntAllowed());
    ASSERT_NE(taunt.GetCooldownTimer(), MinibossTaunt::kNoTimer);
    // Same timer id but another timer handle. The boss must compare the handle, or a timer that is
    // not its own would end the delay early.
    GOTimer::Message other{taunt.GetCooldownTimer() + 1, MinibossTaunt::kTimerId, 0.0f, 0, 0};
    GOTimer::Message fired{taunt.GetCooldownTimer(), MinibossTaunt::kTimerId, 0.0f, 0, 0};
    AsEnemy(object, [&](FixtureEnemy&) {
        taunt.HandleMessage(GOTimer::kMsgTimerFired, &other);
        EXPECT_FALSE(taunt.IsTauntAllowed());
        taunt.HandleMessage(GOTimer::kMsgTimerFired, &fired);
    });
    ASSERT_TRUE(taunt.IsTauntAllowed());
    EXPECT_EQ(fired.reply, 1);

    offer(kOpportunities, 1);
    // With 1000 offers at a chance of 0.5 about 500 taunts are expected, with a standard deviation
    // near 16. The limits of 400 and 600 lie more than six deviations away, so a random run
    // practically never crosses them.
    EXPECT_GT(taunts, kOpportunities * 4 / 10);
    EXPECT_LT(taunts, kOpportunities * 6 / 10);
    // A kind with no chance and a kind out of range never taunt.
    offer(50, 0);
    EXPECT_EQ(taunts, 0);
    // Kinds count from zero, so the number of kinds is itself the first value out of range.
    offer(50, MinibossTaunt::kOpportunityKinds);
    EXPECT_EQ(taunts, 0);
    // The hero within the minimum distance: never.
    boss.mEnemyBank.mfDistanceToHeroSq = kfMinDistance * kfMinDistance;
    // The squared distance is exactly 9, the minimum squared, so the limit itself still counts as
    // too close. At a chance of 0.5, 200 offers without a taunt cannot be luck.
    offer(200, 1);
    EXPECT_EQ(taunts, 0);
    // The taunt is a local that ends before the enemy does, so it lets go of its owner first.
    AsEnemy(object, [&](FixtureEnemy&) { taunt.UnregisterOwner(boss.mhSelf); });
}

} // namespace

} // namespace EnemyTauntTest_cpp
