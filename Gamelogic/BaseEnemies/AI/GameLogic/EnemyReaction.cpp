/*
 * Plays one reaction animation while the enemy turns towards the hero, then ends the event.
 * Activate starts the single state, whose entry stops the enemy and plays the animation, and whose
 * update keeps the turn following the hero. The animation's end fires the scream actions and
 * closes the event.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReaction.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionLook.h"
#include "Gamelogic/Main/Math/MathUtil.h"

EnemyReaction::EnemyReaction() : BaseEnemyModule(1)
{
    EnemyReactionLook::Setup(mLook);
    SetStateFn(kStateHearFriendlyScream, static_cast<StepFn>(&EnemyReaction::UpdateHearFriendlyScream),
               static_cast<TransitionFn>(&EnemyReaction::EnterHearFriendlyScream), nullptr, nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

BaseEnemy& EnemyReaction::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the scream reaction runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyReaction::InitAnimHandle()
{
    // With several entries of this kind the last one is taken.
    mhScreamReactionAnim = EnemyReactionLook::LastOfKind(Enemy(), kAnimKind);
}

void EnemyReaction::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    if (mbNotFromScream) {
        Enemy().CatchEventEnd(BaseEnemy::EVENT_REACTION);
        return;
    }
    // Restarted rather than just set, so a second scream plays the reaction again even if the
    // state is still current.
    EnemyReactionUtil::RestartState(*this, kStateHearFriendlyScream, 0);
}

void EnemyReaction::Deactivate(LogicModuleDisabled_MsgData& data)
{
    BaseEnemyModule::Deactivate(data);
}

void EnemyReaction::EnterHearFriendlyScream(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    EnemyReactionLook::Stop(enemy);
    // A random speed from 0.75 to 1.25 keeps enemies that heard the same scream from moving in
    // step.
    EnemyReactionLook::Play(enemy, mhScreamReactionAnim, EnemyReactionLook::kOnceFlags, EnemyReactionLook::kfBlend,
                            MathUtil::smRandGen.Randf(kfMinSpeed, kfMaxSpeed));
    EnemyReactionLook::LookAtHero(mLook, enemy, 0.0f);
}

void EnemyReaction::UpdateHearFriendlyScream(float dt)
{
    EnemyReactionLook::LookAtHero(mLook, Enemy(), dt);
}

// The cue is not compared, so the end of any animation passed in here closes the reaction.
bool EnemyReaction::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    BaseEnemy& enemy = Enemy();
    if (!mbNotFromScream)
        EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::ScreamHeardActions);
    enemy.CatchEventEnd(BaseEnemy::EVENT_REACTION);
    return true;
}
