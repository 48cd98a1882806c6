// The engine's audio manager: the only caller of the sound engine. Game
// code fills request records (the Audio2 family of the engine API) which
// the manager runs once a frame, in submission order, in Update. It keeps
// the sound engine's game objects (ADAudioObject) and playing events
// (ADAudioHandle) in two handle tables, feeds the two listeners' places to
// the sound engine, ranks positioned objects for a budget of full updates a
// frame, and owns the sound engine's whole life cycle.
//
// Lock order: the streaming-device lock first, then either the queue lock
// or the radius thread's list lock (never both); the object-list lock, a
// handle-list lock of one object, the playing-id index lock and the marker
// queue lock are each taken alone.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "BaseUtils/Math/BUVector3.h"
#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Audio2/AD2Listener.h"
#include "Engine/Audio2/ADAudioHandle.h"
#include "Engine/Audio2/ADAudioTypes.h"
#include "Engine/Audio2/ADGetRadiusThread.h"
#include "Engine/Audio2/ADHandleTable.h"
#include "Engine/Audio2/ADSndFileReader.h"
#include "Engine/Audio2/ADSoundEngine.h"
#include "Engine/Audio2/APIAudio2Parameters.h"
#include "Engine/GameObj/GameObjHandle.h"
#include "Engine/Resources/ResourceHandle.h"

class ADAudioInput;
class ADAudioObject;
class ADAudioOcclusionMgr;
struct ADVisibleNodes;
class GEEngineMgrBC;
class GOGameObj;
struct GetObjParams;

class ADAudio2Mgr {
public:
    static constexpr unsigned kListenerCount = 2;
    // Flags.
    static constexpr uint32_t kListenerBound = 0x1;
    static constexpr uint32_t kListenerMoved = 0x2;
    static constexpr uint32_t kListenerUnbound = 0x4;
    static constexpr uint32_t kReverbOff = 0x10000;
    static constexpr uint32_t kReverbChanged = 0x20000;

    static constexpr float kNoMaxDistance = 1e18f;
    // Positioned objects that get the full position update in one frame.
    static constexpr unsigned kFullUpdatesPerFrame = 25;
    static constexpr unsigned kPlayingIdBuckets = 307;
    // The radius the sound engine reports is this much audible.
    static constexpr float kRadiusToDistance = 0.8f;
    // Listener moves and velocity changes smaller than this are noise.
    static constexpr float kListenerThreshold = 0.0001f;
    // Seconds the streaming sounds get to end when the stream count changes.
    static constexpr float kStreamStopWait = 5.0f;
    static constexpr uint32_t kStreamBytesPerStream = 65536;
    // Start-up settings of the sound engine.
    static constexpr unsigned kMemoryPools = 64;
    static constexpr uint32_t kDefaultPoolSize = 0x40000;
    static constexpr uint32_t kCommandQueueSize = 0x100000;
    static constexpr uint32_t kLowerEnginePoolSize = 0x40000;
    // Plug-ins (company 0).
    static constexpr uint32_t kPluginReverb = 133;
    static constexpr uint32_t kPluginDelay = 134;
    static constexpr uint32_t kPluginAudioInput = 200;
    static constexpr uint32_t kPluginSilence = 101;
    // The game-object id that names every object in stop-all.
    static constexpr uint32_t kAllObjects = 0xFFFFFFFFu;
    // Request actions.
    static constexpr uint32_t kActionStop = 0;
    static constexpr uint32_t kActionPause = 1;
    static constexpr uint32_t kActionResume = 2;
    static constexpr uint32_t kActionBreak = 3;

    ADAudio2Mgr();
    ~ADAudio2Mgr();
    ADAudio2Mgr(const ADAudio2Mgr&) = delete;
    ADAudio2Mgr& operator=(const ADAudio2Mgr&) = delete;

    bool Init();
    void Update(float dt);
    void KillAllSounds();
    void UpdateEndingProcess();
    // True while any audio object exists.
    bool HaveSounds() const;
    void Terminate();

    // Any thread: the record is the manager's from now on.
    void SubmitAPICall(APIAudio2Parameters* request);
    void HandlePendingAPICall(APIAudio2Parameters* request);
    void HandleAPISetPos(const APIAudio2Parameters* request, const ADSetPos* setPos);
    void HandleAPIActionOnEvent(uint32_t action, AudioObjectHandle object, AudioHandle handle, float fade,
                                ADAPICurveInterpolation curve);

    // Handles and objects.
    AudioHandle GetNewAudioHandle(AudioObjectHandle object, ResourceHandle event, float maxDistance,
                                  GameObjHandle owner, ADAudioInput* input);
    AudioHandle GetNewAudioHandle(ADAudioObject* object, ResourceHandle event, float maxDistance, GameObjHandle owner,
                                  ADAudioInput* input);
    void RemoveAudioHandle(AudioHandle handle);
    AudioObjectHandle AddNewAudioObject(ADAudioObject* object);
    void RemoveAudioObject(ADAudioObject* object);
    ADAudioObject* GetAudioObjectForGameObjOwner(GOGameObj* owner, bool create, uint32_t key, bool positioned,
                                                 bool forceNew);
    GameObjHandle GetGameObjOwnerForAudioHandle(AudioHandle handle) const;
    AudioHandle GetFirstAudioHandleForGameObjOwner(GameObjHandle handle, GetObjParams* params, uint32_t key);
    float GetMaxDistance(AudioObjectHandle object) const;
    ADAudioObject* ResolveObject(AudioObjectHandle handle) const { return mObjects.Resolve(handle); }
    ADAudioHandle* ResolveHandle(AudioHandle handle) const { return mHandles.Resolve(handle); }
    const ADHandleTable<ADAudioObject>& GetObjectTable() const { return mObjects; }
    const ADHandleTable<ADAudioHandle>& GetHandleTable() const { return mHandles; }
    void ForceResetVisibleNodesForAllAudioObjects();
    // The closest bound listener and its distance; false when none is bound.
    bool GetDistanceFromClosestListener(const BUVector3& position, uint32_t& listener, float& distance) const;
    // The occlusion manager's positioning with the two listeners.
    bool Calculate3DPositionning(float maxDistance, const BUVector3& sound, float radius, uint32_t& listener,
                                 ADVisibleNodes& nodes, BUVector3& position, float& pathFactor, float& transmission,
                                 float& nearness, uint16_t& requests);
    static ADAudioOcclusionMgr& GetOcclusionMgr();

    // The playing-id index.
    void EnterPlayingIndex(ADAudioHandle* handle);
    void LeavePlayingIndex(ADAudioHandle* handle);
    // Calls fn(handle) under the index lock for the handle playing the id.
    template <class Fn>
    bool WithPlayingHandle(uint32_t playingId, Fn fn);

    // Direct actions.
    void StopHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve);
    void PauseHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve);
    void UnPauseHandle(AudioHandle handle, float fade, ADAPICurveInterpolation curve);
    void PostSndEvent(AudioHandle handle, AudioObjectHandle object, uint32_t eventId, uint32_t eventFlags,
                      uint32_t postFlags);
    void ExecuteSndActionOnEvent(uint32_t eventId, uint32_t action, uint32_t object, int fadeMs,
                                 ADAPICurveInterpolation curve, uint32_t playingId);

    // Settings.
    void SetListener(unsigned index, GameObjHandle object);
    const AD2Listener& GetListener(unsigned index) const { return maListeners[index]; }
    void Set2DListenerIndex(unsigned index) { muiListener2D = index; }
    unsigned Get2DListenerIndex() const { return muiListener2D; }
    void SetReverbActive(bool active);
    bool IsReverbActive() const { return (muiFlags & kReverbOff) == 0; }
    void SetMaxConcurrentStreams(unsigned count);
    unsigned GetMaxConcurrentStreams() const { return muiMaxStreams; }
    void EnterStreamingDeviceCritical() { mStreamingDeviceLock.Enter(); }
    bool TryEnterStreamingDeviceCritical() { return mStreamingDeviceLock.TryEnter(); }
    void LeaveStreamingDeviceCritical() { mStreamingDeviceLock.Leave(); }
    // The file reader's.
    unsigned GetNbUrgentStreamingTasks() { return mFileReader.GetNbUrgentTasks(); }
    void CancelAllStreamingFromIndirectStreamCRC(uint32_t id) { mFileReader.CancelIndirectStreamCRC(id); }
    void ProcessStreaming() { mFileReader.ProcessStreaming(); }
    ADSndFileReader& GetFileReader() { return mFileReader; }
    // An audio input and the handle that plays it point to each other; both
    // links change under the playing-id index lock, which the audio-input
    // callbacks hold while they use the input.
    void LinkAudioInput(ADAudioHandle* handle, ADAudioInput* input);
    void UnlinkAudioInput(ADAudioHandle* handle, ADAudioInput* input);
    // Kept for the sound engine's renderer.
    void SetVolumeThreshold(float threshold) { mfVolumeThreshold = threshold; }
    float GetVolumeThreshold() const { return mfVolumeThreshold; }
    uint32_t GetFlags() const { return muiFlags; }
    // Set by the sound banks as they load.
    void SetDopplerRTPCId(uint32_t id) { muiDopplerRTPCId = id; }
    uint32_t GetDopplerRTPCId() const { return muiDopplerRTPCId; }
    void SetDopplerSetting(float value) { mfDopplerSetting = value; }
    float GetDopplerSetting() const { return mfDopplerSetting; }
    bool IsInitialised() const { return mbInitialised; }
    // Frames counted by Update, one per engine frame: sounds are stamped
    // with the frame they were posted in.
    uint32_t GetFrame() const { return muiFrame.load(); }
    void SetFrame(uint32_t frame) { muiFrame.store(frame); }
    ADGetRadiusThread& GetRadiusThread() { return mRadiusThread; }

    // Test hook: the engine the audio layer asks for its quit flag and time
    // scale; null asks the engine manager.
    static GEEngineMgrBC* smpEngine;
    // The engine asked (null before there is one).
    static const GEEngineMgrBC* Engine();
    // The program is ending: no end messages, idle objects die at once.
    static bool IsQuitting();

    // The callback of every posted event (sound engine's thread).
    static void SeCallbackFunc(ADSoundEngine::SeCallbackType type, ADSoundEngine::SeCallbackInfo* info);
    static void* CookieOf(AudioHandle handle) { return reinterpret_cast<void*>(uintptr_t(handle)); }
    static AudioHandle HandleOfCookie(void* cookie) { return AudioHandle(reinterpret_cast<uintptr_t>(cookie)); }

    void Update3DObjects(float dt);

    // Copies of the requests executed since the log was last cleared, in
    // order (links cleared); it starts over when it holds this many.
    static constexpr size_t kExecutedLogLimit = 4096;
    const std::vector<APIAudio2Parameters>& GetExecuted() const { return mExecuted; }
    void ClearExecuted() { mExecuted.clear(); }

private:
    struct Marker {
        AudioHandle handle;
        uint32_t labelHash;
    };

    void RunQueue();
    void UpdateObjectsMaxDistances();
    void UpdateListeners(float dt);
    void ObjectPass(float dt);
    void ApplyMarkers();
    void IdlePass();
    // Ends the frame's batch of calls; under the frames pace the sound
    // engine mixes the frame's sound before it returns.
    void RenderAudioFrame();
    // Update's work under the streaming-device lock, ending the frame's
    // batch of sound engine calls.
    void UpdateDevice(float dt);
    // Under the frames pace, until the frame's sound is mixed.
    void WaitForFrameSound();
    // A new stream count's stop of the streaming sounds, and one pass of its
    // wait for their end (the batch of calls ended, the file reader's
    // pending tasks), each under the streaming-device lock.
    void StopStreamingSounds(unsigned count);
    void RenderStreamingDevice();
    void QueueMarker(AudioHandle handle, const char* label);
    bool StreamingSoundsRemain();
    bool InitSnd();
    template <class Fn>
    void ForEachObject(Fn fn);

    uint32_t muiFlags = 0;
    // The request queue: head, tail and the records' links.
    BUCriticalSection mQueueLock;
    APIAudio2Parameters* mpQueueHead = nullptr;
    APIAudio2Parameters* mpQueueTail = nullptr;
    ADGetRadiusThread mRadiusThread;
    ADHandleTable<ADAudioObject> mObjects{true};
    ADHandleTable<ADAudioHandle> mHandles{false};
    // The playing-id index: chains through the handles (audio-input callbacks walk it).
    BUCriticalSection mPlayingLock;
    ADAudioHandle* mapPlaying[kPlayingIdBuckets] = {};
    uint32_t muiPlayingCount = 0;
    // The object list, newest first, and its count.
    BUCriticalSection mObjectListLock;
    ADAudioObject* mpFirstObject = nullptr;
    ADAudioObject* mpLastObject = nullptr;
    uint32_t muiObjectCount = 0;
    unsigned muiListener2D = 0;
    AD2Listener maListeners[kListenerCount];
    std::vector<ADAudioObject*> mPositioned;
    bool mbInitialised = false;
    uint32_t muiDopplerRTPCId = 0xFFFFFFFFu;
    float mfDopplerSetting = 1.0f;
    // Held by Update and SetMaxConcurrentStreams; the file reader's opens and reads take it.
    BUCriticalSection mStreamingDeviceLock;
    // Markers reported on the sound engine's thread, applied by the object pass.
    BUCriticalSection mMarkerLock;
    std::vector<Marker> mMarkers;
    unsigned muiMaxStreams = 0;
    float mfVolumeThreshold = 0.0f;
    std::vector<APIAudio2Parameters> mExecuted;
    std::atomic<uint32_t> muiFrame{0};
    ADSndFileReader mFileReader;
};

template <class Fn>
bool ADAudio2Mgr::WithPlayingHandle(uint32_t playingId, Fn fn)
{
    BUScopedLock guard(mPlayingLock);
    for (ADAudioHandle* handle = mapPlaying[playingId % kPlayingIdBuckets]; handle != nullptr;
         handle = handle->mpNextInBucket) {
        if (handle->GetPlayingId() == playingId) {
            fn(handle);
            return true;
        }
    }
    return false;
}

extern ADAudio2Mgr* gpAudio2MgrPtr;
