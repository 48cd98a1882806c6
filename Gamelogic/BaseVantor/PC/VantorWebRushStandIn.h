// Stand-in: what the web rush calls in work that has not landed yet (chain
// hops, curve balls and airborne continuity, the scripted listener, combat
// and swing take-overs), until it does. Each
// answer is the plain one: no hop, a curve ball without a detour, no
// airborne continuity, the next move allowed, no listener, no swing; calls
// are counted.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class VantorWebRushStandIn {
public:
    static bool CheckAirborneContinuity(const WebRushGhost&) { return false; }
    static bool FindChainHop(const WebRushGhost&, WebRushGhost&) { return false; }
    static bool CheckCurveBall(const WebRushGhost&) { return true; }
    // Whether the rush runs along the wall it starts on.
    static bool CheckChangeWallToWall() { return false; }
    static bool IsAllowNextMove(const BXVector3&) { return true; }
    static GameObjHandle GetListener() { return kNoGameObjHandle; }
    static uint32_t GetListenerFlags() { return 0; }
    static bool CheckWebSwing(float) { return false; }
    static void CheckCombatWebRushFollowUp() { ++smuiCombatFollowUps; }
    static void ResetCombatWebRushTimer() { ++smuiCombatTimerResets; }
    static void OnLandEvent() { ++smuiLandEvents; }
    // The web splat at the target; a numbered handle.
    static GameObjHandle SpawnWebSplatObj() { return ++smuiSplats; }

    static void Reset()
    {
        smuiCombatFollowUps = 0;
        smuiCombatTimerResets = 0;
        smuiLandEvents = 0;
        smuiSplats = 0;
    }

    static inline uint32_t smuiCombatFollowUps = 0;
    static inline uint32_t smuiCombatTimerResets = 0;
    static inline uint32_t smuiLandEvents = 0;
    static inline uint32_t smuiSplats = 0;
};
