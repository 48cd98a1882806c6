// A combat candidate and its weight against the player's stick direction.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

struct CombatTargettingData {
    GameObjHandle mhEnemy = kNoGameObjHandle;
    float mfWeight = 0.0f;
};
