// Stand-ins: the enemy's reaction modules, until the enemy reaction modules
// land. A reaction module stand-in is a plain enemy module with the name of
// the module it stands for.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/HealthSystem/HitData.h"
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

    // Web stun: whether it reacts to a hit, the hand-over and the wall web.
    bool NotifyGettingHit() { return mbReactsToHits; }
    void SetEnemyWebStunned(const HitData&) { ++muiWebStuns; }
    void TryKillWallWebbedEffect() { ++muiWallWebKills; }
    // Web stun, for the combat sync: stuck at or above the torso threshold
    // with a live web, the release at a sync start, and the hand-back.
    bool IsWebStuckAtTorso() const { return mbStuckAtTorso; }
    void FreeFromWebStun() { ++muiWebFrees; }
    void ReturnToWebStun() { ++muiWebReturns; }
    // Alert: the search data reset.
    void ResetSearchData() { ++muiSearchResets; }
    // Hurt and knock-back: the hit to react to; hurt: an additive hurt.
    void SetHitData(const HitData& hit)
    {
        mLastHit = hit;
        ++muiHitsSet;
    }
    void PlayAdditiveHurt() { ++muiAdditiveHurts; }

    uint32_t muiAnimHandleInits = 0;
    uint32_t muiSFXHandleInits = 0;
    bool mbReactsToHits = false;
    // Web stun: the web it has taken so far.
    float mfWebAmount = 0.0f;
    uint32_t muiWebStuns = 0;
    uint32_t muiWallWebKills = 0;
    bool mbStuckAtTorso = false;
    uint32_t muiWebFrees = 0;
    uint32_t muiWebReturns = 0;
    uint32_t muiSearchResets = 0;
    // Hurt and knock-back: the last hit given and how many.
    HitData mLastHit;
    uint32_t muiHitsSet = 0;
    uint32_t muiAdditiveHurts = 0;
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
