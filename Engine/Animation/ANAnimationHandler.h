// Stand-in: the per-model animation handler as the game-object manager and
// 3D objects use it, until animation lands: the cutscene object it drives,
// its steps before and after physics (only counted), the bone frames it
// composes from local to model space, the blend tree it was built from,
// and a record of the updates it was asked for.
#pragma once

#include <cstdint>

class ANCutSceneObject;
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

    // The cutscene object this handler drives, null when none.
    ANCutSceneObject* mpCutSceneObject = nullptr;
    uint32_t muiBlendTree = kNoBlendTree;
    uint32_t muiFlags = kFlagAnimationEnabled;
    float mfSpeed = 1.0f;

    // The morph count of the object's first geometry with morphs, which
    // the bone buffers are sized by, until the handler reaches its object.
    uint32_t muiStandInMorphCount = 0;
    uint32_t muiStandInPrePhysicUpdates = 0;
    uint32_t muiStandInPostPhysicUpdates = 0;
    uint32_t muiStandInHierarchyUpdates = 0;
    uint32_t muiStandInSphereResets = 0;
    uint32_t muiStandInUpdates = 0;
    float mfStandInLastStep = 0.0f;

private:
    BUFrame* mpFrames = nullptr;
    const RZHierarchy* mpHierarchy = nullptr;
};
