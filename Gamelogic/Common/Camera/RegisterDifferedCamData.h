// A deferred registration request: the slot and camera of a registration
// (its transition byte unused), the time left before it registers, the
// delay it restarts from, and how it waits (0 to 4). Posted by value.
#pragma once

#include <cstdint>

#include "Gamelogic/Common/Camera/RegisterCamData.h"

struct RegisterDifferedCamData {
    RegisterCamData mRegister;
    float mfTimeLeft;
    float mfDelay;
    uint8_t muiKind;
};
static_assert(sizeof(RegisterDifferedCamData) == 28);
