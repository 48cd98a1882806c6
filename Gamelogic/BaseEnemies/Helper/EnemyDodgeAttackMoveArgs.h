// An enemy's attack move record from its parameter data: the attacks the
// hero is warned of at +0x0c and four range values from +0x10, the last
// of which is how near the hero must be for the build-up.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgBlockArray.h"

namespace ParamDescBlocks {

struct EnemyDodgeAttackMoveArgs : BaseArgs {
    static constexpr uint32_t kAttacksOffset = 0x0C;
    static constexpr uint32_t kBuildUpRangeOffset = 0x1C;

    // Null when the record ends before the list.
    const GLArgBlockArray<BaseArgs>* GetAttacks() const
    {
        if (!Covers(kAttacksOffset, sizeof(GLArgBlockArray<BaseArgs>)))
            return nullptr;
        return reinterpret_cast<const GLArgBlockArray<BaseArgs>*>(reinterpret_cast<const uint8_t*>(this) +
                                                                  kAttacksOffset);
    }
    float GetBuildUpRange() const { return ReadField<float>(kBuildUpRangeOffset, 0.0f); }
};

} // namespace ParamDescBlocks
