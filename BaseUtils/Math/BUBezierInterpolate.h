// Cubic Bezier curve through control points p0 to p3, t in [0, 1].
#pragma once

class BUVector3;

// The point at t.
void BUBezierInterpolate(BUVector3& out, const BUVector3& p0, const BUVector3& p1, const BUVector3& p2,
                         const BUVector3& p3, float t);
// The derivative (tangent, not normalised) at t.
void BUBezierInterpolateDerivate(BUVector3& out, const BUVector3& p0, const BUVector3& p1, const BUVector3& p2,
                                 const BUVector3& p3, float t);
