// Payload of the redirector module's update message: one manifold of the
// body, with the points' combined friction and restitution that the
// handler may change before the solver reads them back.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class PSManifold;

struct PSRedirector_Update_MsgData {
    static constexpr unsigned kPointCount = 4;
    // side
    static constexpr uint32_t kSideA = 1;
    static constexpr uint32_t kSideB = 2;

    uint32_t size = sizeof(PSRedirector_Update_MsgData);
    float step = 0.0f;
    GameObjHandle ownerA = kNoGameObjHandle;
    // kNoGameObjHandle for the environment.
    GameObjHandle ownerB = kNoGameObjHandle;
    uint32_t side = kSideA;
    PSManifold* manifold = nullptr;
    // The module's update result; the handler sets it.
    uint8_t result = 0;
    float friction[kPointCount] = {};
    float restitution[kPointCount] = {};
};
