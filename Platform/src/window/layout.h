// Where the screens lie in the window: the upper screen on top, the lower
// one centred below it, both scaled by a whole factor.
#pragma once

#include <cstdint>

namespace host::window {

inline constexpr int kUpperWidth = 400;
inline constexpr int kLowerWidth = 320;
inline constexpr int kScreenHeight = 240;

// What the upper screen shows while the 3D slider is up.
enum class EyeView : uint8_t { Left, Right, Both };

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

struct Layout {
    int width = 0, height = 0; // window pixels
    Rect upper;                // the eye shown, or the left one side by side
    Rect upperRight;           // side by side only; empty otherwise
    Rect lower;
    int scale = 1;

    static Layout For(EyeView view, int scale);
    // The touch-screen pixel under a window point, clamped to the lower
    // screen (a stylus stops at its edge).
    void TouchAt(int x, int y, uint16_t& touchX, uint16_t& touchY) const;
};

} // namespace host::window
