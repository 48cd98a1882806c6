/*
 * Plays the music of a switch container through a queue of transitions, each with a destination
 * context and pending play and stop commands. Init starts the queue; SetSwitch leads through
 * ChangeSwitch to ScheduleSwitchTransition, which picks a rule, finds a sync point and appends one
 * or two transitions. Process carries out the commands that fall into the frame, moves
 * m_itActiveSwitch along and removes finished entries. Queue times are samples relative to this
 * context. A change that arrives while an enclosing switch context has a transition pending is
 * held and passed down later.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCtx.h"

#include <algorithm>
#include <optional>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/CSePlayingMgr.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchCntr.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSequenceCtx.h"

// The link lives in the item itself, so an item can be in one list at a time and must have been
// unlinked from any other before it comes here.
void SeTransitionsQueue::AddLast(CSeMusicSwitchTransition* item)
{
    item->pNextItem = nullptr;
    if (m_pLast)
        m_pLast->pNextItem = item;
    else
        m_pFirst = item;
    m_pLast = item;
    ++m_uCount;
}

// The list is singly linked, so the caller supplies the predecessor, null for the first item.
// Removing the last item moves m_pLast back to prev, which leaves both ends null when the queue
// becomes empty.
void SeTransitionsQueue::RemoveAfter(CSeMusicSwitchTransition* prev, CSeMusicSwitchTransition* item)
{
    BU_ASSERT(m_uCount > 0, "transition removed from an empty queue");
    BU_ASSERT((prev ? prev->pNextItem : m_pFirst) == item, "transition unlinked after the wrong one");
    if (prev)
        prev->pNextItem = item->pNextItem;
    else
        m_pFirst = item->pNextItem;
    if (m_pLast == item)
        m_pLast = prev;
    item->pNextItem = nullptr;
    --m_uCount;
}

void SeTransitionList::AddLast(CSeMusicSwitchTransition* item)
{
    item->pNextItem = nullptr;
    if (m_pLast)
        m_pLast->pNextItem = item;
    else
        m_pFirst = item;
    m_pLast = item;
}

void CSeNothingCtx::OnStopped()
{
    // The context may be held by nothing but its own reference, so this extra one keeps it alive
    // until the base class has finished.
    AddRef();
    if (m_bWasReferenced) {
        m_bWasReferenced = false;
        Release();
    }
    CSeChainCtx::OnStopped();
    Release();
}

CSeMusicSwitchCtx::CSeMusicSwitchCtx(CSeMusicSwitchCntr* in_pSwitchNode, CSeMatrixAwareCtx* in_pParentCtx)
    : CSeMatrixAwareCtx(in_pParentCtx), m_pSwitchCntrNode(in_pSwitchNode)
{
    m_pSwitchCntrNode->AddRef();
}

CSeMusicSwitchCtx::~CSeMusicSwitchCtx()
{
    // OnStopped is what empties the queue, so a context has to be stopped or cancelled before its
    // last reference goes.
    BU_ASSERT(m_queueTransitions.m_pFirst == nullptr, "switch context destroyed with transitions");
    m_pSwitchCntrNode->Release();
}

CSeMusicNode* CSeMusicSwitchCtx::Node()
{
    return m_pSwitchCntrNode;
}

// Converts sequencer time to this context's own scale. With the sequencer at 10000, a local start
// of 2000 and a parent offset of 3000, the result is 5000.
int64_t CSeMusicSwitchCtx::CurrentTime() const
{
    const int64_t parentOffset = ParentCtx() ? ParentCtx()->GetAbsoluteTimeOffset() : 0;
    return static_cast<int64_t>(m_pSequencer->Time()) - m_iLocalTime - parentOffset;
}

CSeMatrixAwareCtx* CSeMusicSwitchCtx::CreateMusicContext(SeUniqueID in_ID)
{
    CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(in_ID);
    if (!node)
        return nullptr;
    CSeMatrixAwareCtx* context = nullptr;
    // The category is checked before the cast, since the index holds audio nodes of other kinds
    // too. An id of such a node yields null, like an unknown id.
    const uint8_t category = node->NodeCategory();
    if (category == SeNodeCategory_MusicSegment || category == SeNodeCategory_MusicRanSeqCntr ||
        category == SeNodeCategory_MusicSwitchCntr)
        context = static_cast<CSeMusicNode*>(node)->CreateContext(this, m_pSequencer->GameObj(),
                                                                  m_pSequencer->GetUserParams());
    node->Release();
    return context;
}

// Node 0, an unknown id and a failed creation all end in a silent context, so null comes back only
// when not even that can be made. The caller gets no reference of its own.
CSeMatrixAwareCtx* CSeMusicSwitchCtx::CreateDestinationContext(SeUniqueID in_ID)
{
    if (in_ID != 0) {
        if (CSeMatrixAwareCtx* context = CreateMusicContext(in_ID))
            return context;
    }
    auto* nothing = SeNew<CSeNothingCtx>(g_DefaultPoolId, this);
    if (!nothing)
        return nullptr;
    nothing->AddRef();
    if (nothing->Init(m_pSequencer->GameObj(), m_pSequencer->GetUserParams()) != SE_Success ||
        !nothing->EnqueueItem(0, nullptr)) {
        // Cancelled while the creation reference is still held, so the pointer stays valid until
        // the Release that follows.
        nothing->_Cancel();
        nothing->Release();
        return nullptr;
    }
    // Trades the creation reference for the context's own one, which m_bWasReferenced records and
    // CSeNothingCtx::OnStopped gives back. Taking the new one first keeps the count above 0.
    nothing->AddRef();
    nothing->m_bWasReferenced = true;
    nothing->Release();
    return nothing;
}

// Accepts null so that Init can pass the result of CreateDestinationContext straight in. If no
// transition can be made, the destination is cancelled here, as nobody else would own it.
SERESULT CSeMusicSwitchCtx::AppendInitialTransition(CSeMatrixAwareCtx* destination)
{
    if (!destination)
        return SE_Fail;
    CSeMusicSwitchTransition* transition = CSeMusicSwitchTransition::Create(destination);
    if (!transition) {
        destination->_Cancel();
        return SE_Fail;
    }
    m_queueTransitions.AddLast(transition);
    m_itActiveSwitch = transition;
    SeUniqueID cue = 0;
    destination->Prepare(nullptr, 0, cue, 0);
    return SE_Success;
}

SERESULT CSeMusicSwitchCtx::Init(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams, SeUniqueID in_ulGroupID,
                                 SeGroupType in_eGroupType)
{
    m_eGroupType = in_eGroupType;
    SERESULT result = CSeMatrixAwareCtx::Init(in_GameObject, in_rUserparams);
    if (result != SE_Success)
        return result;
    result = SubscribeSwitch(in_ulGroupID, in_eGroupType);
    if (result != SE_Success)
        return result;
    // The context's own reference, given back in OnStopped. It keeps the context alive after the
    // container's CreateContext has released the creation reference.
    AddRef();
    m_bWasReferenced = true;
    m_targetSwitchID = GetSwitchToUse(m_pSequencer->GameObj(), in_ulGroupID, in_eGroupType);
    SeUniqueID nodeID = 0;
    if (ParentCtx()) {
        // The result is not needed: without a match nodeID is 0, and that leads to silence. A
        // nested context starts directly with its music, because the parent's transition already
        // covers its entry.
        m_pSwitchCntrNode->GetSwitchNode(m_targetSwitchID, nodeID);
        return AppendInitialTransition(CreateDestinationContext(nodeID));
    }
    // At the top the music starts from silence and moves by the rules.
    result = AppendInitialTransition(CreateDestinationContext(0));
    if (result != SE_Success)
        return result;
    m_delayedSwitchID = 0;
    if (IsActive())
        ChangeSwitch(m_targetSwitchID);
    return SE_Success;
}

// Resolves the value to a node and tries to schedule it. ScheduleSwitchTransition takes the
// pointer by reference and sets it to null when it drops the context, so EndInit is reached only
// for music that was really queued.
void CSeMusicSwitchCtx::ChangeSwitch(SeUniqueID in_switchID)
{
    SeUniqueID nodeID = 0;
    m_pSwitchCntrNode->GetSwitchNode(in_switchID, nodeID);
    CSeMatrixAwareCtx* context = CreateDestinationContext(nodeID);
    if (!context)
        return;
    ScheduleSwitchTransition(nodeID, context);
    if (context)
        context->EndInit();
}

void CSeMusicSwitchCtx::EndInit()
{
    for (CSeMusicSwitchTransition* t = m_queueTransitions.m_pFirst; t; t = t->pNextItem)
        t->m_pDestCtx->EndInit();
}

void CSeMusicSwitchCtx::OnPlayed()
{
    if (m_eStatus == SeMusicCtxStatus_Created && m_queueTransitions.m_pFirst) {
        CSeMatrixAwareCtx* first = m_queueTransitions.m_pFirst->m_pDestCtx;
        // The first music begins where this context begins, so its local start is 0 and it needs
        // no fade. This happens only on the first play, while the status is still Created.
        first->m_iLocalTime = 0;
        first->_Play(SeMusicFade{0, SeCurveInterpolation_Linear, 0});
    }
    CSeMatrixAwareCtx::OnPlayed();
}

void CSeMusicSwitchCtx::SetSwitch(SeUniqueID in_switchID, CSeRegisteredObj* in_pGameObj)
{
    // States are global; switches belong to one game object.
    if (in_pGameObj != m_pSequencer->GameObj() && m_eGroupType != SeGroupType_State)
        return;
    if (in_switchID == m_targetSwitchID)
        return;
    // Stored even when the change is held back below, so a repeat of the same value is ignored and
    // a different one replaces the held one.
    m_targetSwitchID = in_switchID;
    auto* parent = ParentCtx();
    // While an enclosing switch context is still moving, this music may be about to be left. The
    // value waits in m_delayedSwitchID until the parent calls PerformDelayedSwitchChange.
    if (parent && parent->Node() && parent->Node()->NodeCategory() == SeNodeCategory_MusicSwitchCntr &&
        static_cast<CSeMusicSwitchCtx*>(parent)->HasOrAscendentHasPendingTransition()) {
        m_delayedSwitchID = in_switchID;
        return;
    }
    m_delayedSwitchID = 0;
    if (IsActive())
        ChangeSwitch(in_switchID);
    TryPropagateDelayedSwitchChange();
}

void CSeMusicSwitchCtx::PerformDelayedSwitchChange()
{
    // 0 stands for no held change. The field is cleared before the change is made, so the same
    // value is not carried out twice.
    if (m_delayedSwitchID != 0) {
        const SeUniqueID switchID = m_delayedSwitchID;
        m_delayedSwitchID = 0;
        if (IsActive())
            ChangeSwitch(switchID);
    }
    TryPropagateDelayedSwitchChange();
}

// A transition queued behind the active one counts as pending. The search climbs by recursion: the
// first enclosing switch context answers for itself and for those above it, and parents of other
// kinds are stepped over.
bool CSeMusicSwitchCtx::HasOrAscendentHasPendingTransition() const
{
    if (m_itActiveSwitch && m_itActiveSwitch->pNextItem)
        return true;
    // Switch contexts nest directly in switch contexts.
    for (const CSeMatrixAwareCtx* ctx = ParentCtx(); ctx; ctx = ctx->ParentCtx()) {
        CSeMusicNode* node = const_cast<CSeMatrixAwareCtx*>(ctx)->Node();
        if (node && node->NodeCategory() == SeNodeCategory_MusicSwitchCntr)
            return static_cast<const CSeMusicSwitchCtx*>(ctx)->HasOrAscendentHasPendingTransition();
    }
    return false;
}

void CSeMusicSwitchCtx::TryPropagateDelayedSwitchChange()
{
    if (HasOrAscendentHasPendingTransition())
        return;
    // Only destinations that are playing get the call. Those that are switch contexts perform
    // their held change and pass the call on to their own children in the same way.
    for (CSeMusicSwitchTransition* t = m_queueTransitions.m_pFirst; t; t = t->pNextItem) {
        if (t->m_pDestCtx->IsPlaying())
            t->m_pDestCtx->PerformDelayedSwitchChange();
    }
}

void CSeMusicSwitchCtx::NotifySyncPoint()
{
    if (!(m_pSequencer->GetMusicSyncFlags() & SE_MusicSyncPoint))
        return;
    CSeScheduleWindow window(this, false);
    if (!window.HasItem())
        return;
    // The grid comes from the segment in the window, or from the parent node when the item has no
    // segment, as with silence. Without either, no notification is sent.
    CSeMusicNode* parentNode = nullptr;
    CSeMusicSegment* segment = window.GetNode(&parentNode);
    CSeMusicNode* gridNode = segment ? static_cast<CSeMusicNode*>(segment) : parentNode;
    if (gridNode)
        g_pPlayingMgr->NotifyMusic(m_pSequencer->GetUserParams().PlayingID, SE_MusicSyncPoint,
                                   gridNode->GetMusicGrid());
}

void CSeMusicSwitchCtx::Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, SeCutoffInfo& io_cutoffInfo)
{
    // From here on, times are relative to this context, as are the starts and commands in the
    // queue. The cutoff time is shifted by the same amount.
    const int64_t cur = in_iCurrentTime - m_iLocalTime;
    SeCutoffInfo cutoff = io_cutoffInfo;
    if (cutoff.bCutoff)
        cutoff.iCutoffTime -= m_iLocalTime;
    AddRef();
    // In its last frame the context may end early, so the range is shortened and commands after
    // the stop are not reached.
    if (m_eStatus == SeMusicCtxStatus_LastFrame && m_uNumLastSamples != kWholeFrame)
        in_uNumSamples = m_uNumLastSamples;
    const int64_t end = cur + in_uNumSamples;
    CSeMusicSwitchTransition* prev = nullptr;
    bool activated = false;
    for (CSeMusicSwitchTransition* t = m_queueTransitions.m_pFirst; t;) {
        CSeMusicSwitchTransition* next = t->pNextItem;
        CSeMatrixAwareCtx* dest = t->m_pDestCtx;
        // The range is half open: with cur 1000 and 512 samples, a start at 1512 belongs to the
        // next frame. This way a destination becomes active exactly once.
        if (cur <= dest->m_iLocalTime && dest->m_iLocalTime < end) {
            m_itActiveSwitch = t;
            activated = true;
            NotifySyncPoint();
            TryPropagateDelayedSwitchChange();
        }
        // Taken before the commands run, so a destination that stops in this frame stays in the
        // queue and is removed in a later one.
        const bool running = dest->IsPlaying() && !dest->IsPaused();
        if (t->m_bCmdStopPending || running || t->m_bCmdPlayPending) {
            SeCutoffInfo frameCutoff = cutoff;
            if (t->m_bCmdPlayPending && t->m_cmdPlay.iRelativeTime >= cur && t->m_cmdPlay.iRelativeTime < end) {
                t->m_bCmdPlayPending = false;
                dest->_Play(t->m_cmdPlay.fadeParams);
            }
            // Play comes before stop, so both can fall into the same frame. The stop is handed on
            // as an offset into the frame: due at 1200 with cur 1000, it takes effect after 200
            // samples.
            if (t->m_bCmdStopPending && t->m_cmdStop.iRelativeTime >= cur && t->m_cmdStop.iRelativeTime < end) {
                t->m_bCmdStopPending = false;
                dest->_Stop(t->m_cmdStop.transParams, static_cast<uint32_t>(t->m_cmdStop.iRelativeTime - cur));
            }
            if (dest->IsPlaying() && !dest->IsPaused()) {
                // The earlier of the two cutoffs wins, the one from above or the transition's own.
                // It works on a copy, so one transition's cutoff does not reach the next.
                if (t->m_cutoffInfo.bCutoff &&
                    (!frameCutoff.bCutoff || t->m_cutoffInfo.iCutoffTime < frameCutoff.iCutoffTime))
                    frameCutoff = t->m_cutoffInfo;
                dest->Process(cur, in_uNumSamples, frameCutoff);
            }
            // prev advances only past transitions that stay, because RemoveAfter needs the true
            // predecessor of the next one. The active transition stays even when it is idle, since
            // scheduling starts from it.
            prev = t;
        } else if (t != m_itActiveSwitch) {
            m_queueTransitions.RemoveAfter(prev, t);
            t->Dispose();
        } else {
            prev = t;
        }
        t = next;
    }
    // Music started in this very frame gets the changes held for it too.
    if (activated)
        TryPropagateDelayedSwitchChange();
    ProcessEpilogue(cur, in_uNumSamples);
}

int32_t CSeMusicSwitchCtx::Prepare(const SeMusicTransDestRule* in_pRule, int32_t in_iMinStartPosition,
                                   SeUniqueID& out_uSelectedCue, SeUniqueID in_uCueHashForMatchSrc)
{
    CSeMusicSwitchTransition* first = m_queueTransitions.m_pFirst;
    if (!first)
        return 0;
    return first->m_pDestCtx->Prepare(in_pRule, in_iMinStartPosition, out_uSelectedCue, in_uCueHashForMatchSrc);
}

// Ends the window where the next transition begins, so that music is not looked at past the point
// where it is left. For a window starting at 1000 and a following start at 5000, at most 4000
// samples remain.
void CSeMusicSwitchCtx::CapWindow(CSeScheduleWindow& io_window, const CSeMusicSwitchTransition* in_pBranch)
{
    const CSeMusicSwitchTransition* following = in_pBranch->pNextItem;
    if (!following || !io_window.HasItem())
        return;
    const int64_t limit = following->m_pDestCtx->m_iLocalTime - io_window.StartTimeRelativeToCurrentLevel();
    if (limit < 0)
        return;
    if (io_window.m_bIsDurationInfinite || io_window.m_uWindowDuration > static_cast<uint64_t>(limit))
        io_window.SetDuration(static_cast<uint64_t>(limit), false);
}

void CSeMusicSwitchCtx::GetNextScheduleWindow(CSeScheduleWindow& io_window, bool in_bDoNotGrow)
{
    CSeScheduleWindow::AutoBranchLevel level(io_window);
    CSeMusicSwitchTransition* branch = io_window.GetBranch();
    if (!branch) {
        // A window without a branch starts at the active transition; transitions before it are
        // already being left.
        if (!m_itActiveSwitch)
            return;
        io_window.SetBranch(m_itActiveSwitch);
        branch = io_window.GetBranch();
        if (!branch)
            return;
    }
    branch->m_pDestCtx->GetNextScheduleWindow(io_window, in_bDoNotGrow);
    // Once the window starts at or after the next transition's start, the music of this branch no
    // longer counts there, so the search moves on. Several transitions can be passed in one call.
    while (branch->pNextItem &&
           io_window.StartTimeRelativeToCurrentLevel() >= branch->pNextItem->m_pDestCtx->m_iLocalTime) {
        branch = branch->pNextItem;
        io_window.SetBranch(branch);
        branch->m_pDestCtx->GetNextScheduleWindow(io_window, in_bDoNotGrow);
    }
    CapWindow(io_window, branch);
}

void CSeMusicSwitchCtx::RefreshWindow(CSeScheduleWindow& io_window)
{
    CSeScheduleWindow::AutoBranchLevel level(io_window);
    CSeMusicSwitchTransition* branch = io_window.GetBranch();
    if (!branch)
        return;
    // Stays on the same branch and recomputes its window. The cap is applied anew, since the queue
    // behind the branch may have changed.
    branch->m_pDestCtx->RefreshWindow(io_window);
    CapWindow(io_window, branch);
}

void CSeMusicSwitchCtx::QueryLookAheadInfo(int64_t& out_iPlayTime, int64_t& out_iPlayTimeAudible)
{
    out_iPlayTime = 0;
    out_iPlayTimeAudible = 0;
    CSeMusicSwitchTransition* t = m_queueTransitions.m_pFirst;
    if (!t)
        return;
    // At the top the first transition is the initial silence.
    if (!ParentCtx() && t->pNextItem)
        t = t->pNextItem;
    // The earliest time over the destinations is wanted, each shifted from its own scale to this
    // context's by its local start. At least one destination is visited, so the initial maximum
    // does not remain.
    int64_t play = INT64_MAX;
    int64_t audible = INT64_MAX;
    for (; t; t = t->pNextItem) {
        int64_t destPlay = 0;
        int64_t destAudible = 0;
        t->m_pDestCtx->QueryLookAheadInfo(destPlay, destAudible);
        play = std::min(play, destPlay + t->m_pDestCtx->m_iLocalTime);
        audible = std::min(audible, destAudible + t->m_pDestCtx->m_iLocalTime);
    }
    out_iPlayTime = play;
    out_iPlayTimeAudible = audible;
}

bool CSeMusicSwitchCtx::CanRestartPlaying()
{
    if (!IsActive() || !m_queueTransitions.m_pLast)
        return false;
    // The last transition decides, as it holds the music the context would go on with.
    return m_queueTransitions.m_pLast->m_pDestCtx->CanRestartPlaying();
}

void CSeMusicSwitchCtx::CancelPlayback(int64_t in_iCurrentTime)
{
    AddRef();
    if (m_eStatus == SeMusicCtxStatus_Created) {
        OnStopped();
    } else if (m_eStatus == SeMusicCtxStatus_Playing) {
        // The fade lasts for the time left until the context's own start: with a start at 48000
        // and a current time of 12000 it takes 36000 samples, converted to milliseconds. A context
        // that has not been played is stopped at once instead.
        const TransParams fade{SeMusicSamplesToMs(m_iLocalTime - in_iCurrentTime), SeCurveInterpolation_Linear};
        _Stop(fade, kWholeFrame);
    }
    Release();
}

void CSeMusicSwitchCtx::OnStopped()
{
    // Disposing the transitions and giving up the own reference can both take away the last other
    // holder, so one more is kept until the end.
    AddRef();
    UnsubscribeSwitches();
    while (CSeMusicSwitchTransition* t = m_queueTransitions.m_pFirst) {
        m_queueTransitions.RemoveAfter(nullptr, t);
        t->Dispose();
    }
    m_itActiveSwitch = nullptr;
    if (m_bWasReferenced) {
        m_bWasReferenced = false;
        Release();
    }
    CSeMatrixAwareCtx::OnStopped();
    Release();
}

// Moves the transitions after the given one to the cancelled list in their order. They are only
// unlinked here; DisposeCancelled stops them later, once the new schedule is settled.
void CSeMusicSwitchCtx::DequeueCancellableTransitions(CSeMusicSwitchTransition* in_pLastValidTransition,
                                                      SeTransitionList& out_listCancelledTransitions)
{
    BU_ASSERT(in_pLastValidTransition, "no transition to keep");
    while (CSeMusicSwitchTransition* t = in_pLastValidTransition->pNextItem) {
        BU_ASSERT(t != m_itActiveSwitch, "the active transition cancelled");
        m_queueTransitions.RemoveAfter(in_pLastValidTransition, t);
        out_listCancelledTransitions.AddLast(t);
    }
}

void CSeMusicSwitchCtx::DisposeCancelled(SeTransitionList& list, int64_t cur)
{
    for (CSeMusicSwitchTransition* t = list.m_pFirst; t;) {
        // Read before Dispose, after which the transition must not be touched.
        CSeMusicSwitchTransition* next = t->pNextItem;
        t->m_bCmdPlayPending = false;
        t->m_bCmdStopPending = false;
        t->m_pDestCtx->CancelPlayback(cur);
        t->Dispose();
        t = next;
    }
    list = {};
}

bool CSeMusicSwitchCtx::PlaysNode(CSeMatrixAwareCtx* ctx, SeUniqueID nodeID)
{
    CSeMusicNode* node = ctx->Node();
    // A context without a node is silence, which matches node 0.
    return node ? node->ID() == nodeID : nodeID == 0;
}

// Finds the transition that new music can follow, starting from the active one. If the next is
// already playing, the current one becomes the candidate; if the current one cannot restart, the
// next has to be kept, and this second test overrides the first. Later transitions may then be
// cancelled.
CSeMusicSwitchTransition* CSeMusicSwitchCtx::FindLastValidTransition() const
{
    CSeMusicSwitchTransition* lastValid = m_itActiveSwitch;
    for (CSeMusicSwitchTransition* prev = m_itActiveSwitch; prev && prev->pNextItem; prev = prev->pNextItem) {
        CSeMusicSwitchTransition* next = prev->pNextItem;
        if (next->m_pDestCtx->IsPlaying() && !next->m_pDestCtx->IsPaused())
            lastValid = prev;
        if (!prev->m_pDestCtx->CanRestartPlaying())
            lastValid = next;
    }
    return lastValid;
}

// Ends an attempt that scheduled nothing. A context still held is cancelled and the last
// transition gets its playback back; cancelled actions are rescheduled and removed transitions
// disposed in either case.
void CSeMusicSwitchCtx::EndScheduling(int64_t cur, CSeMatrixAwareCtx*& io_pNewContext, SeAssociatedActionList& actions,
                                      SeTransitionList& cancelled)
{
    if (io_pNewContext) {
        io_pNewContext->_Cancel();
        io_pNewContext = nullptr;
        m_queueTransitions.m_pLast->Restore(cur, 0, false);
    }
    m_pSequencer->RescheduleCancelledActions(actions);
    DisposeCancelled(cancelled, cur);
}

namespace {

// Entries whose position comes from the music being left.
bool SwitchEntryDependsOnSource(const SeMusicTransDestRule& rule)
{
    return rule.eEntryType == EntryAtSameTime ||
           (rule.bDestMatchSourceCueName &&
            (rule.eEntryType == EntryAtRandomCue || rule.eEntryType == EntryAtRandomUserCue));
}

// Samples from the start of the source's fade to the sync point. A fade of 48000 samples with an
// offset of 12000 starts 36000 before the point and ends 12000 after it.
int64_t SwitchFadeLead(const SeMusicTransSrcRule& rule)
{
    return int64_t{SeMusicMsToSamplesTruncated(rule.fadeParams.transitionTime)} - rule.fadeParams.iFadeOffset;
}

} // namespace

// Moves a playlist to the item the rule names. When the chain is not a playlist's or the jump
// fails, the new context is cancelled and the caller's pointer set to null, which the caller
// tests. The category check is what permits the cast to CSeSequenceCtx.
void CSeMusicSwitchCtx::JumpDestination(CSeChainCtx* chain, uint32_t jumpToID, CSeMatrixAwareCtx*& io_pNewContext)
{
    BU_ASSERT(io_pNewContext != nullptr, "a jump is made for a new context");
    CSeMusicNode* chainNode = chain ? chain->Node() : nullptr;
    if (!chainNode || chainNode->NodeCategory() != SeNodeCategory_MusicRanSeqCntr) {
        io_pNewContext->_Cancel();
        io_pNewContext = nullptr;
        return;
    }
    // The jump empties the playlist's chain, and with its items go the
    // references that keep the playlist's context alive.
    chain->AddRef();
    const bool jumped = static_cast<CSeSequenceCtx*>(chain)->JumpToSegment(jumpToID) != nullptr;
    if (!jumped) {
        io_pNewContext->_Cancel();
        io_pNewContext = nullptr;
    }
    chain->Release();
}

void CSeMusicSwitchCtx::ScheduleSwitchTransition(SeUniqueID in_nextNodeID, CSeMatrixAwareCtx*& io_pNewContext)
{
    CSeScheduleWindow window(this, false);
    if (!window.HasItem()) {
        // Nothing plays that could lead to it: the new music is dropped.
        io_pNewContext->_Cancel();
        io_pNewContext = nullptr;
        return;
    }
    const int64_t cur = CurrentTime();
    CSeMusicSwitchTransition* lastValid = FindLastValidTransition();
    BU_ASSERT(lastValid, "a window with an item has an active transition");

    SeAssociatedActionList actions;
    SeTransitionList cancelled;
    // The wanted music is already the last that has to stay, so undoing what was queued behind it
    // is enough and the new context is not needed.
    if (m_pSwitchCntrNode->m_bIsContinuePlayback && PlaysNode(lastValid->m_pDestCtx, in_nextNodeID)) {
        DequeueCancellableTransitions(lastValid, cancelled);
        io_pNewContext->_Cancel();
        io_pNewContext = nullptr;
        m_queueTransitions.m_pLast->Restore(cur, 0, false);
        DisposeCancelled(cancelled, cur);
        return;
    }

    {
        CSeScheduleWindow::AutoBranchLevel level(window);
        // The window began at the active transition. If a later one has to be kept, the search for
        // a sync point must start in that one's music.
        if (window.GetBranch() != lastValid) {
            window.SetBranch(lastValid);
            lastValid->m_pDestCtx->GetNextScheduleWindow(window, false);
        }
    }

    // Each round tries the current source window with the rule for that pair of source and
    // destination, then moves to the next window if no sync point fits. After kMaxRuleAttempts
    // rounds the panic rule is used. The loop ends when no window is left or its item's playback
    // was skipped.
    for (uint32_t attempt = 1; window.HasItem() && !window.Item().pItem->WasPlaybackSkipped(); ++attempt) {
        const SeMusicTransitionRule* rule = &CSeMusicTransAware::GetPanicTransitionRule();
        if (attempt <= kMaxRuleAttempts) {
            CSeMusicNode* srcParent = nullptr;
            CSeMusicSegment* src = window.GetNode(&srcParent);
            CSeScheduleWindow destWindow(io_pNewContext, true);
            CSeMusicNode* destParent = nullptr;
            CSeMusicSegment* dest = destWindow.GetNode(&destParent);
            bool sequenceSpecific = false;
            rule = &m_pSwitchCntrNode->GetTransitionRule(m_pSwitchCntrNode, src ? src->ID() : 0, srcParent,
                                                         dest ? dest->ID() : 0, destParent, sequenceSpecific);
            if (sequenceSpecific)
                JumpDestination(destWindow.Item().pCtx, rule->destRule.uJumpToID, io_pNewContext);
        }
        if (!io_pNewContext)
            break;

        // Legs: through the transition segment when it has music, else straight.
        CSeMatrixAwareCtx* transCtx = nullptr;
        if (rule->pTransObj && rule->pTransObj->segmentID != 0)
            transCtx = CreateMusicContext(rule->pTransObj->segmentID);
        // With a transition segment, leg1 leads into it and leg2 from it to the new music;
        // otherwise leg1 leads straight to the new music.
        CSeMusicSwitchTransition* leg1 = CSeMusicSwitchTransition::Create(transCtx ? transCtx : io_pNewContext);
        CSeMusicSwitchTransition* leg2 = transCtx && leg1 ? CSeMusicSwitchTransition::Create(io_pNewContext) : nullptr;
        if (!leg1 || (transCtx && !leg2)) {
            if (leg1)
                leg1->Dispose();
            if (transCtx)
                transCtx->_Cancel();
            break;
        }
        SeMusicTransSrcRule src1 = rule->srcRule;
        SeMusicTransDestRule dest1 = rule->destRule;
        SeMusicTransSrcRule src2 = rule->srcRule;
        SeMusicTransDestRule dest2 = rule->destRule;
        if (transCtx) {
            CSeMusicTransAware::GetSourceToTransitionLeg(*rule, src1, dest1);
            CSeMusicTransAware::GetTransitionToDestLeg(*rule, src2, dest2);
        }

        SeUniqueID cue = 0;
        int64_t destLookAhead = io_pNewContext->Prepare(&rule->destRule, 0, cue, 0);
        int64_t transLookAhead = 0;
        int64_t transDuration = 0;
        if (transCtx) {
            transLookAhead = transCtx->Prepare(&dest1, 0, cue, 0);
            if (CSeMusicSegment* first = transCtx->GetFirstSegmentNode(nullptr))
                transDuration = first->ActiveDuration();
        }
        const int64_t lead1 = SwitchFadeLead(src1);
        const int64_t lead2 = SwitchFadeLead(src2);
        // The earliest sync point must leave room for the source's fade and the destination's
        // look-ahead. A transition segment also covers part of the wait: with cur 0, min2 60000, a
        // duration of 48000 and its own need of 2000, min1 becomes 12000, since 12000 + 48000
        // reaches 60000.
        int64_t min1 = cur + std::max(lead1, destLookAhead);
        const int64_t min2 = cur + std::max(lead2, destLookAhead);
        if (transCtx)
            min1 = std::max(cur + std::max(lead1, transLookAhead), min2 - transDuration);
        int64_t leg1LookAhead = transCtx ? transLookAhead : destLookAhead;

        const bool skipEntryCue = SwitchEntryDependsOnSource(rule->destRule);
        std::optional<CSeScheduleWindow> window2;
        int64_t sync1 = 0;
        int64_t sync2 = 0;
        SERESULT found = SE_Fail;
        // Runs more than once only when the entry depends on the source: the sync point sets the
        // entry, the entry sets the look-ahead, and a longer look-ahead can rule the point out.
        for (;;) {
            SeUniqueID filter = src1.uCueFilterHash;
            found = window.FindSyncPoint(min1, src1.eSyncType, filter, skipEntryCue, true, sync1);
            if (found == SE_Success && transCtx) {
                // The transition segment has to be placed at the first sync point before its
                // window is built, because the second search counts in this context's time.
                transCtx->m_iLocalTime = sync1;
                window2.emplace(false);
                {
                    CSeScheduleWindow::AutoBranchLevel level(*window2);
                    // leg1 is not in the queue yet, so the window is pointed at it by hand.
                    window2->SetBranch(leg1);
                    transCtx->GetNextScheduleWindow(*window2, false);
                }
                SeUniqueID noFilter = 0;
                found = window2->FindSyncPoint(min2, SyncTypeExitMarker, noFilter, skipEntryCue, true, sync2);
            }
            if (found != SE_Success || !skipEntryCue || !window.Item().pItem->m_pSegment)
                break;
            // The destination's entry follows the source: prepare it again.
            if (rule->destRule.eEntryType == EntryAtSameTime) {
                // The position inside the source segment at the sync point becomes the
                // destination's minimum start. The chain's start is taken off first, as sync1
                // counts from this context's start.
                const int64_t position =
                    window.Item().CtxTimeToSegmentPosition(sync1 - window.ChainCtxTimeRelativeToLevel(0));
                destLookAhead = io_pNewContext->Prepare(&rule->destRule, static_cast<int32_t>(position), cue, 0);
            } else {
                destLookAhead = io_pNewContext->Prepare(&rule->destRule, 0, cue, filter);
            }
            const int64_t needed = transCtx ? std::max(destLookAhead - transDuration, transLookAhead) : destLookAhead;
            if (!transCtx)
                leg1LookAhead = destLookAhead;
            // Enough time remains for the look-ahead. Otherwise the search repeats from there:
            // with 12000 needed and a point only 8000 away, the next round starts at cur + 12000.
            if (sync1 - cur >= needed)
                break;
            min1 = cur + needed;
        }

        if (found != SE_Success) {
            if (transCtx) {
                leg1->m_bCmdPlayPending = false;
                leg1->m_bCmdStopPending = false;
                transCtx->_Cancel();
                leg2->Dispose();
            }
            // Only the legs and the transition segment are given up; the new context is kept for
            // the next window.
            leg1->Dispose();
            GetNextScheduleWindow(window, false);
            continue;
        }

        CSeMusicSwitchTransition* branch = nullptr;
        {
            CSeScheduleWindow::AutoBranchLevel level(window);
            branch = window.GetBranch();
        }
        BU_ASSERT(branch, "a found sync point lies in a transition's music");
        DequeueCancellableTransitions(branch, cancelled);
        // The search may have moved on to a later transition than lastValid, so the test for music
        // that is already right is made again. EndScheduling then cancels the new context.
        if (m_pSwitchCntrNode->m_bIsContinuePlayback && PlaysNode(branch->m_pDestCtx, in_nextNodeID)) {
            if (transCtx) {
                transCtx->_Cancel();
                leg2->Dispose();
            }
            leg1->Dispose();
            break;
        }
        // The window's length may still be capped by transitions just removed from behind the
        // branch, so it is computed again before it is used as the source.
        RefreshWindow(window);
        // The order of the two calls matters: ScheduleTransition stops the last transition in the
        // queue. The first call stops the old music and appends leg1, so the second stops the
        // transition segment.
        ScheduleTransition(cur, leg1, src1, dest1, window, static_cast<int32_t>(leg1LookAhead), sync1, false, actions);
        if (transCtx)
            ScheduleTransition(cur, leg2, src2, rule->destRule, *window2, static_cast<int32_t>(destLookAhead), sync2,
                               true, actions);
        m_pSequencer->RescheduleCancelledActions(actions);
        DisposeCancelled(cancelled, cur);
        return;
    }
    EndScheduling(cur, io_pNewContext, actions, cancelled);
}

void CSeMusicSwitchCtx::ScheduleTransition(int64_t in_iCurrentTime, CSeMusicSwitchTransition* in_pNewTransition,
                                           const SeMusicTransSrcRule& in_ruleFrom,
                                           const SeMusicTransDestRule& in_ruleTo, CSeScheduleWindow& in_source,
                                           int32_t in_iDestinationLookAhead, int64_t in_iSyncPoint,
                                           bool in_bIsFromTransitionCtx,
                                           SeAssociatedActionList& io_listCancelledActions)
{
    CSeMusicSwitchTransition* last = m_queueTransitions.m_pLast;
    BU_ASSERT(last, "a transition is scheduled after the music playing");
    const int64_t timeToSync = std::max<int64_t>(in_iSyncPoint - in_iCurrentTime, 0);
    // Undoes an earlier stop of the source so it can play on to the new sync point. A point
    // already past counts as 0, and the distance is held to 32 bits.
    last->Restore(in_iCurrentTime, static_cast<uint32_t>(std::min<int64_t>(timeToSync, UINT32_MAX)), true);

    const CSeMusicSegment* sourceSegment = in_source.GetNode(nullptr);
    int64_t stopTime = in_iSyncPoint;
    // A fade begins ahead of the sync point: with a point at 96000 and a lead of 36000 the stop is
    // due at 60000. Without a fade, a post-exit part of 24000 moves it to 120000, but only when
    // the point is the exit cue. Otherwise the source stops at the point itself.
    if (in_ruleFrom.fadeParams.transitionTime > 0 && sourceSegment) {
        stopTime = in_iSyncPoint - SwitchFadeLead(in_ruleFrom);
    } else if (in_ruleFrom.bPlayPostExit && sourceSegment && in_iSyncPoint >= 0 &&
               in_source.IsAtExitCue(static_cast<uint64_t>(in_iSyncPoint))) {
        stopTime += sourceSegment->PostExitDuration();
    }
    last->m_cmdStop.iRelativeTime = stopTime;
    last->m_cmdStop.transParams = {in_ruleFrom.fadeParams.transitionTime, in_ruleFrom.fadeParams.eFadeCurve};
    last->m_bCmdStopPending = true;
    last->m_bWasScheduledToStop = true;
    // Process hands this limit on to the source. An earlier cutoff is kept, and music left from a
    // transition segment gets none here.
    if (!in_bIsFromTransitionCtx && (!last->m_cutoffInfo.bCutoff || last->m_cutoffInfo.iCutoffTime > in_iSyncPoint))
        last->m_cutoffInfo = {in_iSyncPoint, true};
    if (in_source.HasItem())
        in_source.Item().pItem->ForcePostExit(in_ruleFrom.bPlayPostExit);

    CSeMatrixAwareCtx* destination = in_pNewTransition->m_pDestCtx;
    destination->m_iLocalTime = in_iSyncPoint;
    // The play command comes ahead of the sync point by the look-ahead: 96000 less 9600 gives
    // 86400. The local start set above remains the sync point.
    in_pNewTransition->m_cmdPlay.iRelativeTime = in_iSyncPoint - in_iDestinationLookAhead;
    SeMusicFade fade = in_ruleTo.fadeParams;
    // Silence starts at full level.
    if (!destination->Node())
        fade.transitionTime = 0;
    // The command comes early by the look-ahead, so the offset grows by the same amount and the
    // fade keeps its place relative to the sync point.
    if (in_ruleTo.fadeParams.transitionTime > 0)
        fade.iFadeOffset += in_iDestinationLookAhead;
    in_pNewTransition->m_cmdPlay.fadeParams = fade;
    in_pNewTransition->m_bCmdPlayPending = true;

    // Actions tied to source music after the sync point would belong to music that is now left.
    // They are collected so that the caller can have them rescheduled.
    in_source.CancelActionsAfterTransitionSyncPoint(io_listCancelledActions, in_iSyncPoint);
    // Goes through the source's later windows too, until none is left or one has no end, which
    // would otherwise never finish. The second argument keeps the walk from growing the music it
    // visits.
    while (!in_source.m_bIsDurationInfinite && in_source.HasItem()) {
        GetNextScheduleWindow(in_source, true);
        in_source.CancelActionsAfterTransitionSyncPoint(io_listCancelledActions, in_iSyncPoint);
    }
    // Queued only after the walk, which follows pNextItem and would otherwise run on into the new
    // music.
    m_queueTransitions.AddLast(in_pNewTransition);
}
