/*
 * Changes the collision world's lists one element at a time and owns the constraint solver. The
 * functions that remove something mid-frame keep later stages of that frame from reaching it. Init
 * has to succeed before GetSolver returns a solver.
 */
#include "Engine/Physic/PSCollisionWorldBC.h"

#include <new>

#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSConstraint.h"
#include "Engine/Physic/PSConstraintSolver.h"

void PSCollisionWorldBC::RemovePhysicFromCurrentArray(PSCollidable* collidable)
{
    PSArraySwapRemove(mFrameCollidables, collidable);
    // Entries are blanked, not removed, so the indices of a running sweep stay valid. The loop
    // doesn't stop at the first match because a group has one entry per primitive.
    for (unsigned i = 0; i < mKeyCandidates.GetCount(); ++i) {
        if (mKeyCandidates[i].collidable == collidable)
            mKeyCandidates[i].body = nullptr;
    }
}

void PSCollisionWorldBC::RemoveSoftBodyFromCurrentArrays(PSSoftBody* body)
{
    PSArraySwapRemove(mActiveSoftBodies, body);
    PSArraySwapRemove(mQuickSoftBodies, body);
}

void PSCollisionWorldBC::QueueReleasePhysicPrims(GameObjHandle object)
{
    PSArrayAppend(mReleaseQueue, object);
}

PSCollisionWorldBC::~PSCollisionWorldBC()
{
    delete mpSolver;
}

bool PSCollisionWorldBC::Init()
{
    if (mpSolver == nullptr)
        mpSolver = new (std::nothrow) PSConstraintSolver;
    return mpSolver != nullptr;
}

bool PSCollisionWorldBC::AddConstraint(PSConstraint* constraint)
{
    if (constraint != nullptr)
        constraint->muiWorldOrder = muiConstraintsAdded++;
    return PSArrayAppend(mConstraints, constraint);
}

bool PSCollisionWorldBC::RemoveConstraint(PSConstraint* constraint)
{
    return PSArraySwapRemove(mConstraints, constraint);
}
