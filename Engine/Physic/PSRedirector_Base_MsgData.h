// Payload of the redirector module's pre, post and final phase messages.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct PSRedirector_Base_MsgData {
    uint32_t size = sizeof(PSRedirector_Base_MsgData);
    float step = 0.0f;
    GameObjHandle owner = kNoGameObjHandle;
};
