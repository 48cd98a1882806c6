// Texture 0 times the vertex colour, written plainly into RGBA8 through an
// early test of D24S8, eight columns at a time in the processor's AVX2
// lanes. A row's run goes in groups of eight columns from a multiple of
// eight, which are one row of a tile: its pixels are four pairs of
// adjacent words, at the same offsets in the colour and the depth target.
//
// The planes are stepped as the four-lane path steps them (restarting at
// the run's first pixel and at every eighth column, a step an addition of
// the x slope) with all eight in one register, so each step is one
// addition; eight steps are then turned into eight pixels of each plane.
// From there every value is worked out as the four-lane path does, in
// eight lanes: the same bytes.
#include <algorithm>

#include <immintrin.h>

#include "gpu/tiling.h"
#include "lanes.h"
#include "raster.h"

namespace gpu::detail {

namespace {

const bool kHasEightLanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));

constexpr uint32_t kGroupBytes = kTilePixels * kPixelBytes; // a group's tile from the previous group's
// Runs of a row's pixels, at most kRunPixels, end on a multiple of eight
// columns unless the row does. A batch of runs is stepped, then sampled in
// one call, then written: the sampler then takes mostly whole groups of
// eight, where a row's run alone is a partial group or two.
constexpr uint32_t kBatchPixels = 512;
constexpr uint32_t kBatchRuns = 64;
// A batch's values are kept pixel after pixel, from a group of lanes on:
// a run's first group reads the lanes before its first pixel, and the
// last eight of a run are written whole.
constexpr uint32_t kBatchLanes = kEightLanes + kBatchPixels + kEightLanes;

struct BatchRun {
    int32_t x, end, y;
    uint32_t at; // the lane of pixel x
};

struct Batch {
    // A run's pixels stepped, pixel k's planes at steps[k], before they
    // are turned.
    alignas(32) float steps[kRunPixels + kEightLanes][kEightLanes];
    alignas(32) float s[kBatchLanes], t[kBatchLanes];
    alignas(32) uint32_t depths[kBatchLanes], colors[kBatchLanes], texels[kBatchLanes];
    BatchRun runs[kBatchRuns];
    uint32_t runCount = 0, pixels = 0;
};

// Eight pixels' vertex colours packed as bytes, red in the low byte
// (PackedLanes): each channel times 255, rounded, clamped.
__attribute__((target("avx2"))) inline __m256i PackedColors(__m256 r, __m256 g, __m256 b, __m256 a)
{
    const __m256 scale = _mm256_set1_ps(float(kColorMax)), half = _mm256_set1_ps(0.5f);
    auto bytes = [&](__m256 v) __attribute__((target("avx2")))
    {
        return _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(v, scale), half));
    };
    // Saturating to 16 bits, then to bytes, clamps every int32 as ClampColor
    // does; each half then holds four pixels channel by channel.
    const __m256i channels =
        _mm256_packus_epi16(_mm256_packs_epi32(bytes(r), bytes(g)), _mm256_packs_epi32(bytes(b), bytes(a)));
    const __m256i byPixel = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9,
                                             13, 2, 6, 10, 14, 3, 7, 11, 15);
    return _mm256_shuffle_epi8(channels, byPixel);
}

// What every run of a triangle shares, set up once.
struct TriangleLanes {
    __m256 base, dx, constantW;
    __m256i flatDepth, flatPrimary; // the stored depth and packed vertex colour flat over the triangle
    float originX;
    bool scaled, wBuffer, depthFlat, primaryFlat;
};

// Steps run [x, end) of row y (dy: the planes' y slopes times the row's
// distance from the origin) into the batch: each group of eight columns
// restarted at its first pixel of the run, then each eight pixels turned
// and worked out into texture coordinates, stored depths and packed
// vertex colours.
template <bool Perspective>
__attribute__((target("avx2"))) void StepRun(const TriangleLanes& l, int32_t x, int32_t end, int32_t y, __m256 dy,
                                             Batch& b)
{
    const __m256 base = l.base, dx = l.dx;
    for (int32_t g = x & ~int32_t(kEightLanes - 1); g < end; g += int32_t(kEightLanes)) {
        const int32_t start = std::max(x, g);
        __m256 v =
            _mm256_add_ps(_mm256_add_ps(base, _mm256_mul_ps(dx, _mm256_set1_ps(float(start) + 0.5f - l.originX))), dy);
        // Always eight steps: a loop of the group's own length would
        // mispredict its exit on a row's few pixels. The steps past the
        // group are stepped again from the next group's restart.
        float(*at)[kEightLanes] = b.steps + (start - x);
        for (uint32_t i = 0; i < kEightLanes; ++i) {
            _mm256_store_ps(at[i], v);
            v = _mm256_add_ps(v, dx);
        }
    }
    const bool scaled = l.scaled, wBuffer = l.wBuffer, depthFlat = l.depthFlat, primaryFlat = l.primaryFlat;
    const uint32_t count = uint32_t(end - x), at = kEightLanes + b.pixels;
    for (uint32_t k = 0; k < count; k += kEightLanes) {
        // Turned: pixel i's planes (a register each) into each plane's pixels.
        __m256 q[kEightLanes], u[kEightLanes];
        for (uint32_t i = 0; i < kEightLanes; i += 2) {
            const __m256 a = _mm256_load_ps(b.steps[k + i]), c = _mm256_load_ps(b.steps[k + i + 1]);
            q[i] = _mm256_unpacklo_ps(a, c);     // r0 r1 g0 g1 | s0 s1 t0 t1
            q[i + 1] = _mm256_unpackhi_ps(a, c); // b0 b1 a0 a1 | z0 z1 w0 w1
        }
        for (uint32_t i = 0; i < kEightLanes; i += 4) {
            u[i] = _mm256_shuffle_ps(q[i], q[i + 2], 0x44);     // r0-r3 | s0-s3
            u[i + 1] = _mm256_shuffle_ps(q[i], q[i + 2], 0xEE); // g0-g3 | t0-t3
            u[i + 2] = _mm256_shuffle_ps(q[i + 1], q[i + 3], 0x44);
            u[i + 3] = _mm256_shuffle_ps(q[i + 1], q[i + 3], 0xEE);
        }
        constexpr int kLow = 0x20, kHigh = 0x31;
        __m256 red = _mm256_permute2f128_ps(u[0], u[4], kLow), green = _mm256_permute2f128_ps(u[1], u[5], kLow);
        __m256 blue = _mm256_permute2f128_ps(u[2], u[6], kLow), alpha = _mm256_permute2f128_ps(u[3], u[7], kLow);
        __m256 s = _mm256_permute2f128_ps(u[0], u[4], kHigh), tc = _mm256_permute2f128_ps(u[1], u[5], kHigh);
        __m256 depth = _mm256_permute2f128_ps(u[2], u[6], kHigh);
        const __m256 w =
            Perspective ? _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_permute2f128_ps(u[3], u[7], kHigh)) : l.constantW;
        if (scaled) {
            red = _mm256_mul_ps(red, w);
            green = _mm256_mul_ps(green, w);
            blue = _mm256_mul_ps(blue, w);
            alpha = _mm256_mul_ps(alpha, w);
            s = _mm256_mul_ps(s, w);
            tc = _mm256_mul_ps(tc, w);
        }
        if (wBuffer)
            depth = _mm256_mul_ps(depth, w);
        _mm256_storeu_ps(b.s + at + k, s);
        _mm256_storeu_ps(b.t + at + k, tc);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.depths + at + k),
                            depthFlat ? l.flatDepth : StoredDepthsEight(depth));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b.colors + at + k),
                            primaryFlat ? l.flatPrimary : PackedColors(red, green, blue, alpha));
    }
    b.runs[b.runCount++] = {x, end, y, at};
    b.pixels += count;
}

// The depth test and write, the product and the colour write of the
// batch's runs, a group of eight columns at a time; in a group a run
// covers in part, the pixels outside it are written back as the targets
// hold them.
template <bool Over, bool LessEqual>
__attribute__((target("avx2"))) void WriteRuns(const Pipeline& p, const Batch& b)
{
    const __m256i zero = _mm256_setzero_si256(), mask = _mm256_set1_epi32(int32_t(kDepth24Mask));
    const __m256i columns = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const bool write = p.depthWrite;
    uint8_t* const color = p.color;
    uint8_t* const depth = p.depth;
    const size_t stripBytes = size_t(p.width) * kTileSide * kPixelBytes;
    const uint32_t height = p.height;
    for (uint32_t r = 0; r < b.runCount; ++r) {
        const BatchRun run = b.runs[r];
        const uint32_t row = MemoryRow(uint32_t(run.y), height);
        const size_t rowOffset = (row / kTileSide) * stripBytes + size_t(kTileRowBits[row % kTileSide]) * kPixelBytes;
        const __m256i firstInside = _mm256_set1_epi32(run.x - 1), pastInside = _mm256_set1_epi32(run.end);
        for (int32_t g = run.x & ~int32_t(kEightLanes - 1); g < run.end; g += int32_t(kEightLanes)) {
            const uint32_t i = run.at + uint32_t(g) - uint32_t(run.x);
            const __m256i column = _mm256_add_epi32(columns, _mm256_set1_epi32(g));
            const __m256i covered =
                _mm256_and_si256(_mm256_cmpgt_epi32(column, firstInside), _mm256_cmpgt_epi32(pastInside, column));
            const size_t offset = rowOffset + size_t(uint32_t(g) / kTileSide) * kGroupBytes;
            uint8_t* depthAt = depth + offset;
            const __m256i value = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.depths + i));
            const __m256i old = LoadEight(depthAt);
            const __m256i stored = _mm256_and_si256(old, mask);
            // The depths are 24-bit: signed comparisons order them. No
            // branch on the outcome: over a scene's overdraw it is no
            // better than chance.
            const __m256i passes = LessEqual
                                       ? _mm256_xor_si256(_mm256_cmpgt_epi32(value, stored), _mm256_set1_epi32(-1))
                                       : _mm256_cmpgt_epi32(stored, value);
            const __m256i pass = _mm256_and_si256(covered, passes);
            if (write)
                StoreEight(depthAt,
                           _mm256_blendv_epi8(old, _mm256_or_si256(_mm256_andnot_si256(mask, old), value), pass));
            const __m256i texels = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.texels + i));
            const __m256i colors = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b.colors + i));
            __m256i low = ModulateEight(_mm256_unpacklo_epi8(texels, zero), _mm256_unpacklo_epi8(colors, zero));
            __m256i high = ModulateEight(_mm256_unpackhi_epi8(texels, zero), _mm256_unpackhi_epi8(colors, zero));
            uint8_t* colorAt = color + offset;
            const __m256i dst = LoadEight(colorAt);
            if constexpr (Over) {
                low = OverEight(low, _mm256_unpacklo_epi8(dst, zero));
                high = OverEight(high, _mm256_unpackhi_epi8(dst, zero));
            }
            StoreEight(colorAt, _mm256_blendv_epi8(dst, _mm256_packus_epi16(low, high), pass));
        }
    }
}

// Samples the batch's pixels and writes them; the batch is then empty.
void Flush(const Pipeline& p, Batch& b)
{
    if (b.runCount == 0)
        return;
    // The last run's last group reads up to seven lanes past its pixels,
    // which no run wrote: set, though never drawn.
    const uint32_t past = kEightLanes + b.pixels;
    std::fill_n(b.depths + past, kEightLanes, 0u);
    std::fill_n(b.colors + past, kEightLanes, 0u);
    std::fill_n(b.texels + past, kEightLanes, 0u);
    SampleDirectPacked(p.units[0], b.s + kEightLanes, b.t + kEightLanes, 0, b.pixels, b.texels + kEightLanes);
    const bool lessEqual = p.depthFunction == kCompareLessEqual;
    if (p.alphaOver)
        (lessEqual ? WriteRuns<true, true> : WriteRuns<true, false>)(p, b);
    else
        (lessEqual ? WriteRuns<false, true> : WriteRuns<false, false>)(p, b);
    b.runCount = 0;
    b.pixels = 0;
}

// Whether the texture's level shares memory with a target: then each run
// is sampled after the runs before it are written, as the four-lane path
// does.
bool SamplesTargets(const Pipeline& p)
{
    const TextureUnit& unit = p.units[0];
    const uint8_t* texture = unit.faces[0];
    const size_t textureBytes = size_t(unit.width) * unit.height * kPixelBytes;
    const size_t targetBytes = size_t(p.width) * p.height * kPixelBytes;
    auto overlaps = [&](const uint8_t* target) {
        return target != nullptr && texture < target + targetBytes && target < texture + textureBytes;
    };
    return overlaps(p.color) || overlaps(p.depth);
}

template <bool Perspective>
__attribute__((target("avx2"))) void StepRows(const Pipeline& p, const EightLaneTriangle& t, const FlatShade& flat,
                                              int32_t y0, const int32_t* first, const int32_t* last, uint32_t rows,
                                              Batch& b)
{
    const bool eachRun = SamplesTargets(p);
    const __m256 slopes = _mm256_load_ps(t.dy);
    // The flat parts are set only where flat.
    uint32_t packedPrimary = 0;
    for (uint32_t c = 0; c < kComponents && flat.primaryFlat; ++c)
        packedPrimary |= uint32_t(ClampColor(flat.primary.c[c][0])) << (8 * c);
    const TriangleLanes l{_mm256_load_ps(t.base),
                          _mm256_load_ps(t.dx),
                          _mm256_set1_ps(t.constantW),
                          _mm256_set1_epi32(flat.depthFlat ? int32_t(flat.depth[0]) : 0),
                          _mm256_set1_epi32(int32_t(packedPrimary)),
                          t.originX,
                          Perspective || t.constantW != 1.0f,
                          p.wBuffer,
                          flat.depthFlat,
                          flat.primaryFlat};
    for (uint32_t i = 0; i < rows; ++i) {
        const int32_t y = y0 + int32_t(i);
        const __m256 dy = _mm256_mul_ps(slopes, _mm256_set1_ps(float(y) + 0.5f - t.originY));
        for (int32_t x = first[i], end; x < last[i]; x = end) {
            end = std::min(last[i], (x + int32_t(kRunPixels)) & ~int32_t(kEightLanes - 1));
            if (b.runCount == kBatchRuns || b.pixels + uint32_t(end - x) > kBatchPixels)
                Flush(p, b);
            StepRun<Perspective>(l, x, end, y, dy, b);
            if (eachRun)
                Flush(p, b);
        }
    }
    Flush(p, b);
}

} // namespace

bool UsesEightLanes(const Pipeline& p)
{
    return kHasEightLanes && p.vectorSpans && p.wideLanes;
}

bool TakesEightLanes(const Pipeline& p, const FlatShade& flat)
{
    return UsesEightLanes(p) && p.primaryUsed && ChooseRunShader(p, flat) != ShadeRun;
}

void ShadeEightLaneRows(const Pipeline& p, const EightLaneTriangle& t, const FlatShade& flat, int32_t y,
                        const int32_t* first, const int32_t* last, uint32_t rows)
{
    Batch b;
    // Lanes before the first pixel are read but never drawn: set, so that
    // none reads what was never written.
    std::fill_n(b.depths, kEightLanes, 0u);
    std::fill_n(b.colors, kEightLanes, 0u);
    std::fill_n(b.texels, kEightLanes, 0u);
    if (t.perspective)
        StepRows<true>(p, t, flat, y, first, last, rows, b);
    else
        StepRows<false>(p, t, flat, y, first, last, rows, b);
}

} // namespace gpu::detail
