// The light settings game code reads and writes in one record (tag
// 0x9B6D0000), and the three records that switch a light's shadows. The
// cast records' first two words are neither written nor read.
#pragma once

#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

struct LightInfo {
    static constexpr uint32_t kTag = 0x9B6D0000u;
    static constexpr unsigned kTextureValues = 5;
    static constexpr unsigned kReported = 5;

    uint32_t tag = kTag;
    uint32_t size = sizeof(LightInfo);
    uint32_t kind = 0;
    float color[3] = {1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float range = 0.0f;
    float startDistance = 0.0f;
    float secondRange = 0.0f;
    float coneAngles[2] = {};
    // Reported only: 0 directional, 1 point, 3 ambient, 2 any other kind.
    uint32_t type = 0;
    ResourceHandle texture = kNoResourceHandle;
    uint32_t textureValues[kTextureValues] = {};
    ResourceHandle secondTexture = kNoResourceHandle;
    // Reported only.
    uint32_t reported[kReported] = {};
};

struct Shadow3dObjCast {
    uint32_t tag = 0;
    uint32_t size = sizeof(Shadow3dObjCast);
    uint8_t casts = 0;
    uint32_t value = 0;
};

struct LightShadowCast {
    uint32_t tag = 0;
    uint32_t size = sizeof(LightShadowCast);
    uint8_t casts = 0;
    uint32_t value = 0;
    // The low three bits count.
    uint32_t smallValue = 0;
};

struct ShadowMapCast {
    static constexpr unsigned kValues = 4;

    uint32_t tag = 0;
    uint32_t size = sizeof(ShadowMapCast);
    uint8_t casts = 0;
    uint8_t second = 0;
    uint32_t values[kValues] = {};
};
