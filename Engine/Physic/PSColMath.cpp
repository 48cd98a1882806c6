/*
 * Matrix and direction helpers for the shape tests: a product with a transposed matrix, and a unit
 * direction between two points.
 */
#include "Engine/Physic/PSColMath.h"

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"

namespace {

// Below this squared distance two points give no direction.
constexpr float kCoincidentPointsSq = 0.0001f;

} // namespace

void TransposeTimes(const BUMatrix3& a, const BUMatrix3& b, BUMatrix3& out)
{
    // Built apart from out, so out may be the same object as a or b.
    BUMatrix3 result;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            result.m[i][j] = a.m[0][i] * b.m[0][j] + a.m[1][i] * b.m[1][j] + a.m[2][i] * b.m[2][j];
    }
    out = result;
}

void CalculateNormalFromIntersectionAndWorldPos(const BUVector3& a, const BUVector3& b, const BUVector3& direction,
                                                BUVector3& out)
{
    const BUVector3 difference = a - b;
    const float lengthSq = difference.LengthSq();
    // Squared limit: points under 0.01 apart use direction, which must not be zero then.
    if (lengthSq >= kCoincidentPointsSq)
        out = difference * (1.0f / difference.Length());
    else
        out = -direction * (1.0f / direction.Length());
}
