// Music laid end to end on one time line: a chain of scheduled items, each
// a segment context (or silence) with its start time. The chain prepares
// its first item, processes the items frame by frame, drops finished items
// at the front, lets derived contexts add items ahead of the playhead, and
// tells schedule windows which item plays when and for how long.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"

class CSeChainCtx;
class CSeScheduledItem;
class CSeSegmentCtx;

// Items in order of start time; the chain context owns them.
struct SeScheduledChain {
    // A scheduled item and the chain context that holds it.
    struct SelfContainedIter {
        CSeScheduledItem* pItem = nullptr;
        CSeChainCtx* pCtx = nullptr;

        // The item's time on its context's time line; 0 when negative.
        int64_t GetScheduledItemTime() const;
        // Not clamped: negative before the entry cue.
        int64_t CtxTimeToSegmentPosition(int64_t t) const;
        int64_t SegmentPositionToCtxTime(int64_t p) const;
    };

    void AddLast(CSeScheduledItem* item);
    // Unlinks and returns the first item.
    CSeScheduledItem* RemoveFirst();

    CSeScheduledItem* m_pFirst = nullptr;
    CSeScheduledItem* m_pLast = nullptr;
    uint32_t m_uCount = 0;
};

class CSeChainCtx : public CSeMatrixAwareCtx {
public:
    explicit CSeChainCtx(CSeMatrixAwareCtx* in_pParentCtx) : CSeMatrixAwareCtx(in_pParentCtx) {}
    // Destroys the remaining items without stopping them.
    ~CSeChainCtx() override;

    // A new item at the time on the chain's time line (null segment: silence);
    // null without memory.
    CSeScheduledItem* EnqueueItem(uint64_t in_uTimeOffset, CSeSegmentCtx* in_pSegment);
    // Stops and destroys every item.
    void Flush();

    void OnStopped() override;
    void Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, SeCutoffInfo& io_cutoffInfo) override;
    int32_t Prepare(const SeMusicTransDestRule* in_pRule, int32_t in_iMinStartPosition, SeUniqueID& out_uSelectedCue,
                    SeUniqueID in_uCueHashForMatchSrc) override;
    void GetNextScheduleWindow(CSeScheduleWindow& io_window, bool in_bDoNotGrow) override;
    void RefreshWindow(CSeScheduleWindow& io_window) override;
    void QueryLookAheadInfo(int64_t& out_iPlayTime, int64_t& out_iPlayTimeAudible) override;
    bool CanRestartPlaying() override;
    void CancelPlayback(int64_t in_iCurrentTime) override;
    void PerformDelayedSwitchChange() override {}
    // Adds an item at the back; false when nothing was added.
    virtual bool Grow() { return false; }
    virtual void UpdateChainLength(int64_t) {}
    virtual CSeScheduledItem* HandleFatalError() { return m_chain.m_pLast; }
    virtual bool IsValid() const = 0;

    // The current position within the item's segment, relative to its entry cue.
    int32_t GetSegmentPosition(CSeScheduledItem* in_pItem);

    const SeScheduledChain& Chain() const { return m_chain; }

    // Subtracted from item times to give context times.
    uint32_t m_uItemsTimeOffset = 0;

protected:
    SeScheduledChain m_chain;

private:
    // The item's time on the context's time line, 0 when negative.
    int64_t ItemCtxTime(const CSeScheduledItem* item) const;
    // The window's duration up to the next item.
    void SetWindowDuration(CSeScheduleWindow& window, const CSeScheduledItem* item) const;
    void DestroyItems(bool stopFirst);
};
