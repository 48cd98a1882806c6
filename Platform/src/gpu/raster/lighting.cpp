// Fragment lighting: the primary colour is the global ambient plus, for
// each active light, its ambient and its diffuse colour times the clamped
// N.L, both scaled by the light's spot and distance attenuation, read
// from the lookup tables; the sum is clamped to one. Specular terms are
// not evaluated: the renderer keeps every specular colour black and the
// distribution and reflection tables off, so the secondary colour is
// black. Alpha is one in both.
//
// Geometry is in view space. The normal is the interpolated normal output
// of the vertex stage (which carries the view-space normal), renormalised;
// the fragment's view vector points from it to the eye, so the fragment
// sits at minus the view vector. A positional light's vector runs from
// the fragment to the light's position; a directional light's position
// register holds the direction towards the light.
//
// Lookup tables hold 256 entries: a 12-bit value (1/4096) in bits 0-11
// and the difference to the next entry in bits 12-23 (sign bit 23, 11-bit
// magnitude in 1/2048). An absolute input |x| in 0..1 indexes them as
// x * 256; a signed input x in -1..1 as x * 128 in two's complement (the
// negative half in entries 128-255). The fraction between two entries
// adds that share of the difference. The distance table's input is the
// light's scale times the distance plus its bias, clamped to 0..1.
//
// Table inputs: 0 N.H, 1 V.H, 2 N.V, 3 L.N, 4 -L.P with P the spot
// direction register (the renderer stores the negated forward axis there
// and reads the spot table through the absolute value, so the cosine of
// the angle between the forward axis and the light-to-fragment direction
// indexes it); other codes read 0.
#include <algorithm>
#include <cmath>

#include "gpu/regs.h"
#include "raster.h"

namespace gpu::detail {

namespace {

// Registers of a light, from its first register.
constexpr uint32_t kLightDiffuse = 2, kLightAmbient = 3, kLightPositionXY = 4, kLightPositionZ = 5, kLightSpotXY = 6,
                   kLightSpotZ = 7, kLightConfig = 9, kLightDistanceBias = 0xA, kLightDistanceScale = 0xB;
constexpr uint32_t kLightDirectional = 1u << 0, kLightTwoSided = 1u << 1;
constexpr uint32_t kLightingOn = 1;
constexpr uint32_t kLightCountBits = 0x7;
constexpr uint32_t kPermutationBits = 0x7;
constexpr uint32_t kNibble = 4;
// Configuration 1: per light, set when its spot / distance attenuation is off.
constexpr uint32_t kSpotOffShift = 8, kDistanceOffShift = 24;
// Table numbers and the spot table's place in the selector registers.
constexpr uint32_t kSpotTable0 = 8, kDistanceTable0 = 16;
constexpr uint32_t kSpotSelector = 2;
constexpr uint32_t kRelativeInputBit = 1;
// Light colours: 8-bit channels at bits 0, 10 and 20.
constexpr uint32_t kColorFieldShift = 10;
constexpr float kByte = 1.0f / 255.0f;
// Packed number formats of the light registers.
constexpr uint32_t kFloat16Mantissa = 10, kFloat16Exponent = 5, kFloat16Bias = 15;
constexpr uint32_t kFloat20Mantissa = 12, kFloat20Exponent = 7, kFloat20Bias = 63;
constexpr uint32_t kFixed13Bits = 13, kFixed13Fraction = 11;
// Lookup-table entries.
constexpr uint32_t kLutValueBits = 0xFFF, kLutDifferenceShift = 12, kLutMagnitudeBits = 0x7FF,
                   kLutDifferenceSign = 0x800;
constexpr float kLutValueScale = 1.0f / 4096.0f, kLutDifferenceScale = 1.0f / 2048.0f;
constexpr float kAbsoluteSpan = 256.0f, kSignedSpan = 128.0f;
constexpr int32_t kLastEntry = int32_t(kLutEntries) - 1;

enum Input : uint8_t { kInputNH = 0, kInputVH = 1, kInputNV = 2, kInputLN = 3, kInputSpot = 4 };

// A float of the light registers: sign, biased exponent, mantissa.
float SmallFloat(uint32_t value, uint32_t mantissaBits, uint32_t exponentBits, uint32_t bias)
{
    const uint32_t mantissa = value & ((1u << mantissaBits) - 1);
    const uint32_t exponent = (value >> mantissaBits) & ((1u << exponentBits) - 1);
    const float sign = ((value >> (mantissaBits + exponentBits)) & 1u) != 0 ? -1.0f : 1.0f;
    if (exponent == 0 && mantissa == 0)
        return sign * 0.0f;
    const float fraction = 1.0f + float(mantissa) / float(1u << mantissaBits);
    return sign * std::ldexp(fraction, int(exponent) - int(bias));
}

float Fixed13(uint32_t value)
{
    const int32_t v = int32_t(value << (32 - kFixed13Bits)) >> (32 - kFixed13Bits);
    return std::ldexp(float(v), -int(kFixed13Fraction));
}

void LightColor(uint32_t value, float out[3])
{
    for (uint32_t c = 0; c < 3; ++c)
        out[c] = float((value >> (kColorFieldShift * c)) & 0xFFu) * kByte;
}

float InputScale(uint32_t code)
{
    static constexpr float kScales[8] = {1.0f, 2.0f, 4.0f, 8.0f, 1.0f, 1.0f, 0.25f, 0.5f};
    return kScales[code & 7u];
}

float Dot(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Normalises v in place; returns its length.
float Normalize(float* v)
{
    const float length = std::sqrt(Dot(v, v));
    if (length > 0.0f)
        for (uint32_t i = 0; i < 3; ++i)
            v[i] /= length;
    return length;
}

float LookUp(const uint32_t* table, float input, bool absolute)
{
    float position;
    int32_t index;
    if (absolute) {
        position = std::min(std::fabs(input), 1.0f) * kAbsoluteSpan;
        index = std::min(int32_t(position), kLastEntry);
    } else {
        position = std::clamp(input, -1.0f, 1.0f) * kSignedSpan;
        index = std::clamp(int32_t(std::floor(position)), -int32_t(kSignedSpan), int32_t(kSignedSpan) - 1);
    }
    if (std::isnan(position))
        return 0.0f;
    const float fraction = position - float(index);
    const uint32_t entry = table[uint32_t(index) & uint32_t(kLastEntry)];
    const uint32_t magnitude = (entry >> kLutDifferenceShift) & kLutMagnitudeBits;
    const bool negative = ((entry >> kLutDifferenceShift) & kLutDifferenceSign) != 0;
    const float difference = float(magnitude) * kLutDifferenceScale * (negative ? -1.0f : 1.0f);
    return float(entry & kLutValueBits) * kLutValueScale + difference * fraction;
}

} // namespace

void DecodeLighting(const host::GpuState& s, Lighting& l)
{
    l.enabled = (s.regs[reg::kLightingEnable] & kLightingOn) != 0;
    if (!l.enabled)
        return;
    l.count = (s.regs[reg::kLightCount] & kLightCountBits) + 1;
    LightColor(s.regs[reg::kLightAmbient], l.ambient);
    const uint32_t config1 = s.regs[reg::kLightConfig1];
    const uint32_t permutation = s.regs[reg::kLightPermutation];
    for (uint32_t i = 0; i < l.count; ++i) {
        const uint32_t slot = (permutation >> (kNibble * i)) & kPermutationBits;
        const uint32_t* r = s.regs + reg::kLight0 + reg::kLightStride * slot;
        Light& light = l.lights[i];
        LightColor(r[kLightDiffuse], light.diffuse);
        LightColor(r[kLightAmbient], light.ambient);
        const uint32_t xy = r[kLightPositionXY];
        light.position[0] = SmallFloat(xy & 0xFFFFu, kFloat16Mantissa, kFloat16Exponent, kFloat16Bias);
        light.position[1] = SmallFloat(xy >> 16, kFloat16Mantissa, kFloat16Exponent, kFloat16Bias);
        light.position[2] = SmallFloat(r[kLightPositionZ] & 0xFFFFu, kFloat16Mantissa, kFloat16Exponent, kFloat16Bias);
        light.spot[0] = Fixed13(r[kLightSpotXY]);
        light.spot[1] = Fixed13(r[kLightSpotXY] >> 16);
        light.spot[2] = Fixed13(r[kLightSpotZ]);
        const uint32_t config = r[kLightConfig];
        light.directional = (config & kLightDirectional) != 0;
        light.twoSided = (config & kLightTwoSided) != 0;
        light.distanceBias = SmallFloat(r[kLightDistanceBias], kFloat20Mantissa, kFloat20Exponent, kFloat20Bias);
        light.distanceScale = SmallFloat(r[kLightDistanceScale], kFloat20Mantissa, kFloat20Exponent, kFloat20Bias);
        light.spotTable = ((config1 >> (kSpotOffShift + slot)) & 1u) == 0 ? s.luts[kSpotTable0 + slot] : nullptr;
        light.distanceTable =
            ((config1 >> (kDistanceOffShift + slot)) & 1u) == 0 ? s.luts[kDistanceTable0 + slot] : nullptr;
    }
    l.spotInput = uint8_t((s.regs[reg::kLutInputSelect] >> (kNibble * kSpotSelector)) & 0xFu);
    l.spotAbsolute = ((s.regs[reg::kLutAbsInput] >> (kNibble * kSpotSelector + kRelativeInputBit)) & 1u) == 0;
    l.spotScale = InputScale(s.regs[reg::kLutInputScale] >> (kNibble * kSpotSelector));
}

namespace {

// The spot table's input for light vector l (unit, fragment to light).
float SpotInput(const Lighting& lit, const Light& light, const float* n, const float* v, const float* l)
{
    switch (lit.spotInput) {
    case kInputNH:
    case kInputVH: {
        float h[3] = {l[0] + v[0], l[1] + v[1], l[2] + v[2]};
        Normalize(h);
        return Dot(lit.spotInput == kInputNH ? n : v, h);
    }
    case kInputNV:
        return Dot(n, v);
    case kInputLN:
        return Dot(l, n);
    case kInputSpot:
        return -Dot(l, light.spot);
    default:
        return 0.0f;
    }
}

// The lit primary colour of one fragment, 0..1 per channel.
void LightFragment(const Lighting& lit, const float* normal, const float* view, float* out)
{
    float n[3] = {normal[0], normal[1], normal[2]}, v[3] = {view[0], view[1], view[2]};
    Normalize(n);
    Normalize(v);
    std::copy(lit.ambient, lit.ambient + 3, out);
    for (uint32_t i = 0; i < lit.count; ++i) {
        const Light& light = lit.lights[i];
        float l[3];
        for (uint32_t c = 0; c < 3; ++c)
            l[c] = light.directional ? light.position[c] : light.position[c] + view[c];
        const float distance = Normalize(l);
        const float nl = Dot(n, l);
        const float diffuse = light.twoSided ? std::fabs(nl) : std::max(nl, 0.0f);
        float attenuation = 1.0f;
        if (light.spotTable != nullptr)
            attenuation *= LookUp(light.spotTable, SpotInput(lit, light, n, v, l), lit.spotAbsolute) * lit.spotScale;
        if (light.distanceTable != nullptr && !light.directional)
            attenuation *= LookUp(light.distanceTable,
                                  std::clamp(distance * light.distanceScale + light.distanceBias, 0.0f, 1.0f), true);
        for (uint32_t c = 0; c < 3; ++c)
            out[c] += (light.ambient[c] + light.diffuse[c] * diffuse) * attenuation;
    }
}

} // namespace

void LightRun(const Pipeline& p, const FragmentRun& run, RunColor& primary, RunColor& secondary)
{
    const Lighting& lit = p.lighting;
    for (uint32_t k = 0; k < run.count; ++k) {
        float normal[3], view[3], color[3];
        for (uint32_t c = 0; c < 3; ++c) {
            normal[c] = run.varyings[p.normalSlot + c][k];
            view[c] = run.varyings[p.viewSlot + c][k];
        }
        LightFragment(lit, normal, view, color);
        for (uint32_t c = 0; c < 3; ++c) {
            const float clamped = std::clamp(color[c], 0.0f, 1.0f);
            primary.c[c][k] = int32_t(clamped * float(kColorMax) + 0.5f);
            secondary.c[c][k] = 0;
        }
        primary.c[3][k] = secondary.c[3][k] = kColorMax;
    }
}

} // namespace gpu::detail
