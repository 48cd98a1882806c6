/*
 * Grows a box in place by points, boxes and spheres, and tests it against a sphere through the
 * per-axis gaps that Excess returns.
 */
#include "BaseUtils/Math/BUAABB.h"

#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUSphere.h"

namespace {

// Expects min <= max: a value below min cannot then also exceed max, so one branch is enough.
void InsertCoordinate(float value, float& min, float& max)
{
    if (value < min)
        min = value;
    else if (value > max)
        max = value;
}

// Distance from value to [min, max], 0 inside.
float Excess(float value, float min, float max)
{
    if (value < min)
        return min - value;
    if (value > max)
        return value - max;
    return 0.0f;
}

} // namespace

void BUAABB::InsertPoint(const BUVector3& p)
{
    InsertCoordinate(p.x, mMin.x, mMax.x);
    InsertCoordinate(p.y, mMin.y, mMax.y);
    InsertCoordinate(p.z, mMin.z, mMax.z);
}

void BUAABB::Include(const BUBox& box)
{
    mMin.Min(box.mCenter - box.mHalfExtents);
    mMax.Max(box.mCenter + box.mHalfExtents);
}

void BUAABB::Include(const BUSphere& sphere)
{
    const BUVector3 radius(sphere.mRadius, sphere.mRadius, sphere.mRadius);
    mMin.Min(sphere.mCenter - radius);
    mMax.Max(sphere.mCenter + radius);
}

bool BUAABB::IntersectWithSphere(const BUSphere& sphere) const
{
    const BUVector3& c = sphere.mCenter;
    const float dx = Excess(c.x, mMin.x, mMax.x);
    const float dy = Excess(c.y, mMin.y, mMax.y);
    const float dz = Excess(c.z, mMin.z, mMax.z);
    // Comparing squares avoids a square root. Gaps of 3, 4 and 0 give 25, so a radius of 5 just
    // touches.
    return dx * dx + dy * dy + dz * dz <= sphere.mRadius * sphere.mRadius;
}
