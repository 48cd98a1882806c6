// The settings of one emission as game code reads and writes them (tag
// 0x87410001).
#pragma once

#include <cfloat>
#include <cstdint>

// Carries one emission's settings as a fixed-size block that states its own tag and size, with
// defaults that put the far limits at the largest float and the near limits at the lowest.
struct EmissionParams {
    static constexpr uint32_t kTag = 0x87410001;
    static constexpr float kPi = 3.1415927f;

    uint32_t tag = kTag;
    uint32_t size = sizeof(EmissionParams);
    uint32_t flags = 1;
    uint32_t capacity = 10;
    float rate = 1.0f;
    float pitch[2] = {0.0f, 0.0f};
    float yaw[2] = {-kPi, kPi};
    float speed[2] = {0.0f, 0.0f};
    float shapeSize[3] = {0.0f, 0.0f, 0.0f};
    float farDistance = FLT_MAX;
    float farFade = FLT_MAX;
    float scale = 0.0f;
    float delay = 0.0f;
    float duration = 0.0f;
    float origin[3] = {0.0f, 0.0f, 0.0f};
    float nearDistance = -FLT_MAX;
    float nearFade = -FLT_MAX;
    float localRows[3][3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};
    uint32_t burst = 0;
};
// The 34 four-byte members give 136 bytes; adding or removing one stops the build here.
static_assert(sizeof(EmissionParams) == 136);
