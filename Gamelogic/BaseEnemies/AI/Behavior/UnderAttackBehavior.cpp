/*
 * Asks the target whom it is attacking and fails unless the answer is this enemy. That test comes
 * before completion, so even a finished block fails once the target has turned to someone else.
 */
#include "Gamelogic/BaseEnemies/AI/Behavior/UnderAttackBehavior.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

AIBehaviorStatus_e UnderAttackBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    const AIBaseKnowledgeBank* bank = info != nullptr ? info->GetAIBank() : nullptr;
    if (bank == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    // Left as it is when nobody answers, which does not match a valid owner.
    GameObjHandle attacked = kNoGameObjHandle;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(bank->mhTarget, nullptr, BaseEnemy::kMsgWhomAttacking, &attacked);
    if (attacked != bank->mhOwner)
        return AIBEHAVIORSTATUS_FAILURE;
    return IsCompleted(info) ? AIBEHAVIORSTATUS_SUCCESS : AIBEHAVIORSTATUS_RUNNING;
}
