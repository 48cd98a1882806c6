// A segment tested against the active occlusion maps, and one hit of it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct ADRayIntersectionIn {
    // Stop at the first hit (visibility only); otherwise up to four hits.
    static constexpr uint32_t kFlagFirstHit = 0x1;

    BUVector3 mOrigin;
    // The segment ends at origin + vector.
    BUVector3 mVector;
    uint32_t muiFlags = 0;
};

struct ADRayIntersectionOut {
    // From the origin.
    float mfDistance = 0.0f;
    float mfTransmission = 0.0f;
    uint32_t muiFlags = 0;
};
