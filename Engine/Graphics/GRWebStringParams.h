// The parameters of one string of a web line: how far and how fast its
// strands wave. A tagged record, as game code reads and writes it.
#pragma once

#include <cstdint>

struct GRWebStringParams {
    static constexpr uint32_t kTag = 0x55AA0002u;
    static constexpr uint32_t kWaves = 5;
    static constexpr float kDefaultAmplitude = 0.05f;
    static constexpr float kDefaultRate = 3.14159265f;
    static constexpr float kDefaultField = 20.0f;

    uint32_t muiTag = kTag;
    uint32_t muiSize = sizeof(GRWebStringParams);
    float mafAmplitudes[kWaves] = {kDefaultAmplitude, kDefaultAmplitude, kDefaultAmplitude, kDefaultAmplitude,
                                   kDefaultAmplitude};
    float mafRates[kWaves] = {kDefaultRate, kDefaultRate, kDefaultRate, kDefaultRate, kDefaultRate};
    float mfField = kDefaultField;
    float mfExtra = 0.0f;
};
