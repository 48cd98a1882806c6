// Stand-ins: the enemy's reaction modules and its combat module, until the
// enemy combat and reaction modules land. A reaction module stand-in is a
// plain enemy module with the name of the module it stands for; the combat
// module stand-in keeps the operations the enemy calls on it and counts
// them for the tests.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"

class AttackModuleStandIn;
struct HitData;

class EnemyReactionModuleStandIn : public BaseEnemyModule {
public:
    explicit EnemyReactionModuleStandIn(const char* name) : BaseEnemyModule(0), mpcName(name) {}

    void InitAnimHandle() override { ++muiAnimHandleInits; }
    void InitSFXHandle() override { ++muiSFXHandleInits; }

    const char* GetName() const { return mpcName; }

    // Detection: the vision state and the vision-object operations.
    void SetCurrentVisionState(uint32_t state) { muiVisionState = state; }
    void ResetVisionObjects() { ++muiVisionResets; }
    void RedoVisionInitialization() { ++muiVisionRedos; }
    void KillAllVisions() { ++muiVisionKills; }
    // Web stun: whether it reacts to a hit, the hand-over and the wall web.
    bool NotifyGettingHit() { return mbReactsToHits; }
    void SetEnemyWebStunned(const HitData&) { ++muiWebStuns; }
    void TryKillWallWebbedEffect() { ++muiWallWebKills; }
    // Wake-up: the reactions to the hero rushing away.
    void HandleHeroWebRushAway() { ++muiWebRushAways; }
    void HandleHeroShortWebRushAway() { ++muiShortWebRushAways; }
    // Alert: the search data reset.
    void ResetSearchData() { ++muiSearchResets; }

    uint32_t muiAnimHandleInits = 0;
    uint32_t muiSFXHandleInits = 0;
    uint32_t muiVisionState = 0;
    uint32_t muiVisionResets = 0;
    uint32_t muiVisionRedos = 0;
    uint32_t muiVisionKills = 0;
    bool mbReactsToHits = false;
    uint32_t muiWebStuns = 0;
    uint32_t muiWallWebKills = 0;
    uint32_t muiWebRushAways = 0;
    uint32_t muiShortWebRushAways = 0;
    uint32_t muiSearchResets = 0;
    // Combat sync: its state, the attack type it plays, whether the death
    // must skip the ragdoll and the byte that suspends its turn-around.
    uint32_t muiSyncState = 0;
    uint32_t muiSyncAttackType = 0;
    uint8_t mbIgnoreRagdoll = 0;
    uint8_t mbSuspendTurnAround = 0;
    // Forced animation: type, resource (-1: by type) and flag.
    uint32_t muiForcedAnimType = 0;
    uint32_t muiForcedAnimResource = 0;
    uint8_t mbForcedAnimFlag = 0;
    // Death settings, restored by message 103.
    float mfDeathDelay = 0.0f;
    uint8_t mbDeathByte = 0;
    uint32_t muiDeathWord = 0;
    // Reaction: the flag byte cleared before a squad alarm.
    uint8_t mbReactionFlag = 0;
    // Ground vulnerable: the object it holds.
    GameObjHandle mhHeld = kNoGameObjHandle;
    // Scripted move: its destination.
    float mafDestination[3] = {};
    // Alert: the patrol graph it patrols and remembers.
    GameObjHandle mhAlertGraph = kNoGameObjHandle;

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
    void ResetCombatBrain() { ++muiBrainResets; }
    // Clears the combat data (and the brain, when the set-up names a tree).
    void ResetCombat() { ++muiResets; }
    // Clears every weapon's body activation that is not reset yet.
    void ResetWeaponData() { ++muiWeaponResets; }

    BaseEnemyNavigationModuleStandIn* GetNavigation() const { return mpNavigation; }

    uint8_t mbResetPending = 0;
    // The attack module layer 1 runs; null when none.
    AttackModuleStandIn* mpCurrentAttack = nullptr;
    // The current combat record's byte that forbids the too-far-from-ground death.
    uint8_t mbForbidsFallDeath = 0;
    uint32_t muiBrainResets = 0;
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
