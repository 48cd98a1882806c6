// Names one priority entry of one lens property: the payload of a clear
// request (0x0201BB48).
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct CamPropertySet {
    uint8_t muiProperty; // CamProperties_e
    uint32_t muiPriority;
    GameObjHandle mhLens;
};
static_assert(sizeof(CamPropertySet) == 12);
