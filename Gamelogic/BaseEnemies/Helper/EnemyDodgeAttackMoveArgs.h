// An enemy's attack move record from its parameter data: the attacks the
// hero is warned of at +0x0c and, through the reference at +0x1c, the
// move's distances, the first of which is how near the hero must be for
// the build-up.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Engine/GameLogic/GLArgPtr.h"

namespace ParamDescBlocks {

struct EnemyDodgeAttackMoveArgs : BaseArgs {
    static constexpr uint32_t kAttacksOffset = 0x0C;
    static constexpr uint32_t kDistancesOffset = 0x1C;
    static constexpr uint32_t kReachDistanceOffset = 0x0C;

    // Null when the record ends before the list.
    const GLArgBlockArray<BaseArgs>* GetAttacks() const
    {
        if (!Covers(kAttacksOffset, sizeof(GLArgBlockArray<BaseArgs>)))
            return nullptr;
        return reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(this) +
                                                                  kAttacksOffset);
    }

    // The sub-record the reference at offset names; null when the
    // reference or the sub-record does not lie inside this move.
    const BaseArgs* GetSubRecord(uint32_t offset) const
    {
        if (!Covers(offset, sizeof(GLArgPtr<BaseArgs>)))
            return nullptr;
        const auto* ref = reinterpret_cast<const GLArgPtr<BaseArgs>*>(reinterpret_cast<const uint8_t*>(this) + offset);
        return ref->Get(*this);
    }

    // 0 when the move has no distances.
    float GetReachDistance() const
    {
        const BaseArgs* distances = GetSubRecord(kDistancesOffset);
        return distances != nullptr ? distances->ReadField<float>(kReachDistanceOffset, 0.0f) : 0.0f;
    }
};

} // namespace ParamDescBlocks
