// Stand-in: a recording node of any category, until the containers land,
// and the play instance, until its own class lands. The nodes are real
// parameter nodes (index, references, properties, effects, states, counting)
// that record what sounds and buses would do themselves: the actions, the
// property offsets and mutes they are asked for, the notifications that
// would reach their playing instances, plays and game-
// parameter values, as layers and playing instances record theirs; a
// node's play logs its parameters and starts an instance that ends after
// the node's scripted number of audio frames; dynamic sequences and bank
// usage slots record their commands. Each name the engine uses is an alias
// of its stand-in.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeAction.h"
#include "SoundEngine/SeAudiolib/CSeIndexable.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/CSeLimiter.h"
#include "SoundEngine/SeAudiolib/CSeVPLSrcNode.h"
#include "SoundEngine/SeAudiolib/ITransitionable.h"
#include "SoundEngine/SeAudiolib/SeBankTypes.h"
#include "SoundEngine/SeAudiolib/CSeBusCtx.h"
#include "SoundEngine/SeAudiolib/SePlayHistory.h"
#include "SoundEngine/SeAudiolib/SePluginInterfaces.h"
#include "SoundEngine/SeAudiolib/SePositioningParams.h"
#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeAudiolib/SeTypes.h"

class CSeRegisteredObj;
class CSeSoundBase;
class SePendingAction;
struct SeMutedMapItem;
struct SeExceptionList;
class CSePBIStandIn;
using CSePBI = CSePBIStandIn;

enum SePBIType : uint8_t {
    SePBIType_Plain = 0,
    SePBIType_Continuous = 1,
};

enum SePlaybackState : uint8_t {
    SePlaybackState_Playing = 0,
    SePlaybackState_Paused = 1,
};

// How a continuous instance moves to the next one.
enum SeTransitionMode : uint8_t {
    SeTransitionMode_Disabled = 0,
    SeTransitionMode_CrossFadeAmp = 1,
    SeTransitionMode_CrossFadePower = 2,
};

class CSeTransition;
class CSeContinuationListStandIn;
using CSeContinuationList = CSeContinuationListStandIn;
struct SePathInfo;

// What a continuous play carries on to its instance.
struct SeContParams {
    CSeTransition* pPlayStopTransition;
    CSeTransition* pPauseResumeTransition;
    bool bIsPlayStopTransitionFading;
    bool bIsPauseResumeTransitionFading;
    SePathInfo* pPathInfo;
    CSeContinuationList* spContList;
    uint32_t ulPauseCount;
};

class CSeParameterNodeStandIn;

// How a node is asked to play.
struct SePBIParams {
    SePBIType eType;
    CSeParameterNodeBase* pInstigator;
    CSeRegisteredObj* pGameObj;
    TransParams* pTransitionParameters;
    UserParams userParams;
    PlayHistory playHistory;
    SePlaybackState ePlaybackState;
    uint32_t uFrameOffset;
    SeContParams* pContinuousParams;
    uint32_t sequenceID;
    bool bIsFirst;
};

class CSeParameterNodeStandIn : public CSeParameterNode {
public:
    // Indexed in the audio-node table; null without memory.
    static CSeParameterNodeStandIn* Create(SeUniqueID id, uint8_t category = kCategorySound);

    // 0 to 9: bus, actor-mixer, containers, sound, music types.
    static constexpr uint8_t kCategorySound = 3;
    uint8_t NodeCategory() const override { return m_uCategory; }

    SERESULT ExecuteAction(const ActionParams& params) override;
    // The request for everything below but the exceptions.
    SERESULT ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions) override;
    // What the next ExecuteAction answers (then success again).
    SERESULT m_eNextActionResult = SE_Success;
    // Property offsets and mutes for one object or none; logged.
    void SetSeProp(SePropID prop, CSeRegisteredObj* obj, SeValueMeaning meaning, float value,
                   SeCurveInterpolation curve, SeTimeMs ms) override;
    void ResetSeProp(SePropID prop, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Mute(CSeRegisteredObj* obj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void Unmute(CSeRegisteredObj* obj, SeCurveInterpolation curve, SeTimeMs ms) override;
    void UnmuteAll(SeCurveInterpolation curve, SeTimeMs ms) override;
    SERESULT SetSource(SeUniqueID sourceID);
    // Logs the parameters and starts an instance living m_uInstanceFrames
    // audio frames (none when 0).
    SERESULT Play(const SePBIParams& params) override;
    uint32_t m_uInstanceFrames = 1;
    // The next item a continuous container offers (scripted), with its
    // position; 0 when none.
    SeUniqueID GetNextToPlayContinuous(CSeRegisteredObj* obj, uint16_t& position) const;
    SeUniqueID m_NextContinuousID = 0;
    uint16_t m_uNextPosition = 0;
    // Logged, then the object's overrides are forgotten.
    void Unregister(CSeRegisteredObj* obj) override;

    // The node's own source stands for every source below it: its media go
    // through the bank manager's single-media preparation.
    SERESULT PrepareData() override;
    void UnPrepareData() override;
    // The source its bank described (none until set).
    void SetSourceInfo(const SeSrcTypeInfo& source) { m_Source = source; }
    const SeSrcTypeInfo& SourceInfo() const { return m_Source; }

    // Game parameters reaching the node, logged.
    SERESULT SetParamComplexFromRTPCManager(const SeRTPCSubscription* token, uint32_t paramID, SeUniqueID rtpcID,
                                            float value, CSeRegisteredObj* obj,
                                            const SeRTPCExceptions* exceptions) override;
    // What reaches the node's instances, logged: recomputation, a changed
    // parameter by its game-parameter slot, a mute ratio (global, or one
    // object's), a positioning change, effect bypass bits and an effect change.
    void RecalcNotification() override;
    void ParamNotification(const NotifParams& params) override;
    void MuteNotification(float ratio, const SeMutedMapItem& item, bool isFromBus) override;
    void MuteNotification(float ratio, CSeRegisteredObj* obj, const SeMutedMapItem& item,
                          bool prioritizeObjectItems) override;
    void PositioningChangeNotification(float value, uint32_t paramID, CSeRegisteredObj* obj,
                                       const SeRTPCExceptions* exceptions) override;
    void NotifyBypass(uint32_t bits, uint32_t mask, CSeRegisteredObj* obj,
                      const SeRTPCExceptions* exceptions) override;
    void UpdateFx(uint32_t fxIndex) override;

    CSeParameterNodeStandIn(SeUniqueID id, uint8_t category) : CSeParameterNode(id), m_uCategory(category) {}

private:
    uint8_t m_uCategory;
    SeSrcTypeInfo m_Source = {};
};


class CSeGen3DParams;

// Volume (dB), pitch (cents) and low-pass (0..100) of an instance.
struct SeEffectiveParams {
    float Volume;
    float Pitch;
    float LPF;
};

// A playing instance: named by the filters; a path moving it writes its
// position here every frame; game parameters reach it by parameter id. One
// started by a node's play counts in the playing manager from its start to
// its end, the upper renderer's notifications of the audio frame it
// reaches its scripted length in. The volume computation reads the
// effective parameters, 3D parameters, game object, positioning and bus a
// test gives it.
class CSePBIStandIn {
public:
    void SetParam(uint32_t paramID, const float* value);
    SeTransitionMode TransitionMode() const { return m_eTransitionMode; }
    void _Stop(const TransParams& transition, bool fade);

    // Counted in the playing manager; null without memory. A sound's
    // instance is also counted in its node and listed in its activity chunk
    // until it ends.
    static CSePBIStandIn* Start(CSeParameterNodeBase* node, SePlayingID playingID, uint32_t frames);
    static CSePBIStandIn* Start(CSeSoundBase* sound, CSeRegisteredObj* gameObj, SePlayingID playingID,
                                uint32_t frames);
    CSePBIStandIn* pNextLightItem = nullptr;
    CSeSoundBase* m_pSound = nullptr;
    // What the sound passes on, logged.
    void PlayToEnd(CSeParameterNodeBase* node);
    void ParamNotification(const NotifParams& params);
    void MuteNotification(float ratio, const SeMutedMapItem& item, bool prioritizeObjectItems);
    void PositioningChangeNotification(float value, uint32_t paramID);
    void RecalcNotification();
    void SeekPercent(float fraction, bool snap);
    void SeekTimeAbsolute(int32_t ms, bool snap);
    // One audio frame of every started instance; those at their end leave.
    static void ProcessFrame();
    // Frees every started instance (the engine ends).
    static void DestroyAll();
    static uint32_t NumStarted();

    SeVector m_PathPosition = {};
    uint32_t m_uTraceID = 0;
    SeTransitionMode m_eTransitionMode = SeTransitionMode_Disabled;
    SeUniqueID m_soundID = 0;
    UserParams m_UserParams = {};
    uint32_t m_uFramesLeft = 0;
    uint32_t m_uRegisteredNotif = 0;
    CSePBIStandIn* m_pNextStarted = nullptr;

    // Counts its calls; the parameters are what the test set.
    void CalcEffectiveParams() { ++m_uNumCalcEffectiveParams; }
    void Get3DPositioningParams(SeSoundPositioningParams* out) const { *out = m_PositioningParams; }
    SE::CSeBusCtx GetBusContext() const { return m_BusCtx; }
    SeEffectiveParams m_EffectiveParams = {};
    CSeGen3DParams* m_p3DSound = nullptr;
    CSeRegisteredObj* m_pGameObj = nullptr;
    SeSoundPositioningParams m_PositioningParams = {};
    SE::CSeBusCtx m_BusCtx;
    uint32_t m_uNumCalcEffectiveParams = 0;

    // The lower engine's view of the instance: its source context, the
    // sample-accurate sequence it joins (0 none), the sample frames until it
    // starts, the 2D parameters of the last volume computation, its priority
    // (0..100) and virtual behaviours, and what its source plays.
    struct Prev2DParams {
        float fPAN_RL;
        float fPAN_FR;
        float fCenterPct;
        bool bPannerEnabled;
        float fVolume;
        float fDryLevel;
    };
    CSeVPLSrcCbxNode* m_pCbx = nullptr;
    uint32_t m_SeqID = 0;
    int32_t m_iFrameOffset = 0;
    SeSoundPositioningParams m_BasePosParams = {};
    bool m_bPannerEnabled = false;
    Prev2DParams m_Prev2DParams = {101.0f, 0.0f, 0.0f, false, 0.0f, 0.0f};
    float m_fPriority = 50.0f;
    bool m_bPriorityDirty = false;
    SeBelowThresholdBehavior m_eBelowThreshold = SeBelowThresholdBehavior_ContinueToPlay;
    SeVirtualQueueBehavior m_eVirtualQueue = SeVirtualQueueBehavior_FromBeginning;
    bool m_bNeedsFadeIn = false;
    bool m_bForcedVirtual = false;
    bool m_bVirtual = false;
    SeCtxVirtualHandlingResult m_eVirtualOffAnswer = VirtualHandling_NotHandled;
    SeEnvironmentValue m_EnvValues[SE_MAX_ENVIRONMENTS] = {};
    // The media's rate, set by the source once it has read the header.
    uint32_t m_uDataRate = 0;
    uint32_t m_LoopCount = 1; // 0 loops forever
    // The media (header and data) in memory, or the prefetched start of a
    // streamed file.
    const uint8_t* m_pDataPtr = nullptr;
    uint32_t m_uDataSize = 0;
    // Stand-in for the source description: the source's type, id and codec
    // plug-in id; a streamed file's name (none: null) or id (none: -1), and
    // its flags.
    uint8_t m_eSrcType = SrcTypeMemory;
    SeUniqueID m_uSourceID = 0;
    uint32_t m_uSourcePluginID = SeCodecPluginID(SE_CODECID_PCM);
    const char* m_pszFileName = nullptr;
    uint32_t m_uFileID = UINT32_MAX;
    bool m_bPrefetch = false;
    bool m_bExternallySupplied = false;
    bool m_bIsLanguageSpecific = false;
    // The start waits until the stream has buffered its nominal amount.
    bool m_bRequiresPreBuffering = false;
    // A seek waiting for the source: a fraction of the duration, or a
    // position in output-rate frames; snapped to the closest marker when
    // asked. The source stores what it could not reach (the rounding of
    // its start) in m_uSeekPosition.
    bool m_bSeekDirty = false;
    bool m_bSeekRelativeToDuration = false;
    bool m_bSnapSeekToMarker = false;
    float m_fSeekPercent = 0.0f;
    uint32_t m_uSeekPosition = 0;
    bool RequiresSourceSeek() const { return m_bSeekDirty; }
    void ClearSeek()
    {
        m_bSeekDirty = false;
        m_bSeekRelativeToDuration = false;
        m_bSnapSeekToMarker = false;
        m_uSeekPosition = 0;
    }
    // Sample-accurate stop offset in frames (-1 none); cleared when read.
    int32_t m_iStopOffset = -1;
    int32_t GetAndClearStopOffset()
    {
        const int32_t offset = m_iStopOffset;
        m_iStopOffset = -1;
        return offset;
    }
    // What the instance was told, for the tests.
    bool m_bPlayed = false;
    bool m_bStopped = false;
    bool m_bPaused = false;
    bool m_bDestroyed = false;
    bool m_bAddedAsSA = false;
    SeCtxDestroyReason m_eDestroyReason = CtxDestroyReasonFinished;

    void GetVirtualBehavior(SeBelowThresholdBehavior& below, SeVirtualQueueBehavior& queue) const
    {
        below = m_eBelowThreshold;
        queue = m_eVirtualQueue;
    }
    bool NeedsFadeIn() const { return m_bNeedsFadeIn; }
    void Play(float) { m_bPlayed = true; }
    void Stop() { m_bStopped = true; }
    void Pause() { m_bPaused = true; }
    void Resume() { m_bPaused = false; }
    void Destroy(SeCtxDestroyReason reason)
    {
        m_bDestroyed = true;
        m_eDestroyReason = reason;
        m_pCbx = nullptr;
    }
    void NotifAddedAsSA() { m_bAddedAsSA = true; }
    void Virtualize() { m_bVirtual = true; }
    void Devirtualize(bool) { m_bVirtual = false; }
    // The limiters' view: the sort key (current priority, id growing with
    // creation) and the flags they read; their two verdicts are recorded.
    struct PriorityInfoCurrent {
        float currentPriority;
    };
    PriorityInfoCurrent m_PriorityInfoCurrent = {50.0f};
    uint32_t m_PBIID = 0;
    bool m_bIsVirtual = false;
    bool m_bWasForcedToVirtualize = false;
    bool m_bIsForcedToVirtualize = false;
    bool m_bWasKicked = false;
    void ForceVirtualize(KickFrom reason);
    void Kick(KickFrom reason);
    SeCtxVirtualHandlingResult NotifyVirtualOff(SeVirtualQueueBehavior) { return m_eVirtualOffAnswer; }
    bool Has3DParams() const { return m_p3DSound != nullptr; }
    void GetEnvironmentValues(SeEnvironmentValue (&out)[SE_MAX_ENVIRONMENTS]) const
    {
        for (uint32_t i = 0; i < SE_MAX_ENVIRONMENTS; ++i)
            out[i] = m_EnvValues[i];
    }
};

// The containers a continuous play still has to continue with; shared by
// reference, items removed from the end.
class CSeContinuationListStandIn {
public:
    struct Item {
        CSeParameterNodeStandIn* pContainer;
        // Set when the item belongs to a multi-play container.
        const void* pMultiPlayNode;
    };
    static constexpr uint32_t kMaxItems = 8;

    // Reference count 1; null without memory.
    static CSeContinuationListStandIn* Create();
    void AddRef() { ++m_lRef; }
    void Release();
    bool Append(const Item& item);
    uint32_t Length() const { return m_uLength; }
    const Item& Last() const { return m_items[m_uLength - 1]; }
    void PopLast();
    void Clear() { m_uLength = 0; }

    int32_t m_lRef = 1;

private:
    Item m_items[kMaxItems] = {};
    uint32_t m_uLength = 0;
};

// A layer of a layer container: game parameters reach it while it and its
// container play; parameter 32 is its cross-fade input.
class CSeLayerStandIn {
public:
    explicit CSeLayerStandIn(SeUniqueID id) : m_id(id) {}
    void SetParamComplexFromRTPCManager(const void* subscription, uint32_t paramID, SeUniqueID rtpcID, float value,
                                        CSeRegisteredObj* obj, const SeRTPCExceptions* exceptions);
    void OnRTPCChanged(CSeRegisteredObj* obj, float rawValue);
    void RecalcNotification();
    bool IsPlaying() const { return m_bPlaying; }
    bool OwnerIsPlaying() const { return m_bOwnerPlaying; }
    bool m_bPlaying = true;
    bool m_bOwnerPlaying = true;

private:
    SeUniqueID m_id;
};
using CSeLayer = CSeLayerStandIn;


class CSeDynamicSequenceStandIn {
public:
    // Reference count 1; null without memory.
    static CSeDynamicSequenceStandIn* Create(SePlayingID playingID);
    void AddRef() { ++m_lRef; }
    void Release();

    void SetGameObject(CSeRegisteredObj* obj);
    void Play(SeTimeMs ms, SeCurveInterpolation curve);
    void Pause(SeTimeMs ms, SeCurveInterpolation curve);
    void Resume(SeTimeMs ms, SeCurveInterpolation curve);
    void Stop(SeTimeMs ms, SeCurveInterpolation curve);
    void Break();
    void ResumeWaiting();
    // A stop, pause or resume of everything reaches every dynamic sequence
    // (recorded once: none is indexed yet).
    static void AllExecIndexed(ActionParamType type, CSeRegisteredObj* obj);

    SePlayingID PlayingID() const { return m_playingID; }
    bool m_bClosed = false;
    int32_t m_lRef = 1;

    explicit CSeDynamicSequenceStandIn(SePlayingID playingID) : m_playingID(playingID) {}

private:
    SePlayingID m_playingID;
};
