/*
 * Sets up planes with a unit normal.
 */
#include "BaseUtils/Math/BUPlane.h"

void BUPlane::FromPointNormal(const BUVector3& point, const BUVector3& normal)
{
    mNormal = normal;
    mNormal.SetLength(1.0f);
    mD = -mNormal.Dot(point);
}

void BUPlane::Normalize()
{
    const float length = mNormal.Length();
    mNormal = BUVector3(mNormal.x / length, mNormal.y / length, mNormal.z / length);
    // Normal (0, 2, 0) with d -6 becomes (0, 1, 0) with -3: still y = 3.
    mD /= length;
}
