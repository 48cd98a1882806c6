// Stand-ins: the enemy's reaction modules and its combat module, until the
// enemy combat and reaction modules land. A reaction module stand-in is a
// plain enemy module with the name of the module it stands for; the combat
// module stand-in keeps the operations the enemy calls on it and counts
// them for the tests.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class EnemyReactionModuleStandIn : public BaseEnemyModule {
public:
    explicit EnemyReactionModuleStandIn(const char* name) : BaseEnemyModule(0), mpcName(name) {}

    void InitAnimHandle() override { ++muiAnimHandleInits; }
    void InitSFXHandle() override { ++muiSFXHandleInits; }

    const char* GetName() const { return mpcName; }

    uint32_t muiAnimHandleInits = 0;
    uint32_t muiSFXHandleInits = 0;

private:
    const char* mpcName;
};

class BaseEnemyNavigationModuleStandIn;

class EnemyCombatModuleStandIn : public BaseEnemyModule {
public:
    explicit EnemyCombatModuleStandIn(BaseEnemyNavigationModuleStandIn& navigation)
        : BaseEnemyModule(0), mpNavigation(&navigation)
    {}

    void Init() override { ++muiInits; }
    void DropAllWeapons() { ++muiWeaponDrops; }
    // Clears the combat data (and the brain, when the set-up names a tree).
    void ResetCombat() { ++muiResets; }
    // Clears every weapon's body activation that is not reset yet.
    void ResetWeaponData() { ++muiWeaponResets; }

    BaseEnemyNavigationModuleStandIn* GetNavigation() const { return mpNavigation; }

    uint8_t mbResetPending = 0;
    uint32_t muiInits = 0;
    uint32_t muiWeaponDrops = 0;
    uint32_t muiResets = 0;
    uint32_t muiWeaponResets = 0;

private:
    BaseEnemyNavigationModuleStandIn* mpNavigation;
};

// Stand-in: the concrete enemy class's movement module, until the enemy
// navigation modules land: the combat zone the enemy reads into it.
class BaseEnemyNavigationModuleStandIn : public BaseEnemyModule {
public:
    BaseEnemyNavigationModuleStandIn() : BaseEnemyModule(0) {}

    GameObjHandle mhZone = kNoGameObjHandle;
    float mafZoneAnchor[3] = {};
};
