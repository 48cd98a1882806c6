// The record of a forced logic input (FORCEINPUT payload): flags to set or
// clear on the logic input, and the value, frames and time they hold it.
#pragma once

#include <cstdint>

struct ForceInputData {
    uint32_t muiLogicInput = 0;
    uint32_t muiPlayer = 0;
    uint32_t muiMap = 0;
    uint16_t muiFlags = 0;
    float mfValue = 0.0f;
    float mfTime = 0.0f;
    // 1 sets the flags, 0 clears them.
    uint8_t mucSet = 0;
    uint8_t mucFrames = 0;
    uint8_t maReserved[6] = {};
};
static_assert(sizeof(ForceInputData) == 32, "the forced-input record is 32 bytes");
