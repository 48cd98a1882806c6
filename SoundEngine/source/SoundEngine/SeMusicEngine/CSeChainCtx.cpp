/*
 * Keeps a music context's scheduled items in a singly linked chain, prepares and processes them,
 * and tells schedule windows how long each item lasts. Items are stamped in chain time;
 * subtracting m_uItemsTimeOffset, which Prepare sets to the entry position, gives context time, so
 * Prepare must run before those conversions mean anything. Process drops finished items from the
 * front, while the window calls can make the chain grow at its end.
 */
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

// Clamped because an item entered partway starts before context time 0: local time 0 with an
// offset of 5000 gives -5000, reported as 0.
int64_t SeScheduledChain::SelfContainedIter::GetScheduledItemTime() const
{
    return std::max<int64_t>(pItem->m_iLocalTime - pCtx->m_uItemsTimeOffset, 0);
}

// Not clamped, so the skipped part counts: for an item at local time 0 with offset 5000, context
// time 0 is segment position 5000.
int64_t SeScheduledChain::SelfContainedIter::CtxTimeToSegmentPosition(int64_t t) const
{
    return t - (pItem->m_iLocalTime - pCtx->m_uItemsTimeOffset);
}

int64_t SeScheduledChain::SelfContainedIter::SegmentPositionToCtxTime(int64_t p) const
{
    return pItem->m_iLocalTime - pCtx->m_uItemsTimeOffset + p;
}

void SeScheduledChain::AddLast(CSeScheduledItem* item)
{
    BU_ASSERT(item != nullptr && item != m_pLast && item != m_pFirst, "an item is chained once");
    item->pNextItem = nullptr;
    if (m_pLast)
        m_pLast->pNextItem = item;
    else
        m_pFirst = item;
    m_pLast = item;
    ++m_uCount;
}

// Hands back the detached item, or null on an empty chain. Its link is cleared, so a caller
// walking the chain must read pNextItem beforehand.
CSeScheduledItem* SeScheduledChain::RemoveFirst()
{
    CSeScheduledItem* item = m_pFirst;
    if (!item)
        return nullptr;
    BU_ASSERT(m_uCount > 0, "scheduled chain count out of step with its list");
    m_pFirst = item->pNextItem;
    // Without this reset, the next AddLast would write through a pointer to an item that has left
    // the chain.
    if (!m_pFirst)
        m_pLast = nullptr;
    item->pNextItem = nullptr;
    --m_uCount;
    return item;
}

CSeChainCtx::~CSeChainCtx()
{
    DestroyItems(false);
}

// Each item is unlinked before it is stopped or destroyed, so the chain is consistent throughout.
void CSeChainCtx::DestroyItems(bool stopFirst)
{
    while (CSeScheduledItem* item = m_chain.RemoveFirst()) {
        if (stopFirst)
            item->OnStopped();
        item->Destroy();
    }
}

// Returns null when the allocation fails and leaves the chain as it was.
CSeScheduledItem* CSeChainCtx::EnqueueItem(uint64_t in_uTimeOffset, CSeSegmentCtx* in_pSegment)
{
    auto* item = SeNew<CSeScheduledItem>(g_DefaultPoolId, static_cast<int64_t>(in_uTimeOffset), in_pSegment);
    if (item)
        m_chain.AddLast(item);
    return item;
}

void CSeChainCtx::Flush()
{
    DestroyItems(true);
}

void CSeChainCtx::OnStopped()
{
    // The extra reference keeps this context alive until the final Release, even if stopping drops
    // the others.
    AddRef();
    DestroyItems(true);
    CSeMatrixAwareCtx::OnStopped();
    Release();
}

// Returns the look-ahead needed before time 0, or 0 for an empty chain, whose offset stays
// unchanged. out_uSelectedCue is written only when there is a rule and the first item has a
// segment.
int32_t CSeChainCtx::Prepare(const SeMusicTransDestRule* in_pRule, int32_t in_iMinStartPosition,
                             SeUniqueID& out_uSelectedCue, SeUniqueID in_uCueHashForMatchSrc)
{
    CSeScheduledItem* first = m_chain.m_pFirst;
    if (!first)
        return 0;
    int32_t entry = 0;
    int32_t lookAhead = 0;
    if (in_pRule) {
        int32_t start = 0;
        if (first->m_pSegment) {
            const CSeMusicSegment* segment = first->m_pSegment->SegmentNode();
            uint32_t entryPosition = 0;
            segment->GetEntrySyncPos(*in_pRule, static_cast<uint32_t>(std::max(in_iMinStartPosition, 0)),
                                     in_uCueHashForMatchSrc, out_uSelectedCue, entryPosition);
            entry = static_cast<int32_t>(entryPosition);
            start = entry;
            // With entry at 0, playback starts early by the pre-entry length, so a pre-entry of
            // 2000 gives a start of -2000.
            if (in_pRule->bPlayPreEntry && entry == 0 && in_pRule->eEntryType != EntryAtSameTime)
                start = -static_cast<int32_t>(segment->PreEntryDuration());
        }
        UpdateChainLength(entry);
        lookAhead = first->Prepare(static_cast<uint32_t>(entry), start, in_pRule->fadeParams);
    } else {
        // Only the entry is clamped; a minimum start of -500 gives entry 0 but still passes -500
        // as the play start.
        entry = std::max(in_iMinStartPosition, 0);
        UpdateChainLength(entry);
        lookAhead = first->Prepare(static_cast<uint32_t>(entry), in_iMinStartPosition,
                                   SeMusicFade{0, SeCurveInterpolation_Linear, 0});
    }
    m_uItemsTimeOffset = static_cast<uint32_t>(entry);
    // A later item that must start before time 0 needs more look-ahead.
    for (const CSeScheduledItem* item = first->pNextItem; item; item = item->pNextItem) {
        // For example, local time 48000, offset 47000 and relative time -3000 give -2000, so
        // look-ahead becomes at least 2000.
        const int64_t start = item->m_iLocalTime - m_uItemsTimeOffset + item->m_cmdPlay.iRelativeTime;
        lookAhead = static_cast<int32_t>(std::max<int64_t>(lookAhead, -start));
    }
    return lookAhead;
}

void CSeChainCtx::Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, SeCutoffInfo& io_cutoffInfo)
{
    const int64_t current = in_iCurrentTime - m_iLocalTime;
    const int64_t cutoff = io_cutoffInfo.iCutoffTime - m_iLocalTime;
    AddRef();
    if (m_eStatus == SeMusicCtxStatus_LastFrame && m_uNumLastSamples != kWholeFrame)
        in_uNumSamples = m_uNumLastSamples;
    // Item times are in chain time, so both the current time and the cutoff are shifted before
    // being compared with them.
    const int64_t chainTime = current + m_uItemsTimeOffset;
    const int64_t chainCutoff = cutoff + m_uItemsTimeOffset;
    UpdateChainLength(chainTime);
    // Only an unbroken run at the front may go, since RemoveFirst always takes the head. The first
    // item kept ends removal for this pass, and the last item always stays because it has no
    // successor.
    bool removing = true;
    for (CSeScheduledItem* item = m_chain.m_pFirst; item;) {
        const bool cutOff = io_cutoffInfo.bCutoff && item->m_iLocalTime >= chainCutoff;
        item->Process(chainTime, in_uNumSamples, cutOff);
        CSeScheduledItem* next = item->pNextItem;
        // The front item goes once the next one has started.
        if (removing && item->CanDestroy() && next && next->m_iLocalTime < chainTime) {
            m_chain.RemoveFirst();
            item->Destroy();
        } else {
            removing = false;
        }
        item = next;
    }
    ProcessEpilogue(current, in_uNumSamples);
}

int64_t CSeChainCtx::ItemCtxTime(const CSeScheduledItem* item) const
{
    return std::max<int64_t>(item->m_iLocalTime - m_uItemsTimeOffset, 0);
}

// Uses clamped times so the part skipped before the entry isn't counted: items at 0 and 5000 with
// offset 1000 last 4000, not 5000.
void CSeChainCtx::SetWindowDuration(CSeScheduleWindow& window, const CSeScheduledItem* item) const
{
    BU_ASSERT(item->pNextItem, "a finite window needs the next item");
    window.SetDuration(static_cast<uint64_t>(ItemCtxTime(item->pNextItem) - ItemCtxTime(item)), false);
}

// Moves a window already on this chain to the next item, clearing it at the end; any other window
// is placed on the chain afresh. An empty chain leaves such a window untouched.
void CSeChainCtx::GetNextScheduleWindow(CSeScheduleWindow& io_window, bool in_bDoNotGrow)
{
    CSeScheduledItem* item = nullptr;
    if (io_window.HasItem() && io_window.Item().pCtx == this) {
        item = io_window.Item().pItem->pNextItem;
        if (!item) {
            io_window.SetScheduledItem({});
            return;
        }
    } else {
        item = m_chain.m_pFirst;
        if (!item)
            return;
        if (!io_window.m_bFirstItemOnly) {
            const int64_t now =
                (m_pSequencer ? static_cast<int64_t>(m_pSequencer->Time()) : 0) - GetAbsoluteTimeOffset();
            // Stops at the last item whose successor hasn't started before now, which is the one
            // current at this time.
            while (item->pNextItem && ItemCtxTime(item->pNextItem) < now)
                item = item->pNextItem;
        }
    }
    io_window.SetScheduledItem({item, this});
    // Grow runs only for the last item and when allowed. If no successor results, the window gets
    // no finite end.
    if (!item->pNextItem && (in_bDoNotGrow || !Grow())) {
        io_window.SetDuration(0, true);
        return;
    }
    SetWindowDuration(io_window, item);
}

// Recomputes the duration for the same item, as it may have gained a successor since the window
// was set.
void CSeChainCtx::RefreshWindow(CSeScheduleWindow& io_window)
{
    const CSeScheduledItem* item = io_window.Item().pItem;
    if (!item)
        return;
    if (!item->pNextItem && !Grow()) {
        io_window.SetDuration(0, true);
        return;
    }
    SetWindowDuration(io_window, item);
}

// Takes minimums because a later item may start earlier: with offset 0, relative time -200 at 0
// and -1500 at 1000 give a play time of -500. The scan ends at the first item without a segment.
void CSeChainCtx::QueryLookAheadInfo(int64_t& out_iPlayTime, int64_t& out_iPlayTimeAudible)
{
    out_iPlayTime = 0;
    out_iPlayTimeAudible = 0;
    const CSeScheduledItem* first = m_chain.m_pFirst;
    if (!first || !first->m_pSegment)
        return;
    int64_t play = INT64_MAX;
    int64_t audible = INT64_MAX;
    for (const CSeScheduledItem* item = first; item && item->m_pSegment; item = item->pNextItem) {
        play = std::min(play, item->m_iLocalTime + item->m_cmdPlay.iRelativeTime);
        audible = std::min(audible, item->m_iLocalTime + item->m_pSegment->m_iAudibleTime);
    }
    out_iPlayTime = play - m_uItemsTimeOffset;
    out_iPlayTimeAudible = audible - m_uItemsTimeOffset;
}

bool CSeChainCtx::CanRestartPlaying()
{
    if (m_eStatus == SeMusicCtxStatus_LastFrame || m_eStatus == SeMusicCtxStatus_Stopped)
        return false;
    for (const CSeScheduledItem* item = m_chain.m_pFirst; item; item = item->pNextItem) {
        if (item->WasPlaybackSkipped())
            return false;
    }
    return true;
}

void CSeChainCtx::CancelPlayback(int64_t in_iCurrentTime)
{
    AddRef();
    // A context still in the created state is stopped at once; otherwise each item cancels itself
    // at the given chain time.
    if (m_eStatus == SeMusicCtxStatus_Created) {
        OnStopped();
    } else {
        const int64_t chainTime = in_iCurrentTime - m_iLocalTime + m_uItemsTimeOffset;
        for (CSeScheduledItem* item = m_chain.m_pFirst; item;) {
            // Read first, so the walk doesn't depend on the item after its cancellation.
            CSeScheduledItem* next = item->pNextItem;
            item->CancelPlayback(chainTime);
            item = next;
        }
    }
    Release();
}

// Walks the windows without growing the chain. The item's start is left unclamped, so the entry
// offset is included: with the other offsets at 0, item time 0, offset 5000 and now 200 give 5200.
int32_t CSeChainCtx::GetSegmentPosition(CSeScheduledItem* in_pItem)
{
    CSeScheduleWindow window(this, true);
    while (window.HasItem() && window.Item().pItem != in_pItem)
        GetNextScheduleWindow(window, true);
    // An item that is not in this chain has no position.
    if (!window.HasItem() || !in_pItem->m_pSegment)
        return 0;
    const int64_t now = m_pSequencer ? static_cast<int64_t>(m_pSequencer->Time()) : 0;
    return static_cast<int32_t>(now - GetAbsoluteTimeOffset() - window.ChainCtxTimeRelativeToLevel(0) -
                                (in_pItem->m_iLocalTime - m_uItemsTimeOffset));
}
