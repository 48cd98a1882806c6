// Stand-in: the renderer's screen sizes, until the renderer publishes them:
// the upper screen is 400 x 240 pixels, the lower one 320 x 240; a screen's
// default aspect ratio is its width over its height.
#pragma once

#include <cstdint>

class GOScreenStandIn {
public:
    static constexpr uint8_t kUpperScreen = 0;
    static constexpr uint8_t kLowerScreen = 1;

    // Screens beyond the lower one read as the upper screen.
    static float GetWidth(uint8_t screen) { return screen == kLowerScreen ? 320.0f : 400.0f; }
    static float GetHeight(uint8_t) { return 240.0f; }
    static float GetDefaultAspectRatio(uint8_t screen) { return GetWidth(screen) / GetHeight(screen); }
};
