/*
 * Asks the spline API for lengths and positions, treating a missing API or handle as a spline of
 * length 0. The length is fetched anew for each position lookup.
 */
#include "Gamelogic/Common/Helper/BSplineHelper.h"

#include <algorithm>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Gamelogic/Main/Math/BXVector3.h"

float BSplineHelper::GetLength() const
{
    if (gpAPIBSpline == nullptr || mhSpline == kNoGameObjHandle)
        return 0.0f;
    return gpAPIBSpline->GetLength(mhSpline, nullptr);
}

void BSplineHelper::GetPosAtDistance(float distance, BXVector3* pos, BXVector3* tangent, BSplineCursor* cursor) const
{
    // The outputs and the cursor stay as the caller left them.
    if (gpAPIBSpline == nullptr || mhSpline == kNoGameObjHandle)
        return;
    // With a length of 200 the limit is 199.98: a distance of 250 becomes 199.98 and -5 becomes 0.
    const float clamped = std::clamp(distance, 0.0f, kfMaxShare * GetLength());
    BUVector3 position;
    BUVector3 direction;
    gpAPIBSpline->GetPosAtDistance(mhSpline, nullptr, clamped, &position, &direction, cursor);
    if (pos != nullptr)
        *pos = position;
    if (tangent != nullptr)
        *tangent = direction;
}
