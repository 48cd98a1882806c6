// One sprite of a 2D window as the engine API exchanges it: its handle
// (layer << 24 | index), the four corners' positions, coordinates and
// colours (red, green, blue, alpha in 0..1) and its flags.
#pragma once

#include <cstdint>

struct HUDSprite {
    static constexpr unsigned kCorners = 4;

    uint32_t hSprite = 0xFFFFFFFFu;
    float afPositions[kCorners * 2] = {};
    float afUVs[kCorners * 2] = {};
    float afColours[kCorners * 4] = {};
    uint32_t uiFlags = 0;
};
