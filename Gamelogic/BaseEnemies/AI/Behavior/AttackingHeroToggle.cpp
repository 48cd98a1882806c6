/*
 * Acts on changes only: Update compares the bank's attacking flag with whether the target is the
 * hero now, and does nothing while the two agree. On a change it updates the flag, sends the enemy
 * a message and posts another, carrying the enemy's handle, to the combat table. Without the logic
 * API the flag still changes, but no message goes out.
 */
#include "Gamelogic/BaseEnemies/AI/Behavior/AttackingHeroToggle.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"

void AttackingHeroToggle::Update(const AIBaseKnowledgeBank& aiBank, EnemyKnowledgeBank& enemyBank)
{
    const bool attacking = (enemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero) != 0;
    const bool onHero = aiBank.mhTarget == PlayerData::smPlayerInfo.mhHero;
    if (attacking && !onHero) {
        Stop(enemyBank);
        return;
    }
    if (attacking || !onHero)
        return;
    // Set before the messages, so the enemy's handler can already see the new state.
    enemyBank.muiStateFlags |= EnemyKnowledgeBank::kFlagAttackingHero;
    if (gpAPILogic == nullptr)
        return;
    GameObjHandle enemy = enemyBank.mhOwner;
    gpAPILogic->SendMessage(enemy, nullptr, BaseEnemy::kMsgStartAttackingHero, nullptr);
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgEnterCombat,
                            &enemy, sizeof(enemy), ENGINE_STATE_CURRENT_PHASE);
}

// Does not test the flag: called for an enemy that is not attacking, it still sends both messages.
// Update calls it only on a change.
void AttackingHeroToggle::Stop(EnemyKnowledgeBank& enemyBank)
{
    enemyBank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagAttackingHero;
    if (gpAPILogic == nullptr)
        return;
    GameObjHandle enemy = enemyBank.mhOwner;
    gpAPILogic->SendMessage(enemy, nullptr, BaseEnemy::kMsgStopAttackingHero, nullptr);
    gpAPILogic->PostMessage(CombatTableManager::smhCombatTableManager, nullptr, CombatTableManager::kMsgLeaveCombat,
                            &enemy, sizeof(enemy), ENGINE_STATE_CURRENT_PHASE);
}
