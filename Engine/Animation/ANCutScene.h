// Plays one cutscene resource: requests its time chunks ahead of the clock
// and releases those it has passed, advances the clock by the frame time
// (or by the soundtrack's), stalls at the end of the data in memory rather
// than skip any, tells a target game object what happens, and winds down
// in order when stopped: audio, then chunks, then the resource.
//
// 1 (created) -> Prepare -> 2 -> first chunks in memory -> 3 (message 130)
// -> PlayPrepared (objects made) -> 4 <-> 5 (pause mask) -> end or skip (6) -> Stop -> 0
// -> chunk loads settled -> 1 (message 148) -> freed by the manager.
#pragma once

#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Animation/CutsceneParams.h"

class ANCutSceneObject;
class BUVector3;
class GO3dObjBC;
class RZCutScene;

class ANCutScene {
    BU_DECLARE_POOL(ANCutScene, 16)

public:
    enum CutsceneStatus_e : uint8_t {
        kStateStopping = 0,
        kStateIdle = 1,
        kStatePreparing = 2,
        kStatePrepared = 3,
        kStatePlaying = 4,
        kStatePaused = 5,
        kStateSkipped = 6,
    };
    // Status flags.
    static constexpr uint32_t kAllLoaded = 0x2;
    static constexpr uint32_t kWaiting = 0x4;
    static constexpr uint32_t kWaitReported = 0x8;
    static constexpr uint32_t kClockFrozen = 0x20;
    static constexpr uint32_t kStopAudioAtOnce = 0x40;
    static constexpr uint32_t kAudioReleased = 0x80;
    static constexpr uint32_t kReleased = 0x100;
    // The manager list the cutscene is in.
    enum List : uint8_t { kInNoList = 0, kInActive = 1, kInEnding = 2 };

    // Messages to the target.
    static constexpr uint32_t kMsgPrepared = 130;
    static constexpr uint32_t kMsgWaiting = 57;
    static constexpr uint32_t kMsgDataBack = 58;
    static constexpr uint32_t kMsgAllLoaded = 80;
    static constexpr uint32_t kMsgEnd = 22;
    static constexpr uint32_t kMsgReleased = 148;

    // Chunks starting this soon are requested ahead of the clock.
    static constexpr float kRequestWindow = 2.5f;
    // The one cutscene whose soundtrack runs slow: its advance is scaled.
    static constexpr uint32_t kDriftingCutscene = 0xE6E43CDEu;
    static constexpr float kDriftCorrection = 1.0064f;
    // What a skip moves the clock past the end.
    static constexpr float kSkipOvershoot = 0.001f;

    ANCutScene() = default;
    ~ANCutScene();
    ANCutScene(const ANCutScene&) = delete;
    ANCutScene& operator=(const ANCutScene&) = delete;

    // Only from state 1; false (state 1 kept) when the resource is not a
    // cutscene or another player holds it exclusively.
    bool Prepare(const CutscenePlayParams* params, CutsceneHandle handle);
    // Prepares and starts at once; false unless it could start.
    bool Play(const CutscenePlayParams* params, CutsceneHandle handle);
    int PlayPrepared();
    void Update(float dt);
    void PostUpdate();
    void UpdatePrepare();
    void UpdateStreaming(float dt);
    void UpdateSoundtracks(float dt);
    void Pause(bool pause, uint32_t mask);
    void SetSkip(const CutsceneSkipParams* params);
    void Stop(const CutsceneStopParams& params);
    void UpdateStopping();
    bool UpdateStoppingAudio();
    void UnloadAllChunk(bool onlyDroppable);
    int SendMessage(Cutscene_MsgData& message, uint32_t id);
    // Messages 116 and 117 with an object's record, whose resource and
    // cutscene handles are filled in; 1 when delivered.
    int SendObjectMessage(void* record, ResourceHandle& resource, CutsceneHandle& cutscene, uint32_t id);
    // The bone's object-space axes and position at the first frame of the
    // object's record; 0 when the first chunk is not in memory or the
    // object has no record with an animation. Each output may be null.
    static int GetBoneFirstFramePosition(GO3dObjBC* object, RZCutScene* resource, uint32_t bone, BUVector3* x,
                                         BUVector3* y, BUVector3* z, BUVector3* position);
    // Applies the end state without playing: the clock at the end, skipped.
    void ExecuteSkipData(RZCutScene* resource, GameObjHandle target);

    CutsceneStatus_e GetState() const { return meState; }
    float GetTime() const { return mfTime; }
    float GetDeltaTime() const { return mfDelta; }
    float GetCarriedTime() const { return mfCarried; }
    float GetSpeed() const { return mfSpeed; }
    void SetSpeed(float speed);
    uint32_t GetStatusFlags() const { return muiStatus; }
    uint32_t GetPauseMask() const { return muiPauseMask; }
    CutsceneHandle GetHandle() const { return mhHandle; }
    RZCutScene* GetResource() const { return mpResource; }
    int32_t GetCurrentChunk() const { return miCurrentChunk; }
    const ANCutSceneObject* GetObjects() const { return mpObjects; }
    // Whether this player holds a request on chunk j.
    bool HoldsChunk(uint32_t j) const { return mpRequests != nullptr && j < muiRequestCount && mpRequests[j] != 0; }

    // Manager list links and membership.
    ANCutScene* mpNext = nullptr;
    ANCutScene* mpPrev = nullptr;
    uint8_t mucList = kInNoList;

private:
    bool IsResident() const;
    bool IsChunkResident(uint32_t j) const;
    uint32_t ChunkCount() const;
    // The chunk request bytes and the requests made at preparation, once
    // the chunk table is known.
    bool StartRequests();
    void Hold(uint32_t j);
    void Drop(uint32_t j);
    void RequestAhead(float horizon);
    void ReleasePassedChunks();
    void Skip();
    void Send(uint32_t id, uint32_t tag, uint32_t size, uint32_t flags);
    void PostReleased();
    bool ChunksSettled() const;
    void ReleaseResource();
    static GameObjHandle ResolveTarget(GameObjHandle target);
    int Deliver(uint32_t id, void* payload) const;
    // One object per record that names an animation.
    void CreateObjects();
    // Stops every object at the clock and frees it.
    void FreeObjects();
    void PauseObjects(bool pause);
    // -1 when no soundtrack has a sound.
    float SoundtrackAdvance();
    bool StreamsActive(uint32_t tracks);
    void ApplyFinalPose(ANCutSceneObject& object) const;

    float mfCarried = 0.0f;
    float mfTime = 0.0f;
    float mfDelta = 0.0f;
    float mfSpeed = 1.0f;
    float mfSkipElapsed = 0.0f;
    float mfSkipDelay = 0.0f;
    CutsceneStatus_e meState = kStateIdle;
    uint32_t muiPlayFlags = 0;
    uint32_t muiStatus = 0;
    CutsceneHandle mhHandle = kNoCutsceneHandle;
    ANCutSceneObject* mpObjects = nullptr;
    GameObjHandle mhTarget = kNoGameObjHandle;
    // One reference while held.
    RZCutScene* mpResource = nullptr;
    ResourceHandle mhResource = kNoResourceHandle;
    uint8_t* mpRequests = nullptr;
    uint32_t muiRequestCount = 0;
    int32_t miCurrentChunk = -1;
    uint32_t muiFirstHeld = 0;
    uint32_t muiHeldCount = 0;
    float mfSoundtrackTime = 0.0f;
    uint32_t muiPauseMask = 0;
    // The discardable data is asked for until the stop releases it.
    bool mbDataAcquired = false;
};
