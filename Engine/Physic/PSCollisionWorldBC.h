// The collision world's lists: the registered collidables, the collidables
// stepped this frame, and the broad phase that pairs them.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUArray.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Physic/PSKeyPhysicsCandidate.h"

class PSBroadPhaseMgr;
class PSCollidable;
class PSConstraint;
class PSConstraintSolver;
class PSManifoldMgr;
class PSNarrowPhaseMgrBC;
class PSRigidBodyGO;
class PSSoftBody;

class PSCollisionWorldBC {
public:
    static constexpr uint32_t kCollidableListCapacity = 64;
    static constexpr uint32_t kCollidableListGrowth = 32;
    static constexpr uint32_t kFlag8ListCapacity = 32;
    static constexpr uint32_t kFlag8ListGrowth = 8;
    static constexpr uint32_t kReleaseQueueCapacity = 16;
    static constexpr uint32_t kReleaseQueueGrowth = 4;
    static constexpr uint32_t kConstraintListCapacity = 64;
    static constexpr uint32_t kConstraintListGrowth = 16;
    static constexpr uint32_t kIslandAwakeCapacity = 64;
    static constexpr uint32_t kIslandAwakeGrowth = 32;
    static constexpr uint32_t kSoftBodyListCapacity = 32;
    static constexpr uint32_t kSoftBodyListGrowth = 16;
    static constexpr uint32_t kKeyCandidateCapacity = 32;
    static constexpr uint32_t kKeyCandidateGrowth = 32;
    // Bytes of islandAwake.
    static constexpr uint8_t kIslandAwake = 1;
    static constexpr uint8_t kIslandAsleep = 2;

    PSCollisionWorldBC() = default;
    // Deletes the solver; the joints belong to whoever made them.
    virtual ~PSCollisionWorldBC();
    PSCollisionWorldBC(const PSCollisionWorldBC&) = delete;
    PSCollisionWorldBC& operator=(const PSCollisionWorldBC&) = delete;

    unsigned GetRegisteredCount() const { return mRegistered.GetCount(); }
    PSCollidable* GetRegistered(unsigned index) const { return mRegistered[index]; }
    unsigned GetFrameCount() const { return mFrameCollidables.GetCount(); }
    PSCollidable* GetFrameCollidable(unsigned index) const { return mFrameCollidables[index]; }
    PSBroadPhaseMgr* GetBroadPhase() const { return mpBroadPhase; }
    PSManifoldMgr* GetManifoldMgr() const { return mpManifoldMgr; }
    // The lock of the registered list, also taken around the soft-body handles.
    BUCriticalSection& GetWorldLock() { return mWorldLock; }
    // Takes a collidable destroyed during a frame out of the frame list and
    // its bodies out of the key-physics sweeps still to run.
    void RemovePhysicFromCurrentArray(PSCollidable* collidable);
    // Soft bodies stepped this frame, every step (active) or once (quick);
    // island elements follow the frame collidables with the active ones.
    unsigned GetActiveSoftBodyCount() const { return mActiveSoftBodies.GetCount(); }
    PSSoftBody* GetActiveSoftBody(unsigned index) const { return mActiveSoftBodies[index]; }
    unsigned GetQuickSoftBodyCount() const { return mQuickSoftBodies.GetCount(); }
    // Takes a soft body destroyed during a frame out of both lists.
    void RemoveSoftBodyFromCurrentArrays(PSSoftBody* body);
    // Bodies of this frame that impose their contact depth and are in the
    // simulation; the key-physics sweeps test against them too.
    unsigned GetFlag8BodyCount() const { return mFlag8Bodies.GetCount(); }
    PSRigidBodyGO* GetFlag8Body(unsigned index) const { return mFlag8Bodies[index]; }
    const BUArray<PSRigidBodyGO*>& GetFlag8Bodies() const { return mFlag8Bodies; }
    // The object's physics primitives are released at the start of the next frame.
    void QueueReleasePhysicPrims(GameObjHandle object);

    // Creates the constraint solver; false without memory for it.
    bool Init();
    PSConstraintSolver* GetSolver() const { return mpSolver; }
    // Every joint of the world; sorted by island once a step.
    bool AddConstraint(PSConstraint* constraint);
    // The last joint takes its place; false when it is not in the world.
    bool RemoveConstraint(PSConstraint* constraint);
    unsigned GetConstraintCount() const { return mConstraints.GetCount(); }
    PSConstraint* GetConstraint(unsigned index) const { return mConstraints[index]; }
    BUArray<PSConstraint*>& GetConstraints() { return mConstraints; }
    // One byte per island element of the step: kIslandAwake or kIslandAsleep
    // at the index of each island's id.
    BUArray<uint8_t>& GetIslandAwake() { return mIslandAwake; }

protected:
    BUArray<PSCollidable*> mFrameCollidables{kCollidableListCapacity, kCollidableListGrowth, false};
    BUArray<PSCollidable*> mRegistered{kCollidableListCapacity, kCollidableListGrowth, false};
    BUArray<PSRigidBodyGO*> mFlag8Bodies{kFlag8ListCapacity, kFlag8ListGrowth, false};
    BUArray<GameObjHandle> mReleaseQueue{kReleaseQueueCapacity, kReleaseQueueGrowth, false};
    // Guards mRegistered.
    BUCriticalSection mWorldLock;
    PSBroadPhaseMgr* mpBroadPhase = nullptr;
    PSNarrowPhaseMgrBC* mpNarrowPhase = nullptr;
    PSManifoldMgr* mpManifoldMgr = nullptr;
    PSConstraintSolver* mpSolver = nullptr;
    BUArray<PSConstraint*> mConstraints{kConstraintListCapacity, kConstraintListGrowth, false};
    // Joints added so far, each one's muiWorldOrder.
    uint32_t muiConstraintsAdded = 0;
    BUArray<uint8_t> mIslandAwake{kIslandAwakeCapacity, kIslandAwakeGrowth, false};
    BUArray<PSSoftBody*> mActiveSoftBodies{kSoftBodyListCapacity, kSoftBodyListGrowth, false};
    BUArray<PSSoftBody*> mQuickSoftBodies{kSoftBodyListCapacity, kSoftBodyListGrowth, false};
    // Held while the soft-body lists are rebuilt.
    BUCriticalSection mSoftBodyLock;
    // Bodies whose key primitive is swept before the frame or after a step;
    // one entry per body, so a group adds one per primitive.
    BUArray<PSKeyPhysicsCandidate> mKeyCandidates{kKeyCandidateCapacity, kKeyCandidateGrowth, false};
};
