// Texel decoding for the fourteen texture formats in the tiled layout.
//
// Byte formats keep their channels in the order the format names them, the
// first at the lowest address (RGBA8: red first; LA8: luminance first;
// HiLo8: high first). Packed 16-bit formats are little-endian words with the
// first-named channel in the highest bits (RGB565: red in bits 11-15);
// LA4 keeps luminance in the high nibble. In 4-bit formats the even texel
// of a tile's Z order takes the low nibble.
//
// ETC1: an 8 x 8 tile holds four 4 x 4 blocks in Z order, each a
// little-endian 64-bit word with the standard ETC1 bit layout (pixel
// indices column by column, the block's first row at the top). ETC1A4 puts
// a 64-bit alpha word before each block: four bits per pixel in the same
// column-by-column order.
#include <algorithm>
#include <cstring>

#include <emmintrin.h>

#include "gpu/tiling.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kBlockSide = 4;
constexpr uint32_t kBlocksPerTile = 4;
constexpr uint32_t kEtcBlockBytes = 8;
constexpr uint32_t kFullAlpha = 255;
constexpr uint32_t kNibbleScale = 17; // 0xF -> 0xFF
constexpr int32_t kEtcModifiers[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint16_t Load16(const uint8_t* at)
{
    uint16_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

uint64_t Load64(const uint8_t* at)
{
    uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

uint8_t Expand5(uint32_t v)
{
    return uint8_t(v << 3 | v >> 2);
}

uint8_t Expand6(uint32_t v)
{
    return uint8_t(v << 2 | v >> 4);
}

uint8_t Expand4(uint32_t v)
{
    return uint8_t(v * kNibbleScale);
}

void Rgba(uint8_t* out, uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    out[0] = uint8_t(r);
    out[1] = uint8_t(g);
    out[2] = uint8_t(b);
    out[3] = uint8_t(a);
}

uint8_t Clamp8(int32_t v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// Pixel (px, py) of an ETC1 block, py from the block's top.
void DecodeEtc1(uint64_t block, uint32_t px, uint32_t py, uint8_t* out)
{
    const uint32_t high = uint32_t(block >> 32), low = uint32_t(block);
    const bool differential = (high >> 1) & 1u, flip = high & 1u;
    const bool second = flip ? py >= 2 : px >= 2;
    uint32_t base[3];
    for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t shift = 24 - 8 * c; // red in bits 24-31, green 16-23, blue 8-15
        if (differential) {
            const uint32_t v = (high >> (shift + 3)) & 0x1F;
            const int32_t delta = int32_t((high >> shift) & 0x7) << 29 >> 29;
            base[c] = Expand5(second ? uint32_t(int32_t(v) + delta) & 0x1F : v);
        } else {
            base[c] = Expand4((high >> (shift + (second ? 0 : 4))) & 0xF);
        }
    }
    const uint32_t table = (high >> (second ? 2 : 5)) & 0x7;
    const uint32_t k = px * kBlockSide + py;
    const uint32_t index = ((low >> (16 + k)) & 1u) << 1 | ((low >> k) & 1u);
    const int32_t modifier = kEtcModifiers[table][index & 1u] * ((index & 2u) ? -1 : 1);
    out[0] = Clamp8(int32_t(base[0]) + modifier);
    out[1] = Clamp8(int32_t(base[1]) + modifier);
    out[2] = Clamp8(int32_t(base[2]) + modifier);
}

void DecodeCompressed(const uint8_t* tile, uint32_t format, uint32_t tx, uint32_t ty, uint8_t* out)
{
    const uint32_t block = (ty / kBlockSide) * 2 + tx / kBlockSide; // Z order of the four blocks
    const uint32_t px = tx % kBlockSide, py = ty % kBlockSide;
    const bool alpha = format == kTexETC1A4;
    const uint32_t blockBytes = alpha ? 2 * kEtcBlockBytes : kEtcBlockBytes;
    const uint8_t* at = tile + block * blockBytes;
    out[3] = kFullAlpha;
    if (alpha) {
        out[3] = Expand4(uint32_t(Load64(at) >> (4 * (px * kBlockSide + py))) & 0xF);
        at += kEtcBlockBytes;
    }
    DecodeEtc1(Load64(at), px, py, out);
}

void DecodeTiled(const uint8_t* at, uint32_t format, uint32_t nibble, uint8_t* out)
{
    switch (format) {
    case kTexRGBA8:
        return Rgba(out, at[0], at[1], at[2], at[3]);
    case kTexRGB8:
        return Rgba(out, at[0], at[1], at[2], kFullAlpha);
    case kTexRGB5A1: {
        const uint32_t v = Load16(at);
        return Rgba(out, Expand5(v >> 11), Expand5((v >> 6) & 0x1F), Expand5((v >> 1) & 0x1F), (v & 1u) * 255);
    }
    case kTexRGB565: {
        const uint32_t v = Load16(at);
        return Rgba(out, Expand5(v >> 11), Expand6((v >> 5) & 0x3F), Expand5(v & 0x1F), kFullAlpha);
    }
    case kTexRGBA4: {
        const uint32_t v = Load16(at);
        return Rgba(out, Expand4(v >> 12), Expand4((v >> 8) & 0xF), Expand4((v >> 4) & 0xF), Expand4(v & 0xF));
    }
    case kTexLA8:
        return Rgba(out, at[0], at[0], at[0], at[1]);
    case kTexHiLo8:
        return Rgba(out, at[0], at[1], 0, kFullAlpha);
    case kTexL8:
        return Rgba(out, at[0], at[0], at[0], kFullAlpha);
    case kTexA8:
        return Rgba(out, 0, 0, 0, at[0]);
    case kTexLA4: {
        const uint8_t l = Expand4(at[0] >> 4);
        return Rgba(out, l, l, l, Expand4(at[0] & 0xF));
    }
    case kTexL4: {
        const uint8_t l = Expand4((at[0] >> nibble) & 0xF);
        return Rgba(out, l, l, l, kFullAlpha);
    }
    case kTexA4:
        return Rgba(out, 0, 0, 0, Expand4((at[0] >> nibble) & 0xF));
    default:
        return Rgba(out, 0, 0, 0, 0);
    }
}

// RGBA bytes packed in a word, red in the low byte.
uint32_t Packed(const uint8_t rgba[4])
{
    return uint32_t(rgba[0]) | uint32_t(rgba[1]) << 8 | uint32_t(rgba[2]) << 16 | uint32_t(rgba[3]) << 24;
}

// RGB565 texels eight at a time: each channel widened as Expand5 and
// Expand6 do, in 16-bit lanes, then interleaved into packed words.
uint32_t DecodeRgb565Eights(const uint8_t* level, uint32_t count, uint32_t* out)
{
    constexpr uint32_t kEight = 8, kHalf = 4;
    const __m128i low5 = _mm_set1_epi16(0x1F), low6 = _mm_set1_epi16(0x3F);
    const __m128i opaque = _mm_set1_epi16(int16_t(kFullAlpha << 8));
    uint32_t i = 0;
    for (; i + kEight <= count; i += kEight) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(level + 2 * i));
        const __m128i r = _mm_srli_epi16(v, 11);
        const __m128i g = _mm_and_si128(_mm_srli_epi16(v, 5), low6);
        const __m128i b = _mm_and_si128(v, low5);
        const __m128i r8 = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
        const __m128i g8 = _mm_or_si128(_mm_slli_epi16(g, 2), _mm_srli_epi16(g, 4));
        const __m128i b8 = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
        const __m128i rg = _mm_or_si128(r8, _mm_slli_epi16(g8, 8));
        const __m128i ba = _mm_or_si128(b8, opaque);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(rg, ba));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + kHalf), _mm_unpackhi_epi16(rg, ba));
    }
    return i;
}

} // namespace

bool DecodesWholeLevels(uint32_t format)
{
    return format < kTexL4;
}

void DecodeLevel(const uint8_t* level, uint32_t count, uint32_t format, uint32_t* out)
{
    const uint32_t bytes = TextureFormatBits(format) / 8;
    uint32_t i = format == kTexRGB565 ? DecodeRgb565Eights(level, count, out) : 0;
    for (; i < count; ++i) {
        uint8_t texel[4];
        DecodeTiled(level + size_t(i) * bytes, format, 0, texel);
        out[i] = Packed(texel);
    }
}

uint32_t LevelBytes(uint32_t width, uint32_t height, uint32_t format)
{
    return uint32_t(uint64_t(width) * height * TextureFormatBits(format) / 8);
}

void DecodeTexel(const uint8_t* level, uint32_t width, uint32_t height, uint32_t format, uint32_t x, uint32_t y,
                 uint8_t out[4])
{
    const uint32_t bits = TextureFormatBits(format);
    const uint32_t row = height - 1 - y;
    const uint32_t tileBytes = kTilePixels * bits / 8;
    const uint32_t tile = (row / kTileSide) * (width / kTileSide) + x / kTileSide;
    const size_t tileOffset = size_t(tile) * tileBytes;
    const uint32_t tx = x % kTileSide, ty = row % kTileSide;
    const bool compressed = format == kTexETC1 || format == kTexETC1A4;
    const uint32_t index = kTileColumnBits[tx] | kTileRowBits[ty];
    // A level of whole tiles holds each of its texels. Where the texel's
    // bytes end within the level (a compressed texel: its block's), else:
    // levels smaller than a tile use part of one, and a texel placed past
    // the level's bytes reads as transparent black.
    const bool held = width % kTileSide == 0 && height % kTileSide == 0 && x < width && y < height;
    if (!held) {
        const uint32_t blockIndex = (ty / kBlockSide) * 2 + tx / kBlockSide;
        const size_t end = compressed ? tileOffset + (blockIndex + 1) * tileBytes / kBlocksPerTile
                                      : tileOffset + ((index + 1) * bits + 7) / 8;
        if (end > LevelBytes(width, height, format))
            return Rgba(out, 0, 0, 0, 0);
    }
    if (compressed)
        return DecodeCompressed(level + tileOffset, format, tx, ty, out);
    const uint32_t bit = index * bits;
    DecodeTiled(level + tileOffset + bit / 8, format, bit % 8, out);
}

static_assert(kBlocksPerTile * kBlockSide * kBlockSide == kTilePixels, "an ETC tile holds four blocks");

} // namespace gpu::detail
