// Small vector helpers of the procedural kinds.
#pragma once

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUVector3.h"

namespace ANProcMath {

// Below this length a direction is taken as none.
constexpr float kMinLength = 1e-6f;

// Unit length in place; false (v unchanged) when it has no direction.
inline bool Normalise(BUVector3& v)
{
    const float length = std::sqrt(v.LengthSq());
    if (!(length >= kMinLength))
        return false;
    v *= 1.0f / length;
    return true;
}

inline float AngleOf(float cosine)
{
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

} // namespace ANProcMath
