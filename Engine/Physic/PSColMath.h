// Small geometric helpers of the shape tests and the bodies.
#pragma once

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"

// The row vector v times m (for the symmetric inertia tensors, m x v).
inline BUVector3 Times(const BUMatrix3& m, const BUVector3& v)
{
    return BUVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                     v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                     v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// out = transpose(a) x b.
void TransposeTimes(const BUMatrix3& a, const BUMatrix3& b, BUMatrix3& out);

// The unit vector from b to a or, when a and b nearly coincide, the reversed unit direction.
void CalculateNormalFromIntersectionAndWorldPos(const BUVector3& a, const BUVector3& b, const BUVector3& direction,
                                                BUVector3& out);
