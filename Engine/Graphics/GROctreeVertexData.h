// A source vertex of a projection: world position, texture coordinates in
// the decal box and the sides of the unit box it lies beyond.
#pragma once

#include <cstdint>

struct GROctreeVertexData {
    static constexpr uint32_t kOutUHigh = 0x01000000;
    static constexpr uint32_t kOutULow = 0x02000000;
    static constexpr uint32_t kOutVHigh = 0x04000000;
    static constexpr uint32_t kOutVLow = 0x08000000;
    static constexpr uint32_t kOutWHigh = 0x10000000;
    static constexpr uint32_t kOutWLow = 0x20000000;

    float x, y, z;
    float u, v;
    uint32_t outcode;
};
