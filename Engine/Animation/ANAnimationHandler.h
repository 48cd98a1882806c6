// Stand-in: the per-model animation handler as the game-object manager and
// 3D objects use it, until animation lands: the cutscene object it drives,
// its steps before and after physics (only counted), the bone frames it
// composes from local to model space, the blend tree it was built from,
// the object its messages go to, the root motion handed to it, and a
// record of the updates it was asked for.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Math/BUVector3.h"

class ANCutSceneObject;
class GOGameObj;
class BUFrame;
class RZHierarchy;

class ANAnimationHandler {
public:
    static constexpr uint32_t kNoBlendTree = 0xFFFFFFFFu;
    // Flags.
    static constexpr uint32_t kFlagAnimationEnabled = 0x4;

    void PrePhysicUpdate(float step);
    void PostPhysicUpdate(float step);

    // The frames (one per node of the hierarchy) this handler composes.
    void Bind(BUFrame* frames, const RZHierarchy* hierarchy);
    void Terminate();
    void InitializeFromBlendTreeID(uint32_t blendTree) { muiBlendTree = blendTree; }
    void Copy(const ANAnimationHandler& other);
    // Model matrix = local matrix x parent's model matrix, for the bone and,
    // when recursive, every bone below it. Root bones hang from the owner,
    // whose model matrix is the identity.
    void HierarchyUpdate(unsigned bone, bool recursive);
    void ResetAnimBSphere() { ++muiStandInSphereResets; }
    // The skeleton the bone buffers are sized and reset by; null without one.
    const RZHierarchy* GetHierarchy() const { return mpHierarchy; }
    void Update(float step, unsigned subStep);
    // Sends to the object; 0 without one.
    int SendMessage(unsigned int id, void* payload) const;
    // Root motion of one update: the stand-in adds the displacements up
    // and keeps the last rotation.
    void MoveByAnimAddDisplacement(const BUVector3& displacement, const BUQuaternion& rotation);

    // The cutscene object this handler drives, null when none.
    ANCutSceneObject* mpCutSceneObject = nullptr;
    uint32_t muiBlendTree = kNoBlendTree;
    uint32_t muiFlags = kFlagAnimationEnabled;
    float mfSpeed = 1.0f;
    // Translations of retargeted animations are scaled by this over the
    // authoring skeleton's scale.
    float mfRetargetScale = 1.0f;
    GOGameObj* mpObject = nullptr;

    // The morph count of the object's first geometry with morphs, which
    // the bone buffers are sized by, until the handler reaches its object.
    uint32_t muiStandInMorphCount = 0;
    uint32_t muiStandInPrePhysicUpdates = 0;
    uint32_t muiStandInPostPhysicUpdates = 0;
    uint32_t muiStandInHierarchyUpdates = 0;
    uint32_t muiStandInSphereResets = 0;
    uint32_t muiStandInUpdates = 0;
    float mfStandInLastStep = 0.0f;
    BUVector3 mStandInDisplacement{0.0f, 0.0f, 0.0f};
    BUQuaternion mStandInRotation{0.0f, 0.0f, 0.0f, 1.0f};
    uint32_t muiStandInMoves = 0;

private:
    BUFrame* mpFrames = nullptr;
    const RZHierarchy* mpHierarchy = nullptr;
};
