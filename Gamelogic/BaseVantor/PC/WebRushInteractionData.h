// What a web-rush target answers when the hero lands on it: its verdict,
// and the module that takes the hero over when it hands one.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

class BaseModule;

struct WebRushInteractionData {
    // Verdicts.
    static constexpr uint8_t kNone = 5;
    static constexpr uint8_t kTakenOver = 2;
    static constexpr uint8_t kInteractAfterLand = 3;
    static constexpr uint8_t kRunModule = 4;

    uint8_t mucVerdict = kNone;
    BaseModule* mpModule = nullptr;
    BXVector3 mvPoint;
    uint32_t muiRegister = 0;
};
