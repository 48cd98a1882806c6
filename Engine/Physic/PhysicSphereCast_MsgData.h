// Payload of the message a sphere cast's requester gets for each object the
// sphere touched. The user word, centre and radius are filled only from a
// request of the full size.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct PhysicSphereCast_MsgData {
    static constexpr unsigned kMsgId = 108;

    GameObjHandle object = 0;
    uint32_t userWord = 0;
    BUVector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
};

static_assert(sizeof(PhysicSphereCast_MsgData) == 24);
static_assert(offsetof(PhysicSphereCast_MsgData, centre) == 8);
