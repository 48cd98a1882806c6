// Placement of a window relative to another and alpha over a window tree.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLAPIHUD.h"

namespace HUDUtil {

// Alignment of the placed window on the computed point: 0 start, 1 centre, 2 end.
enum HUDAligns_e : uint32_t { kAlignStart = 0, kAlignCentre = 1, kAlignEnd = 2 };

// The point reference + offset + rel * reference size, with the window's
// own size taken off by its alignment; the window keeps its size.
void SetPosRelative(HUDWndHandle window, HUDWndHandle reference, float relX, float relY, float offsetX, float offsetY,
                    uint32_t hAlign, uint32_t vAlign);
// The window and every window below it, depth first: text windows get the
// clamped alpha on their corners and the given alpha on their four
// alternate colours, 3D windows are left alone, others get the clamped alpha.
void SetWindowAlphaRecursive(HUDWndHandle window, float alpha);

} // namespace HUDUtil
