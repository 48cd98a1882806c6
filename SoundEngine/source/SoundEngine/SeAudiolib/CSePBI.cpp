/*
 * Runs one playing instance of a sound, from registration to teardown. The constructor hooks it
 * into its sound's activity list, Init enters it in the limiters and the playing manager and locks
 * its media, and Term takes these back before destruction. The underscore methods act on play,
 * stop, pause and resume requests and queue commands on CSeLEngineCmds, while Play, Pause, Resume
 * and Destroy queue state notices through CSeURenderer, whose states ProcessContextNotif handles.
 * Two fade ratios, one for play and stop and one for pause and resume, combine with the mute map
 * into a single effective volume.
 */
#include "SoundEngine/SeAudiolib/CSePBI.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAttenuation.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeBus.h"
#include "SoundEngine/SeAudiolib/CSeEnvironmentsMgr.h"
#include "SoundEngine/SeAudiolib/CSeGen3DParams.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSePathManager.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRTPCMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/CSeSource.h"
#include "SoundEngine/SeAudiolib/CSeTransitionManager.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A fade ratio times this is its value in decibels above silence.
constexpr float kFadeRangeDB = -CSePBI::kSilenceDB;
// Positioning parameter ids an instance takes.
constexpr uint32_t kPosCenterPCT = 11;
constexpr uint32_t kPosPositioningType = 32;
constexpr uint32_t kPosEnablePanner = 33;
constexpr uint32_t kPosIsDynamic = 34;
constexpr uint32_t kPosIsLooping = 35;
constexpr uint32_t kPosTransitionTime = 36;
constexpr uint32_t kPosPathMode = 37;
// Game parameters that set the cone.
constexpr uint32_t kParamConeOutsideVolume = 13;
constexpr uint32_t kParamConeLPF = 14;
// Path mode bits: a continuous path, and a new path for every play.
constexpr uint8_t kPathModeContinuous = 2;
constexpr uint8_t kPathModeNewPathPerPlay = 4;
// Percent to a fraction.
constexpr float kPercent = 0.01f;
// How far in front of its listener a listener-attached position sits.
constexpr float kListenerAttachedOffset = 0.001f;
// Forward to the first bus met when counting a virtual voice.
constexpr uint32_t kVirtualForwardToBus = 3;
constexpr TransParams kNoTransition = {0, SeCurveInterpolation_Linear};

// Linear in decibels, not in amplitude: ratio 1 gives 0 dB, ratio 0 gives kSilenceDB, and ratio
// 0.5 gives half of kSilenceDB. Transitions run on this decibel scale, while the instance stores
// the ratio.
float RatioToDB(float ratio)
{
    return ratio * kFadeRangeDB + CSePBI::kSilenceDB;
}

// Inverse of RatioToDB: kSilenceDB gives 0 and 0 dB gives 1.
float DBToRatio(float dB)
{
    return (dB - CSePBI::kSilenceDB) / kFadeRangeDB;
}

float ClampPriority(float priority)
{
    return std::clamp(priority, CSePBI::kMinPriority, CSePBI::kMaxPriority);
}

} // namespace

uint32_t CSePBI::ms_PBIIDGenerator = 0;

// Takes references on the external sources, the game object and the sound. The first is given back
// by the destructor, the other two by Term, so Term has to run before the instance is destroyed.
// The source is kept as a plain pointer. A source offset of zero leaves no seek pending.
CSePBI::CSePBI(CSeSoundBase* sound, CSeSource* source, CSeRegisteredObj* gameObj, const UserParams& userParams,
               const PlayHistory& history, SeUniqueID seqID, const PriorityInfoCurrent& priority, uint32_t sourceOffset,
               CSeLimiter* amLimiter, CSeLimiter* busLimiter)
    : m_UserParams(userParams), m_SeqID(seqID), m_pSound(sound), m_pSource(source), m_pGameObj(gameObj),
      m_CntrHistArray(history.HistArray), m_uSeekPosition(sourceOffset), m_bSeekDirty(sourceOffset != 0),
      m_PriorityInfoCurrent(priority), m_pAMLimiter(amLimiter), m_pBusLimiter(busLimiter)
{
    BU_ASSERT(sound, "an instance plays a sound");
    if (SeExternalSourceArray* externals = m_UserParams.CustomParam.pExternalSrcs)
        externals->AddRef();
    // The id is taken here, before Init hands the instance to the limiters, so it is already set
    // when they first see it.
    m_PriorityInfoCurrent.currentPriority.PBIID = ms_PBIIDGenerator++;
    m_sMediaFormat.uChannelMask = kInitialChannelMask;
    if (m_pGameObj)
        m_pGameObj->AddRef();
    m_pSound->AddRef();
    SeActivityChunk* chunk = m_pSound->m_pActivityChunk;
    BU_ASSERT(chunk, "an instance's sound was counted before it");
    // The instance goes to the head of the sound's list, which is linked through pNextLightItem;
    // UnlinkFromSound takes it out again.
    pNextLightItem = chunk->m_listPBI;
    chunk->m_listPBI = this;
}

CSePBI::~CSePBI()
{
    if (m_LastComputedPosition.m_aPos)
        SE::MemoryMgr::Free(g_DefaultPoolId, m_LastComputedPosition.m_aPos);
    m_LastComputedPosition.m_aPos = nullptr;
    if (SeExternalSourceArray* externals = m_UserParams.CustomParam.pExternalSrcs)
        externals->Release();
}

// Nothing is rolled back on a failed return: limiter entries and subscriptions made so far stay
// until DecrementPlayCount and Term remove them. A playing id of 0 counts as failure, though the
// limiters already hold the instance by then.
SERESULT CSePBI::Init(SePathInfo* pathInfo)
{
    if (m_pAMLimiter)
        m_pAMLimiter->Add(this, SEVoiceLimiter_AM);
    if (m_pBusLimiter)
        m_pBusLimiter->Add(this, SEVoiceLimiter_Bus);
    CSeURenderer::m_GlobalLimiter.Add(this, SEVoiceLimiter_Global);

    if (m_UserParams.PlayingID == 0)
        return SE_Fail;
    const SERESULT registered = g_pPlayingMgr->SetPBI(m_UserParams.PlayingID, this, &m_uRegisteredNotif);
    if (registered != SE_Success)
        return registered;

    m_pSound->Get3DParams(m_p3DSound, m_pGameObj, false, m_BasePosParams);
    if (m_p3DSound) {
        const SERESULT subscribed = SubscribeAttenuationRTPCs();
        if (subscribed != SE_Success)
            return subscribed;
    }
    // The path's result is kept and returned last, so the media is locked whether or not the path
    // could be set up.
    const SERESULT path = InitPath(pathInfo);

    const void* data = nullptr;
    m_pSource->LockDataPtr(data, m_uDataSize, m_pUsageSlot);
    m_pDataPtr = static_cast<const uint8_t*>(data);
    return path;
}

// Resolves the attenuation by id if it isn't attached yet, starts the cone values from it and
// subscribes this instance to each of its curves. SetParam later overwrites those cone values as
// the game parameters move. Term unsubscribes everything at once, and does so only when m_p3DSound
// exists, which matches the condition under which Init calls this.
SERESULT CSePBI::SubscribeAttenuationRTPCs()
{
    Gen3DParams& params = m_p3DSound->m_Params;
    if (!params.m_pAttenuation && params.m_uAttenuationID != 0)
        params.m_pAttenuation = g_pIndex->m_idxAttenuations.GetPtrAndAddRef(params.m_uAttenuationID);
    CSeAttenuation* attenuation = params.m_pAttenuation;
    // Having no attenuation is fine when none was asked for (id 0); an id that can't be found is
    // an error.
    if (!attenuation)
        return params.m_uAttenuationID != 0 ? SE_Fail : SE_Success;
    params.m_fConeOutsideVolume = attenuation->m_ConeParams.fOutsideVolume;
    params.m_fConeLoPass = attenuation->m_ConeParams.LoPass;
    for (uint32_t i = 0; i < attenuation->NumRTPC(); ++i) {
        const CSeAttenuation::RTPCSubs& sub = attenuation->RTPC(i);
        const SERESULT result = g_pRTPCMgr->SubscribeRTPC(
            this, sub.RTPCID, sub.ParamID, sub.RTPCCurveID, sub.ConversionTable.m_eScaling,
            sub.ConversionTable.m_pArrayGraphPoints, sub.ConversionTable.m_ulArraySize, m_pGameObj, SubscriberType_PBI);
        if (result != SE_Success)
            return result;
    }
    return SE_Success;
}

// Gives a user-defined 3D sound with a play list its path. Other sounds, and those without a path
// owner, succeed with no path. When no path can be had from the manager the result is still
// success, and UserDefinedPosition falls back to the fixed position.
SERESULT CSePBI::InitPath(SePathInfo* pathInfo)
{
    if (!m_p3DSound || m_p3DSound->m_Params.m_eType != Se3DUserDef || m_p3DSound->m_Params.m_ulNumPlaylistItem == 0)
        return SE_Success;
    CSeGen3DParamsEx* owner = m_pSound->GetPathOwner();
    if (!owner)
        return SE_Success;
    const Gen3DParams& params = owner->m_Params;
    // A path handed over from an earlier play is taken only if it belongs to the same path owner;
    // otherwise its points would come from another play list.
    if (pathInfo && pathInfo->pPBPath && pathInfo->PathOwnerID == params.m_ID)
        m_PathInfo = *pathInfo;
    SERESULT result = SE_Success;
    // The new-path-per-play bit wins over a path that was handed in: the reused path is replaced
    // by a fresh one.
    if (!m_PathInfo.pPBPath || (params.m_ePathMode & kPathModeNewPathPerPlay) != 0) {
        m_PathInfo.pPBPath = g_pPathManager->AddPathToList();
        m_PathInfo.PathOwnerID = params.m_ID;
        if (m_PathInfo.pPBPath) {
            result = owner->SetPathPlayList(m_PathInfo.pPBPath, &owner->m_PathState);
            // A path without its play list is unusable, so it leaves the manager's list and the
            // pointer is cleared; later code takes a non-null pPBPath to mean a usable path.
            if (result != SE_Success) {
                g_pPathManager->RemovePathFromList(m_PathInfo.pPBPath);
                m_PathInfo.pPBPath = nullptr;
                return result;
            }
        }
    }
    if (!m_PathInfo.pPBPath)
        return result;
    // Only a registered user may keep the pointer, because LeavePath unregisters this instance
    // whenever pPBPath is set.
    if (g_pPathManager->AddPathUser(m_PathInfo.pPBPath, this) != SE_Success) {
        m_PathInfo.pPBPath = nullptr;
        return result;
    }
    m_PathInfo.pPBPath->m_ulSoundUniqueID = m_pSound->ID();
    m_PathInfo.pPBPath->m_playingID = m_UserParams.PlayingID;
    return result;
}

bool CSePBI::IsContinuousPath() const
{
    return m_p3DSound && (m_p3DSound->m_Params.m_ePathMode & kPathModeContinuous) != 0;
}

// The loop count is reloaded on each call, but the path is started just the first time, so a
// repeated call does not restart it.
void CSePBI::_InitPlay()
{
    m_LoopCount = m_pSound->Loop();
    if (m_bInitPlayWasCalled)
        return;
    m_bInitPlayWasCalled = true;
    if (!m_PathInfo.pPBPath)
        return;
    CSeGen3DParamsEx* owner = m_pSound->GetPathOwner();
    g_pPathManager->Start(m_PathInfo.pPBPath, owner ? &owner->m_PathState : nullptr);
}

void CSePBI::_Play(TransParams& transParams, bool paused, bool forceIgnoreSync)
{
    if (transParams.TransitionTime != 0) {
        // Must come before CreateTransition, which reads this ratio as the starting point of a new
        // fade. At 0 the fade in starts from silence.
        m_fPlayStopFadeRatio = 0.0f;
        CreateTransition(true, TransTarget_Play, transParams, false);
    }
    // A paused start still queues a play command, in its paused form, and holds the fade in and
    // the path as well, so that none of them advances before _Resume.
    if (paused || m_eInitialState == PBIInitialState_Paused) {
        m_bWasPaused = true;
        CSeLEngineCmds::EnqueueAction(LEStatePlayPause, this);
        if (m_PBTrans.pvPSTrans)
            g_pTransitionManager->Pause(m_PBTrans.pvPSTrans);
        PausePath();
    } else {
        CSeLEngineCmds::EnqueueAction(LEStatePlay, this);
    }
    // The stop is queued after the play command above, so the two are queued in the order play,
    // then stop.
    if (m_eInitialState == PBIInitialState_Stop)
        _Stop(SePBIStopMode_Normal, false, false);
    if (forceIgnoreSync)
        ++CSeLEngineCmds::m_ulPlayEventID;
}

// Starts a fade or redirects the running one. The play/stop pair and the pause/resume pair have
// one slot each, so a stop during a fade in turns the same transition round instead of adding a
// second. isFading means towards silence: the end is then kSilenceDB, otherwise 0 dB.
void CSePBI::CreateTransition(bool isPlayStop, TransitionTargets target, const TransParams& transParams, bool isFading)
{
    CSeTransition*& transition = isPlayStop ? m_PBTrans.pvPSTrans : m_PBTrans.pvPRTrans;
    const float end = isFading ? kSilenceDB : 0.0f;
    if (transition) {
        g_pTransitionManager->ChangeParameter(transition, target, end, transParams.TransitionTime,
                                              transParams.eFadeCurve, SeValueMeaning_Default);
    } else {
        // A new fade starts from the current ratio, not from a fixed end, so the volume doesn't
        // jump. With a ratio of 0.5 it starts at half of kSilenceDB.
        const float ratio = isPlayStop ? m_fPlayStopFadeRatio : m_fPauseResumeFadeRatio;
        const TransitionParameters params{
            this, target, RatioToDB(ratio), end, transParams.TransitionTime, transParams.eFadeCurve, true, true};
        transition = g_pTransitionManager->AddTransitionToList(params, true, TC_Fade);
        // If no transition can be made, the end value is applied at once as a finished fade. A
        // stop or pause thus still takes effect, only without the fade.
        if (!transition) {
            TransUpdateValue(target, end, true);
            return;
        }
    }
    if (isPlayStop) {
        m_PBTrans.bIsPSTransFading = isFading;
        m_bNeedsFadeIn = target == TransTarget_Play;
    } else {
        m_PBTrans.bIsPRTransFading = isFading;
    }
}

// Receives the value of a fade in decibels and stores it as a ratio. done marks the last call for
// a transition, after which the pointer to it may no longer be used.
void CSePBI::TransUpdateValue(int32_t target, float value, bool done)
{
    switch (target) {
    case TransTarget_Play:
    case TransTarget_Stop:
        m_fPlayStopFadeRatio = DBToRatio(value);
        if (done) {
            // Cleared before _Stop is called: _Stop runs DropTransitions, which would otherwise
            // remove this instance from the transition that is just ending.
            m_PBTrans.pvPSTrans = nullptr;
            // The fade reached silence: the voice stops too (else it would
            // play on silently, a loop for ever).
            if (target == TransTarget_Stop)
                _Stop(SePBIStopMode_Normal, false, false);
        }
        break;
    case TransTarget_Pause:
    case TransTarget_Resume:
        m_fPauseResumeFadeRatio = DBToRatio(value);
        if (done) {
            m_PBTrans.pvPRTrans = nullptr;
            if (target == TransTarget_Pause)
                _Pause(true);
        }
        break;
    default:
        break;
    }
    CalculateMutedEffectiveVolume();
}

// Multiplies the two fade ratios and all mute ratios, then scales the volume's height above
// silence with the product. A volume of -10 dB with an offset of 4 gives -6 dB at a product of 1;
// at a product of 0 the result is kSilenceDB whatever the volume. Call it after any change to one
// of these inputs.
void CSePBI::CalculateMutedEffectiveVolume()
{
    float product = 1.0f;
    for (uint32_t i = 0; i < m_mapMutedNodes.Length(); ++i)
        product *= m_mapMutedNodes[i].value;
    // Volume plus random offset is capped at 0 dB, so these two can lower the sound but not
    // amplify it.
    const float volume = std::min(m_Volume + m_Ranges.VolumeOffset, 0.0f) + kFadeRangeDB;
    const float ratio = std::max(m_fPauseResumeFadeRatio * m_fPlayStopFadeRatio * product, 0.0f);
    m_EffectiveParams.Volume = volume * ratio + kSilenceDB;
}

// Redirects a running transition with a duration of 0 instead of setting the ratio directly, so
// that the transition, which still refers to this instance, ends at the same value.
void CSePBI::FinishNow(CSeTransition* transition, TransitionTargets target, float value)
{
    g_pTransitionManager->ChangeParameter(transition, target, value, 0, SeCurveInterpolation_Linear,
                                          SeValueMeaning_Default);
}

// The stop as requested, with an optional fade. The overload taking a SePBIStopMode does the
// actual stopping, at once or when the fade reports its end through TransUpdateValue.
void CSePBI::_Stop(const TransParams& transParams, bool useMinTransTime)
{
    // A paused instance, or one fading into a pause, is stopped without a fade: paused transitions
    // don't advance, so a stop fade could not reach its end.
    if (m_bWasPaused || (m_PBTrans.pvPRTrans && m_PBTrans.bIsPRTransFading)) {
        _Stop(SePBIStopMode_Normal, false, false);
        return;
    }
    m_bWasPreStopped = true;
    if (transParams.TransitionTime != 0) {
        CreateTransition(true, TransTarget_Stop, transParams, true);
    } else if (m_State == CtxStateStop) {
        _Stop(SePBIStopMode_Normal, false, true);
    } else if (m_PBTrans.pvPSTrans) {
        // A fade is already running in the play/stop slot, so it is sent to silence; its final
        // update then does the stop.
        FinishNow(m_PBTrans.pvPSTrans, TransTarget_Stop, kSilenceDB);
    } else if (useMinTransTime) {
        m_fPlayStopFadeRatio = 0.0f;
        m_EffectiveParams.Volume = kSilenceDB;
        _Stop(SePBIStopMode_Normal, false, false);
    }
}

// Records the reason before stopping, so it is already set if the stop takes effect within the
// call. useMinTransTime is true, so a voice with no running fade is silenced and stopped
// immediately.
void CSePBI::Kick(KickFrom reason)
{
    m_bWasKicked = true;
    m_eWasKickedForMemory = reason;
    _Stop(kNoTransition, true);
}

// Takes effect once; later calls return at the flag. isFromTransition suppresses the stop command
// to the engine.
void CSePBI::_Stop(SePBIStopMode mode, bool isFromTransition, bool)
{
    if (m_bWasStopped)
        return;
    m_bWasStopped = true;
    if (!isFromTransition)
        CSeLEngineCmds::EnqueueActionStop(this);
    // Stop-and-continue ends here on purpose: transitions, path and the pending end notification
    // are kept, whereas a normal stop drops all three.
    if (mode == SePBIStopMode_StopAndContinue)
        return;
    DropTransitions();
    LeavePath();
    m_bTerminatedByStop = true;
    m_bNeedNotifyEndReached = false;
}

void CSePBI::DropTransitions()
{
    if (m_PBTrans.pvPSTrans) {
        g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPSTrans, this);
        m_PBTrans.pvPSTrans = nullptr;
    }
    if (m_PBTrans.pvPRTrans) {
        g_pTransitionManager->RemoveTransitionUser(m_PBTrans.pvPRTrans, this);
        m_PBTrans.pvPRTrans = nullptr;
    }
}

void CSePBI::PausePath()
{
    if (m_PathInfo.pPBPath)
        g_pPathManager->Pause(m_PathInfo.pPBPath);
}

void CSePBI::ResumePath()
{
    if (m_PathInfo.pPBPath)
        g_pPathManager->Resume(m_PathInfo.pPBPath);
}

// May be called repeatedly, as both _Stop and Term do: the pointer is cleared on the first call
// and later ones do nothing.
void CSePBI::LeavePath()
{
    if (!m_PathInfo.pPBPath)
        return;
    // A continuous path carries its place in the list over in the owner's state. The index goes
    // back to 0 so that the next play starts at the first path.
    if (IsContinuousPath()) {
        if (CSeGen3DParamsEx* owner = m_pSound->GetPathOwner())
            owner->m_PathState.ulCurrentListIndex = 0;
    }
    g_pPathManager->RemovePathUser(m_PathInfo.pPBPath, this);
    m_PathInfo.pPBPath = nullptr;
}

// Each request raises the count, even when the instance is already paused, because _Resume expects
// one resume for each pause.
void CSePBI::_Pause(TransParams& transParams)
{
    ++m_ulPauseCount;
    if (transParams.TransitionTime != 0)
        CreateTransition(false, TransTarget_Pause, transParams, true);
    else if (m_State == CtxStateStop)
        _Pause(false);
    else if (m_PBTrans.pvPRTrans)
        FinishNow(m_PBTrans.pvPRTrans, TransTarget_Pause, kSilenceDB);
    else
        _Pause(true);
}

// Does nothing on a stopped or already paused instance. It sets the ratio to 0 so that a later
// resume fade starts from silence, and halts the play/stop fade and the path where they are, so
// they continue from there after _Resume.
void CSePBI::_Pause(bool isFromTransition)
{
    if (m_bWasStopped || m_bWasPaused)
        return;
    m_bWasPaused = true;
    m_fPauseResumeFadeRatio = 0.0f;
    m_EffectiveParams.Volume = kSilenceDB;
    if (!isFromTransition)
        CSeLEngineCmds::EnqueueAction(LEStatePause, this);
    if (m_PBTrans.pvPSTrans)
        g_pTransitionManager->Pause(m_PBTrans.pvPSTrans);
    PausePath();
}

void CSePBI::_Resume(TransParams& transParams, bool isMasterResume)
{
    // Nested pauses: after two pauses the first resume only lowers the count from 2 to 1, and the
    // second one resumes. A master resume ignores the count and clears it.
    if (!isMasterResume && m_ulPauseCount > 1) {
        --m_ulPauseCount;
        return;
    }
    m_ulPauseCount = 0;
    // Runs before the fade below is made. If the pause was still fading, m_bWasPaused is false and
    // this does nothing; the code below then turns that fade back up.
    _Resume();
    if (transParams.TransitionTime != 0) {
        CreateTransition(false, TransTarget_Resume, transParams, false);
    } else if (m_PBTrans.pvPRTrans) {
        FinishNow(m_PBTrans.pvPRTrans, TransTarget_Resume, 0.0f);
    } else {
        m_fPauseResumeFadeRatio = 1.0f;
        CalculateMutedEffectiveVolume();
    }
}

void CSePBI::_Resume()
{
    if (m_bWasStopped || !m_bWasPaused)
        return;
    ResumePath();
    m_bWasPaused = false;
    CSeLEngineCmds::EnqueueAction(LEStateResume, this);
    if (m_PBTrans.pvPSTrans)
        g_pTransitionManager->Resume(m_PBTrans.pvPSTrans);
}

void CSePBI::CalcEffectiveParams()
{
    if (!m_bAreParametersValid)
        RefreshParameters();
}

// Reads all parameters afresh from the sound, replacing sums built up by ParamNotification. Fades
// are not lost, since their ratios live in the instance and enter again through
// CalculateMutedEffectiveVolume.
void CSePBI::RefreshParameters()
{
    m_EffectiveParams = {};
    // Entries not marked persistent are dropped because GetAudioParameters, which is given the map
    // below, fills it again; stale mutes would otherwise stay. The loop runs backwards so that
    // erasing an entry doesn't make it skip another.
    for (uint32_t i = m_mapMutedNodes.Length(); i-- > 0;) {
        if (!m_mapMutedNodes[i].key.m_bIsPersistent)
            m_mapMutedNodes.Erase(i);
    }
    const bool fromRTPC = m_pSound->UpdateBaseParams(m_pGameObj, m_BasePosParams);
    if (m_p3DSound)
        m_p3DSound->m_Params.m_bIsPanningFromRTPC = fromRTPC;
    SeSoundParams params = {};
    // The flag derived from m_bGetAudioParamsCalled is true for the first call alone. m_Ranges is
    // kept in the instance and its offsets are added again on every refresh.
    m_pSound->GetAudioParameters(params, SE_PARAM_SELECT_VOLUME | SE_PARAM_SELECT_PITCH | SE_PARAM_SELECT_LPF,
                                 m_mapMutedNodes, m_pGameObj, !m_bGetAudioParamsCalled, m_Ranges, true);
    m_bGetAudioParamsCalled = true;
    m_EffectiveParams.Pitch = params.Pitch + m_Ranges.PitchOffset;
    m_LPF = params.LPF + m_Ranges.LPFOffset;
    CalculateEffectiveLPF();
    m_Volume = params.Volume;
    CalculateMutedEffectiveVolume();

    const PriorityInfo base = m_pSound->GetPriority(m_pGameObj);
    const PriorityInfo previous = m_PriorityInfoCurrent.priorityInfo;
    m_PriorityInfoCurrent.priorityInfo = base;
    // The current priority is replaced only if the sound's own priority changed. It may hold a
    // value scaled by distance, which a refresh with an unchanged base must not undo.
    if (base.priority != previous.priority && m_PriorityInfoCurrent.currentPriority.priority != base.priority)
        SetCurrentPriority(base.priority);
    m_bAreParametersValid = true;
}

void CSePBI::UpdateLimiters(float newPriority)
{
    if (m_pAMLimiter)
        m_pAMLimiter->Update(newPriority, this);
    if (m_pBusLimiter)
        m_pBusLimiter->Update(newPriority, this);
    CSeURenderer::m_GlobalLimiter.Update(newPriority, this);
}

void CSePBI::SetCurrentPriority(float priority)
{
    // The limiters are told while the instance still holds the old priority, so one that looks it
    // up by that value can still find it. Keep the store after this call.
    UpdateLimiters(priority);
    m_PriorityInfoCurrent.currentPriority.priority = priority;
    m_bDoPriority = true;
}

void CSePBI::ParamNotification(const NotifParams& params)
{
    // For volume, pitch and LPF the value is a change, added to what is there. Volume and LPF then
    // go through their calculation again, as the effective value is derived from them.
    switch (params.eType) {
    case RTPC_Volume:
        m_Volume += params.fValue;
        CalculateMutedEffectiveVolume();
        break;
    case RTPC_Pitch:
        m_EffectiveParams.Pitch += params.fValue;
        break;
    case RTPC_LPF:
        m_LPF += params.fValue;
        CalculateEffectiveLPF();
        break;
    case RTPC_Priority: {
        const float current = m_PriorityInfoCurrent.currentPriority.priority;
        const float priority = ClampPriority(params.fValue + m_PriorityInfoCurrent.priorityInfo.priority - current);
        if (priority != current)
            SetCurrentPriority(priority);
        m_PriorityInfoCurrent.priorityInfo.priority = params.fValue;
        break;
    }
    default:
        break;
    }
}

// Sets or clears one mute ratio. With prioritizing on, an item has a counterpart that differs only
// in the global flag, and the entry for one game object beats the global one.
void CSePBI::MuteNotification(float ratio, const SeMutedMapItem& item, bool prioritizeGameObjectSpecificItems)
{
    if (prioritizeGameObjectSpecificItems) {
        const SeMutedMapItem other{item.m_Identifier, !item.m_bIsGlobal, item.m_bIsPersistent};
        // A global item is ignored while an object-specific one exists; an object-specific item
        // removes the global one, so the two don't multiply.
        if (m_mapMutedNodes.Exists(other)) {
            if (item.m_bIsGlobal)
                return;
            m_mapMutedNodes.Unset(other);
        }
    }
    // A ratio of 1 normally needs no entry. An object-specific 1 is stored all the same, because
    // its presence is what keeps a later global mute from applying to this object.
    if (ratio != 1.0f || (prioritizeGameObjectSpecificItems && !item.m_bIsGlobal))
        m_mapMutedNodes.Set(item, ratio);
    else
        m_mapMutedNodes.Unset(item);
    CalculateMutedEffectiveVolume();
}

// Sets the entry as given, without the precedence handling of MuteNotification, and reports when
// the map could not take it. The volume is recalculated in either case.
SERESULT CSePBI::SetMuteMapEntry(const SeMutedMapItem& item, float ratio)
{
    SERESULT result = SE_Success;
    if (ratio != 1.0f)
        result = m_mapMutedNodes.Set(item, ratio) ? SE_Success : SE_Fail;
    else
        m_mapMutedNodes.Unset(item);
    CalculateMutedEffectiveVolume();
    return result;
}

SERESULT CSePBI::SetParam(uint32_t paramID, const float* value)
{
    if (!m_p3DSound)
        return SE_Success;
    if (paramID == kParamConeOutsideVolume)
        m_p3DSound->m_Params.m_fConeOutsideVolume = *value;
    else if (paramID == kParamConeLPF)
        m_p3DSound->m_Params.m_fConeLoPass = *value;
    return SE_Success;
}

bool CSePBI::IsInstanceCountCompatible(SeUniqueID nodeID) const
{
    // Node 0: the global and memory limits, which every instance counts in.
    return nodeID == 0 || m_pSound->IsInstanceCountCompatible(nodeID);
}

// The pan, centre and panner values go to m_BasePosParams and apply to 2D sounds too. The
// remaining ids change the instance's 3D parameters and are ignored without them. Values arrive as
// floats; enumerations and times are cut to whole numbers.
void CSePBI::PositioningChangeNotification(float value, uint32_t paramID)
{
    switch (paramID) {
    case kPosCenterPCT:
        m_BasePosParams.m_fCenterPCT = value;
        return;
    case RTPC_Position_PAN_RL:
        m_BasePosParams.m_fPAN_RL = Scale3DUserDefRTPCValue(value);
        return;
    case RTPC_Position_PAN_FR:
        m_BasePosParams.m_fPAN_FR = Scale3DUserDefRTPCValue(value);
        return;
    case kPosEnablePanner:
        m_BasePosParams.bIsPannerEnabled = value > 0.0f;
        return;
    default:
        break;
    }
    if (!m_p3DSound)
        return;
    Gen3DParams& params = m_p3DSound->m_Params;
    switch (paramID) {
    case kPosPositioningType:
        params.m_eType = static_cast<SePositioningType>(static_cast<int32_t>(value));
        break;
    case kPosIsDynamic:
        params.m_bIsDynamic = value != 0.0f;
        break;
    case kPosIsLooping:
        params.m_bIsLooping = value != 0.0f;
        break;
    case kPosTransitionTime:
        params.m_TransitionTime = static_cast<SeTimeMs>(value);
        break;
    case kPosPathMode:
        params.m_ePathMode = static_cast<SePathMode>(static_cast<int32_t>(value));
        break;
    default:
        break;
    }
}

// Turns a percentage into a distance, with the last point of the dry curve as 100 percent: if that
// point lies at 200, a value of 50 gives 100. Without an attenuation or a filled curve the value
// comes back unchanged.
float CSePBI::Scale3DUserDefRTPCValue(float value) const
{
    const CSeAttenuation* attenuation = m_p3DSound ? m_p3DSound->m_Params.m_pAttenuation : nullptr;
    if (!attenuation)
        return value;
    const CSeConversionTable<float>* curve = attenuation->GetCurve(CSeAttenuation::CurveDry);
    if (!curve || curve->IsEmpty())
        return value;
    return value * kPercent * curve->m_pArrayGraphPoints[curve->m_ulArraySize - 1].From;
}

// The result refers to m_LastComputedPosition and doesn't own it. Its position array may be freed
// and replaced by a later call, so it must not be kept beyond that.
void CSePBI::Get3DPositioningParams(SeSoundPositioningParams* out)
{
    out->ePosType = m_p3DSound ? m_p3DSound->m_Params.m_eType : Se2D;
    out->fPAN_RL = m_BasePosParams.m_fPAN_RL;
    out->fPAN_FR = m_BasePosParams.m_fPAN_FR;
    out->fDivergenceCenter = m_BasePosParams.m_fCenterPCT * kPercent;
    out->pPosRef = &m_LastComputedPosition;
    if (!m_p3DSound)
        return;
    // A game-defined position that is not dynamic is computed once and then kept, so the sound
    // stays where it was first placed; a dynamic one is read again on every call.
    if (out->ePosType == Se3DUserDef)
        UserDefinedPosition(out);
    else if (out->ePosType == Se3DGameDef && (m_p3DSound->m_Params.m_bIsDynamic || !m_b3DPositionDone))
        GameDefinedPositions(out);
}

void CSePBI::UserDefinedPosition(SeSoundPositioningParams*)
{
    Gen3DParams& params = m_p3DSound->m_Params;
    SeVector point = m_PathPosition;
    if (CSePath* path = m_PathInfo.pPBPath) {
        path->m_bIsLooping = params.m_bIsLooping;
        // A continuous, looping path that has run out is started again here, so the restart
        // depends on this method being called regularly.
        if (params.m_bIsLooping && IsContinuousPath() && path->IsIdle()) {
            CSeGen3DParamsEx* owner = m_pSound->GetPathOwner();
            g_pPathManager->Start(path, owner ? &owner->m_PathState : nullptr);
        }
    } else {
        point = params.m_Position;
    }
    // Panning driven by a game parameter overrides both the path point and the fixed position:
    // left/right becomes X, front/rear becomes Z, and the height is 0.
    if (params.m_bIsPanningFromRTPC) {
        params.m_Position = SeVector{m_BasePosParams.m_fPAN_RL, 0.0f, m_BasePosParams.m_fPAN_FR};
        point = params.m_Position;
    }
    SePositionKeeper& keeper = m_LastComputedPosition;
    // The array is reallocated only when its size changes. If the allocation fails the count stays
    // 0, so the next call tries again.
    if (keeper.m_uNumPos != 1) {
        if (keeper.m_aPos)
            SE::MemoryMgr::Free(g_DefaultPoolId, keeper.m_aPos);
        keeper.m_aPos = static_cast<SeSoundPosition*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeSoundPosition)));
        keeper.m_uNumPos = keeper.m_aPos ? 1 : 0;
    }
    if (keeper.m_aPos)
        keeper.m_aPos[0] = SeSoundPosition{point, SeVector{0.0f, 0.0f, -1.0f}};
    // Listener mask 1 selects the first listener alone; it is used without a game object or when
    // the sound follows the listener's orientation.
    keeper.m_uListenerMask = (m_pGameObj && !params.m_bFollowOrientation) ? m_pGameObj->m_PosKeep.m_uListenerMask : 1;
}

void CSePBI::GameDefinedPositions(SeSoundPositioningParams*)
{
    SePositionKeeper& keeper = m_LastComputedPosition;
    if (!m_pGameObj)
        return;
    const SePositionKeeper& object = m_pGameObj->m_PosKeep;
    keeper.m_uListenerMask = object.m_uListenerMask;
    // An object attached to a listener has one position, whatever number of positions it has
    // stored itself.
    const uint16_t count = object.m_iListenerIdx != -1 ? 1 : object.m_uNumPos;
    if (keeper.m_uNumPos != count) {
        if (keeper.m_aPos)
            SE::MemoryMgr::Free(g_DefaultPoolId, keeper.m_aPos);
        keeper.m_aPos =
            count
                ? static_cast<SeSoundPosition*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, count * sizeof(SeSoundPosition)))
                : nullptr;
        keeper.m_uNumPos = keeper.m_aPos ? count : 0;
    }
    keeper.m_eMultiPositionType = object.m_eMultiPositionType;
    keeper.m_iListenerIdx = object.m_iListenerIdx;
    // The position lies a hair in front of the listener and faces back at it. With the listener at
    // (10, 0, 5) looking along (0, 0, 1), the result is (10, 0, 5.001) facing (0, 0, -1). The
    // small offset keeps the two points from coinciding, which would leave no direction between
    // them.
    if (object.m_iListenerIdx != -1) {
        const SeListenerPosition& listener = CSeListener::m_listeners[object.m_iListenerIdx].Listener.Pos;
        const SeVector& front = listener.OrientationFront;
        if (keeper.m_aPos)
            keeper.m_aPos[0] = SeSoundPosition{SeVector{listener.Position.X + kListenerAttachedOffset * front.X,
                                                        listener.Position.Y + kListenerAttachedOffset * front.Y,
                                                        listener.Position.Z + kListenerAttachedOffset * front.Z},
                                               SeVector{-front.X, -front.Y, -front.Z}};
    } else {
        for (uint16_t i = 0; i < keeper.m_uNumPos; ++i)
            keeper.m_aPos[i] = object.m_aPos[i];
    }
    // Must follow the copying above, since the distance is measured from the positions just
    // stored.
    DistanceScaledPriority();
    m_b3DPositionDone = true;
}

// Shifts the priority by a share of the distance offset. With base 50, offset -10, a distance of
// 25 and a maximum of 100, the share is -2.5 and the priority 47.5. At or beyond the maximum, or
// without one, the full offset applies. The caller makes sure that there is a game object.
void CSePBI::DistanceScaledPriority()
{
    const PriorityInfo& info = m_PriorityInfoCurrent.priorityInfo;
    if (info.distanceOffset == 0.0f)
        return;
    const float distance = CSeURenderer::GetMinDistance(m_LastComputedPosition) / m_pGameObj->m_fScalingFactor;
    // Asking for 100 percent yields the distance of the dry curve's last point.
    const float maxDistance = m_p3DSound->m_Params.m_pAttenuation ? Scale3DUserDefRTPCValue(1.0f / kPercent) : 0.0f;
    const float offset = (distance < maxDistance && maxDistance > 0.0f) ? distance / maxDistance * info.distanceOffset
                                                                        : info.distanceOffset;
    const float priority = ClampPriority(info.priority + offset);
    if (priority != m_PriorityInfoCurrent.currentPriority.priority)
        SetCurrentPriority(priority);
}

// Copies the object's environments, skipping bypassed ones and closing the gaps. An EnvID of 0
// ends the list on both sides, but a full output has no end mark, so readers must also stop at
// SE_MAX_OBJECT_ENVIRONMENTS, the size out needs.
void CSePBI::GetEnvironmentValues(SeEnvironmentValue* out) const
{
    uint32_t written = 0;
    if (m_pGameObj) {
        for (const SeEnvironmentValue& value : m_pGameObj->m_EnvironmentValues) {
            if (value.EnvID == 0)
                break;
            if (g_pEnvironmentMgr && g_pEnvironmentMgr->IsBypassed(value.EnvID))
                continue;
            out[written++] = value;
        }
    }
    if (written < SE_MAX_OBJECT_ENVIRONMENTS)
        out[written].EnvID = 0;
}

// Asks the sound once and caches both answers, so later changes to the sound's setting don't reach
// an instance that has already been asked.
SeBelowThresholdBehavior CSePBI::GetVirtualBehavior(SeVirtualQueueBehavior& queue)
{
    if (!m_bVirtualBehaviorCached) {
        m_eCachedBelowThresholdBehavior = m_pSound->GetVirtualBehavior(m_eCachedVirtualQueueBehavior);
        m_bVirtualBehaviorCached = true;
    }
    queue = m_eCachedVirtualQueueBehavior;
    return m_eCachedBelowThresholdBehavior;
}

// The flag pairs each increment with one decrement in Devirtualize, for the renderer's total as
// well as the sound's own count; calling either method twice changes nothing.
void CSePBI::Virtualize()
{
    if (m_bIsVirtual)
        return;
    m_bIsVirtual = true;
    ++CSeURenderer::m_uNumVirtualizedSounds;
    CounterParameters counter{};
    counter.pGameObj = m_pGameObj;
    counter.uiFlagForwardToBus = kVirtualForwardToBus;
    counter.bAllowKick = true;
    m_pSound->IncrementVirtualCount(counter);
}

void CSePBI::Devirtualize(bool allowKick)
{
    if (!m_bIsVirtual)
        return;
    m_bIsVirtual = false;
    CSeURenderer::DecrementVirtualCount(allowKick);
    CounterParameters counter{};
    counter.pGameObj = m_pGameObj;
    counter.uiFlagForwardToBus = kVirtualForwardToBus;
    counter.bAllowKick = allowKick;
    m_pSound->DecrementVirtualCount(counter);
}

void CSePBI::ForceVirtualize(KickFrom reason)
{
    SeVirtualQueueBehavior queue;
    switch (GetVirtualBehavior(queue)) {
    case SeBelowThresholdBehavior_KillVoice:
        Kick(reason);
        break;
    case SeBelowThresholdBehavior_SetAsVirtualVoice:
        m_bIsForcedToVirtualize = true;
        break;
    case SeBelowThresholdBehavior_ContinueToPlay:
        break;
    }
}

// Takes the instance out of the counts and limiters once. Virtual counts are given back first,
// with kicking disallowed. It needs m_pGameObj for the counters, which is why Term calls it before
// releasing the object.
void CSePBI::DecrementPlayCount()
{
    if (m_bIsVirtual)
        Devirtualize(false);
    if (m_bWasPlayCountDecremented)
        return;
    m_bWasPlayCountDecremented = true;
    if (m_pAMLimiter) {
        m_pAMLimiter->Remove(this, SEVoiceLimiter_AM);
        m_pAMLimiter = nullptr;
    }
    if (m_pBusLimiter) {
        m_pBusLimiter->Remove(this, SEVoiceLimiter_Bus);
        m_pBusLimiter = nullptr;
    }
    CSeURenderer::m_GlobalLimiter.Remove(this, SEVoiceLimiter_Global);
    CounterParameters counter{};
    counter.pGameObj = m_pGameObj;
    counter.uiFlagForwardToBus = SE_FORWARD_TO_BUS;
    counter.bAllowKick = true;
    m_pSound->DecrementPlayCount(counter);
}

SE::CSeBusCtx CSePBI::GetBusContext() const
{
    return SE::CSeBusCtx(static_cast<CSeBus*>(m_pSound->GetMixingBus()));
}

SeUniqueID CSePBI::GetSoundID() const
{
    return m_pSound->ID();
}

void CSePBI::SeekTimeAbsolute(int32_t ms, bool snapToMarker)
{
    // Milliseconds to samples at the core rate. The product is formed in 64 bits: at 48000 Hz, for
    // example, it would exceed a signed 32-bit value after about 44 seconds.
    m_uSeekPosition = static_cast<uint32_t>(int64_t{ms} * SE_CORE_SAMPLERATE / SE_MS_PER_SECOND);
    m_bSeekRelativeToDuration = false;
    m_bSeekDirty = true;
    m_bSnapSeekToMarker = snapToMarker;
    CSeLEngineCmds::EnqueueAction(LEStateSeek, this);
}

// Stores the fraction as it is and marks it relative to the duration. The flag decides which of
// the two stored seek values counts, so both seek methods must set it.
void CSePBI::SeekPercent(float percent, bool snapToMarker)
{
    m_fSeekPercent = percent;
    m_bSeekRelativeToDuration = true;
    m_bSeekDirty = true;
    m_bSnapSeekToMarker = snapToMarker;
    CSeLEngineCmds::EnqueueAction(LEStateSeek, this);
}

// Sets the loop count to 1 and tells the engine to leave the loop, so the sound runs on to its end
// instead of being cut off.
void CSePBI::PlayToEnd(CSeParameterNodeBase*)
{
    m_LoopCount = 1;
    CSeLEngineCmds::EnqueueAction(LEStateStopLooping, this);
}

// Changes the state at once, while the notice is queued for ProcessContextNotif to handle. The
// destroy reason is only a filler here, as it is in Pause and Resume.
void CSePBI::Play(float duration)
{
    m_State = CtxStatePlay;
    CSeURenderer::EnqueueContextNotif(this, CtxStatePlay, CtxDestroyReasonFinished, duration);
}

void CSePBI::Pause()
{
    m_State = CtxStatePause;
    CSeURenderer::EnqueueContextNotif(this, CtxStatePause, CtxDestroyReasonFinished, 0.0f);
}

void CSePBI::Resume()
{
    m_State = CtxStatePlay;
    CSeURenderer::EnqueueContextNotif(this, CtxStateResume, CtxDestroyReasonFinished, 0.0f);
}

void CSePBI::Stop()
{
    m_State = CtxStateStop;
}

void CSePBI::NotifAddedAsSA()
{
    m_State = CtxStatePlay;
}

void CSePBI::Destroy(SeCtxDestroyReason reason)
{
    m_pCbx = nullptr;
    CSeURenderer::EnqueueContextNotif(this, CtxStateToDestroy, reason, 0.0f);
}

// The end notification becomes due only once playback has really begun, and a failed play
// withdraws it again.
void CSePBI::ProcessContextNotif(SeCtxState state, SeCtxDestroyReason reason, float length)
{
    switch (state) {
    case CtxStatePlay:
        m_bNeedNotifyEndReached = true;
        PrepareSampleAccurateTransition();
        SetEstimatedLength(length);
        break;
    case CtxStateToDestroy:
        if (reason == CtxDestroyReasonPlayFailed) {
            m_bPlayFailed = true;
            m_bNeedNotifyEndReached = false;
        }
        break;
    default:
        break;
    }
}

void CSePBI::UnlinkFromSound()
{
    SeActivityChunk* chunk = m_pSound->m_pActivityChunk;
    if (!chunk)
        return;
    // Walks the links rather than the items, so removing the first entry needs no special case.
    for (CSePBI** link = &chunk->m_listPBI; *link; link = &(*link)->pNextLightItem) {
        if (*link == this) {
            *link = pNextLightItem;
            break;
        }
    }
    pNextLightItem = nullptr;
    m_pSound->DeleteActivityChunkIfIdle();
}

// Undoes the constructor and Init. The order matters: counters need the game object, and the path
// and activity list need the sound, so each reference is released after its last use.
void CSePBI::Term(bool)
{
    DecrementPlayCount();
    LeavePath();
    DropTransitions();
    m_bNeedNotifyEndReached = false;
    g_pPlayingMgr->Remove(m_UserParams.PlayingID, this);
    if (m_pGameObj) {
        m_pGameObj->Release();
        m_pGameObj = nullptr;
    }
    if (m_p3DSound) {
        g_pRTPCMgr->UnSubscribeRTPC(this);
        SeDelete(g_DefaultPoolId, m_p3DSound);
        m_p3DSound = nullptr;
    }
    m_mapMutedNodes.Term();
    UnlinkFromSound();
    if (m_pDataPtr || m_pUsageSlot)
        m_pSource->UnLockDataPtr();
    m_pDataPtr = nullptr;
    if (m_pUsageSlot) {
        m_pUsageSlot->Release(false);
        m_pUsageSlot = nullptr;
    }
    // An externally supplied source belongs to the instance and is deleted here. The question is
    // asked before the sound is released, and afterwards m_pSource is touched only if it is owned.
    const bool ownsSource = m_pSource->GetSrcTypeInfo().mediaInfo.bExternallySupplied;
    m_pSound->Release();
    if (ownsSource)
        SeDelete(g_DefaultPoolId, m_pSource);
    m_pSource = nullptr;
}
