// The damage settings of one attack (the first six fields of a HitData),
// filled from a damage block of level or tuning data for the current
// difficulty.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
#include "Gamelogic/Main/Math/GLArgMultiValue.h"

namespace ParamDescBlocks {
// Read in place from package data.
struct HitDamageArgs : BaseArgs {
    uint32_t muiHitType;
    uint32_t muiHitElement;
    uint32_t muiSetting1;
    float mfSetting2;
    // Non-zero means true.
    uint32_t muiSetting3;
    // Damage at low, middle and high difficulty.
    GLArgMultiValue<int, 1> mDamage;
};
} // namespace ParamDescBlocks

struct HitDamageData {
    static constexpr size_t kHitTypeOffset = 12;
    static constexpr size_t kHitElementOffset = 16;
    static constexpr size_t kSetting1Offset = 20;
    static constexpr size_t kSetting2Offset = 24;
    static constexpr size_t kSetting3Offset = 28;
    static constexpr size_t kDamageOffset = 32;

    uint32_t type = 0;
    uint32_t element = 0;
    uint32_t setting1 = 1;
    float setting2 = 1.0f;
    bool setting3 = false;
    int32_t damage = 0;

    // The settings as they stand, the damage for the current difficulty
    // rounded halves away from zero. Fields past the record's end keep their
    // defaults; a damage triple outside the record gives 0.
    void FillFrom(const ParamDescBlocks::HitDamageArgs& args);
    // Copies the six fields over the front of a hit.
    void CopyTo(HitData& hit) const;
};
