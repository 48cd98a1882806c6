/*
 * Finds the nearest point by clamping the projection to the segment's ends.
 */
#include "BaseUtils/Math/BUVector3.h"

#include <cmath>

void BUVector3::ProjectClamped(const BUVector3& start, const BUVector3& segment)
{
    const float segmentSq = segment.LengthSq();
    // A zero-length segment is its start point.
    if (segmentSq == 0.0f) {
        *this = start;
        return;
    }
    // Start 0, segment (4, 0, 0) and point (6, 1, 0) give 24 / 16 = 1.5, clamped to 1.
    float t = (*this - start).Dot(segment) / segmentSq;
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    *this = start + segment * t;
}
