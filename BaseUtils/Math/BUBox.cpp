/*
 * Derives centre and half extents from two corners: 2 and 6 give centre 4, half extent 2.
 */
#include "BaseUtils/Math/BUBox.h"

void BUBox::FromMinMax(const BUVector3& min, const BUVector3& max)
{
    mHalfExtents = (max - min) * 0.5f;
    mCenter = min + mHalfExtents;
}
