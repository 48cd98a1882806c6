// A wheel of the vehicle-suspension module as game code gives it: the bone
// the wheel turns, its radius and suspension, the masks of its ray and its
// side friction. Only the words after the tag and size are read.
#pragma once

#include <cstddef>
#include <cstdint>

struct PSWheelData {
    static constexpr uint32_t kTag = 0x4E3F0011;
    static constexpr int32_t kNoBone = -1;

    uint32_t tag = kTag;
    uint32_t size = sizeof(PSWheelData);
    int32_t bone = kNoBone;
    float radius = 0.5f;
    float restLength = 0.6f;
    float stiffness = 20.0f;
    // Damping while the suspension compresses (velocity below 0) and relaxes.
    float compressionDamping = 4.4f;
    float relaxDamping = 2.3f;
    uint32_t objectMask = 0xFFFFFFFFu;
    uint32_t environmentMask = 0xFFFFFFFFu;
    uint32_t disableMask = 0;
    float sideFriction = 1.0f;
};
static_assert(sizeof(PSWheelData) == 48);
static_assert(offsetof(PSWheelData, sideFriction) == 44);
