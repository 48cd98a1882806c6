// Small geometric helpers of the shape tests.
#pragma once

class BUMatrix3;
class BUVector3;

// out = transpose(a) x b.
void TransposeTimes(const BUMatrix3& a, const BUMatrix3& b, BUMatrix3& out);

// The unit vector from b to a or, when a and b nearly coincide, the reversed unit direction.
void CalculateNormalFromIntersectionAndWorldPos(const BUVector3& a, const BUVector3& b, const BUVector3& direction,
                                                BUVector3& out);
