// Axis-aligned bounding box as its minimum and maximum corners. The
// constructor leaves them unset: boxes are started from a first point.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class BUBox;
class BUSphere;

class BUAABB {
public:
    BUAABB() = default;
    BUAABB(const BUVector3& min, const BUVector3& max) : mMin(min), mMax(max) {}

    // Per axis, lowers the minimum or else raises the maximum to the point.
    void InsertPoint(const BUVector3& p);
    void Include(const BUBox& box);
    void Include(const BUSphere& sphere);
    // True when the sphere touches or overlaps the box.
    bool IntersectWithSphere(const BUSphere& sphere) const;

    BUVector3 mMin;
    BUVector3 mMax;
};
