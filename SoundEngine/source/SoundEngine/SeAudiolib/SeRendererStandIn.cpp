/*
 * Takes the renderer's place with scripted behaviour: calls are written to a trace and answered
 * with preset results, while a play creates a real instance that lives a set number of audio
 * frames. Play looks up that number, and StartInstance counts, builds and links the instance into
 * spLive. PerformContextNotif is the frame step: it drains the queued notifications, then ages the
 * list and ends what has run out. Script, queue and list are plain globals without a lock, so
 * calls must not overlap between threads. Term clears the scripted results and frame counts, and
 * frees the instances before the hierarchy they play.
 */
#include "SoundEngine/SeAudiolib/SeRendererStandIn.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeListener.h"
#include "SoundEngine/SeAudiolib/SeMath.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSePBI.h"
#include "SoundEngine/SeAudiolib/CSePositionRepository.h"
#include "SoundEngine/SeAudiolib/CSeSpeakerPan.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/SeHierarchyStandIn.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"

namespace {

// Radius that GetMaxRadius reports for every object. Term does not reset it, so it carries over
// until SetMaxRadius is called again.
float sfMaxRadius = 0.0f;

// Audio frames the instances of a sound live, as a test scripted them.
struct ScriptedFrames {
    SeUniqueID soundID;
    uint32_t frames;
};
constexpr uint32_t kMaxScriptedSounds = 16;
constexpr uint32_t kDefaultInstanceFrames = 1;
// Only the first suNumScripted entries count; Term empties the table by zeroing that number.
ScriptedFrames saScripted[kMaxScriptedSounds] = {};
uint32_t suNumScripted = 0;

// A sound without a script lives one frame. A scripted 0 is returned as it is, and Play takes it
// to mean that no instance is created.
uint32_t InstanceFrames(SeUniqueID soundID)
{
    for (uint32_t i = 0; i < suNumScripted; ++i) {
        if (saScripted[i].soundID == soundID)
            return saScripted[i].frames;
    }
    return kDefaultInstanceFrames;
}

// Instances a play created, with the audio frames each has left.
struct LiveInstance {
    CSePBI* pbi;
    uint32_t framesLeft;
    LiveInstance* next;
};
// Singly linked, newest first. The list owns both the node and its instance; EndInstance frees the
// two together.
LiveInstance* spLive = nullptr;

// The context notifications waiting, oldest first.
struct ContextNotif {
    CSePBI* pPBI;
    SeCtxState state;
    SeCtxDestroyReason DestroyReason;
    float fEstimatedLength;
};
constexpr uint32_t kNumContextNotifs = 64;
// Kept packed with the oldest at index 0, so taking one shifts the rest down.
ContextNotif saNotifs[kNumContextNotifs] = {};
uint32_t suNumNotifs = 0;

// Distance of a position no listener hears.
constexpr float kNoListenerDistance = 1e10f;

// An instance reached its end: it leaves the list and is terminated.
void EndInstance(LiveInstance** link)
{
    // The argument is the address of the pointer that leads to the node, so the head and a middle
    // node are unlinked alike. The node leaves the list before Term runs, and pbi is read out
    // before the node is freed.
    LiveInstance* live = *link;
    *link = live->next;
    CSePBI* pbi = live->pbi;
    SeDelete(g_DefaultPoolId, live);
    pbi->Term(false);
    SeDelete(g_DefaultPoolId, pbi);
}

void EndAllInstances()
{
    // Each call moves spLive on to the next node, so the loop ends when the list is empty.
    while (spLive)
        EndInstance(&spLive);
}

SeGameObjectID IdOf(const CSeRegisteredObj* obj)
{
    // A null object is traced as SE_ALL_GAME_OBJECTS.
    return obj ? obj->ID() : SE_ALL_GAME_OBJECTS;
}

// The scripted answer, then success again.
SERESULT TakeActionResult()
{
    // One-shot: a scripted failure hits just the next stop, pause or resume, and the one after it
    // succeeds.
    const SERESULT result = CSeURendererStandIn::m_eNextActionResult;
    CSeURendererStandIn::m_eNextActionResult = SE_Success;
    return result;
}

// Walks the links instead of the nodes, so removing the head needs no special case. A limiter that
// is not in the list leaves it unchanged.
void Unlink(CSeLimiter*& head, CSeLimiter* limiter)
{
    for (CSeLimiter** link = &head; *link; link = &(*link)->pNextLightItem) {
        if (*link == limiter) {
            *link = limiter->pNextLightItem;
            // Clears the stale link so that the removed limiter no longer points into the list.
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
uint32_t CSeURendererStandIn::m_uNumVirtualizedSounds = 0;
CSeLimiter* CSeURendererStandIn::m_pBusLimiters = nullptr;

// Pushes at the head. The limiter must not be in a list already: pNextLightItem is its only link
// and is shared with the bus list, so adding it twice would cut off the nodes behind it.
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
    m_uNumVirtualizedSounds = 0;
    suNumNotifs = 0;
    return CSeLEngine::Init();
}

void CSeURendererStandIn::Term()
{
    m_eKickResult = SE_Success;
    m_pKickedNode = nullptr;
    m_eNextActionResult = SE_Success;
    suNumScripted = 0;
    CSeLEngine::Term();
    // Queued entries point at instances, so they are dropped before EndAllInstances deletes those.
    // The hierarchy goes after the instances, which were built on its sounds.
    suNumNotifs = 0;
    EndAllInstances();
    CSeParameterNodeStandIn::DestroyAll();
    m_GlobalLimiter.Term();
}

SERESULT CSeURendererStandIn::Kick(float priority, CSeRegisteredObj* gameObj, SeUniqueID nodeID, bool killNewest,
                                   bool useVirtualBehavior, CSeParameterNodeBase*& kickedNode, KickFrom from)
{
    SeTraceStandIn::Record("kick priority=%g obj=%d node=%u newest=%d virtual=%d from=%u", priority,
                           gameObj ? static_cast<int>(gameObj->ID()) : -1, nodeID, killNewest, useVirtualBehavior,
                           from);
    // The preset node and result stay in force for later kicks until they are changed or Term
    // resets them, unlike the one-shot action result.
    kickedNode = m_pKickedNode;
    return m_eKickResult;
}

void CSeURendererStandIn::ProcessLimiters() { SeTraceStandIn::RecordFrameStep("limiters"); }

void CSeURendererStandIn::PerformContextNotif()
{
    SeTraceStandIn::RecordFrameStep("notifications");
    CSeParameterNodeStandIn::ProcessFrame();
    while (suNumNotifs > 0) {
        // Copied and removed before it is handled, so the queue is already consistent if the
        // handler adds another entry. With three waiting, the count drops to 2 and entries 1 and 2
        // move to 0 and 1.
        const ContextNotif notif = saNotifs[0];
        --suNumNotifs;
        for (uint32_t i = 0; i < suNumNotifs; ++i)
            saNotifs[i] = saNotifs[i + 1];
        notif.pPBI->ProcessContextNotif(notif.state, notif.DestroyReason, notif.fEstimatedLength);
        if (notif.state != CtxStateToDestroy)
            continue;
        // The instance is taken out of the command queue while it still exists, because
        // EndInstance deletes it just below.
        CSeLEngineCmds::DequeuePBI(notif.pPBI);
        for (LiveInstance** link = &spLive; *link; link = &(*link)->next) {
            if ((*link)->pbi == notif.pPBI) {
                EndInstance(link);
                break;
            }
        }
    }
    // Takes one frame off each instance left: one with 1 frame ends in this pass, one with 3 in
    // the third. The count must start above zero, as it is unsigned and would wrap; Play filters
    // out 0.
    for (LiveInstance** link = &spLive; *link;) {
        LiveInstance* live = *link;
        if (--live->framesLeft > 0) {
            link = &live->next;
            continue;
        }
        SeTraceStandIn::Record("pbi node=0x%x pid=%u end", live->pbi->GetSoundID(),
                               live->pbi->m_UserParams.PlayingID);
        // The link is not advanced here, because EndInstance has already made it point at the next
        // node.
        EndInstance(link);
    }
}

void CSeURendererStandIn::EnqueueContextNotif(CSePBI* pbi, SeCtxState state, SeCtxDestroyReason reason,
                                              float length)
{
    // At 64 waiting entries the queue is drained to make room. That runs the whole frame step, so
    // live instances lose a frame too.
    if (suNumNotifs == kNumContextNotifs)
        PerformContextNotif();
    saNotifs[suNumNotifs++] = ContextNotif{pbi, state, reason, length};
}

// Copies the instance's waiting entries, oldest first, into two parallel arrays and leaves the
// queue as it is. Both arrays need room for max entries; anything beyond that is not reported.
uint32_t CSeURendererStandIn::QueuedContextNotifs(const CSePBI* pbi, SeCtxState* states, SeCtxDestroyReason* reasons,
                                                 uint32_t max)
{
    uint32_t count = 0;
    for (uint32_t i = 0; i < suNumNotifs && count < max; ++i) {
        if (saNotifs[i].pPBI != pbi)
            continue;
        states[count] = saNotifs[i].state;
        reasons[count++] = saNotifs[i].DestroyReason;
    }
    return count;
}

void CSeURendererStandIn::ForgetContextNotifs(const CSePBI* pbi)
{
    // Compacts in place and keeps the order. The write index never passes the read index, so no
    // entry is overwritten before it is read.
    uint32_t kept = 0;
    for (uint32_t i = 0; i < suNumNotifs; ++i) {
        if (saNotifs[i].pPBI != pbi)
            saNotifs[kept++] = saNotifs[i];
    }
    suNumNotifs = kept;
}

void CSeURendererStandIn::DecrementVirtualCount(bool)
{
    // Checked before the decrement because the counter is unsigned and would wrap from 0 to its
    // largest value.
    BU_ASSERT(m_uNumVirtualizedSounds > 0, "virtual voice count below zero");
    --m_uNumVirtualizedSounds;
}

uint32_t CSeURendererStandIn::NumInstances()
{
    uint32_t count = 0;
    for (const LiveInstance* live = spLive; live; live = live->next)
        ++count;
    return count;
}

// Finds the smallest scaled distance over each pair of a listener in the mask and a position. With
// an empty mask the answer is kNoListenerDistance, which is also the upper limit of the result.
float CSeURendererStandIn::GetMinDistance(const SeSoundPositionRef& posRef)
{
    if (posRef.m_uListenerMask == 0)
        return kNoListenerDistance;
    float best = kNoListenerDistance;
    for (uint32_t l = 0; l < SE_NUM_LISTENERS; ++l) {
        if (!(posRef.m_uListenerMask & (1u << l)))
            continue;
        // A position tied to this very listener is at distance zero, and nothing can be nearer, so
        // the search stops.
        if (posRef.m_iListenerIdx == static_cast<int32_t>(l))
            return 0.0f;
        const ListenerData& listener = CSeListener::m_listeners[l];
        // An emitter without positions still gets one pass, using g_DefaultSoundPosition.
        const uint32_t count = posRef.m_uNumPos > 0 ? posRef.m_uNumPos : 1;
        for (uint32_t p = 0; p < count; ++p) {
            const SeSoundPosition& position = posRef.m_uNumPos > 0 ? posRef.m_aPos[p] : g_DefaultSoundPosition;
            // The listener's factor shrinks or stretches distance: 100 units at a factor of 2
            // count as 50.
            const float distance =
                SeMath::Distance(listener.Listener.Pos.Position, position.Position) / listener.fScalingFactor;
            best = std::min(best, distance);
        }
    }
    return best;
}

void CSeURendererStandIn::StopAllPBIs(CSeUsageSlot* slot)
{
    // Only traced: the instances in spLive keep running.
    SeTraceStandIn::Record("stop-pbis bank=%u", slot->m_BankID);
}

void CSeURendererStandIn::ResetAllEffectsUsingThisMedia(const uint8_t* data)
{
    // Traces whether there is data, not its address, so the line does not change from run to run.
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
    // A sound scripted before is overwritten, so each ID has one entry. Instances already playing
    // keep the frames they started with.
    for (uint32_t i = 0; i < suNumScripted; ++i) {
        if (saScripted[i].soundID == soundID) {
            saScripted[i].frames = frames;
            return;
        }
    }
    BU_ASSERT(suNumScripted < kMaxScriptedSounds, "too many scripted sounds");
    saScripted[suNumScripted++] = {soundID, frames};
}

namespace {

// Counted up the hierarchy, created, initialised and set to play; it
// lives the frames given.
SERESULT StartInstance(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params, uint32_t frames)
{
    const PriorityInfo priority = sound->GetPriority(params.pGameObj);
    CounterParameters counter{};
    counter.fPriority = priority.priority;
    counter.pGameObj = params.pGameObj;
    counter.uiFlagForwardToBus = SE_FORWARD_TO_BUS;
    counter.bAllowKick = true;
    // A refused count is still taken back with the same counter before the play fails.
    if (sound->IncrementPlayCount(counter) != SE_Success) {
        sound->DecrementPlayCount(counter);
        return SE_Fail;
    }
    const PriorityInfoCurrent current{{priority.priority, 0}, priority};
    // The list node is allocated before the instance, so nothing is left to allocate once the
    // instance is set up. Without a node the instance is not created at all.
    auto* live = SeNew<LiveInstance>(g_DefaultPoolId);
    CSePBI* pbi = live ? SeNew<CSePBI>(g_DefaultPoolId, sound, source, params.pGameObj, params.userParams,
                                       params.playHistory, params.sequenceID, current, 0u, counter.pAMLimiter,
                                       counter.pBusLimiter)
                       : nullptr;
    if (!pbi) {
        SeDelete(g_DefaultPoolId, live);
        sound->DecrementPlayCount(counter);
        return SE_Fail;
    }
    // The node is not in spLive yet, so a failed instance is terminated and freed here directly.
    if (pbi->Init(nullptr) != SE_Success) {
        SeDelete(g_DefaultPoolId, live);
        pbi->Term(true);
        SeDelete(g_DefaultPoolId, pbi);
        return SE_Fail;
    }
    pbi->_InitPlay();
    *live = LiveInstance{pbi, frames, spLive};
    // Linked only after every step has succeeded, so the frame step never meets a half-built
    // instance.
    spLive = live;
    return SE_Success;
}

} // namespace

SERESULT CSeURendererStandIn::Play(CSeSoundBase* sound, CSeSource* source, const SePBIParams& params)
{
    // Without transition parameters the trace shows 0 ms and a linear curve.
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
    // Success without an instance: no play count is taken and no notification will follow from
    // this play.
    if (frames == 0)
        return SE_Success;
    return StartInstance(sound, source, params, frames);
}

SERESULT CSeURendererStandIn::Stop(CSeSoundBase* sound, CSeRegisteredObj* gameObj, const TransParams& trans,
                                   SePlayingID playingID)
{
    SeTraceStandIn::Record("node=%u stop obj=%u pid=%u ms=%d curve=%u", sound->ID(), IdOf(gameObj), playingID,
                           trans.TransitionTime, trans.eFadeCurve);
    // The live instances are not touched; the call is traced and the preset result is handed out
    // once. Pause and Resume work the same way.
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
