// Stand-ins: the enemy's reaction modules, until the enemy reaction modules
// land. A reaction module stand-in is a plain enemy module with the name of
// the module it stands for.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemyModule.h"
#include "Gamelogic/Common/Helper/AnimTreeHelper.h"
#include "Gamelogic/Main/Math/BXVector3.h"

struct BaseArgs;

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
    uint32_t muiWebRushAways = 0;
    uint32_t muiShortWebRushAways = 0;
    uint32_t muiSearchResets = 0;
    // Combat sync: its state, the attack type it plays, whether the death
    // must skip the ragdoll and the byte that suspends its turn-around.
    uint32_t muiSyncState = 0;
    uint32_t muiSyncAttackType = 0;
    uint8_t mbIgnoreRagdoll = 0;
    uint8_t mbSuspendTurnAround = 0;
    // Combat sync: a requested block (byte and word).
    uint8_t mucSyncRequest = 0;
    uint32_t muiSyncRequestWord = 0;
    // Combat sync: the phase it played last (7: none).
    uint32_t muiLastPhase = 7;
    // Wake-up: how long the enemy looks before it becomes aware.
    float mfWakeUpDelay = 0.0f;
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
    // Alert: the patrol graph it patrols and remembers.
    GameObjHandle mhAlertGraph = kNoGameObjHandle;
    // Taunt: the next taunt skips the hero-unreachable taunt animation.
    bool mbSkipTauntAnim = true;

private:
    const char* mpcName;
};
