/*
 * Runs a taunt that an enemy may perform while it holds a token from the shared pool in
 * TauntManager. Activate does not taunt yet: it posts a request to its own enemy, and
 * HandleMessageWhenActive either takes a token and enters the state or ends the event. The taunt
 * finishes with its animation, or earlier when the hero can be reached or the enemy is no longer
 * aware of him. State exit, deactivation and destruction all pass through ReturnToken.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyTaunt.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyReactionLook.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/TauntManager.h"

EnemyTaunt::EnemyTaunt() : BaseEnemyModule(1)
{
    EnemyReactionLook::Setup(mLook);
    SetStateFn(kStateTaunting, static_cast<StepFn>(&EnemyTaunt::UpdateTaunting),
               static_cast<TransitionFn>(&EnemyTaunt::EnterTaunting),
               static_cast<TransitionFn>(&EnemyTaunt::ExitTaunting), nullptr, nullptr, nullptr,
               BaseObjectStateEntry::kNoParent);
}

EnemyTaunt::~EnemyTaunt()
{
    // A holder that goes away without its exit still gives the token back,
    // or no enemy would taunt again.
    ReturnToken();
}

BaseEnemy& EnemyTaunt::Enemy() const
{
    BU_ASSERT(GetOwner() != nullptr, "the taunt runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetOwner());
}

void EnemyTaunt::InitAnimHandle()
{
    mhTauntAnim = EnemyReactionLook::LastOfKind(Enemy(), kAnimKind);
}

void EnemyTaunt::ReturnToken()
{
    // The flag makes repeated calls harmless, which matters because leaving the state and
    // deactivating can both get here for one taunt.
    if (!mbHoldsTauntToken)
        return;
    mbHoldsTauntToken = false;
    if (TauntManager::smuiAvailableTokens == 0)
        TauntManager::smuiAvailableTokens = TauntManager::kTokenCount;
}

void EnemyTaunt::Activate(LogicModuleEnabled_MsgData& data)
{
    BaseEnemyModule::Activate(data);
    if (gpAPILogic != nullptr)
        gpAPILogic->PostMessage(Enemy().mhSelf, nullptr, kMsgTakeToken, nullptr, 0, ENGINE_STATE_CURRENT_PHASE);
    // No state is active until the token request is answered, so nothing plays for an enemy that
    // gets none.
    SetNextState(kNoState, 0);
}

void EnemyTaunt::Deactivate(LogicModuleDisabled_MsgData& data)
{
    ReturnToken();
    BaseEnemyModule::Deactivate(data);
}

uint32_t EnemyTaunt::HandleMessageWhenActive(uint32_t id, void* data)
{
    if (id != kMsgTakeToken)
        return BaseEnemyModule::HandleMessageWhenActive(id, data);
    // With the pool empty the event ends here, before any state was entered or token taken.
    if (TauntManager::smuiAvailableTokens == 0) {
        Enemy().CatchEventEnd(BaseEnemy::EVENT_TAUNT);
        return 1;
    }
    BU_ASSERT(!mbHoldsTauntToken, "a taunt takes one token");
    --TauntManager::smuiAvailableTokens;
    mbHoldsTauntToken = true;
    SetNextState(kStateTaunting, 0);
    return 1;
}

void EnemyTaunt::EnterTaunting(uint32_t)
{
    BaseEnemy& enemy = Enemy();
    // The silent variant also leaves out the action list, and does not stop what was playing
    // first.
    if (mbSkipTauntAnim) {
        EnemyReactionLook::Play(enemy, kNoResourceHandle, EnemyReactionLook::kOnceFlags, EnemyReactionLook::kfBlend,
                                1.0f);
        return;
    }
    EnemyReactionLook::Stop(enemy);
    EnemyActionLists::Fire(enemy.GetArgs(), EnemyActionLists::UnreachableTauntActions);
    EnemyReactionLook::Play(enemy, mhTauntAnim, EnemyReactionLook::kOnceFlags, EnemyReactionLook::kfBlend, 1.0f);
}

void EnemyTaunt::UpdateTaunting(float dt)
{
    BaseEnemy& enemy = Enemy();
    EnemyReactionLook::LookAtHero(mLook, enemy, dt);
    const bool aware = (enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAwareOfHero) != 0;
    // Either condition is enough: a hero who becomes reachable ends the taunt even while the enemy
    // still sees him.
    if (!enemy.mCombatBank.IsHeroInUnreachableState() || !aware)
        enemy.CatchEventEnd(BaseEnemy::EVENT_TAUNT);
}

void EnemyTaunt::ExitTaunting(uint32_t)
{
    ReturnToken();
}

// The cue is not compared with mhTauntAnim, so any animation end delivered here finishes the
// taunt.
bool EnemyTaunt::HandleAnimEnd(AnimCueEnd_MsgData*)
{
    Enemy().CatchEventEnd(BaseEnemy::EVENT_TAUNT);
    return true;
}
