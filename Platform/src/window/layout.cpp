/*
 * Works out the window's size and the screens' places from the eye view and scale, and turns
 * window points back into touch-screen pixels.
 */
#include "layout.h"

#include <algorithm>

namespace host::window {

Layout Layout::For(EyeView view, int scale)
{
    Layout layout;
    layout.scale = scale;
    const int upperSpan = view == EyeView::Both ? 2 * kUpperWidth : kUpperWidth;
    layout.width = upperSpan * scale;
    layout.height = 2 * kScreenHeight * scale;
    layout.upper = {0, 0, kUpperWidth * scale, kScreenHeight * scale};
    if (view == EyeView::Both)
        layout.upperRight = {kUpperWidth * scale, 0, kUpperWidth * scale, kScreenHeight * scale};
    // At scale 2 the left edge is (400 - 320) / 2 * 2 = 80 for one eye and 480 for both.
    layout.lower = {(upperSpan - kLowerWidth) / 2 * scale, kScreenHeight * scale, kLowerWidth * scale,
                    kScreenHeight * scale};
    return layout;
}

void Layout::TouchAt(int x, int y, uint16_t& touchX, uint16_t& touchY) const
{
    // Clamped before narrowing, so a point left of the screen gives 0 and does not wrap.
    touchX = uint16_t(std::clamp((x - lower.x) / scale, 0, kLowerWidth - 1));
    touchY = uint16_t(std::clamp((y - lower.y) / scale, 0, kScreenHeight - 1));
}

} // namespace host::window
