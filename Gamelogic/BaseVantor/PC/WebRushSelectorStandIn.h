// Stand-in: what the web-rush selector calls in work that has not landed
// yet, until it does: the danger-sense tingle's emitter flag. Each call is
// recorded.
#pragma once

#include <cstdint>

class WebRushSelectorStandIn {
public:
    // The danger-sense tingle's emitter flag 4.
    static void SetTingleFlag(bool on)
    {
        smbTingleFlag = on;
        ++smuiTingleFlagWrites;
    }

    static void Reset()
    {
        smuiTingleFlagWrites = 0;
        smbTingleFlag = false;
    }

    static inline bool smbTingleFlag = false;
    static inline uint32_t smuiTingleFlagWrites = 0;
};
