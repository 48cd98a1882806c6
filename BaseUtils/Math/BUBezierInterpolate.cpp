/*
 * Evaluates a cubic curve and its derivative directly from the polynomial weights of the four
 * control points.
 */
#include "BaseUtils/Math/BUBezierInterpolate.h"

#include "BaseUtils/Math/BUVector3.h"

void BUBezierInterpolate(BUVector3& out, const BUVector3& p0, const BUVector3& p1, const BUVector3& p2,
                         const BUVector3& p3, float t)
{
    const float u = 1.0f - t;
    out = p0 * (u * u * u) + p1 * (3.0f * u * u * t) + p2 * (3.0f * u * t * t) + p3 * (t * t * t);
}

void BUBezierInterpolateDerivate(BUVector3& out, const BUVector3& p0, const BUVector3& p1, const BUVector3& p2,
                                 const BUVector3& p3, float t)
{
    const float u = 1.0f - t;
    // The four weights sum to 0; at t = 0 they are -3, 3, 0 and 0, giving 3 * (p1 - p0).
    out = p0 * (-3.0f * u * u) + p1 * (9.0f * t * t - 12.0f * t + 3.0f) + p2 * (6.0f * t - 9.0f * t * t) +
          p3 * (3.0f * t * t);
}
