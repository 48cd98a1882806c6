// One chosen combat move, as the move chooser writes it and the combat
// module plays it. Copied by assignment only: it points into package data.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;
namespace ParamDescBlocks {
struct CombatMoveArgs;
}

struct CombatData {
    static constexpr uint32_t kNoAttackType = 32;
    static constexpr uint32_t kNoNode = 547;

    const ParamDescBlocks::CombatMoveArgs* mpMove = nullptr;
    const BaseArgs* mpMainDamageTable = nullptr;
    const BaseArgs* mpSecondaryDamageTable = nullptr;
    const BaseArgs* mpAreaTable = nullptr;
    uint32_t muiAttackType = kNoAttackType;
    uint32_t muiCombatNode = kNoNode;
    uint32_t muiSpare = 0;
    BXVector3 mOffset = BXVector3(0.0f, 0.0f, 0.0f);
    float mfDamageMultiplier = 0.0f;
    float mfPlaybackSpeed = 1.0f;
};
