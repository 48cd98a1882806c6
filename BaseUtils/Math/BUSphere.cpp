/*
 * Builds a bounding sphere in two passes over the same points. The first pass sets centre and
 * radius from one pair of axis extremes; the second reads that state and enlarges it for points
 * left outside. The result depends on point order and need not be the smallest sphere.
 */
#include "BaseUtils/Math/BUSphere.h"

#include <cmath>

namespace {

float Axis(const BUVector3& v, int axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

} // namespace

void BUSphere::FromPoints(const BUVector3* points, unsigned count)
{
    if (count == 0) {
        mCenter = BUVector3(0.0f, 0.0f, 0.0f);
        mRadius = 0.0f;
        return;
    }
    SphereFromDistantPoints(points, count);
    AddEveryPoints(points, count);
}

void BUSphere::SphereFromDistantPoints(const BUVector3* points, unsigned count)
{
    // Point 0 seeds all six extremes, so count must be at least 1; on ties the earlier point
    // stays.
    unsigned minIndex[3] = {0, 0, 0};
    unsigned maxIndex[3] = {0, 0, 0};
    for (unsigned i = 1; i < count; ++i) {
        for (int axis = 0; axis < 3; ++axis) {
            if (Axis(points[i], axis) < Axis(points[minIndex[axis]], axis))
                minIndex[axis] = i;
            if (Axis(points[i], axis) > Axis(points[maxIndex[axis]], axis))
                maxIndex[axis] = i;
        }
    }
    float distSq[3];
    for (int axis = 0; axis < 3; ++axis)
        distSq[axis] = (points[maxIndex[axis]] - points[minIndex[axis]]).LengthSq();

    // x unless y or z is strictly farther than both others.
    int pick = 0;
    if (distSq[1] > distSq[0] && distSq[1] > distSq[2])
        pick = 1;
    else if (distSq[2] > distSq[0] && distSq[2] > distSq[1])
        pick = 2;

    const BUVector3& a = points[minIndex[pick]];
    const BUVector3& b = points[maxIndex[pick]];
    mCenter = (a + b) * 0.5f;
    mRadius = std::sqrt(distSq[pick]) * 0.5f;
}

void BUSphere::AddEveryPoints(const BUVector3* points, unsigned count)
{
    for (unsigned i = 0; i < count; ++i) {
        const BUVector3 offset = points[i] - mCenter;
        const float distSq = offset.LengthSq();
        // Past this test distSq is above 0, so the division by dist below is well defined.
        if (distSq <= mRadius * mRadius)
            continue;
        const float dist = std::sqrt(distSq);
        // The far side of the old sphere stays on the surface: radius 1 and a point at distance 3
        // give radius 2 and move the centre by 1.
        const float newRadius = (mRadius + dist) * 0.5f;
        mCenter += offset * ((newRadius - mRadius) / dist);
        mRadius = newRadius;
    }
}
