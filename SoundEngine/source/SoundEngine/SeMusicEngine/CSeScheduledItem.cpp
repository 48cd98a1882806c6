/*
 * A scheduled item carries one segment context through its life on a chain: Prepare sets when to
 * play, AttachStopCmd when to stop, and Process carries out both as the audio buffers reach them,
 * along with the attached actions. Command times, action times and segment positions share one
 * scale, relative to the item's local time, with 0 at the entry cue. The item holds a reference to
 * the segment and the segment points back to it; OnStopped and Destroy cut both links. Pending
 * state changes are performed, not dropped, whichever way the item ends.
 */
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

CSeScheduledItem::CSeScheduledItem(int64_t in_iLocalTime, CSeSegmentCtx* segment)
    : m_iLocalTime(in_iLocalTime), m_pSegment(segment)
{
    if (!m_pSegment)
        return;
    m_pSegment->AddRef();
    m_pSegment->m_pOwner = this;
}

bool CSeScheduledItem::CanDestroy() const
{
    // A pending play does not keep the item alive; an attached segment, a pending stop or a
    // waiting action does.
    return !m_pSegment && !m_bCmdStopPending && m_listAssociatedActions.IsEmpty();
}

void CSeScheduledItem::Destroy()
{
    // A chain may destroy an item that still holds actions: their state
    // changes must still land, or the game's state would be lost.
    FreeActions(false);
    if (m_pSegment) {
        m_pSegment->m_pOwner = nullptr;
        m_pSegment->Release();
        m_pSegment = nullptr;
    }
    // The memory comes from the engine's pool, so the destructor is called by hand and the block
    // is given back to that pool; a plain delete would not match.
    this->~CSeScheduledItem();
    SE::MemoryMgr::Free(g_DefaultPoolId, this);
}

void CSeScheduledItem::FreeActions(bool onlyStates)
{
    // The cursor points at the link that leads to the current action, so the first entry is
    // unlinked in the same way as a later one.
    SeAssociatedAction** link = &m_listAssociatedActions.m_pFirst;
    while (SeAssociatedAction* action = *link) {
        const bool isState = action->eActionType == AssocActionTypeState;
        if (onlyStates && !isState) {
            link = &action->pNextLightItem;
            continue;
        }
        *link = action->pNextLightItem;
        if (isState)
            CSeMusicRenderer::PerformDelayedStateChange(action->pStateChangeCookie);
        SE::MemoryMgr::Free(g_DefaultPoolId, action);
    }
}

int32_t CSeScheduledItem::Prepare(uint32_t in_uSyncPosition, int32_t in_iStartPosition, const SeMusicFade& fade)
{
    int32_t lookAhead = 0;
    if (m_pSegment) {
        // A fade that begins later than the start position makes the sound before it useless, so
        // playback starts at the fade instead.
        if (fade.transitionTime > 0 && fade.iFadeOffset > in_iStartPosition)
            in_iStartPosition = fade.iFadeOffset;
        lookAhead = m_pSegment->Prepare(in_iStartPosition) +
                    static_cast<int32_t>(static_cast<int64_t>(in_uSyncPosition) - in_iStartPosition);
    }
    // With a sync position of 10000, a start of 4000 and 500 from the segment's Prepare, the
    // look-ahead is 500 + 6000 = 6500 and the play command falls at 3500, which is 500 before the
    // start position.
    m_cmdPlay.iRelativeTime = static_cast<int32_t>(static_cast<int64_t>(in_uSyncPosition) - lookAhead);
    // Clears an earlier fade-in, so SetFadeIn has to be called after Prepare.
    m_cmdPlay.fadeParams.transitionTime = 0;
    m_bCmdPlayPending = true;
    return lookAhead;
}

void CSeScheduledItem::SetFadeIn(SeTimeMs time, SeCurveInterpolation curve, int32_t fadeOffset)
{
    m_cmdPlay.fadeParams = SeMusicFade{time, curve, fadeOffset};
    m_bCmdPlayPending = true;
}

void CSeScheduledItem::AttachStopCmd(SeTimeMs time, SeCurveInterpolation curve, int32_t in_iRelativeTime)
{
    // A stop before the start would play nothing: it moves to the start,
    // and its fade loses the time between.
    if (in_iRelativeTime < m_cmdPlay.iRelativeTime) {
        // The difference is negative here. At 48 kHz, a play at -4800 and a stop asked for at
        // -9600 shorten a fade of 500 ms by 100 ms, to 400.
        time += SeMusicSamplesToMs(int64_t{in_iRelativeTime} - m_cmdPlay.iRelativeTime);
        in_iRelativeTime = m_cmdPlay.iRelativeTime;
    }
    m_cmdStop = SeSegmentStopCmd{in_iRelativeTime, TransParams{time, curve}};
    m_bCmdStopPending = true;
}

// Moves the stop to the exit cue or to the end of the post-exit, unless the stop has a fade, which
// keeps its own time. The pending flag is not touched and AttachStopCmd overwrites the time, so
// this belongs after that call.
void CSeScheduledItem::ForcePostExit(bool in_bPlayPostExit)
{
    if (!m_pSegment || m_cmdStop.transParams.TransitionTime != 0)
        return;
    const CSeMusicSegment* segment = m_pSegment->SegmentNode();
    m_cmdStop.iRelativeTime =
        static_cast<int32_t>(segment->ActiveDuration() + (in_bPlayPostExit ? segment->PostExitDuration() : 0));
}

void CSeScheduledItem::StopSegment(int64_t in_iCurrentTime)
{
    // The fade-out lasts as long as the segment has been audible: one heard for 200 ms fades over
    // 200 ms, and one not audible yet stops with no fade. The caller must have checked that there
    // is a segment.
    const int64_t heard = std::max<int64_t>(in_iCurrentTime - m_iLocalTime - m_pSegment->m_iAudibleTime, 0);
    m_pSegment->_Stop(TransParams{SeMusicSamplesToMs(heard), SeCurveInterpolation_Linear});
    m_bWasPlaybackSkipped = true;
}

void CSeScheduledItem::CancelPlayback(int64_t in_iCurrentTime)
{
    // With nothing playing, or a skip already under way, there is no fade to wait for, so the item
    // lets go at once.
    if (!m_pSegment || !m_pSegment->IsPlaying() || m_bWasPlaybackSkipped) {
        OnStopped();
        return;
    }
    StopSegment(in_iCurrentTime);
}

void CSeScheduledItem::Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, bool cutoff)
{
    const int64_t position = in_iCurrentTime - m_iLocalTime;
    const int64_t end = position + in_uNumSamples;
    if (m_pSegment) {
        // The buffer covers position up to but not including end, so a command on the border
        // between two buffers runs in just one of them.
        if (m_bCmdPlayPending && position <= m_cmdPlay.iRelativeTime && m_cmdPlay.iRelativeTime < end) {
            if (cutoff)
                m_bWasPlaybackSkipped = true;
            else
                m_pSegment->_Play(m_cmdPlay.fadeParams);
            m_bCmdPlayPending = false;
        }
        // A segment stopped at once detaches itself from the item.
        if (m_pSegment && !m_bCmdPlayPending && cutoff && m_pSegment->IsPlaying() && !m_bWasPlaybackSkipped)
            StopSegment(in_iCurrentTime);
        if (m_bCmdStopPending && position <= m_cmdStop.iRelativeTime && m_cmdStop.iRelativeTime < end) {
            // Cleared before the call, because the stop can detach the segment from within.
            m_bCmdStopPending = false;
            // The stop lands inside the buffer: at position 512, a stop at 1000 is passed on with
            // an offset of 488 samples.
            if (m_pSegment)
                m_pSegment->_Stop(m_cmdStop.transParams, static_cast<uint32_t>(m_cmdStop.iRelativeTime - position));
        }
        if (m_pSegment && m_pSegment->IsPlaying() && !m_pSegment->IsPaused())
            m_pSegment->Process(static_cast<int32_t>(position), in_uNumSamples);
    }
    SeAssociatedAction** link = &m_listAssociatedActions.m_pFirst;
    while (SeAssociatedAction* action = *link) {
        // There is no lower bound, unlike for the commands above, so an action whose time has
        // already passed is handled in this buffer too.
        if (action->iRelativeTime >= end) {
            link = &action->pNextLightItem;
            continue;
        }
        *link = action->pNextLightItem;
        if (action->eActionType == AssocActionTypeState)
            CSeMusicRenderer::PerformDelayedStateChange(action->pStateChangeCookie);
        SE::MemoryMgr::Free(g_DefaultPoolId, action);
    }
}

void CSeScheduledItem::OnPaused()
{
    // State changes take effect at the pause rather than wait for playback to reach them; other
    // actions stay in the list.
    FreeActions(true);
}

// Leaves the item in the state CanDestroy asks for: no segment, no pending stop and no action.
void CSeScheduledItem::OnStopped()
{
    m_bCmdPlayPending = false;
    m_bCmdStopPending = false;
    FreeActions(false);
    if (!m_pSegment)
        return;
    CSeSegmentCtx* segment = m_pSegment;
    // Both links are cut before the release, which may drop the last reference to the context.
    m_pSegment = nullptr;
    segment->m_pOwner = nullptr;
    segment->Release();
}

SERESULT CSeScheduledItem::GetInfo(int32_t segmentPosition, SeSegmentInfo& out) const
{
    out = SeSegmentInfo{};
    // An item without segment answers with an empty info, not an error.
    if (!m_pSegment)
        return SE_Success;
    const CSeMusicSegment* segment = m_pSegment->SegmentNode();
    out.iCurrentPosition = SeMusicSamplesToMs(segmentPosition);
    out.iPreEntryDuration = SeMusicSamplesToMs(segment->PreEntryDuration());
    out.iActiveDuration = SeMusicSamplesToMs(segment->ActiveDuration());
    out.iPostExitDuration = SeMusicSamplesToMs(segment->PostExitDuration());
    const int64_t remaining = int64_t{m_pSegment->m_iAudibleTime} - segmentPosition;
    out.iRemainingLookAhead = remaining > 0 ? SeMusicSamplesToMs(remaining) : 0;
    return SE_Success;
}

void CSeScheduledItem::NotifyMusicCallbacks(int32_t segmentPosition, uint32_t frameLength, uint32_t flags,
                                            SePlayingID playingID) const
{
    if (flags == 0 || !m_pSegment)
        return;
    const CSeMusicSegment* segment = m_pSegment->SegmentNode();
    const SeMusicGrid& grid = segment->GetMusicGrid();
    const int64_t start = segmentPosition;
    const int64_t end = start + frameLength;
    if (flags & SE_MusicSyncUserCue)
        segment->NotifyUserCuesInRange(playingID, grid, segmentPosition, frameLength);
    // The entry cue is position 0, sent by the one frame that contains it; the exit cue below
    // follows the same rule at the active duration.
    if ((flags & SE_MusicSyncEntry) && start <= 0 && 0 < end)
        g_pPlayingMgr->NotifyMusic(playingID, SE_MusicSyncEntry, grid);
    uint32_t bars = 0;
    uint32_t beats = 0;
    uint32_t grids = 0;
    segment->GetNumMusicGridInRange(segmentPosition, frameLength, bars, beats, grids);
    const struct {
        SeCallbackType type;
        uint32_t count;
    } units[] = {{SE_MusicSyncBar, bars}, {SE_MusicSyncBeat, beats}, {SE_MusicSyncGrid, grids}};
    for (const auto& unit : units) {
        if (!(flags & unit.type))
            continue;
        // One notification per unit crossed: a frame that spans one bar and two beats sends one
        // bar, then two beats.
        for (uint32_t i = 0; i < unit.count; ++i)
            g_pPlayingMgr->NotifyMusic(playingID, unit.type, grid);
    }
    const int64_t active = segment->ActiveDuration();
    if ((flags & SE_MusicSyncExit) && start <= active && active < end)
        g_pPlayingMgr->NotifyMusic(playingID, SE_MusicSyncExit, grid);
}

void CSeScheduledItem::PopAssociatedActionsToRescheduleAfterTransitionSyncPoint(SeAssociatedActionList& out,
                                                                                int64_t in_iMinActionTime)
{
    SeAssociatedAction** link = &m_listAssociatedActions.m_pFirst;
    while (SeAssociatedAction* action = *link) {
        // A state change at the sync point stays with the old segment.
        const bool cancel =
            action->iRelativeTime > in_iMinActionTime ||
            (action->iRelativeTime == in_iMinActionTime && action->eActionType == AssocActionTypeStinger);
        if (!cancel) {
            link = &action->pNextLightItem;
            continue;
        }
        *link = action->pNextLightItem;
        // The action now belongs to the caller's list. Adding at the front reverses the order, so
        // actions at 1100 and 1200 come out as 1200, 1100.
        out.AddFirst(action);
    }
}
