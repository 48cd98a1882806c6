// Depth fog: its mode and colour, and its 128-entry table by window depth,
// rebuilt only when the fog's distances or curve change.
#pragma once

#include <cstdint>

struct PostFx_Fog;

struct GRRenderFogParams {
    bool mbEnabled = false;
    float mfNear = 0.0f;
    float mfFar = 0.0f;
    // Start, end, red, green, blue, density, then the curve's exponent.
    const PostFx_Fog* mpFog = nullptr;
};

class GRRenderFog {
public:
    static constexpr uint32_t kEntries = 128;

    void SetupFog(const GRRenderFogParams* params) const;
    void SetupFogLUT(const GRRenderFogParams* params) const;

    // A new GPU: no table in it.
    static void StaticInit() { smuiLastKey = 0; }

    static uint32_t smuiLastKey;
};
