/*
 * Starts, commands and ends voices, which are CSePBI objects kept in one list in order of arrival.
 * Play takes a request through the memory limit, the global voice limit and the sound's own play
 * count before it creates a voice; for the first two, Kick weighs the request against the weakest
 * voice. Stop, Pause and Resume walk the list for matching voices. Changes of a voice's state
 * arrive through a notification queue, and draining it is what destroys finished voices. List,
 * queue, limiters and the count of virtual voices are static, so all callers share them.
 */
#include "SoundEngine/SeAudiolib/CSeURenderer.h"

#include <algorithm>
#include <bit>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeLEngine.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/CSeSource.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSeParameterNode.h"
#include "SoundEngine/SeAudiolib/SePBIParams.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"

namespace {

// A play is counted up to the first output bus and through it.
constexpr uint32_t kRendererForwardToBus = 3;
// Above every real priority: the lowest found before any candidate, and
// the priority with which a voice leaving the virtual ones kicks.
constexpr float kAbovePriorities = 101.0f;
// Distance of a position no listener hears.
constexpr float kNoListenerDistance = 1e10f;
// Plug-in ids: the type in the upper 16 bits; an external source's type,
// and the codec type a resolved external source gets in the lower bits.
constexpr uint32_t kPluginTypeShift = 16;
constexpr uint32_t kExternalSourcePluginType = 8;
constexpr uint32_t kCodecPluginType = 1;
// File id of media the caller holds in memory.
constexpr uint32_t kNoFileID = UINT32_MAX;
// Buckets of the game-object table of GetMaxRadius.
constexpr uint32_t kRadiusBuckets = 31;

const TransParams kNoTransition = {0, SeCurveInterpolation_Linear};

// Compares the bit patterns as integers: floats from 0 up sort the same way, and a set sign bit
// makes the integer negative. With a threshold of 0.9, 95 bytes used of 100 reserved give 0.95 and
// so true.
bool IsPoolOverThreshold(SeMemPoolId pool, float threshold)
{
    // A setting of 1.0 or more never applies; a negative one always does.
    if (std::bit_cast<int32_t>(threshold) >= std::bit_cast<int32_t>(1.0f))
        return false;
    PoolMemInfo info;
    SE::MemoryMgr::GetPoolMemoryUsed(pool, info);
    // A pool with nothing reserved is never over, whatever the threshold, and the division below
    // needs a divisor other than 0.
    if (info.uReserved == 0)
        return false;
    return static_cast<float>(info.uUsed) / static_cast<float>(info.uReserved) > threshold;
}

const SeExternalSourceInfo* FindExternalSource(const SeExternalSourceArray& externals, uint32_t cookie)
{
    for (uint32_t i = 0; i < externals.m_nCount; ++i) {
        const SeExternalSourceInfo& info = externals.m_pSrcs[i];
        if (info.iExternalSrcCookie != cookie)
            continue;
        // An entry with the right cookie but no name, memory block or file id is passed over, so a
        // later entry with the same cookie can still supply the media.
        if (info.szFile || (info.pInMemory && info.uiMemorySize != 0) || info.idFile != 0)
            return &info;
    }
    return nullptr;
}

// Points the clone at the media the entry names: a file by name, a block
// in memory, or a file by id.
void PointAtExternalMedia(CSeSource& clone, const SeExternalSourceInfo& info)
{
    // An idCodec of 4, for example, gives 0x00040001.
    const uint32_t pluginID = (info.idCodec << kPluginTypeShift) + kCodecPluginType;
    SeMediaInformation media = clone.GetSrcTypeInfo().mediaInfo;
    // The order of the tests is the precedence: a name wins over a memory block, and the file id
    // is used only when neither is given.
    if (info.szFile) {
        clone.SetSource(clone.GetSourceID(), pluginID, info.szFile, media.bIsFromRSX, true);
        return;
    }
    media.uFileOffset = 0;
    media.bExternallySupplied = true;
    if (info.pInMemory && info.uiMemorySize != 0) {
        media.uFileID = kNoFileID;
        media.uInMemoryMediaSize = info.uiMemorySize;
        media.Type = SrcTypeMemory;
        media.bHasSource = true;
        clone.SetSource(pluginID, info.pInMemory, media);
        return;
    }
    media.uFileID = info.idFile;
    media.uInMemoryMediaSize = 0;
    media.Type = SrcTypeFile;
    clone.SetSource(pluginID, media);
}

struct RadiusEntry {
    RadiusEntry* pNext;
    GameObjDst dst;
};

void FreeRadiusTable(RadiusEntry* (&buckets)[kRadiusBuckets])
{
    for (RadiusEntry*& head : buckets) {
        // Each entry's successor is stored in the bucket before the entry is freed, so the walk
        // never reads freed memory and every bucket ends up null.
        while (RadiusEntry* entry = head) {
            head = entry->pNext;
            SeDelete(g_DefaultPoolId, entry);
        }
    }
}

SeGameObjectID IdOf(const CSeRegisteredObj* obj)
{
    return obj ? obj->ID() : SE_ALL_GAME_OBJECTS;
}

// The rig's record of a play request as the renderer receives it.
void TracePlay(const CSeSoundBase* sound, const SePBIParams& params)
{
    const TransParams& trans = params.pTransitionParameters ? *params.pTransitionParameters : kNoTransition;
    const SeCustomParamType& custom = params.userParams.CustomParam;
    SeCallTrace::Record("node=0x%x play type=%u instigator=%u obj=%u ms=%d curve=%u pid=%u custom=%lld externals=%u "
                           "hist=%u state=%u offset=%u cont=%d seq=%u first=%d",
                           sound->ID(), params.eType, params.pInstigator ? params.pInstigator->ID() : 0,
                           IdOf(params.pGameObj), trans.TransitionTime, trans.eFadeCurve, params.userParams.PlayingID,
                           static_cast<long long>(custom.customParam),
                           custom.pExternalSrcs ? custom.pExternalSrcs->m_nCount : 0,
                           params.playHistory.HistArray.uiArraySize, params.ePlaybackState, params.uFrameOffset,
                           params.pContinuousParams != nullptr, params.sequenceID, params.bIsFirst);
}

const char* const kCommandNames[] = {"stop", "pause", "resume"};

} // namespace

SeListCtxs CSeURenderer::m_listCtxs;
SeContextNotifQueue CSeURenderer::m_CtxNotifQueue;
uint32_t CSeURenderer::m_uNumVirtualizedSounds = 0;
SeListLightLimiters CSeURenderer::m_BusLimiters;
SeListLightLimiters CSeURenderer::m_AMLimiters;
CSeLimiter CSeURenderer::m_GlobalLimiter(CSeURenderer::kDefaultMaxVoices, true, true);

// Adding at the end keeps the list in order of arrival, and Kick relies on that to tell the newest
// of equal voices. The link lies in the voice itself, so a voice may be in the list only once.
void SeListCtxs::AddLast(CSePBI* pbi)
{
    pbi->pNextItem = nullptr;
    if (m_pLast)
        m_pLast->pNextItem = pbi;
    else
        m_pFirst = pbi;
    m_pLast = pbi;
    ++m_ulNumListItems;
}

// The list is singly linked, so the walk carries the predecessor along. False means the voice was
// not in the list, which ProcessNotif uses to decide whether it may delete it.
bool SeListCtxs::Remove(CSePBI* pbi)
{
    CSePBI* prev = nullptr;
    for (CSePBI* item = m_pFirst; item; prev = item, item = item->pNextItem) {
        if (item != pbi)
            continue;
        if (prev)
            prev->pNextItem = item->pNextItem;
        else
            m_pFirst = item->pNextItem;
        // Removing the only voice leaves both ends null, because prev is still null then.
        if (m_pLast == item)
            m_pLast = prev;
        item->pNextItem = nullptr;
        --m_ulNumListItems;
        return true;
    }
    return false;
}

// The link lies in the limiter, so a limiter may be in only one such list, and only once: adding
// the first one again would make it point to itself and ProcessLimiters would never finish.
void SeListLightLimiters::AddFirst(CSeLimiter* limiter)
{
    limiter->pNextLightItem = m_pFirst;
    m_pFirst = limiter;
}

void SeListLightLimiters::Remove(CSeLimiter* limiter)
{
    // Here link is the address of the pointer that leads to the current limiter, so the head and a
    // later entry are unlinked the same way. A limiter that is not in the list changes nothing.
    for (CSeLimiter** link = &m_pFirst; *link; link = &(*link)->pNextLightItem) {
        if (*link == limiter) {
            *link = limiter->pNextLightItem;
            limiter->pNextLightItem = nullptr;
            return;
        }
    }
}

SERESULT CSeURenderer::Init()
{
    // The static members outlive a Term, so the count and the limit are set again for each new
    // start.
    m_uNumVirtualizedSounds = 0;
    m_GlobalLimiter.m_u16LimiterMax = kDefaultMaxVoices;
    const SERESULT queue = m_CtxNotifQueue.Init(kMinNumContextNotifs);
    if (queue != SE_Success)
        return queue;
    return CSeLEngine::Init();
}

void CSeURenderer::Term()
{
    CSeLEngine::Term();
    // Takes the first voice until none is left, so no link is read from a voice that has been
    // freed.
    while (CSePBI* pbi = m_listCtxs.First()) {
        m_listCtxs.Remove(pbi);
        pbi->_Stop(SePBIStopMode_Normal, true, false);
        CSeLEngineCmds::DequeuePBI(pbi);
        pbi->Term(false);
        SeDelete(g_DefaultPoolId, pbi);
    }
    m_CtxNotifQueue.Term();
    m_GlobalLimiter.Term();
    // Only the heads are dropped: these lists do not own their limiters.
    m_BusLimiters.m_pFirst = nullptr;
    m_AMLimiters.m_pFirst = nullptr;
}

float CSeURenderer::_CalcInitialPriority(PriorityInfoCurrent& out_priority, CSeSoundBase* sound,
                                         CSeRegisteredObj* gameObj)
{
    const PriorityInfo base = sound->GetPriority(gameObj);
    float priority = base.priority;
    float maxRadius = 0.0f;
    float radius = 0.0f;
    if (gameObj && sound->GetMaxRadius(radius)) {
        maxRadius = radius * gameObj->m_fScalingFactor;
        if (base.distanceOffset != 0.0f) {
            const float distance = GetMinDistance(gameObj->m_PosKeep);
            // At or beyond the radius the whole offset applies, and closer in a share of it:
            // priority 50, offset -10, radius 100 and distance 25 give 50 + 0.25 * -10 = 47.5. A
            // radius of 0 always takes the first branch, so the division never sees it.
            if (distance >= maxRadius)
                priority = base.priority + base.distanceOffset;
            else
                priority = base.priority + distance / maxRadius * base.distanceOffset;
            priority = std::clamp(priority, CSePBI::kMinPriority, CSePBI::kMaxPriority);
        }
    }
    out_priority.currentPriority.priority = priority;
    out_priority.priorityInfo = base;
    return maxRadius;
}

bool CSeURenderer::IsOverGlobalLimit(uint32_t extra)
{
    // Signed 64-bit arithmetic keeps the subtraction from wrapping. With 70 voices, 10 of them
    // virtual, and a limit of 60, extra 0 gives 60, which is not over, and extra 1 gives 61, which
    // is.
    const int64_t physical = int64_t{m_listCtxs.Length()} - m_uNumVirtualizedSounds + extra;
    return physical > m_GlobalLimiter.m_u16LimiterMax;
}

// Apart from the priority, the counter must match the one Play counts up with, so that the same
// object and the same path to the bus are counted down.
void CSeURenderer::GiveCountBack(CSeSoundBase* sound, CSeRegisteredObj* gameObj)
{
    CounterParameters counter{0.0f, gameObj, nullptr, nullptr, kRendererForwardToBus, 0, false, true};
    sound->DecrementPlayCount(counter);
}

// Replaces io_source with a clone that points at the caller's media, so the shared source stays
// unchanged for other plays. On success the clone is the caller's to free or hand on; on failure
// io_source is untouched.
SERESULT CSeURenderer::ResolveExternalSource(CSeSource*& io_source, const SePBIParams& params)
{
    const SeExternalSourceArray* externals = params.userParams.CustomParam.pExternalSrcs;
    if (!externals)
        return SE_Fail;
    CSeSource* clone = io_source->Clone();
    if (!clone)
        return SE_InsufficientMemory;
    // For such a source the media's file id holds the cookie to look for, so it must be read
    // before PointAtExternalMedia overwrites it.
    const SeExternalSourceInfo* info = FindExternalSource(*externals, clone->GetSrcTypeInfo().mediaInfo.uFileID);
    if (!info) {
        SeDelete(g_DefaultPoolId, clone);
        return SE_Fail;
    }
    PointAtExternalMedia(*clone, *info);
    io_source = clone;
    return SE_Success;
}

// SE_PartialSuccess means that the play was turned down by a limit or by its count, and other
// results than SE_Success that something failed. Both limits are tested before the count is taken,
// so a refusal there has nothing to give back.
SERESULT CSeURenderer::Play(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params)
{
    TracePlay(sound, params);
    PriorityInfoCurrent priorityInfo = {};
    const float maxRadius = _CalcInitialPriority(priorityInfo, sound, params.pGameObj);
    const float priority = priorityInfo.currentPriority.priority;
    if (!ValidateMemoryLimit(priority))
        return SE_PartialSuccess;

    bool mustBeVirtual = false;
    if (IsOverGlobalLimit(1)) {
        CSeParameterNodeBase* kicked = nullptr;
        const SERESULT kick = Kick(priority, nullptr, 0, true, true, kicked, KickFrom_OverGlobalLimit);
        if (kick == SE_Fail)
            return SE_PartialSuccess;
        // A request that outranks no voice is not lost yet: it may still start if its sound
        // accepts being virtual.
        mustBeVirtual = kick == SE_MustBeVirtualized;
    }

    CounterParameters counter{priority, params.pGameObj, nullptr, nullptr, kRendererForwardToBus, 0, false, true};
    // From here until a voice exists, every early return must give the count back, even when
    // IncrementPlayCount itself reported the refusal.
    const SERESULT count = sound->IncrementPlayCount(counter);
    if (count == SE_MustBeVirtualized || mustBeVirtual) {
        // The play has no physical place, so it goes on only if the sound's behavior is something
        // other than KillVoice.
        SeVirtualQueueBehavior queue;
        if (!GetVirtualBehaviorAction(sound->GetVirtualBehavior(queue))) {
            GiveCountBack(sound, params.pGameObj);
            return SE_PartialSuccess;
        }
    } else if (count != SE_Success) {
        GiveCountBack(sound, params.pGameObj);
        return SE_PartialSuccess;
    }

    CSeSource* playSource = source;
    if ((source->GetPluginID() >> kPluginTypeShift) == kExternalSourcePluginType) {
        const SERESULT resolved = ResolveExternalSource(playSource, params);
        if (resolved != SE_Success) {
            GiveCountBack(sound, params.pGameObj);
            return resolved;
        }
    }

    // Without an instigator the sound creates the voice itself. The limiter pointers in counter
    // started as null, so what is passed on is what IncrementPlayCount left there.
    CSePBIAware* instigator = params.pInstigator ? params.pInstigator : static_cast<CSePBIAware*>(sound);
    CSePBI* pbi =
        instigator->CreatePBI(sound, playSource, params, priorityInfo, counter.pAMLimiter, counter.pBusLimiter);
    if (!pbi) {
        GiveCountBack(sound, params.pGameObj);
        // Only a clone made above is freed; the source passed in is not this method's to delete.
        if (playSource != source)
            SeDelete(g_DefaultPoolId, playSource);
        return SE_Fail;
    }

    SePathInfo noPath = {nullptr, 0};
    // A plain play, or one without continuous parameters, gets an empty path instead of a null
    // pointer.
    SePathInfo* pathInfo = params.eType == SePBIType_Plain || !params.pContinuousParams
                               ? &noPath
                               : params.pContinuousParams->pPathInfo;
    if (pbi->Init(pathInfo) != SE_Success) {
        pbi->Term(true);
        SeDelete(g_DefaultPoolId, pbi);
        return SE_Fail;
    }

    pbi->m_fMaxDistance = maxRadius;
    pbi->m_iFrameOffset = static_cast<int32_t>(params.uFrameOffset);
    // Once listed, the voice can be found by commands and by Kick, and it is freed by ProcessNotif
    // or Term.
    m_listCtxs.AddLast(pbi);
    pbi->_InitPlay();
    TransParams trans = params.pTransitionParameters ? *params.pTransitionParameters : kNoTransition;
    pbi->_Play(trans, params.ePlaybackState == SePlaybackState_Paused, false);
    return SE_Success;
}

SERESULT CSeURenderer::Stop(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                            SePlayingID playingID)
{
    return ProcessCommand(ActionParamType_Stop, sound, gameObj, playingID, trans, false);
}

SERESULT CSeURenderer::Pause(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                             SePlayingID playingID)
{
    return ProcessCommand(ActionParamType_Pause, sound, gameObj, playingID, trans, false);
}

SERESULT CSeURenderer::Resume(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                              bool in_bIsMasterResume, SePlayingID playingID)
{
    return ProcessCommand(ActionParamType_Resume, sound, gameObj, playingID, trans, in_bIsMasterResume);
}

SERESULT CSeURenderer::ProcessCommand(ActionParamType type, CSeSoundBase* sound, CSeRegisteredObj* gameObj,
                                      SePlayingID playingID, const TransParams& trans, bool in_bIsMasterResume)
{
    // Other commands are ignored with success. The test must come before the trace, because the
    // table of names ends with resume.
    if (type > ActionParamType_Resume)
        return SE_Success;
    SeCallTrace::Record("node=%u %s obj=%u pid=%u ms=%d curve=%u%s", sound->ID(), kCommandNames[type], IdOf(gameObj),
                           playingID, trans.TransitionTime, trans.eFadeCurve,
                           in_bIsMasterResume ? " master-resume" : "");
    for (CSePBI* pbi = m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
        // A null gameObj and a playingID of 0 each match everything, so with both the command
        // reaches every voice of the sound.
        if (pbi->m_pSound != sound || (gameObj && pbi->m_pGameObj != gameObj) ||
            (playingID != 0 && pbi->m_UserParams.PlayingID != playingID))
            continue;
        // Each voice gets its own copy, so a change made to it for one voice cannot reach the
        // next.
        TransParams params = trans;
        switch (type) {
        case ActionParamType_Stop:
            pbi->_Stop(params, true);
            break;
        case ActionParamType_Pause:
            pbi->_Pause(params);
            break;
        case ActionParamType_Resume:
            pbi->_Resume(params, in_bIsMasterResume);
            break;
        default:
            break;
        }
    }
    return SE_Success;
}

// Looks for the weakest voice that a request of in_fPriority may displace. Without one, the result
// is SE_MustBeVirtualized if virtual behavior is in use and SE_Fail if not, and out_pKicked stays
// as it was.
SERESULT CSeURenderer::Kick(float in_fPriority, CSeRegisteredObj* gameObj, SeUniqueID in_NodeID, bool in_bKickNewest,
                            bool in_bUseVirtualBehavior, CSeParameterNodeBase*& out_pKicked, KickFrom from)
{
    SeCallTrace::Record("kick priority=%g obj=%d node=%u newest=%d virtual=%d from=%u", in_fPriority,
                           gameObj ? static_cast<int>(gameObj->ID()) : -1, in_NodeID, in_bKickNewest,
                           in_bUseVirtualBehavior, from);
    CSePBI* victim = nullptr;
    float lowest = kAbovePriorities;
    SeBelowThresholdBehavior victimBehavior = SeBelowThresholdBehavior_ContinueToPlay;
    for (CSePBI* pbi = m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
        // Voices already kicked, virtual or being forced to it are no candidates, since ending
        // them would gain no physical place.
        if ((gameObj && pbi->m_pGameObj != gameObj) || pbi->m_bWasKicked || pbi->m_bIsVirtual ||
            pbi->m_bIsForcedToVirtualize || !pbi->IsInstanceCountCompatible(in_NodeID))
            continue;
        const float priority = pbi->m_PriorityInfoCurrent.currentPriority.priority;
        // The list runs from oldest to newest, so on a tie the later voice replaces the earlier
        // one only when the newest is to go. With priorities 50, 30 and 30 the third voice is
        // chosen then, and otherwise the second.
        if (priority > lowest || (priority == lowest && !in_bKickNewest))
            continue;
        SeVirtualQueueBehavior queue;
        const SeBelowThresholdBehavior behavior = pbi->GetVirtualBehavior(queue);
        // Voices that continue to play below the threshold are spared only when virtual behavior
        // is in use; the memory limit, which passes false, can take them too.
        if (in_bUseVirtualBehavior && behavior == SeBelowThresholdBehavior_ContinueToPlay)
            continue;
        victim = pbi;
        lowest = priority;
        victimBehavior = behavior;
    }
    // A weaker request never displaces a voice. On a tie with in_bKickNewest the request itself
    // counts as the newest, so it loses.
    if (!victim || in_fPriority < lowest || (in_fPriority == lowest && in_bKickNewest))
        return in_bUseVirtualBehavior ? SE_MustBeVirtualized : SE_Fail;
    out_pKicked = victim->m_pSound;
    // With virtual behavior in use, a victim whose behavior is not KillVoice is only reported
    // through out_pKicked and is not kicked here, yet the result is still SE_Success.
    if (!in_bUseVirtualBehavior || victimBehavior == SeBelowThresholdBehavior_KillVoice)
        victim->Kick(from);
    return SE_Success;
}

bool CSeURenderer::ValidateMemoryLimit(float priority)
{
    if (!IsPoolOverThreshold(g_DefaultPoolId, SE::SoundEngine::g_settings.fDefaultPoolRatioThreshold) &&
        !IsPoolOverThreshold(g_LEngineDefaultPoolId, g_PDSettings.fLEngineDefaultPoolRatioThreshold))
        return true;
    CSeParameterNodeBase* kicked = nullptr;
    // Passing false for virtual behavior means the victim really is kicked, since making it
    // virtual is no option here. One victim is enough to let the request through; the pools are
    // not measured again.
    return Kick(priority, nullptr, 0, true, false, kicked, KickFrom_OverMemoryLimit) == SE_Success;
}

SERESULT CSeURenderer::ValidateLimits(float priority, SeMonitorData::NotificationReason& out_reason)
{
    if (!ValidateMemoryLimit(priority)) {
        out_reason = SeMonitorData::NotificationReason_PlayFailedMemoryThreshold;
        return SE_Fail;
    }
    // Set before the result is known, so out_reason has a meaning only when the result is not
    // SE_Success.
    out_reason = SeMonitorData::NotificationReason_PlayFailedGlobalLimit;
    if (!IsOverGlobalLimit(1))
        return SE_Success;
    CSeParameterNodeBase* kicked = nullptr;
    return Kick(priority, nullptr, 0, true, true, kicked, KickFrom_OverGlobalLimit);
}

bool CSeURenderer::GetVirtualBehaviorAction(SeBelowThresholdBehavior behavior)
{
    return behavior != SeBelowThresholdBehavior_KillVoice;
}

void CSeURenderer::DecrementVirtualCount(bool in_bAllowKick)
{
    BU_ASSERT(m_uNumVirtualizedSounds > 0, "virtual voice count below zero");
    --m_uNumVirtualizedSounds;
    // The voice left the virtual ones with the decrement above and already counts as physical,
    // hence extra 0. If that breaks the limit, another voice must make room.
    if (!in_bAllowKick || !IsOverGlobalLimit(0))
        return;
    CSeParameterNodeBase* kicked = nullptr;
    Kick(kAbovePriorities, nullptr, 0, true, true, kicked, KickFrom_OverGlobalLimit);
}

void CSeURenderer::EnqueueContext(CSePBI* pbi)
{
    m_listCtxs.AddLast(pbi);
}

void CSeURenderer::EnqueueContextNotif(CSePBI* pbi, SeCtxState state, SeCtxDestroyReason reason, float length)
{
    const ContextNotif notif{pbi, state, reason, length};
    if (m_CtxNotifQueue.AddLast(notif))
        return;
    // The flush gives the preallocated entries back to the free list.
    PerformContextNotif();
    if (m_CtxNotifQueue.AddLast(notif))
        return;
    // Not even the preallocated block exists: handled on the spot.
    ProcessNotif(notif);
}

void CSeURenderer::ProcessNotif(const ContextNotif& notif)
{
    CSePBI* pbi = notif.pPBI;
    // The voice handles its own notice first, because the steps below may free it.
    pbi->ProcessContextNotif(notif.state, notif.DestroyReason, notif.fEstimatedLength);
    if (notif.state != CtxStateToDestroy)
        return;
    // Only the instances the renderer holds are its to end.
    if (!m_listCtxs.Remove(pbi))
        return;
    // Traced while the voice still exists; its commands are then taken from the lower engine
    // before it is terminated and freed.
    SeCallTrace::Record("pbi node=0x%x pid=%u end", pbi->GetSoundID(), pbi->m_UserParams.PlayingID);
    CSeLEngineCmds::DequeuePBI(pbi);
    pbi->Term(false);
    SeDelete(g_DefaultPoolId, pbi);
}

void CSeURenderer::PerformContextNotif()
{
    SeCallTrace::RecordFrameStep("notifications");
    while (!m_CtxNotifQueue.IsEmpty()) {
        // The entry is copied and removed before it is handled. Handling it may queue further
        // notices or, with a full queue, enter this loop again, and neither may meet the same
        // entry twice. The loop also drains what was added meanwhile.
        const ContextNotif notif = m_CtxNotifQueue.First();
        m_CtxNotifQueue.RemoveFirst();
        ProcessNotif(notif);
    }
}

void CSeURenderer::ProcessLimiters()
{
    SeCallTrace::RecordFrameStep("limiters");
    for (CSePBI* pbi = m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
        // Keeps the last pass's decision for comparison and clears the current one before any
        // limiter runs, so a voice stays forced only if it is forced again.
        pbi->m_bWasForcedToVirtualize = pbi->m_bIsForcedToVirtualize;
        pbi->m_bIsForcedToVirtualize = false;
    }
    m_GlobalLimiter.UpdateFlags();
    for (CSeLimiter* limiter = m_BusLimiters.First(); limiter;) {
        // The successor is read first, so a limiter may leave the list during its own update
        // without breaking the walk.
        CSeLimiter* next = limiter->pNextLightItem;
        limiter->UpdateFlags();
        limiter = next;
    }
    for (CSeLimiter* limiter = m_AMLimiters.First(); limiter;) {
        CSeLimiter* next = limiter->pNextLightItem;
        limiter->UpdateFlags();
        limiter = next;
    }
}

// Fills io_list with one entry per game object that has a voice, holding the largest radius among
// its voices. A small hash table finds the object's entry without a search through all of them;
// voices without an object are left out.
SERESULT CSeURenderer::GetMaxRadius(SeGameObjDstArray& io_list)
{
    RadiusEntry* buckets[kRadiusBuckets] = {};
    uint32_t numObjects = 0;
    for (const CSePBI* pbi = m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
        if (!pbi->m_pGameObj)
            continue;
        const SeGameObjectID id = pbi->m_pGameObj->ID();
        // Ids that share a bucket are chained: 5 and 36 both fall into bucket 5, so the id itself
        // is compared along the chain.
        RadiusEntry*& head = buckets[id % kRadiusBuckets];
        RadiusEntry* entry = head;
        while (entry && entry->dst.m_gameObjID != id)
            entry = entry->pNext;
        if (entry) {
            entry->dst.m_dst = std::max(entry->dst.m_dst, pbi->m_fMaxDistance);
            continue;
        }
        entry = SeNew<RadiusEntry>(g_DefaultPoolId, RadiusEntry{head, {id, pbi->m_fMaxDistance}});
        if (!entry) {
            // At this point io_list still has its old content; after the Reserve below fails it is
            // empty.
            FreeRadiusTable(buckets);
            return SE_InsufficientMemory;
        }
        // The new entry already points to the former head, so the rest of the chain is kept.
        head = entry;
        ++numObjects;
    }
    io_list.Term();
    if (!io_list.Reserve(numObjects)) {
        FreeRadiusTable(buckets);
        return SE_InsufficientMemory;
    }
    // The result follows the order of the buckets, not that of the voices.
    for (const RadiusEntry* head : buckets) {
        for (const RadiusEntry* entry = head; entry; entry = entry->pNext)
            io_list.AddLast(entry->dst);
    }
    FreeRadiusTable(buckets);
    return SE_Success;
}

float CSeURenderer::GetMinDistance(const SeSoundPositionRef& posRef)
{
    // Each bit of the mask stands for one listener: a mask of 5 means listeners 0 and 2.
    if (posRef.m_uListenerMask == 0)
        return kNoListenerDistance;
    float best = kNoListenerDistance;
    for (uint32_t l = 0; l < SE_NUM_LISTENERS; ++l) {
        if (!(posRef.m_uListenerMask & (1u << l)))
            continue;
        // The position is tied to this listener, so the distance is 0 and no other listener can be
        // closer.
        if (posRef.m_iListenerIdx == static_cast<int32_t>(l))
            return 0.0f;
        const ListenerData& listener = CSeListener::m_listeners[l];
        // An object without positions is measured once, from the default position.
        const uint32_t count = posRef.m_uNumPos > 0 ? posRef.m_uNumPos : 1;
        for (uint32_t p = 0; p < count; ++p) {
            const SeSoundPosition& position = posRef.m_uNumPos > 0 ? posRef.m_aPos[p] : g_DefaultSoundPosition;
            // Distances are taken in the listener's scale: 200 units at a factor of 2 count as
            // 100.
            const float distance =
                SeMath::Distance(listener.Listener.Pos.Position, position.Position) / listener.fScalingFactor;
            best = std::min(best, distance);
        }
    }
    return best;
}

void CSeURenderer::StopAllPBIs(const CSeUsageSlot* slot)
{
    SeCallTrace::Record("stop-pbis bank=%u", slot->m_BankID);
    for (CSePBI* pbi = m_listCtxs.First(); pbi; pbi = pbi->pNextItem) {
        if (!pbi->IsUsingThisSlot(slot))
            continue;
        pbi->_Stop(SePBIStopMode_Normal, false, false);
        // Actions still pending for the same sound are stopped along with its voice.
        g_pAudioMgr->StopPendingAction(pbi->GetSoundID(), nullptr, 0);
    }
}

void CSeURenderer::ResetAllEffectsUsingThisMedia(const uint8_t* data)
{
    // Voices carry no effect of their own: the environmental buses' effects
    // are the running ones.
    SeCallTrace::Record("reset-effects data=%d", data != nullptr);
    // The lock is held for the whole loop, so no other holder of g_csMain can change the buses
    // between two of them.
    BUScopedLock<CSeLock> main(g_csMain);
    for (uint32_t i = 0; i < SE_NUM_AUX_BUSES; ++i) {
        // A slot without a bus is skipped.
        if (CSeVPLMixBusNode* bus = CSeLEngine::EnvBus(i))
            bus->ResetFxUsingMedia(data);
    }
}
