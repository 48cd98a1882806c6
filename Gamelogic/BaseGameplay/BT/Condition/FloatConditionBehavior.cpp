/*
 * Runs its first child only when a float in a knowledge bank passes the comparison, and fails
 * otherwise.
 */
#include "Gamelogic/BaseGameplay/BT/Condition/FloatConditionBehavior.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/Condition/BTConditionUtil.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

AIBehaviorStatus_e FloatConditionBehavior::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    const BaseKnowledgeBank* bank = info != nullptr ? info->GetBank(muiBankType) : nullptr;
    // An unknown property reads as 0, so a test for less than 5 passes on it.
    if (bank == nullptr || !BTConditionUtil::Compare<float>(muiCondition, bank->GetFloat(muiPropertyId), mfReference))
        return AIBEHAVIORSTATUS_FAILURE;
    return RunGuarded(dt, info);
}
