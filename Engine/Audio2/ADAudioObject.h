// One game object of the sound engine: everything that sounds at one place.
// It follows a game object (optionally one bone of it) through its audio
// link, or stands free at the position its requests give. Its handle, from
// the audio manager's object table, is also its id in the sound engine.
// It keeps its playing handles (oldest first), its place and velocity, the
// values last sent to the sound engine and the timers that rank it for the
// per-frame budget of full position updates.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "BaseUtils/Containers/BUPool.h"
#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/Audio2/ADPhonemeBlock.h"
#include "Engine/Audio2/ADVisibleNodes.h"
#include "Engine/GameObj/GameObjHandle.h"

class ADAudioHandle;
class ADAudioObjectByBone;
class GOGameObj;

class ADAudioObject {
    BU_DECLARE_POOL(ADAudioObject, 16)

public:
    // Flags.
    static constexpr uint16_t kRegistered = 0x1;
    static constexpr uint16_t kStopAllDeferred = 0x2;
    static constexpr uint16_t kPositionChanged = 0x4;
    static constexpr uint16_t kOrientationChanged = 0x8;
    static constexpr uint16_t kListenerMoved = 0x10;
    static constexpr uint16_t kMaxDistanceKnown = 0x20;
    static constexpr uint16_t kKeepAlive = 0x40;
    static constexpr uint16_t kInaudible = 0x80;
    static constexpr uint16_t kWasInaudible = 0x100;
    static constexpr uint16_t kKilled = 0x200;
    static constexpr uint16_t kPositioned = 0x400;
    // Update requests.
    static constexpr uint16_t kRequestPosition = 0x1;
    static constexpr uint16_t kRequestListener = 0x2;
    static constexpr uint16_t kRequestNoOcclusion = 0x10;
    static constexpr uint16_t kRequestOrientationOnly = 0x20;

    static constexpr uint32_t kNoKey = 0xFFFFFFFFu;
    static constexpr uint32_t kNoListener = 0xFFFFFFFFu;
    static constexpr float kNoMaxDistance = 1e18f;
    // Seconds an object outlives its last sound; shorter for the objects
    // made one per request.
    static constexpr float kIdleTime = 2.0f;
    static constexpr float kShortIdleTime = 1.0f;
    // Seconds between two full updates of a moving object.
    static constexpr float kFullUpdatePeriod = 0.1f;
    // Share of the listener distance an object or listener must move to
    // cast a new occlusion ray.
    static constexpr float kRecastShare = 0.05f;
    // Obstruction and occlusion move at most this much per second.
    static constexpr float kSmoothingRate = 2.0f;
    // Share of the maximum distance searched around a path's last node for
    // the nearest blocking point; without a maximum distance, this radius.
    static constexpr float kSearchRadiusShare = 0.1f;
    static constexpr float kSearchRadiusUnbounded = 1.0f;

    // Attached to the owner (key: the bone, kWholeObject for the object).
    ADAudioObject(GOGameObj* owner, uint32_t key, bool positioned);
    // Free-standing.
    explicit ADAudioObject(bool positioned);
    ~ADAudioObject();
    ADAudioObject(const ADAudioObject&) = delete;
    ADAudioObject& operator=(const ADAudioObject&) = delete;

    void Register();
    void Unregister(bool fromSoundEngine);
    void SetGameObjOwner(GOGameObj* owner, ADAudioObjectByBone* link);

    void PostSndEvent(uint32_t eventId, ADAudioHandle* handle, uint32_t eventFlags, uint32_t postFlags);
    void ExecuteActionOnAllEvent(uint32_t action, int fadeMs, ADAPICurveInterpolation curve);
    void StopAll();
    void Kill();
    void CancelPendingEvents();
    // The idle timer and the ended handles (main thread).
    void Update(float dt);
    bool Update3DSounds(float dt);
    void UpdatePosAndOcclusion(float dt);
    void UpdatePosNoOcclusion(float dt);
    void UpdateOrientation();
    void UpdateObstruction(float dt);
    void UpdateVelocity(float dt);
    void RecalculateDoppler();
    void UpdateSortFactor();
    void UpdateSoundPosToSnd(const BUVector3& position, bool orientationOnly);
    void ForceResetVisibleNodes();

    void AddAudioHandle(ADAudioHandle* handle);
    void RemoveAudioHandle(ADAudioHandle* handle);
    // The oldest handle; only the main thread removes handles.
    ADAudioHandle* GetFirstHandle() const
    {
        BUScopedLock guard(mHandleLock);
        return mpFirstHandle;
    }
    bool HasHandles() const { return GetFirstHandle() != nullptr; }

    // Sound-engine thread: the end of a sound.
    void CallbackEndOfEvent(ADAudioHandle* handle);
    // Main thread: a marker the sound engine reported for one of its sounds.
    void ApplyMarker(ADAudioHandle* handle, uint32_t labelHash);
    void DeleteAudioHandleAndSendEndMessage(ADAudioHandle* handle);

    // The owner places the object (its bone, or itself); only real changes
    // count. With alsoPrevious the move carries no velocity.
    void SetOwnerPlacement(const BUVector3& position, const BUVector3& orientation, bool alsoPrevious);
    // A set-position request; false when nothing changed.
    bool SetPlacement(const BUVector3& position, const BUVector3& orientation, bool teleport);

    void AddPendingRequest() { miPending.fetch_add(1); }
    // A pending request that will post nothing (its handle is gone): the
    // count drops and a deferred stop-all runs when it was the last.
    void DropPendingRequest();
    int32_t GetPendingCount() const { return miPending.load(); }

    AudioObjectHandle GetHandle() const { return mhHandle; }
    GameObjHandle GetOwnerHandle() const { return mhOwner; }
    GOGameObj* GetOwner() const { return mpOwner; }
    uint32_t GetKey() const { return muiKey; }
    uint16_t GetFlags() const { return muiFlags.load(); }
    uint16_t GetRequests() const { return muiRequests; }
    void SetFlags(uint16_t bits) { muiFlags.fetch_or(bits); }
    void ClearFlags(uint16_t bits) { muiFlags.fetch_and(uint16_t(~bits)); }
    bool IsPositioned() const { return (GetFlags() & kPositioned) != 0; }
    bool IsKilled() const { return (GetFlags() & kKilled) != 0; }
    float GetMaxDistance() const { return mfMaxDistance; }
    void SetMaxDistanceFromRadius(float distance);
    float GetSortFactor() const { return mfSortFactor; }
    float GetIdleTime() const { return mfIdleTime; }
    const BUVector3& GetPosition() const { return mPosition; }
    const BUVector3& GetOrientation() const { return mOrientation; }
    const BUVector3& GetPreviousPosition() const { return mPreviousPosition; }
    const BUVector3& GetVelocity() const { return mVelocity; }
    float GetObstruction() const { return mfObstruction; }
    float GetOcclusion() const { return mfOcclusion; }
    void SetOcclusionTargets(float obstruction, float occlusion);
    uint32_t GetClosestListener() const { return muiClosestListener; }
    float GetPathFactor() const { return mfPathFactor; }
    float GetTransmissionFactor() const { return mfTransmissionFactor; }
    const ADVisibleNodes& GetVisibleNodes() const { return mVisibleNodes; }

    // The sound whose lip-sync data the object carries, and that data.
    AudioHandle GetLipSyncHandle() const { return mhLipSync; }
    const ADPhonemeBlock& GetPhonemes() const { return mPhonemes; }
    void SetLipSync(AudioHandle handle, const ADPhonemeBlock& phonemes)
    {
        mhLipSync = handle;
        mPhonemes = phonemes;
    }

    ADAudioObject* mpPrevInList = nullptr;
    ADAudioObject* mpNextInList = nullptr;

private:
    void Reset(bool positioned);
    void Enter();
    void Link(GOGameObj* owner, uint32_t key);
    void FinishPost();
    BUVector3 ListenerPosition(uint32_t index) const;
    BUVector3 ListenerVelocity(uint32_t index) const;

    AudioObjectHandle mhHandle = 0;
    std::atomic<uint16_t> muiFlags{0};
    uint16_t muiRequests = 0;
    GameObjHandle mhOwner = 0xFFFFFFFFu;
    GOGameObj* mpOwner = nullptr;
    uint32_t muiKey = kNoKey;
    BUVector3 mPreviousPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mOrientation{0.0f, 0.0f, 0.0f};
    BUVector3 mVelocity{0.0f, 0.0f, 0.0f};
    BUVector3 mSentPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mSentOrientation{0.0f, 0.0f, 0.0f};
    float mfOcclusion = 0.0f;
    float mfObstruction = 0.0f;
    float mfOcclusionTarget = 0.0f;
    float mfObstructionTarget = 0.0f;
    AudioHandle mhLipSync = kInvalidAudioHandle;
    ADPhonemeBlock mPhonemes;
    float mfMovedDistance = 0.0f;
    float mfListenerDistance = 0.0f;
    float mfPreviousListenerDistance = 0.0f;
    float mfPathFactor = 1.0f;
    float mfTransmissionFactor = 1.0f;
    BUVector3 mFullUpdateListenerPosition{0.0f, 0.0f, 0.0f};
    BUVector3 mFullUpdatePosition{0.0f, 0.0f, 0.0f};
    ADVisibleNodes mVisibleNodes;
    uint32_t muiClosestListener = kNoListener;
    // The listener the sound engine was last told is active for it.
    uint32_t muiActiveListener = kNoListener;
    float mfTimeSinceFullUpdate = 0.0f;
    float mfSortFactor = 0.0f;
    float mfMaxDistance = kNoMaxDistance;
    std::atomic<int32_t> miPending{0};
    // The handle list: appended on submitting threads, walked on the main thread.
    mutable BUCriticalSection mHandleLock;
    ADAudioHandle* mpFirstHandle = nullptr;
    ADAudioHandle* mpLastHandle = nullptr;
    // Written on the sound engine's thread by the end callback.
    std::atomic<float> mfIdleTime{kIdleTime};
    ADAudioObjectByBone* mpLink = nullptr;
};
