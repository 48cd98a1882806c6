// The rigid body of a game object and its collidable: it follows its
// owner's matrices, answers the world's step for its body (forces, time
// scale, integration back into the owner) and mirrors its entity flags,
// owner and island tag into the body. The game-object layer still keeps its
// own words here (activity state, the loader's distances and volume data)
// and counts the operations it asks of the body.
#pragma once

#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUCRCTable.h"
#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUFrame.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBody.h"

class BUMatrix;

class PSRigidBodyGO : public PSRigidBody, public PSCollidable {
    BU_DECLARE_POOL(PSRigidBodyGO, 16)

public:
    using NameEntry = BUCRCTable<unsigned int, 4294967295u>::entry;

    // Activity states that a parent's move leaves alone.
    static constexpr uint8_t kActivityStateKeptA = 3;
    static constexpr uint8_t kActivityStateKeptB = 4;

    // Axis lengths within this of 1 count as unscaled.
    static constexpr float kUnitScaleTolerance = 0.0001f;

    // Fixed for the solver until it has a mass.
    PSRigidBodyGO();

    // The collidable answers for its body. A copied body builds its model
    // once it has the owner whose frames the primitives follow.
    void SetOwner(GOGameObj* owner) override;
    void SendEntityFlagsToRigidBody() override { PSRigidBody::muiEntityFlags = GetEntityFlags(); }
    void SetIslandTag(uint16_t tag) override
    {
        PSCollidable::SetIslandTag(tag);
        PSRigidBody::muiIslandTag = tag;
    }
    bool OwnerHasParent() const override;
    bool HasPrimitives() const;
    bool IsStatic() const override { return PSRigidBody::IsStatic(); }
    bool IsActive() const override { return mActivationState != kStateSleeping && mActivationState != kStateOutside; }
    uint8_t GetActivationState() const override { return mActivationState; }
    // The sleep timer first; then a slow (or asleep) static body goes to
    // sleep, a slow dynamic one gets ready to sleep and one asleep stops;
    // any other wakes. A body that never sleeps is left alone.
    void UpdateActivationState(float h, float k) override;
    // Nothing for a body that never sleeps or is outside the simulation.
    void SetActivationState(uint8_t state, bool clearTimer) override;
    bool HasInfiniteMass() const override { return PSRigidBody::IsStatic(); }
    void SetSolverBodyId(int id) override { miSolverBodyId = id; }
    // Removing rotational inertia recomputes the inertia (then none).
    void RemovePhysicFlags(uint32_t bits) override;
    void RemoveFlagsSafe(uint32_t bits) override { muiPhysicFlags &= ~bits; }
    void RemoveBodyFlags(uint32_t bits) override { muiBodyFlags &= ~bits; }
    uint32_t GetCollisionFlagsObj() const override;
    uint32_t GetDisableCollisionFlags() const override;
    uint32_t GetCollisionFlagsEnv() const override;
    // The cache around the model's bounding sphere, refilled when forced,
    // for a movable body, when invalid or with kEntityCacheAlwaysRefresh.
    PSColPrimCache& GetColPrimCache(bool force);
    PSColPrimCache* GetRayColPrimCache(bool refill) override
    {
        return refill ? &GetColPrimCache(true) : &ColPrimCache();
    }
    void RefreshDerivedData() override { RigidBodyPrecalcData(); }
    uint32_t GetPhysicFlags() const override { return muiPhysicFlags; }
    // The model's bounding sphere around the centre of mass, kept as the
    // body's box; false without primitives.
    bool GetAabb(BUVector3& min, BUVector3& max) override;
    // Fitted to the shapes: the enabled primitives' boxes (a box's or a
    // hull's from its rotated extents, a capsule's from its segment and
    // radius) grown by the body's reach (PSRigidBody::GetReachBox), so
    // every pair the narrow phase could find a contact for overlaps. The
    // world box when the primitives are out of date or fitted boxes are
    // off. The world box is kept either way.
    bool GetBroadPhaseBox(BUVector3& min, BUVector3& max) override;
    // Whether the broad phase takes fitted boxes (on by default) or the
    // bound-radius world boxes; for side-by-side tests.
    static void SetFittedBoxes(bool on) { sbFittedBoxes = on; }
    static bool HasFittedBoxes() { return sbFittedBoxes; }
    // The enabled primitives' boxes placed on matrix (the owner's world
    // matrix, say); a zero box without primitives. The body's box is kept.
    void GetAabb(const BUMatrix& matrix, BUVector3& min, BUVector3& max) const;
    void ApplyAndIntegrateForces(float step, float k) override { RigidBodyApplyAndIntegrateForces(step, k); }
    // The velocities run at k times their speed during the step.
    void AdjustVelocitiesFromTimescale(float k) override;
    void ResetVelocitiesFromTimescale(float k) override;
    void UpdateTransform(float h) override { RigidBodyUpdateTransform(h); }
    void ResetForces() override { PSRigidBody::ResetForces(); }
    void ResetMovedPrimitives() override { RigidBodyResetMovedPrimitives(); }
    void PrecalcData() override { RigidBodyPrecalcData(); }
    // A material change of the collision maps: without a purge only the
    // environment points on changed materials wake the body; a purge that
    // meets the body's environment flags wakes it and drops those points
    // (and, for collision flags a material had none of, empties its cache).
    void CollisionMapHasChanged(uint32_t changeFlags, uint32_t purgeMask) override;
    // Nothing for a body without primitives.
    void PrepareForWorld(PSRigidBody* envBody, bool precompute) override;
    void ReleaseEnvManifolds() override { ReleaseEnvManifold(); }
    void ResetEnvDeepestCollision() override { mfDeepestEnvPenetration = 0.0f; }
    PSRigidBodyGO* GetRigidBodyGO() override { return this; }
    bool HasActivePreModule() const override { return GetFirstModule(PSModule::kPhasePre) != nullptr; }
    bool HasActivePostModule() const override { return GetFirstModule(PSModule::kPhasePost) != nullptr; }
    bool HasActiveFinalModule() const override { return GetFirstModule(PSModule::kPhaseFinal) != nullptr; }
    void PreCollisionUpdate(float step) override { RigidBodyPreCollisionUpdate(step); }
    void PostCollisionUpdate(float step) override { RigidBodyPostCollisionUpdate(step); }
    void FinalCollisionUpdate(float step) override { RigidBodyFinalCollisionUpdate(step); }
    // The active key primitive's world centre at the start of the step (the
    // origin without one).
    void StoreInitPosition() override;
    // The active key primitive's world centre at the end of the frame, where
    // the next frame's sweep starts; not valid without one or when it moved.
    void StoreEndOfPhysicData() override;
    PSRigidBody* GetRigidBody(unsigned index) override { return index == 0 ? this : nullptr; }

    // After the owner's skeleton was posed: marks the primitives whose bone
    // moved, takes their new bone matrices, and wakes the body when any did.
    void UpdateMovedColPrims();
    // A bone matrix that changed by less than this has not moved.
    static constexpr float kBoneMoveTolerance = 0.001f;

    // Tells the owner when it moves below the world's lowest limit, then
    // takes the transform from the owner.
    void RigidBodyPrecalcData();
    // Integrates the body and, when it moved, places the owner (and the
    // bodies of its children) after it.
    void RigidBodyUpdateTransform(float h);
    // The body's rotation rows and position from the owner's world matrix;
    // the inverse in full only for a scaled matrix.
    void CalculateTransform();

    // Moves the owner and the body by v; the primitives are out of date.
    void Translate(const BUVector3& v) override;
    virtual void ResetTransform();
    // The body's position: the centre of mass through the owner's matrix.
    virtual void ResetPositions();
    // The body's rotation rows: the owner's; with checkScale the scale flag
    // and factors follow the owner's axis lengths.
    virtual void ResetRotations(bool checkScale);
    // The flag operation a body is given after a sweep allowed its move.
    virtual void ApplyFlagOperation(uint32_t bits) { muiFlagOperations |= bits; }
    // Infinite mass, or a sub-record with a count that the body does not opt out of.
    bool IsFixedWhenAttached() const
    {
        return mfInverseMass == 0.0f || (muiSubRecordCount != 0 && !(muiPhysicFlags & kPhysicKeepDynamicWithParent));
    }
    void ResetActivityState()
    {
        muiActivityState = 0;
        muiActivityWord = 0;
    }
    // With rotational inertia: the tensor of the enabled primitives other
    // than planes, each for its mass about its offset from the centre of
    // mass, and its inverse; without it, no inertia at all.
    void CalculateInertiaTensor() override;
    // The local centre is the stored one when game code set it or it was
    // computed since the primitives last moved; else the mass-weighted mean
    // of the enabled primitives' centres other than planes.
    void FetchCenterOfMass(BUVector3& world, BUVector3& local) override;
    // Makes this body a copy of source (flags, mass, distances, volumes).
    virtual void Copy(const PSRigidBodyGO& source);

    // Keeps the loaded collision-volume data and builds the body's collision
    // model from it (the model reads hull arrays in place, so the body keeps
    // the bytes); a body whose model has primitives keeps it. The number of
    // data bytes the records occupy.
    unsigned int InitCollisionVolumes(unsigned int count, const void* data, unsigned int size, unsigned int version,
                                      const BUMatrix& world, const NameEntry* names, unsigned int nameCount);

private:
    // The centre of a primitive's shape in the body's own space.
    static BUVector3 PrimCentre(const PSObjColPrim& prim);
    static bool sbFittedBoxes;
    unsigned int BuildColModel();
    void WakeAfterPrimitivesMoved();
    void TakeOwnerRotation(bool checkScale);
    void TakeOwnerPosition();

public:
    uint8_t muiActivityState = 0;
    uint32_t muiActivityWord = 0;
    unsigned int muiSubRecordCount = 0;
    float mafDistances[2] = {0.0f, 0.0f};
    // The collision model's origin and scale field, set by the loader.
    float mafColModelOrigin[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    unsigned int muiVolumeCount = 0;
    unsigned int muiVolumeVersion = 0;
    std::vector<uint8_t> mVolumeData;
    std::vector<NameEntry> mVolumeNames;
    // Built from mVolumeData, which outlives it (declared before it).
    PSColModelBC mColModel;

    unsigned int muiResetTransformCount = 0;
    unsigned int muiInertiaCount = 0;
    unsigned int muiResetPositionsCount = 0;
    unsigned int muiResetRotationsCount = 0;
    uint32_t muiFlagOperations = 0;
};
