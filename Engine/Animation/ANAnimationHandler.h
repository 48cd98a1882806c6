// The animation of one 3D object: the object's own tree of cues and
// blenders, walked each update into a pose that is applied to the object's
// bone frames and morph weights. It keeps the object's animation sphere,
// collects the root motion the animations ask for, runs the procedurals
// placed before and after physics, and plays cutscene tracks on a wrapper
// tree.
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Math/BUSphere.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Animation/TreeStruct/ANTreeBlend.h"

class ANAnimCue;
class ANAnimSlot;
class ANCutSceneObject;
struct ANAnimKFData;
class ANProcedural;
class BUFrame;
class GO3dObjBC;
class RZHierarchy;
struct ANJobFinalizeUpdate;
struct ANOperationFastAccess;
struct ANUpdateInfo;
struct AnimCueGetParams;
struct AnimCuePlayParams;
struct AnimFade;
struct BlenderGetParams;
struct CMHierarchyNode;
struct CMTransforms;

class ANAnimationHandler : public ANTreeBlend {
    BU_DECLARE_POOL(ANAnimationHandler, 16)

public:
    static constexpr uint32_t kNoBlendTree = 0xFFFFFFFFu;
    static constexpr uint32_t kNoVoiceOver = 0xFFFFFFFFu;
    static constexpr uint32_t kNoVoiceOverAudio = 0xFFFFFFFFu;
    // Flags.
    static constexpr uint32_t kFlagSphereComputed = 0x1;
    static constexpr uint32_t kFlagAnimationEnabled = 0x4;
    static constexpr uint32_t kFlagHierarchyReset = 0x8;
    static constexpr uint32_t kFlagConstructed = 0x10;
    static constexpr uint32_t kFlagPhysicsTookMove = 0x20;
    static constexpr uint32_t kFlagMoveAdded = 0x40;
    static constexpr uint32_t kFlagTemporaryAccurate = 0x80;
    static constexpr uint32_t kFlagInUpdate = 0x100;
    // A merge that would take the primitive-group sphere this far leaves the bone out.
    static constexpr float kPrimGroupRadiusLimit = 30.0f;

    // The pools of the animation classes, then the handlers'.
    static void StaticsInit();

    explicit ANAnimationHandler(GO3dObjBC* object = nullptr);
    ~ANAnimationHandler() override;

    // The frames (one per bone, parents first) the pose goes to and the
    // skeleton it is sized by; frames may be null for a static object.
    void Bind(BUFrame* frames, const RZHierarchy* hierarchy);
    // Builds the own tree from an animation-tree resource; 0 when the tree
    // already has cues or the handle does not resolve.
    int InitializeFromBlendTreeID(uint32_t blendTree);
    void Copy(const ANAnimationHandler& other);
    void Terminate();
    // The tree resource's handle, kNoBlendTree without one.
    uint32_t GetBlendTreeID() const;

    // One update: UpdateBegin, Update once per sub-step, UpdateEnd.
    void UpdateBegin(ANUpdateInfo& info);
    void Update(ANUpdateInfo& info);
    void UpdateEnd(ANUpdateInfo& info);
    void JobFinalize(ANJobFinalizeUpdate& record);
    // The top tree's pose onto the frames and morph weights; with full, the
    // sphere too.
    void ApplyTransforms(bool full);
    void PrePhysicUpdate(float dt);
    void PostPhysicUpdate(float dt);

    // World matrices again from firstBone's subtree (the whole skeleton
    // from 0), after game code set bones.
    void HierarchyUpdate(unsigned firstBone, bool temporaryAccurate);
    // Every bone back to its rest pose; with stopCues every cue stops.
    void HierarchyReset(bool stopCues);
    void BSphereUpdate();
    static void BSphereComputeBone(const CMHierarchyNode& node, const BUFrame& frame, BUSphere& sphere, bool& valid);
    void HierarchyComputeBSphere(unsigned firstBone);
    void BSphereComputeWorld(BUSphere& out) const;
    // The sphere from the bones one by one, leaving out a bone that would
    // take the radius to kPrimGroupRadiusLimit.
    void UpdateBSphereFromPrimGroup();
    void ResetAnimBSphere();
    void BSphereRemoveTemporaryAccurate();
    // Grows the sphere (C, R) to take the sphere at point with radius.
    static void MergeSphere(BUSphere& sphere, const BUVector3& point, float radius);

    void MoveByAnimReset();
    void MoveByAnimAddDisplacement(const BUVector3& displacement, const BUQuaternion& rotation);

    // The tree a handle names (this one for 0), null when none.
    ANTree* TreeGetFromHandle(uint32_t handle);
    ANAnimCue* ValidateAnimCue(const AnimCueGetParams& get, ANOperationFastAccess& access, bool needSlot, bool);
    ANBlender* ValidateBlender(const BlenderGetParams& get, ANOperationFastAccess& access);
    // The cue's tree handle, -1 when nothing plays.
    int AnimCuePlay(ANOperationFastAccess* access, AnimCuePlayParams* params, unsigned int count);
    void AnimCueStop(ANOperationFastAccess* access);
    void AnimCueAllStop(const AnimCueGetParams& get);
    float AnimCueAllSetSpeed(const AnimCueGetParams& get, float speed);
    void AnimCueSetAddFade(ANOperationFastAccess* access, AnimFade* fade);

    // The tree whose pose reaches the object: the voice-over tree while
    // one wraps the others, else the cutscene tree while a cutscene plays
    // on the object, else the own tree.
    ANTree& GetTopTree();

    // Cutscenes: the object's animation on cue 0 of a wrapper tree whose
    // keys come from the cutscene object.
    void CutSceneStart(ANCutSceneObject* object, AnimCuePlayParams& params);
    // The wrapper tree goes and the cutscene object is let go.
    void CutSceneStop();
    // The wrapper tree goes; the cutscene object stays (its pose blends out).
    void CutScenePrepareStop();
    int CutSceneGetMainAnimCue(ANOperationFastAccess& access);
    // A cutscene-driven root: the object is placed at the root's transform
    // and bone 0 keeps the cutscene object's placement relative to it. A
    // root with degenerate axes places nothing.
    void UpdateCutSceneObjectPos(const CMTransforms* root);
    // The read position of the keyframe slot playing the cutscene, null
    // when none plays.
    ANAnimKFData* CutSceneGetReadPosition();
    // Plays the voice-over animation of that name over the object's
    // animation; a new voice-over tree starts where the sound has got to.
    void AnimPlayVOAnimation(unsigned animCRC, uint32_t audio);
    ANTree* GetVoiceOverTree() const { return mpVoiceOverTree; }
    ANAnimBuffer* BufferGetTemp();
    void BufferReleaseTemp(ANAnimBuffer* buffer);
    void BlendRootBuffer(ANAnimBuffer* buffer, float weight);

    // Sends to the object; 0 without one.
    int SendMessage(unsigned int id, void* payload) const;
    GO3dObjBC* GetObject() const { return mpObject; }
    // The owner, for a handler made before it.
    void SetObject(GO3dObjBC* object) { mpObject = object; }
    const RZHierarchy* GetHierarchy() const { return mpHierarchy; }
    BUFrame* GetFrames() const { return mpFrames; }
    unsigned int GetBoneCount() const;
    const BUSphere& GetSphere() const { return mSphere; }
    const BUVector3& GetMoveDisplacement() const { return mMoveDisplacement; }
    const BUQuaternion& GetMoveRotation() const { return mMoveRotation; }

    float mfSpeed = 1.0f;
    // Translations of retargeted animations are scaled by this over the
    // authoring skeleton's scale.
    float mfRetargetScale = 1.0f;
    uint32_t muiFlags = kFlagConstructed;
    uint32_t muiLastUpdateFrame = 0xFFFFFFFFu;
    // The morph count of the object's first geometry with morphs, which
    // the bone buffers are sized by.
    uint32_t muiMorphCount = 0;
    ANProcedural* mpPostPhysicList = nullptr;
    ANProcedural* mpPrePhysicList = nullptr;
    // The cutscene object this handler drives, null when none.
    ANCutSceneObject* mpCutSceneObject = nullptr;
    // Written by the audio layer at a voice-over marker (the animation and
    // its sound) and at the event's end (kNoVoiceOver); read each update.
    std::atomic<uint32_t> muiRequestedVOAnim{kNoVoiceOver};
    std::atomic<uint32_t> muiVOAudioHandle{kNoVoiceOverAudio};
    uint32_t muiPlayingVOAnim = kNoVoiceOver;

private:
    void DeleteCutSceneTree();
    // Starts, keeps or ends the voice-over the audio layer asks for.
    void UpdateVoiceOver();
    bool BuildVoiceOverTree();
    void DeleteVoiceOverTree();
    // The voice-over blender's first child is the root blender of the tree
    // below it (the cutscene tree or the own tree).
    void WrapUnderVoiceOver();
    // Moves the voice-over slot to where the sound has got to.
    void SyncVoiceOverWithAudio(ANAnimSlot& slot, uint32_t audio);

    // The model's first geometry sphere, when there is one.
    void SetModelSphere();
    bool HasCues() const { return GetCueCount() != 0; }
    void ApplyMorphs(const ANAnimBuffer& buffer);
    // Returns whether any bone changed; merges into the sphere when asked.
    bool ApplyBones(const ANAnimBuffer& buffer, bool accurate);
    // Bone 0 moves the object (a cutscene drives the root).
    bool IsCutSceneRoot() const;
    static const BUFrame& ObjectOwnFrame();
    void WorldFromLocal(unsigned int bone);
    void AfterBonesMoved();
    bool IsAccurateSphere() const;
    static int RunProcedurals(ANAnimationHandler& handler, ANProcedural* list, float dt, bool pre);

    GO3dObjBC* mpObject;
    BUSphere mSphere{BUVector3(0.0f, 0.0f, 0.0f), 1.0f};
    BUVector3 mMoveDisplacement{0.0f, 0.0f, 0.0f};
    BUQuaternion mMoveRotation{0.0f, 0.0f, 0.0f, 0.0f};
    float mfMoveFactor = 1.0f;
    BUFrame* mpFrames = nullptr;
    const RZHierarchy* mpHierarchy = nullptr;
    // An ANTreeUtil from default tree 1 while a cutscene plays.
    ANTree* mpCutSceneTree = nullptr;
    // An ANTreeUtil from default tree 0 while a voice-over plays.
    ANTree* mpVoiceOverTree = nullptr;
};
