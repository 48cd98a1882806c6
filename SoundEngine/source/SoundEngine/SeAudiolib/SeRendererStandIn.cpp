#include "SoundEngine/SeAudiolib/SeRendererStandIn.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

float sfMaxRadius = 0.0f;

// Audio frames the instances of a sound live, as a test scripted them.
struct ScriptedFrames {
    SeUniqueID soundID;
    uint32_t frames;
};
constexpr uint32_t kMaxScriptedSounds = 16;
constexpr uint32_t kDefaultInstanceFrames = 1;
ScriptedFrames saScripted[kMaxScriptedSounds] = {};
uint32_t suNumScripted = 0;

uint32_t InstanceFrames(SeUniqueID soundID)
{
    for (uint32_t i = 0; i < suNumScripted; ++i) {
        if (saScripted[i].soundID == soundID)
            return saScripted[i].frames;
    }
    return kDefaultInstanceFrames;
}

SeGameObjectID IdOf(const CSeRegisteredObj* obj)
{
    return obj ? obj->ID() : SE_ALL_GAME_OBJECTS;
}

// The scripted answer, then success again.
SERESULT TakeActionResult()
{
    const SERESULT result = CSeURendererStandIn::m_eNextActionResult;
    CSeURendererStandIn::m_eNextActionResult = SE_Success;
    return result;
}

void Unlink(CSeLimiter*& head, CSeLimiter* limiter)
{
    for (CSeLimiter** link = &head; *link; link = &(*link)->pNextLightItem) {
        if (*link == limiter) {
            *link = limiter->pNextLightItem;
            limiter->pNextLightItem = nullptr;
            return;
        }
    }
}

} // namespace

CSeLimiter CSeURendererStandIn::m_GlobalLimiter(0, true, false);
CSeLimiter* CSeURendererStandIn::m_pAMLimiters = nullptr;
SERESULT CSeURendererStandIn::m_eKickResult = SE_Success;
CSeParameterNodeBase* CSeURendererStandIn::m_pKickedNode = nullptr;
SERESULT CSeURendererStandIn::m_eNextActionResult = SE_Success;
CSeLimiter* CSeURendererStandIn::m_pBusLimiters = nullptr;

void CSeURendererStandIn::AddAMLimiter(CSeLimiter* limiter)
{
    limiter->pNextLightItem = m_pAMLimiters;
    m_pAMLimiters = limiter;
}

void CSeURendererStandIn::RemoveAMLimiter(CSeLimiter* limiter) { Unlink(m_pAMLimiters, limiter); }

void CSeURendererStandIn::AddBusLimiter(CSeLimiter* limiter)
{
    limiter->pNextLightItem = m_pBusLimiters;
    m_pBusLimiters = limiter;
}

void CSeURendererStandIn::RemoveBusLimiter(CSeLimiter* limiter) { Unlink(m_pBusLimiters, limiter); }

SERESULT CSeURendererStandIn::Init()
{
    return CSeLEngine::Init();
}

void CSeURendererStandIn::Term()
{
    m_eKickResult = SE_Success;
    m_pKickedNode = nullptr;
    m_eNextActionResult = SE_Success;
    suNumScripted = 0;
    CSePBIStandIn::DestroyAll();
    CSeLEngine::Term();
}

SERESULT CSeURendererStandIn::Kick(float priority, CSeRegisteredObj* gameObj, SeUniqueID nodeID, bool killNewest,
                                   bool useVirtualBehavior, CSeParameterNodeBase*& kickedNode, KickFrom from)
{
    SeTraceStandIn::Record("kick priority=%g obj=%d node=%u newest=%d virtual=%d from=%u", priority,
                           gameObj ? static_cast<int>(gameObj->ID()) : -1, nodeID, killNewest, useVirtualBehavior,
                           from);
    kickedNode = m_pKickedNode;
    return m_eKickResult;
}

void CSeURendererStandIn::ProcessLimiters() { SeTraceStandIn::RecordFrameStep("limiters"); }

void CSeURendererStandIn::PerformContextNotif()
{
    SeTraceStandIn::RecordFrameStep("notifications");
    CSePBIStandIn::ProcessFrame();
}

void CSeURendererStandIn::StopAllPBIs(CSeUsageSlot* slot)
{
    SeTraceStandIn::Record("stop-pbis bank=%u", slot->m_BankID);
}

void CSeURendererStandIn::ResetAllEffectsUsingThisMedia(const uint8_t* data)
{
    SeTraceStandIn::Record("reset-effects data=%d", data != nullptr);
}

void CSeURendererStandIn::GetMaxRadius(GameObjDst* objects, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        objects[i].m_dst = sfMaxRadius;
}

void CSeURendererStandIn::SetMaxRadius(float radius) { sfMaxRadius = radius; }

void CSeURendererStandIn::SetInstanceFrames(SeUniqueID soundID, uint32_t frames)
{
    for (uint32_t i = 0; i < suNumScripted; ++i) {
        if (saScripted[i].soundID == soundID) {
            saScripted[i].frames = frames;
            return;
        }
    }
    BU_ASSERT(suNumScripted < kMaxScriptedSounds, "too many scripted sounds");
    saScripted[suNumScripted++] = {soundID, frames};
}

SERESULT CSeURendererStandIn::Play(CSeSoundBase* sound, CSeSource*, const SePBIParams& params)
{
    const TransParams none{0, SeCurveInterpolation_Linear};
    const TransParams& trans = params.pTransitionParameters ? *params.pTransitionParameters : none;
    const SeCustomParamType& custom = params.userParams.CustomParam;
    SeTraceStandIn::Record("node=0x%x play type=%u instigator=%u obj=%u ms=%d curve=%u pid=%u custom=%lld externals=%u "
                           "hist=%u state=%u offset=%u cont=%d seq=%u first=%d",
                           sound->ID(), params.eType, params.pInstigator ? params.pInstigator->ID() : 0,
                           IdOf(params.pGameObj), trans.TransitionTime, trans.eFadeCurve, params.userParams.PlayingID,
                           static_cast<long long>(custom.customParam),
                           custom.pExternalSrcs ? custom.pExternalSrcs->m_nCount : 0,
                           params.playHistory.HistArray.uiArraySize, params.ePlaybackState, params.uFrameOffset,
                           params.pContinuousParams != nullptr, params.sequenceID, params.bIsFirst);
    const uint32_t frames = InstanceFrames(sound->ID());
    if (frames == 0)
        return SE_Success;
    return CSePBIStandIn::Start(sound, params.pGameObj, params.userParams.PlayingID, frames) ? SE_Success : SE_Fail;
}

SERESULT CSeURendererStandIn::Stop(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                                   SePlayingID playingID)
{
    SeTraceStandIn::Record("node=%u stop obj=%u pid=%u ms=%d curve=%u", sound->ID(), IdOf(gameObj), playingID,
                           trans.TransitionTime, trans.eFadeCurve);
    return TakeActionResult();
}

SERESULT CSeURendererStandIn::Pause(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                                    SePlayingID playingID)
{
    SeTraceStandIn::Record("node=%u pause obj=%u pid=%u ms=%d curve=%u", sound->ID(), IdOf(gameObj), playingID,
                           trans.TransitionTime, trans.eFadeCurve);
    return TakeActionResult();
}

SERESULT CSeURendererStandIn::Resume(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                                     bool isMasterResume, SePlayingID playingID)
{
    SeTraceStandIn::Record("node=%u resume obj=%u pid=%u ms=%d curve=%u%s", sound->ID(), IdOf(gameObj), playingID,
                           trans.TransitionTime, trans.eFadeCurve, isMasterResume ? " master-resume" : "");
    return TakeActionResult();
}
