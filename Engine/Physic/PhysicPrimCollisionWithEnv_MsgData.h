// Payload of the message a body's owner gets for an environment contact of
// a primitive that asked to report them.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct PhysicPrimCollisionWithEnv_MsgData {
    static constexpr unsigned kMsgId = 32;

    // From the environment towards the body.
    BUVector3 normal;
    // Object-wide primitive number.
    uint32_t primitiveId;
    uint32_t collisionFlags;
    uint32_t material;
    // The triangle's plane normal; the contact normal for an environment primitive.
    BUVector3 surfaceNormal;
    // On the environment, in world space.
    BUVector3 contactPos;
};
