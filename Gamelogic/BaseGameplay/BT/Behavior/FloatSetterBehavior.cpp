/*
 * Stores a fixed float in a knowledge bank and asks the owner to drop its behaviour, all within
 * one run.
 */
#include "Gamelogic/BaseGameplay/BT/Behavior/FloatSetterBehavior.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/BTSetterUtil.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

AIBehaviorStatus_e FloatSetterBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    BaseKnowledgeBank* bank = info != nullptr ? info->GetBank(muiBankType) : nullptr;
    // Without the bank nothing is written and no drop message is sent.
    if (bank == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    // The bank ignores an unknown property id, but the node still goes on to succeed.
    bank->SetFloat(muiPropertyId, mfValue);
    BTSetterUtil::DropOwnerBehavior(*this);
    return AIBEHAVIORSTATUS_SUCCESS;
}
