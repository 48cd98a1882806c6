// A hit that is to land later: its victim, its attacker, the time it lands
// (the largest float while the slot is empty) and the hit itself.
#pragma once

#include <limits>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"

struct ObjectToHitData {
    static constexpr float kEmptyTime = std::numeric_limits<float>::max();

    GameObjHandle target = kNoGameObjHandle;
    GameObjHandle attacker = kNoGameObjHandle;
    float time = kEmptyTime;
    HitData hit;
};
