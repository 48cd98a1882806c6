// One music segment played on its own (directly, or chosen by a switch
// container) as a chain of two items: the segment, stopped at the end of
// its post-exit, and a silent item at its exit cue. Seeking by time or by
// percentage rebuilds the chain at the new position.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"

class CSeMusicSegment;

class CSeSequencableSegmentCtx : public CSeChainCtx {
public:
    // Holds a reference on the segment.
    CSeSequencableSegmentCtx(CSeMusicSegment* in_pSegmentNode, CSeMatrixAwareCtx* in_pParentCtx);
    ~CSeSequencableSegmentCtx() override;

    // The chain starts with the pre-entry.
    SERESULT Init(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams);
    SERESULT SetupSegmentChain(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams, int32_t in_iStartPos,
                               int32_t& out_iLookAheadDuration);
    // Samples relative to the entry cue; a failure stops the context at once.
    SERESULT Seek(int32_t in_iSeekPosition);

    CSeMusicNode* Node() override;
    SERESULT SeekTimeAbsolute(SeTimeMs& io_position, bool in_bSnapToCue) override;
    SERESULT SeekPercent(float& io_fPercent, bool in_bSnapToCue) override;
    SERESULT GetPlayingSegmentInfo(SeSegmentInfo& out_segmentInfo) override;
    bool IsValid() const override { return true; }

private:
    CSeMusicSegment* m_pSegmentNode;
};
