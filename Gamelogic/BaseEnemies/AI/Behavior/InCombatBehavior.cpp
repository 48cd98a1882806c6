/*
 * Setup registers the enemy with the slot manager, and Run passes the AI bank and the enemy bank
 * to the attacking toggle. When a bank is missing, the work is skipped and Run still reports
 * success.
 */
#include "Gamelogic/BaseEnemies/AI/Behavior/InCombatBehavior.h"

#include "Gamelogic/BaseEnemies/AI/Behavior/AttackingHeroToggle.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/Manager/CombatSlotManager.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

void InCombatBehavior::Setup(BaseBehaviorNodeUpdateInfo* info)
{
    BTBaseNode::Setup(info);
    auto* bank =
        info != nullptr ? static_cast<EnemyKnowledgeBank*>(info->GetBank(Enums::KNOWLEDGEBANKTYPE_ENEMY)) : nullptr;
    // An enemy that holds a slot keeps it when the tree enters this leaf again; the wanted ring is
    // read here only for an enemy without one.
    if (bank != nullptr && (bank->muiStateFlags & EnemyKnowledgeBank::kFlagHasSlot) == 0)
        CombatSlotManager::RegisterEnemy(*bank, bank->muiWantedRing);
}

AIBehaviorStatus_e InCombatBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    const AIBaseKnowledgeBank* aiBank = info != nullptr ? info->GetAIBank() : nullptr;
    auto* bank =
        info != nullptr ? static_cast<EnemyKnowledgeBank*>(info->GetBank(Enums::KNOWLEDGEBANKTYPE_ENEMY)) : nullptr;
    if (aiBank != nullptr && bank != nullptr)
        AttackingHeroToggle::Update(*aiBank, *bank);
    return AIBEHAVIORSTATUS_SUCCESS;
}
