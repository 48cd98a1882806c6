// The uber shader's entry points as C++ functions. The renderer's shader
// binary tags each program word with its entry number; a draw runs the
// function of the entry tagged at the bound address.
//
// What each entry computes, over the uniform file (cN = float uniform N):
// - Colours arrive as bytes 0-255 (vertex arrays and fixed attributes alike)
//   and leave as 0..1.
// - Screen-space entries take clip-space x, y from v0 and put z = 0, w = 1.
//   HUD text and textured windows (2, 3) add c85.xy to the position.
// - The resolve, post-effect and movie quads (8, 10, 11) map their quad
//   coordinates (u, v) to texture coordinates through the rows c85, c86:
//   s = c85 . (u, v, 1, 0), t = c86 . (u, v, 1, 0); post effects add the
//   per-unit offsets c87-c89. Movies use (u, v) as they stand. Post
//   effects pass the quad's colour (v1) on as the primary colour: passes
//   weigh their taps by it.
// - Meshes (5): position p = v0 (w = 1), skinned when c14.x != 0 with the
//   bones of the indices in v7 and the weights (0-255) in v8, each bone three
//   rows from c27 on; view position = the three model-view rows from c[c0.x];
//   clip = the projection rows c1-c4 applied to it. Texture coordinate sets
//   are shorts in v4-v6 scaled by 1/1024; unit u takes the set c22[u] and,
//   when c22.w != 0, the transform rows c(16 + 2u), c(17 + 2u) applied to
//   (s, t, 0, 1). The view vector is the negated view position. The
//   quaternion output is the rotation (x, y, z, w; w >= 0) that takes the
//   tangent frame's x, y, z axes to the view-space tangent t, n x t and
//   normal n, from the normal and tangent in v2 and v3 (signed bytes; the
//   tangent is made perpendicular to the normal, any perpendicular when
//   it has no such part); a zero normal gives a zero quaternion.
// - Webs (7), shadow receivers (9) and decals (12) take world-space points
//   in v0 through the same model-view and projection rows as meshes. Webs
//   take texture coordinates from v1 (their colour is a combiner constant;
//   the colour output is white); decals their colour bytes from v1 and
//   texture coordinates from v2. A shadow receiver's texture coordinates
//   come from its point P = (v0, 1): units 0 and 2 (the shadow's own
//   picture and the rendered shadow) take (c15 . P, c16 . P), unit 1 (the
//   distance fade) takes (c13 . P, c14 . P); its colour is white.
// - Particles (1) take their point and age ratio t from v0 through the same
//   model-view and projection rows as meshes and add their two axes (v2,
//   v3), which arrive in the particle view space (x running opposite to the
//   eye's), scaled by the corner's offsets (v1.zw) and the size curves. The
//   curves: c11 holds the key times (0, t1, t2, t3); component k has the
//   four segments' starts in c(12 + 2k) and slopes in c(13 + 2k), and its
//   value at t is start + slope t of the last segment whose key time t has
//   reached. Components 0 and 1 scale the offsets, 2-5 are the colour
//   (clamped to 0..1), whose alpha is multiplied by the fade (v4.x);
//   texture coordinates are v1.xy.
// - Trails (6) take world-space points in v0 through the same model-view
//   and projection rows as meshes. v2 holds bytes: the colour section s
//   (0-2), the share f through it (0-255 for 0..1), a corner code and a
//   point index. Each of the four curves has per section a start row and
//   a step row from c11 on (six rows a curve): value = start + f step.
//   Curve 0 is the colour (clamped to 0..1), whose alpha is multiplied by
//   the opacity c35.x. A ribbon vertex (c35.z = 1 point a frame) moves
//   sideways in view space, across the line to the next point (v1.xyz)
//   and the eye, by c35.y times curve 1's x: to one side for side 0
//   (v0.w), to the other for side 1; the last point (its next point is
//   itself) stays, closing the ribbon. A vertex of a frame of several
//   points stays where it is. Texture coordinates are (v1.w, v0.w).
// Entry 0 (clears) is filled by the draw recorder directly.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "gpu/regs.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr float kColorScale = 1.0f / 255.0f;
constexpr float kNormalScale = 1.0f / 127.0f;
constexpr float kDegenerateLength = 1e-6f;
constexpr float kNearAxis = 0.9f;
constexpr float kShortTexcoordScale = 1.0f / 1024.0f;
constexpr uint32_t kQuadMapRow0 = 85, kQuadMapRow1 = 86, kUnitOffset0 = 87;
constexpr uint32_t kModelViewSelector = 0;
constexpr uint32_t kProjection = 1;
constexpr uint32_t kMeshKind = 14;
constexpr uint32_t kFadeRow0 = 13, kShadowRow0 = 15;
constexpr uint32_t kTexTransform0 = 16;
constexpr uint32_t kUvSets = 22;
constexpr uint32_t kBonePalette = 27;
constexpr uint32_t kBoneRows = 3;
constexpr uint32_t kMaxBones = 19;
constexpr uint32_t kBoneInfluences = 4;
constexpr uint32_t kNormalInput = 2, kTangentInput = 3;
constexpr uint32_t kUvSetInput = 4; // v4-v6
constexpr uint32_t kBoneIndexInput = 7, kBoneWeightInput = 8;
constexpr uint32_t kUvSetCount = 3;
constexpr uint32_t kMaxUniformRow = kFloatUniforms - kBoneRows;

constexpr uint32_t kEntryCount = 13;
constexpr uint32_t kParticleCurves = 11;
constexpr uint32_t kCurveKeys = 4;
constexpr uint32_t kCurveScaleX = 0, kCurveScaleY = 1, kCurveColour = 2;
constexpr uint32_t kParticleCorner = 1, kParticleAxisA = 2, kParticleAxisB = 3, kParticleFade = 4;
constexpr uint32_t kTrailCurves = 11, kTrailParams = 35, kTrailRowsPerCurve = 6, kTrailSections = 3;
constexpr uint32_t kTrailCurveColour = 0, kTrailCurveWidth = 1;
constexpr uint32_t kTrailNext = 1, kTrailBytes = 2;

float Dot4(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
}

float Dot3(const float* a, const float* b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void Set(float* out, float x, float y, float z, float w)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
    out[3] = w;
}

void ScreenPosition(const ShaderInput& in, const float* offset, float* out)
{
    Set(out, in.v[0][0] + offset[0], in.v[0][1] + offset[1], 0.0f, 1.0f);
}

void ByteColor(const float* in, float* out)
{
    Set(out, in[0] * kColorScale, in[1] * kColorScale, in[2] * kColorScale, in[3] * kColorScale);
}

void QuadMap(const UniformFile& u, const float* uv, const float* offset, float* out)
{
    const float q[4] = {uv[0], uv[1], 1.0f, 0.0f};
    Set(out, Dot4(u.f[kQuadMapRow0], q) + offset[0], Dot4(u.f[kQuadMapRow1], q) + offset[1], 0.0f, 0.0f);
}

constexpr float kZero[kComponents] = {};

void HudText(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    ScreenPosition(in, u.f[kQuadMapRow0], out.o[0]);
    ByteColor(in.v[1], out.o[1]);
    Set(out.o[2], in.v[2][0], in.v[2][1], 0.0f, 0.0f);
}

void HudTwoTextures(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    HudText(u, in, out);
    Set(out.o[3], in.v[3][0], in.v[3][1], 0.0f, 0.0f);
}

void HudBackground(const UniformFile&, const ShaderInput& in, ShaderOutput& out)
{
    ScreenPosition(in, kZero, out.o[0]);
    ByteColor(in.v[1], out.o[1]);
}

void Resolve(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    ScreenPosition(in, kZero, out.o[0]);
    QuadMap(u, in.v[1], kZero, out.o[1]);
}

void PostEffect(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    ScreenPosition(in, kZero, out.o[0]);
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit)
        QuadMap(u, in.v[2], u.f[kUnitOffset0 + unit], out.o[1 + unit]);
    ByteColor(in.v[1], out.o[1 + kTextureUnits]);
}

void Movie(const UniformFile&, const ShaderInput& in, ShaderOutput& out)
{
    ScreenPosition(in, kZero, out.o[0]);
    Set(out.o[1], in.v[1][0], in.v[1][1], 0.0f, 0.0f);
}

// Three rows applied to a point (w = 1) or a direction (w = 0).
void Rows3(const float (*rows)[kComponents], const float* p, float w, float* out)
{
    const float q[4] = {p[0], p[1], p[2], w};
    for (uint32_t i = 0; i < 3; ++i)
        out[i] = Dot4(rows[i], q);
}

// Blends the position, normal and tangent by up to four bones.
void Skin(const UniformFile& u, const ShaderInput& in, float* position, float* normal, float* tangent)
{
    float p[3] = {}, n[3] = {}, t[3] = {};
    for (uint32_t i = 0; i < kBoneInfluences; ++i) {
        const float weight = in.v[kBoneWeightInput][i] * kColorScale;
        const uint32_t bone = uint32_t(in.v[kBoneIndexInput][i]);
        if (weight == 0.0f || bone >= kMaxBones)
            continue;
        const float (*rows)[kComponents] = u.f + kBonePalette + bone * kBoneRows;
        float bp[3], bn[3], bt[3];
        Rows3(rows, position, 1.0f, bp);
        Rows3(rows, normal, 0.0f, bn);
        Rows3(rows, tangent, 0.0f, bt);
        for (uint32_t c = 0; c < 3; ++c) {
            p[c] += weight * bp[c];
            n[c] += weight * bn[c];
            t[c] += weight * bt[c];
        }
    }
    std::memcpy(position, p, sizeof p);
    std::memcpy(normal, n, sizeof n);
    std::memcpy(tangent, t, sizeof t);
}

// Scales v to unit length; false (v unchanged) when it has none.
bool Normalize3(float* v)
{
    const float length = std::sqrt(Dot3(v, v));
    if (!(length > kDegenerateLength))
        return false;
    for (uint32_t c = 0; c < 3; ++c)
        v[c] /= length;
    return true;
}

// t minus its part along the unit n, made unit; an axis perpendicular to
// n when t has no other part.
void Perpendicular(const float* n, float* t)
{
    for (uint32_t attempt = 0; attempt < 2; ++attempt) {
        const float along = Dot3(n, t);
        for (uint32_t c = 0; c < 3; ++c)
            t[c] -= along * n[c];
        if (Normalize3(t))
            return;
        const bool nearX = std::fabs(n[0]) > kNearAxis;
        t[0] = nearX ? 0.0f : 1.0f;
        t[1] = nearX ? 1.0f : 0.0f;
        t[2] = 0.0f;
    }
}

// The quaternion of the rotation whose matrix has the columns t, b, n.
void FrameQuaternion(const float* t, const float* n, float* q)
{
    const float b[3] = {n[1] * t[2] - n[2] * t[1], n[2] * t[0] - n[0] * t[2], n[0] * t[1] - n[1] * t[0]};
    const float m[3][3] = {{t[0], b[0], n[0]}, {t[1], b[1], n[1]}, {t[2], b[2], n[2]}};
    const float trace = m[0][0] + m[1][1] + m[2][2];
    float x, y, z, w;
    if (trace > 0.0f) {
        const float s = 2.0f * std::sqrt(trace + 1.0f);
        w = 0.25f * s, x = (m[2][1] - m[1][2]) / s, y = (m[0][2] - m[2][0]) / s, z = (m[1][0] - m[0][1]) / s;
    } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        w = (m[2][1] - m[1][2]) / s, x = 0.25f * s, y = (m[0][1] + m[1][0]) / s, z = (m[0][2] + m[2][0]) / s;
    } else if (m[1][1] > m[2][2]) {
        const float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        w = (m[0][2] - m[2][0]) / s, x = (m[0][1] + m[1][0]) / s, y = 0.25f * s, z = (m[1][2] + m[2][1]) / s;
    } else {
        const float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
        w = (m[1][0] - m[0][1]) / s, x = (m[0][2] + m[2][0]) / s, y = (m[1][2] + m[2][1]) / s, z = 0.25f * s;
    }
    // q and -q are one rotation: one sign, so neighbouring vertices interpolate.
    const float sign = w < 0.0f ? -1.0f : 1.0f;
    Set(q, sign * x, sign * y, sign * z, sign * w);
}

void MeshTexcoord(const UniformFile& u, const ShaderInput& in, uint32_t unit, float* out)
{
    const float* sets = u.f[kUvSets];
    const uint32_t set = uint32_t(sets[unit]);
    const float* uv = in.v[kUvSetInput + (set < kUvSetCount ? set : 0)];
    const float q[4] = {uv[0] * kShortTexcoordScale, uv[1] * kShortTexcoordScale, 0.0f, 1.0f};
    if (sets[3] == 0.0f) {
        Set(out, q[0], q[1], 0.0f, 0.0f);
        return;
    }
    Set(out, Dot4(u.f[kTexTransform0 + 2 * unit], q), Dot4(u.f[kTexTransform0 + 2 * unit + 1], q), 0.0f, 0.0f);
}

// The first of the current eye's three model-view rows.
const float (*ModelView(const UniformFile& u))[kComponents]
{
    const uint32_t row = uint32_t(u.f[kModelViewSelector][0]);
    return u.f + (row > kMaxUniformRow ? kMaxUniformRow : row);
}

// A point through the model-view rows into view space (view, w = 1) and
// the projection rows into clip space.
void ToClip(const UniformFile& u, const float* position, float* view, float* clip)
{
    view[3] = 1.0f;
    Rows3(ModelView(u), position, 1.0f, view);
    for (uint32_t i = 0; i < 4; ++i)
        clip[i] = Dot4(u.f[kProjection + i], view);
}

constexpr float kWhite[kComponents] = {1.0f, 1.0f, 1.0f, 1.0f};

void Web(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    float view[4];
    ToClip(u, in.v[0], view, out.o[0]);
    std::memcpy(out.o[1], kWhite, sizeof kWhite);
    Set(out.o[2], in.v[1][0], in.v[1][1], 0.0f, 0.0f);
}

void ShadowReceiver(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    float view[4];
    ToClip(u, in.v[0], view, out.o[0]);
    std::memcpy(out.o[1], kWhite, sizeof kWhite);
    const float p[4] = {in.v[0][0], in.v[0][1], in.v[0][2], 1.0f};
    const float s = Dot4(u.f[kShadowRow0], p), t = Dot4(u.f[kShadowRow0 + 1], p);
    Set(out.o[2], s, t, 0.0f, 0.0f);
    Set(out.o[3], 0.0f, 0.0f, 0.0f, 0.0f);
    Set(out.o[4], Dot4(u.f[kFadeRow0], p), Dot4(u.f[kFadeRow0 + 1], p), 0.0f, 0.0f);
    Set(out.o[5], s, t, 0.0f, 0.0f);
}

void Decal(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    float view[4];
    ToClip(u, in.v[0], view, out.o[0]);
    ByteColor(in.v[1], out.o[1]);
    Set(out.o[2], in.v[2][0], in.v[2][1], 0.0f, 0.0f);
}

float ParticleCurve(const UniformFile& u, uint32_t component, float t)
{
    const float* keys = u.f[kParticleCurves];
    uint32_t segment = 0;
    while (segment + 1 < kCurveKeys && t >= keys[segment + 1])
        ++segment;
    const float* starts = u.f[kParticleCurves + 1 + 2 * component];
    const float* slopes = u.f[kParticleCurves + 2 + 2 * component];
    return starts[segment] + slopes[segment] * t;
}

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

void Particle(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    const float t = in.v[0][3];
    float view[4];
    view[3] = 1.0f;
    Rows3(ModelView(u), in.v[0], 1.0f, view);
    const float* corner = in.v[kParticleCorner];
    const float sa = ParticleCurve(u, kCurveScaleX, t) * corner[2];
    const float sb = ParticleCurve(u, kCurveScaleY, t) * corner[3];
    const float* a = in.v[kParticleAxisA];
    const float* b = in.v[kParticleAxisB];
    view[0] -= a[0] * sa + b[0] * sb;
    view[1] += a[1] * sa + b[1] * sb;
    view[2] += a[2] * sa + b[2] * sb;
    for (uint32_t i = 0; i < 4; ++i)
        out.o[0][i] = Dot4(u.f[kProjection + i], view);
    for (uint32_t c = 0; c < kComponents; ++c)
        out.o[1][c] = Clamp01(ParticleCurve(u, kCurveColour + c, t));
    out.o[1][3] *= Clamp01(in.v[kParticleFade][0]);
    Set(out.o[2], corner[0], corner[1], 0.0f, 0.0f);
}

// Curve c of a trail at section s and share f.
void TrailCurve(const UniformFile& u, uint32_t curve, uint32_t section, float share, float* out)
{
    const float* start = u.f[kTrailCurves + curve * kTrailRowsPerCurve + 2 * section];
    const float* step = u.f[kTrailCurves + curve * kTrailRowsPerCurve + 2 * section + 1];
    for (uint32_t c = 0; c < kComponents; ++c)
        out[c] = start[c] + share * step[c];
}

// The unit view-space direction across the line from at to next and the
// eye; none when the line has no length (the trail's last point), where
// the ribbon closes to a point.
void TrailAcross(const float* at, const float* next, float* across)
{
    const float along[3] = {next[0] - at[0], next[1] - at[1], next[2] - at[2]};
    across[0] = along[1] * at[2] - along[2] * at[1];
    across[1] = along[2] * at[0] - along[0] * at[2];
    across[2] = along[0] * at[1] - along[1] * at[0];
    if (!Normalize3(across))
        std::fill(across, across + 3, 0.0f);
}

void Trail(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    const float* bytes = in.v[kTrailBytes];
    const float section = bytes[0] < float(kTrailSections - 1) ? bytes[0] : float(kTrailSections - 1);
    const uint32_t s = section > 0.0f ? uint32_t(section) : 0;
    const float share = Clamp01(bytes[1] * kColorScale);
    const float* params = u.f[kTrailParams];
    float view[4];
    view[3] = 1.0f;
    Rows3(ModelView(u), in.v[0], 1.0f, view);
    if (params[2] <= 1.0f) {
        float next[3], across[3], width[kComponents];
        Rows3(ModelView(u), in.v[kTrailNext], 1.0f, next);
        TrailAcross(view, next, across);
        TrailCurve(u, kTrailCurveWidth, s, share, width);
        const float reach = params[1] * width[0] * (in.v[0][3] < 0.5f ? -1.0f : 1.0f);
        for (uint32_t c = 0; c < 3; ++c)
            view[c] += reach * across[c];
    }
    for (uint32_t i = 0; i < 4; ++i)
        out.o[0][i] = Dot4(u.f[kProjection + i], view);
    float colour[kComponents];
    TrailCurve(u, kTrailCurveColour, s, share, colour);
    for (uint32_t c = 0; c < kComponents; ++c)
        out.o[1][c] = Clamp01(colour[c]);
    out.o[1][3] *= Clamp01(params[0]);
    Set(out.o[2], in.v[kTrailNext][3], in.v[0][3], 0.0f, 0.0f);
}

void Mesh(const UniformFile& u, const ShaderInput& in, ShaderOutput& out)
{
    float position[3] = {in.v[0][0], in.v[0][1], in.v[0][2]};
    const float* n = in.v[kNormalInput];
    const float* t = in.v[kTangentInput];
    float normal[3] = {n[0] * kNormalScale, n[1] * kNormalScale, n[2] * kNormalScale};
    float tangent[3] = {t[0] * kNormalScale, t[1] * kNormalScale, t[2] * kNormalScale};
    if (u.f[kMeshKind][0] != 0.0f)
        Skin(u, in, position, normal, tangent);
    float view[4];
    ToClip(u, position, view, out.o[0]);
    const float (*modelView)[kComponents] = ModelView(u);
    float viewNormal[3], viewTangent[3];
    Rows3(modelView, normal, 0.0f, viewNormal);
    Rows3(modelView, tangent, 0.0f, viewTangent);
    if (Normalize3(viewNormal)) {
        Perpendicular(viewNormal, viewTangent);
        FrameQuaternion(viewTangent, viewNormal, out.o[1]);
    } else {
        Set(out.o[1], 0.0f, 0.0f, 0.0f, 0.0f);
    }
    ByteColor(in.v[1], out.o[2]);
    for (uint32_t unit = 0; unit < kTextureUnits; ++unit)
        MeshTexcoord(u, in, unit, out.o[3 + unit]);
    Set(out.o[6], -view[0], -view[1], -view[2], 0.0f);
}

// Entry 0, the clears, is carried out by the draw recorder as a fill.
constexpr EntryFunction kEntries[kEntryCount] = {
    nullptr, Particle, HudText,        HudTwoTextures, HudBackground, Mesh,  Trail,
    Web,     Resolve,  ShadowReceiver, PostEffect,     Movie,         Decal,
};

} // namespace

EntryFunction FindEntry(const host::GpuState& state, uint32_t address)
{
    if (address >= kProgramWords)
        return nullptr;
    const uint32_t word = state.program[address];
    if ((word & kProgramTagMask) != kProgramEntryTag)
        return nullptr;
    const uint32_t entry = (word >> kProgramEntryShift) & kProgramEntryBits;
    return entry < kEntryCount ? kEntries[entry] : nullptr;
}

} // namespace gpu::detail
