#include <set>

#include <gtest/gtest.h>

#include "gpu/regs.h"
#include "gpu/tiling.h"

namespace TilingTest_cpp {

namespace {

// Within a tile, x's bits go to the even bits of the index and y's to the
// odd ones; tiles follow each other along a strip, strips down memory.
TEST(TilingTest, PixelsOfATileAreInZOrderAndTilesFillStrips)
{
    struct Case {
        uint32_t x, y, offset;
    };
    constexpr uint32_t kStrip = 64 * 8 * 4; // 64 pixels wide, RGBA8
    const Case cases[] = {
        {0, 0, 0},      {1, 0, 4},   {0, 1, 8},      {2, 0, 16},
        {7, 7, 63 * 4}, {8, 0, 256}, {0, 8, kStrip}, {9, 9, kStrip + 256 + 12},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gpu::TiledOffset(c.x, c.y, kStrip, 4), c.offset) << c.x << ", " << c.y;
    std::set<uint32_t> seen;
    for (uint32_t y = 0; y < 8; ++y)
        for (uint32_t x = 0; x < 8; ++x)
            seen.insert(gpu::TilePixelIndex(x, y));
    EXPECT_EQ(seen.size(), 64u);
    EXPECT_EQ(gpu::MemoryRow(0, 512), 511u);
}

TEST(TilingTest, FormatSizes)
{
    EXPECT_EQ(gpu::TextureFormatBits(gpu::kTexRGBA8), 32u);
    EXPECT_EQ(gpu::TextureFormatBits(gpu::kTexRGB8), 24u);
    EXPECT_EQ(gpu::TextureFormatBits(gpu::kTexETC1), 4u);
    EXPECT_EQ(gpu::TextureFormatBits(gpu::kTexETC1A4), 8u);
    EXPECT_EQ(gpu::TextureFormatBits(14), 0u);
    EXPECT_EQ(gpu::DepthFormatBytes(3), 4u);
    EXPECT_EQ(gpu::ColorFormatBytes(gpu::kColorRGB565), 2u);
}

// The 24-bit float keeps the top 16 mantissa bits; exponents below its
// range keep only the sign.
TEST(TilingTest, Float24RoundTrips)
{
    const float values[] = {0.0f, 1.0f, -2.5f, 120.0f, 0.001953125f, 65504.0f};
    for (float v : values)
        EXPECT_EQ(gpu::Float24ToFloat(gpu::FloatToFloat24(v)), v);
    EXPECT_EQ(gpu::FloatToFloat24(1e-30f), 0u);
    EXPECT_EQ(gpu::FloatToFloat24(-1e-30f), 1u << 23);
    EXPECT_EQ(gpu::FloatToFloat24(1.0f), 63u << 16);
}

} // namespace

} // namespace TilingTest_cpp
