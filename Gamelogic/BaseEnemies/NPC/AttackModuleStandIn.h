// Stand-in: the attack module every attack kind builds, until the enemy
// attack classes land. It keeps its kind, the factor the enemy gives it,
// the argument record it was initialised with, the block data of a block
// attack, and the answer of the teleport's reachability test. Live modules
// are counted so tests see every one freed.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

namespace Enums {
enum EnemyCombatModule_e : uint32_t {
    ENEMYCOMBATMODULE_BLOCK_ATTACK = 0,
    ENEMYCOMBATMODULE_COUNTER_ATTACK = 1,
    ENEMYCOMBATMODULE_MELEE_ATTACK = 2,
    ENEMYCOMBATMODULE_FORCE_NAVIGATION = 3,
    ENEMYCOMBATMODULE_RANGE_ATTACK = 4,
    ENEMYCOMBATMODULE_AOE_ATTACK = 5,
    ENEMYCOMBATMODULE_SINGLE_PROJECTILE_ATTACK = 6,
    ENEMYCOMBATMODULE_CHARGE_ATTACK = 7,
    ENEMYCOMBATMODULE_TELEPORT = 8,
    ENEMYCOMBATMODULE_FRONTAL_CONE_ATTACK = 9,
    ENEMYCOMBATMODULE_EVADE = 10,
    ENEMYCOMBATMODULE_HIDE = 11,
    ENEMYCOMBATMODULE_LEAP_ATTACK = 12,
    ENEMYCOMBATMODULE_LEAP_NEAR = 13,
    ENEMYCOMBATMODULE_STINGTAIL_LEAP_SEQUENCE = 14,
    ENEMYCOMBATMODULE_GRAB_ATTACK = 15,
    ENEMYCOMBATMODULE_NONE = 16,
};
} // namespace Enums

class AttackModuleStandIn : public BaseEnemyModule {
public:
    explicit AttackModuleStandIn(Enums::EnemyCombatModule_e kind) : BaseEnemyModule(0), meKind(kind) { ++smuiLive; }
    ~AttackModuleStandIn() override { --smuiLive; }

    virtual void InitData(const BaseArgs* args)
    {
        mpInitArgs = args;
        ++muiInitDatas;
    }
    // The teleport's reachability test.
    virtual bool IsTeleportReachable() { return mbTeleportReachable; }
    bool CanNavigate() const { return mbCanNavigate; }

    Enums::EnemyCombatModule_e meKind;
    float mfFactor = 1.0f;
    const BaseArgs* mpInitArgs = nullptr;
    uint32_t muiInitDatas = 0;
    bool mbTeleportReachable = true;
    bool mbCanNavigate = true;
    // A block attack's blocking list; null when it has none.
    const BaseArgs* mpBlockData = nullptr;

    static inline uint32_t smuiLive = 0;
};
