// Stand-in: the three-way fight manager's handle, until it lands; enemies
// with a side post it their handle and side when they activate.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class ThreeWayFightManagerStandIn {
public:
    static constexpr uint32_t kMsgRegisterFighter = 0x98C6CD75;

    struct Fighter_MsgData {
        GameObjHandle mhEnemy;
        uint32_t muiSide;
    };

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
};
