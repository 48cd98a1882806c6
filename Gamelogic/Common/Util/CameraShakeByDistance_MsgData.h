// The camera holder's shake-by-distance request (message 0x8806A757): the
// shake values and the two places (listener and source) whose distance
// scales the shake.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Helper/PositionHelper.h"

struct CameraShakeByDistance_MsgData {
    uint32_t muiZero = 0;
    float mfField12 = 0.0f;
    float mfField8 = 0.0f;
    float mfStep = 0.0f;
    float mfField9 = 0.0f;
    PositionHelper mListener;
    PositionHelper mSource;
    float mfField7 = 0.0f;
    float mfField6 = 0.0f;
    float mfField4 = 0.0f;
    float mfField3 = 0.0f;
    float mfField5 = 0.0f;
    float mfLast = 0.0f;
};
