// The collidable of a ragdoll: primitives (each a rigid body) joined by
// joints in a parent-child tree, owned by one game object. Beyond an
// ordinary collidable it keeps manifolds between its own primitives, finds
// primitives pulled through the environment by stretched joints and checks
// them with rays from parent to child, keeps one environment cache for the
// group with a sub-cache per primitive, and steps its primitives for the
// world.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Physic/PSCollidable.h"
#include "Engine/Physic/PSRayIntersectResults.h"
#include "Engine/Physic/PSRigidBodyPrim.h"

class PSManifold;
struct PSRayIntersectIn;
struct PSRayIntersectOut;

class PSPrimGroup : public PSCollidable {
public:
    // Group flags.
    static constexpr uint32_t kFlagDeformed = 0x2;
    static constexpr uint32_t kFlagStarted = 0x4;
    // A joint whose world pivots lie farther apart than this (squared,
    // 0.04 units) is stretched.
    static constexpr float kStretchedJointDistanceSq = 0.0016f;
    static constexpr unsigned kSelfManifoldGrowth = 4;
    static constexpr unsigned kPrimListGrowth = 4;

    // The ray test against the physics environment bodies of the world;
    // 2 (an object hit) means blocked.
    using EnvBodyRayTest = int (*)(const PSRayIntersectIn& ray, PSRayIntersectOut& out);
    static constexpr int kEnvBodyRayBlocked = RAY_HIT_OBJECT;
    // The ray-cast manager's test unless replaced (tests fake the bodies);
    // null puts the manager's test back.
    static void SetEnvBodyRayTest(EnvBodyRayTest test);

    PSPrimGroup() : PSCollidable(kKindPrimGroup) {}
    ~PSPrimGroup() override { DeletePrims(); }

    // Takes ownership of the primitive; it becomes the next index.
    void AddPrim(PSRigidBodyPrim* prim);
    PSRigidBodyPrim* GetPrim(unsigned int index) const { return index < mPrims.GetCount() ? mPrims[index] : nullptr; }
    unsigned int GetCount() const { return mPrims.GetCount(); }
    void SetRootIndex(uint32_t index) { muiRootIndex = index; }
    PSRigidBodyPrim* GetRoot() const { return GetPrim(muiRootIndex); }
    uint32_t GetGroupFlags() const { return muiGroupFlags; }
    unsigned GetSelfManifoldCount() const { return mSelfManifolds.GetCount(); }
    PSManifold* GetSelfManifold(unsigned index) const { return mSelfManifolds[index]; }
    const BUVector3& GetBSphereCentre() const { return mBSphereCentre; }
    float GetBSphereRadius() const { return mfBSphereRadius; }
    uint32_t GetEnvMaskUnion() const { return muiEnvMaskUnion; }

    // Keeps one manifold per couple of its primitives whose boxes overlap,
    // and tests them.
    void DoPrimPrimCollision();
    // Marks primitives behind stretched joints and runs the environment rays.
    void HandleRagdollDeformation();
    // Rays from the parent to its children that are blocked (or all
    // children, for LaunchRaycastsWithChildren); non-zero while a blocked
    // segment remains below the parent.
    int UpdatePrimEnvRaycast(PSRigidBodyPrim* parent);
    int LaunchRaycastsWithChildren(PSRigidBodyPrim* parent);
    void ResetEnvDeepestCollision() override;
    // The group's sphere and masks from its included primitives, then the
    // group cache and every included primitive's sub-cache.
    void UpdateColModelBSphere();
    static void AddFlagsPrimAndChildren(PSRigidBodyPrim* prim, unsigned short flags);
    static void RemoveFlagsPrimAndChildren(PSRigidBodyPrim* prim, unsigned short flags);
    // Releases the self manifolds and destroys the primitives.
    void DeletePrims();

    // The group cache, after the sphere when the primitives moved; the
    // sub-caches are refreshed whenever the group cache was refilled.
    PSColPrimCache& GetColPrimCache(bool force);
    // The next GetColPrimCache recomputes the sphere.
    void MarkBSphereDirty();

    void SetOwner(GOGameObj* owner) override;
    void SendEntityFlagsToRigidBody() override;
    void SetIslandTag(uint16_t tag) override;
    void PrepareForWorld(PSRigidBody* envBody, bool precompute) override;
    void ReleaseEnvManifolds() override;
    PSRigidBody* GetRigidBody(unsigned index) override { return GetPrim(index); }
    // Active while one member is.
    bool IsActive() const override;
    uint8_t GetActivationState() const override;
    void SetActivationState(uint8_t state, bool clearTimer) override;
    void UpdateActivationState(float h, float k) override;
    void SetSolverBodyId(int id) override;
    uint32_t GetCollisionFlagsObj() const override;
    uint32_t GetCollisionFlagsEnv() const override;
    uint32_t GetDisableCollisionFlags() const override;
    uint32_t GetPhysicFlags() const override;
    void RemoveFlagsSafe(uint32_t bits) override;
    void RemovePhysicFlags(uint32_t bits) override { RemoveFlagsSafe(bits); }
    void RemoveBodyFlags(uint32_t bits) override;
    // The box around every primitive's bounding sphere; false without one.
    bool GetAabb(BUVector3& min, BUVector3& max) override;
    void PrecalcData() override;
    void ApplyAndIntegrateForces(float step, float k) override;
    void AdjustVelocitiesFromTimescale(float k) override;
    void ResetVelocitiesFromTimescale(float k) override;
    void UpdateTransform(float h) override;
    void ResetForces() override;
    void ResetMovedPrimitives() override;
    // Each primitive with a key primitive keeps its position: where its
    // sweep starts after the step.
    void StoreInitPosition() override;
    // Each primitive with a key primitive keeps its position for the next
    // frame's sweep; a blocked one (its segment is left to the group's own
    // rays) has none.
    void StoreEndOfPhysicData() override;

private:
    // Drops the self manifolds whose boxes no longer overlap and marks the
    // couples that keep one.
    void KeepOverlappingSelfManifolds(uint8_t* marked, unsigned n);
    void AddSelfManifolds(const uint8_t* marked, unsigned n);
    // Sets the blocked bit below a stretched hinge or cone joint; true when
    // one was found.
    bool MarkStretchedJoints();
    // UpdateColModelBSphere when the primitives moved since the last one.
    void RefreshBSphereIfDirty();
    // The group cache around the group sphere, then the sub-caches when it
    // was refilled.
    void UpdateGroupCache(const uint32_t* maskOverride);
    void RefreshSubCaches();
    int RaycastChildren(PSRigidBodyPrim* parent, bool blockedOnly);
    bool SegmentBlocked(const PSRigidBodyPrim& parent, const PSRigidBodyPrim& child);
    // The primitive's model placed at its body matrix, and its box around
    // the model's sphere.
    static void PlacePrim(PSRigidBodyPrim& prim);

    static EnvBodyRayTest sEnvBodyRayTest;

    BUArray<PSManifold*> mSelfManifolds{0, kSelfManifoldGrowth, true};
    uint32_t muiGroupFlags = 0;
    BUArray<PSRigidBodyPrim*> mPrims{0, kPrimListGrowth, true};
    uint32_t muiRootIndex = 0;
    BUVector3 mBSphereCentre{0.0f, 0.0f, 0.0f};
    float mfBSphereRadius = 0.0f;
    uint32_t muiObjMaskUnion = 0;
    uint32_t muiEnvMaskUnion = 0;
    // The group cache's fill count when the sub-caches were last refreshed.
    uint32_t muiSubCacheFill = 0;
    // Guards muiBSphereDirty.
    BUCriticalSection mCS;
    uint32_t muiBSphereDirty = 1;
};
