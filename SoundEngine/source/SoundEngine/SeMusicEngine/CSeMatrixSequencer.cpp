/*
 * Drives one music tree frame by frame. Execute lets the top-level context process the frame and
 * then moves the clock on; Process runs the stingers and reports callbacks for the windows the
 * frame reaches. A triggered stinger is placed on a sync point and kept twice: as a record in the
 * pending list, which plays it, and as an action on the scheduled item, through which it can be
 * cancelled and rescheduled. Delayed state changes are first queried for a delay, then attached to
 * an item as actions too.
 */
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSeRegisteredObj.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SoundEngine.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace {

bool IsMusicNode(const CSeParameterNodeBase* node)
{
    const uint8_t category = node->NodeCategory();
    return category >= SeNodeCategory_MusicSegment && category <= SeNodeCategory_MusicSwitchCntr;
}

SeAssociatedAction* NewAction(SeAssocActionType type, int64_t relativeTime)
{
    auto* action = static_cast<SeAssociatedAction*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeAssociatedAction)));
    if (!action)
        return nullptr;
    action->iRelativeTime = relativeTime;
    action->eActionType = type;
    action->pStingerRecord = nullptr;
    action->pNextLightItem = nullptr;
    return action;
}

// The item's segment position of a time of the window's top level.
int64_t ItemPosition(const CSeScheduleWindow& window, int64_t time)
{
    return window.Item().CtxTimeToSegmentPosition(time - window.ChainCtxTimeRelativeToLevel(0));
}

bool SegmentPlaying(const CSeScheduleWindow& window)
{
    const CSeSegmentCtx* segment = window.HasItem() ? window.Item().pItem->m_pSegment : nullptr;
    return segment && segment->IsPlaying();
}

} // namespace

CSeMatrixSequencer::CSeMatrixSequencer(CSeMatrixAwareCtx* owner, const UserParams& userParams,
                                       CSeRegisteredObj* gameObj)
    : m_pOwner(owner), m_UserParams(userParams), m_pGameObj(gameObj)
{
    if (m_UserParams.CustomParam.pExternalSrcs)
        m_UserParams.CustomParam.pExternalSrcs->AddRef();
    if (m_pGameObj)
        m_pGameObj->AddRef();
    g_pStateMgr->RegisterTrigger(this, m_pGameObj);
}

CSeMatrixSequencer::~CSeMatrixSequencer()
{
    // Unregistering comes first, so that no trigger reaches the sequencer while its stingers and
    // references are being dropped.
    g_pStateMgr->UnregisterTrigger(this);
    RemoveAllPendingStingers();
    if (m_pGameObj)
        m_pGameObj->Release();
    if (m_UserParams.CustomParam.pExternalSrcs)
        m_UserParams.CustomParam.pExternalSrcs->Release();
}

int64_t CSeMatrixSequencer::CurrentTime() const
{
    // Converts the clock to the owner's time line, which windows and sync times use: at clock
    // 50000 with an owner offset of 2000, the result is 48000.
    return static_cast<int64_t>(m_uTime) - m_pOwner->m_iLocalTime;
}

void CSeMatrixSequencer::Execute(uint32_t in_uNumSamples)
{
    CSeMatrixAwareCtx* owner = m_pOwner;
    owner->AddRef();
    if (owner->IsPlaying() && !owner->IsPaused()) {
        m_uCurTimeWindowSize = in_uNumSamples;
        SeCutoffInfo cutoff{0, false};
        owner->Process(static_cast<int64_t>(m_uTime), in_uNumSamples, cutoff);
        // Moved only after processing, so that the whole frame sees its start time. The clock
        // stands still while the owner is paused or not playing.
        m_uTime += m_uCurTimeWindowSize;
    }
    owner->Release();
}

void CSeMatrixSequencer::Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples)
{
    ProcessStingers(in_iCurrentTime, in_uNumSamples);
    CSeScheduleWindow window(m_pOwner, false);
    // Visits the windows the frame touches. In a window of 1000 samples at position 800, a frame
    // of 512 finds 200 remaining, so the next window is notified too. A window that ends exactly
    // with the frame is the last one visited.
    while (window.HasItem()) {
        window.NotifyMusicCallbacks(in_iCurrentTime, in_uNumSamples, GetMusicSyncFlags(), m_UserParams.PlayingID);
        if (window.m_bIsDurationInfinite)
            return;
        const int64_t position = in_iCurrentTime - window.StartTime();
        const uint64_t remaining =
            position >= static_cast<int64_t>(window.m_uWindowDuration) ? 0 : window.m_uWindowDuration - position;
        if (remaining >= in_uNumSamples)
            return;
        m_pOwner->GetNextScheduleWindow(window, false);
    }
}

void CSeMatrixSequencer::Trigger(SeUniqueID triggerID, CSeRegisteredObj*)
{
    HandleTrigger(triggerID, false);
}

bool CSeMatrixSequencer::MakeStingerContext(const CSeStinger& stinger, CSeMatrixAwareCtx*& outCtx,
                                            int32_t& outLookAhead)
{
    outCtx = nullptr;
    outLookAhead = 0;
    // A stinger without a segment is valid: it succeeds with a null context, so its sync point is
    // still scheduled.
    if (stinger.m_SegmentID == 0)
        return true;
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(stinger.m_SegmentID);
    if (!node)
        return false;
    if (IsMusicNode(node))
        outCtx = static_cast<CSeMusicNode*>(node)->CreateContext(m_pOwner, m_pGameObj, m_UserParams);
    if (outCtx) {
        outCtx->AddRef();
        SeMusicTransDestRule rule = {};
        rule.eEntryType = EntryAtEntryCue;
        rule.bPlayPreEntry = true;
        SeUniqueID selectedCue = 0;
        outLookAhead = outCtx->Prepare(&rule, 0, selectedCue, 0);
    }
    node->Release();
    return outCtx != nullptr;
}

// Searches at most two windows for a sync point: the current one and, if the stinger's segment
// look-ahead is exactly 1, the next. A reschedule skips the current window and tries the next one
// only. Stinger and context are looked up anew for each window, because the next node may have a
// different stinger for the trigger, or none.
void CSeMatrixSequencer::HandleTrigger(SeUniqueID triggerID, bool in_bReschedule)
{
    const int64_t now = CurrentTime();
    CSeScheduleWindow window(m_pOwner, false);
    if (!window.HasItem())
        return;
    bool advanced = false;
    if (in_bReschedule) {
        m_pOwner->GetNextScheduleWindow(window, false);
        advanced = true;
    }
    while (window.HasItem()) {
        CSeMusicNode* parent = nullptr;
        CSeMusicNode* node = window.GetNode(&parent);
        if (!node && !(node = parent))
            return;
        CSeStinger stinger = {};
        {
            CSeMusicNode::CSeStingers stingers;
            node->GetStingers(&stingers);
            const CSeStinger* found = std::find_if(stingers.m_StingerArray.begin(), stingers.m_StingerArray.end(),
                                                   [&](const CSeStinger& s) { return s.m_TriggerID == triggerID; });
            if (found == stingers.m_StingerArray.end())
                return;
            stinger = *found;
        }
        for (const SeStingerRecord* record = m_listPendingStingers; record; record = record->pNextLightItem) {
            // A sync time of 96000 with a don't-repeat time of 48000 blocks the trigger up to and
            // including 144000. A stinger still waiting for its sync point blocks it as well.
            if (record->triggerID == triggerID && record->iSyncTime + record->uDontRepeatTime >= now)
                return;
        }
        CSeMatrixAwareCtx* context = nullptr;
        int32_t lookAhead = 0;
        if (!MakeStingerContext(stinger, context, lookAhead))
            return;
        SeUniqueID filter = stinger.m_uCueFilterHash;
        int64_t syncTime = 0;
        // The stinger starts its look-ahead before the sync point, so the search begins that much
        // later: at 10000 with a look-ahead of 4800, from 14800.
        if (window.FindSyncPoint(now + lookAhead, stinger.m_SyncPlayAt, filter, false, false, syncTime) == SE_Success) {
            ScheduleStingerForPlayback(window, context, &stinger, syncTime, lookAhead, !advanced);
            if (context)
                context->Release();
            return;
        }
        if (context) {
            context->_Cancel();
            context->Release();
        }
        if (window.m_bIsDurationInfinite || stinger.m_numSegmentLookAhead != 1 || advanced)
            return;
        m_pOwner->GetNextScheduleWindow(window, false);
        advanced = true;
    }
}

SERESULT CSeMatrixSequencer::ScheduleStingerForPlayback(const CSeScheduleWindow& window,
                                                        CSeMatrixAwareCtx* in_pStingerCtx, const CSeStinger* stinger,
                                                        int64_t in_iSyncTime, int32_t in_iLookAheadDuration,
                                                        bool in_bScheduledInCurrentSegment)
{
    BU_ASSERT(window.HasItem(), "a stinger scheduled outside any item");
    auto* record = static_cast<SeStingerRecord*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeStingerRecord)));
    SeAssociatedAction* action = NewAction(AssocActionTypeStinger, ItemPosition(window, in_iSyncTime));
    if (!record || !action) {
        SE::MemoryMgr::Free(g_DefaultPoolId, record);
        SE::MemoryMgr::Free(g_DefaultPoolId, action);
        return SE_Fail;
    }
    *record = SeStingerRecord{};
    record->triggerID = stinger->m_TriggerID;
    record->segmentID = stinger->m_SegmentID;
    record->iSyncTime = in_iSyncTime;
    // Clamped before the cast, which would turn a negative value into a huge don't-repeat time.
    record->uDontRepeatTime =
        static_cast<uint32_t>(std::max(SeMusicMsToSamplesTruncated(stinger->m_DontRepeatTime), 0));
    record->iLookAheadDuration = in_iLookAheadDuration;
    // Only a stinger placed in the window that was current at the trigger can be tried again. A
    // rescheduled one is placed in the next window and so never qualifies, which ends the retries
    // after one.
    record->bCanBeRescheduled = in_bScheduledInCurrentSegment && stinger->m_numSegmentLookAhead != 0;
    if (in_pStingerCtx) {
        // The sync point becomes the context's time origin. The reference added next belongs to
        // the record; HandleTrigger releases its own.
        in_pStingerCtx->m_iLocalTime = in_iSyncTime;
        in_pStingerCtx->AddRef();
        record->pStingerCtx = in_pStingerCtx;
        // Counted from the sync point: with 96000 active and 24000 post-exit samples, a stinger
        // synced at 200000 stops at 320000. Without a first segment it stays 0.
        if (const CSeMusicSegment* first = in_pStingerCtx->GetFirstSegmentNode(nullptr))
            record->iRelativeStopTime = static_cast<int32_t>(first->ActiveDuration() + first->PostExitDuration());
    }
    record->pNextLightItem = m_listPendingStingers;
    m_listPendingStingers = record;
    action->pStingerRecord = record;
    window.Item().pItem->AddAssociatedAction(action);
    return SE_Success;
}

void CSeMatrixSequencer::ProcessStingers(int64_t in_iCurrentTime, uint32_t in_uNumSamples)
{
    const int64_t end = in_iCurrentTime + in_uNumSamples;
    SeStingerRecord** link = &m_listPendingStingers;
    while (SeStingerRecord* record = *link) {
        CSeMatrixAwareCtx* context = record->pStingerCtx;
        if (!context) {
            if (record->iSyncTime + record->uDontRepeatTime < in_iCurrentTime) {
                *link = record->pNextLightItem;
                SE::MemoryMgr::Free(g_DefaultPoolId, record);
                continue;
            }
            link = &record->pNextLightItem;
            continue;
        }
        link = &record->pNextLightItem;
        const int64_t start = record->iSyncTime - record->iLookAheadDuration;
        if (start >= end)
            continue;
        // Holds only in the frame that contains the start, so a context isn't played again: a
        // start at 48200 matches the frame from 48000 to 49024, but the next frame is already past
        // it.
        if (in_iCurrentTime <= start)
            context->_Play(SeMusicFade{});
        const int64_t stopTime = record->iSyncTime + record->iRelativeStopTime;
        // The stop gets its offset within the frame: 500 for a stop at 48500 in a frame that
        // begins at 48000.
        if (in_iCurrentTime <= stopTime && stopTime < end)
            context->_Stop(TransParams{0, SeCurveInterpolation_Linear},
                           static_cast<uint32_t>(stopTime - in_iCurrentTime));
        if (context->IsPlaying() && !context->IsPaused()) {
            SeCutoffInfo cutoff{record->iSyncTime + 1, true};
            context->Process(in_iCurrentTime, in_uNumSamples, cutoff);
        }
        // The record outlives its context so that it can go on blocking repeats; a later frame
        // frees it once the don't-repeat time is over.
        if (context->Status() > SeMusicCtxStatus_Playing) {
            record->pStingerCtx = nullptr;
            context->Release();
        }
    }
}

// Compares addresses and never reads through the argument, which may point to a record already
// freed.
bool CSeMatrixSequencer::IsPending(const SeStingerRecord* record) const
{
    for (const SeStingerRecord* pending = m_listPendingStingers; pending; pending = pending->pNextLightItem) {
        if (pending == record)
            return true;
    }
    return false;
}

void CSeMatrixSequencer::RescheduleCancelledActions(SeAssociatedActionList& actions)
{
    while (SeAssociatedAction* action = actions.m_pFirst) {
        actions.m_pFirst = action->pNextLightItem;
        if (action->eActionType == AssocActionTypeState) {
            CSeMusicRenderer::RescheduleDelayedStateChange(action->pStateChangeCookie);
        } else if (SeStingerRecord* record = action->pStingerRecord; IsPending(record)) {
            // A record that went after its don't-repeat time is no longer looked at.
            const SeUniqueID trigger = record->triggerID;
            if (record->pStingerCtx)
                record->pStingerCtx->CancelPlayback(CurrentTime());
            // Has to be cleared before HandleTrigger runs, or this record would match the trigger
            // there and could block its own replacement. The record itself stays in the list until
            // ProcessStingers drops it.
            record->triggerID = 0;
            if (record->bCanBeRescheduled)
                HandleTrigger(trigger, true);
        }
        SE::MemoryMgr::Free(g_DefaultPoolId, action);
    }
}

// Unlinks each record before releasing its context. Actions on scheduled items may still hold the
// freed addresses, which is why IsPending is asked before a record is read.
void CSeMatrixSequencer::RemoveAllPendingStingers()
{
    while (SeStingerRecord* record = m_listPendingStingers) {
        m_listPendingStingers = record->pNextLightItem;
        if (record->pStingerCtx)
            record->pStingerCtx->Release();
        SE::MemoryMgr::Free(g_DefaultPoolId, record);
    }
}

uint32_t CSeMatrixSequencer::GetMusicSyncFlags() const
{
    return m_pOwner->m_uRegisteredNotif & kMusicSyncFlags;
}

CSeMatrixSequencer::SeDelayedStateHandlingResult
CSeMatrixSequencer::GetEarliestStateSyncTime(const CSeScheduleWindow& window, SeUniqueID groupID,
                                             int64_t& out_iSyncTime)
{
    out_iSyncTime = 0;
    CSeMusicSegment* segment = window.GetNode(nullptr);
    CSeParameterNodeBase::SyncTypeArray syncTypes;
    if (segment)
        segment->GetStateSyncTypes(groupID, syncTypes);
    if (syncTypes.IsEmpty())
        return SE_DelayedStateNotHandled;
    // Only the first entry is tested, so an immediate type counts as such only at the front of the
    // array.
    if (syncTypes[0] == SyncTypeImmediate)
        return SE_DelayedStateImmediate;
    bool found = false;
    for (const SeSyncType type : syncTypes) {
        SeUniqueID filter = 0;
        int64_t syncTime = 0;
        if (window.FindSyncPoint(CurrentTime(), type, filter, false, false, syncTime) != SE_Success)
            continue;
        // Keeps the earliest time over the group's sync types: 52000 followed by 50000 gives
        // 50000. Types without a sync point in this window are passed over.
        out_iSyncTime = found ? std::min(out_iSyncTime, syncTime) : syncTime;
        found = true;
    }
    return found ? SE_DelayedStateSyncFound : SE_DelayedStateCannotSync;
}

// Tries the current window, then at most the next one. The result is the delay in samples from
// now, or 0 when the change is immediate or no usable point was found. With a delay, the
// look-ahead tells which window the sync time belongs to, and ProcessDelayedStateChange steps by
// it.
int64_t CSeMatrixSequencer::QueryStateChangeDelay(SeUniqueID groupID, uint32_t& out_uSegmentLookAhead,
                                                  int64_t& out_iSyncTime)
{
    const int64_t now = CurrentTime();
    CSeScheduleWindow window(m_pOwner, false);
    if (!window.HasItem())
        return 0;
    out_uSegmentLookAhead = 0;
    SeDelayedStateHandlingResult first = SE_DelayedStateNotHandled;
    const bool firstPlaying = SegmentPlaying(window);
    if (firstPlaying) {
        first = GetEarliestStateSyncTime(window, groupID, out_iSyncTime);
        if (first == SE_DelayedStateImmediate)
            return 0;
        // A sync point at 60000 seen from 48000 gives a delay of 12000, with the look-ahead still
        // 0.
        if (first == SE_DelayedStateSyncFound)
            return out_iSyncTime - now;
    }
    if (window.m_bIsDurationInfinite)
        return 0;
    m_pOwner->GetNextScheduleWindow(window, false);
    if (!window.HasItem())
        return 0;
    if (!window.Item().pItem->m_pSegment) {
        // If the current segment reacts to the group but has no sync point left, the change falls
        // on the boundary to the silence. The look-ahead stays 0, which ties the action to the
        // current item instead of the silent one.
        if (first != SE_DelayedStateCannotSync || !firstPlaying)
            return 0;
        out_iSyncTime = window.StartTime();
        return out_iSyncTime - now;
    }
    if (first == SE_DelayedStateNotHandled && !SegmentPlaying(window))
        return 0;
    out_uSegmentLookAhead = 1;
    switch (GetEarliestStateSyncTime(window, groupID, out_iSyncTime)) {
    case SE_DelayedStateSyncFound:
        return out_iSyncTime - now;
    case SE_DelayedStateCannotSync:
        return 0;
    default:
        // The next segment has no sync types for the group or takes the change at once. The
        // boundary is used only if the current segment reacts to the group but had no point left;
        // otherwise there is no delay.
        if (first == SE_DelayedStateNotHandled)
            return 0;
        out_iSyncTime = window.StartTime();
        return out_iSyncTime - now;
    }
}

SERESULT CSeMatrixSequencer::ProcessDelayedStateChange(void* in_pCookie, uint32_t in_uSegmentLookAhead,
                                                       int64_t in_iSyncTime)
{
    CSeScheduleWindow window(m_pOwner, false);
    // Steps over as many windows as the query did, because the action stores a position within the
    // item it is attached to. If the schedule ends first, the call fails with nothing attached.
    for (uint32_t i = 0; i < in_uSegmentLookAhead && window.HasItem(); ++i)
        m_pOwner->GetNextScheduleWindow(window, false);
    if (!window.HasItem())
        return SE_Fail;
    SeAssociatedAction* action = NewAction(AssocActionTypeState, ItemPosition(window, in_iSyncTime));
    if (!action)
        return SE_Fail;
    action->pStateChangeCookie = in_pCookie;
    window.Item().pItem->AddAssociatedAction(action);
    return SE_Success;
}
