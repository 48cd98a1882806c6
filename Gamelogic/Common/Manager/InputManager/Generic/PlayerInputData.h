// A player's input state: the pad it is locked to, its flags and its input
// maps.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Manager/InputManager/Generic/LogicInput.h"

struct PlayerInputData {
    static constexpr uint32_t kNoPad = 255;
    static constexpr uint32_t kMapCount = 1;
    // Negate the invertible logic inputs.
    static constexpr uint32_t kFlagInvert = 0x1;
    // No logic input is updated.
    static constexpr uint32_t kFlagSuspend = 0x2;

    uint8_t mucPadLocked = 0;
    uint32_t muiLockedPad = kNoPad;
    uint32_t muiPlayerFlags = 0;
    LogicInputMap maMaps[kMapCount];
};

struct PadInfo {
    static constexpr int32_t kNoPad = -1;
    uint8_t mucLocked = 0;
    int32_t miPad = kNoPad;
};
