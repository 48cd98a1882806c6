// Stand-in: the audio manager until the audio layer lands. It plays nothing:
// the Audio2 family's request queue is real and runs once a frame in Update,
// but each request only does what the manager itself keeps (positions on
// audio objects, posted and stopped handles) and is logged for tests. A
// test may leave some sounds pending to exercise the end-of-program drain.
#pragma once

#include <vector>

#include "BaseUtils/Multithread/BUCriticalSection.h"
#include "Engine/Audio2/APIAudio2Parameters.h"
#include "Engine/GameObj/GameObjHandle.h"

class ADAudioInput;
class ADAudioObject;
class GOGameObj;
struct GetObjParams;

class ADAudio2Mgr {
public:
    // The listeners game code may bind.
    static constexpr unsigned kListenerCount = 2;
    // Bit of the change word raised when a listener is rebound.
    static constexpr uint32_t kChangedListeners = 0x1;
    static constexpr uint32_t kChangedReverb = 0x2;
    // The distance of an audio object that names nothing.
    static constexpr float kNoMaxDistance = 1e18f;

    ADAudio2Mgr();
    ~ADAudio2Mgr();

    bool Init();
    // Runs the requests queued before the call, in order, then renders.
    void Update(float scaledFrameTime);
    void Terminate();
    void KillAllSounds();
    bool HaveSounds() const;
    void UpdateEndingProcess();
    unsigned GetNbUrgentStreamingTasks() const { return 0; }

    // Appends a request to the queue; any thread.
    void SubmitAPICall(APIAudio2Parameters* request);
    void HandlePendingAPICall(APIAudio2Parameters* request);
    void HandleAPISetPos(const APIAudio2Parameters* request, const ADSetPos* setPos);

    // The owner's audio object with that key and kind, its reference count
    // raised; with create a new one is attached when none matches or
    // alwaysNew is set. Null when there is none (or no memory).
    ADAudioObject* GetAudioObjectForGameObjOwner(GOGameObj* owner, bool create, unsigned key, bool kind,
                                                 bool alwaysNew);
    AudioHandle GetFirstAudioHandleForGameObjOwner(GameObjHandle handle, GetObjParams* params, unsigned key);
    GameObjHandle GetGameObjOwnerForAudioHandle(AudioHandle handle);
    float GetMaxDistance(AudioObjectHandle object);
    // Takes over the reference the caller raised on the audio object.
    AudioHandle GetNewAudioHandle(ADAudioObject* object, ResourceHandle event, float maxDistance, GameObjHandle owner,
                                  ADAudioInput* input);

    void SetListener(unsigned index, GameObjHandle object);
    GameObjHandle GetListener(unsigned index) const { return index < kListenerCount ? mahListeners[index] : -1u; }
    void Set2DListenerIndex(unsigned index) { muiListener2D = index; }
    unsigned Get2DListenerIndex() const { return muiListener2D; }
    void SetReverbActive(bool active);
    bool IsReverbActive() const { return mbReverbActive; }
    void SetMaxConcurrentStreams(unsigned count) { muiMaxStreams = count; }
    unsigned GetMaxConcurrentStreams() const { return muiMaxStreams; }
    // Kept for the sound engine, which applies it when the audio layer lands.
    void SetVolumeThreshold(float threshold) { mfVolumeThreshold = threshold; }
    float GetVolumeThreshold() const { return mfVolumeThreshold; }
    uint32_t GetChangeFlags() const { return muiChangeFlags; }
    // Set by the sound banks as they load: the game parameter that carries
    // each object's doppler (-1 none) and a second setting kept for the banks.
    void SetDopplerRTPCId(uint32_t id) { muiDopplerRTPCId = id; }
    uint32_t GetDopplerRTPCId() const { return muiDopplerRTPCId; }
    void SetDopplerSetting(float value) { mfDopplerSetting = value; }
    float GetDopplerSetting() const { return mfDopplerSetting; }

    // The requests executed since the log was last cleared, in order (a copy
    // of each, link cleared); the log starts over when it holds this many.
    static constexpr size_t kExecutedLogLimit = 4096;
    const std::vector<APIAudio2Parameters>& GetExecuted() const { return mExecuted; }
    void ClearExecuted() { mExecuted.clear(); }

    // Test switch: sounds that remain after KillAllSounds, one ending per
    // UpdateEndingProcess.
    static unsigned smuiStandInLingeringSounds;

private:
    void RunQueue();

    bool mbInitialised = false;
    unsigned muiSounds = 0;
    // The request queue: head, tail and each record's link.
    BUCriticalSection mQueueLock;
    APIAudio2Parameters* mpQueueHead = nullptr;
    APIAudio2Parameters* mpQueueTail = nullptr;
    // The game objects' audio-object lists.
    BUCriticalSection mObjectLock;
    GameObjHandle mahListeners[kListenerCount] = {-1u, -1u};
    unsigned muiListener2D = 0;
    bool mbReverbActive = false;
    unsigned muiMaxStreams = 0;
    float mfVolumeThreshold = 0.0f;
    uint32_t muiChangeFlags = 0;
    uint32_t muiDopplerRTPCId = 0xFFFFFFFFu;
    float mfDopplerSetting = 1.0f;
    std::vector<APIAudio2Parameters> mExecuted;
};

extern ADAudio2Mgr* gpAudio2MgrPtr;
