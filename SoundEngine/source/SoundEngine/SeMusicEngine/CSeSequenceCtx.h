// The playing instance of a music playlist container: a segment chain
// whose items it makes itself, asking its playlist iterator which segment
// comes next and the container's transition rules how the previous one is
// left and the next one entered, three items ahead of the playhead.
#pragma once

#include <cstdint>

#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"
#include "SoundEngine/SeMusicEngine/SeRSIterator.h"

class CSeMusicRanSeqCntr;
struct SeMusicTransitionRule;

class CSeSequenceCtx : public CSeChainCtx {
public:
    // Items the chain keeps at or after the playhead.
    static constexpr uint32_t kItemsAhead = 3;
    // Segments one call may schedule before the chain is given up.
    static constexpr uint32_t kMaxSegmentsPerCall = 64;

    CSeSequenceCtx(CSeMusicRanSeqCntr* in_pSequenceNode, CSeMatrixAwareCtx* in_pParentCtx);
    ~CSeSequenceCtx() override;

    // The first segment scheduled and prepared; the context's time origin
    // is its look-ahead.
    SERESULT Init(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams);
    void EndInit() override;
    CSeMusicNode* Node() override;
    bool IsValid() const override { return m_bIsChainValid; }
    bool Grow() override;
    void UpdateChainLength(int64_t in_iCurrentTime) override;
    CSeScheduledItem* HandleFatalError() override;

    // The first item added for the iterator's next segment, or none.
    CSeScheduledItem* ScheduleNextSegment(bool& out_bPlayPreEntry);
    CSeScheduledItem* AppendItem(const SeMusicTransitionRule& in_rule, CSeScheduledItem* in_pSrcItem,
                                 SeUniqueID in_nextID);
    // Restarts the playlist at the item; the chain's first item, or none.
    CSeScheduledItem* JumpToSegment(uint32_t in_uJumpToID);

    SeRSIterator m_PlayListIterator;

private:
    // Schedules one more segment; false when the chain did not grow.
    bool ScheduleMore();

    CSeMusicRanSeqCntr* m_pSequenceNode;
    bool m_bIsChainValid = true;
};
