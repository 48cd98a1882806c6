/*
 * Measures how far A's joint frame has swung and twisted relative to B's and turns each exceeded
 * limit into a solver row. GetNbConstraintRows must run before GetConstraintInfo in every step: it
 * sets the flags, errors and world axes that the second call reads. Both work from the same two
 * flags, so the rows filled match the rows counted.
 */
#include "Engine/Physic/PSConstraintCone.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/Physic/PSConstraintInfo.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSolverConstraint.h"

namespace {

// 2^-23: angles and axis components below it count as none.
constexpr float kAngleEpsilon = 1.1920929e-07f;

BUQuaternion Conjugate(const BUQuaternion& q)
{
    return BUQuaternion(-q.x, -q.y, -q.z, q.w);
}

BUQuaternion Normalised(const BUQuaternion& q)
{
    const float length = std::sqrt(q.Dot(q));
    // A zero quaternion becomes the identity, which avoids a division by zero.
    if (length == 0.0f)
        return BUQuaternion(0.0f, 0.0f, 0.0f, 1.0f);
    const float k = 1.0f / length;
    return BUQuaternion(q.x * k, q.y * k, q.z * k, q.w * k);
}

float RotationAngle(const BUQuaternion& q)
{
    // Rounding can push w just past 1, where acos would return NaN. The result runs from 0 to two
    // pi and exceeds pi when w is negative.
    return 2.0f * std::acos(std::clamp(q.w, -1.0f, 1.0f));
}

BUVector3 Rotated(const BUQuaternion& q, const BUVector3& v)
{
    BUVector3 out;
    q.Rotate(out, v);
    return out;
}

} // namespace

PSConstraintCone::PSConstraintCone(PSRigidBody* a, PSRigidBody* b, const BUMatrix& frameA, const BUMatrix& frameB)
    : PSConstraint(kTypeCone, a, b != nullptr ? b : WorldBody()), mFrameA(frameA), mFrameB(frameB)
{
}

BUQuaternion PSConstraintCone::FrameRotation(const PSRigidBody* body, const BUMatrix& frame)
{
    BUMatrix world;
    frame.Multiply(world, BodyWorld(body));
    BUQuaternion q;
    world.ToQuat(q);
    return Normalised(q);
}

void PSConstraintCone::CalculateAngleInfo()
{
    mbSolveSwingLimit = false;
    mbSolveTwistLimit = false;
    mfSwingError = 0.0f;
    mfTwistError = 0.0f;
    const BUQuaternion qA = FrameRotation(mpBodyA, mFrameA);
    const BUQuaternion qB = FrameRotation(mpBodyB, mFrameB);
    // A's frame as seen from B's. The swing and twist axes derived from it are therefore in B's
    // frame and need qB to become world axes.
    const BUQuaternion q = Conjugate(qB) * qA;
    const BUVector3 twistAxis(1.0f, 0.0f, 0.0f);
    BUVector3 turned = Rotated(q, twistAxis);
    turned.SetLength(1.0f);
    const BUQuaternion swing = Normalised(BUQuaternion::ShortestArcQuat(twistAxis, turned));
    // The swing is the shortest turn that carries the x axis to its new direction; undoing it
    // leaves just the turn about x.
    const BUQuaternion twist = Normalised(Conjugate(swing) * q);
    // One span below the threshold is enough to switch off the whole swing limit.
    if (mfSwingSpan1 >= mfFixThreshold && mfSwingSpan2 >= mfFixThreshold)
        ComputeConeLimitInfo(swing, qB);
    if (mfTwistSpan >= 0.0f)
        ComputeTwistLimitInfo(twist, qB);
    else
        mfTwistAngle = 0.0f;
}

void PSConstraintCone::ComputeConeLimitInfo(const BUQuaternion& swing, const BUQuaternion& frameB)
{
    const float angle = RotationAngle(swing);
    float allowed = 0.0f;
    BUVector3 axis(swing.x, swing.y, swing.z);
    if (angle > kAngleEpsilon) {
        axis.SetLength(1.0f);
        allowed = mfSwingSpan1;
        if (std::fabs(axis.y) > kAngleEpsilon) {
            // Radius of the ellipse in the direction of the swing axis. An axis along y gives
            // span2 and one along z gives span1. With spans 0.5 and 1.0 and y equal to z, t is 1
            // and the allowed angle is sqrt(2 / 5), about 0.63.
            const float t = axis.z * axis.z / (axis.y * axis.y);
            allowed = std::sqrt((1.0f + t) / (t / (mfSwingSpan1 * mfSwingSpan1) + 1.0f / (mfSwingSpan2 * mfSwingSpan2)));
        }
    }
    if (angle <= allowed * mfLimitSoftness)
        return;
    mbSolveSwingLimit = true;
    mfSwingError = angle - allowed * mfLimitSoftness;
    if (std::fabs(axis.y) > kAngleEpsilon) {
        // Unequal spans tilt the axis towards the direction with the narrower span; equal spans
        // leave it unchanged.
        axis.z *= mfSwingSpan2 / mfSwingSpan1;
        axis.SetLength(1.0f);
    }
    // Negated so that a positive rhs turns A back into the cone.
    mSwingAxis = Rotated(frameB, -axis);
}

void PSConstraintCone::ComputeTwistLimitInfo(const BUQuaternion& twist, const BUQuaternion& frameB)
{
    BUQuaternion shortest = twist;
    mfTwistAngle = RotationAngle(shortest);
    // A quaternion and its negative are the same rotation, so the shorter way round is taken: 300
    // degrees one way becomes 60 the other.
    if (mfTwistAngle > BUMath::kPi) {
        shortest = BUQuaternion(-twist.x, -twist.y, -twist.z, -twist.w);
        mfTwistAngle = RotationAngle(shortest);
    }
    BUVector3 axis(shortest.x, shortest.y, shortest.z);
    if (mfTwistAngle > kAngleEpsilon)
        axis.SetLength(1.0f);
    if (mfTwistAngle <= mfTwistSpan * mfLimitSoftness)
        return;
    mbSolveTwistLimit = true;
    mfTwistError = mfTwistAngle - mfTwistSpan * mfLimitSoftness;
    mTwistAxis = Rotated(frameB, -axis);
}

unsigned PSConstraintCone::GetNbConstraintRows()
{
    CalculateAngleInfo();
    return kPointRowCount + (mbSolveSwingLimit ? 1 : 0) + (mbSolveTwistLimit ? 1 : 0);
}

void PSConstraintCone::GetConstraintInfo(PSConstraintInfo* info)
{
    const BUMatrix worldA = BodyWorld(mpBodyA);
    const BUMatrix worldB = BodyWorld(mpBodyB);
    PSSolverConstraint* rows = info->rows;
    SetPointRows(rows, info->fps * info->erp, worldA.RotateVector(mFrameA.GetRow(3)),
                 worldB.RotateVector(mFrameB.GetRow(3)), worldA.GetRow(3), worldB.GetRow(3));
    for (unsigned i = 0; i < kPointRowCount; ++i) {
        rows[i].lowerLimit = -kUnbounded;
        rows[i].upperLimit = kUnbounded;
    }
    unsigned row = kPointRowCount;
    // Limit rows are corrected at the joint's own bias factor, not at the erp of the point rows.
    // At 60 fps with a bias of 0.3, an error of 0.1 gives a rhs of 1.8.
    const float scale = info->fps * mfBiasFactor;
    if (mbSolveSwingLimit) {
        SetLimitRow(rows[row], mSwingAxis, scale * mfSwingError);
        // The row can only push back towards the cone, never pull A outwards.
        rows[row].lowerLimit = 0.0f;
        rows[row].upperLimit = kUnbounded;
        ++row;
    }
    if (mbSolveTwistLimit) {
        PSSolverConstraint& twistRow = rows[row];
        SetLimitRow(twistRow, mTwistAxis, scale * mfTwistError);
        twistRow.lowerLimit = -kUnbounded;
        twistRow.upperLimit = kUnbounded;
        // A span of zero keeps the row unbounded both ways, which locks the twist instead of
        // limiting it.
        if (mfTwistSpan > 0.0f) {
            if (mfTwistError > 0.0f)
                twistRow.lowerLimit = 0.0f;
            else
                twistRow.upperLimit = 0.0f;
        }
    }
}

void PSConstraintCone::SetLimitRow(PSSolverConstraint& row, const BUVector3& axis, float rhs) const
{
    const float relaxation = mfRelaxationFactor * mfRelaxationFactor;
    // The factor enters squared and scales only the angular parts, not the rhs; at 1 the axis is
    // used as it is.
    row.angularPartA = axis * relaxation;
    row.angularPartB = -(axis * relaxation);
    row.rhs = rhs;
    row.cfm = 0.0f;
}
