// What an owner hands its tree for one operation: its knowledge banks,
// indexed by bank type (null where it has none), and the banks it filled
// the table from.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseGameplay/BT/BTEnums.h"

class BaseKnowledgeBank;

struct BehaviorTreeModuleUpdateInfo {
    static constexpr uint32_t kOwnerBankCount = 3;

    // Clears the table and stores each bank at its type.
    void Fill(BaseKnowledgeBank* const (&banks)[kOwnerBankCount]);

    BaseKnowledgeBank* mapBanks[Enums::KNOWLEDGEBANKTYPE_COUNT] = {};
    BaseKnowledgeBank* mapOwnerBanks[kOwnerBankCount] = {};
};
