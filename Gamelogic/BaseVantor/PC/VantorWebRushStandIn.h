// Stand-in: what the web rush calls in work that has not landed yet (the
// scripted listener, combat and swing take-overs), until it does. Each
// answer is the plain one: no listener, no swing; calls are counted.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class VantorWebRushStandIn {
public:
    static GameObjHandle GetListener() { return kNoGameObjHandle; }
    static uint32_t GetListenerFlags() { return 0; }
    static bool CheckWebSwing(float) { return false; }
    static void ResetCombatWebRushTimer() { ++smuiCombatTimerResets; }

    static void Reset()
    {
        smuiCombatTimerResets = 0;
    }

    static inline uint32_t smuiCombatTimerResets = 0;
};
