/*
 * Holds what the joint types share: the island tag, the motor's slowdown near a limit, and the
 * three rows that pin two points together. The body helpers accept null and answer as for a
 * motionless body at the origin, so the derived joints need no special case for the world.
 */
#include "Engine/Physic/PSConstraint.h"

#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PSSolverConstraint.h"

PSConstraint::PSConstraint(PSConstraintType_e type, PSRigidBody* a, PSRigidBody* b)
    : mType(type), mpBodyA(a), mpBodyB(b)
{
}

uint16_t PSConstraint::GetIslandTag() const
{
    if (muiEnabled == 0 || muiActive == 0 || mpBodyA == nullptr)
        return kNoIslandTag;
    return mpBodyA->muiIslandTag;
}

float PSConstraint::GetMotorFactor(float pos, float lower, float upper, float v, float t)
{
    if (lower > upper)
        return 1.0f;
    if (lower == upper)
        return 0.0f;
    // d is the distance the motor would cover in the step. With pos 0.9, upper 1.0, v 2 and t 10,
    // d is 0.2 but only 0.1 is left, so the factor is 0.5. Past a limit, driving further out gives
    // 0 and driving back gives 1.
    const float d = v / t;
    if (d < 0.0f) {
        if (pos >= lower && pos < lower - d)
            return (lower - pos) / d;
        return pos < lower ? 0.0f : 1.0f;
    }
    if (d > 0.0f) {
        if (pos <= upper && pos > upper - d)
            return (upper - pos) / d;
        return pos > upper ? 0.0f : 1.0f;
    }
    return 0.0f;
}

PSRigidBody* PSConstraint::WorldBody()
{
    return gpPhysicMgrPtr != nullptr ? &gpPhysicMgrPtr->GetEnvBody() : nullptr;
}

BUMatrix PSConstraint::BodyWorld(const PSRigidBody* body)
{
    if (body != nullptr)
        return body->mWorld;
    BUMatrix identity;
    identity.SetIdentity();
    return identity;
}

BUVector3 PSConstraint::BodyAngularVelocity(const PSRigidBody* body)
{
    return body != nullptr ? body->mAngularVelocity : BUVector3(0.0f, 0.0f, 0.0f);
}

void PSConstraint::SetPointRows(PSSolverConstraint* rows, float k, const BUVector3& rA, const BUVector3& rB,
                                const BUVector3& posA, const BUVector3& posB)
{
    // The error points from A's point to B's. If B's lies 0.5 further along x and k is 10, row 0
    // gets a rhs of 5.
    const BUVector3 error = (rB + posB) - (rA + posA);
    const BUVector3 axes[3] = {BUVector3(1.0f, 0.0f, 0.0f), BUVector3(0.0f, 1.0f, 0.0f), BUVector3(0.0f, 0.0f, 1.0f)};
    for (int i = 0; i < 3; ++i) {
        rows[i].axis = axes[i];
        rows[i].angularPartA = rA ^ axes[i];
        rows[i].angularPartB = axes[i] ^ rB;
        rows[i].rhs = k * error.Dot(axes[i]);
    }
}
