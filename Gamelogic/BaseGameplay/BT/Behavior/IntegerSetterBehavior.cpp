/*
 * Stores a fixed integer in a knowledge bank, then asks the owner to drop its behaviour, finishing
 * in a single run.
 */
#include "Gamelogic/BaseGameplay/BT/Behavior/IntegerSetterBehavior.h"

#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/BTSetterUtil.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

AIBehaviorStatus_e IntegerSetterBehavior::Run(float, BaseBehaviorNodeUpdateInfo* info)
{
    BaseKnowledgeBank* bank = info != nullptr ? info->GetBank(muiBankType) : nullptr;
    // A missing bank fails the node before the message, so the owner keeps its behaviour.
    if (bank == nullptr)
        return AIBEHAVIORSTATUS_FAILURE;
    // An id exposed as a float is left untouched, and the node succeeds all the same.
    bank->SetInteger(muiPropertyId, miValue);
    BTSetterUtil::DropOwnerBehavior(*this);
    return AIBEHAVIORSTATUS_SUCCESS;
}
