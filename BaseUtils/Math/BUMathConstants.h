// Constants of the math code, shared by everything that turns angles,
// halves extents or needs the world's vertical.
#pragma once

#include <numbers>

#include "BaseUtils/Math/BUVector3.h"

namespace BUMath {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalf = 0.5f;

// The three spatial axes, X, Y and Z.
inline constexpr unsigned kAxisCount = 3;

// The world's vertical: Y is up.
inline constexpr BUVector3 kUp(0.0f, 1.0f, 0.0f);
inline constexpr BUVector3 kDown(0.0f, -1.0f, 0.0f);

} // namespace BUMath
