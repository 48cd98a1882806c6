// The attacker a dodge answers and the attack kinds of its attack: a u32
// array {u16 offset from the field, u16 count} in the attacker's data.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct DodgeAttackData {
    GameObjHandle mhAttacker = kNoGameObjHandle;
    const uint16_t* mpAttackKinds = nullptr;
};
