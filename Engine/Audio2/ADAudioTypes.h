// The handle kinds game code holds for sounds, and the fade curves of the
// audio requests.
#pragma once

#include <cstdint>

// A playing event: slot << 16 | serial in the audio manager's handle table.
using AudioHandle = uint32_t;
// A sound-engine game object: the same layout in the object table; also
// the object's id in the sound engine.
using AudioObjectHandle = uint32_t;

inline constexpr AudioHandle kInvalidAudioHandle = 0xFFFFFFFFu;
inline constexpr AudioObjectHandle kNoAudioObject = 0xFFFFFFFFu;

// Fade curves; anything from 9 on is the constant curve (no fade).
enum ADAPICurveInterpolation : uint32_t {
    AD_CURVE_LOG3 = 0,
    AD_CURVE_SINE = 1,
    AD_CURVE_LOG1_41 = 2,
    AD_CURVE_INVERTED_SCURVE = 3,
    AD_CURVE_LINEAR = 4,
    AD_CURVE_SCURVE = 5,
    AD_CURVE_EXP1_41 = 6,
    AD_CURVE_RECIPROCAL_SINE = 7,
    AD_CURVE_EXP3 = 8,
    AD_CURVE_CONSTANT = 9,
};

inline ADAPICurveInterpolation ADMapCurve(uint32_t curve)
{
    return curve >= AD_CURVE_CONSTANT ? AD_CURVE_CONSTANT : static_cast<ADAPICurveInterpolation>(curve);
}
