#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyCombatModule.h"
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"

AttackModule::AttackModule(uint32_t stateCount, Enums::EnemyCombatModule_e kind, uint32_t layerCount)
    : BaseEnemyModule(stateCount, layerCount), mbRestart(kind == Enums::ENEMYCOMBATMODULE_AOE_ATTACK), meKind(kind)
{}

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
