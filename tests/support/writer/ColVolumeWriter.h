// Collision-volume records as game objects and hierarchies carry them: per
// primitive a 104-byte fixed part (kind, frame index, local transform,
// flags and masks, record flags, tag), the optional mass and link-name
// blocks, then the shape's payload.
#pragma once

#include <cstdint>
#include <vector>

#include "support/writer/ChunkWriter.h"
#include "support/writer/CollisionMapWriter.h"

namespace romwriter {

struct ColVolume {
    static constexpr uint32_t kKindNone = 4;
    static constexpr uint32_t kKindPlane = 5;

    uint32_t kind = kShapeSphere;
    int32_t frame = -1;
    Matrix transform = kIdentity;
    uint32_t primFlags = 1;
    uint32_t collisionMask = 1;
    uint32_t typeMask = 1;
    uint32_t noResponseMask = 0;
    uint32_t envNoResponseMask = 0;
    uint32_t groupMask = 0;
    uint32_t tag = 0;
    // A mass block is written when hasMass; a link block when hasLink.
    bool hasMass = false;
    float mass = 0.0f;
    Vec3 centreOfMass{0.0f, 0.0f, 0.0f};
    bool hasLink = false;
    uint32_t linkCrc = 0xFFFFFFFFu;
    // The payload: radius; radius and half height; half extents; or a stored hull.
    std::vector<float> values{0.5f};
    std::vector<uint8_t> hull;
};

Bytes ColVolumeData(const std::vector<ColVolume>& volumes);

} // namespace romwriter
