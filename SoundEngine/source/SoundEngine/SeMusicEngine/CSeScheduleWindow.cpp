/*
 * Positions on a nested schedule are resolved here by adding up the local times of the branches
 * taken and the time of the item in its chain. The contexts enter a level, record its branch with
 * SetBranch, then set the item and its duration; the queries read that state. Times passed in are
 * counted from the root of the walk, and each query subtracts the branch offset before asking the
 * item for a segment position.
 */
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

CSeScheduleWindow::CSeScheduleWindow(CSeMatrixAwareCtx* creator, bool firstItemOnly) : m_bFirstItemOnly(firstItemOnly)
{
    creator->GetNextScheduleWindow(*this, false);
}

CSeScheduleWindow::CSeScheduleWindow(bool firstItemOnly) : m_bFirstItemOnly(firstItemOnly) {}

void CSeScheduleWindow::SetScheduledItem(const SeScheduledChain::SelfContainedIter& item)
{
    if (m_bBranchFailed) {
        m_itScheduledItem = {};
        return;
    }
    m_itScheduledItem = item;
    // An item of a chain that is no longer valid is still held, but FindSyncPoint then treats it
    // as having no cues.
    m_bInvalidChain = item.pCtx && !item.pCtx->IsValid();
}

void CSeScheduleWindow::SetDuration(uint64_t duration, bool in_bInfinite)
{
    m_uWindowDuration = duration;
    m_bIsDurationInfinite = in_bInfinite;
}

SeTransQueueIter CSeScheduleWindow::GetBranch() const
{
    // Levels count from 1, so level 2 reads index 1. With two branches recorded, level 3 has none
    // yet.
    if (m_uLevel == 0 || m_uLevel > m_arBranchStack.Size())
        return nullptr;
    return m_arBranchStack.m_arBranches[m_uLevel - 1];
}

void CSeScheduleWindow::SetBranch(SeTransQueueIter branch)
{
    BU_ASSERT(m_uLevel > 0, "a branch recorded outside any level");
    auto& branches = m_arBranchStack.m_arBranches;
    const uint32_t below = m_uLevel - 1;
    BU_ASSERT(branches.Length() >= below, "a branch level skipped");
    // The same branch again keeps the item and all deeper branches, so a walk can go on from where
    // it was.
    if (branches.Length() > below && branches[below] == branch)
        return;
    m_itScheduledItem = {};
    // Deeper branches belonged to the branch being replaced. With A, B, C recorded, setting X at
    // level 2 removes C and B and leaves A, X.
    while (branches.Length() > below)
        branches.Erase(branches.Length() - 1);
    if (!branches.AddLast(branch))
        m_bBranchFailed = true;
}

// For branches with local times 100, 40 and 5, level 0 gives 145, level 1 gives 45 and level 3
// gives 0.
int64_t CSeScheduleWindow::ChainCtxTimeRelativeToLevel(uint32_t level) const
{
    int64_t offset = 0;
    for (uint32_t i = level; i < m_arBranchStack.Size(); ++i)
        offset += m_arBranchStack.m_arBranches[i]->m_pDestCtx->m_iLocalTime;
    return offset;
}

int64_t CSeScheduleWindow::StartTime() const
{
    if (!HasItem())
        return INT64_MAX;
    return ChainCtxTimeRelativeToLevel(0) + m_itScheduledItem.GetScheduledItemTime();
}

int64_t CSeScheduleWindow::StartTimeRelativeToCurrentLevel() const
{
    if (!HasItem())
        return INT64_MAX;
    // The sum includes the branch of the current level itself, so the result is on the time line
    // of the context that holds that branch.
    return ChainCtxTimeRelativeToLevel(m_uLevel > 0 ? m_uLevel - 1 : 0) + m_itScheduledItem.GetScheduledItemTime();
}

CSeMusicSegment* CSeScheduleWindow::GetNode(CSeMusicNode** out_ppParentNode) const
{
    if (!HasItem()) {
        if (out_ppParentNode)
            *out_ppParentNode = nullptr;
        return nullptr;
    }
    if (CSeSegmentCtx* segmentCtx = m_itScheduledItem.pItem->m_pSegment) {
        CSeMusicSegment* segment = segmentCtx->SegmentNode();
        if (out_ppParentNode)
            *out_ppParentNode = segment->MusicParent();
        return segment;
    }
    // An item without segment has no node of its own, so the chain's node stands for the parent,
    // or the node of the context above if the chain has none.
    if (out_ppParentNode) {
        CSeChainCtx* chain = m_itScheduledItem.pCtx;
        CSeMusicNode* node = chain->Node();
        if (!node && chain->ParentCtx())
            node = chain->ParentCtx()->Node();
        *out_ppParentNode = node;
    }
    return nullptr;
}

bool CSeScheduleWindow::IsAtExitCue(uint64_t time) const
{
    if (!HasItem() || !m_itScheduledItem.pItem->m_pSegment)
        return false;
    const int64_t position =
        m_itScheduledItem.CtxTimeToSegmentPosition(static_cast<int64_t>(time) - ChainCtxTimeRelativeToLevel(0));
    return position == m_itScheduledItem.pItem->m_pSegment->SegmentNode()->ActiveDuration();
}

SERESULT CSeScheduleWindow::FindSyncPoint(int64_t minTime, SeSyncType syncType, SeUniqueID& ioCueFilter,
                                          bool skipEntryCue, bool succeedOnNothing, int64_t& outSyncTime) const
{
    if (!HasItem())
        return SE_Fail;
    const int64_t start = StartTime();
    minTime = std::max(minTime, start);
    const int64_t levelOffset = ChainCtxTimeRelativeToLevel(0);
    const int64_t position = m_itScheduledItem.CtxTimeToSegmentPosition(minTime - levelOffset);
    const CSeSegmentCtx* segmentCtx = m_itScheduledItem.pItem->m_pSegment;
    int64_t syncPosition = position;
    if (!segmentCtx || m_bInvalidChain) {
        // Without a usable segment there are no cues to search: the filter is reset, and the sync
        // point is the requested time itself.
        ioCueFilter = 0;
        if (!succeedOnNothing && syncType != SyncTypeImmediate)
            return SE_Fail;
    } else {
        // Segment positions are 32-bit from here on. A negative one, in the pre-entry, is searched
        // from 0, the entry cue.
        if (position > UINT32_MAX)
            return SE_Fail;
        uint32_t exitPosition = 0;
        const SERESULT result = segmentCtx->SegmentNode()->GetExitSyncPos(
            static_cast<uint32_t>(std::max<int64_t>(position, 0)), syncType, ioCueFilter, skipEntryCue, exitPosition);
        if (result != SE_Success)
            return result;
        syncPosition = exitPosition;
    }
    outSyncTime = m_itScheduledItem.SegmentPositionToCtxTime(syncPosition) + levelOffset;
    // The end of the window is still allowed: from a start of 1000 with a duration of 500, a sync
    // at 1500 passes and one at 1501 fails.
    if (!m_bIsDurationInfinite && outSyncTime > start + static_cast<int64_t>(m_uWindowDuration))
        return SE_Fail;
    return SE_Success;
}

void CSeScheduleWindow::NotifyMusicCallbacks(int64_t time, uint32_t frameLength, uint32_t flags,
                                             SePlayingID playingID) const
{
    if (!HasItem() || !m_itScheduledItem.pItem->m_pSegment)
        return;
    const int64_t position = m_itScheduledItem.CtxTimeToSegmentPosition(time - ChainCtxTimeRelativeToLevel(0));
    m_itScheduledItem.pItem->NotifyMusicCallbacks(static_cast<int32_t>(position), frameLength, flags, playingID);
}

void CSeScheduleWindow::CancelActionsAfterTransitionSyncPoint(SeAssociatedActionList& out, int64_t syncTime) const
{
    // The list keeps its times relative to the item, hence the subtraction of its start.
    if (HasItem())
        m_itScheduledItem.pItem->PopAssociatedActionsToRescheduleAfterTransitionSyncPoint(out, syncTime - StartTime());
}
