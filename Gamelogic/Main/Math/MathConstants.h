#pragma once

#include <bit>
#include <cfloat>
#include <cstdint>
#include <limits>

// Numbers shared by the game's math types and MathUtil.

// A length at or below this counts as zero: such a vector does not normalise.
inline constexpr float skfLengthEpsilon = 1e-6f;
// The same test made on a squared length.
inline constexpr float skfSquaredLengthEpsilon = 1e-12f;
// The largest finite float: what degenerate divisions give.
inline constexpr float skfMaxFloat = FLT_MAX;
// All eight exponent bits: an infinity or a not-a-number has them set.
inline constexpr uint32_t skuiInvalidFloatMask = 0x7F800000u;
// +infinity, the component of every sInvalid constant.
inline constexpr float skfInvalidFloat = std::numeric_limits<float>::infinity();

inline constexpr float skfPi = 3.1415927f;
inline constexpr float skfTwoPi = 6.2831855f;
inline constexpr float skfInvTwoPi = 0.15915494f;
inline constexpr float skfHalfPi = 1.5707964f;
inline constexpr float skfDegToRad = 0.017453292f;

// True when the float's exponent bits are all set (infinity or NaN).
inline bool IsInvalidFloat(float f)
{
    return (std::bit_cast<uint32_t>(f) & skuiInvalidFloatMask) == skuiInvalidFloatMask;
}
