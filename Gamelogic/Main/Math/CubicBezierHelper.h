#pragma once

#include "Gamelogic/Main/Math/BXVector3.h"

// One cubic Bezier segment through four control points.
class CubicBezierHelper {
public:
    CubicBezierHelper() = default;
    CubicBezierHelper(const BXVector3& p0, const BXVector3& p1, const BXVector3& p2, const BXVector3& p3);

    // t is not clamped.
    BXVector3 GetPos(float t) const;
    // The derivative B'(t), not normalised.
    BXVector3 GetTangent(float t) const;
    // Position and B'(t)/3 by subdivision; t at or beyond the ends gives
    // the end point and the end control edge.
    void GetPosAndTangent(float t, BXVector3& pos, BXVector3& tangent) const;
    // The curve point nearest to point, searched over steps chords between
    // tStart and tEnd: returns its distance, with its position and t.
    float GetNearestPos(const BXVector3& point, unsigned int steps, BXVector3& pos, float& t, float tStart,
                        float tEnd) const;

    BXVector3 mP0;
    BXVector3 mP1;
    BXVector3 mP2;
    BXVector3 mP3;
};
