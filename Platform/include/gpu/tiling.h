// The GPU's 8 x 8 tiled pixel layout, shared by render targets, textures,
// transfers, the colour-conversion unit and frame dumps.
//
// A picture W pixels wide is stored as strips of 8 memory rows, the first
// strip at the lowest address; a strip holds W / 8 tiles from left to right,
// and a tile its 64 pixels in Z order (bit i of x goes to bit 2i of the
// index, bit i of y to bit 2i + 1). Channels are stored in the order the
// format names them, the first at the lowest address.
//
// Memory rows run from the top of the picture: a render target's window
// row y (origin at the bottom left) is memory row height - 1 - y.
#pragma once

#include <cstdint>

namespace gpu {

constexpr uint32_t kTileSide = 8;
constexpr uint32_t kTilePixels = kTileSide * kTileSide;

// Texture formats (the low byte of the texture-format register).
enum TextureFormat : uint32_t {
    kTexRGBA8 = 0,
    kTexRGB8 = 1,
    kTexRGB5A1 = 2,
    kTexRGB565 = 3,
    kTexRGBA4 = 4,
    kTexLA8 = 5,
    kTexHiLo8 = 6,
    kTexL8 = 7,
    kTexA8 = 8,
    kTexLA4 = 9,
    kTexL4 = 10,
    kTexA4 = 11,
    kTexETC1 = 12,
    kTexETC1A4 = 13,
    kTexFormatCount = 14,
};

// Bits one pixel takes in a texture of the format (ETC1: 4, ETC1A4: 8);
// 0 for an unknown format.
constexpr uint32_t TextureFormatBits(uint32_t format)
{
    constexpr uint32_t kBits[kTexFormatCount] = {32, 24, 16, 16, 16, 16, 16, 8, 8, 8, 4, 4, 4, 8};
    return format < kTexFormatCount ? kBits[format] : 0;
}

// Colour-buffer formats (register 0x117 bits 16-18) and their pixel sizes.
enum ColorFormat : uint32_t { kColorRGBA8 = 0, kColorRGB8 = 1, kColorRGB5A1 = 2, kColorRGB565 = 3, kColorRGBA4 = 4 };
uint32_t ColorFormatBytes(uint32_t format);
// Depth formats (register 0x116): 0 16-bit, 2 24-bit, 3 24-bit depth with 8-bit stencil.
uint32_t DepthFormatBytes(uint32_t format);
// A depth in 0..1 (clamped) as the integer a depth buffer of that pixel
// size stores: 1.0 is the largest value, never one past it.
constexpr uint32_t DepthToStored(float depth, uint32_t depthBytes)
{
    const uint32_t max = depthBytes == 2 ? 0xFFFFu : 0xFFFFFFu;
    const double clamped = depth > 0.0f ? (depth < 1.0f ? double(depth) : 1.0) : 0.0;
    return uint32_t(clamped * double(max) + 0.5);
}

// Index of pixel (x, y) within its tile, 0..63.
constexpr uint32_t TilePixelIndex(uint32_t x, uint32_t y)
{
    uint32_t index = 0;
    for (uint32_t bit = 0; bit < 3; ++bit)
        index |= ((x >> bit) & 1u) << (2 * bit) | ((y >> bit) & 1u) << (2 * bit + 1);
    return index;
}

// Byte offset of the pixel in column x, memory row y of a tiled picture
// whose strips are stripBytes apart (width x 8 x bytes per pixel when
// packed).
constexpr uint32_t TiledOffset(uint32_t x, uint32_t y, uint32_t stripBytes, uint32_t bytesPerPixel)
{
    return (y / kTileSide) * stripBytes + ((x / kTileSide) * kTilePixels + TilePixelIndex(x, y)) * bytesPerPixel;
}

constexpr uint32_t MemoryRow(uint32_t windowY, uint32_t height)
{
    return height - 1 - windowY;
}

} // namespace gpu
