// Payload of the message a body's owner gets when the key-physics sweep
// hit something. A receiver that sets handled keeps the body where it is;
// otherwise the body is moved back along the sweep.
#pragma once

#include <cstdint>

struct PSRayIntersectionOut;

struct KeyPhysicsHitMsg {
    PSRayIntersectionOut* hit;
    uint8_t handled;
};
