// A cursor over a music tree's schedule in time order: the switch branch
// taken at each nesting level, the scheduled item of a chain it is on, and
// how long that item lasts before the next window. Built on the stack for
// one query or one walk; the contexts fill it in.
#pragma once

#include <cstdint>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchTransition.h"
#include "SoundEngine/SeMusicEngine/SeAssociatedAction.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeMatrixAwareCtx;
class CSeMusicNode;
class CSeMusicSegment;

class CSeScheduleWindow {
public:
    // Branch levels held before the stack grows (nesting comes from bank data).
    static constexpr uint32_t kBranchStackGrowBy = 32;

    struct BranchStack {
        CSeArray<SeTransQueueIter, kBranchStackGrowBy> m_arBranches;
        uint32_t Size() const { return m_arBranches.Length(); }
    };

    // Enters a nesting level for its lifetime.
    class AutoBranchLevel {
    public:
        explicit AutoBranchLevel(CSeScheduleWindow& window) : m_window(window) { ++m_window.m_uLevel; }
        ~AutoBranchLevel()
        {
            BU_ASSERT(m_window.m_uLevel > 0, "branch level left twice");
            --m_window.m_uLevel;
        }
        AutoBranchLevel(const AutoBranchLevel&) = delete;
        AutoBranchLevel& operator=(const AutoBranchLevel&) = delete;

    private:
        CSeScheduleWindow& m_window;
    };

    // The creator fills in its first window.
    CSeScheduleWindow(CSeMatrixAwareCtx* creator, bool firstItemOnly);
    explicit CSeScheduleWindow(bool firstItemOnly);
    CSeScheduleWindow(const CSeScheduleWindow&) = delete;
    CSeScheduleWindow& operator=(const CSeScheduleWindow&) = delete;

    void SetScheduledItem(const SeScheduledChain::SelfContainedIter& item);
    void SetDuration(uint64_t duration, bool in_bInfinite);
    // The branch at the current level; null below the last recorded one.
    SeTransQueueIter GetBranch() const;
    // Records the branch of the current level. Without memory for a deeper
    // level the window ends: it holds no item, and gets none any more.
    void SetBranch(SeTransQueueIter branch);

    int64_t StartTime() const;
    int64_t StartTimeRelativeToCurrentLevel() const;
    int64_t ChainCtxTimeRelativeToLevel(uint32_t level) const;
    CSeMusicSegment* GetNode(CSeMusicNode** out_ppParentNode) const;
    bool IsAtExitCue(uint64_t time) const;
    SERESULT FindSyncPoint(int64_t minTime, SeSyncType syncType, SeUniqueID& ioCueFilter, bool skipEntryCue,
                           bool succeedOnNothing, int64_t& outSyncTime) const;
    void NotifyMusicCallbacks(int64_t time, uint32_t frameLength, uint32_t flags, SePlayingID playingID) const;
    void CancelActionsAfterTransitionSyncPoint(SeAssociatedActionList& out, int64_t syncTime) const;

    bool HasItem() const { return m_itScheduledItem.pItem != nullptr; }
    const SeScheduledChain::SelfContainedIter& Item() const { return m_itScheduledItem; }

    BranchStack m_arBranchStack;
    SeScheduledChain::SelfContainedIter m_itScheduledItem;
    uint32_t m_uLevel = 0;
    uint64_t m_uWindowDuration = 0;
    bool m_bIsDurationInfinite = true;
    bool m_bInvalidChain = false;
    bool m_bFirstItemOnly;
    // A branch could not be recorded: the window ends without item.
    bool m_bBranchFailed = false;
};
