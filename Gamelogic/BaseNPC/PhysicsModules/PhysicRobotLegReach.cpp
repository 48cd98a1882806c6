/*
 * Sorts a foot position into reachable, near a limit or out of reach, and pulls a position back
 * towards the allowed region. SetCone and SetReach come first, as both queries work from the sines
 * and limits they store.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotLegReach.h"

#include <algorithm>
#include <cmath>

#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// The part of the cone, and of the reach range from either end, that counts
// as near its border.
constexpr float kfConeNearRatio = 0.8f;
constexpr float kfReachNearRatio = 0.1f;

BXVector3 WithoutAxis(const BXVector3& v, const BXVector3& axis)
{
    // Needs a unit axis. The normalized rest, dotted with the other side axis, gives the sine of
    // the angle from the hip's forward axis.
    BXVector3 rest = v - axis * (v * axis);
    rest.Normalize();
    return rest;
}

} // namespace

void PhysicRobotLegReach::SetCone(float angleADeg, float angleBDeg)
{
    mfConeA = angleADeg * skfDegToRad;
    mfSinA = std::sin(mfConeA);
    mfSinNearA = std::sin(mfConeA * kfConeNearRatio);
    mfConeB = angleBDeg * skfDegToRad;
    mfSinB = std::sin(mfConeB);
    mfSinNearB = std::sin(mfConeB * kfConeNearRatio);
}

void PhysicRobotLegReach::SetReach(float minReach, float maxReach)
{
    mfMinReach = minReach;
    mfMaxReach = maxReach;
    mfRange = maxReach - minReach;
}

PhysicRobotLegReach::PosStatus_e PhysicRobotLegReach::GetPosStatus(const BXMatrix4& hip,
                                                                   const BXVector3& position) const
{
    const BXVector3 d = position - hip.GetTranslation();
    const float r2 = d.SquaredLength();
    if (mfMinReach * mfMinReach > r2)
        return POS_TOO_CLOSE;
    if (mfMaxReach * mfMaxReach < r2)
        return POS_TOO_FAR;
    const BXVector3 xAxis = hip.GetRow(0);
    const BXVector3 yAxis = hip.GetRow(1);
    // Must precede the sine tests: 150 degrees has the same sine as 30, so a foot behind the hip
    // could pass them.
    if (d * hip.GetRow(2) < 0.0f)
        return POS_OUTSIDE_CONE;
    const float a = std::fabs(WithoutAxis(d, xAxis) * yAxis);
    if (a > mfSinA)
        return POS_OUTSIDE_CONE;
    const float b = std::fabs(WithoutAxis(d, yAxis) * xAxis);
    if (b > mfSinB)
        return POS_OUTSIDE_CONE;
    if (a > mfSinNearA || b > mfSinNearB)
        return POS_NEAR_CONE_BORDER;
    // With reach 1 to 3 the range is 2 and each band 0.2, so POS_OK needs a distance from 1.2 to
    // 2.8.
    const float nearMin = mfMinReach + kfReachNearRatio * mfRange;
    const float nearMax = mfMaxReach - kfReachNearRatio * mfRange;
    if (r2 < nearMin * nearMin || r2 > nearMax * nearMax)
        return POS_NEAR_REACH_LIMIT;
    return POS_OK;
}

void PhysicRobotLegReach::KeepPosInAnchorConstraint(const BXMatrix4& hip, BXVector3& position) const
{
    const BXVector3 origin = hip.GetTranslation();
    BXVector3 n = position - origin;
    const float length = n.Length();
    // A position on the hip has no direction to scale, so it stays unchanged even when the minimum
    // reach is above zero.
    if (length <= skfLengthEpsilon)
        return;
    n = n * (1.0f / length);
    const float r = std::clamp(length, mfMinReach, mfMaxReach);
    const float a = std::clamp(n * hip.GetRow(0), -mfSinB, mfSinB);
    const float b = std::clamp(n * hip.GetRow(1), -mfSinA, mfSinA);
    // Rebuilds the forward part so the direction keeps unit length, and mirrors a position behind
    // the hip to the front. With mfSinB 0.5, (0.8, 0, -0.6) becomes (0.5, 0, 0.866). The max keeps
    // the root's argument from going negative.
    const float front = std::sqrt(std::max(1.0f - a * a - b * b, 0.0f));
    position = origin + hip.GetRow(0) * (a * r) + hip.GetRow(1) * (b * r) + hip.GetRow(2) * (front * r);
}
