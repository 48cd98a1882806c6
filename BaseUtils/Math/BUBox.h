// Axis-aligned box as a centre and half extents.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class BUBox {
public:
    BUBox() = default;
    BUBox(const BUVector3& center, const BUVector3& halfExtents) : mCenter(center), mHalfExtents(halfExtents) {}

    void FromMinMax(const BUVector3& min, const BUVector3& max);

    BUVector3 mCenter;
    BUVector3 mHalfExtents;
};
