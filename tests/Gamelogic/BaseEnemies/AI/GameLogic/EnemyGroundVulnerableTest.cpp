// Lying on the ground: the vulnerable phase and its end by the timer, the
// stand-up a sync request cuts short, and the web to the wall while lying.
#include <gtest/gtest.h>

#include "Engine/GameObj/GOTimer.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyGroundVulnerable.h"
#include "ReactionRig.h"

namespace EnemyGroundVulnerableTest_cpp {

namespace {

using EnemyGroundVulnerableTest = ReactionRig;

// Fills in nothing but the handle and leaves the rest value-initialised, so the tests show that
// the module picks out its timer by handle.
GOTimer::Message Fired(uint32_t timer)
{
    GOTimer::Message message{};
    message.handle = timer;
    return message;
}

TEST_F(EnemyGroundVulnerableTest, TheLyingPhaseEndsWithTheTimerAndShowsThePromptAndEffectMeanwhile)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) {
        EnemyGroundVulnerable& module = e.mGroundVulnerable;
        e.muiCurrentEvent = BaseEnemy::EVENT_GROUND_VULNERABLE;
        module.AddFlags(BaseObject::kFlagActive);
        // The state is forced and its entry method called by hand, so the checks that follow
        // depend on the entry alone and not on how the event would be dispatched.
        PutInState(module, EnemyGroundVulnerable::STATE_VULNERABLE);
        module.EnterVulnerable(BaseObject::kNoState);
        EXPECT_EQ(e.mbIgnoringHits, 0);
        const std::vector<GameObjHandle> spawned = StunEffects();
        // Fatal on purpose: the next line reads spawned[0], which would be out of bounds if no
        // effect had been created.
        ASSERT_EQ(spawned.size(), 1u);
        EXPECT_EQ(module.mhVulnerableFX, spawned[0]);
        // Comparing the masked value with the mask itself demands that every bit of
        // kCharHoldsObject is set, where a test against zero would pass on one bit.
        EXPECT_EQ(e.RetrieveCharacterStateFlag() & BaseEnemy::kCharHoldsObject, BaseEnemy::kCharHoldsObject);
        EXPECT_EQ(PromptAt(BaseEnemy::kPromptPriority), SignaturePrompt());

        // Another timer is not this one.
        GOTimer::Message other = Fired(module.muiVulnerableTimer + 1);
        // A foreign handle must return 0, meaning not taken, and must leave the requested state
        // where it was.
        EXPECT_EQ(module.HandleMessageWhenActive(GOTimer::kMsgTimerFired, &other), 0u);
        EXPECT_EQ(module.GetNextState(0), EnemyGroundVulnerable::STATE_VULNERABLE);
        GOTimer::Message fired = Fired(module.muiVulnerableTimer);
        EXPECT_EQ(module.HandleMessageWhenActive(GOTimer::kMsgTimerFired, &fired), 1u);
        EXPECT_EQ(module.GetNextState(0), EnemyGroundVulnerable::STATE_STAND_UP);

        // The fired timer merely requests STAND_UP. The exit is run by hand here and must undo
        // what the entry set up: hits are ignored again, the effect handle is cleared and the
        // prompt is withdrawn.
        module.ExitVulnerable(EnemyGroundVulnerable::STATE_STAND_UP);
        EXPECT_EQ(e.mbIgnoringHits, 1);
        EXPECT_EQ(module.mhVulnerableFX, kNoGameObjHandle);
        EXPECT_EQ(PromptAt(BaseEnemy::kPromptPriority), ButtonPromptsScreen::kNothing);
    });
}

TEST_F(EnemyGroundVulnerableTest, ASyncRequestEndsTheStandUpButNotTheLyingPhase)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) {
        EnemyGroundVulnerable& module = e.mGroundVulnerable;
        module.AddFlags(BaseObject::kFlagActive);
        e.muiCurrentEvent = BaseEnemy::EVENT_GROUND_VULNERABLE;
        PutInState(module, EnemyGroundVulnerable::STATE_VULNERABLE);
        module.HandleMessageWhenActive(EnemyGroundVulnerable::kMsgSyncRequest, nullptr);
        // In the lying phase the request leaves the event in place. The same message sent in
        // STAND_UP ends it, so the outcome depends on the module's state.
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_GROUND_VULNERABLE);
        PutInState(module, EnemyGroundVulnerable::STATE_STAND_UP);
        module.HandleMessageWhenActive(EnemyGroundVulnerable::kMsgSyncRequest, nullptr);
        EXPECT_EQ(e.muiCurrentEvent, BaseEnemy::EVENT_NONE);
    });
}

TEST_F(EnemyGroundVulnerableTest, WebbingTheLyingEnemyToTheWallKillsItAtOnce)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    AsEnemy(object, [&](FixtureEnemy& e) {
        // Starts well above zero so that the kill is visible as a drop from 50 to 0.
        e.mHealth.muiCurrent = 50;
        e.mGroundVulnerable.AddFlags(BaseObject::kFlagActive);
        // Set by hand so that the reset in Deactivate can be observed at the end.
        e.mGroundVulnerable.mbAltPose = true;
        e.mGroundVulnerable.HandleMessageWhenActive(EnemyGroundVulnerable::kMsgWebToWall, nullptr);
        EXPECT_EQ(e.mHealth.muiCurrent, 0u);
        EXPECT_EQ(e.mbExperienceGiven, 1);
        // The effect object went away meanwhile: it is forgotten all the same.
        e.mGroundVulnerable.mhVulnerableFX = 0x7E0001;
        LogicModuleDisabled_MsgData off{nullptr};
        e.mGroundVulnerable.Deactivate(off);
        EXPECT_FALSE(e.mGroundVulnerable.mbAltPose);
        EXPECT_EQ(e.mGroundVulnerable.mhVulnerableFX, kNoGameObjHandle);
    });
}

} // namespace

} // namespace EnemyGroundVulnerableTest_cpp
