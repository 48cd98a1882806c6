// The fragment stages: texture units, the six combiner stages with their
// buffer, fog, then the per-fragment operations (alpha test, depth test and
// write, blending, colour write mask) into the tiled render targets.
// Colours are bytes throughout; a product of two bytes is divided by 255.
//
// Combiner codes. Sources: 0 primary (vertex) colour, 1 and 2 the fragment
// lighting's primary and secondary colours, 3-5 textures 0-2, 13 the
// combiner buffer, 14 the stage's constant, 15 the previous stage (the
// primary colour for stage 0). Colour operands: 0 colour, 1 one minus
// colour, 2 alpha, 3 one minus alpha, 4/5 red, 8/9 green, 12/13 blue (and
// their complements). Alpha operands: 0 alpha, 1 one minus alpha, 2/3 red,
// 4/5 green, 6/7 blue. Modes: 0 replace, 1 modulate, 2 add, 3 add signed,
// 4 interpolate, 5 subtract, 6 dot3 RGB, 7 dot3 RGBA, 8 multiply-add,
// 9 add-multiply. Scales shift the result left by 0, 1 or 2.
//
// The lighting stage does not run yet: its primary colour is white and its
// secondary colour black, so lit materials show their textures unlit.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/regs.h"
#include "gpu/tiling.h"
#include "raster.h"

namespace gpu::detail {

namespace {

using Color = int32_t[4];

constexpr int32_t kMax = 255;
constexpr int32_t kHalf = 128;
constexpr uint32_t kSourcePrimary = 0, kSourceLightPrimary = 1, kSourceLightSecondary = 2, kSourceTexture0 = 3,
                   kSourceTexture2 = 5, kSourceBuffer = 13, kSourceConstant = 14, kSourcePrevious = 15;
constexpr uint32_t kFogEntryValueShift = 13;
constexpr uint32_t kFogValueBits = 0x7FF;
constexpr uint32_t kFogDifferenceBits = 0x1FFF;
constexpr float kFogScale = 1.0f / 2048.0f;

int32_t Div255(int32_t x)
{
    return (x + 1 + ((x + 1) >> 8)) >> 8;
}

int32_t Clamp(int32_t v)
{
    return std::clamp(v, 0, kMax);
}

struct Inputs {
    Color primary, texture[kTextureUnits], buffer, previous;
    const uint8_t* constant;
};

void SourceColor(const Inputs& in, uint32_t source, int32_t* out)
{
    static constexpr int32_t kWhite[4] = {kMax, kMax, kMax, kMax};
    static constexpr int32_t kBlack[4] = {0, 0, 0, 0};
    const int32_t* from = kBlack;
    switch (source) {
    case kSourcePrimary:
        from = in.primary;
        break;
    case kSourceLightPrimary:
        from = kWhite;
        break;
    case kSourceLightSecondary:
        from = kBlack;
        break;
    case kSourceBuffer:
        from = in.buffer;
        break;
    case kSourceConstant:
        for (uint32_t c = 0; c < 4; ++c)
            out[c] = in.constant[c];
        return;
    case kSourcePrevious:
        from = in.previous;
        break;
    default:
        if (source >= kSourceTexture0 && source <= kSourceTexture2)
            from = in.texture[source - kSourceTexture0];
        break;
    }
    std::memcpy(out, from, sizeof(Color));
}

void RgbOperand(const int32_t* c, uint32_t operand, int32_t* out)
{
    const bool invert = (operand & 1u) != 0;
    const uint32_t pick = operand >> 1;
    int32_t v[3];
    if (pick == 0) {
        v[0] = c[0], v[1] = c[1], v[2] = c[2];
    } else {
        // 1 alpha, 2 red, 4 green, 6 blue
        const int32_t channel = pick == 1 ? c[3] : pick == 2 ? c[0] : pick == 4 ? c[1] : pick == 6 ? c[2] : 0;
        v[0] = v[1] = v[2] = channel;
    }
    for (uint32_t i = 0; i < 3; ++i)
        out[i] = invert ? kMax - v[i] : v[i];
}

int32_t AlphaOperand(const int32_t* c, uint32_t operand)
{
    static constexpr uint32_t kChannel[4] = {3, 0, 1, 2};
    const int32_t v = c[kChannel[(operand >> 1) & 3u]];
    return (operand & 1u) != 0 ? kMax - v : v;
}

int32_t Combine(uint32_t mode, int32_t a, int32_t b, int32_t c)
{
    switch (mode) {
    case 0:
        return a;
    case 1:
        return Div255(a * b);
    case 2:
        return std::min(a + b, kMax);
    case 3:
        return Clamp(a + b - kHalf);
    case 4:
        return Div255(a * c + b * (kMax - c));
    case 5:
        return std::max(a - b, 0);
    case 8:
        return std::min(Div255(a * b) + c, kMax);
    case 9:
        return Div255(std::min(a + b, kMax) * c);
    default:
        return a;
    }
}

int32_t Dot3(const int32_t* a, const int32_t* b)
{
    int32_t sum = 0;
    for (uint32_t i = 0; i < 3; ++i)
        sum += (a[i] - kHalf) * (b[i] - kHalf);
    return Clamp(sum * 4 / kMax);
}

constexpr uint32_t kModeDot3Rgb = 6, kModeDot3Rgba = 7;

// Sources a combine mode reads.
uint32_t Arguments(uint32_t mode)
{
    static constexpr uint8_t kArguments[16] = {1, 2, 2, 2, 3, 2, 2, 2, 3, 3, 1, 1, 1, 1, 1, 1};
    return kArguments[mode & 0xF];
}

void RunStage(const CombinerStage& stage, const Inputs& in, int32_t* out)
{
    int32_t rgb[3][3] = {}, alpha[3] = {};
    const uint32_t rgbArguments = Arguments(stage.rgbMode), alphaArguments = Arguments(stage.alphaMode);
    Color source;
    for (uint32_t k = 0; k < rgbArguments; ++k) {
        SourceColor(in, stage.rgbSource[k], source);
        RgbOperand(source, stage.rgbOperand[k], rgb[k]);
    }
    for (uint32_t k = 0; k < alphaArguments; ++k) {
        SourceColor(in, stage.alphaSource[k], source);
        alpha[k] = AlphaOperand(source, stage.alphaOperand[k]);
    }
    if (stage.rgbMode == kModeDot3Rgb || stage.rgbMode == kModeDot3Rgba) {
        const int32_t dot = Dot3(rgb[0], rgb[1]);
        out[0] = out[1] = out[2] = dot;
    } else {
        for (uint32_t c = 0; c < 3; ++c)
            out[c] = Combine(stage.rgbMode, rgb[0][c], rgb[1][c], rgb[2][c]);
    }
    out[3] = stage.rgbMode == kModeDot3Rgba ? out[0] : Combine(stage.alphaMode, alpha[0], alpha[1], alpha[2]);
    for (uint32_t c = 0; c < 3; ++c)
        out[c] = std::min(out[c] << stage.rgbShift, kMax);
    out[3] = std::min(out[3] << stage.alphaShift, kMax);
}

void RunCombiners(const Pipeline& p, Inputs& in, int32_t* out)
{
    Color next;
    std::memcpy(in.previous, in.primary, sizeof(Color));
    for (uint32_t c = 0; c < 4; ++c)
        in.buffer[c] = p.bufferColor[c];
    for (uint32_t k = 0; k < p.activeStageCount; ++k) {
        const CombinerStage& stage = p.stages[p.activeStages[k]];
        // The buffer this stage latches is the result before it.
        Color latched;
        std::memcpy(latched, in.previous, sizeof(Color));
        if (!stage.passThrough) {
            in.constant = stage.constant;
            RunStage(stage, in, next);
            std::memcpy(in.previous, next, sizeof(Color));
        }
        if (stage.rgbToBuffer)
            std::memcpy(in.buffer, latched, 3 * sizeof(int32_t));
        if (stage.alphaToBuffer)
            in.buffer[3] = latched[3];
    }
    std::memcpy(out, in.previous, sizeof(Color));
}

void ApplyFog(const Pipeline& p, float depth, int32_t* color)
{
    float z = std::clamp(p.fogFlip ? 1.0f - depth : depth, 0.0f, 1.0f) * float(kFogEntries);
    const uint32_t index = std::min(uint32_t(z), kFogEntries - 1);
    const float fraction = z - float(index);
    const uint32_t entry = p.fogTable[index];
    const float value = float((entry >> kFogEntryValueShift) & kFogValueBits);
    const float difference = float(int32_t(entry << 19) >> 19); // 13-bit signed
    const float factor = std::clamp((value + difference * fraction) * kFogScale, 0.0f, 1.0f);
    for (uint32_t c = 0; c < 3; ++c)
        color[c] = int32_t(std::lround(float(color[c]) * factor + float(p.fogColor[c]) * (1.0f - factor)));
}

void WriteDepth(uint8_t* at, uint32_t bytes, uint32_t value)
{
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
    if (bytes > 2)
        at[2] = uint8_t(value >> 16);
}

void ReadColor(const uint8_t* at, uint32_t format, int32_t* out)
{
    uint16_t v = 0;
    if (format >= kColorRGB5A1)
        std::memcpy(&v, at, sizeof v);
    switch (format) {
    case kColorRGBA8:
        out[0] = at[0], out[1] = at[1], out[2] = at[2], out[3] = at[3];
        return;
    case kColorRGB8:
        out[0] = at[0], out[1] = at[1], out[2] = at[2], out[3] = kMax;
        return;
    case kColorRGB5A1:
        out[0] = (v >> 11) * kMax / 31, out[1] = ((v >> 6) & 31) * kMax / 31, out[2] = ((v >> 1) & 31) * kMax / 31;
        out[3] = (v & 1) * kMax;
        return;
    case kColorRGB565:
        out[0] = (v >> 11) * kMax / 31, out[1] = ((v >> 5) & 63) * kMax / 63, out[2] = (v & 31) * kMax / 31;
        out[3] = kMax;
        return;
    default:
        out[0] = (v >> 12) * 17, out[1] = ((v >> 8) & 15) * 17, out[2] = ((v >> 4) & 15) * 17, out[3] = (v & 15) * 17;
        return;
    }
}

void WriteColor(uint8_t* at, uint32_t format, const int32_t* c, uint32_t mask)
{
    int32_t old[4] = {};
    if (mask != 0xF)
        ReadColor(at, format, old);
    int32_t v[4];
    for (uint32_t i = 0; i < 4; ++i)
        v[i] = ((mask >> i) & 1u) != 0 ? c[i] : old[i];
    uint16_t packed = 0;
    switch (format) {
    case kColorRGBA8:
        at[0] = uint8_t(v[0]), at[1] = uint8_t(v[1]), at[2] = uint8_t(v[2]), at[3] = uint8_t(v[3]);
        return;
    case kColorRGB8:
        at[0] = uint8_t(v[0]), at[1] = uint8_t(v[1]), at[2] = uint8_t(v[2]);
        return;
    case kColorRGB5A1:
        packed = uint16_t((v[0] * 31 + kHalf) / kMax << 11 | (v[1] * 31 + kHalf) / kMax << 6 |
                          (v[2] * 31 + kHalf) / kMax << 1 | (v[3] >= kHalf ? 1 : 0));
        break;
    case kColorRGB565:
        packed =
            uint16_t((v[0] * 31 + kHalf) / kMax << 11 | (v[1] * 63 + kHalf) / kMax << 5 | (v[2] * 31 + kHalf) / kMax);
        break;
    default:
        packed = uint16_t((v[0] + 8) / 17 << 12 | (v[1] + 8) / 17 << 8 | (v[2] + 8) / 17 << 4 | (v[3] + 8) / 17);
        break;
    }
    std::memcpy(at, &packed, sizeof packed);
}

int32_t Factor(uint32_t code, const int32_t* src, const int32_t* dst, const uint8_t* constant, uint32_t channel)
{
    const bool alpha = channel == 3;
    switch (code) {
    case 0:
        return 0;
    case 1:
        return kMax;
    case 2:
        return src[channel];
    case 3:
        return kMax - src[channel];
    case 4:
        return dst[channel];
    case 5:
        return kMax - dst[channel];
    case 6:
        return src[3];
    case 7:
        return kMax - src[3];
    case 8:
        return dst[3];
    case 9:
        return kMax - dst[3];
    case 10:
        return constant[channel];
    case 11:
        return kMax - constant[channel];
    case 12:
        return constant[3];
    case 13:
        return kMax - constant[3];
    case 14:
        return alpha ? kMax : std::min(src[3], kMax - dst[3]);
    default:
        return 0;
    }
}

int32_t Equation(uint32_t equation, int32_t s, int32_t sf, int32_t d, int32_t df)
{
    const int32_t a = s * sf, b = d * df;
    switch (equation) {
    case 1:
        return Clamp(Div255(std::max(a - b, 0)));
    case 2:
        return Clamp(Div255(std::max(b - a, 0)));
    case 3:
        return std::min(s, d);
    case 4:
        return std::max(s, d);
    default:
        return Clamp(Div255(a + b));
    }
}

void Blend(const Pipeline& p, const int32_t* src, const int32_t* dst, int32_t* out)
{
    for (uint32_t c = 0; c < 4; ++c) {
        const bool alpha = c == 3;
        const uint32_t sCode = alpha ? p.srcAlpha : p.srcRgb, dCode = alpha ? p.dstAlpha : p.dstRgb;
        const uint32_t equation = alpha ? p.alphaEquation : p.rgbEquation;
        out[c] = Equation(equation, src[c], Factor(sCode, src, dst, p.blendColor, c), dst[c],
                          Factor(dCode, src, dst, p.blendColor, c));
    }
}

} // namespace

void ShadeFragment(const Pipeline& p, int32_t x, int32_t y, float depth, const float* varyings, const float* lod)
{
    uint8_t* depthAt = nullptr;
    uint32_t depthValue = 0;
    if (p.depthBytes != 0 && (p.depthTest || p.depthWrite)) {
        depthAt = TargetPixel(p.depth, p, x, y, p.depthBytes);
        depthValue = DepthToStored(depth, p.depthBytes);
    }
    Inputs in;
    for (uint32_t c = 0; c < 4; ++c)
        in.primary[c] = p.primaryUsed ? Clamp(int32_t(varyings[p.colorSlot + c] * float(kMax) + 0.5f)) : 0;
    for (uint32_t u = 0; u < kTextureUnits; ++u) {
        if (!p.sampled[u])
            continue;
        uint8_t texel[4];
        const float* coord = varyings + p.coordSlot[u];
        SampleTexture(p.units[u], coord[0], coord[1], varyings[p.tex0WSlot], lod[u], texel);
        for (uint32_t c = 0; c < 4; ++c)
            in.texture[u][c] = texel[c];
    }
    Color color;
    RunCombiners(p, in, color);
    if (p.fog)
        ApplyFog(p, depth, color);
    if (p.alphaTest && !Compare(p.alphaFunction, uint32_t(color[3]), p.alphaRef))
        return;
    if (depthAt != nullptr) {
        if (p.depthTest && !p.earlyDepth && !Compare(p.depthFunction, depthValue, ReadDepth(depthAt, p.depthBytes)))
            return;
        if (p.depthWrite)
            WriteDepth(depthAt, p.depthBytes, depthValue);
    }
    if (p.colorMask == 0)
        return;
    uint8_t* colorAt = TargetPixel(p.color, p, x, y, p.colorBytes);
    if (p.alphaOver && p.colorFormat == kColorRGBA8 && p.colorMask == 0xF) {
        const int32_t a = color[3];
        for (uint32_t c = 0; c < 4; ++c)
            colorAt[c] = uint8_t(Div255(color[c] * a + colorAt[c] * (kMax - a)));
        return;
    }
    if (p.blend) {
        Color dst, blended;
        ReadColor(colorAt, p.colorFormat, dst);
        Blend(p, color, dst, blended);
        WriteColor(colorAt, p.colorFormat, blended, p.colorMask);
        return;
    }
    if (p.colorFormat == kColorRGBA8 && p.colorMask == 0xF) {
        for (uint32_t c = 0; c < 4; ++c)
            colorAt[c] = uint8_t(color[c]);
        return;
    }
    WriteColor(colorAt, p.colorFormat, color, p.colorMask);
}

} // namespace gpu::detail
