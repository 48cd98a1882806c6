// Colour arithmetic on bytes widened to 16-bit lanes, two RGBA pixels to a
// register (r g b a of the first pixel, then of the second), or four in
// the processor's eight lanes (AVX2, for code built for them): the same
// results as the fragment stages' per-channel integer code.
#pragma once

#include <immintrin.h>

#include "raster.h"

namespace gpu::detail {

// Div255(a * b) lane by lane for bytes: the product plus one fits sixteen
// bits, so the result is the same.
inline __m128i ModulateLanes(__m128i a, __m128i b)
{
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(1));
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
}

// Source-alpha over for two pixels: Div255 of src * a + dst * (255 - a),
// exact in 16 bits (at most 255 * 255 + 1).
inline __m128i OverPair(__m128i src, __m128i dst)
{
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(src, 0xFF), 0xFF);
    const __m128i max = _mm_set1_epi16(kColorMax), one = _mm_set1_epi16(1);
    const __m128i sum =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(src, alpha), _mm_mullo_epi16(dst, _mm_sub_epi16(max, alpha))), one);
    return _mm_srli_epi16(_mm_add_epi16(sum, _mm_srli_epi16(sum, 8)), 8);
}

// Eight columns of a tiled target of four bytes a pixel from a multiple of
// eight: one row of a tile, four pairs of adjacent pixels, at these byte
// offsets from the first.
constexpr uint32_t kPixelBytes = 4;
constexpr uint32_t kPairs[4] = {kTileColumnBits[0] * kPixelBytes, kTileColumnBits[2] * kPixelBytes,
                                kTileColumnBits[4] * kPixelBytes, kTileColumnBits[6] * kPixelBytes};

__attribute__((target("avx2"))) inline __m256i LoadEight(const uint8_t* at)
{
    auto pair = [at](uint32_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + kPairs[i])); };
    const __m128i low = _mm_unpacklo_epi64(pair(0), pair(1)), high = _mm_unpacklo_epi64(pair(2), pair(3));
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

__attribute__((target("avx2"))) inline void StoreEight(uint8_t* at, __m256i pixels)
{
    const __m128i low = _mm256_castsi256_si128(pixels), high = _mm256_extracti128_si256(pixels, 1);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + kPairs[0]), low);
    _mm_storeh_pd(reinterpret_cast<double*>(at + kPairs[1]), _mm_castsi128_pd(low));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(at + kPairs[2]), high);
    _mm_storeh_pd(reinterpret_cast<double*>(at + kPairs[3]), _mm_castsi128_pd(high));
}

// Div255(a * b) lane by lane for bytes in 16-bit lanes (ModulateLanes).
__attribute__((target("avx2"))) inline __m256i ModulateEight(__m256i a, __m256i b)
{
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(1));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
}

// Source-alpha over of pixels in 16-bit lanes (OverPair).
__attribute__((target("avx2"))) inline __m256i OverEight(__m256i src, __m256i dst)
{
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(src, 0xFF), 0xFF);
    const __m256i max = _mm256_set1_epi16(kColorMax), one = _mm256_set1_epi16(1);
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(src, alpha), _mm256_mullo_epi16(dst, _mm256_sub_epi16(max, alpha))), one);
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_epi16(sum, 8)), 8);
}

// Eight pixels' depths as D24S8 stores them: the same values as the
// fragment stages' four-lane StoredDepths.
__attribute__((target("avx2"))) inline __m256i StoredDepthsEight(__m256 depth)
{
    constexpr float kDepth24Scale = 16777216.0f;
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 d = _mm256_max_ps(_mm256_min_ps(_mm256_set1_ps(1.0f), depth), _mm256_setzero_ps());
    const __m256 n = _mm256_mul_ps(d, _mm256_set1_ps(kDepth24Scale));
    const __m256i whole = _mm256_cvttps_epi32(n);
    const __m256 r = _mm256_sub_ps(n, _mm256_cvtepi32_ps(whole));
    const __m256i up = _mm256_castps_si256(_mm256_cmp_ps(_mm256_sub_ps(r, half), d, _CMP_GE_OQ));
    const __m256i down = _mm256_castps_si256(_mm256_cmp_ps(d, _mm256_add_ps(r, half), _CMP_GT_OQ));
    return _mm256_add_epi32(_mm256_sub_epi32(whole, up), down);
}

} // namespace gpu::detail
