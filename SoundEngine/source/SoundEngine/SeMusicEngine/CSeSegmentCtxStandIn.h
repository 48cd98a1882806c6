// Stand-in: the segment context's part scheduled items use, until segment contexts land.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeMusicCtx.h"

class CSeMatrixAwareCtx;
class CSeMusicSegment;
class CSeScheduledItem;

class CSeSegmentCtxStandIn : public CSeMusicCtx {
public:
    // Holds a reference on the segment.
    CSeSegmentCtxStandIn(CSeMusicSegment* segment, CSeMatrixAwareCtx* parent);
    ~CSeSegmentCtxStandIn() override;

    // The look-ahead from the start position; the segment is heard from there.
    virtual int32_t Prepare(int32_t in_iStartPosition);
    virtual void Process(int64_t in_iSegmentPosition, uint32_t in_uNumSamples);

    CSeMusicSegment* SegmentNode() const { return m_pSegmentNode; }

    // Null once detached.
    CSeScheduledItem* m_pOwner = nullptr;
    // Segment position from which the segment is heard.
    int32_t m_iAudibleTime = 0;

private:
    CSeMusicSegment* m_pSegmentNode;
};
