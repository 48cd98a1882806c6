// The post effects' render-target block, placed by the device at start-up:
// a copy of the colour target, then the half-size targets.
#pragma once

#include <cstdint>

class GRRenderPostEffects {
public:
    static uint32_t smuiRTCopy; // physical address of the copy
    static uint32_t smuiRTAddr; // physical address of the half-size targets
};
