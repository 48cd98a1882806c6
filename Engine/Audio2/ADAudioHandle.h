// One posted event on an audio object: the event resource (referenced),
// the playing id the sound engine gave it, the timing the sound engine
// reports and the game object that hears when it ends (message 153).
#pragma once

#include <atomic>
#include <cstdint>

#include "BaseUtils/Containers/BUPool.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class ADAudioInput;
class ADAudioObject;
class RZAudioEvent;

class ADAudioHandle {
    BU_DECLARE_POOL(ADAudioHandle, 16)

public:
    // State bits.
    static constexpr uint32_t kEndReported = 0x1;
    static constexpr uint32_t kMarkersDriveAnimation = 0x4;
    // Post flags.
    static constexpr uint32_t kPostMarkerMessages = 0x1;
    static constexpr uint32_t kPostDoNotPost = 0x2;
    // Post flags above this make a short-lived object.
    static constexpr uint32_t kPostShortIdleAbove = 0xFFFFFF;
    // Owners with a meaning of their own.
    static constexpr GameObjHandle kOwnerRunningLogic = 0x80000001u;
    static constexpr GameObjHandle kOwnerNobody = 0x80000006u;
    // Engine frames after posting before a play position is asked for.
    static constexpr uint32_t kFramesBeforePosition = 2;
    // The extrapolated position may lead the exact one by this much.
    static constexpr int32_t kMaxExtrapolationMs = 500;
    static constexpr uint64_t kRetryMicroseconds = 100;

    ADAudioHandle(ADAudioObject* object, float maxDistance, GameObjHandle owner, ADAudioInput* input);
    ~ADAudioHandle();
    ADAudioHandle(const ADAudioHandle&) = delete;
    ADAudioHandle& operator=(const ADAudioHandle&) = delete;

    // False for an event handle that does not name a live audio event.
    bool Init(ResourceHandle event);
    void SetPlayingId(uint32_t id);
    float GetCurSoundTime() const;
    GameObjHandle GetGameObjOwner() const;

    AudioHandle GetHandle() const { return mhHandle; }
    void SetHandle(AudioHandle handle) { mhHandle = handle; }
    ADAudioObject* GetObject() const { return mpObject; }
    RZAudioEvent* GetEvent() const { return mpEvent; }
    ResourceHandle GetEventHandle() const { return mhEvent; }
    uint32_t GetEventId() const { return muiEventId; }
    uint32_t GetPlayingId() const { return muiPlayingId; }
    float GetMaxDistance() const { return mfMaxDistance; }
    GameObjHandle GetOwner() const { return mhOwner; }
    uint32_t GetPostFlags() const { return muiPostFlags; }
    void SetPostFlags(uint32_t flags) { muiPostFlags = flags; }
    uint32_t GetPostFrame() const { return muiPostFrame; }
    ADAudioInput* GetInput() const { return mpInput; }
    // Set by the audio manager under its playing-id index lock.
    void SetInput(ADAudioInput* input) { mpInput = input; }
    uint32_t GetState() const { return muiState.load(); }
    void SetState(uint32_t bits) { muiState.fetch_or(bits); }
    bool HasEnded() const { return (GetState() & kEndReported) != 0; }
    float GetDuration() const { return mfDuration.load(); }
    float GetAccumulatedDuration() const { return mfAccumulated.load(); }
    // Duration callback: the earlier plays add up.
    void AddDuration(float seconds);
    uint32_t NextSubtitleCount() { return muiSubtitleCount++; }

    ADAudioHandle* mpPrevInObject = nullptr;
    ADAudioHandle* mpNextInObject = nullptr;
    ADAudioHandle* mpNextInBucket = nullptr;

private:
    AudioHandle mhHandle = kInvalidAudioHandle;
    ADAudioObject* mpObject = nullptr;
    RZAudioEvent* mpEvent = nullptr;
    ResourceHandle mhEvent = kNoResourceHandle;
    uint32_t muiEventId = 0;
    uint32_t muiPlayingId = 0;
    float mfMaxDistance = 0.0f;
    uint32_t muiSubtitleCount = 0;
    std::atomic<float> mfDuration{0.0f};
    std::atomic<float> mfAccumulated{0.0f};
    std::atomic<uint32_t> muiState{0};
    GameObjHandle mhOwner = 0xFFFFFFFFu;
    uint32_t muiPostFlags = 0;
    uint32_t muiPostFrame = 0;
    ADAudioInput* mpInput = nullptr;
};
