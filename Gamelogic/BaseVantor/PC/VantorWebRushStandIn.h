// Stand-in: what the web rush calls in work that has not landed yet (the
// combat and swing take-overs), until it does. Each answer is the plain
// one: no swing; calls are counted.
#pragma once

#include <cstdint>

class VantorWebRushStandIn {
public:
    static bool CheckWebSwing(float) { return false; }
    static void ResetCombatWebRushTimer() { ++smuiCombatTimerResets; }

    static void Reset()
    {
        smuiCombatTimerResets = 0;
    }

    static inline uint32_t smuiCombatTimerResets = 0;
};
