// Stand-in: the graphics manager's stereo settings of the upper screen (the
// parallax pair, the stereo-active flag, the depth-slider sensitivity and
// the distance of the last frame's closest object), until the graphics
// manager carries them. The 3DS family reads and writes them here.
#pragma once

#include <cstdint>

struct GLStereoSettingsStandIn {
    static constexpr uint8_t kStereoActive = 0x2;

    float mfParallaxA = 0.0f;
    float mfParallaxB = 0.0f;
    uint8_t mucFlags = 0;
    float mfDepthSliderSensibility = 1.0f;
    float mfLastFrameClosestObject = 0.0f;
};

inline GLStereoSettingsStandIn gStereoSettingsStandIn;
