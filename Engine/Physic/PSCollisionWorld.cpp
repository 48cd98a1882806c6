/*
 * Chooses the registered collidables that take part in a frame and advances them step by step.
 * SetupInternalArrays fills the frame list, UpdateSingleStep then works on it, and
 * FreeInternalArrays empties it. Within a step, forces are integrated first, contacts are found
 * next, islands are built from them, awake islands are solved, and only then are transforms
 * updated. A collidable's index in the frame list becomes its island tag, so the list must keep
 * its order during a step.
 */
#include "Engine/Physic/PSCollisionWorld.h"

#include <cfloat>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Physic/PSArrayUtils.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSBroadPhaseMgr.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSConstraint.h"
#include "Engine/Physic/PSConstraintSolver.h"
#include "Engine/Physic/PSNarrowPhaseMgrBC.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSPrimGroup.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSRigidBodyGO.h"

namespace {

constexpr uint16_t kIslandTagMask = 0xffff;
// Masked with these bits, a live owner's flags equal kFlagsFullyActive exactly: all active bits
// set and neither pause bit.
constexpr uint32_t kOwnerLiveMask =
    GOGameObj::kFlagsFullyActive | GOGameObj::kFlagPaused | GOGameObj::kFlagPackagePaused;

// A sleeping body of a 3D object lying beyond both freeze distances of every
// camera (no clip entry: no camera sees it).
bool StaysFrozenFar(const PSCollidable& collidable, GOGameObj& owner)
{
    if (owner.type != GAMEOBJ_3DOBJ || collidable.GetActivationState() != PSBody::kStateSleeping)
        return false;
    // Without a clip entry both distances stay at FLT_MAX, so ordinary freeze distances count as
    // exceeded.
    float nearestVisible = FLT_MAX;
    float nearest = FLT_MAX;
    const GRClippableObjSphere* sphere = owner.GetOwnClipSphere();
    if (const GRClipEntrySphereObj* entry = sphere != nullptr ? sphere->GetEntry() : nullptr) {
        nearestVisible = entry->mfNearestVisibleDistance;
        nearest = entry->mfNearestDistance;
    }
    // Both tests must hold. Freeze distances of 50 (visible) and 80 against nearest distances of
    // 60 and 70 give 50 < 60 but not 80 < 70, so the body is not kept frozen.
    return collidable.GetVisibleFreezeDistance() < nearestVisible && collidable.GetFreezeDistance() < nearest;
}

} // namespace

bool PSCollisionWorld::OwnerIsLive(const GOGameObj& owner)
{
    return ((owner.flags & ~GOGameObj::kFlagPhysicsFrozen) & kOwnerLiveMask) == GOGameObj::kFlagsFullyActive;
}

void PSCollisionWorld::ReleaseQueuedPhysicPrims()
{
    for (unsigned i = 0; i < mReleaseQueue.GetCount(); ++i) {
        if (GOGameObj* object = PSRequestUtils::ResolveRequester(mReleaseQueue[i]))
            object->ReleasePhysicPrims(true);
    }
    mReleaseQueue.SetCount(0);
}

// Though const, this rewrites the owner's flags on every path that has an owner. A false result
// does not mean frozen: an owner that is not live, or a collidable in the outside state, is left
// out with the frozen bit cleared.
bool PSCollisionWorld::JoinsFrame(const PSCollidable& collidable) const
{
    GOGameObj* owner = collidable.GetOwner();
    if (owner == nullptr)
        return true;
    // The frozen bit is taken out first, so each exit below decides it afresh and last frame's
    // value cannot linger.
    const uint32_t flags = owner->flags & ~GOGameObj::kFlagPhysicsFrozen;
    // The world's pause holds only owners marked as pausable; others keep being stepped.
    const bool paused = owner->physicsPausable != 0 && (muiPhysicFlags & kFlagPause) != 0;
    if (paused || (collidable.GetEntityFlags() & PSCollidable::kEntityDeactivated)) {
        owner->SetFlags(flags | GOGameObj::kFlagPhysicsFrozen);
        return false;
    }
    const bool live = (flags & kOwnerLiveMask) == GOGameObj::kFlagsFullyActive;
    if (!live || collidable.GetActivationState() == PSBody::kStateOutside) {
        owner->SetFlags(flags);
        return false;
    }
    if (StaysFrozenFar(collidable, *owner)) {
        owner->SetFlags(flags | GOGameObj::kFlagPhysicsFrozen);
        return false;
    }
    owner->SetFlags(flags);
    return true;
}

void PSCollisionWorld::SetupInternalArrays()
{
    mFrameCollidables.SetCount(0);
    mFlag8Bodies.SetCount(0);
    // Before the lock: releasing takes groups out of the registered list.
    ReleaseQueuedPhysicPrims();
    GatherSoftBodies();
    // Must be empty before ChooseForFrame adds this frame's candidates.
    mKeyCandidates.SetCount(0);
    {
        BUScopedLock lock(mWorldLock);
        for (unsigned i = 0; i < mRegistered.GetCount(); ++i)
            ChooseForFrame(*mRegistered[i]);
    }
    // Runs once the walk is complete and the world lock has been released.
    RunKeyPhysicsSweeps(true);
}

void PSCollisionWorld::ChooseForFrame(PSCollidable& collidable)
{
    // Reset before any early return, so a collidable left out of the frame carries no tag or
    // solver id from an earlier one.
    collidable.SetIslandTag(PSCollidable::kNoIslandTag);
    collidable.SetSolverBodyId(PSBody::kNoSolverBody);
    // Copied before the no-key-physics bits are removed, so a bit set earlier still holds off the
    // sweep this time and is gone the next.
    const uint32_t physicFlags = collidable.GetPhysicFlags();
    collidable.RemovePhysicFlags(PSRigidBody::kPhysicNoKeyPhysicsFrame);
    if (collidable.GetEntityFlags() & PSCollidable::kEntityExcluded)
        return;
    if (!JoinsFrame(collidable))
        return;
    PSArrayAppend(mFrameCollidables, &collidable);
    collidable.RemoveFlagsSafe(PSRigidBody::kPhysicNoKeyPhysicsStep);
    const uint8_t state = collidable.GetActivationState();
    PSRigidBodyGO* body = collidable.GetRigidBodyGO();
    // The state test matters for collidables without an owner, which JoinsFrame admits even when
    // they are outside.
    if (body != nullptr && (physicFlags & PSRigidBody::kPhysicImposesDepth) && state != PSBody::kStateOutside)
        PSArrayAppend(mFlag8Bodies, body);
    const uint32_t noSweep = PSRigidBody::kPhysicNoKeyPhysicsFrame | PSRigidBody::kPhysicNoKeyPhysicsStep;
    if (!(physicFlags & noSweep) && state != PSBody::kStateSleeping && state != PSBody::kStateOutside)
        GatherKeyCandidates(collidable, true);
}

void PSCollisionWorld::FreeInternalArrays(bool)
{
    mFrameCollidables.SetCount(0);
    mFlag8Bodies.SetCount(0);
    mActiveSoftBodies.SetCount(0);
    mQuickSoftBodies.SetCount(0);
}

// With a time factor of 0.5 and a world scale of 0.5 the result is 0.25; with kPhysicOwnTimeFactor
// set it stays 0.5.
float PSCollisionWorld::StepFactor(const PSCollidable& collidable) const
{
    const float scale = (collidable.GetPhysicFlags() & kPhysicOwnTimeFactor) ? 1.0f : mfTimeScale;
    return collidable.GetTimeFactor() * scale;
}

void PSCollisionWorld::PreCollisionStep(PSCollidable& collidable, unsigned index, float step)
{
    // This copy keeps the out-of-date bits for the box test further down, after the live flags
    // have been cleared.
    const uint32_t physicFlags = collidable.GetPhysicFlags();
    if ((muiPhysicFlags & (kFlagMaterialLost | kFlagMaterialGained)) &&
        (collidable.GetEntityFlags() & PSCollidable::kEntityNotifyMapChange))
        collidable.CollisionMapHasChanged(muiPhysicFlags, muiAddedCollisionBits);
    if (physicFlags & PSRigidBody::kPhysicPrimsOutOfDate) {
        collidable.PrecalcData();
        collidable.RemoveFlagsSafe(PSRigidBody::kPhysicPrimsOutOfDate);
    }
    // Taken before forces are integrated, so it records where the step began.
    collidable.StoreInitPosition();
    if (collidable.GetKind() == PSCollidable::kKindPrimGroup)
        static_cast<PSPrimGroup&>(collidable).HandleRagdollDeformation();
    // Clears the previous step's result before the narrow phase finds new environment contacts.
    collidable.ResetEnvDeepestCollision();
    collidable.RemoveFlagsSafe(PSRigidBody::kPhysicClearedEachStep);
    if (collidable.HasActivePreModule())
        collidable.PreCollisionUpdate(step);
    collidable.SetIslandTag(static_cast<uint16_t>(index & kIslandTagMask));
    collidable.SetSolverBodyId(PSBody::kNoSolverBody);
    const float k = StepFactor(collidable);
    collidable.ApplyAndIntegrateForces(step, k);
    // PostCollisionStage undoes this through ResetVelocitiesFromTimescale, so the two calls must
    // stay paired around the solver.
    collidable.AdjustVelocitiesFromTimescale(k);
    const bool boxDirty = (physicFlags & (PSRigidBody::kPhysicPrimsOutOfDate | PSRigidBody::kPhysicBoxOutOfDate)) != 0;
    // An inactive collidable keeps its broad-phase box unless its primitives or box were marked
    // out of date.
    if (!collidable.IsActive() && !boxDirty)
        return;
    collidable.RemoveFlagsSafe(PSRigidBody::kPhysicBoxOutOfDate);
    BUVector3 min;
    BUVector3 max;
    if (mpBroadPhase != nullptr && collidable.GetBroadPhaseBox(min, max))
        mpBroadPhase->UpdateAabb(collidable.GetBroadPhaseHandle(), min, max);
    collidable.RemoveBodyFlags(PSBody::kBodyFlagMoved);
}

// A collidable unregistered by a handler during the step keeps its place in
// the frame list but has no handle or manifolds any more: it is passed over.
void PSCollisionWorld::PreCollisionStage(float step)
{
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        PSCollidable* collidable = mFrameCollidables[i];
        if (collidable->IsRegistered())
            PreCollisionStep(*collidable, i, step);
    }
}

void PSCollisionWorld::PostCollisionStage(float step)
{
    mKeyCandidates.SetCount(0);
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        PSCollidable* collidable = mFrameCollidables[i];
        if (!collidable->IsRegistered())
            continue;
        collidable->ResetForces();
        if (collidable->HasActivePostModule())
            collidable->PostCollisionUpdate(step);
        const float k = StepFactor(*collidable);
        // The state is updated first, so the IsActive tests below see the new one: a collidable
        // that falls asleep here gets no new transform and no key-physics sweep.
        collidable->UpdateActivationState(step, k);
        if (collidable->IsActive())
            collidable->UpdateTransform(step);
        collidable->ResetVelocitiesFromTimescale(k);
        collidable->ResetMovedPrimitives();
        if (collidable->HasActiveFinalModule())
            collidable->FinalCollisionUpdate(step);
        if (collidable->IsActive())
            GatherKeyCandidates(*collidable, false);
    }
    // Sweeps start only after every collidable in the list has its final transform for the step.
    RunKeyPhysicsSweeps(false);
}

// Bodies that are awake and can move, against the environment.
void PSCollisionWorld::DoSelfCollisionDetection()
{
    if (mpNarrowPhase == nullptr)
        return;
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        PSCollidable* collidable = mFrameCollidables[i];
        // The address of the loop variable serves as an array of one. Collidables of infinite mass
        // are skipped, as contacts could not move them.
        if (collidable->IsRegistered() && collidable->IsActive() && !collidable->HasInfiniteMass())
            mpNarrowPhase->ComputeEnvCollision(&collidable, 1);
    }
    // A second pass, so the environment contacts of all collidables are in place before groups
    // test their own members against each other.
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        PSCollidable* collidable = mFrameCollidables[i];
        if (collidable->GetKind() == PSCollidable::kKindPrimGroup && collidable->IsRegistered() &&
            collidable->IsActive())
            static_cast<PSPrimGroup*>(collidable)->DoPrimPrimCollision();
    }
    SoftBodyEnvCollision();
}

void PSCollisionWorld::ClearMaterialChanges()
{
    if (gpPhysicMgrPtr == nullptr)
        return;
    for (PSCollisionMap* map = gpPhysicMgrPtr->GetCollisionMaps(); map != nullptr; map = map->GetNext())
        map->ClearMaterialChangedFlags();
}

void PSCollisionWorld::UpdateSingleStep(float step)
{
    const unsigned elements = mFrameCollidables.GetCount() + mActiveSoftBodies.GetCount();
    // With nothing to step, pending map-change flags and collision bits are not cleared and wait
    // for a step that has elements.
    if (elements == 0)
        return;
    mIslandMgr.ResetElements(elements & PSCollidable::kNoIslandTag);
    PreCollisionStage(step);
    PreCollisionSoftBodies(step);
    muiPhysicFlags |= kFlagBuildingIslands;
    if (mpNarrowPhase != nullptr)
        mpNarrowPhase->DoObjCollisionDetection(this);
    DoSelfCollisionDetection();
    // Comes after the contact passes, which may still need to see the change bits.
    ClearMaterialChanges();
    // Needs the contacts found above, since these link collidables into islands.
    mIslandMgr.BuildIslandsStart(this, nullptr);
    muiAddedCollisionBits = 0;
    mIslandMgr.BuildIslandsEnd(this, nullptr);
    // The mask 0x9c is 0x80 + 0x10 + 0x8 + 0x4: the island-building flag and the three material
    // flags go, while updating, physics-off and pause stay.
    muiPhysicFlags &= ~kStepClearedFlags;
    ProcessCollision(step);
    PostCollisionStage(step);
    PostCollisionSoftBodies(step);
}

void PSCollisionWorld::EndOfPhysicData()
{
    for (unsigned i = 0; i < mFrameCollidables.GetCount(); ++i) {
        if (mFrameCollidables[i]->IsRegistered())
            mFrameCollidables[i]->StoreEndOfPhysicData();
    }
}

// Walks elements, manifolds and joints side by side with cursors that only move forward, which
// requires all three to be ordered by island in the same way.
void PSCollisionWorld::ProcessCollision(float step)
{
    PSSortedManifold* manifolds = mIslandMgr.GetSortedManifolds();
    const unsigned manifoldCount = mIslandMgr.GetSortedManifoldCount();
    const unsigned jointCount = mConstraints.GetCount();
    if ((manifoldCount == 0 && jointCount == 0) || mpSolver == nullptr)
        return;
    unsigned m = 0;
    unsigned j = 0;
    for (unsigned e = 0; e < mIslandMgr.GetElementCount(); ++e) {
        const uint16_t island = mIslandMgr.GetElement(e).second;
        // For elements of islands 2, 2, 5 and manifolds of islands 2, 2, 5, the first element
        // takes manifolds 0 and 1, the second finds none left and solves nothing, and the third
        // takes manifold 2.
        const unsigned firstManifold = m;
        while (m < manifoldCount && manifolds[m].islandId == island)
            ++m;
        const unsigned firstJoint = j;
        while (j < jointCount && mConstraints[j]->GetIslandTag() == island)
            ++j;
        // An island id beyond the awake table counts as asleep. The cursors have already passed
        // its manifolds and joints, so the next island still lines up.
        const bool awake = island < mIslandAwake.GetCount() && (mIslandAwake[island] & kIslandAwake);
        if (awake && (m != firstManifold || j != firstJoint))
            mpSolver->SolveGroup(manifolds + firstManifold, m - firstManifold, mConstraints.GetItems() + firstJoint,
                                 j - firstJoint, step);
    }
}
