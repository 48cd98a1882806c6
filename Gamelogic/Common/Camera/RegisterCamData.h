// A camera registration or unregistration request: the slot (priority and
// layer, with wildcards 14 and 3 when unregistering), the camera (-1: any
// camera when unregistering) and the transition kind. Posted by value.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"

struct RegisterCamData {
    uint32_t muiPriority;
    uint32_t muiLayer;
    GameObjHandle mhCamera;
    uint8_t muiTransition;
};
static_assert(sizeof(RegisterCamData) == 16);
