/*
 * Keeps two static linked lists, one of top-level music contexts and one of clip instances.
 * AddChild gives a context its sequencer and links it, Execute runs the linked sequencers for a
 * frame, and RemoveChild unlinks the context and destroys its sequencer. Stop, pause, resume and
 * seek calls are traced and then go through ForEachMatching to the contexts that fit. Play creates
 * and links a clip instance, which lives until EndInstance, called directly or through
 * EndStoppedInstances, deletes it.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicRendererStandIn.h"

#include <cinttypes>

#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeTraceStandIn.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"
#include "SoundEngine/SeMusicEngine/CSeMusicPBIStandIn.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace {

// A null game object stands for all of them, so the trace prints SE_ALL_GAME_OBJECTS in its place.
unsigned ObjectID(const CSeRegisteredObj* gameObj)
{
    return gameObj ? gameObj->ID() : SE_ALL_GAME_OBJECTS;
}

// A top-level context of the node, for the game object (any when null) and
// the playing id (any when 0).
bool Matches(CSeMatrixAwareCtx* context, const CSeMusicNode* node, const CSeRegisteredObj* gameObj,
             SePlayingID playingID)
{
    // The sequencer is tested here because the two checks below read through it; a context without
    // one matches nothing.
    if (context->Node() != node || !context->m_pSequencer)
        return false;
    if (gameObj && context->m_pSequencer->GameObj() != gameObj)
        return false;
    return playingID == 0 || context->m_pSequencer->GetUserParams().PlayingID == playingID;
}

} // namespace

SERESULT CSeMusicRendererStandIn::AddChild(CSeMatrixAwareCtx* context, const UserParams& userParams,
                                           CSeRegisteredObj* gameObj)
{
    // The context is linked only once its sequencer exists, because Execute calls m_pSequencer
    // without a null test. A failed allocation leaves the list as it was.
    context->m_pSequencer = SeNew<CSeMatrixSequencer>(g_DefaultPoolId, context, userParams, gameObj);
    if (!context->m_pSequencer)
        return SE_InsufficientMemory;
    // Linking at the head keeps the newest context first, and a context added while Execute or
    // ForEachMatching walks the list is not visited in that pass.
    context->pNextTopLevelSibling = s_listTopLevel;
    s_listTopLevel = context;
    return SE_Success;
}

void CSeMusicRendererStandIn::RemoveChild(CSeMatrixAwareCtx* context)
{
    // link points at the pointer that leads to the current entry, at first the head and later a
    // pNextTopLevelSibling, so removing the first context needs no special case. A context that is
    // not in the list changes nothing.
    for (CSeMatrixAwareCtx** link = &s_listTopLevel; *link; link = &(*link)->pNextTopLevelSibling) {
        if (*link != context)
            continue;
        *link = context->pNextTopLevelSibling;
        // The context is already off the list while its sequencer is destroyed, so a walk during
        // that time cannot reach it. The context object itself is not deleted here.
        SeDelete(g_DefaultPoolId, context->m_pSequencer);
        context->m_pSequencer = nullptr;
        return;
    }
}

void CSeMusicRendererStandIn::Execute(uint32_t numSamples)
{
    // The sibling is read before the frame, which may end the tree.
    for (CSeMatrixAwareCtx* context = s_listTopLevel; context;) {
        CSeMatrixAwareCtx* next = context->pNextTopLevelSibling;
        context->m_pSequencer->Execute(numSamples);
        context = next;
    }
}

uint32_t CSeMusicRendererStandIn::NumTopLevel()
{
    uint32_t count = 0;
    for (CSeMatrixAwareCtx* context = s_listTopLevel; context; context = context->pNextTopLevelSibling)
        ++count;
    return count;
}

template <class F>
void CSeMusicRendererStandIn::ForEachMatching(const CSeMusicNode* node, const CSeRegisteredObj* gameObj,
                                              SePlayingID playingID, F&& apply)
{
    // The next context is read first: a stop may end the current one.
    for (CSeMatrixAwareCtx* context = s_listTopLevel; context;) {
        CSeMatrixAwareCtx* next = context->pNextTopLevelSibling;
        if (Matches(context, node, gameObj, playingID))
            apply(context);
        context = next;
    }
}

void CSeMusicRendererStandIn::Stop(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans,
                                   SePlayingID playingID)
{
    // Recorded before the matching, so a stop that finds no context still shows in the trace.
    // Pause, resume and the seeks follow the same order.
    SeTraceStandIn::Record("music stop node=0x%x obj=%u ms=%d curve=%u playing=%u", node->ID(), ObjectID(gameObj),
                           trans.TransitionTime, trans.eFadeCurve, playingID);
    ForEachMatching(node, gameObj, playingID,
                    [&](CSeMatrixAwareCtx* context) { context->_Stop(trans, CSeMusicCtx::kWholeFrame); });
}

void CSeMusicRendererStandIn::Pause(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans,
                                    SePlayingID playingID)
{
    SeTraceStandIn::Record("music pause node=0x%x obj=%u ms=%d curve=%u playing=%u", node->ID(), ObjectID(gameObj),
                           trans.TransitionTime, trans.eFadeCurve, playingID);
    ForEachMatching(node, gameObj, playingID, [&](CSeMatrixAwareCtx* context) { context->_Pause(trans); });
}

void CSeMusicRendererStandIn::Resume(CSeMusicNode* node, CSeRegisteredObj* gameObj, TransParams& trans,
                                     bool isMasterResume, SePlayingID playingID)
{
    SeTraceStandIn::Record("music resume node=0x%x obj=%u ms=%d curve=%u master=%d playing=%u", node->ID(),
                           ObjectID(gameObj), trans.TransitionTime, trans.eFadeCurve, isMasterResume, playingID);
    ForEachMatching(node, gameObj, playingID,
                    [&](CSeMatrixAwareCtx* context) { context->_Resume(trans, isMasterResume); });
}

void CSeMusicRendererStandIn::SeekTimeAbsolute(CSeMusicNode* node, CSeRegisteredObj* gameObj, SeTimeMs& position,
                                               bool snapToCue)
{
    SeTraceStandIn::Record("music seek node=0x%x obj=%u ms=%d snap=%d", node->ID(), ObjectID(gameObj), position,
                           snapToCue);
    // Playing id 0 lets the seek reach the node's contexts under any playing id; the game object
    // still narrows the choice.
    ForEachMatching(node, gameObj, 0, [&](CSeMatrixAwareCtx* context) {
        // A fresh copy for each context, so a value changed by one seek reaches neither the next
        // context nor the caller.
        SeTimeMs copy = position;
        if (context->SeekTimeAbsolute(copy, snapToCue) == SE_Success)
            g_pPlayingMgr->NotifyMusicPlayStarted(context->m_pSequencer->GetUserParams().PlayingID);
    });
}

void CSeMusicRendererStandIn::SeekPercent(CSeMusicNode* node, CSeRegisteredObj* gameObj, float& percent, bool snapToCue)
{
    SeTraceStandIn::Record("music seek node=0x%x obj=%u percent=%.3f snap=%d", node->ID(), ObjectID(gameObj),
                           static_cast<double>(percent), snapToCue);
    // Works like SeekTimeAbsolute: playing id 0, a copy per context, and a notification only after
    // SE_Success.
    ForEachMatching(node, gameObj, 0, [&](CSeMatrixAwareCtx* context) {
        float copy = percent;
        if (context->SeekPercent(copy, snapToCue) == SE_Success)
            g_pPlayingMgr->NotifyMusicPlayStarted(context->m_pSequencer->GetUserParams().PlayingID);
    });
}

void CSeMusicRendererStandIn::PerformDelayedStateChange(void* cookie)
{
    // The cookie is printed as a number and not dereferenced, and no state changes here.
    SeTraceStandIn::Record("music state perform cookie=%" PRIuPTR, reinterpret_cast<uintptr_t>(cookie));
}

void CSeMusicRendererStandIn::RescheduleDelayedStateChange(void* cookie)
{
    SeTraceStandIn::Record("music state reschedule cookie=%" PRIuPTR, reinterpret_cast<uintptr_t>(cookie));
}

SERESULT CSeMusicRendererStandIn::Play(CSeMusicCtx* io_pParentCtx, CSeSoundBase* in_pSound, CSeSource*,
                                       CSeRegisteredObj*, TransParams&, UserParams&, const SeTrackSrc* in_pSrcInfo,
                                       uint32_t in_uSourceOffset, uint32_t in_uFrameOffset,
                                       CSeMusicPBIStandIn*& out_pPBI)
{
    // Cleared first, so a caller finds null after each of the failing returns below.
    out_pPBI = nullptr;
    if (!in_pSound)
        return SE_InvalidParameter;
    if (m_bFailPlay)
        return SE_Fail;
    // The cast is unchecked, so io_pParentCtx must really be a segment context. in_pSrcInfo must
    // not be null, as its srcID is read for the trace.
    auto* pbi = SeNew<CSeMusicPBIStandIn>(g_DefaultPoolId, static_cast<CSeSegmentCtx*>(io_pParentCtx), in_pSrcInfo,
                                          in_uSourceOffset, in_uFrameOffset);
    if (!pbi)
        return SE_Fail;
    // Init runs before the instance is linked, so a walk over Instances() does not meet it half
    // set up.
    pbi->Init();
    pbi->pNextInstance = s_listInstances;
    s_listInstances = pbi;
    SeTraceStandIn::Record("clip play track=0x%x src=0x%x srcoff=%u frame=%u", in_pSound->ID(), in_pSrcInfo->srcID,
                           in_uSourceOffset, in_uFrameOffset);
    // The caller's pointer goes stale as soon as EndInstance deletes the instance; the list is
    // what keeps track of it.
    out_pPBI = pbi;
    return SE_Success;
}

void CSeMusicRendererStandIn::EndInstance(CSeMusicPBIStandIn* pbi)
{
    // Unlinks the instance first, then terminates and deletes it, so Term already runs with the
    // instance off the list. A pointer that is not in the list is ignored.
    for (CSeMusicPBIStandIn** link = &s_listInstances; *link; link = &(*link)->pNextInstance) {
        if (*link != pbi)
            continue;
        *link = pbi->pNextInstance;
        pbi->Term();
        SeDelete(g_DefaultPoolId, pbi);
        return;
    }
}

void CSeMusicRendererStandIn::EndStoppedInstances()
{
    // EndInstance frees the current entry, so its successor has to be read beforehand.
    for (CSeMusicPBIStandIn* pbi = s_listInstances; pbi;) {
        CSeMusicPBIStandIn* next = pbi->pNextInstance;
        if (pbi->m_bStopping)
            EndInstance(pbi);
        pbi = next;
    }
}
