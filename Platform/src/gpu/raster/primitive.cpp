// Primitive assembly: indices are read, each vertex is shaded once, and
// triangles (lists, strips, fans and the geometry stage's independent
// triangles) are clipped against w > 0 and the near plane (z <= 0 in clip
// space: the projection maps near to 0 and far to -w), mapped to the
// window, culled and rasterised.
//
// Culling: mode 1 drops triangles wound counter-clockwise in window
// coordinates (origin at the bottom left), mode 2 those wound clockwise;
// the renderer's screen quads (vertices top-right, bottom-right, top-left,
// bottom-left as a strip) are clockwise and survive the default mode 1.
#include <algorithm>
#include <cstring>
#include <vector>

#include "../fields.h"
#include "../gpu_internal.h"
#include "gpu/regs.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kCullCounterClockwise = 1;
constexpr uint32_t kCullClockwise = 2;
constexpr uint32_t kOutputMapBytes = 4;
constexpr uint32_t kTriangle = 3;
// Smallest w kept: the w > 0 plane, moved off zero so 1/w stays finite.
constexpr float kMinW = 1.0e-5f;
// Guard band: x and y are kept within this many times w, so window
// coordinates stay within a few viewports and the rasteriser's fixed-point
// edge functions cannot overflow, whatever the vertex data.
constexpr float kGuardBand = 8.0f;
// Planes a triangle is clipped by (w, near, four guard-band sides); each
// adds at most one vertex.
constexpr uint32_t kClipPlanes = 6;
constexpr uint32_t kMaxClipVertices = kTriangle + kClipPlanes;

struct ClipVertex {
    float s[kSemanticCount]; // position in s[0..3]
};

// Shaded vertices of the draw by index, kept between draws so a frame does
// not allocate per draw; guarded by the library lock like everything else.
struct VertexCache {
    std::vector<ClipVertex> vertices;
    std::vector<uint32_t> stamps;
    uint32_t stamp = 0;
};

VertexCache& Cache()
{
    static VertexCache cache;
    return cache;
}

// An output component the output maps give a semantic: its place in the
// output registers (register times four plus component) and the semantic.
struct OutputMapping {
    uint8_t component, semantic;
};

struct DrawContext {
    const Pipeline& pipeline;
    EntryFunction entry;
    UniformFile uniforms;
    VertexFetcher fetcher;
    ShaderInput input;                                               // Started once, then fetched vertex by vertex
    OutputMapping mappings[kOutputRegisters * kOutputMapBytes] = {}; // in register and component order
    uint32_t mappingCount = 0;
};

void Shade(DrawContext& d, uint32_t index, ClipVertex& out)
{
    d.fetcher.Fetch(index, d.input);
    ShaderOutput o{};
    d.entry(d.uniforms, d.input, o);
    std::memset(out.s, 0, sizeof out.s);
    out.s[kSemPosition + 3] = 1.0f;
    const float* components = &o.o[0][0];
    for (uint32_t i = 0; i < d.mappingCount; ++i)
        out.s[d.mappings[i].semantic] = components[d.mappings[i].component];
}

const ClipVertex& Vertex(DrawContext& d, uint32_t index)
{
    VertexCache& cache = Cache();
    if (cache.stamps[index] != cache.stamp) {
        Shade(d, index, cache.vertices[index]);
        cache.stamps[index] = cache.stamp;
    }
    return cache.vertices[index];
}

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t)
{
    ClipVertex out;
    for (uint32_t i = 0; i < kSemanticCount; ++i)
        out.s[i] = a.s[i] + (b.s[i] - a.s[i]) * t;
    return out;
}

// Keeps the part of a polygon where plane(v) >= 0.
template <typename Plane>
uint32_t ClipPolygon(const ClipVertex* in, uint32_t count, ClipVertex* out, Plane plane)
{
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const ClipVertex& a = in[i];
        const ClipVertex& b = in[(i + 1) % count];
        const float da = plane(a), db = plane(b);
        if (da >= 0.0f)
            out[kept++] = a;
        if ((da >= 0.0f) != (db >= 0.0f))
            out[kept++] = Lerp(a, b, da / (da - db));
    }
    return kept;
}

WindowVertex ToWindow(const Pipeline& p, const ClipVertex& v)
{
    WindowVertex w;
    const float invW = 1.0f / v.s[kSemPosition + 3];
    w.x = (v.s[kSemPosition] * invW + 1.0f) * p.halfWidth + p.originX;
    w.y = (v.s[kSemPosition + 1] * invW + 1.0f) * p.halfHeight + p.originY;
    // A w buffer keeps depth linear in view space: it is interpolated as a
    // varying and divided per pixel.
    const float z = p.wBuffer ? v.s[kSemPosition + 2] : v.s[kSemPosition + 2] * invW;
    w.z = z * p.depthScale + p.depthOffset;
    if (p.wBuffer)
        w.z *= invW;
    w.invW = invW;
    for (uint32_t i = 0; i < p.varyingCount; ++i)
        w.v[p.varyings[i]] = v.s[p.varyings[i]] * invW;
    return w;
}

bool Culled(const Pipeline& p, const WindowVertex& a, const WindowVertex& b, const WindowVertex& c)
{
    if (p.cull != kCullCounterClockwise && p.cull != kCullClockwise)
        return false;
    const float area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    return p.cull == kCullCounterClockwise ? area > 0.0f : area < 0.0f;
}

// Whether v is on the kept side of every clip plane.
bool Inside(const ClipVertex& v)
{
    const float x = v.s[kSemPosition], y = v.s[kSemPosition + 1], z = v.s[kSemPosition + 2];
    const float w = v.s[kSemPosition + 3];
    const float band = kGuardBand * w;
    return w - kMinW >= 0.0f && -z >= 0.0f && band - x >= 0.0f && band + x >= 0.0f && band - y >= 0.0f &&
           band + y >= 0.0f;
}

// Clips a triangle that crosses a plane; returns the vertex count of the
// polygon left in out.
uint32_t Clip(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, ClipVertex* out)
{
    ClipVertex buffers[2][kMaxClipVertices] = {{a, b, c}};
    uint32_t count = kTriangle, from = 0;
    auto pass = [&](auto plane) {
        count = ClipPolygon(buffers[from], count, buffers[1 - from], plane);
        from = 1 - from;
    };
    pass([](const ClipVertex& v) { return v.s[kSemPosition + 3] - kMinW; });
    pass([](const ClipVertex& v) { return -v.s[kSemPosition + 2]; });
    for (uint32_t axis = 0; axis < 2; ++axis) {
        pass([axis](const ClipVertex& v) { return kGuardBand * v.s[kSemPosition + 3] - v.s[kSemPosition + axis]; });
        pass([axis](const ClipVertex& v) { return kGuardBand * v.s[kSemPosition + 3] + v.s[kSemPosition + axis]; });
    }
    std::copy(buffers[from], buffers[from] + count, out);
    return count;
}

// A triangle inside every plane is kept as it is, as the clipping passes
// would keep it.
void DrawTriangle(const DrawContext& d, const ClipVertex& a, const ClipVertex& b, const ClipVertex& c)
{
    const Pipeline& p = d.pipeline;
    WindowVertex window[kMaxClipVertices];
    uint32_t count = kTriangle;
    if (Inside(a) && Inside(b) && Inside(c)) {
        window[0] = ToWindow(p, a);
        window[1] = ToWindow(p, b);
        window[2] = ToWindow(p, c);
    } else {
        ClipVertex visible[kMaxClipVertices];
        count = Clip(a, b, c, visible);
        if (count < kTriangle)
            return;
        for (uint32_t i = 0; i < count; ++i)
            window[i] = ToWindow(p, visible[i]);
    }
    if (Culled(p, window[0], window[1], window[2]))
        return;
    for (uint32_t i = 1; i + 1 < count; ++i)
        RasterizeTriangle(p, window[0], window[i], window[i + 1]);
}

uint32_t ReadIndex(const host::DrawRecord& record, uint32_t i)
{
    const uintptr_t at = record.indexAddress;
    if (!record.index16)
        return reinterpret_cast<const uint8_t*>(at)[i];
    uint16_t value;
    std::memcpy(&value, reinterpret_cast<const void*>(at + uintptr_t(i) * 2), sizeof value);
    return value;
}

void PrepareCache(const host::DrawRecord& record)
{
    VertexCache& cache = Cache();
    uint32_t highest = 0;
    for (uint32_t i = 0; i < record.count; ++i)
        highest = std::max(highest, ReadIndex(record, i));
    if (cache.stamps.size() <= highest) {
        cache.stamps.resize(highest + 1, 0);
        cache.vertices.resize(highest + 1);
    }
    if (++cache.stamp == 0) {
        std::fill(cache.stamps.begin(), cache.stamps.end(), 0);
        cache.stamp = 1;
    }
}

void Assemble(DrawContext& d, const host::DrawRecord& record, uint32_t mode)
{
    const uint32_t count = record.count;
    if (count < kTriangle)
        return;
    auto at = [&](uint32_t i) -> const ClipVertex& { return Vertex(d, ReadIndex(record, i)); };
    if (mode == kPrimitiveStrip) {
        for (uint32_t i = 0; i + 2 < count; ++i) {
            // Odd triangles swap their first two vertices to keep the winding.
            if (i % 2 == 0)
                DrawTriangle(d, at(i), at(i + 1), at(i + 2));
            else
                DrawTriangle(d, at(i + 1), at(i), at(i + 2));
        }
        return;
    }
    if (mode == kPrimitiveFan) {
        for (uint32_t i = 1; i + 1 < count; ++i)
            DrawTriangle(d, at(0), at(i), at(i + 1));
        return;
    }
    for (uint32_t i = 0; i + 2 < count; i += kTriangle)
        DrawTriangle(d, at(i), at(i + 1), at(i + 2));
}

} // namespace

uint32_t TriangleCount(uint32_t mode, uint32_t count)
{
    if (count < kTriangle)
        return 0;
    if (mode == kPrimitiveStrip || mode == kPrimitiveFan)
        return count - (kTriangle - 1);
    return count / kTriangle;
}

void ExecuteDraw(Library& lib, const CommandSource& source, const host::DrawRecord& record)
{
    const EntryFunction entry = FindEntry(lib.state, record.entry);
    if (entry == nullptr || record.count < kTriangle)
        return;
    Pipeline pipeline;
    if (!DecodePipeline(lib, source, pipeline))
        return;
    if (pipeline.clipX0 >= pipeline.clipX1 || pipeline.clipY0 >= pipeline.clipY1)
        return;
    DrawContext d{
        pipeline, entry, {lib.state.floatUniforms, lib.state.regs[reg::kVertexBools]}, VertexFetcher(lib.state), {}};
    d.fetcher.Start(d.input);
    for (uint32_t r = 0; r < kOutputRegisters; ++r)
        for (uint32_t c = 0; c < kComponents; ++c) {
            const uint8_t semantic = uint8_t(lib.state.regs[reg::kOutputMap0 + r] >> (8 * c));
            if (semantic < kSemanticCount)
                d.mappings[d.mappingCount++] = {uint8_t(r * kComponents + c), semantic};
        }
    PrepareCache(record);
    const uint32_t mode = (lib.state.regs[reg::kPrimitiveMode] >> kPrimitiveModeShift) & kPrimitiveModeBits;
    BeginDrawSampling(pipeline);
    Assemble(d, record, mode);
    EndDrawSampling();
}

} // namespace gpu::detail
