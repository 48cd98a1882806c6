/*
 * Turns a playlist into a growing chain of scheduled segments. ScheduleNextSegment takes the
 * iterator's current segment, advances the iterator and looks up the transition rule; AppendItem
 * then stops the previous item and enqueues and prepares the next. Init schedules the first
 * segment, and UpdateChainLength and Grow add more as long as the iterator's m_bIsSegmentValid
 * holds. That flag is the shared end signal: a segment that cannot be created or a fatal error
 * clears it, and scheduling ceases.
 */
#include "SoundEngine/SeMusicEngine/CSeSequenceCtx.h"

#include <cmath>

#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRanSeqCntr.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

namespace {

constexpr int64_t kSequenceSampleRate = 32728;
constexpr int64_t kSequenceMsPerSecond = 1000;

int64_t SequenceMsToSamples(SeTimeMs ms)
{
    return int64_t{ms} * kSequenceSampleRate / kSequenceMsPerSecond;
}

SeTimeMs SequenceSamplesToMs(int64_t samples)
{
    return static_cast<SeTimeMs>(
        std::llround(static_cast<double>(samples) * kSequenceMsPerSecond / static_cast<double>(kSequenceSampleRate)));
}

} // namespace

CSeSequenceCtx::CSeSequenceCtx(CSeMusicRanSeqCntr* in_pSequenceNode, CSeMatrixAwareCtx* in_pParentCtx)
    : CSeChainCtx(in_pParentCtx), m_PlayListIterator(in_pSequenceNode), m_pSequenceNode(in_pSequenceNode)
{
    m_pSequenceNode->AddRef();
}

CSeSequenceCtx::~CSeSequenceCtx()
{
    // The iterator was built on the node, so it is terminated while the node's reference is still
    // held.
    m_PlayListIterator.Term();
    m_pSequenceNode->Release();
}

CSeMusicNode* CSeSequenceCtx::Node()
{
    return m_pSequenceNode;
}

SERESULT CSeSequenceCtx::Init(CSeRegisteredObj* in_GameObject, UserParams& in_rUserparams)
{
    SERESULT result = CSeMatrixAwareCtx::Init(in_GameObject, in_rUserparams);
    if (result != SE_Success)
        return result;
    result = m_PlayListIterator.Init();
    if (result != SE_Success)
        return result;
    bool playPreEntry = false;
    CSeScheduledItem* first = ScheduleNextSegment(playPreEntry);
    if (!first || !first->m_pSegment)
        return SE_Fail;
    // When the rule puts a transition segment first, both the flag and the pre-entry are that
    // segment's, since it is the item returned. Without pre-entry, playback may start no earlier
    // than the entry cue at 0.
    const int32_t minStart =
        playPreEntry ? -static_cast<int32_t>(first->m_pSegment->SegmentNode()->PreEntryDuration()) : 0;
    SeUniqueID cue = 0;
    m_iLocalTime = Prepare(nullptr, minStart, cue, 0);
    return result;
}

void CSeSequenceCtx::EndInit()
{
    m_PlayListIterator.EndInit();
}

CSeScheduledItem* CSeSequenceCtx::ScheduleNextSegment(bool& out_bPlayPreEntry)
{
    out_bPlayPreEntry = false;
    if (m_eStatus > SeMusicCtxStatus_Playing || !m_PlayListIterator.m_bIsSegmentValid)
        return nullptr;
    // The iterator already stands on the segment to schedule, so its ID is copied before JumpNext
    // moves on.
    const SeUniqueID next = m_PlayListIterator.m_actualSegment;
    m_PlayListIterator.JumpNext();
    CSeScheduledItem* source = m_chain.m_pLast;
    // Source ID 0 stands for no source: the chain is empty or its last item is silent.
    const SeUniqueID sourceID = source && source->m_pSegment ? source->m_pSegment->SegmentNode()->ID() : 0;
    const SeMusicTransitionRule& rule = m_pSequenceNode->GetTransitionRule(sourceID, next);
    if (!rule.pTransObj) {
        out_bPlayPreEntry = rule.destRule.bPlayPreEntry;
        return AppendItem(rule, source, next);
    }
    out_bPlayPreEntry = rule.pTransObj->bPlayPreEntry;
    // A transition segment splits the rule into two legs, source to bridge and bridge to
    // destination, each appended like an ordinary transition. The bridge is returned because it is
    // the first item added.
    SeMusicTransitionRule leg{rule.srcID, rule.pTransObj->segmentID, {}, {}, nullptr};
    CSeMusicTransAware::GetSourceToTransitionLeg(rule, leg.srcRule, leg.destRule);
    CSeScheduledItem* bridge = AppendItem(leg, source, rule.pTransObj->segmentID);
    if (!bridge)
        return nullptr;
    if (!bridge->m_pSegment)
        return HandleFatalError();
    leg = SeMusicTransitionRule{rule.pTransObj->segmentID, next, {}, {}, nullptr};
    CSeMusicTransAware::GetTransitionToDestLeg(rule, leg.srcRule, leg.destRule);
    AppendItem(leg, bridge, next);
    return bridge;
}

CSeScheduledItem* CSeSequenceCtx::AppendItem(const SeMusicTransitionRule& in_rule, CSeScheduledItem* in_pSrcItem,
                                             SeUniqueID in_nextID)
{
    int64_t start = 0;
    if (in_pSrcItem && in_pSrcItem->m_pSegment) {
        const CSeMusicSegment* source = in_pSrcItem->m_pSegment->SegmentNode();
        const SeMusicTransSrcRule& srcRule = in_rule.srcRule;
        SeUniqueID cueFilter = srcRule.uCueFilterHash;
        uint32_t sync = 0;
        // A source without a point of the rule's kind is left at its exit cue.
        if (source->GetExitSyncPos(0, srcRule.eSyncType, cueFilter, true, sync) != SE_Success)
            sync = source->ActiveDuration();
        SeTimeMs fadeTime = srcRule.fadeParams.transitionTime;
        int64_t fadeStart = srcRule.fadeParams.iFadeOffset - SequenceMsToSamples(fadeTime);
        // The fade cannot begin before the source does, so it is shortened. With offset 0, an exit
        // at 48000 and a fade worth 60000 samples, the start moves from -60000 to -48000 and the
        // fade time becomes that of 48000 samples.
        if (fadeStart < -int64_t{sync}) {
            fadeStart = -int64_t{sync};
            fadeTime = SequenceSamplesToMs(int64_t{srcRule.fadeParams.iFadeOffset} + sync);
        }
        // The post-exit is played only when the rule has neither fade nor offset; the stop then
        // moves from the exit cue to the end of the post-exit, for example from 48000 to 60000.
        if (fadeStart == 0 && fadeTime == 0 && srcRule.bPlayPostExit)
            fadeStart = source->PostExitDuration();
        in_pSrcItem->AttachStopCmd(fadeTime, srcRule.fadeParams.eFadeCurve,
                                   static_cast<int32_t>(int64_t{source->ActiveDuration()} + fadeStart));
        start = in_pSrcItem->m_iLocalTime + sync;
    } else if (in_pSrcItem) {
        // A silent source has no exit to look for and nothing to stop; the next item starts at the
        // same time as it.
        start = in_pSrcItem->m_iLocalTime;
    }

    CSeSegmentCtx* segmentCtx = nullptr;
    uint32_t entry = 0;
    CSeMusicSegment* segment = nullptr;
    // ID 0 leaves segmentCtx null, which enqueues a silent item.
    if (in_nextID != 0) {
        CSeParameterNodeBase* node = g_pIndex->m_idxAudioNode.GetPtrAndAddRef(in_nextID);
        if (node && node->NodeCategory() == SeNodeCategory_MusicSegment) {
            segment = static_cast<CSeMusicSegment*>(node);
            SeUniqueID cue = 0;
            segment->GetEntrySyncPos(in_rule.destRule, 0, 0, cue, entry);
            segmentCtx = segment->CreateLowLevelSegmentCtxAndAddRef(this, m_pSequencer->GameObj(),
                                                                    m_pSequencer->GetUserParams());
        }
        // An ID that finds no music segment, or a context that cannot be made, still gives a
        // silent item, but the playlist ends there.
        if (!segmentCtx)
            m_PlayListIterator.m_bIsSegmentValid = false;
        if (node)
            node->Release();
    }
    // EnqueueItem takes an unsigned time, so a negative start is raised to 0 before the cast.
    CSeScheduledItem* item = EnqueueItem(static_cast<uint64_t>(std::max<int64_t>(start, 0)), segmentCtx);
    if (segmentCtx)
        segmentCtx->Release();
    if (!item)
        return HandleFatalError();
    if (!segmentCtx)
        return item;
    const SeMusicTransDestRule& destRule = in_rule.destRule;
    const int32_t preEntry =
        destRule.bPlayPreEntry ? static_cast<int32_t>(segmentCtx->SegmentNode()->PreEntryDuration()) : 0;
    // The second argument is the earliest position playback may start from: an entry at 24000 with
    // a pre-entry of 12000 allows 12000. The look-ahead returned delays the fade-in by the same
    // amount.
    const int32_t lookAhead = item->Prepare(entry, static_cast<int32_t>(entry) - preEntry, destRule.fadeParams);
    item->SetFadeIn(destRule.fadeParams.transitionTime, destRule.fadeParams.eFadeCurve,
                    lookAhead + destRule.fadeParams.iFadeOffset);
    return item;
}

bool CSeSequenceCtx::ScheduleMore()
{
    CSeScheduledItem* last = m_chain.m_pLast;
    bool preEntry = false;
    CSeScheduledItem* added = ScheduleNextSegment(preEntry);
    // ScheduleNextSegment can pass on whatever HandleFatalError returns, so getting the former
    // last item back counts as no growth.
    return added && added != last;
}

bool CSeSequenceCtx::Grow()
{
    return m_PlayListIterator.m_bIsSegmentValid && ScheduleMore();
}

void CSeSequenceCtx::UpdateChainLength(int64_t in_iCurrentTime)
{
    // One budget covers both the catch-up and the look-ahead below. Segments that do not advance
    // the time would otherwise keep the loops running; the attempt after the 64th gives the chain
    // up. An exhausted iterator just ends the call, without an error.
    uint32_t scheduled = 0;
    const auto more = [&] {
        if (!m_PlayListIterator.m_bIsSegmentValid)
            return false;
        if (++scheduled > kMaxSegmentsPerCall) {
            HandleFatalError();
            return false;
        }
        return ScheduleMore();
    };
    CSeScheduledItem* first = m_chain.m_pFirst;
    while (first && first->m_iLocalTime < in_iCurrentTime)
        first = first->pNextItem;
    if (!first) {
        // The chain ends before the playhead: catch up.
        for (CSeScheduledItem* item = m_chain.m_pLast; item && item->m_iLocalTime < in_iCurrentTime;) {
            if (!more())
                return;
            item = item->pNextItem;
        }
        first = m_chain.m_pFirst;
        while (first && first->m_iLocalTime < in_iCurrentTime)
            first = first->pNextItem;
    }
    uint32_t ahead = 0;
    // Walks up to kItemsAhead items from the playhead and schedules where the chain runs out. A
    // bridge and its destination arrive in one call and count once, since the walk resumes at the
    // last item, so the chain can end up longer than kItemsAhead.
    for (CSeScheduledItem* item = first; ahead < kItemsAhead; ++ahead) {
        if (!item) {
            if (!more())
                return;
            item = m_chain.m_pLast;
        }
        item = item->pNextItem;
    }
}

CSeScheduledItem* CSeSequenceCtx::JumpToSegment(uint32_t in_uJumpToID)
{
    // ID 0 asks for no jump and leaves the chain and the iterator untouched.
    if (in_uJumpToID == 0)
        return m_chain.m_pFirst;
    Flush();
    if (m_PlayListIterator.JumpTo(in_uJumpToID) != SE_Success)
        return HandleFatalError();
    bool preEntry = false;
    CSeScheduledItem* first = ScheduleNextSegment(preEntry);
    if (!first)
        return nullptr;
    // A silent first item means the target could not be played, so it is flushed rather than left
    // in the chain.
    if (!first->m_pSegment) {
        Flush();
        return nullptr;
    }
    return first;
}

CSeScheduledItem* CSeSequenceCtx::HandleFatalError()
{
    // Both flags fall before the base class reacts, so nothing more is scheduled and IsValid is
    // already false.
    m_PlayListIterator.m_bIsSegmentValid = false;
    m_bIsChainValid = false;
    return CSeChainCtx::HandleFatalError();
}
