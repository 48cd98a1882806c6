// Payload of the contact message an owner gets for a contact of its body
// that one of the two primitives asked to report.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"
#include "Engine/GameObj/GameObjHandle.h"

struct PhysicPrimCollision_MsgData {
    static constexpr unsigned kMsgId = 7;

    // From the other body towards the receiver.
    BUVector3 normal;
    GameObjHandle otherObject;
    // Object-wide primitive numbers.
    uint32_t receiverPrimitive;
    uint32_t otherPrimitive;
    // 1 when the receiver's own primitive asked for the report, 0 when the other's did.
    uint8_t ownRequest;
    uint8_t padding[3];
    // On the other body, in world space.
    BUVector3 pointOnOther;
    uint32_t reserved;
};

static_assert(sizeof(PhysicPrimCollision_MsgData) == 44);
static_assert(offsetof(PhysicPrimCollision_MsgData, otherObject) == 12);
static_assert(offsetof(PhysicPrimCollision_MsgData, ownRequest) == 24);
static_assert(offsetof(PhysicPrimCollision_MsgData, pointOnOther) == 28);
