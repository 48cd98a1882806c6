// A motion trail: samples up to four points of its owner (bones with
// offsets) into the frames of its trail system, takes its look from a
// motion-trail resource, keeps a clip box, fades by distance and by length.
// Object trails belong to a 3D object's slot of the manager; a copy draws
// its source's frames; GL trails are fed point by point by game code.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUVector3.h"
#include "Engine/Graphics/Clipping/GRClippable.h"
#include "Engine/Graphics/FX/GRMotionTrailLoadInfo.h"
#include "Engine/Graphics/FX/GRTrailSystem.h"
#include "Engine/Resources/ResourceHandle.h"

class GOGameObj;
class GRCamera;
class GRMotionTrailBC;
class RZMotionTrail;
struct GRMotionTrailUpdateParams;

// A trail's clip entry, which finds the trail again.
class GRMotionTrailClipBox : public GRClippableObjBox {
public:
    GRMotionTrailBC* mpTrail = nullptr;
};

class GRMotionTrailBC {
public:
    static constexpr uint32_t kFlagEnabled = 0x1;
    static constexpr uint32_t kFlagFollowAnim = 0x2;
    static constexpr uint32_t kFlagCopy = 0x4;
    static constexpr uint32_t kFlagGLPositionPending = 0x8;
    static constexpr uint32_t kFlagUnscaledTime = 0x10;
    // The flags a load record may set.
    static constexpr uint32_t kLoadFlags = kFlagEnabled | kFlagFollowAnim | kFlagUnscaledTime;
    static constexpr GRClipObjType_e kClipKind = GRClipObjType_e(4);
    static constexpr float kNoOpacityOverride = -1.0f;
    static constexpr int32_t kNoBone = -1;
    // A copy takes its source's box while the source updated this recently.
    static constexpr uint32_t kCopyBoxFrames = 2;

    GRMotionTrailBC();
    ~GRMotionTrailBC();
    GRMotionTrailBC(const GRMotionTrailBC&) = delete;
    GRMotionTrailBC& operator=(const GRMotionTrailBC&) = delete;

    // An object trail from its load record; a copy of a source trail; a GL
    // trail of one point (false when the resource cannot be found).
    void InitFromLoadInfo(GOGameObj* owner, const GRMotionTrailLoadInfo& info);
    void InitCopy(GOGameObj* owner, GRMotionTrailBC* source);
    bool InitGL(ResourceHandle resource, float value);

    void Enable();
    void Disable();
    void SetPause(bool pause);
    void SetFollowAnim(bool follow);
    // The source trail is going: the copy stops drawing its frames.
    void DetachSource() { mpSource = nullptr; }
    // Takes the resource's arrays; false without a resource.
    bool InitFromRez();
    void AllocArrays(uint32_t capacity, bool reset);
    void UpdateLastFrameMat();

    // Whether the object trail updates this frame; may change the step.
    bool PreUpdate(float& step);
    void Update(float step, GRMotionTrailUpdateParams* params);
    void UpdateGLTrail(float dt);
    void SuperSample(float time, unsigned index, float step);
    void AddGLPosition(const BUVector3& position);
    void SetGLOpacity(float opacity) { mfOpacityOverride = opacity; }

    float GetSampleFreqForSS() const;
    bool IsPausedByDistance() const;
    float GetOpacity(const RZMotionTrail* resource, const GRCamera* camera, float distance) const;
    void GetColorFactorAndSection(float x, float& factor, unsigned int& section) const;
    const BUVector3* GetPos(const GRMotionTrailFrame* frame) const { return mSystem.GetPos(frame); }

    uint32_t GetFlags() const { return muiFlags; }
    bool IsPaused() const { return mucPaused != 0; }
    GOGameObj* GetOwner() const { return mpOwner; }
    ResourceHandle GetResourceHandle() const { return muiResource; }
    // The bone (kNoBone: none) and offset of point i (i below kMaxBones).
    int32_t GetBone(unsigned i) const
    {
        BU_ASSERT(i < GRMotionTrailLoadInfo::kMaxBones, "a point of the trail");
        return maiBones[i];
    }
    const BUVector3& GetOffset(unsigned i) const
    {
        BU_ASSERT(i < GRMotionTrailLoadInfo::kMaxBones, "a point of the trail");
        return maOffsets[i];
    }
    RZMotionTrail* GetResource() const { return mpResource; }
    const GRMotionTrailBC* GetSource() const { return mpSource; }
    uint32_t GetCopyCount() const { return muiCopyCount; }
    float GetValue() const { return mfValue; }
    float GetOpacityOverride() const { return mfOpacityOverride; }
    float GetPendingStep() const { return mfPendingStep; }
    const BUMatrix& GetLastFrameMat() const { return mLastFrameMat; }
    uint32_t GetLastUpdateFrame() const { return muiLastUpdateFrame; }
    const GRTrailSystem& GetSystem() const { return mSystem; }
    GRTrailSystem& GetSystem() { return mSystem; }
    GRMotionTrailClipBox& GetClipBox() { return mClipBox; }
    const GRMotionTrailClipBox& GetClipBox() const { return mClipBox; }

private:
    // The resource, fetched and held on first need; null without one.
    RZMotionTrail* FetchResource();
    bool OwnerActive() const;
    bool FollowedAnimationUpdated() const;
    void FollowClipEntry(bool registered);
    void ReturnClipEntry();
    void TakeSourceBox();
    // The owner's world matrix and the model-space matrix of each bone.
    void OwnerMatrices(BUMatrix& owner, BUMatrix* bones) const;
    void Release();

    GRMotionTrailClipBox mClipBox;
    GRTrailSystem mSystem;
    uint8_t mucPaused = 0;
    BUMatrix mLastFrameMat;
    float mfPendingStep = 0.0f;
    float mfOpacityOverride = kNoOpacityOverride;
    uint32_t muiFlags = 0;
    ResourceHandle muiResource = kNoResourceHandle;
    float mfValue = 0.0f;
    uint32_t muiBoneCount = 0;
    int32_t maiBones[GRMotionTrailLoadInfo::kMaxBones] = {kNoBone, kNoBone, kNoBone, kNoBone};
    BUVector3 maOffsets[GRMotionTrailLoadInfo::kMaxBones] = {};
    GOGameObj* mpOwner = nullptr;
    RZMotionTrail* mpResource = nullptr;
    GRMotionTrailBC* mpSource = nullptr;
    uint32_t muiCopyCount = 0;
    BUVector3 mPendingGLPosition = {};
    uint32_t muiLastUpdateFrame = 0;
};
