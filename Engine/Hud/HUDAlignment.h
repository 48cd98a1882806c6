// Where a window sits in its parent, or how text sits in its window: a
// horizontal and a vertical alignment, 0 start, 1 centre, 2 end each.
#pragma once

#include <cstdint>

struct HUDAlignment {
    uint32_t uiHorizontal = 0;
    uint32_t uiVertical = 0;
};
