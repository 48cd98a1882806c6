#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector2.h"

// What MathUtil::CircleCircleIntersect found.
struct CircleIntersectInfo {
    enum Result_e : uint8_t {
        kSeparate = 0,
        kInside = 1,
        kCoincident = 2,
        kCrossing = 3,
    };

    uint8_t muiResult = kSeparate;
    // The crossing points for kCrossing, else (0, 0).
    BXVector2 mFirst;
    BXVector2 mSecond;
};
