// The damage settings of a damaging level surface: the tick interval of the
// damage over time it starts, how long after the last contact the damage
// stops, the hit code and the hit's damage part.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Gamelogic/BaseGameplay/HealthSystem/HitDamageData.h"

namespace ParamDescBlocks {
// Read in place from package data: the hit fields as in HitDamageArgs, then
// f32 leave delay at 36, f32 tick interval at 40 and u32 hit code at 48 (read
// by offset, DamageSurfaceDamage's constants).
struct DamageSurfaceDamageArgs : HitDamageArgs {};
} // namespace ParamDescBlocks

struct DamageSurfaceDamage {
    static constexpr size_t kLeaveDelayOffset = 36;
    static constexpr size_t kTickIntervalOffset = 40;
    static constexpr size_t kHitCodeOffset = 48;
    // A contact counts for at least this long (seconds).
    static constexpr float kfMinLeaveDelay = 0.05f;
    static constexpr uint32_t kNoCode = 0xFFFFFFFF;

    DamageSurfaceDamage() = default;
    explicit DamageSurfaceDamage(const ParamDescBlocks::DamageSurfaceDamageArgs* args) { FillFrom(args); }

    // Nothing for a null record; fields past the record's end keep their
    // values.
    void FillFrom(const ParamDescBlocks::DamageSurfaceDamageArgs* args);

    float mfTickInterval = 0.0f;
    float mfLeaveDelay = kfMinLeaveDelay;
    uint32_t muiCode = kNoCode;
    HitDamageData mDamage;
};
