/*
 * Turns floats and colours into the bit patterns GPU registers take. The small-float formats go
 * through PackFloat, the signed fixed-point ones through Fixed13 and the unsigned ones through
 * Scaled; the functions built on them supply just the sizes, offsets and limits. Extra precision
 * is cut off, not rounded.
 */
#include "Engine/Graphics/3ds/Device/GRCmdFormats.h"

#include <bit>
#include <cmath>

namespace {

constexpr uint32_t kSingleSignBit = 31;
constexpr uint32_t kSingleExponentShift = 23;
constexpr uint32_t kSingleExponentMask = 0xFF;
constexpr uint32_t kSingleMantissaBits = 23;
constexpr uint32_t kSingleMantissaMask = (1u << kSingleMantissaBits) - 1;
// Single exponent minus this is the biased exponent of the 7-bit formats.
constexpr int kShortFloatExponentDelta = 64;
// Difference of the exponent biases: 127 for a single minus 15 here. The 7-bit formats have bias
// 63, hence 64.
constexpr int kHalfExponentDelta = 112;
constexpr int kSevenBitExponentMax = 127;
constexpr int kFiveBitExponentMax = 31;

// A GPU float: sign, biased exponent and the top mantissa bits.
uint32_t PackFloat(float value, int exponentDelta, int exponentMax, uint32_t mantissaBits)
{
    if (std::isnan(value))
        return 0;
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    const uint32_t sign = bits >> kSingleSignBit;
    // The sign sits right above the exponent: bit 16 + 7 = 23 for Float24, bit 10 + 5 = 15 for
    // Float16.
    const uint32_t signField = sign << (mantissaBits + std::bit_width(uint32_t(exponentMax)));
    const int exponent = int((bits >> kSingleExponentShift) & kSingleExponentMask) - exponentDelta;
    // Too small for the format: becomes zero but keeps its sign.
    if (exponent < 0)
        return signField;
    const uint32_t mantissaMask = (1u << mantissaBits) - 1;
    // Infinity ends up here too, since its exponent 255 minus either delta exceeds the limit.
    if (exponent > exponentMax)
        return signField | uint32_t(exponentMax) << mantissaBits | mantissaMask;
    const uint32_t mantissa = (bits & kSingleMantissaMask) >> (kSingleMantissaBits - mantissaBits);
    // For 1.0 the single exponent is 127: Float24 stores 63 and gives 0x3F0000, Float16 stores 15
    // and gives 0x3C00.
    return signField | uint32_t(exponent) << mantissaBits | mantissa;
}

constexpr uint32_t kFixed13Range = 8192;
constexpr uint32_t kFixed13Half = 4096;

// The shared rule of the 13-bit fixed formats: (x + offset) x scale, below
// 0 the most negative value, capped at the top, then turned to two's complement.
uint32_t Fixed13(float value, float offset, float scale)
{
    if (value == 0.0f || !std::isfinite(value))
        return 0;
    const float scaled = (value + offset) * scale;
    if (scaled < 0.0f)
        return kFixed13Half;
    // The cap comes before the cast because converting a float too large for uint32_t is
    // undefined.
    const uint32_t y = scaled >= float(kFixed13Range - 1) ? kFixed13Range - 1 : uint32_t(scaled);
    // LodBias(1.5) scales to 17.5 x 256 = 4480 and returns 384, which is 1.5 x 256. LodBias(-1)
    // scales to 3840 and returns 7936, which is -256 in 13 bits.
    return y < kFixed13Half ? y + kFixed13Half : y - kFixed13Half;
}

uint32_t Scaled(float value, float scale, uint32_t max)
{
    // The negated test also catches NaN, for which a plain comparison is false.
    if (!(value > 0.0f) || !std::isfinite(value))
        return 0;
    const float scaled = value * scale;
    return scaled >= float(max) ? max : uint32_t(scaled);
}

constexpr uint32_t kFraction11Max = 2047;
constexpr float kFraction11Scale = 2048.0f;
constexpr uint32_t kDepth24Max = 0xFFFFFF;
constexpr float kDepth24Scale = 256.0f;
constexpr float kS13Frac11Offset = 2.0f;
constexpr float kS13Frac11Scale = 2048.0f;
constexpr float kLodBiasOffset = 16.0f;
constexpr float kLodBiasScale = 256.0f;

} // namespace

namespace GRCmdFormats {

uint32_t Float24(float value)
{
    return PackFloat(value, kShortFloatExponentDelta, kSevenBitExponentMax, 16);
}
uint32_t Float31(float value)
{
    return PackFloat(value, kShortFloatExponentDelta, kSevenBitExponentMax, 23) << 1;
}
uint32_t Float20(float value)
{
    return PackFloat(value, kShortFloatExponentDelta, kSevenBitExponentMax, 12);
}
uint32_t Float16(float value)
{
    return PackFloat(value, kHalfExponentDelta, kFiveBitExponentMax, 10);
}
uint32_t LodBias(float value)
{
    return Fixed13(value, kLodBiasOffset, kLodBiasScale);
}
// 0.5 gives 1024; 1.0 would give 2048, one past 11 bits, and is capped at 2047.
uint32_t Fraction11(float value)
{
    return Scaled(value, kFraction11Scale, kFraction11Max);
}
uint32_t Depth24(float value)
{
    return Scaled(value, kDepth24Scale, kDepth24Max);
}

// Spreads the 8-bit channels over 10-bit fields and drops byte 3: 0x00FF8040 becomes 0x0FF20040.
uint32_t LightColor(uint32_t color)
{
    return (color & 0xFF) | ((color >> 8) & 0xFF) << 10 | ((color >> 16) & 0xFF) << 20;
}

} // namespace GRCmdFormats

uint32_t BUF32ToS13Frac11(float value)
{
    return Fixed13(value, kS13Frac11Offset, kS13Frac11Scale);
}
