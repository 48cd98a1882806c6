// Draws of the hunter weapons from the game's shared generator: a 15-bit
// draw r scaled by r / 32767, so both ends of a range can come out.
#pragma once

#include "Gamelogic/Main/Math/MathUtil.h"

namespace ProjectileDraw {

inline constexpr float kfDrawMax = 32767.0f;

// One draw in [0, 1].
inline float Unit()
{
    return static_cast<float>(MathUtil::smRandGen.Rand()) / kfDrawMax;
}

// One draw in [min, max].
inline float Range(float min, float max)
{
    return min + static_cast<float>(MathUtil::smRandGen.Rand()) * (max - min) / kfDrawMax;
}

} // namespace ProjectileDraw
