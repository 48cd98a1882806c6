// The render-geometry triangles gathered around a segment for repeated ray
// tests: a block of the calling thread's work buffer, given back when the
// cache ends (last in, first out).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

struct GRVertex;

struct GRRayIntersectionCache {
    static constexpr uint16_t kCapacity = 6144;

    GRVertex* mpVertices = nullptr;
    uint16_t musCount = 0;
    uint16_t musCapacity = 0;
};

struct GRRayIntersectionIn {
    BUVector3 mStart;
    BUVector3 mSegment;
};

struct GRRayIntersectionOut {
    BUVector3 mPoint;
    BUVector3 mNormal;
};
