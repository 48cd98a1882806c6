// Payload of the message that switches an effect object off (0x5CC2F746).
#pragma once

#include <cstdint>

struct EffectOff_MsgData {
    uint32_t muiFirst;
    int32_t miSecond;
    uint32_t muiThird;
    uint32_t muiFourth;
};

inline constexpr EffectOff_MsgData kEffectOff{0, -1, 0, 0};
