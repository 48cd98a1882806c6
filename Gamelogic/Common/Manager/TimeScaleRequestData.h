// A time-scale request (the payload of the time-scale manager's
// SETTIMESCALE): who asks, the target scale and priority, the times to reach
// the target, hold it and leave it, the request's flags, who hears of its
// end, the hero's own scale and the time since the request started.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct TimeScaleRequestData {
    // Flags of muiFlags.
    static constexpr uint32_t kFlagBlendPerUnit = 0x1; // blend-in time per unit of scale change
    static constexpr uint32_t kFlagHeroOwnScale = 0x2; // the hero keeps a scale of its own
    static constexpr uint32_t kFlagHeroChildren = 0x4; // so do the hero's direct children
    static constexpr uint32_t kFlagSlowMotion = 0x8;   // fires the slow-motion action lists
    static constexpr uint8_t kThirdByte = 3;
    // A copy moves the bytes before the unused last one.
    static constexpr uint32_t kCopySize = 47;

    GameObjHandle mhKey = kNoGameObjHandle;
    GameObjHandle mhManager = kNoGameObjHandle;
    float mfScale = 1.0f;
    uint32_t muiPriority = 0;
    float mfBlendIn = 0.0f;
    float mfHold = 0.0f;
    float mfBlendOut = 0.0f;
    uint32_t muiFlags = 0;
    GameObjHandle mhNotify = kNoGameObjHandle;
    float mfHeroScale = 1.0f;
    float mfElapsed = 0.0f;
    uint8_t mucHeroOwnScale = 0;
    uint8_t mucHeroChildren = 0;
    uint8_t mucThird = kThirdByte;
    uint8_t mucUnused = 0;
};
static_assert(sizeof(TimeScaleRequestData) == 48);
