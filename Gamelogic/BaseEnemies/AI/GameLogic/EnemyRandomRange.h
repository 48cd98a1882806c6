// A random whole number between two bounds, both included, drawn from the
// game's shared generator. The bounds come from package data: a range whose
// upper bound lies below its lower one gives the lower bound.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/MathUtil.h"

namespace EnemyRandomRange {

inline int64_t Draw(int64_t low, int64_t high)
{
    if (high < low)
        return low;
    const int64_t span = high - low + 1;
    return low + static_cast<int64_t>(MathUtil::smRandGen.Rand()) % span;
}

} // namespace EnemyRandomRange
