/*
 * Turns a segment's tracks into timed actions and carries them out frame by frame. Init fixes the
 * sub-track for each track, Prepare stores the position from which the segment is heard, and
 * OnPlayed then plans play actions for the clips that are not over by then. Process pops the due
 * actions: a play action starts an instance, plans its stop action and hands its automation items
 * to the context's list, which is evaluated at the frame's end. Clip positions count from the
 * segment's beginning, but action times and segment positions count from the entry cue, so the
 * pre-entry duration converts between them.
 */
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "SoundEngine/SeAudiolib/CSeAudioLibIndex.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeMusicEngine/CSeChainCtx.h"
#include "SoundEngine/SeMusicEngine/CSeClipAutomation.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicPBI.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSource.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"

namespace {

// The automation types a clip can carry, in the order they are attached.
constexpr SeClipAutomationType kAutomationOrder[] = {AutomationType_Volume, AutomationType_LPF, AutomationType_FadeIn,
                                                     AutomationType_FadeOut};

bool IsStreamed(const CSeMusicSource* source)
{
    return source->GetSrcTypeInfo().mediaInfo.Type == SrcTypeFile;
}

bool IsPrefetched(const CSeMusicSource* source)
{
    return source->GetSrcTypeInfo().mediaInfo.bPrefetch;
}

// Position within a source of a position that may lie past its end.
int64_t WrapInSource(int64_t position, uint32_t sourceDuration)
{
    // Guards the modulo below against division by zero.
    if (sourceDuration == 0)
        return 0;
    // The remainder takes the sign of the position, so negative ones are moved up by one duration:
    // with a duration of 1000, 2500 gives 500 and -300 gives 700.
    const int64_t wrapped = position % sourceDuration;
    return wrapped < 0 ? wrapped + sourceDuration : wrapped;
}

} // namespace

CSeSegmentCtx::CSeSegmentCtx(CSeMusicSegment* in_pSegmentNode, CSeMatrixAwareCtx* in_pParentCtx)
    : CSeMusicCtx(in_pParentCtx), m_pSegmentNode(in_pSegmentNode)
{
    m_pSegmentNode->AddRef();
    BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
    uint32_t count = 0;
    while (m_pSegmentNode->Track(static_cast<uint16_t>(count)) && count < CSeMusicSegment::kMaxChildren)
        ++count;
    // When the reservation fails the context stays without tracks, so the loops over m_arTracks do
    // nothing and the segment runs silently.
    if (!m_arTracks.Reserve(count))
        return;
    for (uint32_t i = 0; i < count; ++i) {
        CSeMusicTrack* track = m_pSegmentNode->Track(static_cast<uint16_t>(i));
        track->AddRef();
        m_arTracks.AddLast(track);
    }
}

CSeSegmentCtx::~CSeSegmentCtx()
{
    m_sequencer.Flush();
    m_listAutomation.Clear();
    m_arTrackRS.Term();
    {
        // The references go back under the same index lock they were taken under, one for each
        // track that made it into m_arTracks.
        BUScopedLock<CSeLock> guard(g_pIndex->m_idxAudioNode.m_IndexLock);
        for (uint32_t i = 0; i < m_arTracks.Length(); ++i)
            m_arTracks[i]->Release();
        m_pSegmentNode->Release();
    }
    m_arTracks.Term();
}

SERESULT CSeSegmentCtx::Init(CSeRegisteredObj* in_pGameObj, UserParams& in_rUserparams)
{
    CSeMusicCtx::Init(in_pGameObj, in_rUserparams);
    if (!m_arTrackRS.Reserve(m_arTracks.Length()))
        return SE_InsufficientMemory;
    // m_arTrackRS runs parallel to m_arTracks. The choice is stored because asking GetNextRS again
    // could give another sub-track; planning after a resume must find the same clips as before.
    for (uint32_t i = 0; i < m_arTracks.Length(); ++i)
        m_arTrackRS.AddLast(m_arTracks[i]->GetNextRS());
    return SE_Success;
}

CSeChainCtx* CSeSegmentCtx::ParentChain() const
{
    // The cast is unchecked, so the parent given to the constructor has to be a chain context.
    return static_cast<CSeChainCtx*>(m_pParentCtx);
}

CSeMusicSource* CSeSegmentCtx::ChosenSource(uint32_t track, const SeTrackSrc& clip) const
{
    // Before Init has filled m_arTrackRS the index test fails for each track, so no clip yields a
    // source and nothing is planned.
    if (track >= m_arTrackRS.Length() || clip.uSubTrackIndex != m_arTrackRS[track])
        return nullptr;
    return m_arTracks[track]->Source(clip.srcID);
}

// Has to run before OnPlayed, because ScheduleAudioClips reads the audible time stored here.
int32_t CSeSegmentCtx::Prepare(int32_t in_iSourceOffset)
{
    m_iAudibleTime = in_iSourceOffset;
    return ComputeMinSrcLookAhead(in_iSourceOffset);
}

// Finds how far ahead of the position playback must begin so that the most demanding clip is ready
// in time. The time left until a clip starts counts towards its look-ahead: with a streaming
// look-ahead of 4096, a clip starting 1000 samples after the position asks for 3096, and one
// starting 5000 after it asks for nothing.
int32_t CSeSegmentCtx::ComputeMinSrcLookAhead(int32_t in_iPosition) const
{
    const int64_t preEntry = m_pSegmentNode->PreEntryDuration();
    int64_t result = 0;
    for (uint32_t i = 0; i < m_arTracks.Length(); ++i) {
        const CSeMusicTrack* track = m_arTracks[i];
        for (uint32_t k = 0; k < track->m_arTrackPlaylist.Length(); ++k) {
            const SeTrackSrc& clip = track->m_arTrackPlaylist[k];
            const CSeMusicSource* source = ChosenSource(i, clip);
            if (!source)
                continue;
            const int64_t untilClip = int64_t{clip.uClipStartPosition} - in_iPosition - preEntry;
            int64_t lookAhead = 0;
            // Prefetched data covers the beginning of a source, so such a clip needs look-ahead
            // only when it is entered after its start.
            if (IsStreamed(source) && (!IsPrefetched(source) || untilClip < 0))
                lookAhead = source->m_uStreamingLookAhead;
            result = std::max(result, lookAhead - std::max<int64_t>(untilClip, 0));
        }
    }
    return static_cast<int32_t>(result);
}

void CSeSegmentCtx::OnPlayed()
{
    CSeMusicCtx::OnPlayed();
    ScheduleAudioClips();
}

void CSeSegmentCtx::ScheduleAudioClips()
{
    // Converted to count from the segment's beginning, so that it compares directly with clip
    // start positions.
    const int64_t audibleStart = int64_t{m_iAudibleTime} + m_pSegmentNode->PreEntryDuration();
    for (uint32_t i = 0; i < m_arTracks.Length(); ++i) {
        CSeMusicTrack* track = m_arTracks[i];
        for (uint32_t k = 0; k < track->m_arTrackPlaylist.Length(); ++k) {
            if (CSeMusicSource* source = ChosenSource(i, track->m_arTrackPlaylist[k]))
                ScheduleClip(track, k, source, audibleStart);
        }
    }
}

// Plans one play action, or none if the clip is over by the audible start or memory runs out. The
// action is due a look-ahead before the clip is to be heard, and carries that look-ahead along so
// that ExecutePlay can delay the sound by it.
void CSeSegmentCtx::ScheduleClip(CSeMusicTrack* track, uint32_t clipIndex, CSeMusicSource* source, int64_t audibleStart)
{
    const SeTrackSrc& clip = track->m_arTrackPlaylist[clipIndex];
    const int64_t clipStart = clip.uClipStartPosition;
    if (audibleStart >= clipStart + clip.uClipDuration)
        return;
    int64_t lookAhead = 0;
    if (IsStreamed(source) && !(IsPrefetched(source) && (clipStart >= audibleStart || clip.iSourceTrimOffset != 0)))
        lookAhead = source->m_uStreamingLookAhead;
    int64_t sourceOffset = clip.iSourceTrimOffset;
    int64_t playTime = clipStart - lookAhead;
    // For example, a clip starting at 1000 with a trim of 500 and a source of 3000 samples, heard
    // from 4000, has reached 3500, which wraps to source offset 500.
    if (clipStart < audibleStart) {
        // Started in the middle: the source plays on from where the clip is.
        sourceOffset = WrapInSource(audibleStart + clip.iSourceTrimOffset - clipStart, clip.uSrcDuration);
        playTime = audibleStart - lookAhead;
    }
    const int64_t preEntry = m_pSegmentNode->PreEntryDuration();
    auto* action = SeNew<SeMusicActionPlay>(g_DefaultPoolId, static_cast<int32_t>(playTime - preEntry), track, clip,
                                            static_cast<uint32_t>(sourceOffset), static_cast<uint32_t>(lookAhead));
    if (!action)
        return;
    // At most one curve is attached per type, the first match in the track's list. A failed
    // allocation costs the clip that curve but not its playback.
    for (SeClipAutomationType type : kAutomationOrder) {
        for (uint32_t a = 0; a < track->m_arClipAutomation.Length(); ++a) {
            CSeClipAutomation* curve = track->m_arClipAutomation[a];
            if (curve->m_uClipIndex != clipIndex || curve->m_eAutoType != type)
                continue;
            auto* item =
                static_cast<SeMusicAutomation*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeMusicAutomation)));
            // The instance stays null until ExecutePlay starts the clip. The start time keeps
            // counting from the segment's beginning, as ApplyAutomation expects.
            if (item) {
                *item = SeMusicAutomation{curve, nullptr, static_cast<int32_t>(clipStart), nullptr};
                action->m_listAutomation.AddLast(item);
            }
            break;
        }
    }
    m_sequencer.ScheduleAction(action);
}

void CSeSegmentCtx::Process(int32_t in_iTime, uint32_t in_uNumSamples)
{
    // OnStopped below gives up the owner's reference, which may be the last one; this extra
    // reference keeps the context alive until the end of the call.
    AddRef();
    // In the last frame the segment may end partway, so actions and automation past that sample
    // must not be reached.
    if (IsLastFrame() && m_uNumLastSamples != kWholeFrame)
        in_uNumSamples = m_uNumLastSamples;
    // Actions run before the automation pass, so a clip started in this frame already gets its
    // curve values for the frame's end.
    ExecuteScheduledCmds(in_iTime, in_uNumSamples);
    const int64_t frameEnd = int64_t{in_iTime} + in_uNumSamples;
    for (SeMusicAutomation* item = m_listAutomation.m_pFirst; item; item = item->pNextLightItem)
        ApplyAutomation(*item, frameEnd);
    if (IsLastFrame())
        OnStopped();
    Release();
}

void CSeSegmentCtx::ApplyAutomation(const SeMusicAutomation& item, int64_t in_iSegmentPosition) const
{
    BU_ASSERT(item.pPBI, "automation applied before its clip plays");
    // With a pre-entry of 1000 and a clip starting at 1500, segment position 2000 lies 1500
    // samples into the clip.
    const int64_t clipPosition = in_iSegmentPosition + m_pSegmentNode->PreEntryDuration() - item.iTimeStart;
    const float value = item.pAutomationData->m_tableAutomation.Convert(static_cast<float>(clipPosition));
    item.pPBI->SetAutomationValue(item.pAutomationData->m_eAutoType, value);
}

void CSeSegmentCtx::FinishAutomation(CSeMusicPBI* pbi, int64_t in_iSegmentPosition)
{
    SeMusicAutomation* previous = nullptr;
    for (SeMusicAutomation* item = m_listAutomation.m_pFirst; item;) {
        // Read before the item is freed, as the walk goes on from it. The previous item is tracked
        // too, because the list is singly linked and its last pointer must follow when the tail is
        // removed.
        SeMusicAutomation* next = item->pNextLightItem;
        if (item->pPBI != pbi) {
            previous = item;
            item = next;
            continue;
        }
        ApplyAutomation(*item, in_iSegmentPosition);
        if (previous)
            previous->pNextLightItem = next;
        else
            m_listAutomation.m_pFirst = next;
        if (m_listAutomation.m_pLast == item)
            m_listAutomation.m_pLast = previous;
        SE::MemoryMgr::Free(g_DefaultPoolId, item);
        item = next;
    }
}

void CSeSegmentCtx::ExecuteScheduledCmds(int32_t in_iTime, uint32_t in_uNumSamples)
{
    const int32_t frameEnd = static_cast<int32_t>(int64_t{in_iTime} + in_uNumSamples);
    SeMusicAction* action = nullptr;
    while (m_sequencer.PopImminentAction(in_iTime, static_cast<int32_t>(in_uNumSamples), action) == SE_DataReady) {
        // Negative when the action was due before this frame, for example when its look-ahead
        // reached back past the first processed position. Such actions take effect at the frame's
        // first sample.
        const int32_t offset = action->m_iTime - in_iTime;
        if (action->Type() == MusicActionTypeStop) {
            auto* stop = static_cast<SeMusicActionStop*>(action);
            stop->pTargetPBI->_Stop(static_cast<uint32_t>(std::max(offset, 0)));
            // The final values are applied at the frame's end and the items removed, so that later
            // frames do not address an instance that has been told to stop.
            if (stop->bHasAutomation)
                FinishAutomation(stop->pTargetPBI, frameEnd);
        } else {
            ExecutePlay(static_cast<SeMusicActionPlay*>(action), offset, frameEnd);
        }
        action->Free();
    }
}

void CSeSegmentCtx::ExecutePlay(SeMusicActionPlay* action, int32_t in_iOffset, int32_t in_iFrameEnd)
{
    const SeTrackSrc& clip = action->m_rTrackSrc;
    CSeMusicSource* source = action->m_pTrack->Source(clip.srcID);
    CSeMatrixSequencer* sequencer = ParentChain()->m_pSequencer;
    BU_ASSERT(sequencer, "a segment plays without its tree's sequencer");
    TransParams noTransition{0, SeCurveInterpolation_Linear};
    CSeMusicPBI* pbi = nullptr;
    // The play offset planned with the action is added to its place in the frame: 2048 of
    // look-ahead and an action due 100 samples into the frame give 2148.
    const uint32_t frameOffset = action->m_uPlayOffset + static_cast<uint32_t>(std::max(in_iOffset, 0));
    if (CSeMusicRenderer::Play(this, action->m_pTrack, source, sequencer->GameObj(), noTransition,
                               sequencer->GetUserParams(), &clip, action->m_uSourceOffset, frameOffset,
                               pbi) != SE_Success)
        return;
    const int64_t preEntry = m_pSegmentNode->PreEntryDuration();
    // No stop action is planned on this path, since OnStopped flushes the sequencer at the end of
    // the same Process call. The automation is evaluated once and freed instead of joining the
    // context's list.
    if (IsLastFrame()) {
        // Started in the frame the segment ends: stopped right away.
        pbi->_Stop(m_uNumLastSamples);
        while (SeMusicAutomation* item = action->m_listAutomation.m_pFirst) {
            action->m_listAutomation.m_pFirst = item->pNextLightItem;
            item->pPBI = pbi;
            ApplyAutomation(*item, in_iFrameEnd);
            SE::MemoryMgr::Free(g_DefaultPoolId, item);
        }
        action->m_listAutomation.m_pLast = nullptr;
        return;
    }
    // Converted to the entry-cue base of the sequencer: start 500, duration 4000 and pre-entry
    // 1000 give a stop at 3500.
    const int64_t clipEnd = int64_t{clip.uClipStartPosition} + clip.uClipDuration - preEntry;
    auto* stop = SeNew<SeMusicActionStop>(g_DefaultPoolId, static_cast<int32_t>(clipEnd), pbi);
    if (!stop) {
        // Never left playing without an end.
        pbi->_Stop(0);
        return;
    }
    while (SeMusicAutomation* item = action->m_listAutomation.m_pFirst) {
        // The head moves on before the item is added to the other list, because both lists link
        // through the same pointer in the item.
        action->m_listAutomation.m_pFirst = item->pNextLightItem;
        item->pPBI = pbi;
        m_listAutomation.AddLast(item);
        // Lets ExecuteScheduledCmds skip the search through the automation list for clips without
        // curves.
        stop->bHasAutomation = true;
        if (item->pAutomationData->m_eAutoType == AutomationType_FadeIn)
            pbi->FixStartTimeForFadeIn();
        else if (item->pAutomationData->m_eAutoType == AutomationType_FadeOut)
            pbi->m_bNeedsFadeOut = true;
    }
    action->m_listAutomation.m_pLast = nullptr;
    m_sequencer.ScheduleAction(stop);
}

void CSeSegmentCtx::OnPaused()
{
    CSeMusicCtx::OnPaused();
    if (m_pOwner)
        m_pOwner->OnPaused();
    // Clips are not paused: they end, and are planned again on resume.
    for (CSeChildCtx* child = m_listChildren; child;) {
        // Fetched before the call, so the walk does not depend on the child's link after it has
        // been told to end.
        CSeChildCtx* next = child->pNextLightItem;
        child->OnLastFrame(kWholeFrame);
        child = next;
    }
    m_listAutomation.Clear();
    m_sequencer.Flush();
}

void CSeSegmentCtx::OnResumed()
{
    // The paused flag is tested before the base class handles the resume at the end, so a resume
    // without a pause plans nothing twice.
    if (IsPlaying() && m_bIsPaused && m_pOwner) {
        const int32_t position = ParentChain()->GetSegmentPosition(m_pOwner);
        m_iAudibleTime = position;
        int32_t lookAhead = ComputeMinSrcLookAhead(position);
        // Starting later needs less look-ahead: settle where both agree.
        while (lookAhead > 0) {
            m_iAudibleTime = position + lookAhead;
            // A later start can bring another clip's look-ahead into play, so the need is computed
            // anew. With no pre-entry and position 0, a begun clip needing 1000 moves the start to
            // 1000; a clip at 2500 needing 3000 then asks for 1500, and so on up to 3000. The loop
            // ends because the value grows with each round and cannot exceed the largest streaming
            // look-ahead.
            const int32_t next = ComputeMinSrcLookAhead(position + lookAhead);
            if (next <= lookAhead)
                break;
            lookAhead = next;
        }
        ScheduleAudioClips();
    }
    CSeMusicCtx::OnResumed();
}

void CSeSegmentCtx::OnStopped()
{
    // Releasing the owner's reference below could otherwise destroy the context before the base
    // class has run.
    AddRef();
    m_listAutomation.Clear();
    m_sequencer.Flush();
    if (CSeScheduledItem* owner = m_pOwner) {
        // Both sides of the link are cleared before the owner's reference is released. With
        // m_pOwner null, a second call cannot release it again.
        m_pOwner = nullptr;
        BU_ASSERT(owner->m_pSegment == this, "segment context and its item out of step");
        owner->m_pSegment = nullptr;
        Release();
    }
    CSeMusicCtx::OnStopped();
    Release();
}

// Unlike FinishAutomation, the items are freed without a last evaluation, since the instance has
// already ended.
void CSeSegmentCtx::RemoveAllReferences(CSeMusicPBI* in_pPBI)
{
    m_sequencer.ClearActionsByTarget(in_pPBI);
    SeMusicAutomation* previous = nullptr;
    for (SeMusicAutomation* item = m_listAutomation.m_pFirst; item;) {
        SeMusicAutomation* next = item->pNextLightItem;
        if (item->pPBI != in_pPBI) {
            previous = item;
        } else {
            if (previous)
                previous->pNextLightItem = next;
            else
                m_listAutomation.m_pFirst = next;
            if (m_listAutomation.m_pLast == item)
                m_listAutomation.m_pLast = previous;
            SE::MemoryMgr::Free(g_DefaultPoolId, item);
        }
        item = next;
    }
}

bool CSeSegmentCtx::GetSourceInfoForPlaybackRestart(const CSeMusicPBI* in_pPBI, int32_t& out_iLookAhead,
                                                    int32_t& out_iSourceOffset) const
{
    // Without an owner there is no segment position to ask the chain for. On each false return the
    // output parameters stay untouched.
    if (IsLastFrame() || m_eStatus == SeMusicCtxStatus_Stopped || !m_pOwner)
        return false;
    const SeTrackSrc& clip = *in_pPBI->m_pSrcInfo;
    int64_t lookAhead = 0;
    for (uint32_t i = 0; i < m_arTracks.Length(); ++i) {
        const CSeMusicSource* source = m_arTracks[i]->Source(clip.srcID);
        if (source && IsStreamed(source)) {
            lookAhead = source->m_uStreamingLookAhead;
            break;
        }
    }
    const int64_t frame = SE_NUM_SAMPLES_PER_FRAME;
    // Rounded up to whole frames: if a frame had 1024 samples, 1500 would become 2048, while 1024
    // would stay as it is.
    lookAhead = (lookAhead + frame - 1) / frame * frame;
    const int64_t position = ParentChain()->GetSegmentPosition(m_pOwner);
    const int64_t window = ParentChain()->m_pSequencer->CurTimeWindowSize();
    // The clip resumes where the segment will be once the look-ahead has passed, less the
    // sequencer's current time window, counted from the segment's beginning.
    const int64_t restart = position + m_pSegmentNode->PreEntryDuration() + lookAhead - window;
    if (restart >= int64_t{clip.uClipStartPosition} + clip.uClipDuration)
        return false;
    out_iLookAhead = static_cast<int32_t>(lookAhead);
    // Wrapped because a clip may be longer than its source and loop through it.
    out_iSourceOffset = static_cast<int32_t>(
        WrapInSource(restart + clip.iSourceTrimOffset - clip.uClipStartPosition, clip.uSrcDuration));
    return true;
}
