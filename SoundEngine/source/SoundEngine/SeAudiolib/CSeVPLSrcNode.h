// The voice pipeline of one playing instance: a source context holding the
// playing source and the source queued behind it for a sample-accurate
// join; source nodes that own the DSP voices of their channels and compute
// volumes, pitch, low-pass filter and priority each frame; the wave-buffer
// ring they share with the DSP; and the environmental mix buses.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeBusCtx.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SeSpeakerMix.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"
#include "nn/snd.h"

class CSePBI;
class CSeBusFXContext;

enum VPLNodeState : uint8_t {
    NodeStateInit = 0,
    NodeStatePlay = 1,
    NodeStateStop = 2,
    NodeStatePause = 3,
    NodeStateIdle = 4,
};

enum SeVirtualQueueBehavior : uint8_t {
    SeVirtualQueueBehavior_FromBeginning = 0,
    SeVirtualQueueBehavior_FromElapsedTime = 1,
    SeVirtualQueueBehavior_Resume = 2,
};

enum SeBelowThresholdBehavior : uint8_t {
    SeBelowThresholdBehavior_ContinueToPlay = 0,
    SeBelowThresholdBehavior_KillVoice = 1,
    SeBelowThresholdBehavior_SetAsVirtualVoice = 2,
};

enum SeCtxDestroyReason : uint8_t {
    CtxDestroyReasonFinished = 0,
    CtxDestroyReasonPlayFailed = 1,
};

enum SeCtxVirtualHandlingResult : uint8_t {
    VirtualHandling_NotHandled = 0,
    VirtualHandling_ResetFrameOffset = 1,
    VirtualHandling_ShouldStop = 2,
};

// Most channels of a source: one DSP voice each.
inline constexpr uint32_t SE_MAX_VOICE_CHANNELS = 2;
// Wave buffers in flight per channel.
inline constexpr uint32_t SE_NUM_WAVE_BUFFERS = 3;
// Codecs of media sources: the number in a codec plug-in id's top 16 bits.
inline constexpr uint32_t SE_PLUGIN_NUMBER_SHIFT = 16;
inline constexpr uint32_t SE_CODECID_PCM = 1;
inline constexpr uint32_t SE_CODECID_ADPCM = 5;
// Plug-in type of codecs, in a plug-in id's low 4 bits.
inline constexpr uint32_t SE_PLUGIN_TYPE_CODEC = 1;
constexpr uint32_t SeCodecPluginID(uint32_t codec)
{
    return codec << SE_PLUGIN_NUMBER_SHIFT | SE_PLUGIN_TYPE_CODEC;
}

// DSP-ADPCM frames: a header byte and 14 four-bit samples in 8 bytes.
inline constexpr uint32_t SE_ADPCM_FRAME_SAMPLES = 14;
inline constexpr uint32_t SE_ADPCM_FRAME_BYTES = 8;

struct SeVPLMix {
    SeAudioMix AudioMix[SE_MAX_VOICE_CHANNELS];
    SeAudioMix EnvMix[SE_MAX_VOICE_CHANNELS];
};

struct SeMergedEnvironmentValue {
    SeEnvironmentValue envValue;
    float fLastControlValue;
};

// Environments a sound sends to at once.
inline constexpr uint32_t SE_MAX_ENVIRONMENTS = 2;

// The new values (up to two, ending at id 0) with a last value of 0, then the
// last values: an environment already merged keeps its last value there, one
// more is appended with value 0 while room is left, others are dropped.
void MergeLastAndCurrentValues(const SeEnvironmentValue (&last)[SE_MAX_ENVIRONMENTS],
                               const SeEnvironmentValue (&current)[SE_MAX_ENVIRONMENTS],
                               SeMergedEnvironmentValue (&merged)[SE_MAX_ENVIRONMENTS]);

// Queues wave buffers on the voices of the channels (a ring of three) and
// tracks what the DSP has consumed.
class CSeVoicePlaybackCtrl {
public:
    CSeVoicePlaybackCtrl();
    virtual ~CSeVoicePlaybackCtrl() = default;

    void CacheMediaFormat(SeChannelMask channelMask);
    void SetHwState(nn::snd::Voice::State state);
    void SubmitData(const void* data, uint32_t samples, uint32_t channelOffset, uintptr_t userParam, bool bLast,
                    bool bLoop);
    // As SubmitData, for the first buffer of ADPCM voices: channel c starts
    // from the decoder state ctx[c].
    void SubmitFirstADPCMData(const void* data, uint32_t samples, uint32_t channelOffset, nn::snd::AdpcmContext* ctx,
                              uintptr_t userParam, bool bLast, bool bLoop);
    // The DSP address of a sample of ADPCM data at base: frames of 8 bytes
    // hold a header and 14 four-bit samples; the address is the sample's
    // nibble address halved.
    static const uint8_t* ADPCMSampleOffsetToVoiceAddr(const uint8_t* base, uint32_t sampleOffset);
    // The sum of the user parameters of the buffers the DSP has finished.
    uint32_t ReleaseData();
    void BreakHWLoop();
    // The voices render the given samples of the next frame, then stop.
    void StopSampleAccurate(int32_t samples);
    // Samples into the oldest buffer in flight, and its address.
    uint32_t GetCurPosition(const void*& base) const;
    void ResetPlayback();
    bool HasVoice() const { return m_pHwVoice[0] != nullptr; }

    nn::snd::Voice* m_pHwVoice[SE_MAX_VOICE_CHANNELS];
    nn::snd::WaveBuffer m_aBuffers[SE_NUM_WAVE_BUFFERS][SE_MAX_VOICE_CHANNELS];
    uint32_t m_uSampleSubmitted = 0;
    uint8_t m_uCurBuffer = 0;
    uint8_t m_uNextBuffer = 0;
    uint8_t m_uNumBuffer = 0;
    uint8_t m_uNumChannels = 1;
    bool m_bLastBuffer = false;
    bool m_bWasStoppedSampleAccurately = false;
};

class CSeVPLSrcCbxNode;

// A source of sample data for one playing instance. Concrete sources give
// the data; this class owns the voices and computes the per-frame mix.
class CSeVPLSrcNode : public CSeVoicePlaybackCtrl {
public:
    // The source for the instance; null (and the instance destroyed as play
    // failed) when its source cannot be played or memory is short.
    static CSeVPLSrcNode* Create(CSePBI* pbi);
    static void Destroy(CSeVPLSrcNode* node);

    explicit CSeVPLSrcNode(CSePBI* pbi);
    ~CSeVPLSrcNode() override = default;

    virtual SERESULT StopLooping() { return SE_Success; }
    // Milliseconds of every pass, 0 when looping forever; of one pass.
    virtual uint32_t GetDuration() const { return 0; }
    virtual uint32_t GetDurationNoLoop() const { return 0; }
    virtual SERESULT ChangeSourcePosition() { return SE_Success; }
    virtual SERESULT AcquireVoice(int32_t frameOffset) = 0;
    // Moves on by frames without a voice.
    virtual SERESULT TimeSkip(uint32_t frames) { return GetBuffer(frames); }
    virtual SERESULT StartStream() = 0;
    virtual void StopStream() {}
    virtual SERESULT GetBuffer(uint32_t frames) = 0;
    virtual SERESULT VirtualOn(SeVirtualQueueBehavior behavior) = 0;
    virtual SERESULT VirtualOff(SeVirtualQueueBehavior behavior, bool useSourceOffset) = 0;
    // A queued successor takes the voices of the source before it once that
    // one has queued its last data, and queues its own behind it, so that it
    // starts on the sample after the last one (m_bSharesVoices set). Sources
    // that cannot keep their own voices.
    virtual void ContinueOnVoices(const CSeVPLSrcNode& previous) { (void)previous; }
    // The voices shared with the source before went (freed, dropped or
    // stopped) before this source took over: it readies its data to queue
    // again on voices of its own.
    virtual void OnSharedVoicesLost() {}

    void Stop();
    void Pause();
    void Resume();
    void Term(SeCtxDestroyReason reason);
    // Tells the instance and the playing manager the duration, and registers
    // the source for play-position reports when the game asked for them.
    void NotifyCtxStart();
    bool WantsPlayPosition() const;
    SERESULT TryEnsureStreamStarted();
    SERESULT Seek();
    bool IsInitiallyUnderThreshold() const;

    SERESULT GetHardwareVoices(nn::snd::SampleFormat format, uint32_t sampleRate);
    // Voices starting inside the frame: silence up to the start's sample
    // (at most a frame), as a buffer of its own; the media samples queued.
    uint32_t SubmitStartSilence(int32_t frameOffset);
    void FreeVoices(bool termination);
    // Takes the voices of previous (and its voice priority) when they decode
    // this source's format at its rate, one per channel.
    bool ShareVoicesOf(const CSeVPLSrcNode& previous);
    // A successor queued on this source's voices lets go of them, before
    // they are freed or stopped.
    void ReleaseSharingSuccessor();
    // Stops the voices after the given samples of the next frame, the end
    // of the data: a successor sharing them lets go first.
    void StopVoicesSampleAccurate(int32_t samples);
    void OnVoiceKicked(nn::snd::Voice* voice);
    float GetPitchSRRatio(uint32_t sampleRate);
    void SetPitch(uint32_t sampleRate);
    void UpdateAllSourceParams(uint32_t sampleRate);
    void UpdateLPF();
    bool GetVolumes(SeChannelMask channelMask, SeVPLMix& mix, bool& silent);
    void ApplyVolumes(uint32_t channels, SeVPLMix& mix);
    SERESULT Update(uint16_t frames, uint32_t& reacquireBudget, bool& pause, CSeVPLSrcCbxNode* cbx);

    // DSP voice priority of an instance priority.
    static uint16_t VoicePriority(float instancePriority);
    // Channel mask of the media.
    virtual SeChannelMask ChannelMask() const = 0;
    // What the voices of the source decode.
    virtual nn::snd::SampleFormat VoiceFormat() const { return nn::snd::SAMPLE_FORMAT_PCM16; }

    // The media of the instance's source; a streamed file's path (null
    // when it is named by id); a seek taken (or given up) forgotten.
    const SeMediaInformation& CtxMedia() const;
    const char* CtxFileName() const;
    void ClearCtxSeek();

    CSePBI* m_pCtx;
    float m_fPitch = 0.0f;
    float m_fLPF = 0.0f;
    SeSpeakerVolumes m_PreviousDirect[SE_MAX_VOICE_CHANNELS] = {};
    SeSpeakerVolumes m_PreviousEnv[SE_MAX_VOICE_CHANNELS] = {};
    SeEnvironmentValue m_LastEnvironmentValues[SE_MAX_ENVIRONMENTS] = {};
    float m_LastPitchSRRatio = 1.0f;
    uint16_t m_uCurrentPriority = 0;
    uint8_t m_uSameVolume = 0;
    uint8_t m_uVolumeCalculationCount = 0;
    uint8_t m_BitfieldLastEnvUsed = 0;
    bool m_bPlaying = false;
    bool m_bIOReady = false;
    bool m_bFirstRun = true;
    bool m_bAudible = true;
    bool m_bPreviousSilent = true;
    bool m_bIsHardwareKicked = false;
    bool m_bDeferredDropVoices = false;
    bool m_bLPFChanged = true;
    bool m_bPitchChanged = true;
    // Queued behind the voices of the source before it.
    bool m_bSharesVoices = false;
    // The instance's context is environmental (set by the context).
    bool m_bEnvironmental = false;
    CSeVPLSrcCbxNode* m_pCbx = nullptr;
};

// The source context of an instance: the playing source and the one queued
// behind it, and the state the command queue drives.
class CSeVPLSrcCbxNode {
public:
    SERESULT Init(bool environmental);
    SERESULT AddSrc(CSePBI* pbi, bool active);
    SERESULT AddPipelineDeferred(CSePBI* pbi);
    void Start();
    void Stop();
    void Pause();
    void PauseAtStart();
    void Resume();
    void StopLooping(CSePBI* pbi);
    void SeekSource();
    SERESULT Update(uint16_t frames, uint32_t& reacquireBudget, bool& pause);
    void OnVoiceKicked(nn::snd::Voice* voice);
    void NotifyVoiceKilled() { m_bDoKillVoice = true; }
    bool CheckVoiceKilled() const { return m_bDoKillVoice; }
    void Term();

    CSeVPLSrcNode* FirstSource() const { return m_pSources[0]; }
    CSePBI* FirstInstance() const;

    CSeVPLSrcCbxNode* pNextItem = nullptr;
    CSeVPLSrcNode* m_pSources[2] = {};
    VPLNodeState m_eState = NodeStateInit;
    SeVirtualQueueBehavior m_eVirtualBehavior = SeVirtualQueueBehavior_FromBeginning;
    SeBelowThresholdBehavior m_eBelowThresholdBehavior = SeBelowThresholdBehavior_ContinueToPlay;
    bool m_bIsEnvironmentalBus = false;
    bool m_bDoKillVoice = false;
};

// An environmental mix bus bound to a DSP auxiliary bus; it lives while
// sounds send to it and for its effect's tail afterwards.
class CSeVPLMixBusNode {
public:
    SERESULT Init(SeChannelMask channelMask);
    // Binds the bus to the environment and to the environment's effect of
    // its bus context (none: a bus without effect), made with the lower
    // allocator; the bus lives for the effect's tail.
    SERESULT SetInsertFx(SeUniqueID envID, int32_t auxID);
    void SetInsertFxByPass(bool bypass)
    {
        if (m_pBusFXContext)
            m_bBypass = bypass;
    }
    // Ends the effect, its context and its parameters.
    void DropFx();
    // An effect whose media had the data replaced takes the new copy and
    // starts over.
    void ResetFxUsingMedia(const uint8_t* data);
    void Term() { DropFx(); }
    // Counts the tail down once no sound marked the bus active.
    bool IsExpired(uint32_t elapsedMs);

    CSeBusFXContext* m_pBusFXContext = nullptr;
    uint32_t m_uiID = UINT32_MAX;
    bool m_bLastBypass = false;
    SE::CSeBusCtx m_BusContext;
    SE::ISeInPlaceEffectPlugin* m_pEffect = nullptr;
    SE::ISePluginParam* m_pFXParams = nullptr;
    VPLNodeState m_eState = NodeStateIdle;
    SeChannelMask m_uChannelMask = 0;
    SeUniqueID m_EnvID = 0;
    int32_t m_AuxID = -1;
    uint32_t m_TailDuration = 0;
    uint32_t m_TimeToLive = 0;
    bool m_bIsActive = false;
    bool m_bBypass = false;
};

extern const uint16_t g_LPF_conversion[22];
