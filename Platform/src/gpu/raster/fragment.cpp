// The fragment stages over a run of pixels: texture units, fragment
// lighting, the combiners, fog, then the per-fragment operations (alpha
// test, depth test and write, blending, colour write mask) into the tiled
// render targets. Colours are bytes throughout.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <immintrin.h>

#include "gpu/regs.h"
#include "gpu/tiling.h"
#include "lanes.h"
#include "raster.h"

namespace gpu::detail {

namespace {

using Color = int32_t[4];

constexpr uint32_t kFogEntryValueShift = 13;
constexpr uint32_t kFogValueBits = 0x7FF;
constexpr float kFogScale = 1.0f / 2048.0f;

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
    if (bytes == kDepthStencilBytes) {
        // One word, the stencil byte kept.
        uint32_t word;
        std::memcpy(&word, at, sizeof word);
        word = (word & ~kDepth24Mask) | value;
        std::memcpy(at, &word, sizeof word);
        return;
    }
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
        out[0] = at[0], out[1] = at[1], out[2] = at[2], out[3] = kColorMax;
        return;
    case kColorRGB5A1:
        out[0] = (v >> 11) * kColorMax / 31, out[1] = ((v >> 6) & 31) * kColorMax / 31,
        out[2] = ((v >> 1) & 31) * kColorMax / 31;
        out[3] = (v & 1) * kColorMax;
        return;
    case kColorRGB565:
        out[0] = (v >> 11) * kColorMax / 31, out[1] = ((v >> 5) & 63) * kColorMax / 63,
        out[2] = (v & 31) * kColorMax / 31;
        out[3] = kColorMax;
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
        packed = uint16_t((v[0] * 31 + kColorHalf) / kColorMax << 11 | (v[1] * 31 + kColorHalf) / kColorMax << 6 |
                          (v[2] * 31 + kColorHalf) / kColorMax << 1 | (v[3] >= kColorHalf ? 1 : 0));
        break;
    case kColorRGB565:
        packed = uint16_t((v[0] * 31 + kColorHalf) / kColorMax << 11 | (v[1] * 63 + kColorHalf) / kColorMax << 5 |
                          (v[2] * 31 + kColorHalf) / kColorMax);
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
        return kColorMax;
    case 2:
        return src[channel];
    case 3:
        return kColorMax - src[channel];
    case 4:
        return dst[channel];
    case 5:
        return kColorMax - dst[channel];
    case 6:
        return src[3];
    case 7:
        return kColorMax - src[3];
    case 8:
        return dst[3];
    case 9:
        return kColorMax - dst[3];
    case 10:
        return constant[channel];
    case 11:
        return kColorMax - constant[channel];
    case 12:
        return constant[3];
    case 13:
        return kColorMax - constant[3];
    case 14:
        return alpha ? kColorMax : std::min(src[3], kColorMax - dst[3]);
    default:
        return 0;
    }
}

int32_t Equation(uint32_t equation, int32_t s, int32_t sf, int32_t d, int32_t df)
{
    const int32_t a = s * sf, b = d * df;
    switch (equation) {
    case 1:
        return ClampColor(Div255(std::max(a - b, 0)));
    case 2:
        return ClampColor(Div255(std::max(b - a, 0)));
    case 3:
        return std::min(s, d);
    case 4:
        return std::max(s, d);
    default:
        return ClampColor(Div255(a + b));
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

// Pixels of a run written four at a time: four columns from a multiple of
// four are two pairs of adjacent pixels in a tile, eight bytes each.
constexpr uint32_t kGroup = 4;
constexpr uint32_t kPairGap = kTileColumnBits[2] - kTileColumnBits[0];
static_assert(kTileColumnBits[6] - kTileColumnBits[4] == kPairGap, "the second pair of a group is as far on");

// One row of a tiled target: a pixel's address from its column.
class TargetRow {
public:
    TargetRow(const Pipeline& p, uint8_t* target, int32_t y, uint32_t bytes) : mBytes(bytes)
    {
        const uint32_t row = MemoryRow(uint32_t(y), p.height);
        mBase = target == nullptr ? nullptr : target + size_t(row / kTileSide) * p.width * kTileSide * bytes;
        mRowBits = kTileRowBits[row % kTileSide];
    }
    uint8_t* At(int32_t x) const { return mBase + PixelIndex(x) * mBytes; }
    // Pixel x's place from the row's base in pixels, the same in every
    // target of the same size.
    uint32_t PixelIndex(int32_t x) const
    {
        return (uint32_t(x) / kTileSide) * kTilePixels + (kTileColumnBits[x & 7] | mRowBits);
    }
    uint8_t* Base() const { return mBase; }
    // Pixel x + 2 for an x that is a multiple of four.
    uint8_t* PairAfter(uint8_t* at) const { return at + kPairGap * mBytes; }

private:
    uint8_t* mBase;
    uint32_t mBytes, mRowBits;
};

// The vertex colour of the run's first count pixels as bytes: each
// channel times 255, rounded, clamped (ClampColor of the truncation), four
// pixels at a time; the lanes of a last partial group are computed too.
void PrimaryColor(const Pipeline& p, const FragmentRun& run, uint32_t count, RunColor& out)
{
    constexpr uint32_t kFour = 4;
    const __m128 scale = _mm_set1_ps(float(kColorMax)), half = _mm_set1_ps(0.5f);
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t c = 0; c < 4; ++c) {
        if (!p.primaryUsed) {
            std::fill(out.c[c], out.c[c] + count, 0);
            continue;
        }
        const float* v = run.varyings[p.colorSlot + c];
        for (uint32_t k = 0; k < count; k += kFour) {
            const __m128i i = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(v + k), scale), half));
            // Saturating to 16 bits, then to bytes, clamps every int32 as ClampColor does.
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(i, zero), zero);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.c[c] + k),
                             _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
        }
    }
}

// A run colour of one value in every channel.
RunColor UniformColor(int32_t value)
{
    RunColor out;
    for (auto& channel : out.c)
        std::fill(std::begin(channel), std::end(channel), value);
    return out;
}

// Fog, the alpha test, the late depth test, the depth write and the
// colour write of one pixel.
void Finish(const Pipeline& p, const FragmentRun& run, uint32_t k, const TargetRow& colorRow, const TargetRow& depthRow,
            uint32_t depthValue, const RunColor& shaded)
{
    Color color = {shaded.c[0][k], shaded.c[1][k], shaded.c[2][k], shaded.c[3][k]};
    const int32_t x = run.x + int32_t(k);
    if (p.fog)
        ApplyFog(p, run.depth[k], color);
    if (p.alphaTest && !Compare(p.alphaFunction, uint32_t(color[3]), p.alphaRef))
        return;
    if (p.depthBytes != 0 && (p.depthTest || p.depthWrite)) {
        uint8_t* depthAt = depthRow.At(x);
        if (p.depthTest && !p.earlyDepth && !Compare(p.depthFunction, depthValue, ReadDepth(depthAt, p.depthBytes)))
            return;
        if (p.depthWrite)
            WriteDepth(depthAt, p.depthBytes, depthValue);
    }
    if (p.colorMask == 0)
        return;
    uint8_t* colorAt = colorRow.At(x);
    if (p.alphaOver && p.colorFormat == kColorRGBA8 && p.colorMask == 0xF) {
        const int32_t a = color[3];
        for (uint32_t c = 0; c < 4; ++c)
            colorAt[c] = uint8_t(Div255(color[c] * a + colorAt[c] * (kColorMax - a)));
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

// The colours of pixels k..k+3 (bytes 0..255) as 16-bit lanes, pixel by
// pixel: r g b a of k and k+1 in low, of k+2 and k+3 in high.
void GroupColors(const RunColor& color, uint32_t k, __m128i& low, __m128i& high)
{
    auto channel = [&](uint32_t c) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(color.c[c] + k)); };
    const __m128i rg = _mm_packs_epi32(channel(0), channel(1)); // r0-r3 g0-g3
    const __m128i ba = _mm_packs_epi32(channel(2), channel(3)); // b0-b3 a0-a3
    const __m128i rb = _mm_unpacklo_epi16(rg, ba);              // r0 b0 r1 b1 ...
    const __m128i ga = _mm_unpackhi_epi16(rg, ba);              // g0 a0 g1 a1 ...
    low = _mm_unpacklo_epi16(rb, ga);
    high = _mm_unpackhi_epi16(rb, ga);
}

// A group's two pairs of adjacent pixels as one register, pixel by pixel.
__m128i LoadGroup(const uint8_t* first, const uint8_t* second)
{
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(first)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(second)));
}

void StoreGroup(uint8_t* first, uint8_t* second, __m128i pixels)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(first), pixels);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(second), _mm_unpackhi_epi64(pixels, pixels));
}

// Where mask is all ones a, elsewhere b.
__m128i Select(__m128i mask, __m128i a, __m128i b)
{
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

// A run taken in whole groups of four columns: lead lanes come before its
// first pixel, and lane g + i of the group at g is pixel g + i - lead.
struct RunGroups {
    explicit RunGroups(const FragmentRun& run) : RunGroups(run.x, run.count) {}
    RunGroups(int32_t x, uint32_t count)
        : lead(uint32_t(x) & (kGroup - 1)), end(lead + count), firstInside(_mm_set1_epi32(int32_t(lead) - 1)),
          pastInside(_mm_set1_epi32(int32_t(end)))
    {}
    bool Whole(uint32_t g) const { return g >= lead && g + kGroup <= end; }
    // The lanes (all ones) of the group at g that the run covers.
    __m128i Covered(uint32_t g) const
    {
        const __m128i index = _mm_add_epi32(_mm_set_epi32(3, 2, 1, 0), _mm_set1_epi32(int32_t(g)));
        return _mm_and_si128(_mm_cmpgt_epi32(index, firstInside), _mm_cmplt_epi32(index, pastInside));
    }
    // The run's values of the group at g; lanes it does not cover read 0.
    __m128i Values(const uint32_t* values, uint32_t g) const
    {
        if (Whole(g))
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + g - lead));
        auto lane = [&](uint32_t i) {
            const uint32_t at = g + i;
            return at >= lead && at < end ? int32_t(values[at - lead]) : 0;
        };
        return _mm_set_epi32(lane(3), lane(2), lane(1), lane(0));
    }
    uint32_t lead, end;
    __m128i firstInside, pastInside;
};

// Pixels k..k + 3 of a plain write; the bytes of kept (a pixel's byte
// mask, from the colour mask) stay as the target holds them.
void WriteGroup(bool over, uint32_t kept, const RunColor& color, uint32_t k, uint8_t* first, uint8_t* second)
{
    __m128i low, high;
    GroupColors(color, k, low, high);
    const __m128i dst = LoadGroup(first, second);
    if (over) {
        const __m128i zero = _mm_setzero_si128();
        low = OverPair(low, _mm_unpacklo_epi8(dst, zero));
        high = OverPair(high, _mm_unpackhi_epi8(dst, zero));
    }
    const __m128i bytes = _mm_packus_epi16(low, high);
    StoreGroup(first, second, Select(_mm_set1_epi32(int32_t(kept)), dst, bytes));
}

bool AllAlive(const bool* alive)
{
    // The four flags' bytes at once: each is 0 or 1.
    constexpr uint32_t kAllAlive = 0x01010101;
    uint32_t flags;
    std::memcpy(&flags, alive, sizeof flags);
    return flags == kAllAlive;
}

// Pixels k and k + 1 of a plain write, an even column and the next, which
// are adjacent in a tile.
void WritePair(bool over, uint32_t kept, const RunColor& color, uint32_t k, uint8_t* at)
{
    auto lane = [&](uint32_t c, uint32_t i) { return int16_t(color.c[c][k + i]); };
    __m128i pair =
        _mm_set_epi16(lane(3, 1), lane(2, 1), lane(1, 1), lane(0, 1), lane(3, 0), lane(2, 0), lane(1, 0), lane(0, 0));
    const __m128i dst = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at));
    if (over)
        pair = OverPair(pair, _mm_unpacklo_epi8(dst, _mm_setzero_si128()));
    const __m128i bytes = _mm_packus_epi16(pair, pair);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at), Select(_mm_set1_epi32(int32_t(kept)), dst, bytes));
}

// Pixel k of a plain write, blended source-alpha over or replacing.
void WritePlainPixel(bool over, uint32_t kept, const RunColor& color, uint32_t k, uint8_t* at)
{
    uint32_t old;
    std::memcpy(&old, at, sizeof old);
    uint32_t packed = 0;
    const int32_t a = color.c[3][k];
    for (uint32_t c = 0; c < 4; ++c) {
        const int32_t v = over ? Div255(color.c[c][k] * a + at[c] * (kColorMax - a)) : color.c[c][k];
        packed |= uint32_t(v) << (8 * c);
    }
    const uint32_t written = (packed & ~kept) | (old & kept);
    std::memcpy(at, &written, sizeof written);
}

// The bytes of an RGBA8 pixel that a colour mask keeps.
uint32_t KeptBytes(uint32_t colorMask)
{
    uint32_t kept = 0;
    for (uint32_t c = 0; c < 4; ++c)
        if (((colorMask >> c) & 1u) == 0)
            kept |= uint32_t(kColorMax) << (8 * c);
    return kept;
}

// A write WritePlain takes: a plain write, or one like it that replaces
// only the channels of a colour mask, as it stands or blended source-alpha
// over, after fog (FoggedColor) where fog is on. Nothing of it drops a
// pixel that passed the early depth test.
bool WritesPlainly(const Pipeline& p)
{
    const bool noLateDepth = !p.depthTest || p.earlyDepth || p.depthBytes == 0;
    const bool masked = !p.alphaTest && noLateDepth && p.colorFormat == kColorRGBA8 && p.colorMask != 0 &&
                        (p.depthBytes != 0 || !p.depthWrite);
    // Fog and blending through a mask are the vector spans' (the plain
    // code's Finish is what they are checked against).
    const bool spans = p.vectorSpans && (!p.blend || p.alphaOver);
    return p.plainWrite || (masked && (spans || (!p.fog && !p.blend)));
}

// The shaded colour of a run with fog applied to the pixels drawn, as
// Finish applies it, in out; the colour as it is without fog. The shaded
// colour may be a triangle's flat one, which its other runs read again.
const RunColor& FoggedColor(const Pipeline& p, const FragmentRun& run, const bool* alive, const RunColor& shaded,
                            RunColor& out)
{
    if (!p.fog)
        return shaded;
    out = shaded;
    for (uint32_t k = 0; k < run.count; ++k) {
        if (!alive[k])
            continue;
        Color color = {out.c[0][k], out.c[1][k], out.c[2][k], out.c[3][k]};
        ApplyFog(p, run.depth[k], color);
        for (uint32_t c = 0; c < 3; ++c)
            out.c[c][k] = color[c];
    }
    return out;
}

// A run of the pipeline textured quads draw with: texture 0's texels times
// a vertex colour flat over the triangle, written plainly with no depth.
// Four pixels at a time from a multiple of four columns, in 16-bit lanes
// with the stages' arithmetic; in a group the run covers in part, the
// pixels outside it are written back as the target holds them.
void ModulatedTextureRun(const Pipeline& p, const FragmentRun& run, const TargetRow& colorRow, const RunColor& primary)
{
    const RunGroups groups(run);
    alignas(16) uint32_t texels[kRunPixels + kGroup];
    const uint32_t slot = p.coordSlot[0];
    SampleDirectPacked(p.units[0], run.varyings[slot], run.varyings[slot + 1], groups.lead, run.count, texels);
    auto channel = [&](uint32_t c) { return int16_t(primary.c[c][0]); };
    const __m128i color = _mm_set_epi16(channel(3), channel(2), channel(1), channel(0), channel(3), channel(2),
                                        channel(1), channel(0));
    const __m128i zero = _mm_setzero_si128();
    for (uint32_t g = 0; g < groups.end; g += kGroup) {
        const int32_t x = run.x - int32_t(groups.lead) + int32_t(g);
        uint8_t* first = colorRow.At(x);
        uint8_t* second = colorRow.PairAfter(first);
        const __m128i dst = LoadGroup(first, second);
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(texels + g));
        __m128i low = ModulateLanes(_mm_unpacklo_epi8(v, zero), color);
        __m128i high = ModulateLanes(_mm_unpackhi_epi8(v, zero), color);
        if (p.alphaOver) {
            low = OverPair(low, _mm_unpacklo_epi8(dst, zero));
            high = OverPair(high, _mm_unpackhi_epi8(dst, zero));
        }
        const __m128i bytes = _mm_packus_epi16(low, high);
        StoreGroup(first, second, groups.Whole(g) ? bytes : Select(groups.Covered(g), bytes, dst));
    }
}

// Pixels k..k + 7 of a plain write from a multiple of eight columns, in
// the processor's eight lanes: WriteGroup of two groups at once.
constexpr uint32_t kEight = 8;

__attribute__((target("avx2"))) void WriteEight(bool over, uint32_t kept, const RunColor& color, uint32_t k,
                                                uint8_t* at)
{
    auto channel = [&](uint32_t c) __attribute__((target("avx2"))) {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(color.c[c] + k));
    };
    const __m256i rg = _mm256_packs_epi32(channel(0), channel(1)); // r0-r3 g0-g3 | r4-r7 g4-g7
    const __m256i ba = _mm256_packs_epi32(channel(2), channel(3));
    const __m256i rb = _mm256_unpacklo_epi16(rg, ba), ga = _mm256_unpackhi_epi16(rg, ba);
    // Pixels 0 1 | 4 5 and 2 3 | 6 7, r g b a each, as the target's bytes widen.
    __m256i low = _mm256_unpacklo_epi16(rb, ga), high = _mm256_unpackhi_epi16(rb, ga);
    const __m256i dst = LoadEight(at);
    if (over) {
        const __m256i zero = _mm256_setzero_si256();
        low = OverEight(low, _mm256_unpacklo_epi8(dst, zero));
        high = OverEight(high, _mm256_unpackhi_epi8(dst, zero));
    }
    const __m256i keep = _mm256_set1_epi32(int32_t(kept));
    const __m256i bytes = _mm256_packus_epi16(low, high);
    StoreEight(at, _mm256_or_si256(_mm256_and_si256(keep, dst), _mm256_andnot_si256(keep, bytes)));
}

bool AllEightAlive(const bool* alive)
{
    constexpr uint64_t kAllAlive = 0x0101010101010101;
    uint64_t flags;
    std::memcpy(&flags, alive, sizeof flags);
    return flags == kAllAlive;
}

// The depth writes WritePlain makes after shading (the early test did not
// make them): the stored depth of every pixel drawn.
void WriteLateDepths(const FragmentRun& run, const TargetRow& depthRow, uint32_t bytes, const uint32_t* depthValue,
                     const bool* alive)
{
    for (uint32_t k = 0; k < run.count; ++k)
        if (alive[k])
            WriteDepth(depthRow.At(run.x + int32_t(k)), bytes, depthValue[k]);
}

// The usual case, with nothing between the combiners and the targets but
// an optional depth write and source-alpha blending or a colour mask into
// RGBA8.
void WritePlain(const Pipeline& p, const FragmentRun& run, const TargetRow& colorRow, const TargetRow& depthRow,
                const uint32_t* depthValue, bool depthWritten, const bool* alive, const RunColor& color)
{
    const uint32_t kept = KeptBytes(p.colorMask);
    if (p.depthWrite && !depthWritten)
        WriteLateDepths(run, depthRow, p.depthBytes, depthValue, alive);
    const bool eight = UsesEightLanes(p);
    for (uint32_t k = 0; k < run.count;) {
        const int32_t x = run.x + int32_t(k);
        if (eight && (x & int32_t(kEight - 1)) == 0 && k + kEight <= run.count && AllEightAlive(alive + k)) {
            WriteEight(p.alphaOver, kept, color, k, colorRow.At(x));
            k += kEight;
            continue;
        }
        if ((x & int32_t(kGroup - 1)) == 0 && k + kGroup <= run.count && AllAlive(alive + k)) {
            uint8_t* at = colorRow.At(x);
            WriteGroup(p.alphaOver, kept, color, k, at, colorRow.PairAfter(at));
            k += kGroup;
            continue;
        }
        if ((x & 1) == 0 && k + 2 <= run.count && alive[k] && alive[k + 1]) {
            WritePair(p.alphaOver, kept, color, k, colorRow.At(x));
            k += 2;
            continue;
        }
        if (alive[k])
            WritePlainPixel(p.alphaOver, kept, color, k, colorRow.At(x));
        ++k;
    }
}

static_assert(TilePixelIndex(1, 0) == 1 && TilePixelIndex(3, 0) == 5, "columns 2n and 2n + 1 are adjacent");

// The early depth test of a run, one comparison function for all of it,
// with the depth write of the pixels that pass when write is set (nothing
// after the early test can drop a pixel of a plain write); false when no
// pixel passes.
// The two depth comparisons the passes use, per pixel and over four 24-bit
// depths at once (lanes of all ones where the depth passes).
constexpr auto kLess = [](uint32_t v, uint32_t r) { return v < r; };
constexpr auto kLessEqual = [](uint32_t v, uint32_t r) { return v <= r; };
constexpr auto kLessFour = [](__m128i v, __m128i r) { return _mm_cmplt_epi32(v, r); };
constexpr auto kLessEqualFour = [](__m128i v, __m128i r) {
    return _mm_xor_si128(_mm_cmpgt_epi32(v, r), _mm_set1_epi32(-1));
};

// Tests (and with write, writes) four pixels of a D24S8 target from a
// multiple of four columns (two pairs of adjacent words) at once, the
// lanes of covered only (all ones); passes gives the lanes whose depth
// passes, as all ones. The depths are 24-bit, so signed comparisons order
// them. Returns the passing lanes.
template <typename PassesFour>
__m128i TestDepthGroup(uint8_t* first, uint8_t* second, __m128i value, __m128i covered, bool write,
                       PassesFour passes)
{
    const __m128i mask = _mm_set1_epi32(int32_t(kDepth24Mask));
    const __m128i old = LoadGroup(first, second);
    const __m128i pass = _mm_and_si128(covered, passes(value, _mm_and_si128(old, mask)));
    if (write)
        StoreGroup(first, second, Select(pass, _mm_or_si128(_mm_andnot_si128(mask, old), value), old));
    return pass;
}

// The four alive flags of a group's lanes from the bits of the lanes that
// pass, one byte each.
constexpr auto kAliveLanes = [] {
    std::array<uint32_t, 1u << kGroup> lanes{};
    for (uint32_t bits = 0; bits < lanes.size(); ++bits)
        for (uint32_t i = 0; i < kGroup; ++i)
            lanes[bits] |= ((bits >> i) & 1u) << (8 * i);
    return lanes;
}();
static_assert(sizeof(bool) == 1, "an alive flag is one byte, 1 when set");

// PassesFour is null for a comparison tested pixel by pixel only.
template <typename Passes, typename PassesFour>
bool TestDepth(const FragmentRun& run, const TargetRow& depthRow, uint32_t bytes, const uint32_t* depthValue,
               bool write, bool* alive, Passes passes, PassesFour passesFour)
{
    bool any = false;
    for (uint32_t k = 0; k < run.count;) {
        const int32_t x = run.x + int32_t(k);
        if constexpr (!std::is_null_pointer_v<PassesFour>) {
            if (bytes == kDepthStencilBytes && (x & int32_t(kGroup - 1)) == 0 && k + kGroup <= run.count) {
                const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(depthValue + k));
                uint8_t* at = depthRow.At(x);
                const int32_t bits = _mm_movemask_ps(_mm_castsi128_ps(
                    TestDepthGroup(at, depthRow.PairAfter(at), value, _mm_set1_epi32(-1), write, passesFour)));
                std::memcpy(alive + k, &kAliveLanes[bits], kGroup);
                any = any || bits != 0;
                k += kGroup;
                continue;
            }
        }
        uint8_t* at = depthRow.At(x);
        alive[k] = passes(depthValue[k], ReadDepth(at, bytes));
        if (write && alive[k])
            WriteDepth(at, bytes, depthValue[k]);
        any = any || alive[k];
        ++k;
    }
    return any;
}

bool EarlyDepth(const Pipeline& p, const FragmentRun& run, const TargetRow& depthRow, const uint32_t* depthValue,
                bool write, bool* alive)
{
    const uint32_t bytes = p.depthBytes;
    switch (p.depthFunction) {
    case kCompareLess:
        return TestDepth(run, depthRow, bytes, depthValue, write, alive, kLess, kLessFour);
    case kCompareLessEqual:
        return TestDepth(run, depthRow, bytes, depthValue, write, alive, kLessEqual, kLessEqualFour);
    default: {
        const uint32_t function = p.depthFunction;
        return TestDepth(
            run, depthRow, bytes, depthValue, write, alive,
            [function](uint32_t v, uint32_t r) { return Compare(function, v, r); }, nullptr);
    }
    }
}

// A run whose colour is known before its depth test (a flat-shaded
// triangle's), written plainly into RGBA8 through an early test of D24S8:
// depth test, depth write and colour write in one pass, four columns at a
// time; in a group the run covers in part, the pixels outside it are
// written back as the targets hold them. The run is pixels [x, x + count)
// of the rows; depthValue null: every pixel's stored depth is flatDepth.
template <typename PassesFour>
void FlatRun(const Pipeline& p, int32_t x0, uint32_t count, const TargetRow& colorRow, const TargetRow& depthRow,
             const uint32_t* depthValue, uint32_t flatDepth, const RunColor& color, PassesFour passesFour)
{
    const RunGroups groups(x0, count);
    __m128i low, high;
    GroupColors(color, 0, low, high); // the same colour in every lane
    const __m128i packed = _mm_packus_epi16(low, high);
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi32(-1);
    const __m128i flatValue = _mm_set1_epi32(int32_t(flatDepth));
    constexpr int32_t kAllLanes = 0xFFFF;
    for (uint32_t g = 0; g < groups.end; g += kGroup) {
        const int32_t x = x0 - int32_t(groups.lead) + int32_t(g);
        const __m128i covered = groups.Whole(g) ? all : groups.Covered(g);
        uint8_t* depthAt = depthRow.At(x);
        const __m128i value = depthValue == nullptr ? flatValue : groups.Values(depthValue, g);
        const __m128i pass =
            TestDepthGroup(depthAt, depthRow.PairAfter(depthAt), value, covered, p.depthWrite, passesFour);
        const int32_t passing = _mm_movemask_epi8(pass);
        if (passing == 0)
            continue;
        uint8_t* first = colorRow.At(x);
        uint8_t* second = colorRow.PairAfter(first);
        if (passing == kAllLanes && !p.alphaOver) {
            StoreGroup(first, second, packed);
            continue;
        }
        const __m128i dst = LoadGroup(first, second);
        __m128i bytes = packed;
        if (p.alphaOver)
            bytes = _mm_packus_epi16(OverPair(low, _mm_unpacklo_epi8(dst, zero)),
                                     OverPair(high, _mm_unpackhi_epi8(dst, zero)));
        StoreGroup(first, second, Select(pass, bytes, dst));
    }
}

// Two rows of a flat triangle that share the 2 x 2 blocks of a tiled
// target (memory rows 2n and 2n + 1): columns x and x + 1 of both rows, x
// even, are four adjacent pixels, so each block is one 16-byte depth test
// and write and one 16-byte colour write. Lanes 0 and 1 are the upper
// window row (the even memory row), lanes 2 and 3 the lower. Row i of the
// pair (0 the lower) covers [first[i], last[i]), empty when first >= last.
constexpr int32_t kBlockColumns = 2;
constexpr uint32_t kBlockBytes = sizeof(__m128i);

// Byte offset of the block at column x (even) from its tiled row's first
// pixel, in a target of four bytes a pixel.
constexpr uint32_t BlockOffset(int32_t x)
{
    return ((uint32_t(x) / kTileSide) * kTilePixels + kTileColumnBits[x & 7]) * kDepthStencilBytes;
}

// The blocks of a tiled row pair's eight columns, at these byte offsets
// from the tile's first.
constexpr uint32_t kTileBlocks = kTileSide / kBlockColumns;
constexpr uint32_t kTileBlockOffsets[kTileBlocks] = {BlockOffset(0), BlockOffset(2), BlockOffset(4), BlockOffset(6)};

template <typename PassesFour>
class FlatBlockWriter {
public:
    FlatBlockWriter(const Pipeline& p, uint8_t* colorRow, uint8_t* depthRow, uint32_t flatDepth, uint32_t flatColor,
                    PassesFour passesFour)
        : mColor(colorRow), mDepth(depthRow), mWrite(p.depthWrite), mOver(p.alphaOver),
          mPacked(_mm_set1_epi32(int32_t(flatColor))), mLanes(_mm_unpacklo_epi8(mPacked, _mm_setzero_si128())),
          mValue(_mm_set1_epi32(int32_t(flatDepth))), mPasses(passesFour)
    {}

    // The block at this byte offset, the lanes of covered only (all ones).
    void Block(uint32_t offset, __m128i covered) const
    {
        const __m128i depthMask = _mm_set1_epi32(int32_t(kDepth24Mask));
        auto* depthAt = reinterpret_cast<__m128i*>(mDepth + offset);
        const __m128i old = _mm_loadu_si128(depthAt);
        const __m128i pass = _mm_and_si128(covered, mPasses(mValue, _mm_and_si128(old, depthMask)));
        auto* colorAt = reinterpret_cast<__m128i*>(mColor + offset);
        if (!mOver) {
            // No branch on the test's outcome: over a scene's overdraw it
            // is no better than chance.
            if (mWrite)
                _mm_storeu_si128(depthAt, Select(pass, _mm_or_si128(_mm_andnot_si128(depthMask, old), mValue), old));
            _mm_storeu_si128(colorAt, Select(pass, mPacked, _mm_loadu_si128(colorAt)));
            return;
        }
        if (_mm_movemask_epi8(pass) == 0)
            return;
        if (mWrite)
            _mm_storeu_si128(depthAt, Select(pass, _mm_or_si128(_mm_andnot_si128(depthMask, old), mValue), old));
        const __m128i dst = _mm_loadu_si128(colorAt), zero = _mm_setzero_si128();
        const __m128i bytes = _mm_packus_epi16(OverPair(mLanes, _mm_unpacklo_epi8(dst, zero)),
                                               OverPair(mLanes, _mm_unpackhi_epi8(dst, zero)));
        _mm_storeu_si128(colorAt, Select(pass, bytes, dst));
    }

    // Blocks [from, to) (even columns), each covered whole: whole tiles at once.
    void Whole(int32_t from, int32_t to) const
    {
        const __m128i all = _mm_set1_epi32(-1);
        int32_t x = from;
        for (; x < to && x % int32_t(kTileSide) != 0; x += kBlockColumns)
            Block(BlockOffset(x), all);
        for (; x + int32_t(kTileSide) <= to; x += int32_t(kTileSide)) {
            const uint32_t tile = BlockOffset(x);
            for (uint32_t offset : kTileBlockOffsets)
                Block(tile + offset, all);
        }
        for (; x < to; x += kBlockColumns)
            Block(BlockOffset(x), all);
    }

private:
    uint8_t* mColor;
    uint8_t* mDepth;
    // Copies: the stores could otherwise alias the pipeline's flags.
    bool mWrite, mOver;
    __m128i mPacked, mLanes, mValue;
    PassesFour mPasses;
};

template <typename PassesFour>
void FlatBlocks(const Pipeline& p, const int32_t* first, const int32_t* last, uint8_t* colorRow, uint8_t* depthRow,
                uint32_t flatDepth, uint32_t flatColor, PassesFour passesFour)
{
    // The columns either row covers, from an even one.
    const bool lower = first[0] < last[0], upper = first[1] < last[1];
    const int32_t left = !upper ? first[0] : !lower ? first[1] : std::min(first[0], first[1]);
    const int32_t to = !upper ? last[0] : !lower ? last[1] : std::max(last[0], last[1]);
    const int32_t from = left & ~(kBlockColumns - 1);
    // Blocks wholly inside both rows, [wholeFrom, wholeTo), need no coverage lanes.
    int32_t wholeFrom = (std::max(first[0], first[1]) + kBlockColumns - 1) & ~(kBlockColumns - 1);
    int32_t wholeTo = std::min(last[0], last[1]) & ~(kBlockColumns - 1);
    if (wholeFrom >= wholeTo)
        wholeFrom = wholeTo = to;
    const FlatBlockWriter writer(p, colorRow, depthRow, flatDepth, flatColor, passesFour);
    const __m128i firstInside = _mm_set_epi32(first[0] - 1, first[0] - 1, first[1] - 1, first[1] - 1);
    const __m128i pastInside = _mm_set_epi32(last[0], last[0], last[1], last[1]);
    const __m128i columnLanes = _mm_set_epi32(1, 0, 1, 0);
    auto partial = [&](int32_t x) {
        const __m128i column = _mm_add_epi32(_mm_set1_epi32(x), columnLanes);
        writer.Block(BlockOffset(x),
                     _mm_and_si128(_mm_cmpgt_epi32(column, firstInside), _mm_cmplt_epi32(column, pastInside)));
    };
    for (int32_t x = from; x < wholeFrom; x += kBlockColumns)
        partial(x);
    writer.Whole(wholeFrom, wholeTo);
    for (int32_t x = wholeTo; x < to; x += kBlockColumns)
        partial(x);
}
static_assert(TilePixelIndex(0, 1) == 2 && TilePixelIndex(1, 1) == 3, "a 2 x 2 block is four adjacent pixels");
static_assert(kBlockBytes == 4 * kDepthStencilBytes, "a block of D24S8 or RGBA8 is one register");

// FlatRun for the comparisons it takes; false for the others.
bool WriteFlatRun(const Pipeline& p, int32_t x, uint32_t count, const TargetRow& colorRow, const TargetRow& depthRow,
                  const uint32_t* depthValue, uint32_t flatDepth, const RunColor& color)
{
    switch (p.depthFunction) {
    case kCompareLess:
        FlatRun(p, x, count, colorRow, depthRow, depthValue, flatDepth, color, kLessFour);
        return true;
    case kCompareLessEqual:
        FlatRun(p, x, count, colorRow, depthRow, depthValue, flatDepth, color, kLessEqualFour);
        return true;
    default:
        return false;
    }
}

// Whether FlatRun takes the pipeline's writes and depth comparison.
bool FlatRunFits(const Pipeline& p)
{
    return p.plainWrite && p.earlyDepth && p.depthBytes == kDepthStencilBytes &&
           (p.depthFunction == kCompareLess || p.depthFunction == kCompareLessEqual);
}

// The run's depths as a depth buffer of that pixel size stores them, eight
// pixels a turn in fours (a short run's pixels mostly take one turn, whose
// end is then predicted), into out up to count rounded up to eight: the
// same values as DepthToStored (clamp, then d (2^b - 1) + 0.5 rounded down
// through double), worked out in float.
// With n = d 2^b (exact) = i + r, i its integer part, d (2^b - 1) + 0.5 =
// i + (r - d + 0.5), whose last term is below 0 exactly when d > r + 0.5
// and at least 1 exactly when r - 0.5 >= d; both sides of each comparison
// are exact floats (where r - 0.5 is not, it is negative). The double
// sum's rounding never carries it over an integer for a float in 0..1
// (checked over every one of them), so the two agree bit for bit.
constexpr uint32_t kStoredDepthTurn = 2 * kGroup;

__attribute__((always_inline)) inline void StoredDepths(const float* depth, uint32_t count, uint32_t bytes,
                                                        uint32_t* out)
{
    constexpr float kDepth16Scale = 65536.0f, kDepth24Scale = 16777216.0f;
    const __m128 scale = _mm_set1_ps(bytes == 2 ? kDepth16Scale : kDepth24Scale);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    auto four = [&](uint32_t k) __attribute__((always_inline)) {
        // min(1, d) keeps a NaN, max(NaN, 0) gives 0: a NaN stores 0.
        const __m128 d = _mm_max_ps(_mm_min_ps(one, _mm_loadu_ps(depth + k)), zero);
        const __m128 n = _mm_mul_ps(d, scale);
        const __m128i whole = _mm_cvttps_epi32(n);
        const __m128 r = _mm_sub_ps(n, _mm_cvtepi32_ps(whole));
        // All ones (minus one) where the value rounds up to the next integer or down to the previous.
        const __m128i up = _mm_castps_si128(_mm_cmpge_ps(_mm_sub_ps(r, half), d));
        const __m128i down = _mm_castps_si128(_mm_cmpgt_ps(d, _mm_add_ps(r, half)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_add_epi32(_mm_sub_epi32(whole, up), down));
    };
    for (uint32_t k = 0; k < count; k += kStoredDepthTurn) {
        four(k);
        four(k + kGroup);
    }
}
static_assert(kRunPixels % kStoredDepthTurn == 0, "a run's depths fill whole turns");

// The vertex colours of a run's first count pixels packed as bytes (red in
// the low byte) from out on: the same values PrimaryColor gives, four
// pixels at a time, the lanes of a last partial group computed too.
void PackedPrimary(const Pipeline& p, const FragmentRun& run, uint32_t count, uint32_t* out)
{
    const __m128 scale = _mm_set1_ps(float(kColorMax)), half = _mm_set1_ps(0.5f);
    const float* r = run.varyings[p.colorSlot];
    const float* g = run.varyings[p.colorSlot + 1];
    const float* b = run.varyings[p.colorSlot + 2];
    const float* a = run.varyings[p.colorSlot + 3];
    auto bytes = [&](const float* v, uint32_t k) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_loadu_ps(v + k), scale), half));
    };
    for (uint32_t k = 0; k < count; k += kGroup) {
        // Saturating to 16 bits, then to bytes, clamps every int32 as ClampColor does.
        const __m128i rg = _mm_packs_epi32(bytes(r, k), bytes(g, k)); // r0-r3 g0-g3
        const __m128i ba = _mm_packs_epi32(bytes(b, k), bytes(a, k)); // b0-b3 a0-a3
        const __m128i rb = _mm_unpacklo_epi16(rg, ba);
        const __m128i ga = _mm_unpackhi_epi16(rg, ba);
        const __m128i pixels = _mm_packus_epi16(_mm_unpacklo_epi16(rb, ga), _mm_unpackhi_epi16(rb, ga));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), pixels);
    }
}

// The vertex colours of pixels g..g + 3 of a run's lanes packed as bytes:
// the same values PackedPrimary gives.
__m128i PackedLanes(const float (*lanes)[kComponents], uint32_t g)
{
    const __m128 scale = _mm_set1_ps(float(kColorMax)), half = _mm_set1_ps(0.5f);
    const float(*group)[kComponents] = lanes + size_t(g);
    auto pixel = [&](uint32_t i) {
        return _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_load_ps(group[i]), scale), half));
    };
    return _mm_packus_epi16(_mm_packs_epi32(pixel(0), pixel(1)), _mm_packs_epi32(pixel(2), pixel(3)));
}

// Where ModulatedGroups finds a group's vertex colours: flat over the
// triangle, the rasteriser's lanes, or packed in an array.
enum class PrimaryFrom { kFlat, kLanes, kPacked };

// What ModulatedGroups reads, lane g + i of the arrays pixel g + i - lead.
struct ModulatedInputs {
    const uint32_t* depths;
    const uint32_t* texels;
    const uint32_t* colors;
    const float (*primaryLanes)[kComponents];
    __m128i flatPrimary;
};

// ModulatedDepthRun's groups, with what stays the same over a triangle
// (source-alpha over, where the vertex colour comes from) fixed: no
// branch on them per group. The groups, inputs and targets are taken as
// copies: stores through the targets could otherwise alias them, to be
// read again at every group.
template <bool Over, PrimaryFrom From, typename PassesFour>
void ModulatedGroups(const RunGroups groups, int32_t x0, const TargetRow colorRow, const TargetRow depthRow,
                     const ModulatedInputs in, bool write, PassesFour passesFour)
{
    const __m128i zero = _mm_setzero_si128();
    // Both targets four bytes a pixel: a pixel is at the same offset in each.
    constexpr uint32_t kBytes = kDepthStencilBytes, kPairBytes = kPairGap * kBytes;
    uint8_t* const depthBase = depthRow.Base();
    uint8_t* const colorBase = colorRow.Base();
    for (uint32_t g = 0; g < groups.end; g += kGroup) {
        const int32_t x = x0 + int32_t(g);
        // Worked out for whole groups too: a branch on it would be no
        // better than chance on a short run.
        const __m128i covered = groups.Covered(g);
        const uint32_t offset = depthRow.PixelIndex(x) * kBytes;
        uint8_t* depthAt = depthBase + offset;
        const __m128i value = _mm_load_si128(reinterpret_cast<const __m128i*>(in.depths + g));
        // No branch on the test's outcome: over a scene's overdraw it is
        // no better than chance.
        const __m128i pass = TestDepthGroup(depthAt, depthAt + kPairBytes, value, covered, write, passesFour);
        const __m128i v = _mm_load_si128(reinterpret_cast<const __m128i*>(in.texels + g));
        __m128i low, high;
        if constexpr (From == PrimaryFrom::kFlat) {
            low = ModulateLanes(_mm_unpacklo_epi8(v, zero), in.flatPrimary);
            high = ModulateLanes(_mm_unpackhi_epi8(v, zero), in.flatPrimary);
        } else {
            const __m128i c = From == PrimaryFrom::kLanes
                                  ? PackedLanes(in.primaryLanes, g)
                                  : _mm_load_si128(reinterpret_cast<const __m128i*>(in.colors + g));
            low = ModulateLanes(_mm_unpacklo_epi8(v, zero), _mm_unpacklo_epi8(c, zero));
            high = ModulateLanes(_mm_unpackhi_epi8(v, zero), _mm_unpackhi_epi8(c, zero));
        }
        uint8_t* first = colorBase + offset;
        uint8_t* second = first + kPairBytes;
        const __m128i dst = LoadGroup(first, second);
        if constexpr (Over) {
            low = OverPair(low, _mm_unpacklo_epi8(dst, zero));
            high = OverPair(high, _mm_unpackhi_epi8(dst, zero));
        }
        StoreGroup(first, second, Select(pass, _mm_packus_epi16(low, high), dst));
    }
}
static_assert(kDepthStencilBytes == 4, "D24S8 and RGBA8 pixels are as large");

// A run of texture 0 times the vertex colour (per pixel, or flat over the
// triangle) written plainly into RGBA8 through an early test of D24S8:
// the depth test and write, the texels, the product and the colour write
// of four columns at a time from a multiple of four, in one pass. Lane
// g + i of the arrays is pixel g + i - lead; in a group the run covers in
// part, the pixels outside it are written back as the targets hold them.
template <typename PassesFour>
void ModulatedDepthRun(const Pipeline& p, const FragmentRun& run, const TargetRow& colorRow, const TargetRow& depthRow,
                       const FlatShade& flat, PassesFour passesFour)
{
    const RunGroups groups(run);
    const uint32_t lead = groups.lead, n = run.count;
    alignas(16) uint32_t depths[kRunPixels + kGroup];
    alignas(16) uint32_t colors[kRunPixels + kGroup];
    alignas(16) uint32_t texels[kRunPixels + kGroup];
    const __m128i zero = _mm_setzero_si128();
    // The lanes before the first pixel are never drawn; they are set so
    // that no lane reads what was never written.
    _mm_store_si128(reinterpret_cast<__m128i*>(depths), zero);
    _mm_store_si128(reinterpret_cast<__m128i*>(colors), zero);
    if (flat.depthFlat)
        std::fill_n(depths + lead, n, flat.depth[0]);
    else
        StoredDepths(run.depth, n, p.depthBytes, depths + lead);
    ModulatedInputs in{depths, texels, colors, run.primary, zero};
    PrimaryFrom from = PrimaryFrom::kLanes;
    if (flat.primaryFlat) {
        auto channel = [&](uint32_t c) { return int16_t(flat.primary.c[c][0]); };
        in.flatPrimary = _mm_set_epi16(channel(3), channel(2), channel(1), channel(0), channel(3), channel(2),
                                       channel(1), channel(0));
        from = PrimaryFrom::kFlat;
    } else if (run.primary == nullptr) {
        PackedPrimary(p, run, n, colors + lead);
        from = PrimaryFrom::kPacked;
    }
    const uint32_t slot = p.coordSlot[0];
    SampleDirectPacked(p.units[0], run.varyings[slot], run.varyings[slot + 1], lead, n, texels);
    const int32_t x0 = run.x - int32_t(lead);
    const bool write = p.depthWrite;
    auto groupsFrom = [&](auto over) {
        constexpr bool kOver = decltype(over)::value;
        switch (from) {
        case PrimaryFrom::kFlat:
            return ModulatedGroups<kOver, PrimaryFrom::kFlat>(groups, x0, colorRow, depthRow, in, write, passesFour);
        case PrimaryFrom::kLanes:
            return ModulatedGroups<kOver, PrimaryFrom::kLanes>(groups, x0, colorRow, depthRow, in, write, passesFour);
        case PrimaryFrom::kPacked:
            return ModulatedGroups<kOver, PrimaryFrom::kPacked>(groups, x0, colorRow, depthRow, in, write,
                                                                passesFour);
        }
    };
    if (p.alphaOver)
        groupsFrom(std::true_type{});
    else
        groupsFrom(std::false_type{});
}

bool TakesModulatedDepthRun(const Pipeline& p, const FlatShade& flat)
{
    return p.vectorSpans && p.modulatedTexture && !flat.colorFlat && FlatRunFits(p);
}

// ModulatedDepthRun for the comparisons it takes; false for the others.
bool WriteModulatedDepthRun(const Pipeline& p, const FragmentRun& run, const TargetRow& colorRow,
                            const TargetRow& depthRow, const FlatShade& flat)
{
    if (!TakesModulatedDepthRun(p, flat))
        return false;
    if (p.depthFunction == kCompareLess)
        ModulatedDepthRun(p, run, colorRow, depthRow, flat, kLessFour);
    else
        ModulatedDepthRun(p, run, colorRow, depthRow, flat, kLessEqualFour);
    return true;
}

// The fragment stages' colours of a run's pixels before the per-fragment
// operations; primary is the vertex colour when already known.
struct Shading {
    RunColor primary, textures[kTextureUnits], lightPrimary, lightSecondary, results[2];
};

// With alive, only the pixels it sets are drawn.
const RunColor& ShadeColors(const Pipeline& p, const FragmentRun& run, const RunColor* primary, const bool* alive,
                            Shading& s)
{
    const uint32_t n = run.count;
    // Lighting off: white and black leave what the stages modulate or add as it is.
    static const RunColor kWhite = UniformColor(kColorMax), kBlack = UniformColor(0);
    if (primary == nullptr) {
        // No vertex colour among the varyings: black, as PrimaryColor gives it.
        primary = &kBlack;
        if (p.primaryUsed) {
            PrimaryColor(p, run, n, s.primary);
            primary = &s.primary;
        }
    }
    // A normal map's texels of every pixel reach the lighting's arithmetic.
    if (p.lit && p.lighting.normalMap)
        alive = nullptr;
    for (uint32_t u = 0; u < kTextureUnits; ++u)
        if (p.sampled[u])
            SampleRun(p.units[u], run, p.coordSlot[u], p.tex0WSlot, run.lod[u], alive, s.textures[u]);
    CombinerInputs in{n, primary, &kWhite, &kBlack, {&s.textures[0], &s.textures[1], &s.textures[2]}, &kBlack};
    if (p.lit) {
        const Lighting& lit = p.lighting;
        LightRun(p, run, lit.normalMap ? &s.textures[lit.bumpUnit] : nullptr, s.lightPrimary, s.lightSecondary);
        in.lightPrimary = &s.lightPrimary;
        in.lightSecondary = &s.lightSecondary;
    }
    return RunCombiners(p, in, s.results);
}

void Broadcast(const RunColor& from, RunColor& to)
{
    for (uint32_t c = 0; c < 4; ++c)
        std::fill_n(to.c[c], kRunPixels, from.c[c][0]);
}

// A run through an early test of D24S8 and a plain write into RGBA8 in
// the processor's eight lanes: the run goes in groups of eight columns
// from a multiple of eight (one row of a tile each, four pairs of adjacent
// words at the same offsets in both targets); lane l of group j is pixel
// 8 j + l - lead of the run, lead its first column's place in its group.
// The lanes outside the run are neither tested nor written. The same
// bytes as the four-lane early test and WritePlain.
constexpr uint32_t kEightGroups = (kEightLanes - 1 + kRunPixels + kEightLanes - 1) / kEightLanes;
// A run's values by lane: the lead, the run, and the last group's lanes
// past it (StoredDepths writes up to a multiple of eight pixels).
constexpr uint32_t kRunEightLanes = kEightLanes + kRunPixels + kEightLanes;

struct RunEights {
    uint32_t lead, groups;
    uint8_t pass[kEightGroups]; // each group's lanes that pass, a bit each
};

// The eight alive flags of a group's lanes from the bits of the lanes that pass.
constexpr auto kAliveEights = [] {
    std::array<uint64_t, 1u << kEightLanes> lanes{};
    for (uint32_t bits = 0; bits < lanes.size(); ++bits)
        for (uint32_t i = 0; i < kEightLanes; ++i)
            lanes[bits] |= uint64_t((bits >> i) & 1u) << (8 * i);
    return lanes;
}();

// Whether ShadeRun takes a run of the pipeline in eight lanes.
bool ShadesEights(const Pipeline& p)
{
    return UsesEightLanes(p) && p.earlyDepth && p.depthBytes == kDepthStencilBytes &&
           (p.depthFunction == kCompareLess || p.depthFunction == kCompareLessEqual) && WritesPlainly(p);
}

// The early test (and with write, the depth write) of the run's groups;
// depths holds the stored depths by lane. Sets each group's passing lanes
// and the alive flags by lane; false when no pixel passes.
template <bool LessEqual>
__attribute__((target("avx2"))) bool TestDepthEights(const TargetRow& depthRow, const FragmentRun& run,
                                                     const uint32_t* depths, bool write, RunEights& e, bool* aliveLanes)
{
    const __m256i mask = _mm256_set1_epi32(int32_t(kDepth24Mask)), all = _mm256_set1_epi32(-1);
    const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const int32_t from = run.x & ~int32_t(kEightLanes - 1);
    const __m256i firstInside = _mm256_set1_epi32(run.x - 1),
                  pastInside = _mm256_set1_epi32(run.x + int32_t(run.count));
    uint32_t any = 0;
    for (uint32_t j = 0; j < e.groups; ++j) {
        const int32_t g = from + int32_t(j * kEightLanes);
        const __m256i column = _mm256_add_epi32(columns, _mm256_set1_epi32(g));
        const __m256i covered =
            _mm256_and_si256(_mm256_cmpgt_epi32(column, firstInside), _mm256_cmpgt_epi32(pastInside, column));
        uint8_t* at = depthRow.At(g);
        const __m256i value = _mm256_load_si256(reinterpret_cast<const __m256i*>(depths + j * kEightLanes));
        const __m256i old = LoadEight(at);
        const __m256i stored = _mm256_and_si256(old, mask);
        // The depths are 24-bit: signed comparisons order them.
        const __m256i passes = LessEqual ? _mm256_xor_si256(_mm256_cmpgt_epi32(value, stored), all)
                                         : _mm256_cmpgt_epi32(stored, value);
        const __m256i pass = _mm256_and_si256(covered, passes);
        if (write)
            StoreEight(at, _mm256_blendv_epi8(old, _mm256_or_si256(_mm256_andnot_si256(mask, old), value), pass));
        const uint32_t bits = uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(pass)));
        e.pass[j] = uint8_t(bits);
        any |= bits;
        std::memcpy(aliveLanes + j * kEightLanes, &kAliveEights[bits], kEightLanes);
    }
    return any != 0;
}

// The plain write of the run's groups (WriteEight, the lanes that passed
// only): lane l of group j takes pixel 8 j + l - lead of the colour.
template <bool Over>
__attribute__((target("avx2"))) void WritePlainEights(uint32_t kept, const RunColor& color, const TargetRow& colorRow,
                                                      const FragmentRun& run, const RunEights& e)
{
    const __m256i laneBits = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
    // The first group's lanes from the colour's first eight pixels (the
    // lanes before the run wrap round and are not written).
    const __m256i shifted =
        _mm256_sub_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), _mm256_set1_epi32(int32_t(e.lead)));
    const __m256i keep = _mm256_set1_epi32(int32_t(kept));
    const int32_t from = run.x & ~int32_t(kEightLanes - 1);
    for (uint32_t j = 0; j < e.groups; ++j) {
        if (e.pass[j] == 0)
            continue;
        const __m256i pass =
            _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int32_t(e.pass[j])), laneBits), laneBits);
        const int32_t first = int32_t(j * kEightLanes) - int32_t(e.lead);
        auto channel = [&](uint32_t c) __attribute__((target("avx2"))) {
            const int32_t* v = color.c[c];
            if (first < 0)
                return _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(v)), shifted);
            if (uint32_t(first) + kEightLanes <= kRunPixels)
                return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v + first));
            // The last group of a run that reaches the end of the arrays:
            // the lanes past the run are not read.
            return _mm256_maskload_epi32(v + first, pass);
        };
        const __m256i rg = _mm256_packs_epi32(channel(0), channel(1)); // r0-r3 g0-g3 | r4-r7 g4-g7
        const __m256i ba = _mm256_packs_epi32(channel(2), channel(3));
        const __m256i rb = _mm256_unpacklo_epi16(rg, ba), ga = _mm256_unpackhi_epi16(rg, ba);
        // Pixels 0 1 | 4 5 and 2 3 | 6 7, r g b a each, as the target's bytes widen.
        __m256i low = _mm256_unpacklo_epi16(rb, ga), high = _mm256_unpackhi_epi16(rb, ga);
        uint8_t* at = colorRow.At(from + int32_t(j * kEightLanes));
        const __m256i dst = LoadEight(at);
        if constexpr (Over) {
            const __m256i zero = _mm256_setzero_si256();
            low = OverEight(low, _mm256_unpacklo_epi8(dst, zero));
            high = OverEight(high, _mm256_unpackhi_epi8(dst, zero));
        }
        const __m256i bytes = _mm256_packus_epi16(low, high);
        const __m256i written = _mm256_or_si256(_mm256_and_si256(keep, dst), _mm256_andnot_si256(keep, bytes));
        StoreEight(at, _mm256_blendv_epi8(dst, written, pass));
    }
}

// ShadeRun of a pipeline it ShadesEights.
__attribute__((target("avx2"))) void ShadeRunEights(const Pipeline& p, const FragmentRun& run, const FlatShade& flat,
                                                    const TargetRow& colorRow, const TargetRow& depthRow)
{
    const uint32_t n = run.count, lead = uint32_t(run.x) & (kEightLanes - 1);
    RunEights e;
    e.lead = lead;
    e.groups = (lead + n + kEightLanes - 1) / kEightLanes;
    alignas(32) uint32_t depthLanes[kRunEightLanes];
    alignas(8) bool aliveLanes[kRunEightLanes];
    uint32_t* depths = depthLanes + lead;
    if (flat.depthFlat) {
        std::fill_n(depthLanes, e.groups * kEightLanes, flat.depth[0]);
    } else {
        // The lanes around the run are never drawn: set, so that none reads
        // what was never written.
        const uint32_t written = (n + kEightLanes - 1) & ~(kEightLanes - 1);
        _mm256_store_si256(reinterpret_cast<__m256i*>(depthLanes), _mm256_setzero_si256());
        for (uint32_t k = 0; k < n; k += kEightLanes)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(depths + k),
                                StoredDepthsEight(_mm256_loadu_ps(run.depth + k)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(depths + written), _mm256_setzero_si256());
    }
    const bool depthWritten = p.plainWrite && p.depthWrite;
    const bool any = p.depthFunction == kCompareLess
                         ? TestDepthEights<false>(depthRow, run, depthLanes, depthWritten, e, aliveLanes)
                         : TestDepthEights<true>(depthRow, run, depthLanes, depthWritten, e, aliveLanes);
    if (!any)
        return;
    const bool* alive = aliveLanes + lead;
    Shading s;
    const RunColor& shaded =
        flat.colorFlat ? flat.color : ShadeColors(p, run, flat.primaryFlat ? &flat.primary : nullptr, alive, s);
    RunColor fogged;
    const RunColor& color = FoggedColor(p, run, alive, shaded, fogged);
    if (p.depthWrite && !depthWritten)
        WriteLateDepths(run, depthRow, p.depthBytes, depths, alive);
    if (p.alphaOver)
        WritePlainEights<true>(KeptBytes(p.colorMask), color, colorRow, run, e);
    else
        WritePlainEights<false>(KeptBytes(p.colorMask), color, colorRow, run, e);
}

} // namespace

void PrepareFlatShade(const Pipeline& p, const FragmentRun& run, FlatShade& flat)
{
    if (flat.depthFlat)
        StoredDepths(run.depth, kRunPixels, p.depthBytes, flat.depth);
    if (flat.colorFlat) {
        // Every pixel's inputs are the first pixel's.
        Shading s;
        Broadcast(ShadeColors(p, run, nullptr, nullptr, s), flat.color);
    } else if (flat.primaryFlat) {
        PrimaryColor(p, run, kRunPixels, flat.primary);
    }
}

namespace {

// ShadeRun of a triangle it gives to ModulatedDepthRun, without its checks.
template <uint32_t Function>
void ShadeModulatedDepthRun(const Pipeline& p, const FragmentRun& run, const FlatShade& flat)
{
    const TargetRow colorRow(p, p.color, run.y, p.colorBytes), depthRow(p, p.depth, run.y, p.depthBytes);
    if constexpr (Function == kCompareLess)
        ModulatedDepthRun(p, run, colorRow, depthRow, flat, kLessFour);
    else
        ModulatedDepthRun(p, run, colorRow, depthRow, flat, kLessEqualFour);
}

} // namespace

RunShader ChooseRunShader(const Pipeline& p, const FlatShade& flat)
{
    // ShadeRun's own first choice comes before ModulatedDepthRun.
    const bool textureRun = p.modulatedTexture && p.plainWrite && !p.depthRead && flat.primaryFlat && !flat.colorFlat;
    if (textureRun || !TakesModulatedDepthRun(p, flat))
        return ShadeRun;
    return p.depthFunction == kCompareLess ? ShadeModulatedDepthRun<kCompareLess>
                                           : ShadeModulatedDepthRun<kCompareLessEqual>;
}

bool ReadsPrimaryLanes(const Pipeline& p, const FlatShade& flat)
{
    // A vertex colour flat over the triangle is read from flat.primary.
    return !flat.primaryFlat && TakesModulatedDepthRun(p, flat);
}

bool ShadesRowsFlat(const Pipeline& p, const FlatShade& flat)
{
    return flat.colorFlat && flat.depthFlat && FlatRunFits(p);
}

void ShadeFlatRow(const Pipeline& p, const FlatShade& flat, int32_t x, uint32_t count, int32_t y)
{
    const TargetRow colorRow(p, p.color, y, p.colorBytes), depthRow(p, p.depth, y, p.depthBytes);
    WriteFlatRun(p, x, count, colorRow, depthRow, nullptr, flat.depth[0], flat.color);
}

void ShadeFlatRowPair(const Pipeline& p, const FlatShade& flat, int32_t y, const int32_t* first, const int32_t* last)
{
    // The upper row's addresses are the blocks' first pixels.
    const TargetRow colorRow(p, p.color, y + 1, p.colorBytes), depthRow(p, p.depth, y + 1, p.depthBytes);
    uint8_t* color = colorRow.At(0);
    uint8_t* depth = depthRow.At(0);
    uint32_t packed = 0;
    for (uint32_t c = 0; c < 4; ++c)
        packed |= uint32_t(ClampColor(flat.color.c[c][0])) << (8 * c);
    if (p.depthFunction == kCompareLess)
        FlatBlocks(p, first, last, color, depth, flat.depth[0], packed, kLessFour);
    else
        FlatBlocks(p, first, last, color, depth, flat.depth[0], packed, kLessEqualFour);
}

void ShadeRun(const Pipeline& p, const FragmentRun& run, const FlatShade& flat)
{
    const uint32_t n = run.count;
    const TargetRow colorRow(p, p.color, run.y, p.colorBytes);
    if (p.modulatedTexture && p.plainWrite && !p.depthRead && flat.primaryFlat && !flat.colorFlat) {
        ModulatedTextureRun(p, run, colorRow, flat.primary);
        return;
    }
    const TargetRow depthRow(p, p.depth, run.y, p.depthBytes);
    if (WriteModulatedDepthRun(p, run, colorRow, depthRow, flat))
        return;
    // A flat colour through a flat run's test is FlatRun's (below).
    if (ShadesEights(p) && !(flat.colorFlat && FlatRunFits(p))) {
        ShadeRunEights(p, run, flat, colorRow, depthRow);
        return;
    }
    uint32_t stored[kRunPixels];
    const uint32_t* depthValue = stored;
    bool alive[kRunPixels];
    if (p.depthBytes == 0 || !(p.depthTest || p.depthWrite))
        std::fill_n(stored, n, 0u);
    else if (flat.depthFlat)
        depthValue = flat.depth;
    else
        StoredDepths(run.depth, n, p.depthBytes, stored);
    // A flat depth is the same in every lane: FlatRun broadcasts it.
    if (flat.colorFlat && FlatRunFits(p) &&
        WriteFlatRun(p, run.x, n, colorRow, depthRow, flat.depthFlat ? nullptr : depthValue, depthValue[0], flat.color))
        return;
    const bool depthWritten = p.earlyDepth && p.plainWrite && p.depthWrite;
    if (!p.earlyDepth)
        std::fill_n(alive, n, true);
    else if (!EarlyDepth(p, run, depthRow, depthValue, depthWritten, alive))
        return;
    Shading s;
    const RunColor& color =
        flat.colorFlat ? flat.color
                       : ShadeColors(p, run, flat.primaryFlat ? &flat.primary : nullptr, p.earlyDepth ? alive : nullptr, s);
    if (WritesPlainly(p)) {
        RunColor fogged;
        WritePlain(p, run, colorRow, depthRow, depthValue, depthWritten, alive,
                   FoggedColor(p, run, alive, color, fogged));
        return;
    }
    for (uint32_t k = 0; k < n; ++k)
        if (alive[k])
            Finish(p, run, k, colorRow, depthRow, depthValue[k], color);
}

} // namespace gpu::detail
