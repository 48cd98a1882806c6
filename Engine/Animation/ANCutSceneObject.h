// Binds one object record of a cutscene to a 3D game object for the length
// of its part: at the record's start time the object is told (message 116),
// its placement, parent, deactivation distances and body state are saved,
// it is placed and its handler plays the cutscene animation, whose keys it
// reads from this object's chunks. At the end time the object is told again
// (message 117), what was saved is restored, the object takes its end
// position (at once or blended) and the animation is let go: at once, after
// a pose blend, or held on the last frame until new animation is played.
//
// 0 (waiting) -> start time -> 1 <-> 2 (paused) -> end time -> Stop -> 4,
// or 3 (blending out) -> 4, or 5 (held) -> PauseLastFrame(false) -> 3 -> 4.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Animation/CutsceneParams.h"
#include "Engine/GameObj/GOGameObj.h"

class ANCutScene;
class CutSceneObjectStop_MsgDataIntern;
class GO3dObjBC;
class RZCutScene;
struct ANAnimBuffer;
struct RZCutSceneObj;

class ANCutSceneObject {
    BU_DECLARE_POOL(ANCutSceneObject, 16)

public:
    enum State : uint8_t {
        kStateWaiting = 0,
        kStatePlaying = 1,
        kStatePaused = 2,
        kStateBlendingOut = 3,
        kStateFinished = 4,
        kStateHeld = 5,
    };
    // Flags.
    static constexpr uint32_t kFlagDrivesRoot = 0x1;
    static constexpr unsigned int kMsgStart = 116;
    static constexpr unsigned int kMsgStop = 117;
    // A held object let go by new animation blends out at least this long.
    static constexpr float kMinHeldBlendOut = 0.03333f;
    // Object flags3d: what the object shows while driven (accurate sphere,
    // materials every frame), and its root following the animated root.
    static constexpr uint32_t kDrivenMarks = 0x200002;
    static constexpr uint32_t kRootFollowMark = 0x20000000;
    // A body's activation state when the start record leaves it alone.
    static constexpr uint8_t kDefaultActivation = 4;
    static constexpr uint32_t kNoBone = 255;

    ANCutSceneObject() = default;
    ~ANCutSceneObject();
    ANCutSceneObject(const ANCutSceneObject&) = delete;
    ANCutSceneObject& operator=(const ANCutSceneObject&) = delete;

    // 0 when the record names no animation (nothing to play).
    int Init(ANCutScene* cutscene, const RZCutSceneObj* record);
    // Binds the 3D object of the handle; 0 (finished) when there is none or
    // it has no animation handler.
    int SetObject(GameObjHandle handle);
    void Update(float time);
    int Play(float time);
    void SetStartPosition(const CutSceneObjectStart_MsgData& record);
    void PostUpdate(float time);
    void UpdatePosition();
    void Stop(float time);
    void SetEndPosition(const CutSceneObjectStop_MsgData& record);
    void StopAnimation(const CutSceneObjectStop_MsgData* record, float time);
    // hold enters the held state; letting go of a held object starts its
    // blend-out and returns 1.
    int PauseLastFrame(bool hold);
    void Pause(bool pause);
    void Skip(const RZCutScene* resource);
    // The handler is going: stop at the cutscene's time and let go.
    void Terminate();

    // The keyframe slot's data source: the object's block in key chunk
    // chunk when that chunk is in memory; while skipped, the skip block for
    // the chunk index past the last.
    const void* AnimGetData(uint32_t& size, uint32_t chunk) const;
    uint32_t AnimGetBufferCount() const;
    bool IsSkipped() const;
    // The resource handle of the cutscene playing, -1 without one.
    ResourceHandle GetPlayingID() const;
    // The catch-up time of the first frame when set, else the cutscene's delta.
    float GetDeltaT() const;
    GO3dObjBC* GetObject() const { return mpObject; }
    const RZCutSceneObj* GetRecord() const { return mpRecord; }
    uint32_t GetFlags() const { return muiFlags; }
    const BUMatrix& GetPlacement() const { return mPlacement; }
    // The last transform a driven root placed the object at.
    void SetLastRoot(const BUMatrix& root) { mLastRoot = root; }
    const BUMatrix& GetLastRoot() const { return mLastRoot; }

    // Read by the game-object layer.
    uint8_t mucState = kStateWaiting;
    ANCutSceneObject* mpNext = nullptr;

private:
    struct PositionBlend {
        BUMatrix mStart;
        BUMatrix mEnd;
        float mfTime = 0.0f;
        float mfElapsed = 0.0f;
        bool mbRunning = false;
    };

    float EndTime() const;
    uint32_t ObjectIndex() const;
    void FillStartRecord(CutSceneObjectStart_MsgData& record, float time) const;
    void FillStopRecord(CutSceneObjectStop_MsgData& record, float time) const;
    void SaveObjectState(const CutSceneObjectStart_MsgData& record);
    void RestoreObjectState(const CutSceneObjectStop_MsgData& record);
    void ApplyClipDistance(float value);
    void ApplyActivation(uint8_t state);
    void ReplaceDistances(const float* distances);
    void StartAnimation(const CutSceneObjectStart_MsgData& record);
    void Reattach(const CutSceneObjectStop_MsgData& record, BUMatrix& end);
    void PlaceAt(const BUMatrix& matrix);
    void AdvancePoseBlend();
    void Unbind();
    bool HangsOnSavedParent() const;

    uint32_t muiFlags = 0;
    ANCutScene* mpCutScene = nullptr;
    GO3dObjBC* mpObject = nullptr;
    const RZCutSceneObj* mpRecord = nullptr;
    BUMatrix mPlacement;
    BUMatrix mLastRoot;
    PositionBlend mBlend;
    float mfPoseBlendTime = 0.0f;
    float mfPoseBlendElapsed = 0.0f;
    // Owned; made at the first pose blend-out.
    ANAnimBuffer* mpHeldPose = nullptr;
    // The object's placement under its parent (its world matrix without one).
    BUMatrix mSavedPlacement;
    GameObjHandle mhSavedParent = kNoGameObjHandle;
    uint32_t muiSavedParentBone = kNoBone;
    GODeactivableDistances mSavedDistances{};
    uint8_t mucSavedActivation = kDefaultActivation;
    float mfSavedClipDistance = 0.0f;
    float mfDeltaOverride = 0.0f;
    // Kept while held on the last frame.
    CutSceneObjectStop_MsgDataIntern* mpPendingStop = nullptr;
};
