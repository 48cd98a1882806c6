// The playing instance of one source of one sound on one game object, from
// the moment the upper renderer accepts a play until the lower engine
// reports its voice finished: effective volume, pitch and low-pass, the
// random offsets drawn once, the mute map, the play/stop and pause/resume
// fades, the positioning and path, the priority and the three voice
// limiters it counts in, the virtual-voice state, a pending seek and the
// loop count. The lower engine owns the voice (m_pCbx) and reports back
// through the context operations. Audio thread only, under g_csMain.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeBusCtx.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/CSeParameterNodeBase.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SePlayHistory.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeSoundParams.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeGen3DParams;
class CSeParameterNodeBase;
class CSePath;
class CSeRegisteredObj;
class CSeSoundBase;
class CSeSource;
class CSeTransition;
class CSeUsageSlot;
struct NotifParams;

// The path an instance moves along, and the positioning that owns it.
struct SePathInfo {
    CSePath* pPBPath;
    SeUniqueID PathOwnerID;
};

// The 2D panning an instance applies without 3D positioning.
struct BaseGenParams {
    float m_fPAN_RL;
    float m_fPAN_FR;
    float m_fCenterPCT;
    bool bIsPannerEnabled;
};

// State the lower engine reports for an instance's voice.
enum SeCtxState : uint8_t {
    CtxStateStop = 0,
    CtxStatePause = 1,
    CtxStateResume = 2,
    CtxStatePlay = 3,
    CtxStateToDestroy = 4,
};

enum SePBIStopMode : uint8_t {
    SePBIStopMode_Normal = 0,
    SePBIStopMode_StopAndContinue = 1,
    SePBIStopMode_StopAndContinueSequel = 2,
};

// How a continuous instance started: normally, paused, or stopped at once.
enum SePBIInitialState : uint8_t {
    PBIInitialState_Normal = 0,
    PBIInitialState_Paused = 1,
    PBIInitialState_Stop = 2,
};

// The monitoring reasons a derived instance reports a fade for.
struct SeMonitorData {
    enum NotificationReason : uint8_t {
        NotificationReason_None = 0,
        NotificationReason_PlayFailedMemoryThreshold = 1,
        NotificationReason_PlayFailedGlobalLimit = 2,
    };
};

// The instance's part of its end notifications.
class CSeTransportAware {
public:
    virtual ~CSeTransportAware() = default;
    // The callbacks the playing-id table registered for the instance.
    uint32_t m_uRegisteredNotif = 0;
};

// The current sort key in the limiters, and the priority read from the
// hierarchy with its distance offset.
struct PriorityInfoCurrent {
    SePriorityStruct currentPriority;
    PriorityInfo priorityInfo;
};

// The 2D panning and levels the lower engine last applied.
struct Prev2DParams {
    BaseGenParams prev2DParams;
    float prevVolume;
    float prevDryLevel;
};

// Fades of the instance; a fading one runs down to silence.
struct PlaybackTransition {
    CSeTransition* pvPSTrans;
    CSeTransition* pvPRTrans;
    bool bIsPSTransFading;
    bool bIsPRTransFading;
};

class CSePBI : public CSeTransportAware, public ITransitionable {
public:
    // Silence in decibels, the floor of every fade.
    static constexpr float kSilenceDB = -96.3f;
    // Previous pan value meaning that none was applied yet.
    static constexpr float kNoPreviousPan = 101.0f;
    // The media format an instance starts with: one centre channel.
    static constexpr uint32_t kInitialChannelMask = 4;
    // Priority bounds.
    static constexpr float kMinPriority = 0.0f;
    static constexpr float kMaxPriority = 100.0f;

    CSePBI(CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* gameObj, const UserParams& userParams,
           const PlayHistory& history, SeUniqueID seqID, const PriorityInfoCurrent& priority, uint32_t sourceOffset,
           CSeLimiter* amLimiter, CSeLimiter* busLimiter);
    CSePBI(const CSePBI&) = delete;
    CSePBI& operator=(const CSePBI&) = delete;

    virtual void _Stop(SePBIStopMode mode, bool isFromTransition, bool hasNotStarted);
    ~CSePBI() override;
    virtual SERESULT Init(SePathInfo* pathInfo);
    virtual void Term(bool failedToInit);
    void TransUpdateValue(int32_t target, float value, bool done) override;
    virtual void SetEstimatedLength(float) {}
    virtual void _Pause(bool isFromTransition);
    virtual void _Resume();
    virtual void PlayToEnd(CSeParameterNodeBase* node);
    virtual void SeekTimeAbsolute(int32_t ms, bool snapToMarker);
    virtual void SeekPercent(float percent, bool snapToMarker);
    virtual void PrepareSampleAccurateTransition() {}
    virtual void CalcEffectiveParams();
    // The sample-accurate stop offset in frames, cleared when read; -1 none.
    virtual int32_t GetAndClearStopOffset() { return -1; }
    virtual SeCtxVirtualHandlingResult NotifyVirtualOff(SeVirtualQueueBehavior) { return VirtualHandling_NotHandled; }
    virtual void MonitorFade(SeMonitorData::NotificationReason, int32_t) {}

    // The upper renderer's calls.
    void _InitPlay();
    void _Play(TransParams& transParams, bool paused, bool forceIgnoreSync);
    void _Stop(const TransParams& transParams, bool useMinTransTime);
    void _Pause(TransParams& transParams);
    void _Resume(TransParams& transParams, bool isMasterResume);
    void Kick(KickFrom reason);

    // The lower engine's context operations.
    void Play(float duration);
    void Pause();
    void Resume();
    void Stop();
    void NotifAddedAsSA();
    void Destroy(SeCtxDestroyReason reason);
    void ProcessContextNotif(SeCtxState state, SeCtxDestroyReason reason, float length);
    void Get3DPositioningParams(SeSoundPositioningParams* out);
    void GetEnvironmentValues(SeEnvironmentValue* out) const;
    SeBelowThresholdBehavior GetVirtualBehavior(SeVirtualQueueBehavior& queue);
    void Virtualize();
    void Devirtualize(bool allowKick);
    void ForceVirtualize(KickFrom reason);
    SE::CSeBusCtx GetBusContext() const;
    SeUniqueID GetSoundID() const;
    bool IsUsingThisSlot(const CSeUsageSlot* slot) const { return slot == m_pUsageSlot; }

    // The hierarchy's and the actions' calls.
    void ParamNotification(const NotifParams& params);
    void MuteNotification(float ratio, const SeMutedMapItem& item, bool prioritizeGameObjectSpecificItems);
    SERESULT SetMuteMapEntry(const SeMutedMapItem& item, float ratio);
    void PositioningChangeNotification(float value, uint32_t paramID);
    void RecalcNotification() { m_bAreParametersValid = false; }
    SERESULT SetParam(uint32_t paramID, const float* value);
    bool IsInstanceCountCompatible(SeUniqueID nodeID) const;
    float Scale3DUserDefRTPCValue(float value) const;
    void CalculateMutedEffectiveVolume();
    void CalculateEffectiveLPF() { m_EffectiveParams.LPF = m_LPF + m_LPFAutomationOffset; }
    // Gives the play counts back, once.
    void DecrementPlayCount();

    // Next value of the instance ids.
    static uint32_t ms_PBIIDGenerator;

    CSePBI* pNextItem = nullptr;
    CSePBI* pNextLightItem = nullptr;
    CSeUsageSlot* m_pUsageSlot = nullptr;
    SeMutedMap m_mapMutedNodes;
    SePBIModValues m_Ranges = {};
    CSeGen3DParams* m_p3DSound = nullptr;
    UserParams m_UserParams;
    PlaybackTransition m_PBTrans = {};
    SeUniqueID m_SeqID;
    CSeSoundBase* m_pSound;
    CSeSource* m_pSource;
    CSeRegisteredObj* m_pGameObj;
    CSeVPLSrcCbxNode* m_pCbx = nullptr;
    SeAudioFormat m_sMediaFormat = {};
    SeSoundParams m_EffectiveParams = {};
    float m_Volume = 0.0f;
    float m_LPF = 0.0f;
    float m_LPFAutomationOffset = 0.0f;
    float m_fPlayStopFadeRatio = 1.0f;
    float m_fPauseResumeFadeRatio = 1.0f;
    SeCntrHistArray m_CntrHistArray;
    union {
        uint32_t m_uSeekPosition;
        float m_fSeekPercent;
    };
    int16_t m_LoopCount = 1;
    uint8_t m_eInitialState = PBIInitialState_Normal;
    uint8_t m_State = CtxStateStop;
    SeVirtualQueueBehavior m_eCachedVirtualQueueBehavior = SeVirtualQueueBehavior_FromBeginning;
    SeBelowThresholdBehavior m_eCachedBelowThresholdBehavior = SeBelowThresholdBehavior_ContinueToPlay;
    bool m_bVirtualBehaviorCached = false;
    bool m_bAreParametersValid = false;
    bool m_b3DPositionDone = false;
    bool m_bGetAudioParamsCalled = false;
    bool m_bNeedNotifyEndReached = false;
    bool m_bIsNotifyEndReachedContinuous = false;
    bool m_bTerminatedByStop = false;
    bool m_bPlayFailed = false;
    bool m_bWasStopped = false;
    bool m_bWasPreStopped = false;
    bool m_bWasPaused = false;
    bool m_bInitPlayWasCalled = false;
    bool m_bWasKicked = false;
    KickFrom m_eWasKickedForMemory = KickFrom_OverNodeLimit;
    bool m_bWasPlayCountDecremented = false;
    bool m_bRequiresPreBuffering = true;
    bool m_bDoPriority = false;
    bool m_bSeekDirty;
    bool m_bSeekRelativeToDuration = false;
    bool m_bSnapSeekToMarker = false;
    bool m_bIsForcedToVirtualize = false;
    bool m_bWasForcedToVirtualize = false;
    bool m_bIsVirtual = false;
    bool m_bNeedsFadeIn = false;
    PriorityInfoCurrent m_PriorityInfoCurrent;
    uint32_t m_ulPauseCount = 0;
    int32_t m_iFrameOffset = 0;
    const uint8_t* m_pDataPtr = nullptr;
    uint32_t m_uDataSize = 0;
    float m_fMaxDistance = 0.0f;
    SePositionKeeper m_LastComputedPosition;
    BaseGenParams m_BasePosParams = {};
    Prev2DParams m_Prev2DParams = {{kNoPreviousPan, 0.0f, 0.0f, false}, 0.0f, 0.0f};
    SePathInfo m_PathInfo = {nullptr, 0};
    CSeLimiter* m_pAMLimiter;
    CSeLimiter* m_pBusLimiter;
    // Written by the path every frame; the point of a user-defined position.
    SeVector m_PathPosition = {};

protected:
    void RefreshParameters();
    void CreateTransition(bool isPlayStop, TransitionTargets target, const TransParams& transParams, bool isFading);

private:
    SERESULT SubscribeAttenuationRTPCs();
    SERESULT InitPath(SePathInfo* pathInfo);
    void PausePath();
    void ResumePath();
    void LeavePath();
    void DropTransitions();
    // Retargets a running transition to the end given in 0 ms, linearly.
    static void FinishNow(CSeTransition* transition, TransitionTargets target, float value);
    // Every limiter the instance counts in learns its new priority.
    void UpdateLimiters(float newPriority);
    void SetCurrentPriority(float priority);
    void GameDefinedPositions(SeSoundPositioningParams* out);
    void UserDefinedPosition(SeSoundPositioningParams* out);
    void DistanceScaledPriority();
    void UnlinkFromSound();
    bool IsContinuousPath() const;
};
