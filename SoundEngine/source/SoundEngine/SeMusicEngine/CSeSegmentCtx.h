// The playing instance of one music segment inside a chain: it turns the
// segment's tracks and clip playlists into timed play and stop actions,
// runs them sample-accurately, starts the clips' play instances through the
// music renderer and feeds them their automation curves. Owned by its
// scheduled item, which tells it when to play and stop.
#pragma once

#include <cstdint>

#include "SoundEngine/SeAudiolib/CSeArray.h"
#include "SoundEngine/SeMusicEngine/CSeContextualMusicSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicCtx.h"
#include "SoundEngine/SeMusicEngine/SeMusicAction.h"

class CSeChainCtx;
class CSeMatrixAwareCtx;
class CSeMusicSegment;
class CSeMusicSource;
class CSeMusicTrack;
class CSeScheduledItem;

class CSeSegmentCtx : public CSeMusicCtx {
public:
    static constexpr uint32_t kTracksGrowBy = 8;
    static constexpr uint32_t kTrackRSGrowBy = 16;

    // Holds references on the segment and its tracks.
    CSeSegmentCtx(CSeMusicSegment* in_pSegmentNode, CSeMatrixAwareCtx* in_pParentCtx);
    ~CSeSegmentCtx() override;

    // Connects to the parent and chooses each track's sub-track, once.
    SERESULT Init(CSeRegisteredObj* in_pGameObj, UserParams& in_rUserparams);
    // The segment is heard from the position; returns its look-ahead.
    // Virtual so that tests can script a look-ahead.
    virtual int32_t Prepare(int32_t in_iSourceOffset);
    int32_t ComputeMinSrcLookAhead(int32_t in_iPosition) const;
    // One frame from the segment position in_iTime (relative to the entry cue).
    virtual void Process(int32_t in_iTime, uint32_t in_uNumSamples);
    void ExecuteScheduledCmds(int32_t in_iTime, uint32_t in_uNumSamples);
    void ScheduleAudioClips();
    // Where a clip that comes back from virtual restarts; false when it is over.
    bool GetSourceInfoForPlaybackRestart(const CSeMusicPBI* in_pPBI, int32_t& out_iLookAhead,
                                         int32_t& out_iSourceOffset) const;
    // The instance ended by itself: its stop action and automation go.
    void RemoveAllReferences(CSeMusicPBI* in_pPBI);

    void OnPlayed() override;
    void OnPaused() override;
    void OnResumed() override;
    void OnStopped() override;

    CSeMusicSegment* SegmentNode() const { return m_pSegmentNode; }
    const CSeContextualMusicSequencer& Sequencer() const { return m_sequencer; }
    const SeMusicAutomationList& Automation() const { return m_listAutomation; }

    // Null once detached.
    CSeScheduledItem* m_pOwner = nullptr;
    // Segment position (relative to the entry cue) from which the segment is heard.
    int32_t m_iAudibleTime = 0;

private:
    CSeChainCtx* ParentChain() const;
    bool IsLastFrame() const { return m_eStatus == SeMusicCtxStatus_LastFrame; }
    // The clip's source, when its sub-track is the one chosen for the track.
    CSeMusicSource* ChosenSource(uint32_t track, const SeTrackSrc& clip) const;
    void ScheduleClip(CSeMusicTrack* track, uint32_t clipIndex, CSeMusicSource* source, int64_t audibleStart);
    void ExecutePlay(SeMusicActionPlay* action, int32_t in_iOffset, int32_t in_iFrameEnd);
    // Evaluates an automation curve at the clip position of the segment
    // position and hands it to the instance.
    void ApplyAutomation(const SeMusicAutomation& item, int64_t in_iSegmentPosition) const;
    // Applies once more and frees every automation item of the instance.
    void FinishAutomation(CSeMusicPBI* pbi, int64_t in_iSegmentPosition);

    CSeContextualMusicSequencer m_sequencer;
    CSeMusicSegment* m_pSegmentNode;
    CSeArray<CSeMusicTrack*, kTracksGrowBy> m_arTracks;
    CSeArray<uint16_t, kTrackRSGrowBy> m_arTrackRS;
    SeMusicAutomationList m_listAutomation;
};
