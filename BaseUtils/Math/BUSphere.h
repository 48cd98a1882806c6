// Sphere as a centre and a radius.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class BUSphere {
public:
    BUSphere() = default;
    BUSphere(const BUVector3& center, float radius) : mCenter(center), mRadius(radius) {}

    // A sphere around the points: started from the most distant pair of
    // axis extremes, then grown to take every point. No points give an empty
    // sphere at the origin.
    void FromPoints(const BUVector3* points, unsigned count);
    // The sphere through the farthest pair among the points' minima and
    // maxima along x, y and z.
    void SphereFromDistantPoints(const BUVector3* points, unsigned count);
    // Grows the sphere over every point outside it.
    void AddEveryPoints(const BUVector3* points, unsigned count);

    BUVector3 mCenter;
    float mRadius;
};
