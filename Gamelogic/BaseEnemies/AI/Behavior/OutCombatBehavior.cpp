/*
 * Clears the attacking flag, gives the slot back and sends the stop messages, in that order, on
 * each run that finds an enemy bank.
 */
#include "Gamelogic/BaseEnemies/AI/Behavior/OutCombatBehavior.h"

#include "Gamelogic/BaseEnemies/AI/Behavior/AttackingHeroToggle.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"

AIBehaviorStatus_e OutCombatBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    auto* bank =
        info != nullptr ? static_cast<EnemyKnowledgeBank*>(info->GetBank(Enums::KNOWLEDGEBANKTYPE_ENEMY)) : nullptr;
    if (bank == nullptr)
        return AIBEHAVIORSTATUS_SUCCESS;
    // Stop clears this flag too, but only after UnregisterEnemy, which would otherwise still find
    // it set.
    bank->muiStateFlags &= ~EnemyKnowledgeBank::kFlagAttackingHero;
    CombatSlotManager::UnregisterEnemy(*bank);
    AttackingHeroToggle::Stop(*bank);
    return AIBEHAVIORSTATUS_SUCCESS;
}
