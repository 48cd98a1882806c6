// Stand-in: the rumble manager that shakes the handheld, until game flow
// lands. Records the last vibration asked for.
#pragma once

#include <cstdint>

class RumbleManagerStandIn {
public:
    static void PlayVibration(uint32_t strength, float seconds, uint32_t, bool)
    {
        smuiLastStrength = strength;
        smfLastSeconds = seconds;
        ++smuiVibrationCount;
    }

    static inline uint32_t smuiLastStrength = 0;
    static inline float smfLastSeconds = 0.0f;
    static inline uint32_t smuiVibrationCount = 0;
};
