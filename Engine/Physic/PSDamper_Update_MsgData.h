// Payload of the collision damper's query to its owner's logic: the
// handler sets the result to 1 to damp the contact, with a factor, and the
// side byte to say which side a factor of exactly 1 marks fixed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct PSDamper_Update_MsgData {
    static constexpr unsigned kMsgId = 105;

    uint32_t size = sizeof(PSDamper_Update_MsgData);
    GameObjHandle ownerA = kNoGameObjHandle;
    GameObjHandle ownerB = kNoGameObjHandle;
    uint8_t result = 0;
    uint8_t padding[3] = {};
    float factor = 0.0f;
    uint8_t side = 0;
    uint8_t tail[3] = {};
};
static_assert(sizeof(PSDamper_Update_MsgData) == 24);
static_assert(offsetof(PSDamper_Update_MsgData, factor) == 16);
