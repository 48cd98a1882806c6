#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

// A rope's construction record: particles evenly from start to end.
struct SBRopeParams {
    // Pins the first / the last particle.
    static constexpr uint32_t kuiPinFirst = 0x1;
    static constexpr uint32_t kuiPinLast = 0x2;

    BUVector3 mStart;
    BUVector3 mEnd;
    uint32_t muiFlags;
    // Particles between the two ends.
    uint32_t muiInnerParticles;
};
