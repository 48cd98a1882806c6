// Stand-in: the chain context's part the schedule uses (item time offset, validity), until chain contexts land.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"

class CSeScheduledItem;

class CSeChainCtxStandIn : public CSeMatrixAwareCtx {
public:
    explicit CSeChainCtxStandIn(CSeMatrixAwareCtx* in_pParentCtx) : CSeMatrixAwareCtx(in_pParentCtx) {}

    virtual bool IsValid() const = 0;

    // Subtracted from item times to give context times.
    int64_t m_uItemsTimeOffset = 0;
};

namespace SeScheduledChain {

// A scheduled item and the chain context that holds it.
struct SelfContainedIter {
    CSeScheduledItem* pItem = nullptr;
    CSeChainCtxStandIn* pCtx = nullptr;

    // The item's time on its context's time line; 0 when negative.
    int64_t GetScheduledItemTime() const;
    // Not clamped: negative before the entry cue.
    int64_t CtxTimeToSegmentPosition(int64_t t) const;
    int64_t SegmentPositionToCtxTime(int64_t p) const;
};

} // namespace SeScheduledChain
