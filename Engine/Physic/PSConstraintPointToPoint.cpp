/*
 * Builds ball joints from one pivot per body, each in its body's own frame, and turns both into
 * world-space arms when the rows are filled.
 */
#include "Engine/Physic/PSConstraintPointToPoint.h"

#include "Engine/Physic/PSConstraintInfo.h"
#include "Engine/Physic/PSRigidBody.h"

PSConstraintPointToPoint::PSConstraintPointToPoint(PSRigidBody* a, const BUVector3& pivotA)
    : PSConstraint(kTypePointToPoint, a, WorldBody()), mPivotA(pivotA)
{
    const BUMatrix world = BodyWorld(a);
    // Rotated, then shifted by A's origin: pivot (1,0,0) on an unrotated body at (5,0,0) pins
    // (6,0,0).
    mPivotB = world.RotateVector(pivotA) + world.GetRow(3);
}

PSConstraintPointToPoint::PSConstraintPointToPoint(PSRigidBody* a, PSRigidBody* b, const BUVector3& pivotA,
                                                   const BUVector3& pivotB)
    : PSConstraint(kTypePointToPoint, a, b), mPivotA(pivotA), mPivotB(pivotB)
{
}

void PSConstraintPointToPoint::GetConstraintInfo(PSConstraintInfo* info)
{
    const BUMatrix worldA = BodyWorld(mpBodyA);
    const BUMatrix worldB = BodyWorld(mpBodyB);
    // The arms are only rotated; the body origins go in separately.
    SetPointRows(info->rows, info->fps * info->erp, worldA.RotateVector(mPivotA), worldB.RotateVector(mPivotB),
                 worldA.GetRow(3), worldB.GetRow(3));
}
