// The hero's smooth pause request: on (counted, nested) or off, with the
// mask bits it passes to the controls.
#pragma once

#include <cstdint>

inline constexpr uint32_t kMsgSmoothPause = 0xC27478AB;

struct SmoothPause_MsgData {
    uint8_t mbOn;
    uint32_t muiMaskBits;
};
static_assert(sizeof(SmoothPause_MsgData) == 8);
