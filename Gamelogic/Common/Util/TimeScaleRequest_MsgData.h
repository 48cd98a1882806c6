// A time-scale request to the time-scale manager (message 0x99C58BFF): who
// asks, the target scale, the times to reach it, hold it and leave it, and
// the request's flags.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct TimeScaleRequest_MsgData {
    GameObjHandle mhRequester = kNoGameObjHandle;
    GameObjHandle mhManager = kNoGameObjHandle;
    float mfTarget = 1.0f;
    uint32_t muiZero = 0;
    float mfTimeIn = 0.0f;
    float mfDuration = 0.0f;
    float mfTimeOut = 0.0f;
    uint32_t muiFlags = 0;
    uint32_t muiNone = 0xFFFFFFFFu;
    float mfOne = 1.0f;
    float mfZero = 0.0f;
    uint8_t mucFirst = 0;
    uint8_t mucSecond = 0;
    uint8_t mucThird = 3;
};
static_assert(sizeof(TimeScaleRequest_MsgData) == 48);
