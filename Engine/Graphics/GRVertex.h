// A textured vertex of projected geometry (decals, the ray cache): world
// position, colour and texture coordinates; three make a triangle.
#pragma once

#include <cstdint>

struct GRVertex {
    static constexpr uint32_t kWhite = 0xFFFFFFFFu;

    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GRVertex) == 24, "the decal shader reads 24-byte vertices");
