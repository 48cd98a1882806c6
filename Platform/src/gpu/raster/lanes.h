// Colour arithmetic on bytes widened to 16-bit lanes, two RGBA pixels to a
// register (r g b a of the first pixel, then of the second): the same
// results as the fragment stages' per-channel integer code.
#pragma once

#include <emmintrin.h>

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

} // namespace gpu::detail
