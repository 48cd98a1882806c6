// Stand-in: the token manager's handle and the death notice an enemy sends
// it, until the token manager lands.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class TokenManagerStandIn {
public:
    // {enemy, its target}: an enemy with a non-hero target died.
    static constexpr uint32_t kMsgEnemyDied = 0xF4F9D68B;

    struct EnemyDied_MsgData {
        GameObjHandle mhEnemy;
        GameObjHandle mhTarget;
    };

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
};
