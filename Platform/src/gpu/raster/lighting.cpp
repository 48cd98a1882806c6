// Fragment lighting: the primary colour is the global ambient plus, for
// each active light, its ambient and its diffuse colour times the clamped
// N.L; the secondary colour is, for each light, its specular colour 0
// times the distribution table D0 plus its specular colour 1 times the
// reflection table, each term times the geometric factor when the light
// asks for it. A light's terms are scaled by its spot and distance
// attenuation, read from the lookup tables; both sums are clamped to one.
// Alpha is one in both.
//
// Only lighting configuration 0 is run: it has the distribution table D0
// and the red reflection table, whose value the green and blue channels
// take too; D1 and the Fresnel table do not exist in it. A disabled table
// reads as 1. The geometric factor is N.L / (L.H)^2 (H the half vector of
// L and V; 0 where L.H is 0), which is 4 N.L / |L + V|^2. Clamping
// highlights drops the specular terms of a light where N.L is not
// positive. Tables are numbered like their input selectors: D0 is table 0,
// reflection R table 4.
//
// Geometry is in view space. The normal is the interpolated quaternion
// output of the vertex stage (the rotation of the tangent frame into view
// space), renormalised, applied to the frame's z axis, or with a normal
// map to the map's vector: texel channels r, g, b as x, y, z in -1..1
// (byte * 2 / 255 - 1), z recomputed as sqrt(1 - x^2 - y^2) unless
// configuration 0 turns that off. The fragment's view vector points from
// it to the eye, so the fragment sits at minus the view vector. A positional light's vector runs from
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
// Light configuration: the specular terms' geometric factors.
constexpr uint32_t kLightGeometric0 = 1u << 2, kLightGeometric1 = 1u << 3;
// Specular colours, from a light's first register.
constexpr uint32_t kLightSpecular0 = 0, kLightSpecular1 = 1;
// Configuration 0: lookup-table layout and the highlight clamp.
constexpr uint32_t kConfigurationShift = 4, kConfigurationBits = 0xF;
constexpr uint32_t kClampHighlights = 1u << 27;
constexpr uint32_t kBumpUnitShift = 22, kBumpUnitBits = 0x3, kBumpModeShift = 28, kBumpModeBits = 0x3;
constexpr uint32_t kKeepBumpZ = 1u << 30;
// Configuration 1: set when D0 / the reflection tables are off.
constexpr uint32_t kDistribution0Off = 1u << 16, kReflectionOffShift = 20;
// Table numbers; a table's place in the selector registers.
constexpr uint32_t kDistribution0Table = 0, kReflectionRedTable = 4, kSpotTable0 = 8, kDistanceTable0 = 16;
constexpr uint32_t kDistribution0Selector = 0, kSpotSelector = 2, kReflectionRedSelector = 4;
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

int32_t ToByte(float v)
{
    return int32_t(std::clamp(v, 0.0f, 1.0f) * float(kColorMax) + 0.5f);
}

TableInput DecodeInput(const host::GpuState& s, uint32_t selector)
{
    TableInput t;
    t.input = uint8_t((s.regs[reg::kLutInputSelect] >> (kNibble * selector)) & 0xFu);
    t.absolute = ((s.regs[reg::kLutAbsInput] >> (kNibble * selector + kRelativeInputBit)) & 1u) == 0;
    t.scale = InputScale(s.regs[reg::kLutInputScale] >> (kNibble * selector));
    return t;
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
        LightColor(r[kLightSpecular0], light.specular0);
        LightColor(r[kLightSpecular1], light.specular1);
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
        light.geometric0 = (config & kLightGeometric0) != 0;
        light.geometric1 = (config & kLightGeometric1) != 0;
        light.distanceBias = SmallFloat(r[kLightDistanceBias], kFloat20Mantissa, kFloat20Exponent, kFloat20Bias);
        light.distanceScale = SmallFloat(r[kLightDistanceScale], kFloat20Mantissa, kFloat20Exponent, kFloat20Bias);
        light.spotTable = ((config1 >> (kSpotOffShift + slot)) & 1u) == 0 ? s.luts[kSpotTable0 + slot] : nullptr;
        light.distanceTable =
            ((config1 >> (kDistanceOffShift + slot)) & 1u) == 0 ? s.luts[kDistanceTable0 + slot] : nullptr;
    }
    const uint32_t config0 = s.regs[reg::kLightConfig0];
    l.configuration = (config0 >> kConfigurationShift) & kConfigurationBits;
    l.clampHighlights = (config0 & kClampHighlights) != 0;
    l.bumpMode = (config0 >> kBumpModeShift) & kBumpModeBits;
    l.bumpUnit = std::min((config0 >> kBumpUnitShift) & kBumpUnitBits, kTextureUnits - 1);
    l.recomputeZ = (config0 & kKeepBumpZ) == 0;
    l.spot = DecodeInput(s, kSpotSelector);
    l.distribution0 = DecodeInput(s, kDistribution0Selector);
    l.reflection = DecodeInput(s, kReflectionRedSelector);
    l.distribution0Table = (config1 & kDistribution0Off) == 0 ? s.luts[kDistribution0Table] : nullptr;
    l.reflectionTable = ((config1 >> kReflectionOffShift) & 1u) == 0 ? s.luts[kReflectionRedTable] : nullptr;
}

namespace {

// The unit vectors of one light at one fragment: normal, view, light
// (fragment to light) and their half vector.
struct Vectors {
    const float *n, *v, *l;
    float h[3];
};

// A table's input for a light at a fragment.
float Input(uint8_t code, const Light& light, const Vectors& d)
{
    switch (code) {
    case kInputNH:
        return Dot(d.n, d.h);
    case kInputVH:
        return Dot(d.v, d.h);
    case kInputNV:
        return Dot(d.n, d.v);
    case kInputLN:
        return Dot(d.l, d.n);
    case kInputSpot:
        return -Dot(d.l, light.spot);
    default:
        return 0.0f;
    }
}

// A table's value for a light at a fragment; 1 when the table is off.
float Term(const uint32_t* table, const TableInput& in, const Light& light, const Vectors& d)
{
    return table == nullptr ? 1.0f : LookUp(table, Input(in.input, light, d), in.absolute) * in.scale;
}

float GeometricFactor(float nl, const Vectors& d)
{
    const float lh = Dot(d.l, d.h);
    return lh != 0.0f ? std::max(nl, 0.0f) / (lh * lh) : 0.0f;
}

// The lit primary and secondary colours of one fragment, 0..1 per channel.
void LightFragment(const Lighting& lit, const float* normal, const float* view, float* primary, float* secondary)
{
    float n[3] = {normal[0], normal[1], normal[2]}, v[3] = {view[0], view[1], view[2]};
    Normalize(n);
    Normalize(v);
    std::copy(lit.ambient, lit.ambient + 3, primary);
    std::fill(secondary, secondary + 3, 0.0f);
    for (uint32_t i = 0; i < lit.count; ++i) {
        const Light& light = lit.lights[i];
        float l[3];
        for (uint32_t c = 0; c < 3; ++c)
            l[c] = light.directional ? light.position[c] : light.position[c] + view[c];
        const float distance = Normalize(l);
        Vectors d{n, v, l, {l[0] + v[0], l[1] + v[1], l[2] + v[2]}};
        Normalize(d.h);
        const float nl = Dot(n, l);
        const float diffuse = light.twoSided ? std::fabs(nl) : std::max(nl, 0.0f);
        float attenuation = 1.0f;
        if (light.spotTable != nullptr)
            attenuation *= Term(light.spotTable, lit.spot, light, d);
        if (light.distanceTable != nullptr && !light.directional)
            attenuation *= LookUp(light.distanceTable,
                                  std::clamp(distance * light.distanceScale + light.distanceBias, 0.0f, 1.0f), true);
        for (uint32_t c = 0; c < 3; ++c)
            primary[c] += (light.ambient[c] + light.diffuse[c] * diffuse) * attenuation;
        if (lit.clampHighlights && nl <= 0.0f)
            continue;
        const float geometric = GeometricFactor(nl, d);
        const float term0 = Term(lit.distribution0Table, lit.distribution0, light, d) *
                            (light.geometric0 ? geometric : 1.0f) * attenuation;
        const float term1 =
            Term(lit.reflectionTable, lit.reflection, light, d) * (light.geometric1 ? geometric : 1.0f) * attenuation;
        for (uint32_t c = 0; c < 3; ++c)
            secondary[c] += light.specular0[c] * term0 + light.specular1[c] * term1;
    }
}

} // namespace

namespace {

// v rotated by the unit quaternion q (x, y, z, w).
void Rotate(const float* q, const float* v, float* out)
{
    // out = v + 2w (q x v) + 2 q x (q x v)
    const float c[3] = {q[1] * v[2] - q[2] * v[1], q[2] * v[0] - q[0] * v[2], q[0] * v[1] - q[1] * v[0]};
    const float cc[3] = {q[1] * c[2] - q[2] * c[1], q[2] * c[0] - q[0] * c[2], q[0] * c[1] - q[1] * c[0]};
    for (uint32_t i = 0; i < 3; ++i)
        out[i] = v[i] + 2.0f * (q[3] * c[i] + cc[i]);
}

// The fragment's normal in the tangent frame: the frame's z axis, or the
// normal map's vector.
void TangentNormal(const Lighting& lit, const RunColor* bump, uint32_t k, float* m)
{
    if (bump == nullptr) {
        m[0] = m[1] = 0.0f;
        m[2] = 1.0f;
        return;
    }
    for (uint32_t c = 0; c < 3; ++c)
        m[c] = float(bump->c[c][k]) * (2.0f * kByte) - 1.0f;
    if (lit.recomputeZ)
        m[2] = std::sqrt(std::max(0.0f, 1.0f - m[0] * m[0] - m[1] * m[1]));
}

} // namespace

void LightRun(const Pipeline& p, const FragmentRun& run, const RunColor* bump, RunColor& primary,
              RunColor& secondary)
{
    const Lighting& lit = p.lighting;
    for (uint32_t k = 0; k < run.count; ++k) {
        float q[4], m[3], normal[3], view[3], color[2][3];
        for (uint32_t c = 0; c < kComponents; ++c)
            q[c] = run.varyings[p.normalSlot + c][k];
        const float length = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
        for (uint32_t c = 0; c < kComponents; ++c)
            q[c] = length > 0.0f ? q[c] / length : 0.0f;
        TangentNormal(lit, bump, k, m);
        Rotate(q, m, normal);
        // A zero quaternion (no normal) leaves no normal either.
        if (length == 0.0f)
            std::fill(normal, normal + 3, 0.0f);
        for (uint32_t c = 0; c < 3; ++c)
            view[c] = run.varyings[p.viewSlot + c][k];
        LightFragment(lit, normal, view, color[0], color[1]);
        for (uint32_t c = 0; c < 3; ++c) {
            primary.c[c][k] = ToByte(color[0][c]);
            secondary.c[c][k] = ToByte(color[1][c]);
        }
        primary.c[3][k] = secondary.c[3][k] = kColorMax;
    }
}

} // namespace gpu::detail
