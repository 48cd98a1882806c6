// One bone a bone-placement transition carries to a world transform: the
// bone's index, its world axes (right, up, at rows) and world position.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"

struct AnimTransBone {
    // Left to the caller.
    uint32_t muiBone;
    BUMatrix3 mOrientation{};
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
};
static_assert(sizeof(AnimTransBone) == 52);
