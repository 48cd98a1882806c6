// A spline handle with the position lookup that stays inside the spline:
// distances are clamped to [0, 0.9999 L] so the end is never overrun.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class BXVector3;
struct BSplineCursor;

class BSplineHelper {
public:
    // The share of the length a lookup may reach.
    static constexpr float kfMaxShare = 0.9999f;

    explicit BSplineHelper(GameObjHandle spline) : mhSpline(spline) {}

    float GetLength() const;
    void GetPosAtDistance(float distance, BXVector3* pos, BXVector3* tangent, BSplineCursor* cursor) const;

private:
    GameObjHandle mhSpline;
};
