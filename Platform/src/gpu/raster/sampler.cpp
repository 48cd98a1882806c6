// Texture sampling: wrap modes, nearest and linear filters, mipmaps chosen
// by the level of detail, and cube maps.
//
// Texel row 0 is the bottom of the texture (t = 0), the same orientation as
// a render target's window rows, so a target can be sampled as it is. Cube
// faces (+x, -x, +y, -y, +z, -z) follow the usual major-axis selection on
// (s, t, tex0 w).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#include <immintrin.h>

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

// A level sampled at (s, t), nearest or filtered, its texels read by
// fetch(x, y, out) (coordinates before wrapping).
template <typename FetchTexel>
__attribute__((always_inline)) inline void FilterLevel(const Level& l, float s, float tc, bool linear, uint8_t out[4],
                                                       FetchTexel fetch)
{
    const float u = s * float(l.width), v = tc * float(l.height);
    if (!linear) {
        fetch(int32_t(std::floor(u)), int32_t(std::floor(v)), out);
        return;
    }
    const float fu = u - 0.5f, fv = v - 0.5f;
    const float x0 = std::floor(fu), y0 = std::floor(fv);
    const int32_t wu = int32_t((fu - x0) * kFixedOne), wv = int32_t((fv - y0) * kFixedOne);
    uint8_t texels[4][4] = {};
    const int32_t ix = int32_t(x0), iy = int32_t(y0);
    fetch(ix, iy, texels[0]);
    fetch(ix + 1, iy, texels[1]);
    fetch(ix, iy + 1, texels[2]);
    fetch(ix + 1, iy + 1, texels[3]);
    const int32_t one = int32_t(kFixedOne);
    const int32_t weights[4] = {(one - wu) * (one - wv), wu * (one - wv), (one - wu) * wv, wu * wv};
    for (uint32_t c = 0; c < 4; ++c) {
        int32_t sum = kWeightRound;
        for (uint32_t k = 0; k < 4; ++k)
            sum += weights[k] * texels[k][c];
        out[c] = uint8_t(sum >> (2 * kWeightBits));
    }
}

void SampleLevel(const TextureUnit& t, const Level& l, float s, float tc, bool linear, uint8_t out[4])
{
    FilterLevel(l, s, tc, linear, out, [&](int32_t x, int32_t y, uint8_t texel[4]) { Fetch(t, l, x, y, texel); });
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
// filtering samples this whatever the level of detail. Gives the texel's
// column and row (y from the bottom), or false for the border colour.
inline bool NearestTexel(const TextureUnit& t, float s, float tc, int32_t& x, int32_t& y)
{
    if (!std::isfinite(s) || !std::isfinite(tc))
        return false;
    x = WrapFast(FloorToInt(s * float(t.width)), t.width, t.wrapS);
    y = WrapFast(FloorToInt(tc * float(t.height)), t.height, t.wrapT);
    return x >= 0 && y >= 0;
}

void Store(const uint8_t texel[4], uint32_t k, RunColor& out)
{
    for (uint32_t c = 0; c < 4; ++c)
        out.c[c][k] = texel[c];
}

// Whether every lane of i lies in [0, size).
bool InsideLanes(__m128i i, __m128i size)
{
    const __m128i inside = _mm_and_si128(_mm_cmpgt_epi32(i, _mm_set1_epi32(-1)), _mm_cmplt_epi32(i, size));
    return _mm_movemask_epi8(inside) == 0xFFFF;
}

// Nearest sampling of a level made of whole tiles of RGBA8, whose bytes
// are the colour: each texel read straight from memory, packed as stored
// (red in the low byte). Four pixels at once in plain lanes, or (Wide
// and Eight, on a processor with AVX2) four or eight with the places in a
// tile looked up by table; both give the texels One gives.
class DirectTexels {
public:
    explicit DirectTexels(const TextureUnit& t)
        : mUnit(t), mLevel(t.faces[0]), mWideStrips(t.width * kTileSide > kInt16Max || t.height > kInt16Max),
          mWidth(_mm_set1_ps(float(t.width))), mHeight(_mm_set1_ps(float(t.height))),
          mTopRow(_mm_set1_epi32(int32_t(t.height - 1))),
          mTileSteps(_mm_set1_epi32(int32_t(kTilePixels | (t.width * kTileSide) << 16)))
    {}

    // The unit it samples.
    const TextureUnit& Unit() const { return mUnit; }

    // The texel at (s, t), or the border colour.
    uint32_t One(float s, float tc) const { return One(mUnit, s, tc); }

    // The texels of four pixels at once; where a texel falls outside the
    // level (or a coordinate is not finite), the four go one by one.
    __attribute__((always_inline)) __m128i Four(__m128 s, __m128 tc) const
    {
        const __m128 u = _mm_mul_ps(s, mWidth), v = _mm_mul_ps(tc, mHeight);
        if (!Inside(u, v))
            return Slow(mUnit, s, tc);
        // Inside the level the floor of a coordinate is its truncation.
        const __m128i x = _mm_cvttps_epi32(u), y = _mm_cvttps_epi32(v);
        if (mWideStrips)
            return Wide(mUnit, x, y);
        const __m128i both = Both(x, y);
        return Load(_mm_add_epi32(Tiles(both), SpreadPlaces(both)));
    }

    // As Four, the places in a tile by table.
    __attribute__((target("avx2"))) __m128i FourWide(__m128 s, __m128 tc) const
    {
        const __m128 u = _mm_mul_ps(s, mWidth), v = _mm_mul_ps(tc, mHeight);
        if (!Inside(u, v))
            return Slow(mUnit, s, tc);
        const __m128i x = _mm_cvttps_epi32(u), y = _mm_cvttps_epi32(v);
        if (mWideStrips)
            return Wide(mUnit, x, y);
        const __m128i both = Both(x, y);
        const __m128i places = _mm_or_si128(_mm_and_si128(both, _mm_set1_epi16(kTileSide - 1)),
                                            _mm_set1_epi32(int32_t(kRowEntries << 16)));
        const __m128i inTile = _mm_madd_epi16(_mm_shuffle_epi8(PlaceTable(), places), _mm_set1_epi16(1));
        return Load(_mm_add_epi32(Tiles(both), inTile));
    }

    // What Eight takes from the level, in eight lanes: set up once a run.
    struct EightLanes {
        __m256 width, height;
        __m256i topRow, tileSteps, table;
    };

    __attribute__((target("avx2"))) EightLanes Eights() const
    {
        return {_mm256_broadcast_ps(&mWidth), _mm256_broadcast_ps(&mHeight), _mm256_broadcastsi128_si256(mTopRow),
                _mm256_broadcastsi128_si256(mTileSteps), _mm256_broadcastsi128_si256(PlaceTable())};
    }

    // As FourWide, the texels of eight pixels; false (nothing given) where
    // a texel falls outside the level, a coordinate is not finite or the
    // offsets do not fit the lanes.
    __attribute__((target("avx2"))) bool Eight(__m256 s, __m256 tc, const EightLanes& l, __m256i& texels) const
    {
        const __m256 u = _mm256_mul_ps(s, l.width), v = _mm256_mul_ps(tc, l.height);
        // A float in [0, size) is one whose bits, as a signed integer, lie
        // in [0, size's bits): negative values (and -0, which then goes the
        // slower way to the same texel) have the sign set, and infinities
        // and NaNs lie above.
        const __m256i uBits = _mm256_castps_si256(u), vBits = _mm256_castps_si256(v);
        const __m256i below = _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_castps_si256(l.width), uBits),
                                               _mm256_cmpgt_epi32(_mm256_castps_si256(l.height), vBits));
        const __m256 inside = _mm256_castsi256_ps(_mm256_andnot_si256(_mm256_or_si256(uBits, vBits), below));
        if (_mm256_movemask_ps(inside) != kEightLanes || mWideStrips)
            return false;
        const __m256i x = _mm256_cvttps_epi32(u), y = _mm256_cvttps_epi32(v);
        const __m256i both = _mm256_or_si256(x, _mm256_slli_epi32(_mm256_sub_epi32(l.topRow, y), 16));
        const __m256i tiles = _mm256_madd_epi16(_mm256_srli_epi16(both, 3), l.tileSteps);
        const __m256i places = _mm256_or_si256(_mm256_and_si256(both, _mm256_set1_epi16(kTileSide - 1)),
                                               _mm256_set1_epi32(int32_t(kRowEntries << 16)));
        const __m256i inTile = _mm256_madd_epi16(_mm256_shuffle_epi8(l.table, places), _mm256_set1_epi16(1));
        texels = LoadEight(_mm256_add_epi32(tiles, inTile));
        return true;
    }

private:
    static constexpr uint32_t kFour = 4;
    static constexpr int32_t kEightLanes = 0xFF;
    static constexpr uint32_t kInt16Max = 0x7FFF;
    // Three bits b2 b1 b0 spread to b2 0 b1 0 b0 in two steps: bits 0, 1, 4
    // first, then bits 0, 2, 4.
    static constexpr int16_t kSpreadFirst = 0x13, kSpreadEven = 0x15;
    // PlaceTable's entries for rows follow those for columns.
    static constexpr uint32_t kRowEntries = kTileSide;

    // The four values of texel(i) as one register, built in registers.
    template <typename Texel>
    static __m128i Lanes(Texel texel)
    {
        return _mm_set_epi32(int32_t(texel(3)), int32_t(texel(2)), int32_t(texel(1)), int32_t(texel(0)));
    }

    // Whether texel coordinates u and v (before the floor) of four pixels
    // all lie inside the level (false for any not finite).
    bool Inside(__m128 u, __m128 v) const
    {
        const __m128 zero = _mm_setzero_ps();
        const __m128 inside = _mm_and_ps(_mm_and_ps(_mm_cmpge_ps(u, zero), _mm_cmplt_ps(u, mWidth)),
                                         _mm_and_ps(_mm_cmpge_ps(v, zero), _mm_cmplt_ps(v, mHeight)));
        return _mm_movemask_ps(inside) == (1 << kFour) - 1;
    }

    // Four pixels some texel of which lies outside the level, or whose
    // coordinates are not finite: one by one.
    __attribute__((noinline)) static __m128i Slow(const TextureUnit& t, __m128 s, __m128 tc)
    {
        alignas(16) float ss[kFour], ts[kFour];
        _mm_store_ps(ss, s);
        _mm_store_ps(ts, tc);
        return Lanes([&](uint32_t i) { return One(t, ss[i], ts[i]); });
    }

    static uint32_t One(const TextureUnit& t, float s, float tc)
    {
        int32_t x, y;
        if (!NearestTexel(t, s, tc, x, y))
            return uint32_t(t.border[0]) | uint32_t(t.border[1]) << 8 | uint32_t(t.border[2]) << 16 |
                   uint32_t(t.border[3]) << 24;
        return Texel(t, x, y);
    }

    // Texels (x, y), inside the level, whose offsets do not fit the lanes.
    __attribute__((noinline)) static __m128i Wide(const TextureUnit& t, __m128i x, __m128i y)
    {
        alignas(16) int32_t xs[kFour], ys[kFour];
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
        return Lanes([&](uint32_t i) { return Texel(t, xs[i], ys[i]); });
    }

    // The places of a tile's columns in its pixel order (entries 0-7) and
    // of its rows (entries 8-15), as bytes.
    static __m128i PlaceTable()
    {
        static_assert(kRowEntries + kTileSide == sizeof(__m128i), "a column and a row entry for each of the tile's");
        return _mm_setr_epi8(kTileColumnBits[0], kTileColumnBits[1], kTileColumnBits[2], kTileColumnBits[3],
                             kTileColumnBits[4], kTileColumnBits[5], kTileColumnBits[6], kTileColumnBits[7],
                             kTileRowBits[0], kTileRowBits[1], kTileRowBits[2], kTileRowBits[3], kTileRowBits[4],
                             kTileRowBits[5], kTileRowBits[6], kTileRowBits[7]);
    }

    // Texels (x, y) (y from the bottom, inside the level) as the column and
    // the memory row, the two 16-bit halves of each lane.
    __m128i Both(__m128i x, __m128i y) const
    {
        return _mm_or_si128(x, _mm_slli_epi32(_mm_sub_epi32(mTopRow, y), 16));
    }

    // The index of the first texel of the tile of each lane of Both (one
    // multiply-add of the tile's column and strip).
    __m128i Tiles(__m128i both) const { return _mm_madd_epi16(_mm_srli_epi16(both, 3), mTileSteps); }

    // The place in its tile of each lane of Both, in plain lanes: column
    // bits to even bits, row bits to odd.
    static __m128i SpreadPlaces(__m128i both)
    {
        __m128i spread = _mm_and_si128(both, _mm_set1_epi16(kTileSide - 1));
        spread = _mm_and_si128(_mm_or_si128(spread, _mm_slli_epi16(spread, 2)), _mm_set1_epi16(kSpreadFirst));
        spread = _mm_and_si128(_mm_or_si128(spread, _mm_slli_epi16(spread, 1)), _mm_set1_epi16(kSpreadEven));
        return _mm_madd_epi16(spread, _mm_set1_epi32(1 | 2 << 16));
    }

    // The texels at four indices of the level.
    __m128i Load(__m128i index) const
    {
        alignas(16) uint32_t at[kFour];
        _mm_store_si128(reinterpret_cast<__m128i*>(at), index);
        return Lanes([&](uint32_t i) {
            uint32_t texel;
            std::memcpy(&texel, mLevel + size_t(at[i]) * sizeof texel, sizeof texel);
            return texel;
        });
    }

    // The texels at eight indices of the level, read one by one (a gather
    // is slower here than the loads it stands for).
    __attribute__((target("avx2"))) __m256i LoadEight(__m256i index) const
    {
        // Unaligned: an aligned array would cost the caller's frame a realignment.
        uint32_t at[2 * kFour];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at), index);
        auto texel = [&](uint32_t i) {
            uint32_t value;
            std::memcpy(&value, mLevel + size_t(at[i]) * sizeof value, sizeof value);
            return int32_t(value);
        };
        __m128i low = _mm_cvtsi32_si128(texel(0)), high = _mm_cvtsi32_si128(texel(4));
        low = _mm_insert_epi32(low, texel(1), 1);
        high = _mm_insert_epi32(high, texel(5), 1);
        low = _mm_insert_epi32(low, texel(2), 2);
        high = _mm_insert_epi32(high, texel(6), 2);
        low = _mm_insert_epi32(low, texel(3), 3);
        high = _mm_insert_epi32(high, texel(7), 3);
        return _mm256_setr_m128i(low, high);
    }

    // Texel (x, y) of the level, y from the bottom, both inside it.
    static uint32_t Texel(const TextureUnit& t, int32_t x, int32_t y)
    {
        const uint32_t row = t.height - 1 - uint32_t(y);
        const uint32_t index =
            (uint32_t(x) / kTileSide) * kTilePixels + (kTileColumnBits[x & 7] | kTileRowBits[row & 7]);
        const size_t stripBytes = size_t(t.width) * kTileSide * 4;
        uint32_t texel;
        std::memcpy(&texel, t.faces[0] + (row / kTileSide) * stripBytes + index * 4, sizeof texel);
        return texel;
    }

    const TextureUnit& mUnit;
    const uint8_t* mLevel; // its texels
    bool mWideStrips;      // a strip's pixels or a row do not fit 16 bits: offsets one by one
    // The level's size in every lane; its top row; the texels of a tile
    // (low half) and of a strip of tiles (high).
    __m128 mWidth, mHeight;
    __m128i mTopRow, mTileSteps;
};

// Whether a pixel of [k, k + 4) within count is drawn (every pixel is
// without an alive array).
bool AnyAlive(const bool* alive, uint32_t k, uint32_t count)
{
    if (alive == nullptr)
        return true;
    if (k + 4 <= count) {
        static_assert(sizeof(bool) == 1, "four pixels' flags are four bytes");
        uint32_t four;
        std::memcpy(&four, alive + k, sizeof four);
        return four != 0;
    }
    for (uint32_t i = k; i < std::min(k + 4, count); ++i)
        if (alive[i])
            return true;
    return false;
}

// Texels of pixels nobody draws: zero, a value the stages take like any other.
void ClearFour(uint32_t k, RunColor& out)
{
    for (auto& channel : out.c)
        std::fill_n(channel + k, 4, 0);
}

// SampleRun's nearest texels read straight from memory, four pixels at a
// time (out of line: the run's entry point stays small).
__attribute__((noinline)) void SampleDirect(const TextureUnit& t, const float* s, const float* tc, uint32_t count,
                                            const bool* alive, RunColor& out)
{
    const DirectTexels texels(t);
    const __m128i byte = _mm_set1_epi32(0xFF);
    uint32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        if (!AnyAlive(alive, k, count)) {
            ClearFour(k, out);
            continue;
        }
        const __m128i v = texels.Four(_mm_loadu_ps(s + k), _mm_loadu_ps(tc + k));
        for (uint32_t c = 0; c < 4; ++c)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.c[c] + k),
                             _mm_and_si128(_mm_srli_epi32(v, int(8 * c)), byte));
    }
    for (; k < count; ++k) {
        const uint32_t texel = alive != nullptr && !alive[k] ? 0 : texels.One(s[k], tc[k]);
        for (uint32_t c = 0; c < 4; ++c)
            out.c[c][k] = int32_t((texel >> (8 * c)) & 0xFF);
    }
}

// Linear filtering of a small level decoded whole. The texels are decoded
// into rows from the bottom, each row followed by the texel its right
// neighbour wraps to and the rows followed by the row the top one's upper
// neighbour wraps to; from those, each texel is kept with its right, upper
// and upper right neighbours as one quad, so a sample whose first texel
// lies inside the level reads its four at once. Weights and sums are those
// of SampleLevel, taken as the two rows weighed across (X, Y) and then
// together (C X + D Y, C + D = 256) in 16-bit multiply-adds. A quad holds
// its channels less 128, so that each row's sum comes out as X - 32768,
// which fits 16 signed bits as X (up to 255 * 256) does not; the bias
// comes back as 2^23 once the rows are weighed together.
class DecodedLevel {
public:
    // Levels of at most this many texels are decoded.
    static constexpr uint32_t kTexelsMax = 4 * kRunPixels;

    // Whether the unit samples one such level, linearly at every level of detail.
    static bool Takes(const TextureUnit& t)
    {
        const bool linearOnly = !t.cube && t.maxLevel == 0 && t.magLinear && t.minLinear;
        const bool wholeTiles = t.width != 0 && t.height != 0 && t.width % kTileSide == 0 && t.height % kTileSide == 0;
        return linearOnly && wholeTiles && t.width * t.height <= kTexelsMax && DecodesWholeLevels(t.format);
    }

    // Decodes the level of a unit it Takes (out of line: rare, and large).
    __attribute__((noinline)) void Build(const TextureUnit& t)
    {
        mUnit = t;
        mPitch = t.width + 1;
        mBorder = mPitch * (t.height + 1);
        mRepeatMaskX = RepeatMask(t.width, t.wrapS);
        mRepeatMaskY = RepeatMask(t.height, t.wrapT);
        mStoredBytes = LevelBytes(t.width, t.height, t.format);
        std::memcpy(mStoredCopy, t.faces[0], mStoredBytes);
        uint32_t stored[kTexelsMax];
        DecodeLevel(t.faces[0], t.width * t.height, t.format, stored);
        mTexels[mBorder] = uint32_t(t.border[0]) | uint32_t(t.border[1]) << 8 | uint32_t(t.border[2]) << 16 |
                           uint32_t(t.border[3]) << 24;
        for (uint32_t y = 0; y < t.height; ++y)
            Unswizzle(stored, y);
        // The wrapped neighbours past the last column and the top row.
        const int32_t right = Wrap(int32_t(t.width), t.width, t.wrapS);
        const int32_t above = Wrap(int32_t(t.height), t.height, t.wrapT);
        for (uint32_t y = 0; y < t.height; ++y)
            mTexels[y * mPitch + t.width] = right < 0 ? mTexels[mBorder] : mTexels[y * mPitch + uint32_t(right)];
        for (uint32_t x = 0; x < mPitch; ++x)
            mTexels[t.height * mPitch + x] = above < 0 ? mTexels[mBorder] : mTexels[uint32_t(above) * mPitch + x];
        for (uint32_t y = 0; y < t.height; ++y)
            for (uint32_t x = 0; x < t.width; ++x) {
                const uint32_t* below = mTexels + y * mPitch + x;
                Quad(below[0], below[1], below[mPitch], below[mPitch + 1], mQuads[y * t.width + x]);
            }
    }

    // Whether this is the level of a unit it Takes as the unit stands now:
    // the same size, format, wrap modes and border, and the same bytes in
    // memory.
    bool Holds(const TextureUnit& t) const
    {
        return SameState(t) && std::memcmp(t.faces[0], mStoredCopy, mStoredBytes) == 0;
    }

    // Whether the unit's state is the one decoded (its bytes not compared).
    bool SameState(const TextureUnit& t) const
    {
        return mStoredBytes != 0 && t.width == mUnit.width && t.height == mUnit.height && t.format == mUnit.format &&
               t.wrapS == mUnit.wrapS && t.wrapT == mUnit.wrapT && std::equal(t.border, t.border + 4, mUnit.border);
    }

    // Bytes of the level in memory.
    uint32_t StoredBytes() const { return mStoredBytes; }

    // Samples a run, eight pixels at once where wide is set (the processor
    // has the lanes), else four.
    void Sample(const TextureUnit& t, const FragmentRun& run, uint32_t slot, uint32_t wSlot, const float* lod,
                const bool* alive, bool wide, RunColor& out) const
    {
        if (wide)
            SampleEights(t, run, slot, wSlot, lod, alive, out);
        else
            SampleFours(t, run, slot, wSlot, lod, alive, out);
    }

private:
    static constexpr uint32_t kFour = 4, kEight = 8;
    // Room for the level, its extra column and row, and the border colour.
    static constexpr uint32_t kTableTexels = kTexelsMax + 2 * (kTexelsMax / kTileSide) + 2;
    // Coordinates at most this far from zero (in texels) are floored exactly in lanes.
    static constexpr float kLaneRange = 4194304.0f; // 2^22
    // What the rows' biases add up to once weighed together, and the rounding.
    static constexpr int32_t kBiasAndRound = (1 << 23) + kWeightRound;
    static constexpr int32_t kChannelBias = 128;
    // Red and green of a quad, then blue and alpha.
    static constexpr uint32_t kHalves = 2;
    // A quad's bytes, as a shift.
    static constexpr uint32_t kQuadShift = 5;
    static_assert(sizeof(__m128i[kHalves]) == 1u << kQuadShift, "a quad is two registers");

    // What the eight-wide lanes take from the level, set up once a run: its
    // size in every lane as floats, its wrap masks, its width as integers,
    // and its quads.
    struct EightLanes {
        __m256 width, height;
        __m256i maskX, maskY, columns;
        const __m128i (*quads)[kHalves];
    };

    // The coordinates of a run's group of n pixels from k: those of the run,
    // or, for the last group, copied to last with the lanes past the run
    // taking its last pixel's (their colours, within the run's arrays, are
    // not used).
    static const float* Group(const float* v, uint32_t k, uint32_t n, uint32_t count, float* last)
    {
        if (k + n <= count)
            return v + k;
        for (uint32_t i = 0; i < n; ++i)
            last[i] = v[std::min(k + i, count - 1)];
        return last;
    }

    // Four pixels at a time (out of line, as the eight-wide path is: the
    // run's entry point stays small).
    __attribute__((noinline)) void SampleFours(const TextureUnit& t, const FragmentRun& run, uint32_t slot,
                                               uint32_t wSlot, const float* lod, const bool* alive, RunColor& out) const
    {
        alignas(16) float lastS[kFour], lastT[kFour];
        for (uint32_t k = 0; k < run.count; k += kFour) {
            if (!AnyAlive(alive, k, run.count)) {
                ClearFour(k, out);
                continue;
            }
            const float* s = Group(run.varyings[slot], k, kFour, run.count, lastS);
            const float* tc = Group(run.varyings[slot + 1], k, kFour, run.count, lastT);
            if (!Four(_mm_loadu_ps(s), _mm_loadu_ps(tc), k, out))
                OneByOne(t, run, slot, wSlot, lod, k, std::min(kFour, run.count - k), out);
        }
    }

    // As SampleFours, eight pixels at once; a group the eight lanes do not
    // take goes four by four, and a group of four nobody draws is zero as
    // there. A group the eight lanes take is sampled whole, the pixels
    // nobody draws with the rest (their texels are as good as zero to
    // the stages). The last group's lanes past the run take its last
    // pixel's coordinates, read from what the run wrote.
    __attribute__((target("avx2"))) void SampleEights(const TextureUnit& t, const FragmentRun& run, uint32_t slot,
                                                      uint32_t wSlot, const float* lod, const bool* alive,
                                                      RunColor& out) const
    {
        const uint32_t count = run.count;
        const float* s = run.varyings[slot];
        const float* tc = run.varyings[slot + 1];
        const bool masked = mRepeatMaskX >= 0 && mRepeatMaskY >= 0;
        const EightLanes lanes{_mm256_set1_ps(float(mUnit.width)),      _mm256_set1_ps(float(mUnit.height)),
                               _mm256_set1_epi32(mRepeatMaskX),         _mm256_set1_epi32(mRepeatMaskY),
                               _mm256_set1_epi32(int32_t(mUnit.width)), mQuads};
        const __m256i index = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        for (uint32_t k = 0; k < count; k += kEight) {
            __m256 groupS, groupT;
            if (k + kEight <= count) {
                groupS = _mm256_loadu_ps(s + k);
                groupT = _mm256_loadu_ps(tc + k);
            } else {
                const __m256i left = _mm256_set1_epi32(int32_t(count - k));
                const __m256i read = _mm256_cmpgt_epi32(left, index);
                const __m256i from = _mm256_min_epi32(index, _mm256_sub_epi32(left, _mm256_set1_epi32(1)));
                groupS = _mm256_permutevar8x32_ps(_mm256_maskload_ps(s + k, read), from);
                groupT = _mm256_permutevar8x32_ps(_mm256_maskload_ps(tc + k, read), from);
            }
            if (!masked || !Eight(groupS, groupT, k, out, lanes))
                FoursOfEight(t, run, slot, wSlot, lod, alive, k, out);
        }
    }

    // The two groups of four of the group of eight from k as SampleFours
    // takes them, the lanes past the run as SampleEights fills them.
    __attribute__((noinline)) void FoursOfEight(const TextureUnit& t, const FragmentRun& run, uint32_t slot,
                                                uint32_t wSlot, const float* lod, const bool* alive, uint32_t k,
                                                RunColor& out) const
    {
        alignas(16) float lastS[kFour], lastT[kFour];
        for (uint32_t h = k; h < std::min(k + kEight, run.count); h += kFour) {
            if (!AnyAlive(alive, h, run.count)) {
                ClearFour(h, out);
                continue;
            }
            const float* s = Group(run.varyings[slot], h, kFour, run.count, lastS);
            const float* tc = Group(run.varyings[slot + 1], h, kFour, run.count, lastT);
            if (!Four(_mm_loadu_ps(s), _mm_loadu_ps(tc), h, out))
                OneByOne(t, run, slot, wSlot, lod, h, std::min(kFour, run.count - h), out);
        }
    }

    // For a repeating size that is a power of two, the mask that wraps a
    // coordinate (the same as Wrap); else none.
    static int32_t RepeatMask(uint32_t size, uint32_t mode)
    {
        const bool powerOfTwo = (size & (size - 1)) == 0;
        return mode == kWrapRepeat && powerOfTwo ? int32_t(size - 1) : -1;
    }

    // Row y (from the bottom) of the level from its tiled texels, two
    // adjacent columns at a time.
    void Unswizzle(const uint32_t* stored, uint32_t y)
    {
        const uint32_t row = mUnit.height - 1 - y;
        const uint32_t* strip = stored + (row / kTileSide) * mUnit.width * kTileSide + kTileRowBits[row % kTileSide];
        uint32_t* to = mTexels + y * mPitch;
        for (uint32_t x = 0; x < mUnit.width; x += 2)
            std::memcpy(to + x, strip + (x / kTileSide) * kTilePixels + kTileColumnBits[x % kTileSide],
                        2 * sizeof(uint32_t));
    }

    static __m128 FloorLanes(__m128 v)
    {
        const __m128 truncated = _mm_cvtepi32_ps(_mm_cvttps_epi32(v));
        return _mm_sub_ps(truncated, _mm_and_ps(_mm_cmpgt_ps(truncated, v), _mm_set1_ps(1.0f)));
    }

    // Every lane of v wrapped by the mask, or v as it is without one.
    static __m128i RepeatLanes(__m128i v, int32_t mask)
    {
        return mask < 0 ? v : _mm_and_si128(v, _mm_set1_epi32(mask));
    }

    // Pixels whose coordinates the lanes do not take: SampleTexture one by one.
    static void OneByOne(const TextureUnit& t, const FragmentRun& run, uint32_t slot, uint32_t wSlot, const float* lod,
                         uint32_t k, uint32_t count, RunColor& out)
    {
        for (uint32_t i = k; i < k + count; ++i) {
            uint8_t texel[4];
            SampleTexture(t, run.varyings[slot][i], run.varyings[slot + 1][i], run.varyings[wSlot][i], lod[i], texel);
            Store(texel, i, out);
        }
    }

    // The table index of texel (x, y) after wrapping.
    uint32_t Index(int32_t x, int32_t y) const
    {
        const int32_t wx = WrapFast(x, mUnit.width, mUnit.wrapS), wy = WrapFast(y, mUnit.height, mUnit.wrapT);
        return wx < 0 || wy < 0 ? mBorder : uint32_t(wy) * mPitch + uint32_t(wx);
    }

    // Texels a, b (its right neighbour), c (above a) and d (above b) as a
    // quad: 16-bit lanes red of a, b, c, d less 128, then green, in
    // quad[0]; blue and alpha in quad[1].
    static void Quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d, __m128i quad[kHalves])
    {
        const __m128i ab = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(a)), _mm_cvtsi32_si128(int32_t(b)));
        const __m128i cd = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int32_t(c)), _mm_cvtsi32_si128(int32_t(d)));
        // ab, cd: two bytes a channel; as 16-bit lanes, the pairs of both rows channel by channel.
        const __m128i channels = _mm_unpacklo_epi16(ab, cd);
        const __m128i bias = _mm_set1_epi16(kChannelBias);
        quad[0] = _mm_sub_epi16(_mm_unpacklo_epi8(channels, _mm_setzero_si128()), bias);
        quad[1] = _mm_sub_epi16(_mm_unpackhi_epi8(channels, _mm_setzero_si128()), bias);
    }

    // The quads of four samples whose first texels are (x, y).
    void Gather(__m128i x, __m128i y, __m128i quads[kFour][kHalves]) const
    {
        alignas(16) int32_t xs[kFour], ys[kFour];
        x = RepeatLanes(x, mRepeatMaskX);
        y = RepeatLanes(y, mRepeatMaskY);
        // A coordinate a mask has wrapped lies inside the level.
        if ((mRepeatMaskX >= 0 || InsideLanes(x, _mm_set1_epi32(int32_t(mUnit.width)))) &&
            (mRepeatMaskY >= 0 || InsideLanes(y, _mm_set1_epi32(int32_t(mUnit.height))))) {
            // y * width fits the low sixteen bits of each lane.
            const __m128i at = _mm_add_epi32(_mm_mullo_epi16(y, _mm_set1_epi32(int32_t(mUnit.width))), x);
            _mm_store_si128(reinterpret_cast<__m128i*>(xs), at);
            for (uint32_t i = 0; i < kFour; ++i) {
                quads[i][0] = mQuads[xs[i]][0];
                quads[i][1] = mQuads[xs[i]][1];
            }
            return;
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(xs), x);
        _mm_store_si128(reinterpret_cast<__m128i*>(ys), y);
        for (uint32_t i = 0; i < kFour; ++i)
            Quad(mTexels[Index(xs[i], ys[i])], mTexels[Index(xs[i] + 1, ys[i])], mTexels[Index(xs[i], ys[i] + 1)],
                 mTexels[Index(xs[i] + 1, ys[i] + 1)], quads[i]);
    }

    // One sample's quad weighed across by (256 - wu, wu), the weights'
    // lane of across: 16-bit lanes X - 32768 and Y - 32768 channel by
    // channel, X the lower row's sum and Y the upper's.
    template <int kLane>
    static __m128i Across(const __m128i quad[kHalves], __m128i across)
    {
        const __m128i weights = _mm_shuffle_epi32(across, _MM_SHUFFLE(kLane, kLane, kLane, kLane));
        return _mm_packs_epi32(_mm_madd_epi16(quad[0], weights), _mm_madd_epi16(quad[1], weights));
    }

    // One channel of four samples from their rows' sums (a lane each) and
    // the weights (256 - wv, wv) as the 16-bit halves of each lane.
    static __m128i Together(__m128i rows, __m128i upward)
    {
        const __m128i sum = _mm_add_epi32(_mm_madd_epi16(rows, upward), _mm_set1_epi32(kBiasAndRound));
        return _mm_srli_epi32(sum, 2 * kWeightBits);
    }

    // Four pixels from k; false (nothing written) when a coordinate is not
    // finite or too far out for the lanes.
    bool Four(__m128 s, __m128 tc, uint32_t k, RunColor& out) const
    {
        const __m128 half = _mm_set1_ps(0.5f), range = _mm_set1_ps(kLaneRange);
        const __m128 fu = _mm_sub_ps(_mm_mul_ps(s, _mm_set1_ps(float(mUnit.width))), half);
        const __m128 fv = _mm_sub_ps(_mm_mul_ps(tc, _mm_set1_ps(float(mUnit.height))), half);
        const __m128 sign = _mm_set1_ps(-0.0f);
        const __m128 inRange =
            _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, fu), range), _mm_cmplt_ps(_mm_andnot_ps(sign, fv), range));
        if (_mm_movemask_ps(inRange) != 0xF)
            return false;
        const __m128 x0 = FloorLanes(fu), y0 = FloorLanes(fv);
        const __m128 one = _mm_set1_ps(kFixedOne);
        const __m128i wu = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fu, x0), one));
        const __m128i wv = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fv, y0), one));
        // (256 - w, w) as the two 16-bit halves of each lane.
        const __m128i whole = _mm_set1_epi32(int32_t(kFixedOne));
        const __m128i across = _mm_or_si128(_mm_sub_epi32(whole, wu), _mm_slli_epi32(wu, 16));
        const __m128i upward = _mm_or_si128(_mm_sub_epi32(whole, wv), _mm_slli_epi32(wv, 16));
        __m128i quads[kFour][kHalves];
        Gather(_mm_cvttps_epi32(x0), _mm_cvttps_epi32(y0), quads);
        const __m128i q0 = Across<0>(quads[0], across), q1 = Across<1>(quads[1], across);
        const __m128i q2 = Across<2>(quads[2], across), q3 = Across<3>(quads[3], across);
        // Sample by sample to channel by channel (a channel's two row sums
        // are one 32-bit lane).
        const __m128i rg01 = _mm_unpacklo_epi32(q0, q1), rg23 = _mm_unpacklo_epi32(q2, q3);
        const __m128i ba01 = _mm_unpackhi_epi32(q0, q1), ba23 = _mm_unpackhi_epi32(q2, q3);
        auto store = [&](uint32_t c, __m128i rows) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out.c[c] + k), Together(rows, upward));
        };
        store(0, _mm_unpacklo_epi64(rg01, rg23));
        store(1, _mm_unpackhi_epi64(rg01, rg23));
        store(2, _mm_unpacklo_epi64(ba01, ba23));
        store(3, _mm_unpackhi_epi64(ba01, ba23));
        return true;
    }

    // One sample's quad, both halves in one register (red and green in
    // the low half, blue and alpha in the high), weighed across by its
    // weights, read as one lane broadcast: 32-bit lanes X - 32768 and
    // Y - 32768 of red and green, then of blue and alpha.
    __attribute__((target("avx2"))) static __m256i AcrossOne(const uint8_t* quads, uint32_t at, const int32_t* weights)
    {
        const __m256i quad = _mm256_load_si256(reinterpret_cast<const __m256i*>(quads + at));
        return _mm256_madd_epi16(quad, _mm256_set1_epi32(*weights));
    }

    // As Together, one channel of eight samples, stored at to.
    __attribute__((target("avx2"))) static void TogetherEight(__m256i rows, __m256i upward, int32_t* to)
    {
        const __m256i sum = _mm256_add_epi32(_mm256_madd_epi16(rows, upward), _mm256_set1_epi32(kBiasAndRound));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), _mm256_srli_epi32(sum, 2 * kWeightBits));
    }

    // As Four, eight pixels from k at coordinates s and t, for a level both
    // of whose wrap masks apply (false, nothing written, for any other, or
    // when a coordinate is not finite or too far out). The floor of a
    // coordinate within the lanes' range is the one FloorLanes takes.
    __attribute__((target("avx2"))) static bool Eight(__m256 s, __m256 tc, uint32_t k, RunColor& out,
                                                      const EightLanes& level)
    {
        const __m256 half = _mm256_set1_ps(0.5f), range = _mm256_set1_ps(kLaneRange);
        const __m256 fu = _mm256_sub_ps(_mm256_mul_ps(s, level.width), half);
        const __m256 fv = _mm256_sub_ps(_mm256_mul_ps(tc, level.height), half);
        const __m256 sign = _mm256_set1_ps(-0.0f);
        const __m256 inRange = _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, fu), range, _CMP_LT_OQ),
                                             _mm256_cmp_ps(_mm256_andnot_ps(sign, fv), range, _CMP_LT_OQ));
        if (_mm256_movemask_ps(inRange) != (1 << kEight) - 1)
            return false;
        const __m256 x0 = _mm256_floor_ps(fu), y0 = _mm256_floor_ps(fv);
        const __m256 one = _mm256_set1_ps(kFixedOne);
        const __m256i wu = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fu, x0), one));
        const __m256i wv = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_sub_ps(fv, y0), one));
        const __m256i whole = _mm256_set1_epi32(int32_t(kFixedOne));
        const __m256i across = _mm256_or_si256(_mm256_sub_epi32(whole, wu), _mm256_slli_epi32(wu, 16));
        const __m256i upward = _mm256_or_si256(_mm256_sub_epi32(whole, wv), _mm256_slli_epi32(wv, 16));
        const __m256i x = _mm256_and_si256(_mm256_cvttps_epi32(x0), level.maskX);
        const __m256i y = _mm256_and_si256(_mm256_cvttps_epi32(y0), level.maskY);
        // The quads' byte offsets and the weights across, read back one
        // by one from memory: an address or a broadcast from memory takes
        // a load, where taking a lane out of a register takes a shuffle,
        // and shuffles are what this path has most of.
        alignas(32) uint32_t at[kEight];
        alignas(32) int32_t weights[kEight];
        const __m256i index = _mm256_add_epi32(_mm256_mullo_epi16(y, level.columns), x);
        _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_slli_epi32(index, kQuadShift));
        _mm256_store_si256(reinterpret_cast<__m256i*>(weights), across);
        asm("" : "+m"(at), "+m"(weights));
        const auto* quads = reinterpret_cast<const uint8_t*>(level.quads);
        auto pair = [&](uint32_t i) __attribute__((target("avx2")))
        {
            return _mm256_packs_epi32(AcrossOne(quads, at[i], weights + i),
                                      AcrossOne(quads, at[i + 4], weights + i + 4));
        };
        // Sample i and i + 4: 32-bit lanes (two 16-bit row sums) red, green of
        // i, the same of i + 4, then blue and alpha in the high half.
        const __m256i q0 = pair(0), q1 = pair(1), q2 = pair(2), q3 = pair(3);
        const __m256i low01 = _mm256_unpacklo_epi32(q0, q1), low23 = _mm256_unpacklo_epi32(q2, q3);
        const __m256i high01 = _mm256_unpackhi_epi32(q0, q1), high23 = _mm256_unpackhi_epi32(q2, q3);
        // Samples 0-3 of red then of blue, and so on; then samples 4-7.
        const __m256i rb03 = _mm256_unpacklo_epi64(low01, low23), ga03 = _mm256_unpackhi_epi64(low01, low23);
        const __m256i rb47 = _mm256_unpacklo_epi64(high01, high23), ga47 = _mm256_unpackhi_epi64(high01, high23);
        constexpr int kLowHalves = 0x20, kHighHalves = 0x31;
        TogetherEight(_mm256_permute2x128_si256(rb03, rb47, kLowHalves), upward, out.c[0] + k);
        TogetherEight(_mm256_permute2x128_si256(ga03, ga47, kLowHalves), upward, out.c[1] + k);
        TogetherEight(_mm256_permute2x128_si256(rb03, rb47, kHighHalves), upward, out.c[2] + k);
        TogetherEight(_mm256_permute2x128_si256(ga03, ga47, kHighHalves), upward, out.c[3] + k);
        return true;
    }

    TextureUnit mUnit;         // as it was decoded
    uint32_t mStoredBytes = 0; // of the level in memory; 0 before the first Build
    uint32_t mPitch = 0;       // texels from a row to the next
    uint32_t mBorder = 0;      // the index of the border colour, after the rows
    int32_t mRepeatMaskX = -1, mRepeatMaskY = -1;
    uint8_t mStoredCopy[kTexelsMax * sizeof(uint32_t)]; // the level's bytes as decoded
    uint32_t mTexels[kTableTexels];
    // The quad of texel x of row y at y * width + x (its halves read as one
    // register by the eight-wide lanes).
    alignas(sizeof(__m256i)) __m128i mQuads[kTexelsMax][kHalves];
};

// Whether the processor has the lanes of the wide paths (AVX2).
const bool kWideLanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
// Whether the draw under way on this thread has its vector spans or its
// widest lanes off.
thread_local bool tNarrowSpans = false;

// Whether runs are sampled in the wide lanes: eight pixels at once for a
// decoded level and for nearest texels read straight from memory, the
// places in a tile by table, and a group a run covers in part read in one
// permute.
bool WideSpans()
{
    return kWideLanes && !tNarrowSpans;
}

// The levels decoded for recent runs on this thread, a few at once (the
// units of a draw). An entry serves a unit only while it Holds it, so a
// texture written since it was decoded (by a draw, a transfer, a copy or
// the CPU) is decoded again. Within a draw nothing but the draw writes
// memory, so an entry found to hold a level there serves the rest of the
// draw without its bytes compared again, unless they lie in the draw's
// colour or depth target.
class DecodedLevels {
public:
    void BeginDraw(const Pipeline& p)
    {
        ++mDraw;
        mInDraw = true;
        const size_t pixels = size_t(p.width) * p.height;
        mTargets[0] = {p.color, p.color == nullptr ? nullptr : p.color + pixels * p.colorBytes};
        mTargets[1] = {p.depth, p.depth == nullptr ? nullptr : p.depth + pixels * p.depthBytes};
        tNarrowSpans = !p.vectorSpans || !p.wideLanes;
    }

    void EndDraw()
    {
        ++mDraw;
        mInDraw = false;
        tNarrowSpans = false;
    }

    const DecodedLevel& For(const TextureUnit& t)
    {
        // A unit an entry has served before in the draw, unchanged within
        // the draw (a draw's units take turns run after run).
        for (uint32_t i = 0; i < kLevels; ++i)
            if (mServedDraw[i] == mDraw && mServed[i] == &t)
                return mLevels[i];
        for (uint32_t i = 0; i < kLevels; ++i)
            if (mInDraw && mChecked[i] == mDraw && mCheckedAt[i] == t.faces[0] && mLevels[i].SameState(t)) {
                mServedDraw[i] = mDraw;
                mServed[i] = &t;
                return mLevels[i];
            }
        for (uint32_t i = 0; i < kLevels; ++i)
            if (mLevels[i].Holds(t))
                return Checked(i, t);
        const uint32_t i = mNext;
        mNext = (mNext + 1) % kLevels;
        mLevels[i].Build(t);
        return Checked(i, t);
    }

private:
    static constexpr uint32_t kLevels = kTextureUnits;

    struct Range {
        const uint8_t *begin, *end;
    };

    // Entry i, just found to hold unit t's level, serves the rest of the
    // draw when no target of the draw overlaps its bytes.
    const DecodedLevel& Checked(uint32_t i, const TextureUnit& t)
    {
        const uint8_t* begin = t.faces[0];
        const uint8_t* end = begin + mLevels[i].StoredBytes();
        const bool written =
            std::any_of(mTargets, mTargets + 2, [&](const Range& r) { return r.begin < end && begin < r.end; });
        mChecked[i] = written ? 0 : mDraw;
        mCheckedAt[i] = begin;
        mServedDraw[i] = 0;
        return mLevels[i];
    }

    DecodedLevel mLevels[kLevels];
    uint32_t mNext = 0;                      // the entry the next level replaces
    uint64_t mDraw = 1;                      // counts draw starts and ends; never 0
    bool mInDraw = false;                    // between BeginDraw and EndDraw
    uint64_t mChecked[kLevels] = {};         // the draw in which entry i was found to hold its level, 0 for none
    const uint8_t* mCheckedAt[kLevels] = {}; // and where in memory
    Range mTargets[2] = {};                  // the draw's colour and depth targets
    // Entry i served unit mServed[i] of draw mServedDraw[i] without its
    // bytes compared (0: none).
    uint64_t mServedDraw[kLevels] = {};
    const TextureUnit* mServed[kLevels] = {};
};

thread_local DecodedLevels tDecodedLevels;
// The direct texels of the first unit of the draw under way on this
// thread, set up once for its runs; and those of a run sampled outside it.
thread_local std::optional<DirectTexels> tDrawTexels, tRunTexels;

static_assert(kTileColumnBits[1] == kTileColumnBits[0] + 1, "an even column and the next are adjacent in a tile");
static_assert(kRunPixels % 8 == 0, "a run's last group of eight lies within its arrays");

} // namespace

bool DirectNearest(const TextureUnit& t)
{
    const bool nearestOnly = !t.cube && t.maxLevel == 0 && !t.magLinear && !t.minLinear;
    return nearestOnly && t.format == kTexRGBA8 && t.width % kTileSide == 0 && t.height % kTileSide == 0;
}

namespace {

// Whether a unit samples one 2D level of whole tiles of RGBA8 or RGB8,
// nearest or filtered, which SampleWholeTiles reads straight from memory.
bool WholeTileLevel(const TextureUnit& t)
{
    const bool oneLevel = !t.cube && t.minLevel == 0 && t.maxLevel == 0;
    const bool bytes = t.format == kTexRGBA8 || t.format == kTexRGB8;
    return oneLevel && bytes && t.width != 0 && t.height != 0 && t.width % kTileSide == 0 && t.height % kTileSide == 0;
}

// SampleRun of a unit WholeTileLevel takes: SampleTexture's filtering
// and wrapping, each texel read from its place in its tile without the
// general decoder's checks. The same bytes as SampleTexture.
template <uint32_t Format>
__attribute__((noinline)) void SampleWholeTiles(const TextureUnit& t, const FragmentRun& run, uint32_t slot,
                                                const float* lod, const bool* alive, RunColor& out)
{
    constexpr uint32_t kTexelBytes = Format == kTexRGBA8 ? 4 : 3;
    const Level level{t.faces[0], t.width, t.height};
    const size_t stripBytes = size_t(t.width) * kTileSide * kTexelBytes;
    auto fetch = [&](int32_t x, int32_t y, uint8_t texel[4]) __attribute__((always_inline))
    {
        const int32_t wx = WrapFast(x, t.width, t.wrapS), wy = WrapFast(y, t.height, t.wrapT);
        if (wx < 0 || wy < 0) {
            std::copy(t.border, t.border + 4, texel);
            return;
        }
        const uint32_t row = t.height - 1 - uint32_t(wy);
        const uint32_t index =
            (uint32_t(wx) / kTileSide) * kTilePixels + (kTileColumnBits[wx & 7] | kTileRowBits[row & 7]);
        const uint8_t* at = level.data + (row / kTileSide) * stripBytes + size_t(index) * kTexelBytes;
        texel[0] = at[0];
        texel[1] = at[1];
        texel[2] = at[2];
        texel[3] = Format == kTexRGBA8 ? at[3] : uint8_t(kColorMax);
    };
    const float* s = run.varyings[slot];
    const float* tc = run.varyings[slot + 1];
    for (uint32_t k = 0; k < run.count; ++k) {
        uint8_t texel[4] = {};
        if (alive != nullptr && !alive[k])
            std::fill_n(texel, 4, 0);
        else if (!std::isfinite(s[k]) || !std::isfinite(tc[k]))
            std::copy(t.border, t.border + 4, texel);
        else
            FilterLevel(level, s[k], tc[k], lod[k] <= 0.0f ? t.magLinear : t.minLinear, texel, fetch);
        Store(texel, k, out);
    }
}

constexpr uint32_t kGroupLanes = 4;

// How a unit's runs are sampled: straight from memory (DirectNearest), from
// its decoded level (DecodedLevel::Takes), from its tiles in memory through
// the filters (WholeTileLevel), or texel by texel.
enum class RunSampling : uint8_t { kDirect, kDecoded, kWholeTiles, kTexelByTexel };

RunSampling SamplingOf(const TextureUnit& t)
{
    if (DirectNearest(t))
        return RunSampling::kDirect;
    if (DecodedLevel::Takes(t))
        return RunSampling::kDecoded;
    return WholeTileLevel(t) ? RunSampling::kWholeTiles : RunSampling::kTexelByTexel;
}

// The sampling of each unit of the draw under way on this thread, chosen
// once for its runs (the units do not change within a draw).
class DrawUnits {
public:
    // Without vector spans, the units WholeTileLevel takes are sampled
    // texel by texel (what the tests compare it with).
    void Begin(const TextureUnit (&units)[kTextureUnits], bool vectorSpans)
    {
        mUnits = units;
        for (uint32_t u = 0; u < kTextureUnits; ++u) {
            mSampling[u] = detail::SamplingOf(units[u]);
            if (!vectorSpans && mSampling[u] == RunSampling::kWholeTiles)
                mSampling[u] = RunSampling::kTexelByTexel;
        }
    }

    void End() { mUnits = nullptr; }

    RunSampling SamplingOf(const TextureUnit& t) const
    {
        if (mUnits != nullptr)
            for (uint32_t u = 0; u < kTextureUnits; ++u)
                if (&t == mUnits + u)
                    return mSampling[u];
        return detail::SamplingOf(t);
    }

private:
    const TextureUnit* mUnits = nullptr; // the draw's, or none outside a draw
    RunSampling mSampling[kTextureUnits] = {};
};

thread_local DrawUnits tDrawUnits;

// SampleDirectPacked in plain lanes: in a group the run covers in part,
// each lane's coordinates are read one by one. (Not inlined: its frame
// would weigh on every run of the wide path.)
__attribute__((noinline)) void DirectPackedPlain(const DirectTexels& texels, const float* s, const float* tc,
                                                 uint32_t lead, uint32_t count, uint32_t* out)
{
    const uint32_t end = lead + count;
    const int32_t last = int32_t(count) - 1;
    for (uint32_t g = 0; g < end; g += kGroupLanes) {
        const int32_t first = int32_t(g) - int32_t(lead);
        __m128 groupS, groupT;
        if (first >= 0 && g + kGroupLanes <= end) {
            groupS = _mm_loadu_ps(s + first);
            groupT = _mm_loadu_ps(tc + first);
        } else {
            auto pixel = [&](int32_t i) { return std::max(std::min(first + i, last), 0); };
            const int32_t i0 = pixel(0), i1 = pixel(1), i2 = pixel(2), i3 = pixel(3);
            groupS = _mm_setr_ps(s[i0], s[i1], s[i2], s[i3]);
            groupT = _mm_setr_ps(tc[i0], tc[i1], tc[i2], tc[i3]);
        }
        _mm_store_si128(reinterpret_cast<__m128i*>(out + g), texels.Four(groupS, groupT));
    }
}

void StoreFour(__m128i texels, uint32_t* to)
{
    _mm_store_si128(reinterpret_cast<__m128i*>(to), texels);
}

// As DirectPackedPlain, with the places in a tile by table, eight lanes at
// a time: a group of eight the run covers in part read as the eight pixels
// about it that the run has (fewer for a shorter run, the lanes past it not
// read), the lanes then placed by one permute, so a short run is one group
// whatever its lead. Where Eight does not take a group its halves go as
// four lanes each. Four lanes or fewer left go as one group of four, read
// the same way (out may have room for no more).
__attribute__((target("avx2"))) void DirectPackedWide(const DirectTexels& texels, const float* s, const float* tc,
                                                      uint32_t lead, uint32_t count, uint32_t* out)
{
    constexpr uint32_t kEight = 2 * kGroupLanes;
    const uint32_t end = lead + count;
    const int32_t last = int32_t(count) - 1;
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const DirectTexels::EightLanes eight = texels.Eights();
    for (uint32_t g = 0; g < end; g += kEight) {
        const int32_t first = int32_t(g) - int32_t(lead);
        if (g + kGroupLanes >= end) {
            // At most four lanes left: four lanes' work.
            const __m128i four = _mm256_castsi256_si128(lanes);
            const int32_t base = std::max(std::min(first, last - int32_t(kGroupLanes - 1)), 0);
            const __m128i read =
                _mm_cmpgt_epi32(_mm_set1_epi32(int32_t(count)), _mm_add_epi32(_mm_set1_epi32(base), four));
            const __m128i from =
                _mm_min_epi32(_mm_max_epi32(_mm_add_epi32(_mm_set1_epi32(first - base), four), _mm_setzero_si128()),
                              _mm_set1_epi32(last - base));
            StoreFour(texels.FourWide(_mm_permutevar_ps(_mm_maskload_ps(s + base, read), from),
                                      _mm_permutevar_ps(_mm_maskload_ps(tc + base, read), from)),
                      out + g);
            break;
        }
        __m256 groupS, groupT;
        if (first >= 0 && first + int32_t(kEight) <= int32_t(count)) {
            groupS = _mm256_loadu_ps(s + first);
            groupT = _mm256_loadu_ps(tc + first);
        } else {
            const int32_t base = std::max(std::min(first, last - int32_t(kEight - 1)), 0);
            const __m256i read =
                _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(count)), _mm256_add_epi32(_mm256_set1_epi32(base), lanes));
            const __m256i from = _mm256_min_epi32(
                _mm256_max_epi32(_mm256_add_epi32(_mm256_set1_epi32(first - base), lanes), _mm256_setzero_si256()),
                _mm256_set1_epi32(last - base));
            groupS = _mm256_permutevar8x32_ps(_mm256_maskload_ps(s + base, read), from);
            groupT = _mm256_permutevar8x32_ps(_mm256_maskload_ps(tc + base, read), from);
        }
        __m256i both;
        if (!texels.Eight(groupS, groupT, eight, both))
            both =
                _mm256_setr_m128i(texels.FourWide(_mm256_castps256_ps128(groupS), _mm256_castps256_ps128(groupT)),
                                  texels.FourWide(_mm256_extractf128_ps(groupS, 1), _mm256_extractf128_ps(groupT, 1)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + g), both);
    }
}

} // namespace

void SampleDirectPacked(const TextureUnit& t, const float* s, const float* tc, uint32_t lead, uint32_t count,
                        uint32_t* out)
{
    // A group the run covers in part takes, in the lanes before its first
    // pixel, that pixel's coordinates and, past its last, the last's: only
    // what the run wrote is read.
    const bool drawn = tDrawTexels.has_value() && &tDrawTexels->Unit() == &t;
    const DirectTexels& texels = drawn ? *tDrawTexels : tRunTexels.emplace(t);
    if (WideSpans())
        DirectPackedWide(texels, s, tc, lead, count, out);
    else
        DirectPackedPlain(texels, s, tc, lead, count, out);
}

namespace {

// SampleRun for a unit neither way of sampling a run takes. (Not inlined,
// like SampleDirect: their frames would weigh on every run of the others.)
__attribute__((noinline)) void SampleTexelByTexel(const TextureUnit& t, const FragmentRun& run, uint32_t slot,
                                                  uint32_t wSlot, const float* lod, const bool* alive, RunColor& out)
{
    const bool nearestOnly = !t.cube && t.maxLevel == 0 && !t.magLinear && !t.minLinear;
    for (uint32_t k = 0; k < run.count; ++k) {
        uint8_t texel[4] = {};
        int32_t x, y;
        if (alive != nullptr && !alive[k])
            std::fill_n(texel, 4, 0);
        else if (!nearestOnly)
            SampleTexture(t, run.varyings[slot][k], run.varyings[slot + 1][k], run.varyings[wSlot][k], lod[k], texel);
        else if (NearestTexel(t, run.varyings[slot][k], run.varyings[slot + 1][k], x, y))
            DecodeTexel(t.faces[0], t.width, t.height, t.format, uint32_t(x), uint32_t(y), texel);
        else
            std::copy(t.border, t.border + 4, texel);
        Store(texel, k, out);
    }
}

} // namespace

void SampleRun(const TextureUnit& t, const FragmentRun& run, uint32_t slot, uint32_t wSlot, const float* lod,
               const bool* alive, RunColor& out)
{
    const RunSampling sampling = tDrawUnits.SamplingOf(t);
    if (sampling == RunSampling::kDirect) {
        SampleDirect(t, run.varyings[slot], run.varyings[slot + 1], run.count, alive, out);
        return;
    }
    if (sampling == RunSampling::kDecoded) {
        tDecodedLevels.For(t).Sample(t, run, slot, wSlot, lod, alive, WideSpans(), out);
        return;
    }
    if (sampling == RunSampling::kWholeTiles) {
        if (t.format == kTexRGBA8)
            SampleWholeTiles<kTexRGBA8>(t, run, slot, lod, alive, out);
        else
            SampleWholeTiles<kTexRGB8>(t, run, slot, lod, alive, out);
        return;
    }
    SampleTexelByTexel(t, run, slot, wSlot, lod, alive, out);
}

void BeginDrawSampling(const Pipeline& p)
{
    tDrawUnits.Begin(p.units, p.vectorSpans);
    tDecodedLevels.BeginDraw(p);
    if (DirectNearest(p.units[0]))
        tDrawTexels.emplace(p.units[0]);
    else
        tDrawTexels.reset();
}

void EndDrawSampling()
{
    tDrawUnits.End();
    tDecodedLevels.EndDraw();
    tDrawTexels.reset();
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
