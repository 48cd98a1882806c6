// Plane of the points p with mNormal . p + mD = 0.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class BUPlane {
public:
    BUPlane() = default;
    BUPlane(const BUVector3& normal, float d) : mNormal(normal), mD(d) {}

    // The plane through point; normal is normalised first.
    void FromPointNormal(const BUVector3& point, const BUVector3& normal);
    // Divides the normal and d by the normal's length (which must not be 0).
    void Normalize();

    BUVector3 mNormal;
    float mD;
};
