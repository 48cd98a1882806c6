// The stages of a physics step over the collidables chosen for the frame:
// forces and integration with per-body time scaling, the broad-phase boxes,
// the new transforms.
#pragma once

#include <cstdint>

#include "Engine/Physic/PSCollisionWorldBC.h"
#include "Engine/Physic/PSIslandMgr.h"
#include "Engine/Physic/PSRayIntersectResults.h"

class BUVector3;
class GOGameObj;
class PSRigidBody;
struct PSRayIntersectOut;

class PSCollisionWorld : public PSCollisionWorldBC {
public:
    // Physic flags of the manager.
    static constexpr uint32_t kFlagUpdating = 0x1;
    static constexpr uint32_t kFlagPhysicsOff = 0x2;
    static constexpr uint32_t kFlagMaterialLost = 0x4;
    static constexpr uint32_t kFlagMaterialGained = 0x8;
    static constexpr uint32_t kFlagMaterialFirstBits = 0x10;
    static constexpr uint32_t kFlagPause = 0x40;
    static constexpr uint32_t kFlagBuildingIslands = 0x80;
    // Cleared by every step once the islands are built.
    static constexpr uint32_t kStepClearedFlags = 0x9c;
    // Engine message to the owner of a body whose key-physics sweep hit
    // something (payload KeyPhysicsHitMsg).
    static constexpr unsigned kMsgKeyPhysicsHit = 125;
    // Body physic flag: the body's own time factor alone scales it.
    static constexpr uint32_t kPhysicOwnTimeFactor = 0x40;
    // An owner that is switched on, in range and paused by nothing (its
    // physics-frozen bit aside).
    static bool OwnerIsLive(const GOGameObj& owner);

    // Chooses the collidables stepped this frame.
    void SetupInternalArrays();
    void FreeInternalArrays(bool);
    void UpdateSingleStep(float step);
    void EndOfPhysicData();
    // The once-per-frame soft bodies, with the frame's scaled time.
    void UpdateSoftBodyQuick(float dt);
    // Moves the web strips of this frame's soft bodies (both lists) to their particles.
    void DrawSoftBodies();

    uint32_t GetPhysicFlags() const { return muiPhysicFlags; }
    // The engine's time scale of the frame being stepped (or last stepped).
    float GetTimeScale() const { return mfTimeScale; }
    // A material change of a collision map: change flags (kFlagMaterial*)
    // and the collision flags whose contacts are to be purged, handed to the
    // collidables by the next step.
    void AddCollisionMapChange(uint32_t flags, uint32_t purgeMask)
    {
        muiPhysicFlags |= flags;
        muiAddedCollisionBits |= purgeMask;
    }
    uint32_t GetAddedCollisionBits() const { return muiAddedCollisionBits; }
    void SetPhysicFlags(uint32_t flags) { muiPhysicFlags = flags; }
    PSIslandMgr& GetIslandMgr() { return mIslandMgr; }

protected:
    // Releases the physics primitives of the queued objects and empties the queue.
    void ReleaseQueuedPhysicPrims();
    // Whether a registered collidable is stepped this frame; sets or clears
    // its owner's physics-frozen flag.
    bool JoinsFrame(const PSCollidable& collidable) const;
    // Joins a registered collidable to the frame when it is stepped, with
    // its key-physics candidates.
    void ChooseForFrame(PSCollidable& collidable);
    void PreCollisionStep(PSCollidable& collidable, unsigned index, float step);
    void PreCollisionStage(float step);
    // Each active movable collidable against its cached environment.
    void DoSelfCollisionDetection();
    // The collision maps' per-material change bits, seen by this step.
    void ClearMaterialChanges();
    void PostCollisionStage(float step);
    // The time factor of a collidable in this step.
    float StepFactor(const PSCollidable& collidable) const;
    // The bodies of a collidable whose key primitive is to be swept; before
    // the frame an animated object is marked instead, for two frames.
    void GatherKeyCandidates(PSCollidable& collidable, bool beforeFrame);
    void AddKeyCandidate(PSCollidable& collidable, PSRigidBody& body);
    // Sweeps every candidate (before the frame: from the last frame's end
    // position, leniently; after a step: from the step's start) and
    // empties the list.
    void RunKeyPhysicsSweeps(bool beforeFrame);
    void RespondToKeyHit(PSRigidBody& body, const BUVector3& delta, const PSRayIntersectOut& out,
                         RayIntersectResults_e result);
    // Solves each awake island's contacts and joints.
    void ProcessCollision(float step);
    // The soft bodies of the soft-body manager stepped this frame.
    void GatherSoftBodies();
    // Each active soft body's share of the step's stages.
    void PreCollisionSoftBodies(float step);
    void SoftBodyEnvCollision();
    void PostCollisionSoftBodies(float step);

    uint32_t muiPhysicFlags = 0;
    uint32_t muiAddedCollisionBits = 0;
    // The engine time scale of the frame being stepped.
    float mfTimeScale = 1.0f;
    PSIslandMgr mIslandMgr;
};
