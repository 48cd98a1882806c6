// Triangle rasterisation with edge functions in fixed point (four
// sub-pixel bits), walked in 8 x 8 blocks: a block outside an edge is
// skipped whole, a block inside all three edges is filled without per-pixel
// edge tests. Pixels are sampled at their centres.
//
// Fill rule: a pixel centre exactly on an edge belongs to the triangle when
// the edge, taken counter-clockwise, runs downwards, or runs leftwards when
// horizontal: of two triangles sharing an edge exactly one owns it.
//
// Varyings (already divided by w) and 1/w are planes over the window, so
// each pixel gets value = plane / (1/w plane): perspective-correct.
#include <algorithm>
#include <cmath>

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
    float originX, originY;
    bool perspective;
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

void Step(const Setup& s, float* values)
{
    for (uint32_t i = 0; i < s.planeCount; ++i)
        values[i] += s.planes[i].dx;
}

void ShadeSpan(const Pipeline& p, const Setup& s, int32_t x0, int32_t x1, int32_t y, bool pixelLod)
{
    const float px = float(x0) + 0.5f - s.originX, py = float(y) + 0.5f - s.originY;
    float values[kMaxPlanes];
    for (uint32_t i = 0; i < s.planeCount; ++i)
        values[i] = s.planes[i].base + s.planes[i].dx * px + s.planes[i].dy * py;
    const uint32_t depthSlot = p.varyingCount, invWSlot = p.varyingCount + 1;
    float corrected[kSemanticCount];
    float lod[kTextureUnits];
    std::copy(s.constantLod, s.constantLod + kTextureUnits, lod);
    // An affine triangle keeps w: no divide per pixel.
    const float constantW = 1.0f / values[invWSlot];
    for (int32_t x = x0; x < x1; ++x, Step(s, values)) {
        const float q = values[invWSlot];
        const float w = s.perspective ? 1.0f / q : constantW;
        const float depth = p.wBuffer ? values[depthSlot] * w : values[depthSlot];
        if (p.earlyDepth && !Compare(p.depthFunction, DepthToStored(depth, p.depthBytes),
                                     ReadDepth(TargetPixel(p.depth, p, x, y, p.depthBytes), p.depthBytes)))
            continue;
        for (uint32_t i = 0; i < p.varyingCount; ++i)
            corrected[i] = values[i] * w;
        if (pixelLod && s.perspective)
            PixelLod(p, s, corrected, q, lod);
        ShadeFragment(p, x, y, depth, corrected, lod);
    }
}

// Walks one 8 x 8 block; full says every pixel is inside.
void ShadeBlock(const Pipeline& p, const Setup& s, int32_t bx, int32_t by, int32_t x0, int32_t y0, int32_t x1,
                int32_t y1, bool full, bool pixelLod)
{
    const int32_t xs = std::max(bx, x0), xe = std::min(bx + kBlock, x1);
    const int32_t ys = std::max(by, y0), ye = std::min(by + kBlock, y1);
    for (int32_t y = ys; y < ye; ++y) {
        if (full) {
            ShadeSpan(p, s, xs, xe, y, pixelLod);
            continue;
        }
        const int64_t sy = (int64_t(y) << kSubPixelBits) + kHalfPixel;
        const int64_t sx = (int64_t(xs) << kSubPixelBits) + kHalfPixel;
        int64_t e0 = s.edges[0].At(sx, sy), e1 = s.edges[1].At(sx, sy), e2 = s.edges[2].At(sx, sy);
        const int64_t step0 = s.edges[0].a << kSubPixelBits, step1 = s.edges[1].a << kSubPixelBits,
                      step2 = s.edges[2].a << kSubPixelBits;
        int32_t first = xe, last = xs;
        for (int32_t x = xs; x < xe; ++x, e0 += step0, e1 += step1, e2 += step2) {
            if ((e0 | e1 | e2) >= 0) {
                first = std::min(first, x);
                last = x + 1;
            }
        }
        // A triangle's row is one run: convex.
        if (first < last)
            ShadeSpan(p, s, first, last, y, pixelLod);
    }
}

// The smallest and largest value of an edge over a block's pixel centres.
void EdgeRange(const Edge& e, int64_t sx, int64_t sy, int64_t& lowest, int64_t& highest)
{
    const int64_t span = int64_t(kBlock - 1) << kSubPixelBits;
    const int64_t base = e.At(sx, sy);
    const int64_t dx = e.a * span, dy = e.b * span;
    lowest = base + std::min<int64_t>(dx, 0) + std::min<int64_t>(dy, 0);
    highest = base + std::max<int64_t>(dx, 0) + std::max<int64_t>(dy, 0);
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

    const int64_t minX = std::min({fx[0], fx[1], fx[2]}), maxX = std::max({fx[0], fx[1], fx[2]});
    const int64_t minY = std::min({fy[0], fy[1], fy[2]}), maxY = std::max({fy[0], fy[1], fy[2]});
    const int32_t x0 = int32_t(std::max<int64_t>(p.clipX0, minX >> kSubPixelBits));
    const int32_t y0 = int32_t(std::max<int64_t>(p.clipY0, minY >> kSubPixelBits));
    const int32_t x1 = int32_t(std::min<int64_t>(p.clipX1, (maxX >> kSubPixelBits) + 1));
    const int32_t y1 = int32_t(std::min<int64_t>(p.clipY1, (maxY >> kSubPixelBits) + 1));
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int32_t by = y0 & ~(kBlock - 1); by < y1; by += kBlock) {
        for (int32_t bx = x0 & ~(kBlock - 1); bx < x1; bx += kBlock) {
            const int64_t sx = (int64_t(bx) << kSubPixelBits) + kHalfPixel;
            const int64_t sy = (int64_t(by) << kSubPixelBits) + kHalfPixel;
            bool outside = false, full = true;
            for (const Edge& e : s.edges) {
                int64_t lowest, highest;
                EdgeRange(e, sx, sy, lowest, highest);
                outside = outside || highest < 0;
                full = full && lowest >= 0;
            }
            if (!outside)
                ShadeBlock(p, s, bx, by, x0, y0, x1, y1, full, pixelLod);
        }
    }
}

} // namespace gpu::detail
