/*
 * Gives attack kinds their link to the enemy and to the combat tree that selected them. A kind
 * halts the tree through StopThinking, then reports with CompleteBehavior and resumes it with
 * StartThinking; all three reach the tree through the owning combat module and do nothing while
 * there is none. The token queries compare the modules on the enemy's attack and behaviour layers
 * with this one.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"

AttackModule::AttackModule(uint32_t stateCount, Enums::EnemyCombatModule_e kind, uint32_t layerCount)
    : BaseEnemyModule(stateCount, layerCount), mbRestart(kind == Enums::ENEMYCOMBATMODULE_AOE_ATTACK), meKind(kind)
{}

BaseEnemy& AttackModule::Enemy() const
{
    BU_ASSERT(GetMessageOwner() != nullptr, "attack modules run registered with their enemy");
    return *static_cast<BaseEnemy*>(GetMessageOwner());
}

bool AttackModule::IsFreeForToken() const
{
    BaseEnemy& enemy = Enemy();
    const BaseObject* attack = enemy.mCombat.GetNextModule(EnemyCombatModule::kLayerAttack);
    const BaseObject* behavior = enemy.GetNextModule(BaseEnemy::kLayerBehavior);
    // An empty request slot counts as free. What is running at the moment is not looked at here,
    // unlike in RunsUnderCombat.
    return (attack == nullptr || attack == this) && (behavior == nullptr || behavior == &enemy.mCombat);
}

bool AttackModule::RunsUnderCombat() const
{
    BaseEnemy& enemy = Enemy();
    const BaseObject* attack = enemy.mCombat.GetNextModule(EnemyCombatModule::kLayerAttack);
    // A pending request wins over the running module, because it is about to replace it; the
    // running one counts only when nothing is requested.
    if (attack == nullptr)
        attack = enemy.mCombat.GetCurrentModule(EnemyCombatModule::kLayerAttack);
    const BaseObject* behavior = enemy.GetNextModule(BaseEnemy::kLayerBehavior);
    if (behavior == nullptr)
        behavior = enemy.GetCurrentModule(BaseEnemy::kLayerBehavior);
    return attack == this && behavior == &enemy.mCombat;
}

BehaviorTreeModule* AttackModule::Runner() const
{
    // Attack modules are registered under the combat module.
    auto* combat = static_cast<EnemyCombatModule*>(GetOwner());
    return combat != nullptr ? &combat->GetBrain() : nullptr;
}

void AttackModule::StartThinking()
{
    BehaviorTreeModule* runner = Runner();
    if (runner == nullptr)
        return;
    // The tree is activated first and then told to evaluate at its next update.
    runner->Activate(true);
    runner->ForceNextUpdate();
}

void AttackModule::StopThinking()
{
    if (BehaviorTreeModule* runner = Runner())
        runner->Activate(false);
}

void AttackModule::CompleteBehavior()
{
    if (BehaviorTreeModule* runner = Runner())
        runner->SetBehaviorCompleted(true);
}
