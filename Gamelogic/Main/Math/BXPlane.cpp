/*
 * Builds planes from a point and a normal and finds where a segment crosses one; the crossing
 * formula relies on the normal having unit length.
 */
#include "Gamelogic/Main/Math/BXPlane.h"

#include <cmath>

namespace {

// Below this |normal . direction| a segment counts as parallel.
constexpr float kfParallelDenominator = 1e-4f;

} // namespace

void BXPlane::FromPointNormal(const BXVector3& point, const BXVector3& normal)
{
    mNormal = normal;
    mD = -(normal * point);
}

bool BXPlane::IntersectSegment(const BXVector3& a, const BXVector3& b, BXVector3* out) const
{
    const BXVector3 normal = GetNormal();
    const BXVector3 direction = b - a;
    const float denominator = normal * direction;
    if (std::fabs(denominator) < kfParallelDenominator)
        return false;
    // For the plane z = 2 (normal +Z, mD -2), a segment from z = 0 to z = 4 gives 2 / 4 = 0.5.
    const float t = -(normal * (a + normal * mD)) / denominator;
    if (t < 0.0f || t > 1.0f)
        return false;
    if (out != nullptr)
        *out = a + direction * t;
    return true;
}
