/*
 * Builds the solver rows of a hinge: three hold the pivots together, two keep the axes aligned,
 * and a sixth serves the limit, the motor or both. GetNbConstraintRows measures the angle and the
 * limit error, and GetConstraintInfo relies on them, so the count must be asked for first in every
 * step. Angles and errors carry the reference sign, which is applied again when they go into a
 * row.
 */
#include "Engine/Physic/PSConstraintHinge.h"

#include <algorithm>
#include <cmath>

#include "Engine/Physic/PSConstraintInfo.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSolverConstraint.h"

namespace {

constexpr float kQuarterPi = 0.78539816f;
constexpr float kThreeQuarterPi = 2.3561945f;

// Four-quadrant arc tangent of y over x, to a few thousandths of a radian.
float FastAtan2(float y, float x)
{
    const float absY = std::fabs(y);
    float angle;
    if (x >= 0.0f) {
        // Both arguments are zero here, and the ratio below would be 0 / 0. The other branch needs
        // no such test, since x is negative there and the divisor stays positive.
        if (x + absY == 0.0f)
            return 0.0f;
        angle = kQuarterPi - kQuarterPi * (x - absY) / (x + absY);
    } else {
        angle = kThreeQuarterPi - kQuarterPi * (x + absY) / (absY - x);
    }
    return y < 0.0f ? -angle : angle;
}

} // namespace

PSConstraintHinge::PSConstraintHinge(PSRigidBody* a, const BUMatrix& frameA, bool useFrameA)
    : PSConstraint(kTypeHinge, a, WorldBody()), mFrameA(frameA), mFrameB(frameA),
      mfReferenceSign(useFrameA ? -1.0f : 1.0f), mbUseFrameA(useFrameA)
{
    const BUMatrix world = BodyWorld(a);
    // The pivot is taken to world coordinates at A's current pose, so body A has to be placed
    // before the joint is made.
    mFrameB.SetRow(3, world.RotateVector(frameA.GetRow(3)) + world.GetRow(3));
}

PSConstraintHinge::PSConstraintHinge(PSRigidBody* a, PSRigidBody* b, const BUMatrix& frameA, const BUMatrix& frameB,
                                     bool useFrameA)
    : PSConstraint(kTypeHinge, a, b), mFrameA(frameA), mFrameB(frameB), mfReferenceSign(useFrameA ? -1.0f : 1.0f),
      mbUseFrameA(useFrameA)
{
}

void PSConstraintHinge::EnableMotor(bool on, float targetVelocity, float maxImpulse)
{
    // The velocity and impulse are stored even when the motor is switched off, so that call
    // overwrites the earlier values.
    muiFlags = on ? muiFlags | kFlagMotor : muiFlags & ~kFlagMotor;
    mfMotorTargetVelocity = targetVelocity;
    mfMaxMotorImpulse = maxImpulse;
}

float PSConstraintHinge::GetHingeAngle() const
{
    const BUMatrix worldA = BodyWorld(mpBodyA);
    const BUMatrix worldB = BodyWorld(mpBodyB);
    const BUVector3 r0 = worldA.RotateVector(mFrameA.GetRow(0));
    const BUVector3 r1 = worldA.RotateVector(mFrameA.GetRow(1));
    const BUVector3 s = worldB.RotateVector(mFrameB.GetRow(1));
    // The angle is zero when B's second frame axis lies along A's second, and grows as it turns
    // towards A's first.
    return FastAtan2(s.Dot(r0), s.Dot(r1)) * mfReferenceSign;
}

unsigned PSConstraintHinge::GetNbConstraintRows()
{
    mfHingeAngle = GetHingeAngle();
    mfLimitError = 0.0f;
    muiFlags &= ~kFlagLimitReached;
    // A lower limit above the upper one means the hinge is free, so no error is measured.
    if (mfLowerLimit <= mfUpperLimit) {
        if (mfHingeAngle <= mfLowerLimit) {
            mfLimitError = mfLowerLimit - mfHingeAngle;
            muiFlags |= kFlagLimitReached;
        } else if (mfHingeAngle >= mfUpperLimit) {
            // Negative past the upper limit, positive past the lower one: with an upper limit of
            // 0.5 and an angle of 0.7 the error is -0.2.
            mfLimitError = mfUpperLimit - mfHingeAngle;
            muiFlags |= kFlagLimitReached;
        }
    }
    return (muiFlags & (kFlagLimitReached | kFlagMotor)) ? kRowCount + 1 : kRowCount;
}

void PSConstraintHinge::GetConstraintInfo(PSConstraintInfo* info)
{
    const float k = info->fps * info->erp;
    const BUMatrix worldA = BodyWorld(mpBodyA);
    const BUMatrix worldB = BodyWorld(mpBodyB);
    PSSolverConstraint* rows = info->rows;
    SetPointRows(rows, k, worldA.RotateVector(mFrameA.GetRow(3)), worldB.RotateVector(mFrameB.GetRow(3)),
                 worldA.GetRow(3), worldB.GetRow(3));

    const BUVector3 p = worldA.RotateVector(mFrameA.GetRow(0));
    const BUVector3 q = worldA.RotateVector(mFrameA.GetRow(1));
    const BUVector3 axisA = worldA.RotateVector(mFrameA.GetRow(2));
    const BUVector3 axisB = worldB.RotateVector(mFrameB.GetRow(2));
    // The cross product vanishes when the hinge axes line up. Its parts along p and q drive the
    // two rows, while rotation about the hinge axis itself stays free.
    const BUVector3 misalignment = axisA ^ axisB;
    rows[3].angularPartA = p;
    rows[3].angularPartB = -p;
    rows[3].rhs = k * misalignment.Dot(p);
    rows[4].angularPartA = q;
    rows[4].angularPartB = -q;
    rows[4].rhs = k * misalignment.Dot(q);

    // The same test as in GetNbConstraintRows, so the sixth row is written only when it was
    // counted.
    if (muiFlags & (kFlagLimitReached | kFlagMotor))
        SetLimitRow(rows[kLimitRow], axisA, k);
}

void PSConstraintHinge::SetLimitRow(PSSolverConstraint& row, const BUVector3& axis, float k) const
{
    row.angularPartA = axis;
    row.angularPartB = -axis;
    row.rhs = 0.0f;
    const bool limited = (muiFlags & kFlagLimitReached) != 0;
    // A locked joint at its limit ignores the motor. Otherwise the motor's speed is cut down as
    // the angle nears a limit.
    if ((muiFlags & kFlagMotor) && (!limited || mfLowerLimit != mfUpperLimit)) {
        row.cfm = 0.0f;
        row.rhs += GetMotorFactor(mfHingeAngle, mfLowerLimit, mfUpperLimit, mfMotorTargetVelocity, k) *
                   mfMotorTargetVelocity * mfReferenceSign;
        row.lowerLimit = -mfMaxMotorImpulse;
        row.upperLimit = mfMaxMotorImpulse;
    }
    if (!limited)
        return;
    const float error = mfLimitError * mfReferenceSign;
    const bool sideOne = error > 0.0f;
    // Adds to the motor's share, while the bounds set below replace the motor's impulse bounds.
    row.rhs += k * error;
    row.cfm = 0.0f;
    if (mfLowerLimit == mfUpperLimit) {
        row.lowerLimit = -kUnbounded;
        row.upperLimit = kUnbounded;
    } else {
        // The limit may only push back inside. For a signed error of -0.2 and k of 12 the limit
        // adds -2.4, and the impulse can't be positive.
        row.lowerLimit = sideOne ? 0.0f : -kUnbounded;
        row.upperLimit = sideOne ? kUnbounded : 0.0f;
    }
    if (mfBounce > 0.0f) {
        // Bounce applies only while the bodies still turn into the limit. With u at -2 and a
        // bounce of 0.5 on the positive side, the rhs is raised to at least 1.
        const float u = (BodyAngularVelocity(mpBodyA) - BodyAngularVelocity(mpBodyB)).Dot(axis);
        const float bounce = -mfBounce * u;
        if (sideOne && u < 0.0f)
            row.rhs = std::max(row.rhs, bounce);
        else if (!sideOne && u > 0.0f)
            row.rhs = std::min(row.rhs, bounce);
    }
    // Scales the motor's share too once a limit is reached; a row with only a motor has already
    // returned unscaled.
    row.rhs *= mfLimitFactor;
}
