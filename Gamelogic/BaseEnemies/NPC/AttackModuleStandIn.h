// Stand-in: the attack kinds not built yet, on the real attack-module base.
// It keeps the argument record it was initialised with and the answers of
// the navigation and reachability tests.
// Live modules are counted so tests see every one freed.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/AttackModule.h"

class AttackModuleStandIn : public AttackModule {
public:
    explicit AttackModuleStandIn(Enums::EnemyCombatModule_e kind) : AttackModule(0, kind, 1) { ++smuiLive; }
    ~AttackModuleStandIn() override { --smuiLive; }

    void InitData(const BaseArgs* args) override
    {
        mpInitArgs = args;
        ++muiInitDatas;
    }
    bool IsReachable() override { return mbReachable; }
    bool CanNavigate() override { return mbCanNavigate; }

    const BaseArgs* mpInitArgs = nullptr;
    uint32_t muiInitDatas = 0;
    bool mbReachable = true;
    bool mbCanNavigate = true;

    static inline uint32_t smuiLive = 0;
};
