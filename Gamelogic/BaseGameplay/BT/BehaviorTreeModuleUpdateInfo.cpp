/*
 * Builds the table through which nodes reach their owner's knowledge banks.
 */
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModuleUpdateInfo.h"

#include "Gamelogic/BaseGameplay/BT/KnowledgeBank/BaseKnowledgeBank.h"

void BehaviorTreeModuleUpdateInfo::Fill(BaseKnowledgeBank* const (&banks)[kOwnerBankCount])
{
    // Without this, a bank from an earlier fill could stay in the table.
    for (BaseKnowledgeBank*& entry : mapBanks)
        entry = nullptr;
    for (uint32_t i = 0; i < kOwnerBankCount; ++i) {
        mapOwnerBanks[i] = banks[i];
        // When two banks share a type, the later one takes the entry.
        if (banks[i] != nullptr && banks[i]->GetType() < Enums::KNOWLEDGEBANKTYPE_COUNT)
            mapBanks[banks[i]->GetType()] = banks[i];
    }
}
