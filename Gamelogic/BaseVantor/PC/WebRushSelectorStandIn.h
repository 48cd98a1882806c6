// Stand-in: what the web-rush selector calls in work that has not landed
// yet, until it does: the rush back's hand-over and the danger-sense
// tingle's emitter flag. Each call is recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "Gamelogic/BaseVantor/Manager/WebRushGhost.h"

class WebRushSelectorStandIn {
public:
    // The rush back takes the ghost (valid or not).
    static void WebRushBackSetNextGhost(const WebRushGhost& ghost, bool) { smRushedBack.push_back(ghost); }

    // The danger-sense tingle's emitter flag 4.
    static void SetTingleFlag(bool on)
    {
        smbTingleFlag = on;
        ++smuiTingleFlagWrites;
    }

    static void Reset()
    {
        smRushedBack.clear();
        smuiTingleFlagWrites = 0;
        smbTingleFlag = false;
    }

    static inline std::vector<WebRushGhost> smRushedBack;
    static inline bool smbTingleFlag = false;
    static inline uint32_t smuiTingleFlagWrites = 0;
};
