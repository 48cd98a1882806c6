// A blender's fade as game code reads it: the fade flags of its mode word,
// the end, duration, start and current values and the time elapsed.
#pragma once

#include <cstddef>

#include "Engine/Animation/ANParamRecords.h"

struct BlenderFadeState {
    // The caller's tag and size; nothing reads them.
    AnimRecordHeader mHeader{0, 32};
    uint32_t muiFlags = 0;
    float mfEnd = 0.0f;
    float mfDuration = 0.0f;
    float mfStart = 0.0f;
    float mfCurrent = 0.0f;
    float mfElapsed = 0.0f;
};

static_assert(sizeof(BlenderFadeState) == 32);
static_assert(offsetof(BlenderFadeState, muiFlags) == 8 && offsetof(BlenderFadeState, mfEnd) == 12);
static_assert(offsetof(BlenderFadeState, mfDuration) == 16 && offsetof(BlenderFadeState, mfStart) == 20);
static_assert(offsetof(BlenderFadeState, mfCurrent) == 24 && offsetof(BlenderFadeState, mfElapsed) == 28);
