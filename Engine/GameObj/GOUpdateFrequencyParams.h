// The update-throttling settings of an object as stored in package data:
// two distance curves (visible, then invisible), each with its record tag
// and size, three (distance, delay) points and a cut-off distance.
#pragma once

#include <cstdint>

struct UpdateFrequencyCurve {
    static constexpr uint32_t kTag = 0x2D2D0000;

    uint32_t tag = kTag;
    uint32_t size = sizeof(UpdateFrequencyCurve);
    float nearDistance = 0.0f;
    float nearDelay = 0.0f;
    float middleDistance = 0.0f;
    float middleDelay = 0.0f;
    float farDistance = 100.0f;
    float farDelay = 0.0f;
    float cutOffDistance = 0.0f;
};
static_assert(sizeof(UpdateFrequencyCurve) == 36);

struct UpdateFrequencyParams {
    UpdateFrequencyCurve curves[2];
};
