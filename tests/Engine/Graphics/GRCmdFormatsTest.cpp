// The GPU number formats: exact values, the sign-only underflow, and
// saturation of values past the format's range.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "Engine/Graphics/3ds/Device/GRCmdFormats.h"
#include "gpu/regs.h"

namespace GRCmdFormatsTest_cpp {

namespace {

using namespace GRCmdFormats;

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The expected bits of one value in each float format. The 20-bit form of 1.0 is the 24-bit one
// without its last four mantissa bits.
struct FloatCase {
    float value;
    uint32_t f24, f31, f20, f16;
};

TEST(GRCmdFormatsTest, GpuFloatsTable)
{
    // The 16-bit format has no infinity: 70000 uses the top exponent as an ordinary one and gives
    // 0x7C45, its mantissa cut off, not rounded. Only values from 131072 up, like the 200000
    // below, saturate to 0x7FFF.
    const FloatCase cases[] = {
        {0.0f, 0, 0, 0, 0},
        {1.0f, 0x3F0000, 0x3F000000, 0x3F000, 0x3C00},
        {-2.5f, 0xC04000, 0xC0400000u, 0xC0400, 0xC100},
        {1e-30f, 0, 0, 0, 0},
        {-1e-30f, 0x800000, 0x40000000u << 1, 0x80000, 0x8000},
        {70000.0f, 0x4F1170, 0x4F117000u, 0x4F117, 0x7C45},
        // Past the range: the largest finite magnitude, sign kept.
        {1e20f, 0x7FFFFF, 0x3FFFFFFFu << 1, 0x7FFFF, 0x7FFF},
        {-kInf, 0xFFFFFF, 0x7FFFFFFFu << 1, 0xFFFFF, 0xFFFF},
        {kNaN, 0, 0, 0, 0},
    };
    for (const FloatCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Float24(c.value), c.f24);
        EXPECT_EQ(Float31(c.value), c.f31);
        EXPECT_EQ(Float20(c.value), c.f20);
        EXPECT_EQ(Float16(c.value), c.f16);
    }
    EXPECT_EQ(Float16(200000.0f), 0x7FFFu);
}

TEST(GRCmdFormatsTest, Float24MatchesTheGpuDecoder)
{
    // Each value fits the 16 mantissa bits exactly, so the round trip loses nothing.
    for (float value : {0.5f, -3.75f, 240.0f, 0.375f, 12345.5f})
        EXPECT_FLOAT_EQ(gpu::Float24ToFloat(Float24(value)), value);
}

TEST(GRCmdFormatsTest, FixedFormatsTable)
{
    struct Case {
        float value;
        uint32_t s13, frac11, depth24;
    };
    // The signed format covers -2 up to just under 2 in steps of 1/2048, so -2.5 stops at 4096,
    // the two's complement form of -2. Infinity gives 0, unlike the large finite 1e9, which
    // saturates.
    const Case cases[] = {
        {0.0f, 0, 0, 0},         {1.0f, 2048, 2047, 256}, {-2.5f, 4096, 0, 0}, {3.0f, 4095, 2047, 768},
        {0.5f, 1024, 1024, 128}, {kInf, 0, 0, 0},         {kNaN, 0, 0, 0},     {1e9f, 4095, 2047, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(BUF32ToS13Frac11(c.value), c.s13);
        EXPECT_EQ(Fraction11(c.value), c.frac11);
        EXPECT_EQ(Depth24(c.value), c.depth24);
    }
    // Eight fraction bits in 13-bit two's complement: -20 stops at -16, stored as 4096, and -1 is
    // 8192 - 256 = 7936.
    EXPECT_EQ(LodBias(1.0f), 256u);
    EXPECT_EQ(LodBias(-20.0f), 4096u);
    EXPECT_EQ(LodBias(-1.0f), (15u * 256) + 4096);
    EXPECT_EQ(BUF32ToS13Frac11(-1.0f), 2048u + 4096);
}

TEST(GRCmdFormatsTest, LightColourSpreadsTheBytes)
{
    // The top byte is dropped.
    EXPECT_EQ(LightColor(0xFF332211), 0x11u | 0x22u << 10 | 0x33u << 20);
}

} // namespace

} // namespace GRCmdFormatsTest_cpp
