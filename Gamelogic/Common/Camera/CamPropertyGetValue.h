// A lens property query (payload of 0x48A5F78E): the entry it names (the
// priority is not used) and the answer, the value of the property's active
// entry.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct CamPropertyGetValue {
    uint8_t muiProperty; // CamProperties_e
    uint32_t muiPriority;
    GameObjHandle mhLens;
    float mfValue;
};
static_assert(sizeof(CamPropertyGetValue) == 16);
