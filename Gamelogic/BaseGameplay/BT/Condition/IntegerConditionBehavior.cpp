/*
 * Tests an integer in a knowledge bank and, if it passes, hands the run to the first child.
 */
#include "Gamelogic/BaseGameplay/BT/Condition/IntegerConditionBehavior.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/Condition/BTConditionUtil.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

AIBehaviorStatus_e IntegerConditionBehavior::Run(float dt, BaseBehaviorNodeUpdateInfo* info)
{
    const BaseKnowledgeBank* bank = info != nullptr ? info->GetBank(muiBankType) : nullptr;
    // A missing bank fails before any comparison, even one that the default value 0 would pass.
    if (bank == nullptr || !BTConditionUtil::Compare<int>(muiCondition, bank->GetInteger(muiPropertyId), miReference))
        return AIBEHAVIORSTATUS_FAILURE;
    return RunGuarded(dt, info);
}
