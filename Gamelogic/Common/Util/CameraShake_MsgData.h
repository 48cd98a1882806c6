// The camera holder's shake request (message 0x1D0534A4): three words of
// shake values, a step and one more word, as animation events carry them.
#pragma once

#include <cstdint>

struct CameraShake_MsgData {
    uint32_t muiFirst;
    uint32_t muiSecond;
    uint32_t muiThird;
    float mfStep;
    uint32_t muiFourth;
};
static_assert(sizeof(CameraShake_MsgData) == 20);
