// The sound engine as the engine's audio layer calls it: its life cycle, the
// calls of the request queue, banks and single media, the streaming device
// of its stream manager and the audio-input source's callbacks. The sound
// engine is built above the engine, so it hands its entry points over at
// start-up (Install); until it has, the recording stand-in answers.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Audio2/ADSndIOHooks.h"

namespace ADSoundEngine {

using SePlayingID = uint32_t;
using SeTimeMs = int32_t;
using SeGameObjectID = uint32_t;

inline constexpr int kResultSuccess = 1;
inline constexpr int kResultFail = 2;
inline constexpr int kResultNoPosition = 2;
inline constexpr int kResultMediaRefused = 2;
inline constexpr int kResultInvalidFile = 7;
inline constexpr int kResultIDNotFound = 15;
inline constexpr int kResultBankAlreadyLoaded = 69;

inline constexpr SeGameObjectID kAllGameObjects = 0xFFFFFFFFu;
inline constexpr SePlayingID kInvalidPlayingID = 0;

enum SeCallbackType : uint32_t {
    SE_EndOfEvent = 0x1,
    SE_Marker = 0x4,
    SE_Duration = 0x8,
    SE_EnableGetSourcePlayPosition = 0x10000,
};

struct SeCallbackInfo {
    void* pCookie = nullptr;
    SeGameObjectID gameObjID = 0;
    SePlayingID playingID = 0;
    uint32_t eventID = 0;
    // Duration callbacks: the length of one play in milliseconds.
    float fDuration = 0.0f;
    // Marker callbacks: the marker's label.
    const char* strLabel = nullptr;
};

using SeCallbackFunc = void (*)(SeCallbackType type, SeCallbackInfo* info);

struct SeVector {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct SeRadius {
    SeGameObjectID object;
    float radius;
};

// Action codes of ExecuteActionOnEvent.
inline constexpr uint32_t kActionStop = 0;
inline constexpr uint32_t kActionPause = 1;
inline constexpr uint32_t kActionResume = 2;
inline constexpr uint32_t kActionBreak = 3;

// Plug-in kinds.
inline constexpr uint32_t kPluginSource = 2;
inline constexpr uint32_t kPluginEffect = 3;

// The PCM an audio-input source hands to the sound engine.
struct SeAudioFormat {
    static constexpr uint8_t kTypePCM = 0;
    static constexpr uint32_t kChannelMaskStereo = 3;
    static constexpr uint32_t kChannelMaskCentre = 4;

    uint32_t uSampleRate = 0;
    uint32_t uChannelMask = 0;
    uint16_t uBitsPerSample = 0;
    uint16_t uBlockAlign = 0;
    uint8_t uTypeID = kTypePCM;
    uint8_t uInterleaveID = 1;
};

// One buffer of an audio-input source: a plane of uMaxFrames 16-bit samples
// per channel of the mask, one after the other; the state is one of the
// buffer states below.
struct SeAudioBuffer {
    static constexpr uint32_t kBytesPerSample = 2;

    void* pData = nullptr;
    uint32_t uChannelMask = 0;
    uint16_t uMaxFrames = 0;
    uint16_t uValidFrames = 0;
    uint8_t eState = 0;

    uint32_t NumChannels() const;
    // The plane of a channel (0 = first), or null past the last one.
    void* GetChannel(uint32_t channel) const;
};

// Buffer states.
inline constexpr uint8_t kNoMoreData = 17;
inline constexpr uint8_t kNoDataNeeded = 44;
inline constexpr uint8_t kDataReady = 45;
inline constexpr uint8_t kNoDataReady = 46;

using AudioInputExecuteCallback = void (*)(uint32_t playingId, SeAudioBuffer* buffer);
using AudioInputFormatCallback = void (*)(uint32_t playingId, SeAudioFormat& format);
using AudioInputGainCallback = float (*)(uint32_t playingId);

// What a sound engine hands over: one function for each call below.
struct EntryPoints {
    int (*MemoryMgrInit)(unsigned maxPools);
    void (*MemoryMgrTerm)();
    int (*StreamMgrCreate)();
    void (*StreamMgrDestroy)();
    void (*GetDefaultDeviceSettings)(SeDeviceSettings& out);
    int32_t (*CreateDevice)(const SeDeviceSettings& settings, ISeIOHookDeferred* hook);
    SERESULT (*DestroyDevice)(int32_t deviceID);
    void (*SetFileLocationResolver)(ISeFileLocationResolver* resolver);
    ISeFileLocationResolver* (*GetFileLocationResolver)();
    int (*Init)(uint32_t defaultPoolSize, uint32_t commandQueueSize, uint32_t lowerEnginePoolSize);
    void (*Term)();
    int (*MusicEngineInit)();
    void (*MusicEngineTerm)();
    int (*RegisterPlugin)(uint32_t kind, uint32_t company, uint32_t id);
    void (*SetAudioInputCallbacks)(AudioInputExecuteCallback execute, AudioInputFormatCallback format,
                                   AudioInputGainCallback gain);
    int (*GetSourcePlayPosition)(SePlayingID id, SeTimeMs* position, bool extrapolate);
    int (*GESndLoadSingleMedia)(uint32_t codec, uint32_t fileId, uint32_t nameCRC, unsigned char* image, uint32_t size,
                                bool fromBank, bool prefetch, bool sixChannels);
    void (*GESndReleaseSingleMedia)(uint32_t nameCRC);
    int (*LoadBank)(const unsigned char* image, uint32_t size, uint32_t& bankId);
    int (*UnloadBank)(uint32_t bankId);
    int (*RegisterGameObj)(SeGameObjectID object);
    int (*UnregisterGameObj)(SeGameObjectID object);
    SePlayingID (*PostEvent)(uint32_t eventId, SeGameObjectID object, uint32_t callbackFlags, SeCallbackFunc callback,
                             void* cookie);
    int (*ExecuteActionOnEvent)(uint32_t eventId, uint32_t action, SeGameObjectID object, int fadeMs, uint32_t curve,
                                SePlayingID playingId);
    int (*StopAll)(SeGameObjectID object);
    int (*SetRTPCValue)(uint32_t id, float value, SeGameObjectID object, int rampMs, uint32_t curve);
    int (*SetSwitch)(uint32_t group, uint32_t state, SeGameObjectID object);
    int (*SetState)(uint32_t group, uint32_t state);
    int (*SetPosition)(SeGameObjectID object, const SeVector& position, const SeVector& orientation,
                       uint32_t listeners);
    int (*SetListenerPosition)(uint32_t index, const SeVector& position, const SeVector& front, const SeVector& top);
    int (*SetActiveListeners)(SeGameObjectID object, uint32_t mask);
    int (*SetObjectObstructionAndOcclusion)(SeGameObjectID object, uint32_t listener, float obstruction,
                                            float occlusion);
    void (*RenderAudio)();
    std::vector<SeRadius> (*GetMaxRadius)();
};

// Installed once at start-up, before the audio manager initialises (null
// takes them away again). The table must outlive its use.
void Install(const EntryPoints* entryPoints);
const EntryPoints* Installed();

// Life cycle.
int MemoryMgrInit(unsigned maxPools);
void MemoryMgrTerm();
int StreamMgrCreate();
void StreamMgrDestroy();
int Init(uint32_t defaultPoolSize, uint32_t commandQueueSize, uint32_t lowerEnginePoolSize);
void Term();
int MusicEngineInit();
void MusicEngineTerm();
int RegisterPlugin(uint32_t kind, uint32_t company, uint32_t id);
// Kept by the audio-input source only when execute and format are both
// given; null for all three clears them.
void SetAudioInputCallbacks(AudioInputExecuteCallback execute, AudioInputFormatCallback format,
                            AudioInputGainCallback gain);

// The stream manager's streaming device. CreateDevice answers
// SE_INVALID_DEVICE_ID when it cannot make the device.
void GetDefaultDeviceSettings(SeDeviceSettings& out);
int32_t CreateDevice(const SeDeviceSettings& settings, ISeIOHookDeferred* hook);
SERESULT DestroyDevice(int32_t deviceID);
void SetFileLocationResolver(ISeFileLocationResolver* resolver);
ISeFileLocationResolver* GetFileLocationResolver();

// kResultSuccess with the position in milliseconds written, else an error.
int GetSourcePlayPosition(SePlayingID id, SeTimeMs* position, bool extrapolate);
// kResultSuccess when the media is taken (the image is then the engine's).
int GESndLoadSingleMedia(uint32_t codec, uint32_t fileId, uint32_t nameCRC, unsigned char* image, uint32_t size,
                         bool fromBank, bool prefetch, bool sixChannels);
void GESndReleaseSingleMedia(uint32_t nameCRC);
// Loads a bank from its image (the sound engine copies what it keeps): the
// id the image names is written out.
int LoadBank(const unsigned char* image, uint32_t size, uint32_t& bankId);
int UnloadBank(uint32_t bankId);

// Game objects and playing events.
int RegisterGameObj(SeGameObjectID object);
int UnregisterGameObj(SeGameObjectID object);
// The playing id, or kInvalidPlayingID when the event was refused.
SePlayingID PostEvent(uint32_t eventId, SeGameObjectID object, uint32_t callbackFlags, SeCallbackFunc callback,
                      void* cookie);
int ExecuteActionOnEvent(uint32_t eventId, uint32_t action, SeGameObjectID object, int fadeMs, uint32_t curve,
                         SePlayingID playingId);
int StopAll(SeGameObjectID object);
int SetRTPCValue(uint32_t id, float value, SeGameObjectID object, int rampMs, uint32_t curve);
int SetSwitch(uint32_t group, uint32_t state, SeGameObjectID object);
int SetState(uint32_t group, uint32_t state);
int SetPosition(SeGameObjectID object, const SeVector& position, const SeVector& orientation, uint32_t listeners);
int SetListenerPosition(uint32_t index, const SeVector& position, const SeVector& front, const SeVector& top);
int SetActiveListeners(SeGameObjectID object, uint32_t mask);
int SetObjectObstructionAndOcclusion(SeGameObjectID object, uint32_t listener, float obstruction, float occlusion);
// Ends the frame's batch of calls.
void RenderAudio();
// Every registered object with playing sounds and its largest radius.
std::vector<SeRadius> GetMaxRadius();

} // namespace ADSoundEngine
