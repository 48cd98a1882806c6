/*
 * Finds a knowledge bank by its type in the table the owner supplied for the current tree
 * operation.
 */
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"

#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModuleUpdateInfo.h"
#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/AIBaseKnowledgeBank.h"

BaseKnowledgeBank* BaseBehaviorNodeUpdateInfo::GetBank(uint32_t type) const
{
    // The range test keeps the index inside the table: type 13 is the last entry, 14 gives null.
    if (mpOwnerInfo == nullptr || type >= Enums::KNOWLEDGEBANKTYPE_COUNT)
        return nullptr;
    return mpOwnerInfo->mapBanks[type];
}

AIBaseKnowledgeBank* BaseBehaviorNodeUpdateInfo::GetAIBank() const
{
    // Entry 0 holds the AI bank whenever it is set.
    return static_cast<AIBaseKnowledgeBank*>(GetBank(Enums::KNOWLEDGEBANKTYPE_AIBASE));
}
