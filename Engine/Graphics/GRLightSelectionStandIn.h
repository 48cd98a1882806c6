// Stand-in: the lights chosen for one object, as the lighting pass reads
// them, until the light manager's selection lands. Holds nothing but the
// fields the pass reads; callers fill them.
#pragma once

#include <cstdint>

class GOLight;

// A light the light manager tracks: its game object and its own
// intensity factor.
struct GRLight {
    const GOLight* mpLight = nullptr;
    float mfIntensityFactor = 1.0f;
};

struct GRLightSelection {
    static constexpr uint32_t kMaxLights = 8;

    uint32_t muiLightCount = 0;
    const GRLight* mapLights[kMaxLights] = {};
    // 2^-overbright exponent: 1.0, 0.5 or 0.25.
    float mfLightScale = 1.0f;
    // 1 when some light's intensity exceeds 1, 2 when one exceeds 2.
    uint8_t mucOverbrightExp = 0;
    // Global ambient, already in the GPU's ambient packing.
    uint32_t muiAmbient = 0;
};
