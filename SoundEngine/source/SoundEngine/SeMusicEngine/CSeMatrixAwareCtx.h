// A music context with a schedule (switch, sequence and chain contexts):
// its time origin in its parent's time line and the sequencer of its tree.
// A context without parent is registered with the music renderer, which
// gives it a sequencer.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeMusicCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSwitchTransition.h"

class CSeMatrixSequencer;
class CSeMusicNode;
class CSeMusicSegment;
class CSeScheduleWindow;

class CSeMatrixAwareCtx : public CSeMusicCtx {
public:
    explicit CSeMatrixAwareCtx(CSeMatrixAwareCtx* in_pParentCtx) : CSeMusicCtx(in_pParentCtx) {}

    SERESULT Init(CSeRegisteredObj* gameObj, UserParams& userParams);

    virtual void EndInit() {}
    virtual void Process(int64_t in_iCurrentTime, uint32_t in_uNumSamples, SeCutoffInfo& cutoff) = 0;
    // The look-ahead in samples.
    virtual int32_t Prepare(const SeMusicTransDestRule* rule, int32_t in_iMinTimeToSync, SeUniqueID& out_uSelectedCue,
                            SeUniqueID in_uCueHashForMatchSrc) = 0;
    virtual void GetNextScheduleWindow(CSeScheduleWindow& window, bool doNotGrow) = 0;
    virtual void RefreshWindow(CSeScheduleWindow& window) = 0;
    virtual void QueryLookAheadInfo(int64_t& out_iFirstItemTime, int64_t& out_iAudibleTime) = 0;
    virtual CSeMusicNode* Node() = 0;
    virtual bool CanRestartPlaying() = 0;
    virtual void CancelPlayback(int64_t in_iCurrentTime) = 0;
    virtual void PerformDelayedSwitchChange() = 0;
    virtual SERESULT SeekTimeAbsolute(SeTimeMs&, bool) { return SE_Fail; }
    virtual SERESULT SeekPercent(float&, bool) { return SE_Fail; }
    virtual SERESULT GetPlayingSegmentInfo(SeSegmentInfo& out);

    void OnStopped() override;

    // m_iLocalTime of this context and every ancestor.
    int64_t GetAbsoluteTimeOffset() const;
    // The silent part before the first audible sample.
    uint32_t GetSilentDuration();
    CSeMusicSegment* GetFirstSegmentNode(CSeMusicNode** out_ppParentNode);
    // Ends a Process, which took a reference on the context at its start.
    void ProcessEpilogue(int64_t in_iCurrentTime, uint32_t in_uNumSamples);

    CSeMatrixAwareCtx* ParentCtx() const { return static_cast<CSeMatrixAwareCtx*>(m_pParentCtx); }

    CSeMatrixSequencer* m_pSequencer = nullptr;
    int64_t m_iLocalTime = 0;
    CSeMatrixAwareCtx* pNextTopLevelSibling = nullptr;

protected:
    void DetachTopLevel() override;
};
