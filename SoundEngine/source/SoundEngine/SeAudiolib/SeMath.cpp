/*
 * Stateless helpers for gains, angles, vectors, matrices and integer conversion. Gains come from a
 * table with linear interpolation between entries, and the logarithm from the bits of the float,
 * so both are approximations. Magnitude rests on DotProduct, Distance and Normalise rest on
 * Magnitude, and MsToSamplesRounded ends in SaturateToS32.
 */
#include "SoundEngine/SeAudiolib/SeMath.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace {

// Gains of whole decibels from -97 dB (entry 0) to 0 dB (entry 97).
constexpr int kDecibelTableSize = 98;
constexpr float kDecibelTableOffset = 97.0f;
constexpr float kDecibelToGain[kDecibelTableSize] = {
    1.41253759e-05f, 1.58489311e-05f,
    1.77827933e-05f, 1.99526239e-05f,
    2.23872121e-05f, 2.51188649e-05f,
    2.81838293e-05f, 3.16227779e-05f,
    3.54813383e-05f, 3.98107186e-05f,
    4.46683589e-05f, 5.01187242e-05f,
    5.62341338e-05f, 6.30957366e-05f,
    7.07945801e-05f, 7.94328225e-05f,
    8.91250966e-05f, 9.99999975e-05f,
    0.000112201844f, 0.000125892548f,
    0.000141253753f, 0.000158489318f,
    0.00017782794f,  0.000199526228f,
    0.000223872121f, 0.000251188641f,
    0.000281838293f, 0.000316227757f,
    0.000354813383f, 0.000398107164f,
    0.000446683582f, 0.000501187227f,
    0.000562341302f, 0.000630957366f,
    0.000707945786f, 0.000794328225f,
    0.000891250966f, 0.00100000005f,
    0.00112201844f,  0.00125892542f,
    0.00141253753f,  0.00158489321f,
    0.00177827943f,  0.00199526222f,
    0.00223872112f,  0.00251188641f,
    0.00281838304f,  0.00316227763f,
    0.00354813389f,  0.00398107152f,
    0.00446683588f,  0.00501187239f,
    0.00562341325f,  0.00630957354f,
    0.00707945786f,  0.0079432819f,
    0.00891250931f,  0.00999999978f,
    0.0112201842f,   0.0125892544f,
    0.0141253751f,   0.0158489328f,
    0.0177827943f,   0.0199526232f,
    0.0223872121f,   0.0251188651f,
    0.028183829f,    0.0316227749f,
    0.0354813375f,   0.0398107171f,
    0.0446683578f,   0.050118722f,
    0.0562341325f,   0.0630957335f,
    0.0707945749f,   0.0794328228f,
    0.0891250968f,   0.100000001f,
    0.112201847f,    0.125892535f,
    0.141253754f,    0.158489317f,
    0.177827939f,    0.199526235f,
    0.22387211f,     0.251188636f,
    0.281838298f,    0.316227764f,
    0.354813397f,    0.398107171f,
    0.446683586f,    0.501187205f,
    0.562341332f,    0.630957365f,
    0.707945764f,    0.794328213f,
    0.891250908f,    1.0f,
};

// IEEE single precision: exponent field and the bits of 1.0.
constexpr uint32_t kExponentMask = 0x7F800000u;
constexpr uint32_t kExponentShift = 23;
constexpr int32_t kExponentBias = 127;
constexpr uint32_t kOneBits = 0x3F800000u;
constexpr float kOneThird = 0.33333334f;
constexpr float kLn2 = 0.6931472f;
constexpr float kLog10OfE = 0.4342945f;

constexpr float kTurnsPerDegree = 0.0027777778f;
constexpr float kDegreesPerTurn = 360.0f;
constexpr float kRadiansPerDegree = 0.017453292f;

} // namespace

namespace SeMath {

float dBToLin(float dB)
{
    // Written as a negated comparison so that NaN also gives silence.
    if (!(dB > kMinDecibel))
        return 0.0f;
    if (dB >= 0.0f)
        return 1.0f;
    // The whole part picks the table entry and the fraction blends it with the next. For -6.5 dB
    // the position is 90.5, so the result lies halfway between entry 90 (-7 dB, 0.4467) and entry
    // 91 (-6 dB, 0.5012), about 0.474.
    const float position = dB + kDecibelTableOffset;
    const int index = static_cast<int>(position);
    const float fraction = position - static_cast<float>(index);
    return (1.0f - fraction) * kDecibelToGain[index] + fraction * kDecibelToGain[index + 1];
}

// Splits x into 2^exponent times a mantissa in [1, 2), adds the two natural logarithms and scales
// the sum to base 10. For 8 the exponent is 3 and the mantissa 1, giving 3 x 0.6931 x 0.4343,
// about 0.903. Zero is not detected: its exponent field reads as -127, so the result is about
// -38.2 instead of minus infinity.
float FastLog10(float x)
{
    const uint32_t bits = std::bit_cast<uint32_t>(x);
    const int32_t exponent = static_cast<int32_t>((bits & kExponentMask) >> kExponentShift) - kExponentBias;
    const float mantissa = std::bit_cast<float>((bits & ~kExponentMask) | kOneBits);
    // First two terms of the series ln(m) = 2(s + s^3/3 + ...). As s stays below 1/3 for a
    // mantissa under 2, the dropped terms are small.
    const float s = (mantissa - 1.0f) / (mantissa + 1.0f);
    return (2.0f * (s + s * s * s * kOneThird) + static_cast<float>(exponent) * kLn2) * kLog10OfE;
}

// Expects x0 <= x1. When the two are equal, one of the end checks catches any ordinary x, so the
// division by x1 - x0 is not reached with zero.
float Interpolate(float x0, float y0, float x1, float y1, float x)
{
    if (x <= x0)
        return y0;
    if (x >= x1)
        return y1;
    return y0 + (x - x0) / (x1 - x0) * (y1 - y0);
}

float ToRadians(float degrees)
{
    // Truncation goes toward zero, so the sign of the angle survives: 450 becomes 90 degrees and
    // -450 becomes -90, not 270.
    const float turns = std::trunc(degrees * kTurnsPerDegree);
    return (degrees - turns * kDegreesPerTurn) * kRadiansPerDegree;
}

float DotProduct(const SeVector& a, const SeVector& b)
{
    return a.X * b.X + a.Y * b.Y + a.Z * b.Z;
}

SeVector CrossProduct(const SeVector& a, const SeVector& b)
{
    return SeVector{a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

float Magnitude(const SeVector& v)
{
    return std::sqrt(DotProduct(v, v));
}

float Distance(const SeVector& a, const SeVector& b)
{
    return Magnitude(SeVector{a.X - b.X, a.Y - b.Y, a.Z - b.Z});
}

void Normalise(SeVector& v)
{
    const float length = Magnitude(v);
    // Dividing by a zero length would turn the components into NaN.
    if (length == 0.0f)
        return;
    v.X /= length;
    v.Y /= length;
    v.Z /= length;
}

void MatrixMul3by3(const float a[9], const float b[9], float out[9])
{
    constexpr int kSide = 3;
    for (int row = 0; row < kSide; ++row) {
        for (int col = 0; col < kSide; ++col) {
            float sum = 0.0f;
            for (int k = 0; k < kSide; ++k)
                sum += a[row * kSide + k] * b[k * kSide + col];
            // Written while later entries still read a and b, which is why out needs its own
            // storage.
            out[row * kSide + col] = sum;
        }
    }
}

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined in C++. Both limits are exact in a double.
int32_t SaturateToS32(double value)
{
    if (std::isnan(value))
        return 0;
    if (value <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    if (value >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    return static_cast<int32_t>(value);
}

uint32_t SaturateToU32(double value)
{
    // Catches NaN along with zero and negative values.
    if (!(value > 0.0))
        return 0;
    if (value >= static_cast<double>(UINT32_MAX))
        return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

int32_t MsToSamplesRounded(double ms)
{
    constexpr double kSecondsPerMs = 0.001;
    // Rounding comes first because SaturateToS32 drops the fraction: 100 ms gives 3272.8 and so
    // 3273 samples, not 3272.
    return SaturateToS32(std::round(ms * SE_CORE_SAMPLERATE * kSecondsPerMs));
}

} // namespace SeMath
