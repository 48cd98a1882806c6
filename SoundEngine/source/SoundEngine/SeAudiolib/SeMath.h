// Small math of the sound engine: fast decibel conversions, linear
// interpolation between two points, angles, and 3-vector and 3 x 3 matrix
// operations for listeners, panning and the renderer. All in f32.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeTypes.h"

namespace SeMath {

// Silence in decibels: at or below it a gain is 0.
inline constexpr float kMinDecibel = -96.3f;

// Gain of a level in dB through a one-dB table: 0 at or below -96.3 dB,
// 1 at or above 0 dB.
float dBToLin(float dB);
// log10 of a positive value from its mantissa and exponent.
float FastLog10(float x);
// y on the line through (x0, y0) and (x1, y1), held at the ends.
float Interpolate(float x0, float y0, float x1, float y1, float x);
// Degrees to radians, whole turns removed first.
float ToRadians(float degrees);

float DotProduct(const SeVector& a, const SeVector& b);
SeVector CrossProduct(const SeVector& a, const SeVector& b);
float Magnitude(const SeVector& v);
float Distance(const SeVector& a, const SeVector& b);
// Scales v to length 1; a zero vector is left unchanged.
void Normalise(SeVector& v);
// out = a x b for row-major 3 x 3 matrices; out may not alias a or b.
void MatrixMul3by3(const float a[9], const float b[9], float out[9]);

// Float to integer as the handheld converts: held to the type's range, NaN
// to 0, the fraction dropped.
int32_t SaturateToS32(double value);
uint32_t SaturateToU32(double value);
// Milliseconds to output samples, ms x 32728 x 0.001 rounded half away
// from zero (the delays of continuous playback); held to the s32 range.
int32_t MsToSamplesRounded(double ms);

} // namespace SeMath
