// Stand-in: adding and removing a button prompt of the in-game HUD, until
// the HUD screens land. Calls are recorded for the tests.
#pragma once

#include <cstdint>
#include <vector>

#include "Gamelogic/Common/Util/StandInLogAllocator.h"

class HUDButtonPromptsStandIn {
public:
    struct Call {
        bool mbAdd;
        uint32_t muiPriority;
        uint32_t muiText;
        uint32_t muiSecondText;
    };

    static void AddAction(uint32_t priority, uint32_t text, uint32_t secondText)
    {
        smCalls.push_back({true, priority, text, secondText});
    }
    static void RemoveAction(uint32_t priority) { smCalls.push_back({false, priority, 0, 0}); }

    static inline std::vector<Call, StandInLogAllocator<Call>> smCalls;
};
