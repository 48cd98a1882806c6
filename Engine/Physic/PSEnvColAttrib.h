// Collision attribute of environment triangles and primitives: the leading
// part of their material record.
#pragma once

#include <cstdint>

struct PSEnvColAttrib {
    // flags: collision switched off; every test skips the triangle or primitive.
    static constexpr uint32_t kFlagCollisionOff = 0x10000;

    uint16_t unused = 0;
    // Reported in contact messages.
    uint16_t materialNumber = 0;
    uint32_t flags = 0;
    // Matched against the environment masks of primitives and queries.
    uint32_t collisionFlags = 0;
};
