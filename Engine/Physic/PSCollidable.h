// What the physics world steps: a rigid body of a game object, a soft body
// or a ragdoll primitive group. It holds the owner, the entity flags, the
// island tag, the broad-phase handle and the list of the broad-phase pairs
// it belongs to.
#pragma once

#include <cfloat>
#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSColPrimCache.h"

class GOGameObj;
class PSPair;
class PSRigidBody;
class PSRigidBodyGO;
struct PSBroadPhaseHandle;

class PSCollidable {
public:
    enum Kind : uint8_t { kKindRigidBodyGO = 0, kKindSoftBody = 1, kKindPrimGroup = 2 };

    // Entity flags.
    static constexpr uint32_t kEntityNotifyMapChange = 0x10;
    static constexpr uint32_t kEntityCacheMaskOverride = 0x20;
    static constexpr uint32_t kEntityNoPairs = 0x200;
    static constexpr uint32_t kEntityPairGroup = 0x80;
    static constexpr uint32_t kEntityCacheAlwaysRefresh = 0x800;
    static constexpr uint32_t kEntityDeactivated = 0x10000000;
    static constexpr uint32_t kEntityExcluded = 0x20000000;
    static constexpr uint32_t kEntityKeyPhysicsMarker = 0x40000000;
    static constexpr uint32_t kEntityRegistered = 0x80000000;

    static constexpr uint16_t kNoIslandTag = 0xffff;
    static constexpr uint32_t kPairListInitialCapacity = 8;
    static constexpr uint32_t kPairListGrowthStep = 2;

    explicit PSCollidable(Kind kind = kKindRigidBodyGO);
    // Leaves the frame list of the world, so a collidable destroyed during a
    // frame is not stepped.
    virtual ~PSCollidable();
    PSCollidable(const PSCollidable&) = delete;
    PSCollidable& operator=(const PSCollidable&) = delete;

    virtual void SetOwner(GOGameObj* owner) { mpOwner = owner; }
    GOGameObj* GetOwner() const { return mpOwner; }
    Kind GetKind() const { return mKind; }
    // Both change the word and mirror it into the bodies.
    void AddEntityFlags(uint32_t bits);
    void RemoveEntityFlags(uint32_t bits);
    uint32_t GetEntityFlags() const { return muiEntityFlags; }
    // Copies the entity flags into the rigid body, or into every body of a
    // group; soft bodies keep them here only.
    virtual void SendEntityFlagsToRigidBody() {}
    // The tag is mirrored into the bodies too.
    virtual void SetIslandTag(uint16_t tag) { muiIslandTag = tag; }
    uint16_t GetIslandTag() const { return muiIslandTag; }

    // Sets or clears the registered entity flag.
    virtual void SetRegistered(bool registered);
    bool IsRegistered() const { return (muiEntityFlags & kEntityRegistered) != 0; }
    // The collidable's world box (kept in a rigid body for other tests);
    // false without one.
    virtual bool GetAabb(BUVector3&, BUVector3&) { return false; }
    // The box the broad phase keeps for this collidable: its world box
    // unless the collidable has a closer one; false without one.
    virtual bool GetBroadPhaseBox(BUVector3& min, BUVector3& max) { return GetAabb(min, max); }
    // Neither asleep nor outside the simulation.
    virtual bool IsActive() const { return false; }
    // Forces and velocities of one step; k is the step's time factor.
    virtual void ApplyAndIntegrateForces(float, float) {}
    virtual void AdjustVelocitiesFromTimescale(float k) { mfCurrentTimeFactor = k; }
    virtual void ResetVelocitiesFromTimescale(float) { mfCurrentTimeFactor = 1.0f; }
    virtual void UpdateTransform(float) {}
    // Clears the force and torque accumulators after a step.
    virtual void ResetForces() {}
    // Forgets which primitives moved, after the step that used it.
    virtual void ResetMovedPrimitives() {}
    // Recomputes the derived data (transform, primitives) from the owner.
    virtual void PrecalcData() {}
    // On registration: the environment manifolds against envBody of the
    // body, or of every body of a group, after the derived data when
    // precompute is set. Soft bodies have none.
    virtual void PrepareForWorld(PSRigidBody*, bool) {}
    // On leaving the world: those manifolds given back.
    virtual void ReleaseEnvManifolds() {}
    virtual void StoreEndOfPhysicData() {}
    // Stores where the key primitive starts the step.
    virtual void StoreInitPosition() {}
    // Told when collision-map materials lost or gained collision bits (with
    // kEntityNotifyMapChange).
    virtual void CollisionMapHasChanged(uint32_t, uint32_t) {}
    // Forgets the deepest environment penetration of the last step.
    virtual void ResetEnvDeepestCollision() {}
    // The modules that run before the contacts are solved, after them, and
    // last in the step.
    virtual bool HasActivePreModule() const { return false; }
    virtual bool HasActivePostModule() const { return false; }
    virtual bool HasActiveFinalModule() const { return false; }
    virtual void PreCollisionUpdate(float) {}
    virtual void PostCollisionUpdate(float) {}
    virtual void FinalCollisionUpdate(float) {}
    // The body of a game object behind this collidable, or null.
    virtual PSRigidBodyGO* GetRigidBodyGO() { return nullptr; }
    // The index-th rigid body simulated for this collidable (its own body,
    // or a primitive of a group); null past the last.
    virtual PSRigidBody* GetRigidBody(unsigned) { return nullptr; }
    virtual uint32_t GetPhysicFlags() const { return 0; }
    virtual bool IsStatic() const { return false; }
    virtual uint8_t GetActivationState() const { return 0; }
    // The sleep rule after a step of h at time factor k.
    virtual void UpdateActivationState(float, float) {}
    virtual void SetActivationState(uint8_t, bool) {}
    virtual bool HasInfiniteMass() const { return false; }
    virtual void SetSolverBodyId(int) {}
    virtual void RemovePhysicFlags(uint32_t) {}
    // Clears physic flags without side effects.
    virtual void RemoveFlagsSafe(uint32_t) {}
    virtual void RemoveBodyFlags(uint32_t) {}
    // Two collidables collide only when their object collision flags meet.
    virtual uint32_t GetCollisionFlagsObj() const { return 0; }
    // The environment collision flags of the primitives; 0: no environment test.
    virtual uint32_t GetCollisionFlagsEnv() const { return 0; }
    // Two collidables with the same non-zero value never collide.
    virtual uint32_t GetDisableCollisionFlags() const { return 0; }
    // A sleeping body of a 3D object stays frozen while both distances are
    // below the nearest (visible) camera distances of the object.
    float GetVisibleFreezeDistance() const { return mfVisibleFreezeDistance; }
    float GetFreezeDistance() const { return mfFreezeDistance; }
    void SetFreezeDistances(float visible, float any)
    {
        mfVisibleFreezeDistance = visible;
        mfFreezeDistance = any;
    }
    float GetTimeFactor() const { return mfTimeFactor; }
    void SetTimeFactor(float factor) { mfTimeFactor = factor; }
    float GetCurrentTimeFactor() const { return mfCurrentTimeFactor; }

    // The environment kept around the collidable between steps.
    PSColPrimCache& ColPrimCache() { return mColPrimCache; }
    void ResetColPrimCache() { mColPrimCache.Reset(); }
    // With kEntityCacheMaskOverride: the mask the cache gathers with.
    uint32_t GetCollisionMaskOverride() const { return muiCollisionMaskOverride; }
    void SetCollisionMaskOverride(uint32_t mask) { muiCollisionMaskOverride = mask; }

    PSBroadPhaseHandle* GetBroadPhaseHandle() const { return mpBroadPhaseHandle; }
    void SetBroadPhaseHandle(PSBroadPhaseHandle* handle) { mpBroadPhaseHandle = handle; }
    // The broad-phase pairs this collidable is in, kept by the pair cache.
    BUArray<PSPair*>& GetPairs() { return mPairs; }

private:
    GOGameObj* mpOwner = nullptr;
    Kind mKind;
    uint32_t muiEntityFlags = 0;
    uint16_t muiIslandTag = kNoIslandTag;
    PSBroadPhaseHandle* mpBroadPhaseHandle = nullptr;
    PSColPrimCache mColPrimCache;
    uint32_t muiCollisionMaskOverride = 0;
    float mfVisibleFreezeDistance = FLT_MAX;
    float mfFreezeDistance = FLT_MAX;
    // Multiplied by the engine time scale for a step; the factor in force
    // during the step.
    float mfTimeFactor = 1.0f;
    float mfCurrentTimeFactor = 0.0f;
    BUArray<PSPair*> mPairs{kPairListInitialCapacity, kPairListGrowthStep, false};
};
