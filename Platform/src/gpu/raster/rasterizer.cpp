// Triangle rasterisation with edge functions in fixed point (four
// sub-pixel bits): each row's run of covered pixels is solved from the
// three edges exactly, then shaded as runs. Pixels are sampled at their
// centres.
//
// Fill rule: a pixel centre exactly on an edge belongs to the triangle when
// the edge, taken counter-clockwise, runs downwards, or runs leftwards when
// horizontal: of two triangles sharing an edge exactly one owns it.
//
// Varyings (already divided by w) and 1/w are planes over the window, so
// each pixel gets value = plane / (1/w plane): perspective-correct. Along a
// row the planes are stepped by their x slope, restarting from the plane's
// value at the row's first covered pixel and at every eighth column: this
// bounds the rounding a long row accumulates, and the approved pictures
// depend on exactly these restart points.
#include <algorithm>
#include <cmath>

#include <immintrin.h>

#include "gpu/regs.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr int32_t kSubPixelBits = 4;
constexpr float kSubPixelScale = float(1 << kSubPixelBits);
constexpr int64_t kHalfPixel = 1 << (kSubPixelBits - 1);
constexpr int32_t kBlock = 8;
constexpr uint32_t kMaxPlanes = kSemanticCount + 2;
// Level of detail of coordinates that do not change across the window:
// far into magnification.
constexpr float kFlatLod = 16.0f;

struct Edge {
    int64_t a, b, c; // e(x, y) = a x + b y + c over sub-pixel coordinates, biased by the fill rule
    int64_t At(int64_t x, int64_t y) const { return a * x + b * y + c; }
};

Edge MakeEdge(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    Edge e{y0 - y1, x1 - x0, x0 * y1 - x1 * y0};
    const bool owned = e.a > 0 || (e.a == 0 && e.b < 0);
    if (!owned)
        e.c -= 1;
    return e;
}

// value(x, y) = base + dx (x - x0) + dy (y - y0) in pixel units.
struct Plane {
    float base, dx, dy;
};

Plane MakePlane(float va, float vb, float vc, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c,
                float invArea)
{
    const float e1x = b.x - a.x, e1y = b.y - a.y, e2x = c.x - a.x, e2y = c.y - a.y;
    const float d1 = vb - va, d2 = vc - va;
    return {va, (d1 * e2y - d2 * e1y) * invArea, (d2 * e1x - d1 * e2x) * invArea};
}

struct Setup {
    Edge edges[3];
    Plane planes[kMaxPlanes]; // varyings in pipeline order, then depth, then 1/w
    uint32_t planeCount;
    bool flat[kMaxPlanes]; // the plane has one value over the triangle
    float originX, originY;
    bool perspective;
    float constantW; // w of an affine triangle
    // Texture-coordinate derivatives per unit for the level of detail when
    // the triangle is affine (constant over it).
    float constantLod[kTextureUnits];
};

// Level of detail from the window derivatives of a unit's coordinates.
float LevelOfDetail(const TextureUnit& t, float dsdx, float dtdx, float dsdy, float dtdy)
{
    const float w = float(t.width), h = float(t.height);
    const float x = (dsdx * w) * (dsdx * w) + (dtdx * h) * (dtdx * h);
    const float y = (dsdy * w) * (dsdy * w) + (dtdy * h) * (dtdy * h);
    const float rho = std::max(x, y);
    return rho > 0.0f ? 0.5f * std::log2(rho) + t.lodBias : t.lodBias - kFlatLod;
}

// Per-pixel level of detail: s = S / Q with S and Q planes, so
// ds/dx = (dS/dx - s dQ/dx) / Q.
void PixelLod(const Pipeline& p, const Setup& s, const float* values, float q, float* lod)
{
    const Plane& inv = s.planes[s.planeCount - 1];
    for (uint32_t u = 0; u < kTextureUnits; ++u) {
        const TextureUnit& t = p.units[u];
        if (!p.sampled[u])
            continue;
        const uint32_t slot = p.coordSlot[u];
        const Plane& ps = s.planes[slot];
        const Plane& pt = s.planes[slot + 1];
        const float sv = values[slot], tv = values[slot + 1];
        const float invQ = 1.0f / q;
        lod[u] = LevelOfDetail(t, (ps.dx - sv * inv.dx) * invQ, (pt.dx - tv * inv.dx) * invQ,
                               (ps.dy - sv * inv.dy) * invQ, (pt.dy - tv * inv.dy) * invQ);
    }
}

bool NeedsPixelLod(const Pipeline& p)
{
    for (uint32_t u = 0; u < kTextureUnits; ++u) {
        const TextureUnit& t = p.units[u];
        if (p.sampled[u] && (t.maxLevel > 0 || t.magLinear != t.minLinear))
            return true;
    }
    return false;
}

float PlaneAt(const Plane& plane, const Setup& s, int32_t x, int32_t y)
{
    const float px = float(x) + 0.5f - s.originX, py = float(y) + 0.5f - s.originY;
    return plane.base + plane.dx * px + plane.dy * py;
}

// Steps N planes (the planes with the given indices) along pixels
// [x0, x0 + count) of row y into their output arrays, restarting at every
// eighth column. The planes' values, steps and outputs are held in locals,
// so stores into the outputs do not make the steps reload them.
template <uint32_t N>
void StepPlanes(const Setup& s, const uint32_t* index, float* const* out, int32_t x0, int32_t y, uint32_t count)
{
    float* to[N];
    float dx[N], value[N];
    for (uint32_t j = 0; j < N; ++j) {
        to[j] = out[index[j]];
        dx[j] = s.planes[index[j]].dx;
    }
    for (uint32_t k = 0; k < count;) {
        const int32_t x = x0 + int32_t(k);
        const uint32_t end = std::min(count, k + uint32_t(kBlock - (x & (kBlock - 1))));
        for (uint32_t j = 0; j < N; ++j)
            value[j] = PlaneAt(s.planes[index[j]], s, x, y);
        for (; k < end; ++k)
            for (uint32_t j = 0; j < N; ++j) {
                to[j][k] = value[j];
                value[j] += dx[j];
            }
    }
}

// The stepped planes four to a register (a lane each), for stepping them
// side by side: the same additions, in the same order, as StepPlanes.
constexpr uint32_t kLanes = 4;
constexpr uint32_t kMaxQuads = (kMaxPlanes + kLanes - 1) / kLanes;
constexpr uint32_t kMinQuadPlanes = 3;

// A run's pixels as lanes: the first column's place in its group of four,
// the run, and three zero pixels past it. A run lies within the eight
// blocks of eight columns from its first column's, so the last block's
// eight steps from its restart end within them too.
constexpr uint32_t kRunLanes = kRunPixels + 2 * kLanes;
constexpr uint32_t kPadLanes = kLanes - 1;
static_assert(kRunLanes >= (kLanes - 1) + kRunPixels + kPadLanes, "a run's lanes and its padding fit");

struct PlaneQuads {
    uint32_t count = 0;
    // The quads before this one are kept as stepped (the vertex colour's,
    // which the span pass reads so); the others are turned into arrays.
    uint32_t firstTurned = 0;
    __m128 base[kMaxQuads], dx[kMaxQuads], dy[kMaxQuads];
    float* out[kMaxQuads][kLanes]; // a lane past the last plane goes to scratch
    float scratch[kRunPixels];
    // Each quad's lanes of pixel k of the last run stepped at lead + k
    // (FragmentRun::primary).
    alignas(16) float lanes[kMaxQuads][kRunLanes][kLanes];
    // Two quads turned whole, stepped in eight lanes (StepEight): pixel
    // k's planes at eights[k].
    bool eight = false;
    alignas(32) float eights[kRunPixels + kBlock][2 * kLanes];
    // Eight lanes over a triangle in perspective: the lane of 1/w, none
    // (-1) where the run's w is worked out after the stepping; w itself
    // goes to w, and the lanes set in scaledLanes are multiplied by it as
    // they are turned.
    int32_t invWLane = -1;
    uint32_t scaledLanes = 0;
    float* w = nullptr;
};

// Steps Q quads of planes along pixels [x0, x0 + count) of row y,
// restarting at every eighth column: each pixel's lanes are stepped, then
// each four pixels' quads turned into four pixels of each plane (from the
// first turned quad on). Every block is stepped eight pixels long,
// whatever its length: a loop of the block's own length would mispredict
// its exit on a run's few pixels, while the pixels past the block are
// stepped again by the next block (from its own restart) or lie past the
// run. The outputs are written up to a multiple of eight pixels.
template <uint32_t Q>
void StepQuads(const Setup& s, PlaneQuads& quads, int32_t x0, int32_t y, uint32_t count)
{
    const uint32_t lead = uint32_t(x0) & (kLanes - 1);
    float(*values)[kRunLanes][kLanes] = quads.lanes;
    // Lanes around the run's pixels in the quads kept as stepped are never
    // drawn: zero, so that none reads what was never written. The first
    // group's before the pixels overwrite some of it; the turned quads are
    // read from the first pixel, in turns of eight.
    for (uint32_t q = 0; q < quads.firstTurned; ++q)
        for (uint32_t k = 0; k < kLanes; ++k)
            _mm_store_ps(values[q][k], _mm_setzero_ps());
    const __m128 py = _mm_set1_ps(float(y) + 0.5f - s.originY);
    __m128 base[Q], dx[Q], dyy[Q], v[Q];
    // The outputs in locals: stores through them could otherwise alias them.
    float* out[Q][kLanes];
    for (uint32_t q = 0; q < Q; ++q) {
        base[q] = quads.base[q];
        dx[q] = quads.dx[q];
        dyy[q] = _mm_mul_ps(quads.dy[q], py);
        for (uint32_t lane = 0; lane < kLanes; ++lane)
            out[q][lane] = quads.out[q][lane];
    }
    for (uint32_t k = 0; k < count;) {
        const int32_t x = x0 + int32_t(k);
        const __m128 px = _mm_set1_ps(float(x) + 0.5f - s.originX);
        for (uint32_t q = 0; q < Q; ++q)
            v[q] = _mm_add_ps(_mm_add_ps(base[q], _mm_mul_ps(dx[q], px)), dyy[q]);
        // The block's lanes from a pointer: the steps' stores are then at
        // fixed offsets from it.
        float(*at[Q])[kLanes];
        for (uint32_t q = 0; q < Q; ++q)
            at[q] = values[q] + size_t(lead + k);
        for (uint32_t i = 0; i < uint32_t(kBlock); ++i)
            for (uint32_t q = 0; q < Q; ++q) {
                _mm_store_ps(at[q][i], v[q]);
                v[q] = _mm_add_ps(v[q], dx[q]);
            }
        k += uint32_t(kBlock - (x & (kBlock - 1)));
    }
    for (uint32_t q = 0; q < quads.firstTurned; ++q)
        for (uint32_t k = 0; k < kPadLanes; ++k)
            _mm_store_ps(values[q][lead + count + k], _mm_setzero_ps());
    // Turned eight pixels a turn from the first, in fours that do not
    // overlap: a reader's loads of four pixels each take one store whole
    // (a load from two stores waits for both to reach memory).
    for (uint32_t q = quads.firstTurned; q < Q; ++q) {
        const float(*from)[kLanes] = values[q] + lead;
        float *to0 = out[q][0], *to1 = out[q][1], *to2 = out[q][2], *to3 = out[q][3];
        for (uint32_t k = 0; k < count; k += kBlock) {
            for (uint32_t i = 0; i < uint32_t(kBlock); i += kLanes) {
                __m128 r0 = _mm_load_ps(from[i]), r1 = _mm_load_ps(from[i + 1]);
                __m128 r2 = _mm_load_ps(from[i + 2]), r3 = _mm_load_ps(from[i + 3]);
                _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
                _mm_storeu_ps(to0 + i, r0);
                _mm_storeu_ps(to1 + i, r1);
                _mm_storeu_ps(to2 + i, r2);
                _mm_storeu_ps(to3 + i, r3);
            }
            from += kBlock;
            to0 += kBlock;
            to1 += kBlock;
            to2 += kBlock;
            to3 += kBlock;
        }
    }
}

// StepQuads of two quads turned whole, in the processor's eight lanes: a
// pixel's eight planes are one register, stepped with the same additions,
// and eight pixels are turned at once. InvWLane is the quads' invWLane
// (fixed, so that the turned planes stay in registers).
template <int32_t InvWLane>
__attribute__((target("avx2"))) void StepEight(const Setup& s, PlaneQuads& quads, int32_t x0, int32_t y, uint32_t count)
{
    const __m256 base = _mm256_set_m128(quads.base[1], quads.base[0]), dx = _mm256_set_m128(quads.dx[1], quads.dx[0]);
    const __m128 py = _mm_set1_ps(float(y) + 0.5f - s.originY);
    const __m256 dy = _mm256_set_m128(_mm_mul_ps(quads.dy[1], py), _mm_mul_ps(quads.dy[0], py));
    float(*steps)[2 * kLanes] = quads.eights;
    for (uint32_t k = 0; k < count;) {
        const int32_t x = x0 + int32_t(k);
        __m256 v =
            _mm256_add_ps(_mm256_add_ps(base, _mm256_mul_ps(dx, _mm256_set1_ps(float(x) + 0.5f - s.originX))), dy);
        for (uint32_t i = 0; i < uint32_t(kBlock); ++i) {
            _mm256_store_ps(steps[k + i], v);
            v = _mm256_add_ps(v, dx);
        }
        k += uint32_t(kBlock - (x & (kBlock - 1)));
    }
    float* out[2 * kLanes];
    for (uint32_t lane = 0; lane < kLanes; ++lane) {
        out[lane] = quads.out[0][lane];
        out[kLanes + lane] = quads.out[1][lane];
    }
    const uint32_t scaledLanes = quads.scaledLanes;
    float* const wOut = quads.w;
    for (uint32_t k = 0; k < count; k += uint32_t(kBlock)) {
        // Pixel i's planes (a register each) into each plane's pixels.
        __m256 a[2 * kLanes], b[2 * kLanes];
        for (uint32_t i = 0; i < 2 * kLanes; i += 2) {
            const __m256 first = _mm256_load_ps(steps[k + i]), second = _mm256_load_ps(steps[k + i + 1]);
            a[i] = _mm256_unpacklo_ps(first, second);     // planes 0 0 1 1 | 4 4 5 5
            a[i + 1] = _mm256_unpackhi_ps(first, second); // planes 2 2 3 3 | 6 6 7 7
        }
        for (uint32_t i = 0; i < 2 * kLanes; i += 4) {
            b[i] = _mm256_shuffle_ps(a[i], a[i + 2], 0x44);     // plane 0 | 4, four pixels
            b[i + 1] = _mm256_shuffle_ps(a[i], a[i + 2], 0xEE); // plane 1 | 5
            b[i + 2] = _mm256_shuffle_ps(a[i + 1], a[i + 3], 0x44);
            b[i + 3] = _mm256_shuffle_ps(a[i + 1], a[i + 3], 0xEE);
        }
        constexpr int kLow = 0x20, kHigh = 0x31;
        __m256 plane[2 * kLanes];
        for (uint32_t j = 0; j < kLanes; ++j) {
            plane[j] = _mm256_permute2f128_ps(b[j], b[kLanes + j], kLow);
            plane[kLanes + j] = _mm256_permute2f128_ps(b[j], b[kLanes + j], kHigh);
        }
        if constexpr (InvWLane >= 0) {
            // As Interpolate works them out: w = 1 / (1/w), each value times w.
            const __m256 w = _mm256_div_ps(_mm256_set1_ps(1.0f), plane[InvWLane]);
            _mm256_storeu_ps(wOut + k, w);
            for (uint32_t j = 0; j < 2 * kLanes; ++j)
                if ((scaledLanes >> j) & 1u)
                    plane[j] = _mm256_mul_ps(plane[j], w);
        }
        for (uint32_t j = 0; j < 2 * kLanes; ++j)
            _mm256_storeu_ps(out[j] + k, plane[j]);
    }
}

void StepAllQuads(const Setup& s, PlaneQuads& quads, int32_t x0, int32_t y, uint32_t count)
{
    if (quads.eight) {
        switch (quads.invWLane) {
        case 4:
            return StepEight<4>(s, quads, x0, y, count);
        case 5:
            return StepEight<5>(s, quads, x0, y, count);
        case 6:
            return StepEight<6>(s, quads, x0, y, count);
        case 7:
            return StepEight<7>(s, quads, x0, y, count);
        default:
            return StepEight<-1>(s, quads, x0, y, count);
        }
    }
    switch (quads.count) {
    case 1:
        return StepQuads<1>(s, quads, x0, y, count);
    case 2:
        return StepQuads<2>(s, quads, x0, y, count);
    case 3:
        return StepQuads<3>(s, quads, x0, y, count);
    case 4:
        return StepQuads<4>(s, quads, x0, y, count);
    case 5:
        return StepQuads<5>(s, quads, x0, y, count);
    case 6:
        return StepQuads<6>(s, quads, x0, y, count);
    case 7:
        return StepQuads<7>(s, quads, x0, y, count);
    default:
        return;
    }
}
static_assert(kMaxQuads == 7, "StepAllQuads takes every quad count");

// Where a triangle's planes go in a run, and which of them are stepped
// pixel by pixel: the same for every run of the triangle.
struct PlaneOutputs {
    float invW[kRunPixels], depth[kRunPixels]; // depth: the interpolated z a w buffer scales
    float w[kRunPixels];                       // the run's w, where it varies or scales
    float* out[kMaxPlanes];
    // A plane flat over the triangle (a colour the vertices share) has one
    // value, filled in once per triangle when the triangle is affine, per
    // run when not. The others are stepped side by side, so their steps do
    // not wait on each other.
    uint32_t stepped[kMaxPlanes], steppedCount = 0;
    uint32_t filled[kMaxPlanes], filledCount = 0;
    // The stepped planes in quads, when stepped side by side.
    bool quadStepped = false;
    // The vertex colour's four planes are the first quad, kept as stepped
    // (FragmentRun::primary): flat ones too, which step to the value
    // they are filled with.
    bool primaryLanes = false;
    PlaneQuads quads;
    // Whether plane i is one of the vertex colour's kept as stepped.
    bool InPrimaryLanes(const Pipeline& p, uint32_t i) const
    {
        return primaryLanes && i >= p.colorSlot && i < p.colorSlot + kComponents;
    }
};

void PreparePlaneOutputs(const Pipeline& p, const Setup& s, bool pixelLod, const FlatShade& flat, FragmentRun& run,
                         PlaneOutputs& o)
{
    for (uint32_t i = 0; i < s.planeCount; ++i)
        o.out[i] = i < p.varyingCount    ? run.varyings[i]
                   : i == p.varyingCount ? (p.wBuffer ? o.depth : run.depth)
                                         : o.invW;
    // The per-pixel level of detail reads every varying from its array.
    o.primaryLanes = p.vectorSpans && p.primaryUsed && !pixelLod && ReadsPrimaryLanes(p, flat);
    // An affine triangle needs no 1/w per pixel, and depth only when read.
    const uint32_t planes = s.perspective ? s.planeCount : p.varyingCount + (p.depthRead ? 1 : 0);
    for (uint32_t i = 0; i < planes; ++i) {
        if (o.InPrimaryLanes(p, i))
            continue;
        if (!s.flat[i])
            o.stepped[o.steppedCount++] = i;
        else if (s.perspective)
            o.filled[o.filledCount++] = i;
    }
    // Two planes step as fast one by one as a quad's turning costs.
    o.quadStepped = o.primaryLanes || (p.vectorSpans && o.steppedCount >= kMinQuadPlanes);
    if (!o.quadStepped)
        return;
    PlaneQuads& q = o.quads;
    q.firstTurned = o.primaryLanes ? 1 : 0;
    q.count = q.firstTurned + (o.steppedCount + kLanes - 1) / kLanes;
    if (o.primaryLanes) {
        alignas(16) float base[kLanes], dx[kLanes], dy[kLanes];
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            const Plane& plane = s.planes[p.colorSlot + lane];
            base[lane] = plane.base;
            dx[lane] = plane.dx;
            dy[lane] = plane.dy;
            q.out[0][lane] = q.scratch;
        }
        q.base[0] = _mm_load_ps(base);
        q.dx[0] = _mm_load_ps(dx);
        q.dy[0] = _mm_load_ps(dy);
        run.primary = q.lanes[0];
    }
    q.eight = q.firstTurned == 0 && q.count == 2 && UsesEightLanes(p);
    q.invWLane = -1;
    q.scaledLanes = 0;
    q.w = o.w;
    // In perspective the eight lanes work out w and scale the stepped
    // varyings as they turn them (the filled ones are scaled after).
    for (uint32_t at = 0; q.eight && s.perspective && at < o.steppedCount; ++at) {
        if (o.stepped[at] == s.planeCount - 1)
            q.invWLane = int32_t(at);
        else if (o.stepped[at] < p.varyingCount)
            q.scaledLanes |= 1u << at;
    }
    // Two quads in eight lanes hold five planes or more: 1/w, the last
    // stepped, is in the upper four (StepAllQuads takes those).
    if (q.invWLane < int32_t(kLanes)) {
        q.invWLane = -1;
        q.scaledLanes = 0;
    }
    for (uint32_t j = q.firstTurned; j < q.count; ++j) {
        alignas(16) float base[kLanes] = {}, dx[kLanes] = {}, dy[kLanes] = {};
        for (uint32_t lane = 0; lane < kLanes; ++lane) {
            const uint32_t at = (j - q.firstTurned) * kLanes + lane;
            if (at >= o.steppedCount) {
                q.out[j][lane] = q.scratch;
                continue;
            }
            const Plane& plane = s.planes[o.stepped[at]];
            base[lane] = plane.base;
            dx[lane] = plane.dx;
            dy[lane] = plane.dy;
            q.out[j][lane] = o.out[o.stepped[at]];
        }
        q.base[j] = _mm_load_ps(base);
        q.dx[j] = _mm_load_ps(dx);
        q.dy[j] = _mm_load_ps(dy);
    }
}

// Fills the run's varyings, depth and per-pixel level of detail for pixels
// [x0, x0 + count) of row y.
void Interpolate(const Pipeline& p, const Setup& s, PlaneOutputs& o, int32_t x0, int32_t y, uint32_t count,
                 bool pixelLod, FragmentRun& run)
{
    run.x = x0;
    run.y = y;
    run.count = count;
    const float* invW = o.invW;
    const float* depth = o.depth;
    for (uint32_t i = 0; i < o.filledCount; ++i)
        std::fill(o.out[o.filled[i]], o.out[o.filled[i]] + count, PlaneAt(s.planes[o.filled[i]], s, x0, y));
    if (o.quadStepped) {
        StepAllQuads(s, o.quads, x0, y, count);
    } else {
        uint32_t j = 0;
        for (; j + 1 < o.steppedCount; j += 2)
            StepPlanes<2>(s, &o.stepped[j], o.out, x0, y, count);
        if (j < o.steppedCount)
            StepPlanes<1>(s, &o.stepped[j], o.out, x0, y, count);
    }
    // Times a w of one leaves every value as it is.
    const bool scaled = s.perspective || s.constantW != 1.0f;
    // The eight lanes have worked out w and scaled the stepped varyings.
    const bool steppedScaled = o.quadStepped && o.quads.invWLane >= 0;
    float* w = o.w;
    if (s.perspective) {
        if (!steppedScaled)
            for (uint32_t k = 0; k < count; ++k)
                w[k] = 1.0f / invW[k];
    } else if (scaled || p.wBuffer) {
        // An affine triangle keeps w: no divide per pixel.
        std::fill(w, w + count, s.constantW);
    }
    if (p.depthRead && p.wBuffer && (s.perspective || !s.flat[p.varyingCount]))
        for (uint32_t k = 0; k < count; ++k)
            run.depth[k] = depth[k] * w[k];
    if (scaled) {
        for (uint32_t i = 0; i < p.varyingCount; ++i)
            if ((s.perspective || !s.flat[i]) && !o.InPrimaryLanes(p, i) && !(steppedScaled && !s.flat[i]))
                for (uint32_t k = 0; k < count; ++k)
                    run.varyings[i][k] *= w[k];
        if (o.primaryLanes) {
            // Flat planes too: FillFlatPlanes scales them by the same w.
            float(*lanes)[kLanes] = o.quads.lanes[0] + (uint32_t(x0) & (kLanes - 1));
            for (uint32_t k = 0; k < count; ++k)
                _mm_store_ps(lanes[k], _mm_mul_ps(_mm_load_ps(lanes[k]), _mm_set1_ps(w[k])));
        }
    }
    if (!pixelLod || !s.perspective)
        return;
    for (uint32_t k = 0; k < count; ++k) {
        float values[kSemanticCount], lod[kTextureUnits] = {};
        for (uint32_t i = 0; i < p.varyingCount; ++i)
            values[i] = run.varyings[i][k];
        PixelLod(p, s, values, invW[k], lod);
        for (uint32_t u = 0; u < kTextureUnits; ++u)
            if (p.sampled[u])
                run.lod[u][k] = lod[u];
    }
}

// The run's values of the planes flat over an affine triangle, for every
// run of the triangle: the same values the stepping would give them.
void FillFlatPlanes(const Pipeline& p, const Setup& s, FragmentRun& run)
{
    if (s.perspective)
        return;
    for (uint32_t i = 0; i < p.varyingCount; ++i)
        if (s.flat[i])
            std::fill_n(run.varyings[i], kRunPixels, PlaneAt(s.planes[i], s, 0, 0) * s.constantW);
    const uint32_t depth = p.varyingCount;
    if (p.depthRead && s.flat[depth]) {
        const float z = PlaneAt(s.planes[depth], s, 0, 0);
        std::fill_n(run.depth, kRunPixels, p.wBuffer ? z * s.constantW : z);
    }
}

// What the fragment stages can work out once for an affine triangle: its
// flat planes hold over all of it, so its stored depth, its vertex colour,
// or (every input flat) its shaded colour are those of any one pixel.
void PrepareTriangle(const Pipeline& p, const Setup& s, FragmentRun& run, FlatShade& flat)
{
    if (s.perspective)
        return;
    const uint32_t depth = p.varyingCount;
    flat.depthFlat = p.depthRead && s.flat[depth];
    flat.colorFlat = std::all_of(s.flat, s.flat + p.varyingCount, [](bool f) { return f; });
    flat.primaryFlat = !p.primaryUsed ||
                       std::all_of(s.flat + p.colorSlot, s.flat + p.colorSlot + kComponents, [](bool f) { return f; });
    run.count = 1;
    PrepareFlatShade(p, run, flat);
}

// n / d rounded towards minus infinity.
int64_t FloorDiv(int64_t n, int64_t d)
{
    const int64_t q = n / d;
    return (n % d != 0 && (n < 0) != (d < 0)) ? q - 1 : q;
}

// floor(m / d) (d > 0) for an m that grows by a constant from one row to
// the next, stepped as quotient and remainder: no division per row.
class SteppedQuotient {
public:
    SteppedQuotient() = default;
    SteppedQuotient(int64_t m, int64_t d, int64_t step) : mDivisor(d)
    {
        mQuotient = FloorDiv(m, d);
        mRemainder = m - mQuotient * d;
        mStepQuotient = FloorDiv(step, d);
        mStepRemainder = step - mStepQuotient * d;
    }
    int64_t Value() const { return mQuotient; }
    void Next()
    {
        mQuotient += mStepQuotient;
        mRemainder += mStepRemainder;
        // Without a branch (whether a row carries is no better than chance):
        // all ones when the remainder has reached the divisor.
        const int64_t carry = (mDivisor - 1 - mRemainder) >> kSignShift;
        mRemainder -= mDivisor & carry;
        mQuotient -= carry;
    }

private:
    static constexpr int64_t kSignShift = 63;
    // The quotient and the remainder are kept apart: side by side the
    // compiler pairs their updates in vector registers, which costs more
    // than it saves on a row's few additions.
    int64_t mQuotient = 0, mStepQuotient = 0, mDivisor = 1, mRemainder = 0, mStepRemainder = 0;
};

// The pixels of each row whose centres are inside all three edges, row
// after row from a first one. At pixel x of a row, edge e is
// a (16 x + 8) + k with k growing by 16 b per row: an edge with a > 0
// bounds the run from the left at ceil(-k / 16a), one with a < 0 from the
// right at floor(k / -16a) + 1, a horizontal one keeps or empties the row.
class RowWalker {
public:
    RowWalker(const Setup& s, int32_t y)
    {
        const int64_t sy = (int64_t(y) << kSubPixelBits) + kHalfPixel;
        for (uint32_t i = 0; i < 3; ++i) {
            const Edge& e = s.edges[i];
            const int64_t k = e.b * sy + e.c + e.a * kHalfPixel, step = e.b << kSubPixelBits;
            const int64_t a = e.a << kSubPixelBits;
            mSide[i] = a > 0 ? kLeft : a < 0 ? kRight : kFlat;
            if (a > 0)
                mBound[i] = SteppedQuotient(a - 1 - k, a, -step);
            else if (a < 0)
                mBound[i] = SteppedQuotient(k, -a, step);
            mFlat[i] = k;
            mFlatStep[i] = step;
        }
    }

    // The current row's run [first, last) within [x0, x1).
    void Row(int32_t x0, int32_t x1, int32_t& first, int32_t& last) const
    {
        int64_t lo = x0, hi = x1;
        for (uint32_t i = 0; i < 3; ++i) {
            if (mSide[i] == kLeft)
                lo = std::max(lo, mBound[i].Value());
            else if (mSide[i] == kRight)
                hi = std::min(hi, mBound[i].Value() + 1);
            else if (mFlat[i] < 0)
                hi = lo;
        }
        first = int32_t(lo);
        last = int32_t(std::max(lo, hi));
    }

    void Next()
    {
        for (uint32_t i = 0; i < 3; ++i) {
            if (mSide[i] == kFlat)
                mFlat[i] += mFlatStep[i];
            else
                mBound[i].Next();
        }
    }

private:
    enum Side : uint8_t { kLeft, kRight, kFlat };
    Side mSide[3];
    SteppedQuotient mBound[3];
    int64_t mFlat[3], mFlatStep[3];
};

// The rows [y0, y1) of a triangle nothing varies over, clipped to
// [x0, x1): two rows at a time where they share the targets' 2 x 2 blocks.
void FlatRows(const Pipeline& p, const FlatShade& flat, RowWalker& rows, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    for (int32_t y = y0; y < y1;) {
        int32_t first[2], last[2];
        rows.Row(x0, x1, first[0], last[0]);
        rows.Next();
        if (y + 1 < y1 && MemoryRow(uint32_t(y), p.height) % 2 == 1) {
            rows.Row(x0, x1, first[1], last[1]);
            rows.Next();
            if (first[0] < last[0] || first[1] < last[1])
                ShadeFlatRowPair(p, flat, y, first, last);
            y += 2;
            continue;
        }
        if (first[0] < last[0])
            ShadeFlatRow(p, flat, first[0], uint32_t(last[0] - first[0]), y);
        ++y;
    }
}

// The rows [y0, y1) of a triangle ShadeEightLaneRows takes, clipped to
// [x0, x1).
void EightLaneRows(const Pipeline& p, const Setup& s, const FlatShade& flat, RowWalker& rows, int32_t x0, int32_t x1,
                   int32_t y0, int32_t y1)
{
    EightLaneTriangle t;
    auto lane = [&t](uint32_t i, const Plane& plane) {
        t.base[i] = plane.base;
        t.dx[i] = plane.dx;
        t.dy[i] = plane.dy;
    };
    for (uint32_t c = 0; c < kComponents; ++c)
        lane(c, s.planes[p.colorSlot + c]);
    lane(kLaneS, s.planes[p.coordSlot[0]]);
    lane(kLaneT, s.planes[p.coordSlot[0] + 1]);
    lane(kLaneDepth, s.planes[p.varyingCount]);
    lane(kLaneInvW, s.planes[p.varyingCount + 1]);
    t.originX = s.originX;
    t.originY = s.originY;
    t.perspective = s.perspective;
    t.constantW = s.constantW;
    for (int32_t y = y0; y < y1;) {
        int32_t first[kEightLaneRows], last[kEightLaneRows];
        const uint32_t n = uint32_t(std::min<int32_t>(y1 - y, int32_t(kEightLaneRows)));
        for (uint32_t i = 0; i < n; ++i, rows.Next())
            rows.Row(x0, x1, first[i], last[i]);
        ShadeEightLaneRows(p, t, flat, y, first, last, n);
        y += int32_t(n);
    }
}

} // namespace

void RasterizeTriangle(const Pipeline& p, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c)
{
    const WindowVertex* v[3] = {&a, &b, &c};
    int64_t fx[3], fy[3];
    for (uint32_t i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y))
            return;
        fx[i] = std::llround(double(v[i]->x) * kSubPixelScale);
        fy[i] = std::llround(double(v[i]->y) * kSubPixelScale);
    }
    // The pixels the triangle's box and the clip rectangle share: none, no set-up.
    const int64_t minX = std::min({fx[0], fx[1], fx[2]}), maxX = std::max({fx[0], fx[1], fx[2]});
    const int64_t minY = std::min({fy[0], fy[1], fy[2]}), maxY = std::max({fy[0], fy[1], fy[2]});
    const int32_t x0 = int32_t(std::max<int64_t>(p.clipX0, minX >> kSubPixelBits));
    const int32_t y0 = int32_t(std::max<int64_t>(p.clipY0, minY >> kSubPixelBits));
    const int32_t x1 = int32_t(std::min<int64_t>(p.clipX1, (maxX >> kSubPixelBits) + 1));
    const int32_t y1 = int32_t(std::min<int64_t>(p.clipY1, (maxY >> kSubPixelBits) + 1));
    if (x0 >= x1 || y0 >= y1)
        return;
    int64_t area = (fx[1] - fx[0]) * (fy[2] - fy[0]) - (fx[2] - fx[0]) * (fy[1] - fy[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(fx[1], fx[2]);
        std::swap(fy[1], fy[2]);
        area = -area;
    }
    Setup s;
    s.edges[0] = MakeEdge(fx[1], fy[1], fx[2], fy[2]);
    s.edges[1] = MakeEdge(fx[2], fy[2], fx[0], fy[0]);
    s.edges[2] = MakeEdge(fx[0], fy[0], fx[1], fy[1]);

    const WindowVertex &va = *v[0], &vb = *v[1], &vc = *v[2];
    const float realArea = (vb.x - va.x) * (vc.y - va.y) - (vc.x - va.x) * (vb.y - va.y);
    if (realArea == 0.0f)
        return;
    const float invArea = 1.0f / realArea;
    s.planeCount = 0;
    for (uint32_t i = 0; i < p.varyingCount; ++i) {
        const uint32_t k = p.varyings[i];
        s.planes[s.planeCount++] = MakePlane(va.v[k], vb.v[k], vc.v[k], va, vb, vc, invArea);
    }
    s.planes[s.planeCount++] = MakePlane(va.z, vb.z, vc.z, va, vb, vc, invArea);
    s.planes[s.planeCount++] = MakePlane(va.invW, vb.invW, vc.invW, va, vb, vc, invArea);
    for (uint32_t i = 0; i < s.planeCount; ++i)
        s.flat[i] = s.planes[i].dx == 0.0f && s.planes[i].dy == 0.0f;
    s.originX = va.x;
    s.originY = va.y;
    s.perspective = va.invW != vb.invW || va.invW != vc.invW;
    const bool pixelLod = NeedsPixelLod(p);
    for (uint32_t u = 0; u < kTextureUnits; ++u) {
        s.constantLod[u] = 0.0f;
        const TextureUnit& t = p.units[u];
        if (!p.sampled[u] || !pixelLod)
            continue;
        // Affine: the derivatives are the planes' slopes divided by the constant w.
        const uint32_t slot = p.coordSlot[u];
        const float w = 1.0f / va.invW;
        s.constantLod[u] = LevelOfDetail(t, s.planes[slot].dx * w, s.planes[slot + 1].dx * w, s.planes[slot].dy * w,
                                         s.planes[slot + 1].dy * w);
    }

    s.constantW = 1.0f / PlaneAt(s.planes[s.planeCount - 1], s, 0, 0);

    FragmentRun run;
    // The level of detail of a run's pixels, unless worked out per pixel.
    for (uint32_t u = 0; u < kTextureUnits; ++u)
        if (p.sampled[u])
            std::fill_n(run.lod[u], kRunPixels, s.constantLod[u]);
    FillFlatPlanes(p, s, run);
    FlatShade flat;
    PrepareTriangle(p, s, run, flat);
    // Nothing left to interpolate per pixel: the flat planes are filled.
    const bool shadedOnce = flat.colorFlat && (flat.depthFlat || !p.depthRead);
    // Nothing varies over the triangle at all: whole rows at once, no runs.
    const bool flatRows = shadedOnce && ShadesRowsFlat(p, flat);
    RowWalker rows(s, y0);
    if (flatRows) {
        FlatRows(p, flat, rows, x0, x1, y0, y1);
        return;
    }
    if (!pixelLod && TakesEightLanes(p, flat)) {
        EightLaneRows(p, s, flat, rows, x0, x1, y0, y1);
        return;
    }
    PlaneOutputs outputs;
    PreparePlaneOutputs(p, s, pixelLod, flat, run, outputs);
    const RunShader shade = ChooseRunShader(p, flat);
    for (int32_t y = y0; y < y1; ++y, rows.Next()) {
        int32_t first, last;
        rows.Row(x0, x1, first, last);
        // Runs end on a multiple of eight columns, where the stepping restarts anyway.
        for (int32_t x = first, next; x < last; x = next) {
            next = std::min(last, (x + int32_t(kRunPixels)) & ~(kBlock - 1));
            if (shadedOnce) {
                run.x = x;
                run.y = y;
                run.count = uint32_t(next - x);
            } else {
                Interpolate(p, s, outputs, x, y, uint32_t(next - x), pixelLod, run);
            }
            shade(p, run, flat);
        }
    }
}

} // namespace gpu::detail
