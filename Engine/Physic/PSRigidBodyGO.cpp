/*
 * Ties a rigid body to the game object that owns it, carrying the transform both ways between the
 * owner's matrices and the body's world matrix. The body's matrix sits at the centre of mass, so
 * each transfer shifts by the local centre of mass. Reset calls pull the owner's placement in, and
 * the step's transform update pushes the integrated motion back out and then realigns the bodies
 * of direct children. Collision volumes are kept as raw bytes and names, from which the primitive
 * model is built when volumes arrive, an owner is set or a body is copied. Changes to the
 * placement mark the primitives out of date rather than recomputing them on the spot.
 */
#include "Engine/Physic/PSRigidBodyGO.h"

#include <cmath>
#include <cstring>

#include "Engine/GameObj/GO3dObjBC.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSBodyActivation.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSPhysicMgr.h"
#include "Engine/Physic/PSShape.h"

namespace {

bool IsUnitLength(float length)
{
    return std::fabs(length - 1.0f) <= PSRigidBodyGO::kUnitScaleTolerance;
}

} // namespace

BUPool<PSRigidBodyGO, 16> PSRigidBodyGO::sPool;

PSRigidBodyGO::PSRigidBodyGO() : PSRigidBody(kKindGameObjBody), PSCollidable(kKindRigidBodyGO)
{
    // No mass yet: fixed for the solver.
    muiPhysicFlags |= kPhysicStatic;
}

bool PSRigidBodyGO::OwnerHasParent() const
{
    return PSRigidBody::mpOwner != nullptr && PSRigidBody::mpOwner->parent != nullptr;
}

bool PSRigidBodyGO::HasPrimitives() const
{
    return mpColModel != nullptr && mpColModel->GetCount() != 0;
}

uint32_t PSRigidBodyGO::GetCollisionFlagsObj() const
{
    // Without a model the mask is 0, so a bitwise test against it fails, as in
    // CollisionMapHasChanged, where such a body is left alone by a purge.
    return mpColModel != nullptr ? mpColModel->anyObjColMask : 0;
}

uint32_t PSRigidBodyGO::GetDisableCollisionFlags() const
{
    return mpColModel != nullptr ? mpColModel->commonExcludeBits : 0;
}

uint32_t PSRigidBodyGO::GetCollisionFlagsEnv() const
{
    return mpColModel != nullptr ? mpColModel->anyEnvColMask : 0;
}

// A body of finite mass refreshes its cache on each call. An infinitely heavy one keeps a valid
// cache unless the entity flag or force asks for a refresh. Without a model there are no bounds to
// search from, so the cache is returned as it stands even with force.
PSColPrimCache& PSRigidBodyGO::GetColPrimCache(bool force)
{
    PSColPrimCache& cache = ColPrimCache();
    const uint32_t entity = GetEntityFlags();
    const bool refresh = mfInverseMass != 0.0f || !cache.IsValid() || (entity & kEntityCacheAlwaysRefresh);
    if (mpColModel == nullptr || !(force || refresh))
        return cache;
    const uint32_t maskOverride = GetCollisionMaskOverride();
    cache.Update(mpColModel->boundCentre, mpColModel->boundRadius,
                 (entity & kEntityCacheMaskOverride) ? &maskOverride : nullptr, PSColPrimCache::kAllCacheBits);
    return cache;
}

void PSRigidBodyGO::GetAabb(const BUMatrix& matrix, BUVector3& min, BUVector3& max) const
{
    if (mpColModel != nullptr) {
        mpColModel->GetAabb(matrix, min, max);
        return;
    }
    min = max = BUVector3(0.0f, 0.0f, 0.0f);
}

// Unless material was gained, only the dirty check on the environment contacts runs. Otherwise the
// purge mask must share a bit with the primitives' environment mask: 0x6 against 0x4 goes on, 0x2
// against 0x4 stops. The body is then woken with its timer cleared and loses the old contacts that
// the mask names.
void PSRigidBodyGO::CollisionMapHasChanged(uint32_t changeFlags, uint32_t purgeMask)
{
    if ((changeFlags & PSCollisionWorld::kFlagMaterialGained) == 0) {
        CheckDirtyEnvPrimitives();
        return;
    }
    if ((purgeMask & GetCollisionFlagsEnv()) == 0)
        return;
    if (changeFlags & PSCollisionWorld::kFlagMaterialFirstBits)
        ResetColPrimCache();
    PSChangeActivationState(*this, kStateActive, true);
    RefreshOldEnvCollisions(purgeMask);
}

// The box encloses the bounding sphere placed at the body's position, so rotation does not change
// it: position (10, 0, 5) with radius 2 gives (8, -2, 3) to (12, 2, 7). The result is also stored
// in the body, where WorldBoxOverlaps reads it. Without primitives the stored box and the outputs
// stay untouched.
bool PSRigidBodyGO::GetAabb(BUVector3& min, BUVector3& max)
{
    if (!HasPrimitives())
        return false;
    const float r = mpColModel->boundRadius;
    const BUVector3 centre = mWorld.GetRow(BUMatrix::kTranslationRow);
    mAabbMin = centre - BUVector3(r, r, r);
    mAabbMax = centre + BUVector3(r, r, r);
    min = mAabbMin;
    max = mAabbMax;
    return true;
}

bool PSRigidBodyGO::sbFittedBoxes = true;

bool PSRigidBodyGO::GetBroadPhaseBox(BUVector3& min, BUVector3& max)
{
    if (!GetAabb(min, max))
        return false;
    // Only the caller's box is refitted to the primitives' reach; GetAabb has already set the
    // stored box from the sphere.
    if (sbFittedBoxes)
        GetReachBox(min, max);
    return true;
}

// Must be paired with ResetVelocitiesFromTimescale using the same k: with k = 0.5 a speed of 4
// becomes 2 for the step and 2 x (1 / 0.5) = 4 after it.
void PSRigidBodyGO::AdjustVelocitiesFromTimescale(float k)
{
    PSCollidable::AdjustVelocitiesFromTimescale(k);
    PSRigidBody::mfTimeFactor = k;
    mLinearVelocity *= k;
    mAngularVelocity *= k;
}

// A factor of 0 stopped the body for the step: the velocities stay 0
// rather than turning into NaN.
void PSRigidBodyGO::ResetVelocitiesFromTimescale(float k)
{
    PSCollidable::ResetVelocitiesFromTimescale(k);
    PSRigidBody::mfTimeFactor = 1.0f;
    if (k == 0.0f)
        return;
    mLinearVelocity *= 1.0f / k;
    mAngularVelocity *= 1.0f / k;
}

// The deactivation timer is updated first, because the choice below depends on it. With a sleep
// time of 2 and a timer of 2.1, an active dynamic body becomes ready to sleep, while a static one
// goes straight to sleeping. For a dynamic body the change from ready to sleeping is not made
// here. Once either state is reached, a low timer alone does not bring the body back to active
// here.
void PSRigidBodyGO::UpdateActivationState(float h, float k)
{
    UpdateDeactivation(h, k);
    const ActivationState state = mActivationState;
    if (state == kStateNeverSleeps)
        return;
    if (state == kStateSleeping || state == kStateReadyToSleep || mfDeactivationTimer > mfTimeToSleep) {
        if (PSRigidBody::IsStatic()) {
            if (state != kStateOutside)
                SetActivationState(kStateSleeping, false);
        } else if (state == kStateActive) {
            SetActivationState(kStateReadyToSleep, false);
        } else if (state == kStateSleeping) {
            // Velocity given to a sleeping body is dropped, so it does not set off with it when it
            // wakes later.
            mLinearVelocity = BUVector3(0.0f, 0.0f, 0.0f);
            mAngularVelocity = BUVector3(0.0f, 0.0f, 0.0f);
        }
        return;
    }
    if (state != kStateOutside)
        SetActivationState(kStateActive, false);
}

void PSRigidBodyGO::SetActivationState(uint8_t state, bool clearTimer)
{
    PSChangeActivationState(*this, state, clearTimer);
}

// The inertia is computed once the bit is gone, so a body that loses its
// rotational inertia keeps none.
void PSRigidBodyGO::RemovePhysicFlags(uint32_t bits)
{
    // Must be read before the bits are cleared; it is true only when the flag was set and is among
    // those removed.
    const bool hadInertia = (bits & muiPhysicFlags & kPhysicRotationalInertia) != 0;
    muiPhysicFlags &= ~bits;
    if (hadInertia)
        CalculateInertiaTensor();
}

// The transform comes first because the world inertia is built from the body's rotation. The
// environment manifolds' threshold follows from the model's bounding radius, so a body without a
// model stops before it.
void PSRigidBodyGO::RigidBodyPrecalcData()
{
    if (gpPhysicMgrPtr != nullptr)
        CheckLowestLimit(gpPhysicMgrPtr->GetLowestLimit());
    CalculateTransform();
    CalculateWorldInertia();
    if (mpColModel == nullptr)
        return;
    // The primitives follow the owner's world matrix (the body's without owner).
    mpColModel->PreCalcData(PSRigidBody::mpOwner != nullptr ? &PSRigidBody::mpOwner->worldMatrix : &mWorld);
    ChangeEnvManifoldContactThreshold(mpColModel->boundRadius);
}

// A body without primitives can touch nothing, so it gets no environment manifolds. With
// precompute the derived data is brought up to date before they are allocated.
void PSRigidBodyGO::PrepareForWorld(PSRigidBody* envBody, bool precompute)
{
    if (!HasPrimitives())
        return;
    if (precompute)
        RigidBodyPrecalcData();
    AllocEnvManifold(envBody);
}

// A body the solver's position correction moved (moved flag) places its
// owner too, even when its velocity does not move it.
void PSRigidBodyGO::RigidBodyUpdateTransform(float h)
{
    if (!UpdateNewTransform(h)) {
        if (!(muiBodyFlags & kBodyFlagMoved) || OwnerHasParent())
            return;
        muiPhysicFlags |= kPhysicPrimsOutOfDate;
    }
    GOGameObj* owner = PSRigidBody::mpOwner;
    if (owner == nullptr)
        return;
    BUMatrix& local = owner->localMatrix;
    for (int row = 0; row < BUMatrix::kTranslationRow; ++row)
        local.SetRow(row, mWorld.GetRow(row));
    // The owner's origin lies off the body's position by the rotated centre of mass. With no
    // rotation, a body at (5, 0, 0) and a local centre of (0, 1, 0) put the owner at (5, -1, 0),
    // and TakeOwnerPosition leads back to (5, 0, 0).
    local.SetRow(BUMatrix::kTranslationRow,
                 mWorld.GetRow(BUMatrix::kTranslationRow) - mWorld.RotateVector(mLocalCenterOfMass));
    owner->UpdateFrame();
    // The children's bodies read their own owners' world matrices, so this has to come after
    // UpdateFrame.
    for (GOGameObj* child = owner->firstChild; child != nullptr; child = child->nextSibling) {
        if (child->physicBody != nullptr)
            child->physicBody->ResetTransform();
    }
}

// The scale is not measured again here: the kPhysicScaled flag left by the last checked rotation
// picks the inverse. A scaled matrix needs the full inversion, while for a pure rotation the
// transpose is enough.
void PSRigidBodyGO::CalculateTransform()
{
    TakeOwnerRotation(false);
    TakeOwnerPosition();
    if (muiPhysicFlags & kPhysicScaled) {
        mWorld.Invert(mInvWorld);
        return;
    }
    mInvWorld.SetIdentity();
    for (int row = 0; row < BUMatrix::kTranslationRow; ++row)
        for (int column = 0; column < BUMatrix::kTranslationRow; ++column)
            mInvWorld.m[row][column] = mWorld.m[column][row];
    const BUVector3 t = mWorld.GetRow(BUMatrix::kTranslationRow);
    // The inverse translation is the negated position turned by the inverse rotation, which must
    // be filled in already. Without rotation, (3, 0, 0) becomes (-3, 0, 0).
    mInvWorld.SetRow(BUMatrix::kTranslationRow, -mInvWorld.RotateVector(t));
}

void PSRigidBodyGO::Translate(const BUVector3& v)
{
    GOGameObj* owner = PSRigidBody::mpOwner;
    if (owner != nullptr) {
        owner->localMatrix.SetRow(BUMatrix::kTranslationRow, owner->localMatrix.GetRow(BUMatrix::kTranslationRow) + v);
        owner->UpdateFrame();
    }
    // The body's matrix is moved directly rather than read back from the owner, so a body without
    // an owner moves too.
    mWorld.SetRow(BUMatrix::kTranslationRow, mWorld.GetRow(BUMatrix::kTranslationRow) + v);
    muiPhysicFlags |= kPhysicPrimsOutOfDate;
}

// Reads the key shape's transform as last computed, without refreshing it, so the primitives
// should be current when this is called. Without an active key primitive the position is zero.
void PSRigidBodyGO::StoreInitPosition()
{
    const PSObjColPrim* key = GetActiveKeyPrim();
    mKeyStartPosition =
        key != nullptr ? key->shape->worldTransform.GetRow(BUMatrix::kTranslationRow) : BUVector3(0.0f, 0.0f, 0.0f);
}

void PSRigidBodyGO::StoreEndOfPhysicData()
{
    PSObjColPrim* key = GetActiveKeyPrim();
    // A key primitive that its bone moved leaves no valid last position. The separate valid marker
    // is needed because zero is also a possible position.
    if (key == nullptr || (key->primFlags & PSObjColPrim::kFlagMoved)) {
        mLastKeyPosition = BUVector3(0.0f, 0.0f, 0.0f);
        miLastKeyPositionValid = 0;
        return;
    }
    // The primitive is recomputed first, so that the stored position belongs to the final
    // placement of the frame.
    key->PrecalcColPrim(PSRigidBody::mpOwner != nullptr ? &PSRigidBody::mpOwner->worldMatrix : &mWorld);
    mLastKeyPosition = key->shape->worldTransform.GetRow(BUMatrix::kTranslationRow);
    miLastKeyPositionValid = kKeyPositionValid;
}

void PSRigidBodyGO::ResetTransform()
{
    ++muiResetTransformCount;
    TakeOwnerRotation(true);
    TakeOwnerPosition();
    muiPhysicFlags |= kPhysicPrimsOutOfDate;
}

void PSRigidBodyGO::ResetPositions()
{
    ++muiResetPositionsCount;
    TakeOwnerPosition();
}

void PSRigidBodyGO::ResetRotations(bool checkScale)
{
    ++muiResetRotationsCount;
    TakeOwnerRotation(checkScale);
}

void PSRigidBodyGO::TakeOwnerPosition()
{
    const GOGameObj* owner = PSRigidBody::mpOwner;
    if (owner == nullptr)
        return;
    BUVector3 position;
    owner->worldMatrix.TransformPoint(position, mLocalCenterOfMass);
    mWorld.SetRow(BUMatrix::kTranslationRow, position);
}

// The rows are copied with their lengths, so the body's matrix carries the owner's scale. Without
// checkScale the scaled flag and mScale keep their earlier values. Row lengths of (2, 1, 1) set
// the flag and become mScale, while lengths within the tolerance of 1 are recorded as exactly 1.
void PSRigidBodyGO::TakeOwnerRotation(bool checkScale)
{
    const GOGameObj* owner = PSRigidBody::mpOwner;
    if (owner == nullptr)
        return;
    for (int row = 0; row < BUMatrix::kTranslationRow; ++row)
        mWorld.SetRow(row, owner->worldMatrix.GetRow(row));
    if (!checkScale)
        return;
    const BUVector3 lengths(owner->worldMatrix.GetRow(0).Length(), owner->worldMatrix.GetRow(1).Length(),
                            owner->worldMatrix.GetRow(2).Length());
    const bool scaled = !IsUnitLength(lengths.x) || !IsUnitLength(lengths.y) || !IsUnitLength(lengths.z);
    if (scaled) {
        muiPhysicFlags |= kPhysicScaled;
        mScale = lengths;
    } else {
        muiPhysicFlags &= ~kPhysicScaled;
        mScale = BUVector3(1.0f, 1.0f, 1.0f);
    }
}

// Takes over parameters, mass, inertia and volume data, but not the owner, velocities or forces. A
// copy that has no owner yet gets its model later, when SetOwner builds it from the copied bytes.
void PSRigidBodyGO::Copy(const PSRigidBodyGO& source)
{
    // The copy computes its own centre of mass unless game code set one.
    muiPhysicFlags = source.muiPhysicFlags & ~kPhysicCenterOfMassComputed;
    if (muiPhysicFlags & kPhysicUserCenterOfMass)
        mLocalCenterOfMass = source.mLocalCenterOfMass;
    // The parameter record brings its derived values (sleep thresholds,
    // damping factors) with it.
    SetPhysicParams(&source.mParams);
    mfTimeToSleep = source.mfTimeToSleep;
    mfAngularFactor = source.mfAngularFactor;
    mfMass = source.mfMass;
    mfInverseMass = source.mfInverseMass;
    mLocalInertia = source.mLocalInertia;
    mInvLocalInertia = source.mInvLocalInertia;
    miKeyPrimIndex = source.miKeyPrimIndex;
    muiSubRecordCount = source.muiSubRecordCount;
    std::memcpy(mafDistances, source.mafDistances, sizeof mafDistances);
    std::memcpy(mafColModelOrigin, source.mafColModelOrigin, sizeof mafColModelOrigin);
    muiVolumeCount = source.muiVolumeCount;
    muiVolumeVersion = source.muiVolumeVersion;
    mVolumeData = source.mVolumeData;
    mVolumeNames = source.mVolumeNames;
    // The copy's model reads its own bytes, so it outlives the source.
    if (mpColModel == &mColModel)
        mpColModel = nullptr;
    mColModel.ReleaseCollisionVolumes();
    // Only a source that uses its own built-in model leads to a build here.
    if (PSRigidBody::mpOwner != nullptr && source.mpColModel == &source.mColModel)
        BuildColModel();
}

// Volumes are accepted only while the model is empty; a later call changes nothing and reports the
// whole size as consumed. Bytes and names are kept because SetOwner and Copy can build the model
// from them again.
unsigned int PSRigidBodyGO::InitCollisionVolumes(unsigned int count, const void* data, unsigned int size,
                                                 unsigned int version, const BUMatrix&, const NameEntry* names,
                                                 unsigned int nameCount)
{
    if (mColModel.GetCount() != 0)
        return size;
    muiVolumeCount = count;
    muiVolumeVersion = version;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    mVolumeData.assign(bytes, bytes + size);
    mVolumeNames.assign(names, names + nameCount);
    return BuildColModel();
}

void PSRigidBodyGO::SetOwner(GOGameObj* owner)
{
    PSCollidable::SetOwner(owner);
    // The owner has to be in place before the build, which passes it to the model. A body that
    // already has a model keeps it when the owner changes.
    PSRigidBody::mpOwner = owner;
    if (owner != nullptr && mpColModel == nullptr && muiVolumeCount != 0)
        BuildColModel();
}

unsigned int PSRigidBodyGO::BuildColModel()
{
    const unsigned consumed = mColModel.InitCollisionVolumes(
        muiVolumeCount, mVolumeData.data(), mVolumeData.size(), mVolumeNames.empty() ? nullptr : mVolumeNames.data(),
        static_cast<unsigned>(mVolumeNames.size()), false, PSRigidBody::mpOwner, nullptr, nullptr);
    // A model without primitives counts as none, so the null checks elsewhere cover that case too.
    mpColModel = mColModel.GetCount() != 0 ? &mColModel : nullptr;
    return consumed;
}

void PSRigidBodyGO::UpdateMovedColPrims()
{
    unsigned boneCount = 0;
    const BUFrame* frames = PSColModelBC::ObjectFrames(PSRigidBody::mpOwner, boneCount);
    if (frames == nullptr || mpColModel == nullptr)
        return;
    bool moved = false;
    for (unsigned i = 0; i < mpColModel->GetCount(); ++i) {
        PSObjColPrim* prim = mpColModel->GetPrim(i);
        const unsigned bone = prim->frameIndex;
        if (bone == PSObjColPrim::kNoFrameIndex || bone >= boneCount || !(prim->primFlags & PSObjColPrim::kFlagEnabled))
            continue;
        const BUMatrix& current = frames[bone].mWorld;
        // The stored matrix is replaced only once the difference exceeds the tolerance, so slow
        // drift adds up instead of being lost: a bone shifting by 0.4 of the tolerance per call is
        // caught on the third.
        if (prim->boneMatrix.IsIdentical(current, kBoneMoveTolerance))
            continue;
        prim->primFlags |= PSObjColPrim::kFlagMoved;
        prim->boneMatrix = current;
        moved = true;
    }
    if (moved)
        WakeAfterPrimitivesMoved();
}

// The flags are set even for a body that never sleeps or is outside the simulation; only the state
// and timer are left alone there. A centre of mass set by game code keeps its flag.
void PSRigidBodyGO::WakeAfterPrimitivesMoved()
{
    muiPhysicFlags = (muiPhysicFlags & ~kPhysicCenterOfMassComputed) | kPhysicPrimsOutOfDate | kPhysicPrimsMoved;
    if (mActivationState == kStateNeverSleeps || mActivationState == kStateOutside)
        return;
    // On waking, an earlier moved flag is dropped, since RigidBodyUpdateTransform would otherwise
    // place the owner because of it.
    if (mActivationState != kStateActive)
        muiBodyFlags &= ~kBodyFlagMoved;
    mActivationState = kStateActive;
    mfDeactivationTimer = 0.0f;
}
