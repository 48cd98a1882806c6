// The world's step for a primitive group: each operation runs on every
// primitive, and the group answers for them together.
#include "Engine/Physic/PSBodyActivation.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSPrimGroup.h"

namespace {

bool IsMoving(uint8_t state)
{
    // A member that is only ready to sleep still counts as moving.
    return state != PSBody::kStateSleeping && state != PSBody::kStateOutside;
}

} // namespace

void PSPrimGroup::PlacePrim(PSRigidBodyPrim& prim)
{
    PSColModelBC* model = prim.mpColModel;
    // Without a model the box shrinks to the body's position, a single point with no extent.
    if (model == nullptr) {
        prim.mAabbMin = prim.mAabbMax = prim.mWorld.GetRow(BUMatrix::kTranslationRow);
        return;
    }
    // The model is placed first because its bounding sphere is read right after. A centre of (1,
    // 2, 3) with radius 0.5 gives a box from (0.5, 1.5, 2.5) to (1.5, 2.5, 3.5).
    model->PreCalcData(&prim.mWorld);
    const float r = model->boundRadius;
    prim.mAabbMin = model->boundCentre - BUVector3(r, r, r);
    prim.mAabbMax = model->boundCentre + BUVector3(r, r, r);
    prim.ChangeEnvManifoldContactThreshold(r);
}

void PSPrimGroup::SetOwner(GOGameObj* owner)
{
    // The base keeps the owner too, and AddPrim reads it from there for primitives that join
    // later.
    PSCollidable::SetOwner(owner);
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->mpOwner = owner;
}

void PSPrimGroup::SendEntityFlagsToRigidBody()
{
    // The primitives hold copies, so a change of the group's flags reaches them only through this
    // call.
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->muiEntityFlags = GetEntityFlags();
}

void PSPrimGroup::SetIslandTag(uint16_t tag)
{
    PSCollidable::SetIslandTag(tag);
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->muiIslandTag = tag;
}

void PSPrimGroup::SetSolverBodyId(int id)
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->miSolverBodyId = id;
}

void PSPrimGroup::PrepareForWorld(PSRigidBody* envBody, bool precompute)
{
    // Placing the primitives is optional here; without it they keep the boxes and model positions
    // they already have.
    if (precompute)
        PrecalcData();
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->AllocEnvManifold(envBody);
}

void PSPrimGroup::ReleaseEnvManifolds()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->ReleaseEnvManifold();
}

bool PSPrimGroup::IsActive() const
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        if (IsMoving(mPrims[i]->mActivationState))
            return true;
    }
    // An empty group is inactive, in line with the sleeping state that GetActivationState reports
    // for it.
    return false;
}

// The most awake member's state: active or never sleeping before ready to
// sleep before asleep; outside only when every member is.
uint8_t PSPrimGroup::GetActivationState() const
{
    // The table is indexed by the state's value, so it must follow the enum's order and have an
    // entry for each state; a new state without one would read past the end.
    static constexpr uint8_t kRank[] = {4, 1, 2, 3, 0};
    uint8_t best = PSBody::kStateOutside;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        const uint8_t state = mPrims[i]->mActivationState;
        if (kRank[state] > kRank[best])
            best = state;
    }
    // Without members best would still be outside, so an empty group is reported as sleeping
    // instead.
    return mPrims.GetCount() != 0 ? best : static_cast<uint8_t>(PSBody::kStateSleeping);
}

void PSPrimGroup::SetActivationState(uint8_t state, bool clearTimer)
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        PSChangeActivationState(*mPrims[i], state, clearTimer);
}

// A member that rested long enough gets ready to sleep (the island decides
// when); one asleep stops; any other is active.
void PSPrimGroup::UpdateActivationState(float h, float k)
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        // This runs first because the timer compared below belongs to this step.
        prim.UpdateDeactivation(h, k);
        const PSBody::ActivationState state = prim.mActivationState;
        // These two states are not left through the timer; they change only when set explicitly,
        // as SetActivationState does.
        if (state == PSBody::kStateNeverSleeps || state == PSBody::kStateOutside)
            continue;
        // Velocities are zeroed on each update, so speed a sleeping member picked up in the
        // meantime does not stay with it.
        if (state == PSBody::kStateSleeping) {
            prim.mLinearVelocity = BUVector3(0.0f, 0.0f, 0.0f);
            prim.mAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        } else if (prim.mfDeactivationTimer > prim.mfTimeToSleep) {
            prim.mActivationState = PSBody::kStateReadyToSleep;
        } else if (state != PSBody::kStateReadyToSleep) {
            // Reached only while the timer has not passed the limit. A member already ready to
            // sleep skips this and keeps its state.
            prim.mActivationState = PSBody::kStateActive;
        }
    }
}

uint32_t PSPrimGroup::GetCollisionFlagsObj() const
{
    uint32_t flags = 0;
    // Every member with a model counts here, excluded ones too, unlike the mask unions kept by
    // UpdateColModelBSphere.
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        flags |= mPrims[i]->mpColModel != nullptr ? mPrims[i]->mpColModel->anyObjColMask : 0;
    return flags;
}

uint32_t PSPrimGroup::GetCollisionFlagsEnv() const
{
    uint32_t flags = 0;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        flags |= mPrims[i]->mpColModel != nullptr ? mPrims[i]->mpColModel->anyEnvColMask : 0;
    return flags;
}

uint32_t PSPrimGroup::GetDisableCollisionFlags() const
{
    // Starting from all ones, a bit survives only if every member has it: 0110 and 0011 leave
    // 0010. A member without a model clears them all. An empty group must answer 0, since the
    // untouched start value would report every bit as set.
    uint32_t flags = ~0u;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        flags &= mPrims[i]->mpColModel != nullptr ? mPrims[i]->mpColModel->commonExcludeBits : 0;
    return mPrims.GetCount() == 0 ? 0 : flags;
}

uint32_t PSPrimGroup::GetPhysicFlags() const
{
    uint32_t flags = 0;
    // One member with a flag is enough for the group to report it.
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        flags |= mPrims[i]->muiPhysicFlags;
    return flags;
}

void PSPrimGroup::RemoveFlagsSafe(uint32_t bits)
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->muiPhysicFlags &= ~bits;
}

void PSPrimGroup::RemoveBodyFlags(uint32_t bits)
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->muiBodyFlags &= ~bits;
}

bool PSPrimGroup::GetAabb(BUVector3& min, BUVector3& max)
{
    bool any = false;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        const PSRigidBodyPrim& prim = *mPrims[i];
        if (prim.mpColModel == nullptr)
            continue;
        // The first box overwrites whatever the caller passed in, and later ones only widen it.
        // When no member has a model, min and max stay untouched and the result is false.
        if (!any) {
            min = prim.mAabbMin;
            max = prim.mAabbMax;
            any = true;
            continue;
        }
        min.Min(prim.mAabbMin);
        max.Max(prim.mAabbMax);
    }
    return any;
}

void PSPrimGroup::PrecalcData()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        PlacePrim(*mPrims[i]);
    // The bounding spheres have just been placed anew, so the group sphere built from them is out
    // of date.
    MarkBSphereDirty();
}

void PSPrimGroup::ApplyAndIntegrateForces(float step, float k)
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->RigidBodyApplyAndIntegrateForces(step, k);
}

void PSPrimGroup::AdjustVelocitiesFromTimescale(float k)
{
    PSCollidable::AdjustVelocitiesFromTimescale(k);
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        prim.mfTimeFactor = k;
        // Scaling the velocity stretches or shrinks the motion of the step. With k = 0.5 a speed
        // of 4 becomes 2, and ResetVelocitiesFromTimescale brings it back to 4, provided it gets
        // the same k.
        prim.mLinearVelocity *= k;
        prim.mAngularVelocity *= k;
    }
}

// A factor of 0 stopped the primitives for the step: their velocities stay 0.
void PSPrimGroup::ResetVelocitiesFromTimescale(float k)
{
    PSCollidable::ResetVelocitiesFromTimescale(k);
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        prim.mfTimeFactor = 1.0f;
        // The old velocities are not stored anywhere, so after a factor of 0 they cannot be
        // recovered, and the division must be skipped.
        if (k == 0.0f)
            continue;
        prim.mLinearVelocity *= 1.0f / k;
        prim.mAngularVelocity *= 1.0f / k;
    }
}

// A primitive the solver's position correction moved (moved flag) is placed
// too, even when its velocity does not move it.
void PSPrimGroup::UpdateTransform(float h)
{
    bool moved = false;
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        // The state is checked first, so a sleeping or outside member is not integrated at all and
        // can get past the next test only through its moved flag.
        const bool integrated = IsMoving(prim.mActivationState) && prim.UpdateNewTransform(h);
        if (!integrated && !(prim.muiBodyFlags & PSBody::kBodyFlagMoved))
            continue;
        PlacePrim(prim);
        // The model now matches the body matrix, so the out-of-date mark no longer applies.
        prim.muiPhysicFlags &= ~PSRigidBody::kPhysicPrimsOutOfDate;
        moved = true;
    }
    // A step in which no member was placed leaves the sphere valid and spares the recomputation.
    if (moved)
        MarkBSphereDirty();
}

void PSPrimGroup::ResetForces()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->ResetForces();
}

void PSPrimGroup::ResetMovedPrimitives()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i)
        mPrims[i]->RigidBodyResetMovedPrimitives();
}

void PSPrimGroup::StoreInitPosition()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        // Members without a key primitive have no sweep, so their start position is left alone.
        if (prim.miKeyPrimIndex != PSRigidBody::kNoKeyPrim)
            prim.mKeyStartPosition = prim.GetPosition();
    }
}

void PSPrimGroup::StoreEndOfPhysicData()
{
    for (unsigned i = 0; i < mPrims.GetCount(); ++i) {
        PSRigidBodyPrim& prim = *mPrims[i];
        if (prim.miKeyPrimIndex == PSRigidBody::kNoKeyPrim)
            continue;
        if (prim.muiMemberFlags & PSRigidBodyPrim::kMemberFlagBlocked) {
            // Only the validity is cleared; the old position stays stored but no longer counts as
            // a sweep start.
            prim.miLastKeyPositionValid = 0;
            continue;
        }
        // The position and its validity are set together, so a member that is no longer blocked
        // gets a fresh start point here.
        prim.mLastKeyPosition = prim.GetPosition();
        prim.miLastKeyPositionValid = PSRigidBody::kKeyPositionValid;
    }
}
