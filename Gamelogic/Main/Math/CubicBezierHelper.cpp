/*
 * Evaluates one cubic segment and searches it for the point nearest to a given one. The search
 * walks the curve as straight chords, projects the point onto each and turns the best projection
 * back into a parameter, so its precision depends on the number of steps.
 */
#include "Gamelogic/Main/Math/CubicBezierHelper.h"

#include "BaseUtils/Math/BUBezierInterpolate.h"
#include "Gamelogic/Main/Math/MathConstants.h"

CubicBezierHelper::CubicBezierHelper(const BXVector3& p0, const BXVector3& p1, const BXVector3& p2, const BXVector3& p3)
    : mP0(p0), mP1(p1), mP2(p2), mP3(p3)
{}

BXVector3 CubicBezierHelper::GetPos(float t) const
{
    BXVector3 result;
    BUBezierInterpolate(result, mP0, mP1, mP2, mP3, t);
    return result;
}

BXVector3 CubicBezierHelper::GetTangent(float t) const
{
    BXVector3 result;
    BUBezierInterpolateDerivate(result, mP0, mP1, mP2, mP3, t);
    return result;
}

void CubicBezierHelper::GetPosAndTangent(float t, BXVector3& pos, BXVector3& tangent) const
{
    if (t <= 0.0f) {
        pos = mP0;
        tangent = mP1 - mP0;
        return;
    }
    if (t >= 1.0f) {
        pos = mP3;
        tangent = mP3 - mP2;
        return;
    }
    const BXVector3 a = mP0 + (mP1 - mP0) * t;
    const BXVector3 b = mP1 + (mP2 - mP1) * t;
    const BXVector3 c = mP2 + (mP3 - mP2) * t;
    const BXVector3 d = a + (b - a) * t;
    const BXVector3 e = b + (c - b) * t;
    // The last subdivision edge is a third of the derivative; for control values 0, 1, 2, 3 at t =
    // 0.5, d = 1 and e = 2 give tangent 1 and position 1.5.
    tangent = e - d;
    pos = d + tangent * t;
}

float CubicBezierHelper::GetNearestPos(const BXVector3& point, unsigned int steps, BXVector3& pos, float& t,
                                       float tStart, float tEnd) const
{
    // With no steps this value stays, so the result is the curve's start whatever tStart is.
    float bestT = 0.0f;
    if (steps > 0) {
        const float h = (tEnd - tStart) / static_cast<float>(steps);
        BXVector3 previous = GetPos(tStart);
        float bestSquared = skfMaxFloat;
        for (unsigned int i = 1; i <= steps; ++i) {
            float ti = tStart + static_cast<float>(i) * h;
            if (ti > 1.0f)
                ti = 1.0f;
            const BXVector3 current = GetPos(ti);
            const BXVector3 chord = current - previous;
            const float chordSquared = chord.SquaredLength();
            // A chord of no length (coincident points) projects onto its start.
            float u = chordSquared > 0.0f ? ((point - previous) * chord) / chordSquared : 0.0f;
            if (u > 1.0f)
                u = 1.0f;
            else if (u < 0.0f)
                u = 0.0f;
            const BXVector3 q = previous + chord * u;
            const float squared = (q - point).SquaredLength();
            if (squared < bestSquared) {
                bestSquared = squared;
                // Steps back from the chord's end: ti = 0.5, h = 0.25 and u = 0.4 give 0.5 - 0.6 *
                // 0.25 = 0.35.
                bestT = ti - (1.0f - u) * h;
            }
            previous = current;
        }
    }
    t = bestT;
    pos = GetPos(t);
    // Measured to the curve itself, not to the winning chord; pos is written first, so point must
    // not refer to it.
    return (pos - point).Length();
}
