// Stand-in: the three-way fight manager's handle, until it lands; enemies
// with a side post it their handle and side when they activate.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class ThreeWayFightManagerStandIn {
public:
    static constexpr uint32_t kMsgRegisterFighter = 0x98C6CD75;
    // {enemy, 1 for side 0 or 0 for side 1}: the enemy is back on the hero.
    static constexpr uint32_t kMsgSideOnHero = 0x2C179E23;

    struct Fighter_MsgData {
        GameObjHandle mhEnemy;
        uint32_t muiSide;
    };

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
};
