// Stand-in for the mini boss's evade module until it is built: it takes its
// parameters and records the evades and hero hits it is told of.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

struct BaseArgs;

class EnemyEvadeStandIn : public BaseEnemyModule {
public:
    EnemyEvadeStandIn() : BaseEnemyModule(0) {}

    void Init(const BaseArgs& params, uint32_t graph)
    {
        mpParams = &params;
        muiGraph = graph;
    }
    bool CanEvadeWebShots() const { return mbCanEvadeWebShots; }
    void DoEvade(uint32_t type)
    {
        ++muiEvades;
        muiLastEvadeType = type;
    }
    void ReceiveHitFromHero() { ++muiHeroHits; }

    const BaseArgs* mpParams = nullptr;
    uint32_t muiGraph = 0;
    bool mbCanEvadeWebShots = false;
    uint32_t muiEvades = 0;
    uint32_t muiLastEvadeType = 0;
    uint32_t muiHeroHits = 0;
};
