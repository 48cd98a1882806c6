// Rigid motion of one body: mass, velocities, force accumulators, the
// physics parameters with their squared sleep speeds and per-step damping,
// the physic flags, and the per-step operations: forces, velocity,
// transform integration and the sleep timer.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Physic/PSBody.h"
#include "Engine/Physic/PSModule.h"
#include "Engine/Physic/PSPhysicParams.h"

class BUSphere;
class GOGameObj;
class PSColModelBC;
class PSColPrimCache;
class PSConstraint;
class PSManifold;
class PSObjColPrim;
struct PSRayIntersectIn;
struct PSRayIntersectOut;
struct PSSphereCastIn;
struct PSSphereCastOut;
struct TestArcCircleCollisionIn;

class PSRigidBody : public PSBody {
public:
    enum Kind : uint8_t { kKindGameObjBody = 0, kKindGroupPrim = 1 };

    // Physic flags.
    static constexpr uint32_t kPhysicRotationalInertia = 0x2;
    // Placing the object leaves the body's rotation as it is.
    static constexpr uint32_t kPhysicKeepRotation = 0x4;
    // The body's contacts count as environment depth for the other body.
    static constexpr uint32_t kPhysicImposesDepth = 0x8;
    // The key-physics sweep runs even for short moves.
    static constexpr uint32_t kPhysicAlwaysKeySweep = 0x100;
    // Leaving a parent sweeps the key primitive from where it was.
    static constexpr uint32_t kPhysicSweepOnLeave = 0x200;
    static constexpr uint32_t kPhysicKeepDynamicWithParent = 0x20;
    // While asleep, the modules' pre, post and final phases do not run.
    static constexpr uint32_t kPhysicModulesSleep = 0x80;
    // No key-physics sweep this frame (cleared when the frame is chosen).
    static constexpr uint32_t kPhysicNoKeyPhysicsFrame = 0x40000;
    // Some collision primitives moved this step.
    static constexpr uint32_t kPhysicPrimsMoved = 0x80000;
    // The centre of mass was computed from the primitives (lost when they move).
    static constexpr uint32_t kPhysicCenterOfMassComputed = 0x4000000;
    // No key-physics sweep this step.
    static constexpr uint32_t kPhysicNoKeyPhysicsStep = 0x100000;
    static constexpr uint32_t kPhysicStatic = 0x200000;
    // The owner hangs under a parent, which the body follows.
    static constexpr uint32_t kPhysicFollowsParent = 0x400000;
    // The body is in at least one joint.
    static constexpr uint32_t kPhysicHasConstraints = 0x800000;
    // Either bit: the solver treats the body as infinitely heavy.
    static constexpr uint32_t kPhysicInfiniteMass = kPhysicFollowsParent | 0x8000000;
    static constexpr uint32_t kPhysicClearedEachStep = 0x1000000;
    // The centre of mass was set by game code: kept as it is.
    static constexpr uint32_t kPhysicUserCenterOfMass = 0x2000000;
    static constexpr uint32_t kPhysicScaled = 0x10000000;
    // The broad-phase box must be updated.
    static constexpr uint32_t kPhysicBoxOutOfDate = 0x20000000;
    static constexpr uint32_t kPhysicPrimsOutOfDate = 0x80000000;

    // Engine message to the owner of a moving body below the world's lowest limit.
    static constexpr unsigned kMsgBelowLowestLimit = 103;

    // Below this time scale a step applies no forces and keeps the velocities.
    static constexpr float kMinForceTimeScale = 0.05f;

    // Environment manifolds of a body, one per axis direction of a contact normal.
    static constexpr unsigned kEnvManifoldCount = 6;
    // The part of its breaking threshold share a body's reach box grows by.
    static constexpr float kReachShareOfThreshold = 0.5f;

    explicit PSRigidBody(Kind kind);
    // Deletes the joints the body is in, taking them out of the world.
    ~PSRigidBody() override;
    PSRigidBody(const PSRigidBody&) = delete;
    PSRigidBody& operator=(const PSRigidBody&) = delete;

    // Copies a parameter record; the trailing contact limit and restitution
    // weight only when the record's size covers them.
    void SetPhysicParams(const PSPhysicParams* params);
    // A mass outside (0, largest float) makes the body infinitely heavy.
    // The centre of mass and the inertia follow the new mass.
    void SetMass(float mass);
    // For a finite mass the centre of mass is computed again and the
    // inertia tensor from it; an infinitely heavy body has no inertia and
    // stops.
    void CalculateInertiaFromNewMass();
    // The centre of mass in world space and in the body's own space.
    virtual void FetchCenterOfMass(BUVector3& world, BUVector3& local);
    // The local inertia tensor and its inverse from the body's primitives.
    virtual void CalculateInertiaTensor() {}
    // The mass of the primitives that carry it (all primitives when those
    // weigh nothing) becomes the body's mass. Nothing without primitives.
    void InitMassFromPrimitives();
    // Shares mass among the primitives that carry it, in proportion to
    // their own masses (evenly when those weigh nothing, among all
    // primitives when none carries any), then sets it as the body's mass.
    void DistributeMassOverPrimitives(float mass);

    void AddExternalForces(float timeScale);
    void UpdateVelocity(float h);
    void RigidBodyApplyAndIntegrateForces(float step, float timeScale);
    void ApplyWorldImpulse(const BUVector3& impulse);
    // Clears the force and torque accumulators after a step.
    void ResetForces();
    void FetchCenterOfMassLocal(BUVector3& out) const { out = mLocalCenterOfMass; }
    // The velocity of the point at r from the body's position.
    BUVector3 GetVelocityInLocalPoint(const BUVector3& r) const;
    // An impulse at r from the body's position; the body is not woken.
    void ApplyBodyWorldImpulse(const BUVector3& impulse, const BUVector3& r);
    // With rotational inertia: the inverse world inertia from the body's
    // rotation, R x inverse local inertia x R transposed.
    void CalculateWorldInertia();
    // Integrates the transform over h; false (out = transform) when the body
    // does not move.
    bool IntegrateTransform(const BUMatrix& transform, const BUVector3& linear, const BUVector3& angular, float dt,
                            BUMatrix& out) const;
    // Integrates the world matrix, the bounding sphere going along; true
    // when the body moved.
    bool UpdateNewTransform(float h);
    void UpdateDeactivation(float h, float timeScale);
    // Gives the body its six environment manifolds against envBody (unless
    // it has them): each is taken from the world's manifold manager with
    // the first contact in its direction (TakeEnvManifold), so a body that
    // never touches the environment holds none.
    void AllocEnvManifold(PSRigidBody* envBody);
    // Gives the environment manifolds back; the slots are then empty and
    // the body has none until allocated again.
    void ReleaseEnvManifold();
    bool HasEnvManifolds() const { return mpEnvBody != nullptr; }
    // The environment manifold of a direction (PSColModelBC::DirectionManifold),
    // taken from the manifold manager when it does not exist yet; null when
    // the body has no environment manifolds or the pool is out.
    PSManifold* TakeEnvManifold(unsigned direction);
    PSRigidBody* GetEnvBody() const { return mpEnvBody; }
    float GetEnvContactThreshold() const { return mfEnvContactThreshold; }
    // Drops the points of primitives that moved (with kPhysicPrimsMoved),
    // then refreshes the rest from the transforms.
    void RefreshEnvManifolds();
    // Every environment manifold's breaking threshold from the bounding
    // radius r, and the body's contact limit.
    void ChangeEnvManifoldContactThreshold(float r);
    // Wakes the body when a point of its environment manifolds lies on a
    // material changed since the last step.
    void CheckDirtyEnvPrimitives();
    // Drops the environment points whose material's collision flags meet flags.
    void RefreshOldEnvCollisions(uint32_t flags);
    // With kPhysicPrimsMoved: clears every primitive's moved flag and then
    // kPhysicPrimsMoved.
    void RigidBodyResetMovedPrimitives();
    // Tells the owner when it lies below lowestLimit while the body moves.
    void CheckLowestLimit(float lowestLimit) const;

    bool IsStatic() const { return (muiPhysicFlags & kPhysicStatic) != 0; }
    bool IsRigidBodyRegistered() const { return (muiEntityFlags & kEntityRegisteredMirror) != 0; }
    // Whether any primitive of the collision model takes part.
    bool HasActivePrimitive() const;
    // Whether contacts with other are to be looked for: not with a body
    // this one is jointed to.
    bool ShouldCollideWithOverride(const PSRigidBody* other) const;
    // The joints this body is in; a joint is listed once.
    void AddConstraintReference(PSConstraint* constraint);
    void RemoveConstraintReference(PSConstraint* constraint);
    unsigned GetConstraintCount() const { return mConstraints.GetCount(); }
    PSConstraint* GetConstraint(unsigned index) const { return mConstraints[index]; }
    // The enabled primitives' boxes together; false (no box known) while
    // the primitives are out of date or none is enabled.
    bool GetPrimitivesBox(BUVector3& min, BUVector3& max) const;
    // The contact breaking threshold the body's collision model allows a
    // manifold (the manifold takes the smaller of its two bodies' shares).
    float GetBreakingThresholdShare() const;
    // The box a contact with this body can come from, whatever the other
    // body: the primitives' boxes grown by half the body's threshold share
    // and a collision margin. False when the primitives' box is unknown.
    bool GetReachBox(BUVector3& min, BUVector3& max) const;
    // The two bodies' primitives' boxes lie within the pair's breaking
    // threshold and two collision margins of each other (true when either
    // box is unknown): only then can the pair tests find a contact between
    // them.
    bool WithinReach(const PSRigidBody& other) const;
    // The world boxes touch or overlap on all three axes.
    bool WorldBoxOverlaps(const PSRigidBody& other) const
    {
        return mAabbMin.x <= other.mAabbMax.x && other.mAabbMin.x <= mAabbMax.x && mAabbMin.y <= other.mAabbMax.y &&
               other.mAabbMin.y <= mAabbMax.y && mAabbMin.z <= other.mAabbMax.z && other.mAabbMin.z <= mAabbMax.z;
    }
    // The update modules' say on a manifold about to be solved, their
    // results ORed (none while asleep with kPhysicModulesSleep): they may mark a side fixed (flag bits 0x1 for A, 0x2
    // for B); non-zero leaves the manifold out of this step. A body without
    // update modules agrees.
    int RigidBodyCollisionUpdate(PSManifold* manifold, float step, unsigned& flags);

    // Modules: the body owns the attached ones (destroyed with it). Adding
    // raises the priority by the number already attached, so that equal
    // priorities run in the order they were added.
    void AddModule(PSModule* module);
    // The module is detached, not destroyed.
    void RemoveModule(PSModule* module);
    void ChangeModulePriority(PSModule* module, uint32_t priority);
    // Sorts the modules by ascending priority and rebuilds the phase lists.
    void SortModuleFromPriorities();
    // The phase lists from the modules whose context meets the body's.
    void UpdateShouldExecutePhysModules();
    // Passes the action to every attached module in priority order.
    void DoAction(unsigned action, void* data);
    // Sets the body's context mask and rebuilds the phase lists.
    void SetContext(uint32_t context);
    uint32_t GetContext() const { return muiContext; }
    unsigned GetModuleCount() const { return mModules.GetCount(); }
    PSModule* GetModule(unsigned index) const { return mModules[index]; }
    PSModule* GetFirstModule(PSModule::Phase phase) const { return mpModuleLists[phase]; }
    // Whether the first move-by-animation module runs (its context meets
    // the body's) with its enabled bit; present and enabled say how far
    // the test got.
    bool IsMoveByAnimEnabled(bool& present, bool& enabled) const;
    // The phases, unless the body is outside the simulation or asleep with
    // kPhysicModulesSleep.
    void RigidBodyPreCollisionUpdate(float step);
    void RigidBodyPostCollisionUpdate(float step);
    void RigidBodyFinalCollisionUpdate(float step);
    BUVector3 GetPosition() const { return mWorld.GetRow(3); }

    // Whether the owner object hangs under a parent; a parented body stays
    // static and still unless it opts out.
    virtual bool OwnerHasParent() const { return false; }

    // Queries against the active primitives, for bodies that pass the
    // owner, state and mask filters; stale primitives are refreshed first.
    // The ray takes only a hit nearer than fraction and lowers it; with
    // boundsTest the ray's sphere must first reach the body's.
    bool TestRayIntersection(const PSRayIntersectIn& ray, PSRayIntersectOut& out, float& fraction,
                             const BUSphere& raySphere, bool boundsTest);
    // The arc's touch nearer the centre than best replaces it.
    bool TestArcIntersection(const TestArcCircleCollisionIn& arc, float& best, BUVector3& point);
    bool TestSphereCast(const PSSphereCastIn& request, PSSphereCastOut* out);
    // The primitive cache a ray with the own-cache flag searches (refilled
    // first when asked); null when the body keeps none.
    virtual PSColPrimCache* GetRayColPrimCache(bool) { return nullptr; }
    // Recomputes the transform and primitives from the owner.
    virtual void RefreshDerivedData() {}
    // The model index of the primitive the key-physics sweep follows, or -1.
    int GetKeyPrimIndex() const { return miKeyPrimIndex; }
    // The key primitive when its index is valid, it takes part (flag bit 0)
    // and has a shape; else null.
    PSObjColPrim* GetActiveKeyPrim() const;
    // Moves the body by v; its primitives are then out of date.
    virtual void Translate(const BUVector3& v);

    Kind mKind;
    GOGameObj* mpOwner = nullptr;
    // Mirror of the collidable's entity flags and island tag.
    uint32_t muiEntityFlags = 0;
    uint16_t muiIslandTag = 0xffff;
    PSPhysicParams mParams;
    float mfLinearSleepSpeedSq;
    float mfAngularSleepSpeedSq;
    float mfLinearDampingFactor = 1.0f;
    float mfAngularDampingFactor = 1.0f;
    uint32_t muiPhysicFlags = kPhysicPrimsOutOfDate;
    BUVector3 mLocalCenterOfMass{0.0f, 0.0f, 0.0f};
    // Row lengths of a scaled owner matrix.
    BUVector3 mScale{1.0f, 1.0f, 1.0f};
    // The factor the step applies to the velocities; 1 outside the step.
    float mfTimeFactor = 1.0f;
    float mfAngularFactor = 1.0f;
    BUVector3 mLinearVelocity{0.0f, 0.0f, 0.0f};
    BUVector3 mAngularVelocity{0.0f, 0.0f, 0.0f};
    BUVector3 mTorque{0.0f, 0.0f, 0.0f};
    BUVector3 mForce{0.0f, 0.0f, 0.0f};
    BUVector3 mExternalForce{0.0f, 0.0f, 0.0f};
    BUVector3 mExternalTorque{0.0f, 0.0f, 0.0f};
    BUMatrix3 mInvWorldInertia;
    BUMatrix3 mLocalInertia;
    BUMatrix3 mInvLocalInertia;
    float mfMass;
    float mfInverseMass = 0.0f;
    // The primitives and bounding radius; null until the body gets a model.
    PSColModelBC* mpColModel = nullptr;
    // World box of the body's primitives.
    BUVector3 mAabbMin{0.0f, 0.0f, 0.0f};
    BUVector3 mAabbMax{0.0f, 0.0f, 0.0f};
    PSManifold* mpEnvManifolds[kEnvManifoldCount] = {};
    // What the environment manifolds pair with (null: none allocated), and
    // the breaking threshold and contact limit a new one takes.
    PSRigidBody* mpEnvBody = nullptr;
    float mfEnvContactThreshold = 0.0f;
    float mfEnvContactLimit = 0.0f;
    // Deepest environment penetration of the step (0 or negative).
    float mfDeepestEnvPenetration = 0.0f;
    // Where the key primitive's centre was at the start of the step, and at
    // the end of the last frame (only while miLastKeyPositionValid says so).
    BUVector3 mKeyStartPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mLastKeyPosition{0.0f, 0.0f, 0.0f};
    static constexpr int32_t kKeyPositionValid = -1;
    int32_t miLastKeyPositionValid = 0;
    static constexpr int kNoKeyPrim = -1;
    int miKeyPrimIndex = kNoKeyPrim;

protected:
    // The primitives that carry the body's mass: enabled, and not planes.
    static bool CarriesMass(const PSObjColPrim& prim);

private:
    // Takes a joint of this body out of the world and of both bodies' lists, and deletes it.
    void DeleteConstraint(PSConstraint* joint);
    bool ModulePhasesRun() const;
    void DeleteModules();
    void RunModulePhase(PSModule::Phase phase, float step);
    // Calls call(module) for each module of the phase's list in order.
    template <class Call>
    void RunModuleList(PSModule::Phase phase, Call call);

    // The collidable's registered entity flag, as mirrored into the body.
    static constexpr uint32_t kEntityRegisteredMirror = 0x80000000;
    static constexpr unsigned kConstraintListGrowth = 4;

    BUArray<PSConstraint*> mConstraints{0, kConstraintListGrowth, true};
    static constexpr unsigned kModuleListGrowth = 4;
    // Attached modules by ascending priority, and the heads of the phase lists.
    BUArray<PSModule*> mModules{0, kModuleListGrowth, true};
    PSModule* mpModuleLists[PSModule::kPhaseCount] = {};
    // While a phase list runs: its phase and the module it calls next. A
    // handler may remove any module of the body; removing that next one
    // hands its turn to its successor, so a removed module is never called.
    bool mbModuleListRunning = false;
    PSModule::Phase mRunningPhase = PSModule::kPhasePre;
    PSModule* mpNextToRun = nullptr;
    // Modules run only while their context mask meets this one.
    uint32_t muiContext = 0;
};
