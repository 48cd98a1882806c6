// Texture sampling: wrap modes, nearest and linear filters, mipmaps chosen
// by the level of detail, and cube maps.
//
// Texel row 0 is the bottom of the texture (t = 0), the same orientation as
// a render target's window rows, so a target can be sampled as it is. Cube
// faces (+x, -x, +y, -y, +z, -z) follow the usual major-axis selection on
// (s, t, tex0 w).
#include <algorithm>
#include <cmath>

#include "gpu/tiling.h"
#include "raster.h"

namespace gpu::detail {

namespace {

constexpr uint32_t kWrapClampToEdge = 0, kWrapClampToBorder = 1, kWrapRepeat = 2, kWrapMirror = 3;
constexpr float kFixedOne = 256.0f; // filter weights in 1/256
constexpr int32_t kWeightBits = 8;
constexpr int32_t kWeightRound = 1 << (2 * kWeightBits - 1);

struct Level {
    const uint8_t* data;
    uint32_t width, height;
};

Level LevelOf(const TextureUnit& t, const uint8_t* base, uint32_t level)
{
    Level l{base, t.width, t.height};
    for (uint32_t i = 0; i < level; ++i) {
        l.data += LevelBytes(l.width, l.height, t.format);
        l.width = std::max(l.width >> 1, 1u);
        l.height = std::max(l.height >> 1, 1u);
    }
    return l;
}

// Texel coordinate after wrapping; -1 for the border.
int32_t Wrap(int32_t i, uint32_t size, uint32_t mode)
{
    const int32_t n = int32_t(size);
    if (uint32_t(i) < size)
        return i;
    switch (mode) {
    case kWrapRepeat:
        return ((i % n) + n) % n;
    case kWrapMirror: {
        const int32_t period = 2 * n;
        const int32_t m = ((i % period) + period) % period;
        return m < n ? m : period - 1 - m;
    }
    case kWrapClampToBorder:
        return i < 0 || i >= n ? -1 : i;
    case kWrapClampToEdge:
    default:
        return std::clamp(i, 0, n - 1);
    }
}

void Fetch(const TextureUnit& t, const Level& l, int32_t x, int32_t y, uint8_t out[4])
{
    const int32_t wx = Wrap(x, l.width, t.wrapS), wy = Wrap(y, l.height, t.wrapT);
    if (wx < 0 || wy < 0) {
        std::copy(t.border, t.border + 4, out);
        return;
    }
    DecodeTexel(l.data, l.width, l.height, t.format, uint32_t(wx), uint32_t(wy), out);
}

void SampleLevel(const TextureUnit& t, const Level& l, float s, float tc, bool linear, uint8_t out[4])
{
    const float u = s * float(l.width), v = tc * float(l.height);
    if (!linear) {
        Fetch(t, l, int32_t(std::floor(u)), int32_t(std::floor(v)), out);
        return;
    }
    const float fu = u - 0.5f, fv = v - 0.5f;
    const float x0 = std::floor(fu), y0 = std::floor(fv);
    const int32_t wu = int32_t((fu - x0) * kFixedOne), wv = int32_t((fv - y0) * kFixedOne);
    uint8_t texels[4][4];
    const int32_t ix = int32_t(x0), iy = int32_t(y0);
    Fetch(t, l, ix, iy, texels[0]);
    Fetch(t, l, ix + 1, iy, texels[1]);
    Fetch(t, l, ix, iy + 1, texels[2]);
    Fetch(t, l, ix + 1, iy + 1, texels[3]);
    const int32_t one = int32_t(kFixedOne);
    const int32_t weights[4] = {(one - wu) * (one - wv), wu * (one - wv), (one - wu) * wv, wu * wv};
    for (uint32_t c = 0; c < 4; ++c) {
        int32_t sum = kWeightRound;
        for (uint32_t k = 0; k < 4; ++k)
            sum += weights[k] * texels[k][c];
        out[c] = uint8_t(sum >> (2 * kWeightBits));
    }
}

// The face and its 2D coordinates for direction (x, y, z).
uint32_t CubeFace(float x, float y, float z, float& s, float& t)
{
    const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
    uint32_t face;
    float sc, tc, ma;
    if (ax >= ay && ax >= az) {
        face = x >= 0.0f ? 0 : 1;
        sc = x >= 0.0f ? -z : z;
        tc = -y;
        ma = ax;
    } else if (ay >= az) {
        face = y >= 0.0f ? 2 : 3;
        sc = x;
        tc = y >= 0.0f ? z : -z;
        ma = ay;
    } else {
        face = z >= 0.0f ? 4 : 5;
        sc = z >= 0.0f ? x : -x;
        tc = -y;
        ma = az;
    }
    const float inv = ma > 0.0f ? 0.5f / ma : 0.0f;
    s = sc * inv + 0.5f;
    t = tc * inv + 0.5f;
    return face;
}

// floor(v) as an integer without a library call (truncation, then one
// down for negative fractions); out-of-range values give what the
// conversion of floor(v) gives.
int32_t FloorToInt(float v)
{
    const int32_t i = int32_t(v);
    return float(i) > v ? i - 1 : i;
}

// Texel coordinate i of a level size texels across, after wrapping.
int32_t WrapFast(int32_t i, uint32_t size, uint32_t mode)
{
    return uint32_t(i) < size ? i : Wrap(i, size, mode);
}

// Nearest texel of level 0 at (s, t): a unit without mipmaps or linear
// filtering samples this whatever the level of detail. direct: the level
// is whole tiles of RGBA8, whose bytes are the colour.
void NearestTexel(const TextureUnit& t, bool direct, float s, float tc, uint8_t out[4])
{
    if (!std::isfinite(s) || !std::isfinite(tc)) {
        std::copy(t.border, t.border + 4, out);
        return;
    }
    const int32_t x = WrapFast(FloorToInt(s * float(t.width)), t.width, t.wrapS);
    const int32_t y = WrapFast(FloorToInt(tc * float(t.height)), t.height, t.wrapT);
    if (x < 0 || y < 0) {
        std::copy(t.border, t.border + 4, out);
        return;
    }
    if (!direct) {
        DecodeTexel(t.faces[0], t.width, t.height, t.format, uint32_t(x), uint32_t(y), out);
        return;
    }
    const uint32_t row = t.height - 1 - uint32_t(y);
    std::copy_n(t.faces[0] + TiledOffset(uint32_t(x), row, t.width * kTileSide * 4, 4), 4, out);
}

} // namespace

void SampleRun(const TextureUnit& t, const FragmentRun& run, uint32_t slot, uint32_t wSlot, const float* lod,
               RunColor& out)
{
    const bool nearestOnly = !t.cube && t.maxLevel == 0 && !t.magLinear && !t.minLinear;
    const bool direct = t.format == kTexRGBA8 && t.width % kTileSide == 0 && t.height % kTileSide == 0;
    for (uint32_t k = 0; k < run.count; ++k) {
        uint8_t texel[4];
        if (nearestOnly)
            NearestTexel(t, direct, run.varyings[slot][k], run.varyings[slot + 1][k], texel);
        else
            SampleTexture(t, run.varyings[slot][k], run.varyings[slot + 1][k], run.varyings[wSlot][k], lod[k], texel);
        for (uint32_t c = 0; c < 4; ++c)
            out.c[c][k] = texel[c];
    }
}

void SampleTexture(const TextureUnit& t, float s, float tc, float r, float lod, uint8_t out[4])
{
    const uint8_t* base = t.faces[0];
    if (t.cube)
        base = t.faces[CubeFace(s, tc, r, s, tc)];
    if (!std::isfinite(s) || !std::isfinite(tc)) {
        std::copy(t.border, t.border + 4, out);
        return;
    }
    const float clamped = std::clamp(lod, float(t.minLevel), float(t.maxLevel));
    const bool magnify = lod <= 0.0f;
    if (magnify || t.maxLevel == 0) {
        const uint32_t level = magnify ? 0 : t.minLevel;
        SampleLevel(t, LevelOf(t, base, level), s, tc, magnify ? t.magLinear : t.minLinear, out);
        return;
    }
    if (!t.mipLinear) {
        const uint32_t level = uint32_t(clamped + 0.5f);
        SampleLevel(t, LevelOf(t, base, level), s, tc, t.minLinear, out);
        return;
    }
    const uint32_t lower = uint32_t(clamped);
    const uint32_t upper = std::min(lower + 1, t.maxLevel);
    uint8_t a[4], b[4];
    SampleLevel(t, LevelOf(t, base, lower), s, tc, t.minLinear, a);
    SampleLevel(t, LevelOf(t, base, upper), s, tc, t.minLinear, b);
    const int32_t w = int32_t((clamped - float(lower)) * kFixedOne);
    const int32_t one = int32_t(kFixedOne);
    for (uint32_t c = 0; c < 4; ++c)
        out[c] = uint8_t((a[c] * (one - w) + b[c] * w + one / 2) >> kWeightBits);
}

} // namespace gpu::detail
