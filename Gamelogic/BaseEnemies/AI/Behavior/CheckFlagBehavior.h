// A main-tree condition on a state flag of the enemy's own bank: succeeds
// when the flag is set and fails when it is clear, or the other way round
// for a negated check.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"
#include "Gamelogic/BaseGameplay/BT/BTBaseNode.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"

template <Enums::KnowledgeBankType_e Bank>
class CheckFlagBehavior : public BTBaseNode {
    static_assert(Bank == Enums::KNOWLEDGEBANKTYPE_ENEMY, "flags are read from the enemy bank");

public:
    CheckFlagBehavior(uint32_t flag, bool whenSet) : muiFlag(flag), mbWhenSet(whenSet) {}

    AIBehaviorStatus_e Run(float, BaseBehaviorNodeUpdateInfo* info) override
    {
        const auto* bank = info != nullptr ? static_cast<const EnemyKnowledgeBank*>(info->GetBank(Bank)) : nullptr;
        const bool set = bank != nullptr && (bank->muiStateFlags & muiFlag) != 0;
        return set == mbWhenSet ? AIBEHAVIORSTATUS_SUCCESS : AIBEHAVIORSTATUS_FAILURE;
    }

    uint32_t GetFlag() const { return muiFlag; }
    bool IsWhenSet() const { return mbWhenSet; }

private:
    uint32_t muiFlag;
    bool mbWhenSet;
};
