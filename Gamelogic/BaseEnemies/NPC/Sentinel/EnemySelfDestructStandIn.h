// Stand-in for the sentinel's self-destruct module until it is built: it
// keeps its parameters and counts the hits taken while charging up.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

struct BaseArgs;

class EnemySelfDestructStandIn : public BaseEnemyModule {
public:
    EnemySelfDestructStandIn() : BaseEnemyModule(0) {}

    void HitWhileChargingUp() { ++muiHitsWhileChargingUp; }

    const BaseArgs* mpSelfDestructParams = nullptr;
    uint32_t muiHitsWhileChargingUp = 0;
};
