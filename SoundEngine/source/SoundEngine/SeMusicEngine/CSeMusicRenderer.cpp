/*
 * Keeps the list of top-level music contexts and drives it once per audio frame, starts clips for
 * them, and holds state changes back until a sync point. AddChild gives a context its sequencer
 * and RemoveChild takes it away; between the two, PerformNextFrameBehavior executes the sequencer
 * and ForEachMatching finds the contexts that stop, pause, resume and seek apply to. SetState
 * queues a change and hands the record's address to a sequencer, which later brings it back
 * through PerformDelayedStateChange or RescheduleDelayedStateChange. The shared static lists rely
 * on g_csMain.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/CSeSoundBase.h"
#include "SoundEngine/SeAudiolib/CSeURenderer.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicNode.h"
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "host_runtime.h"

CSeMusicRenderer* CSeMusicRenderer::m_pMusicRenderer = nullptr;
SeMusicSettings CSeMusicRenderer::m_musicSettings = {CSeMusicRenderer::kDefaultStreamingLookAheadRatio};
CSeSegmentInfoRepository CSeMusicRenderer::m_segmentInfoRepository;
SeTopLevelCtxList CSeMusicRenderer::m_listCtx;
CSeMusicRenderer::SePendingStateChanges CSeMusicRenderer::m_queuePendingStateChanges;
nn::os::LightEvent CSeMusicRenderer::m_hTermEvent;

namespace {

// A clip counts up the hierarchy to the first bus, as every sound does.
constexpr uint32_t kMusicForwardToBus = 3;

} // namespace

// Null settings select the default ratio of 1.0. The term event must be initialised before the
// first RemoveChild, which signals it.
SERESULT CSeMusicRenderer::Init(SeMusicSettings* in_pSettings)
{
    m_musicSettings.fStreamingLookAheadRatio =
        in_pSettings ? in_pSettings->fStreamingLookAheadRatio : kDefaultStreamingLookAheadRatio;
    m_hTermEvent.Initialize(false);
    m_queuePendingStateChanges.m_pFirst = nullptr;
    m_queuePendingStateChanges.m_ulNumListItems = 0;
    m_queuePendingStateChanges.m_ulMaxNumListItems = kUnboundedStateChanges;
    return SE_Success;
}

bool CSeMusicRenderer::HasTopLevel()
{
    // The audio thread changes the list under the main lock.
    BUScopedLock<CSeLock> main(g_csMain);
    return m_listCtx.m_ulNumItems > 0;
}

// The caller must not hold g_csMain: the audio thread needs it to remove the contexts, and the
// loop below ends only when the list is empty. For the same reason HasTopLevel takes the lock for
// each look and does not keep it during the sleep.
void CSeMusicRenderer::Destroy()
{
    SE::SoundEngine::StopAll(SE_ALL_GAME_OBJECTS);
    // The stop-all waits in the queue until the game's next render call,
    // which does not come while the engine shuts down: the wait releases
    // the queue itself, slice after slice, until the contexts are gone.
    SE::SoundEngine::RenderAudio();
    // Nothing else moves the audio thread on while the main thread waits here.
    host::MainThreadAudioWait audioWait;
    while (HasTopLevel()) {
        // A signal only skips the sleep. It says that one context went, not that the last did, so
        // the list itself is tested again.
        if (!m_hTermEvent.TryWait())
            nn::os::Thread::Sleep(nn::os::TimeSpan::FromMilliSeconds(kTermWaitSliceMs));
        SE::SoundEngine::RenderAudio();
    }
    // The audio thread may still run its frames.
    BUScopedLock<CSeLock> main(g_csMain);
    m_listCtx = SeTopLevelCtxList{};
    m_segmentInfoRepository.Term();
    while (SeStateChangeItem* item = m_queuePendingStateChanges.m_pFirst) {
        // The head moves on before the free, because the link lies inside the freed item.
        m_queuePendingStateChanges.m_pFirst = item->pNextItem;
        SE::MemoryMgr::Free(g_DefaultPoolId, item);
    }
    m_queuePendingStateChanges.m_ulNumListItems = 0;
    CSeMusicRenderer* renderer = m_pMusicRenderer;
    // Cleared before the delete, so IsRunning is already false while the destructor runs.
    m_pMusicRenderer = nullptr;
    SeDelete(g_DefaultPoolId, renderer);
}

// Passes the clip through the voice limits, then the play count, then the creation of the
// instance, and undoes the steps taken when a later one refuses. out_pPBI is non-null on return
// only with SE_Success.
SERESULT CSeMusicRenderer::Play(CSeMusicCtx* io_pParentCtx, CSeSoundBase* in_pSound, CSeSource* in_pSource,
                                CSeRegisteredObj* in_pGameObj, TransParams& in_transParams, UserParams& in_rUserparams,
                                const SeTrackSrc* in_pSrcInfo, uint32_t in_uSourceOffset, uint32_t in_uFrameOffset,
                                CSeMusicPBI*& out_pPBI)
{
    out_pPBI = nullptr;
    if (!in_pSound)
        return SE_InvalidParameter;
    PriorityInfoCurrent priorityInfo = {};
    const float maxRadius = CSeURenderer::_CalcInitialPriority(priorityInfo, in_pSound, in_pGameObj);
    const float priority = priorityInfo.currentPriority.priority;
    SeMonitorData::NotificationReason reason = SeMonitorData::NotificationReason_None;
    const SERESULT limits = CSeURenderer::ValidateLimits(priority, reason);
    // Nothing has been counted yet, so there is nothing to give back.
    if (limits == SE_Fail)
        return SE_PartialSuccess;

    // The limiter fields start null and are read from this same object when the instance is
    // constructed, so it has to be the one passed to IncrementPlayCount.
    CounterParameters counter{priority, in_pGameObj, nullptr, nullptr, kMusicForwardToBus, 0, false, true};
    const SERESULT count = in_pSound->IncrementPlayCount(counter);
    // Two plain successes create the clip outright. When either check asks for virtualisation, the
    // sound's virtual behaviour decides instead: it may still be created, or be dropped with
    // SE_PartialSuccess.
    bool create = count == SE_Success && limits != SE_MustBeVirtualized;
    if (!create && (count == SE_MustBeVirtualized || limits == SE_MustBeVirtualized)) {
        SeVirtualQueueBehavior queue;
        create = CSeURenderer::GetVirtualBehaviorAction(in_pSound->GetVirtualBehavior(queue));
    }
    CounterParameters giveBack{0.0f, in_pGameObj, nullptr, nullptr, kMusicForwardToBus, 0, false, true};
    if (!create) {
        in_pSound->DecrementPlayCount(giveBack);
        return SE_PartialSuccess;
    }

    const PlayHistory noHistory = {};
    auto* pbi = SeNew<CSeMusicPBI>(g_DefaultPoolId, io_pParentCtx, in_pSound, in_pSource, in_pGameObj, in_rUserparams,
                                   in_pSrcInfo, noHistory, SeUniqueID{0}, priorityInfo, in_uSourceOffset,
                                   counter.pAMLimiter, counter.pBusLimiter);
    // Last place where this function returns the play count itself; once the instance exists, a
    // failure is wound up through its Term.
    if (!pbi) {
        in_pSound->DecrementPlayCount(giveBack);
        return SE_Fail;
    }
    // Set before Init and _Play, so the caller's variable already names the instance while those
    // run.
    out_pPBI = pbi;
    SePathInfo noPath = {nullptr, 0};
    if (pbi->Init(&noPath) != SE_Success) {
        pbi->Term(true);
        SeDelete(g_DefaultPoolId, pbi);
        out_pPBI = nullptr;
        return SE_Fail;
    }
    pbi->m_fMaxDistance = maxRadius;
    // Has to be in place before _InitPlay and _Play start the instance.
    pbi->m_iFrameOffset = static_cast<int32_t>(in_uFrameOffset);
    CSeURenderer::EnqueueContext(pbi);
    pbi->_InitPlay();
    pbi->_Play(in_transParams, false, true);
    SeCallTrace::Record("clip play track=0x%x src=0x%x srcoff=%u frame=%u", in_pSound->ID(), in_pSrcInfo->srcID,
                           in_uSourceOffset, in_uFrameOffset);
    return SE_Success;
}

// Reading the next context early covers the end of the current one only: apply must not end the
// following context, whose pointer is already held. A context without a sequencer is passed over.
template <class F>
void CSeMusicRenderer::ForEachMatching(const CSeMusicNode* node, const CSeRegisteredObj* gameObj, SePlayingID playingID,
                                       F&& apply)
{
    // The next context is read first: a stop may end the current one.
    for (CSeMatrixAwareCtx* context = m_listCtx.m_pFirst; context;) {
        CSeMatrixAwareCtx* next = context->pNextTopLevelSibling;
        CSeMatrixSequencer* sequencer = context->m_pSequencer;
        const bool matches = context->Node() == node && sequencer && (!gameObj || sequencer->GameObj() == gameObj) &&
                             (playingID == 0 || sequencer->GetUserParams().PlayingID == playingID);
        if (matches)
            apply(context);
        context = next;
    }
}

void CSeMusicRenderer::Stop(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, TransParams& in_transParams,
                            SePlayingID in_playingID)
{
    ForEachMatching(in_pNode, in_pGameObj, in_playingID,
                    [&](CSeMatrixAwareCtx* context) { context->_Stop(in_transParams, CSeMusicCtx::kWholeFrame); });
}

void CSeMusicRenderer::Pause(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, TransParams& in_transParams,
                             SePlayingID in_playingID)
{
    ForEachMatching(in_pNode, in_pGameObj, in_playingID,
                    [&](CSeMatrixAwareCtx* context) { context->_Pause(in_transParams); });
}

void CSeMusicRenderer::Resume(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, TransParams& in_transParams,
                              bool in_bMasterResume, SePlayingID in_playingID)
{
    ForEachMatching(in_pNode, in_pGameObj, in_playingID,
                    [&](CSeMatrixAwareCtx* context) { context->_Resume(in_transParams, in_bMasterResume); });
}

// Playing ID 0 is passed on, so the seek reaches each playing of the node on the object. A start
// is notified only where the seek succeeded.
void CSeMusicRenderer::SeekTimeAbsolute(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, SeTimeMs in_iPosition,
                                        bool in_bSnapToCue)
{
    ForEachMatching(in_pNode, in_pGameObj, 0, [&](CSeMatrixAwareCtx* context) {
        // Each context gets a fresh copy, so a change made to it by one seek cannot carry over to
        // the next.
        SeTimeMs position = in_iPosition;
        if (context->SeekTimeAbsolute(position, in_bSnapToCue) == SE_Success)
            g_pPlayingMgr->NotifyMusicPlayStarted(context->m_pSequencer->GetUserParams().PlayingID);
    });
}

void CSeMusicRenderer::SeekPercent(CSeMusicNode* in_pNode, CSeRegisteredObj* in_pGameObj, float in_fPercent,
                                   bool in_bSnapToCue)
{
    ForEachMatching(in_pNode, in_pGameObj, 0, [&](CSeMatrixAwareCtx* context) {
        float percent = in_fPercent;
        if (context->SeekPercent(percent, in_bSnapToCue) == SE_Success)
            g_pPlayingMgr->NotifyMusicPlayStarted(context->m_pSequencer->GetUserParams().PlayingID);
    });
}

// The sequencer and the activity count are obtained before the context is linked, so a failure in
// either leaves the list untouched. Later steps work on a context that is already listed.
SERESULT CSeMusicRenderer::AddChild(CSeMatrixAwareCtx* in_pMusicCtx, UserParams& in_rUserparams,
                                    CSeRegisteredObj* in_pGameObj)
{
    BU_ASSERT(!in_pMusicCtx->m_pSequencer, "a top-level context is added twice");
    auto* sequencer = SeNew<CSeMatrixSequencer>(g_DefaultPoolId, in_pMusicCtx, in_rUserparams, in_pGameObj);
    if (!sequencer)
        return SE_Fail;
    CSeMusicNode* node = in_pMusicCtx->Node();
    if (!node || !node->IncrementActivityCount(kTopLevelActivityFlags)) {
        if (node)
            node->DecrementActivityCount(kTopLevelActivityFlags);
        SeDelete(g_DefaultPoolId, sequencer);
        return SE_Fail;
    }
    // New contexts go in at the front. One added while PerformNextFrameBehavior walks the list
    // lies behind the walk and first runs in the next frame.
    in_pMusicCtx->pNextTopLevelSibling = m_listCtx.m_pFirst;
    m_listCtx.m_pFirst = in_pMusicCtx;
    // The last pointer is set only by the first context of an empty list; later ones go in ahead
    // of it.
    if (!m_listCtx.m_pLast)
        m_listCtx.m_pLast = in_pMusicCtx;
    ++m_listCtx.m_ulNumItems;
    in_pMusicCtx->m_pSequencer = sequencer;

    const SePlayingID playingID = in_rUserparams.PlayingID;
    // Unlike the failures above, this one leaves the context listed, counted and with its
    // sequencer; RemoveChild is what undoes that.
    if (playingID == 0)
        return SE_Fail;
    // SetPBI gets the address of the notification flags, so it must come before the test of them
    // below.
    const SERESULT result = g_pPlayingMgr->SetPBI(playingID, in_pMusicCtx, &in_pMusicCtx->m_uRegisteredNotif);
    // Without a repository entry the flag is dropped, which keeps the frame update and RemoveChild
    // from addressing an entry that was never made.
    if ((in_pMusicCtx->m_uRegisteredNotif & SE_EnableGetMusicPlayPosition) &&
        m_segmentInfoRepository.CreateEntry(playingID) != SE_Success)
        in_pMusicCtx->m_uRegisteredNotif &= ~static_cast<uint32_t>(SE_EnableGetMusicPlayPosition);
    g_pPlayingMgr->NotifyMusicPlayStarted(playingID);
    return result;
}

// Also accepts a context that AddChild refused: one not in the list is simply not unlinked, and
// one without a sequencer has no count or playing ID to give back.
void CSeMusicRenderer::RemoveChild(CSeMatrixAwareCtx* in_pMusicCtx)
{
    CSeMatrixAwareCtx* previous = nullptr;
    // With C, B, A listed, removing A links B to null and makes B the last; removing a sole
    // context leaves both ends null.
    for (CSeMatrixAwareCtx* context = m_listCtx.m_pFirst; context; context = context->pNextTopLevelSibling) {
        if (context != in_pMusicCtx) {
            previous = context;
            continue;
        }
        (previous ? previous->pNextTopLevelSibling : m_listCtx.m_pFirst) = context->pNextTopLevelSibling;
        if (m_listCtx.m_pLast == context)
            m_listCtx.m_pLast = previous;
        BU_ASSERT(m_listCtx.m_ulNumItems > 0, "top-level context count below zero");
        --m_listCtx.m_ulNumItems;
        context->pNextTopLevelSibling = nullptr;
        break;
    }
    if (CSeMatrixSequencer* sequencer = in_pMusicCtx->m_pSequencer) {
        // Copied out first, since the sequencer that owns the user parameters is deleted below.
        const SePlayingID playingID = sequencer->GetUserParams().PlayingID;
        if (playingID != 0) {
            if (in_pMusicCtx->m_uRegisteredNotif & SE_EnableGetMusicPlayPosition)
                m_segmentInfoRepository.RemoveEntry(playingID);
            g_pPlayingMgr->Remove(playingID, in_pMusicCtx);
        }
        // Counted by AddChild with or without a playing id: a context
        // refused for want of one must not leave its node active.
        if (CSeMusicNode* node = in_pMusicCtx->Node())
            node->DecrementActivityCount(kTopLevelActivityFlags);
        in_pMusicCtx->m_pSequencer = nullptr;
        SeDelete(g_DefaultPoolId, sequencer);
    }
    // Signalled after the unlinking and clean-up, so a woken Destroy finds the count already
    // lowered.
    m_hTermEvent.Signal();
}

void CSeMusicRenderer::PerformNextFrameBehavior(bool in_bLastCall)
{
    if (in_bLastCall)
        return;
    // The sibling is read first: the frame may end the context.
    for (CSeMatrixAwareCtx* context = m_listCtx.m_pFirst; context;) {
        CSeMatrixAwareCtx* next = context->pNextTopLevelSibling;
        CSeMatrixSequencer* sequencer = context->m_pSequencer;
        BU_ASSERT(sequencer, "a top-level context runs without its sequencer");
        SeSegmentInfo info = {};
        // The position is published before Execute, so it shows the context as it stood at the
        // start of this frame's step.
        if ((context->m_uRegisteredNotif & SE_EnableGetMusicPlayPosition) &&
            context->GetPlayingSegmentInfo(info) == SE_Success)
            m_segmentInfoRepository.UpdateSegmentInfo(sequencer->GetUserParams().PlayingID, info);
        sequencer->Execute(kFrameSamples);
        context = next;
    }
}

// Delays of 5000 and 3000 choose the second context and return 3000 less one frame. On a tie the
// context met first, the newer one, is kept. With no playing context the result is minus one frame
// and the sync time and look-ahead are left unwritten, so callers preset them.
int64_t CSeMusicRenderer::GetDelayedStateChangeData(SeUniqueID in_stateGroupID, CSeMatrixAwareCtx*& out_pCtx,
                                                    int64_t& out_iSyncTime, uint32_t& out_uSegmentLookAhead)
{
    out_pCtx = nullptr;
    int64_t chosen = 0;
    for (CSeMatrixAwareCtx* context = m_listCtx.m_pFirst; context; context = context->pNextTopLevelSibling) {
        if (context->Status() != SeMusicCtxStatus_Playing || context->IsPaused())
            continue;
        uint32_t lookAhead = 0;
        int64_t syncTime = 0;
        const int64_t delay = context->m_pSequencer->QueryStateChangeDelay(in_stateGroupID, lookAhead, syncTime);
        if (out_pCtx && delay >= chosen)
            continue;
        out_pCtx = context;
        chosen = delay;
        out_iSyncTime = syncTime;
        out_uSegmentLookAhead = lookAhead;
    }
    return chosen - static_cast<int64_t>(kFrameSamples);
}

bool CSeMusicRenderer::SetState(SeUniqueID in_stateGroupID, SeUniqueID in_stateID)
{
    CSeMatrixAwareCtx* context = nullptr;
    int64_t syncTime = 0;
    uint32_t lookAhead = 0;
    // A sync point no more than one frame away gives zero or less, and the change is not held
    // back. A positive result also proves that a context was chosen, since without one the result
    // is negative.
    if (GetDelayedStateChangeData(in_stateGroupID, context, syncTime, lookAhead) <= 0)
        return false;
    BU_ASSERT(context, "a state change delayed without a context to wait for");

    SePendingStateChanges& list = m_queuePendingStateChanges;
    SeStateChangeItem* item = nullptr;
    if (list.m_ulNumListItems < list.m_ulMaxNumListItems)
        item = static_cast<SeStateChangeItem*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeStateChangeItem)));
    if (!item) {
        // Applied now: no older record may overwrite it later.
        MarkGroupPosted(in_stateGroupID);
        return false;
    }
    item->record = SeStateChangeRecord{in_stateGroupID, in_stateID, false, false};
    // Insertion at the head keeps the list newest first, the order MarkOlderPosted depends on.
    item->pNextItem = list.m_pFirst;
    list.m_pFirst = item;
    ++list.m_ulNumListItems;

    if (context->m_pSequencer->ProcessDelayedStateChange(&item->record, lookAhead, syncTime) == SE_Success) {
        // Without this mark the next CleanPendingStateChanges would free the record while the
        // sequencer still holds its address.
        item->record.bIsReferenced = true;
        return true;
    }
    // No sequencer took the record. Moving the head back removes it only as long as nothing was
    // put in front of it during the call above.
    list.m_pFirst = item->pNextItem;
    --list.m_ulNumListItems;
    SE::MemoryMgr::Free(g_DefaultPoolId, item);
    return false;
}

// Compares addresses without reading through the cookie, so an unknown one gives null.
CSeMusicRenderer::SeStateChangeItem* CSeMusicRenderer::FindStateChange(const void* in_pCookie)
{
    for (SeStateChangeItem* item = m_queuePendingStateChanges.m_pFirst; item; item = item->pNextItem) {
        if (&item->record == in_pCookie)
            return item;
    }
    return nullptr;
}

// Everything behind an item in the list is older. With A3, B1, A2, A1 queued, starting from A2
// marks A2 and A1, while A3 still waits for its own sync point and B1 belongs to another group.
void CSeMusicRenderer::MarkOlderPosted(SeStateChangeItem* from)
{
    const SeUniqueID group = from->record.stateGroupID;
    for (SeStateChangeItem* item = from; item; item = item->pNextItem) {
        if (item->record.stateGroupID == group)
            item->record.bWasPosted = true;
    }
}

void CSeMusicRenderer::MarkGroupPosted(SeUniqueID in_stateGroupID)
{
    for (SeStateChangeItem* item = m_queuePendingStateChanges.m_pFirst; item; item = item->pNextItem) {
        if (item->record.stateGroupID == in_stateGroupID)
            item->record.bWasPosted = true;
    }
}

// A record already marked as posted is only released. If A2 reaches its sync point before the
// older A1, A1 is marked then, and its own turn later does not set the group back to the old
// state.
void CSeMusicRenderer::PerformDelayedStateChange(void* in_pCookie)
{
    SeStateChangeItem* item = FindStateChange(in_pCookie);
    BU_ASSERT(item, "a state action holds a state change the renderer does not know");
    if (!item)
        return;
    SeStateChangeRecord& record = item->record;
    record.bIsReferenced = false;
    if (!record.bWasPosted) {
        SE::SoundEngine::SetState(record.stateGroupID, record.stateID, false, true);
        MarkOlderPosted(item);
    }
    // The reference was dropped above, so this frees the record; neither it nor the cookie may be
    // used afterwards.
    CleanPendingStateChanges();
}

// Tries to find the change a new sync point among the contexts playing now. If there is none far
// enough ahead, or the sequencer refuses, the state is set at once rather than lost.
void CSeMusicRenderer::RescheduleDelayedStateChange(void* in_pCookie)
{
    SeStateChangeItem* item = FindStateChange(in_pCookie);
    BU_ASSERT(item, "a state action holds a state change the renderer does not know");
    if (!item)
        return;
    SeStateChangeRecord& record = item->record;
    if (!record.bWasPosted) {
        CSeMatrixAwareCtx* context = nullptr;
        int64_t syncTime = 0;
        uint32_t lookAhead = 0;
        // On success the same cookie passes to the new sequencer and bIsReferenced stays true, so
        // the record must be neither released nor cleaned here.
        if (GetDelayedStateChangeData(record.stateGroupID, context, syncTime, lookAhead) > 0 &&
            context->m_pSequencer->ProcessDelayedStateChange(in_pCookie, lookAhead, syncTime) == SE_Success)
            return;
        SE::SoundEngine::SetState(record.stateGroupID, record.stateID, false, true);
        MarkOlderPosted(item);
    }
    record.bIsReferenced = false;
    CleanPendingStateChanges();
}

void CSeMusicRenderer::CleanPendingStateChanges()
{
    SePendingStateChanges& list = m_queuePendingStateChanges;
    // Walks by the address of the link, so the head and a middle item are removed the same way.
    // After a removal the link stays where it is, because it already points to the following item.
    for (SeStateChangeItem** link = &list.m_pFirst; *link;) {
        SeStateChangeItem* item = *link;
        if (item->record.bIsReferenced) {
            link = &item->pNextItem;
            continue;
        }
        *link = item->pNextItem;
        BU_ASSERT(list.m_ulNumListItems > 0, "pending state change count below zero");
        --list.m_ulNumListItems;
        SE::MemoryMgr::Free(g_DefaultPoolId, item);
    }
}
