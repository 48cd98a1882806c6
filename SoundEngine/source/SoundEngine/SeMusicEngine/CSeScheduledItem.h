// One segment placed on a chain's time line (or a silent item without
// segment): it owns the segment's context, carries its pending play and
// stop commands and the stinger and state actions placed in it.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/SeQueuedMsg.h"
#include "SoundEngine/SeMusicEngine/SeAssociatedAction.h"
#include "SoundEngine/SeMusicEngine/SeMusicTypes.h"

class CSeSegmentCtx;

struct SeSegmentPlayCmd {
    // Item-relative sample time.
    int32_t iRelativeTime;
    SeMusicFade fadeParams;
};

struct SeSegmentStopCmd {
    int32_t iRelativeTime;
    TransParams transParams;
};

class CSeScheduledItem {
public:
    // Takes a reference on the segment context and becomes its owner.
    CSeScheduledItem(int64_t in_iLocalTime, CSeSegmentCtx* segment);
    CSeScheduledItem(const CSeScheduledItem&) = delete;
    CSeScheduledItem& operator=(const CSeScheduledItem&) = delete;

    // Gives its actions back (state changes applied) and frees the item.
    void Destroy();
    bool CanDestroy() const;
    // The look-ahead; the play command goes that far before the sync position.
    int32_t Prepare(uint32_t in_uSyncPosition, int32_t in_iStartPosition, const SeMusicFade& fade);
    void SetFadeIn(SeTimeMs time, SeCurveInterpolation curve, int32_t fadeOffset);
    void AttachStopCmd(SeTimeMs time, SeCurveInterpolation curve, int32_t in_iRelativeTime);
    void ForcePostExit(bool in_bPlayPostExit);
    void CancelPlayback(int64_t in_iCurrentTime);
    void Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, bool cutoff);
    void OnPaused();
    void OnStopped();
    SERESULT GetInfo(int32_t segmentPosition, SeSegmentInfo& out) const;
    void NotifyMusicCallbacks(int32_t segmentPosition, uint32_t frameLength, uint32_t flags,
                              SePlayingID playingID) const;
    // Actions after the time, and stinger actions at it, to the head of out.
    void PopAssociatedActionsToRescheduleAfterTransitionSyncPoint(SeAssociatedActionList& out,
                                                                  int64_t in_iMinActionTime);
    void AddAssociatedAction(SeAssociatedAction* action) { m_listAssociatedActions.AddFirst(action); }

    bool IsPlayPending() const { return m_bCmdPlayPending; }
    bool IsStopPending() const { return m_bCmdStopPending; }
    bool WasPlaybackSkipped() const { return m_bWasPlaybackSkipped; }

    CSeScheduledItem* pNextItem = nullptr;
    int64_t m_iLocalTime;
    SeAssociatedActionList m_listAssociatedActions;
    CSeSegmentCtx* m_pSegment;
    SeSegmentPlayCmd m_cmdPlay = {};
    SeSegmentStopCmd m_cmdStop = {};

private:
    ~CSeScheduledItem() = default;
    // Stops the segment with a fade as long as it has been heard.
    void StopSegment(int64_t in_iCurrentTime);
    // Frees the state actions, applied first, or with onlyStates false every action.
    void FreeActions(bool onlyStates);

    bool m_bCmdPlayPending = false;
    bool m_bCmdStopPending = false;
    bool m_bWasPlaybackSkipped = false;
};
