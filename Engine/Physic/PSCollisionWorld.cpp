#include "Engine/Physic/PSCollisionWorld.h"

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"

namespace {

constexpr uint16_t kIslandTagMask = 0xffff;

// Frozen or excluded collidables sit the frame out.
constexpr uint32_t kEntityNotStepped = PSCollidable::kEntityDeactivated | PSCollidable::kEntityExcluded;

} // namespace

void PSCollisionWorld::SetupInternalArrays()
{
    BUScopedLock lock(mWorldLock);
    mFrameCollidables.SetCount(0);
    for (unsigned i = 0; i < mRegistered.GetCount(); ++i) {
        PSCollidable* collidable = mRegistered[i];
        collidable->SetIslandTag(PSCollidable::kNoIslandTag);
        if (collidable->GetEntityFlags() & kEntityNotStepped)
            continue;
        PSArrayAppend(mFrameCollidables, collidable);
    }
}

void PSCollisionWorld::FreeInternalArrays(bool)
{
    mFrameCollidables.SetCount(0);
}

float PSCollisionWorld::StepFactor(const PSCollidable& collidable) const
{
    const float scale = (collidable.GetPhysicFlags() & kPhysicOwnTimeFactor) ? 1.0f : mfTimeScale;
    return collidable.GetTimeFactor() * scale;
}

void PSCollisionWorld::PreCollisionStage(float step)
{
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        PSCollidable* collidable = mFrameCollidables[i];
        collidable->SetIslandTag(static_cast<uint16_t>(i & kIslandTagMask));
        const float k = StepFactor(*collidable);
        collidable->ApplyAndIntegrateForces(step, k);
        collidable->AdjustVelocitiesFromTimescale(k);
        BUVector3 min;
        BUVector3 max;
        if (collidable->IsActive() && mpBroadPhase != nullptr && collidable->GetAabb(min, max))
            mpBroadPhase->UpdateAabb(collidable->GetBroadPhaseHandle(), min, max);
    }
}

void PSCollisionWorld::PostCollisionStage(float step)
{
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        PSCollidable* collidable = mFrameCollidables[i];
        collidable->ResetForces();
        const float k = StepFactor(*collidable);
        collidable->UpdateActivationState(step, k);
        if (collidable->IsActive())
            collidable->UpdateTransform(step);
        collidable->ResetVelocitiesFromTimescale(k);
        collidable->ResetMovedPrimitives();
    }
}

void PSCollisionWorld::UpdateSingleStep(float step)
{
    if (mFrameCollidables.GetCount() == 0)
        return;
    PreCollisionStage(step);
    muiPhysicFlags |= kFlagBuildingIslands;
    if (mpNarrowPhase != nullptr)
        mpNarrowPhase->DoObjCollisionDetection(this);
    muiAddedCollisionBits = 0;
    muiPhysicFlags &= ~kStepClearedFlags;
    PostCollisionStage(step);
}

void PSCollisionWorld::EndOfPhysicData()
{
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i)
        mFrameCollidables[i]->StoreEndOfPhysicData();
}
