// The segment of a navigation-mesh ray query: from the origin to origin +
// direction (parameter 0 to 1).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct NMNavRayIntersectIn {
    // The walk ends at the first triangle hit instead of the nearest.
    static constexpr uint32_t kFlagStopAtFirstHit = 0x1;

    BUVector3 mOrigin;
    BUVector3 mDirection;
    uint32_t muiFlags = 0;
};
