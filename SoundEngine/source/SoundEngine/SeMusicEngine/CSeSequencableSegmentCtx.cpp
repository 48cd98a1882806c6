/*
 * Builds, repositions and reports on the chain of a single segment. Init and Seek both go through
 * SetupSegmentChain, which fills an empty chain and hands back a look-ahead from which the caller
 * sets m_iLocalTime. The seeks by time and by percentage only turn their argument into samples
 * from the entry cue and leave the rest to Seek. Seek and the position report use m_pSequencer, so
 * Init has to come first.
 */
#include "SoundEngine/SeMusicEngine/CSeSequencableSegmentCtx.h"

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduleWindow.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

CSeSequencableSegmentCtx::CSeSequencableSegmentCtx(CSeMusicSegment* in_pSegmentNode, CSeMatrixAwareCtx* in_pParentCtx)
    : CSeChainCtx(in_pParentCtx), m_pSegmentNode(in_pSegmentNode)
{
    m_pSegmentNode->AddRef();
}

CSeSequencableSegmentCtx::~CSeSequencableSegmentCtx()
{
    m_pSegmentNode->Release();
}

CSeMusicNode* CSeSequencableSegmentCtx::Node()
{
    return m_pSegmentNode;
}

SERESULT CSeSequencableSegmentCtx::Init(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams)
{
    const SERESULT result = CSeMatrixAwareCtx::Init(in_GameObject, in_rUserparams);
    if (result != SE_Success)
        return result;
    int32_t lookAhead = 0;
    const SERESULT setup = SetupSegmentChain(in_GameObject, in_rUserparams,
                                             -static_cast<int32_t>(m_pSegmentNode->PreEntryDuration()), lookAhead);
    m_iLocalTime = lookAhead;
    return setup;
}

SERESULT CSeSequencableSegmentCtx::SetupSegmentChain(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams,
                                                     int32_t in_iStartPos, int32_t& out_iLookAheadDuration)
{
    out_iLookAheadDuration = 0;
    // Positions count from the entry cue, so the segment ends at active plus post-exit: with 48000
    // and 12000 samples the end is 60000, and a start at 60000 or later fails before anything is
    // created.
    const int64_t end = int64_t{m_pSegmentNode->ActiveDuration()} + m_pSegmentNode->PostExitDuration();
    if (in_iStartPos >= end)
        return SE_Fail;
    CSeSegmentCtx* segment = m_pSegmentNode->CreateLowLevelSegmentCtxAndAddRef(this, in_GameObject, in_rUserparams);
    if (!segment)
        return SE_Fail;
    CSeScheduledItem* item = EnqueueItem(0, segment);
    // Creation's reference is given up before the null check, so neither outcome has to release it
    // later.
    segment->Release();
    if (!item)
        return SE_Fail;
    // A seek arrives with the old chain's origin still in m_iLocalTime; it is cleared before the
    // new chain is prepared.
    m_iLocalTime = 0;
    SeUniqueID selectedCue = 0;
    out_iLookAheadDuration = Prepare(nullptr, in_iStartPos, selectedCue, 0);
    item->AttachStopCmd(0, SeCurveInterpolation_Linear, static_cast<int32_t>(end));
    return EnqueueItem(m_pSegmentNode->ActiveDuration(), nullptr) ? SE_Success : SE_Fail;
}

SERESULT CSeSequencableSegmentCtx::Seek(int32_t in_iSeekPosition)
{
    BU_ASSERT(m_pSequencer, "a segment context sought before it was initialised");
    // Cancelling children may drop references to this context, so it holds one on itself until the
    // new chain is set up or the context is stopped.
    AddRef();
    for (CSeChildCtx* child = m_listChildren; child;) {
        // The next child is read before the cancel, which may take this child off the list; the
        // extra reference keeps the child alive during the call.
        CSeChildCtx* next = child->pNextLightItem;
        child->VirtualAddRef();
        static_cast<CSeMusicCtx*>(child)->_Cancel();
        child->VirtualRelease();
        child = next;
    }
    Flush();
    int32_t lookAhead = 0;
    const SERESULT result =
        SetupSegmentChain(m_pSequencer->GameObj(), m_pSequencer->GetUserParams(), in_iSeekPosition, lookAhead);
    // The new chain starts now: its play command, a look-ahead before time
    // 0, is due in the coming frame.
    if (result != SE_Success)
        _Stop(TransParams{0, SeCurveInterpolation_Linear}, 0);
    else
        m_iLocalTime = static_cast<int64_t>(m_pSequencer->Time()) - GetAbsoluteTimeOffset() + lookAhead;
    Release();
    return result;
}

SERESULT CSeSequencableSegmentCtx::SeekTimeAbsolute(SeTimeMs& io_position, bool in_bSnapToCue)
{
    int32_t position = SeMusicMsToSamplesTruncated(io_position);
    const int32_t preEntryStart = -static_cast<int32_t>(m_pSegmentNode->PreEntryDuration());
    // Only the lower end is clamped, to the start of the pre-entry. A position at or past the end
    // of the post-exit fails in Seek, which stops the context.
    if (position < preEntryStart)
        position = preEntryStart;
    if (in_bSnapToCue) {
        // The caller's value is rewritten only when snapping, to the cue actually used.
        position = static_cast<int32_t>(m_pSegmentNode->GetClosestCuePosition(position));
        io_position = SeMusicSamplesToMs(position);
    }
    return Seek(position);
}

SERESULT CSeSequencableSegmentCtx::SeekPercent(float& io_fPercent, bool in_bSnapToCue)
{
    const uint32_t active = m_pSegmentNode->ActiveDuration();
    // The value is a fraction of the active duration, not a number out of 100: 0.25 of 96000
    // samples is 24000. Zero is the entry cue.
    int32_t position = static_cast<int32_t>(static_cast<float>(active) * io_fPercent);
    if (in_bSnapToCue) {
        position = static_cast<int32_t>(m_pSegmentNode->GetClosestCuePosition(position));
        // A segment without active duration would divide by zero, so the caller's value then stays
        // as it was.
        if (active > 0)
            io_fPercent = static_cast<float>(position) / static_cast<float>(active);
    }
    return Seek(position);
}

SERESULT CSeSequencableSegmentCtx::GetPlayingSegmentInfo(SeSegmentInfo& out_segmentInfo)
{
    BU_ASSERT(m_pSequencer, "a segment context asked for its position before it was initialised");
    CSeScheduleWindow window(this, true);
    if (!window.HasItem())
        return SE_Fail;
    const CSeScheduledItem* item = window.Item().pItem;
    int64_t position = 0;
    // The silent item has no segment to measure against and reports position 0.
    if (item->m_pSegment) {
        const int64_t now = static_cast<int64_t>(m_pSequencer->Time()) - GetAbsoluteTimeOffset();
        position = window.Item().CtxTimeToSegmentPosition(now - window.ChainCtxTimeRelativeToLevel(0));
    }
    return item->GetInfo(static_cast<int32_t>(position), out_segmentInfo);
}
