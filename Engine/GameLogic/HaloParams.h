// The halo settings of a 3D object as game code reads and writes them
// (record 3): three switches, the colour and the halo value.
#pragma once

#include <cstdint>

struct HaloParams {
    static constexpr uint32_t kTag = 3;

    uint32_t tag = kTag;
    uint32_t size = sizeof(HaloParams);
    // Halo flag bits 0, 1 and 2; any non-zero byte counts as set.
    uint8_t on = 0;
    uint8_t second = 0;
    uint8_t third = 0;
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float value = 1.0f;
};
