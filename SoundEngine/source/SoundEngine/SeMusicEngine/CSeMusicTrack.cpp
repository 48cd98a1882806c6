/*
 * Loads a music track from its bank body and then answers for its sources, its sub-track choice
 * and its state sync types. SetInitialValues passes one reader through sources, playlist,
 * automation and base parameters, so each step must leave it exactly where the next begins. Times
 * arrive in milliseconds or seconds and are turned into samples on the way in. The track owns its
 * sources and automations through raw pointers, so they are deleted one by one before their arrays
 * are dropped.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

#include "SoundEngine/SeAudiolib/CSeBankMgr.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/SeStateGroupChunk.h"
#include "SoundEngine/SeMusicEngine/CSeClipAutomation.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicSource.h"

namespace {

// Keeps a 64-bit sample count from wrapping in the narrower type: -5 becomes 0, and anything past
// the 32-bit range becomes UINT32_MAX.
uint32_t ClampToU32(int64_t samples)
{
    return samples <= 0 ? 0 : samples >= UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(samples);
}

} // namespace

// The track enters the index only once it exists; without memory the caller gets null and nothing
// was registered.
CSeMusicTrack* CSeMusicTrack::Create(SeUniqueID id)
{
    auto* track = SeNew<CSeMusicTrack>(g_DefaultPoolId, id);
    if (track)
        track->AddToIndex();
    return track;
}

CSeMusicTrack::~CSeMusicTrack()
{
    m_arTrackPlaylist.Term();
    FreeSources();
    FreeAutomation();
}

void CSeMusicTrack::FreeSources()
{
    for (uint32_t i = 0; i < m_arSrcInfo.Length(); ++i)
        SeDelete(g_DefaultPoolId, m_arSrcInfo[i].value);
    m_arSrcInfo.Term();
}

void CSeMusicTrack::FreeAutomation()
{
    for (CSeClipAutomation* automation : m_arClipAutomation)
        SeDelete(g_DefaultPoolId, automation);
    m_arClipAutomation.Term();
}

SERESULT CSeMusicTrack::SetInitialValues(const uint8_t* data, uint32_t size, CSeUsageSlot*, bool partialLoadOnly)
{
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    // The ID is read only to move the reader on to the sources.
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    SERESULT result = ReadSources(reader);
    if (result == SE_Success)
        result = ReadPlaylist(reader);
    if (result == SE_Success)
        result = ReadAutomation(reader);
    if (result == SE_Success)
        result = SetNodeBaseParams(reader, partialLoadOnly);
    // A partial load ends here with the result of the steps so far; the track type and look-ahead
    // keep their earlier values.
    if (partialLoadOnly || result != SE_Success)
        return result;
    uint32_t rsType = 0;
    int32_t lookAheadMs = 0;
    if (!reader.ReadU32(rsType) || !reader.ReadS32(lookAheadMs))
        return SE_Fail;
    m_eRSType = static_cast<SeMusicTrackRanSeqType>(rsType);
    // The ratio scales the bank's ms in 32-bit float before the conversion.
    const float scaledMs = static_cast<float>(lookAheadMs) * CSeMusicRenderer::StreamingLookAheadRatio();
    m_iLookAheadTime = static_cast<int32_t>(SeMusicMsToSamples(scaledMs));
    // The look-ahead comes after the sources in the data, so ReadSources could only give them the
    // value the track held before. This pass brings them all to the new one.
    for (uint32_t i = 0; i < m_arSrcInfo.Length(); ++i)
        m_arSrcInfo[i].value->m_uStreamingLookAhead = static_cast<uint32_t>(m_iLookAheadTime);
    return SE_Success;
}

SERESULT CSeMusicTrack::ReadSources(CSeBodyReader& reader)
{
    uint32_t count = 0;
    if (!reader.ReadU32(count))
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        SeBankSourceData data = {};
        const SERESULT result = CSeBankMgr::LoadSource(reader, data);
        if (result != SE_Success)
            return result;
        const SeUniqueID sourceID = data.m_MediaInfo.sourceID;
        // Sources are keyed by ID. A repeated entry without a parameter block keeps the source
        // already held; one with a block replaces it.
        CSeMusicSource** existing = m_arSrcInfo.Exists(sourceID);
        if (existing && !data.m_pParam)
            continue;
        auto* source = SeNew<CSeMusicSource>(g_DefaultPoolId);
        if (!source) {
            // When the replacement can't be allocated, the old source is removed together with its
            // key, so the array never points at a deleted object.
            if (existing) {
                SeDelete(g_DefaultPoolId, *existing);
                m_arSrcInfo.Unset(sourceID);
            }
            return SE_Fail;
        }
        if (data.m_pParam) {
            source->SetSource(sourceID);
        } else {
            source->SetSource(data.m_PluginID, data.m_MediaInfo);
            source->m_uStreamingLookAhead = static_cast<uint32_t>(m_iLookAheadTime);
        }
        // A replacement reuses the slot of its key, so only a new ID can fail to be stored. In
        // that case the array has not taken the source, and it must be deleted here.
        if (existing) {
            SeDelete(g_DefaultPoolId, *existing);
            *existing = source;
        } else if (!m_arSrcInfo.Set(sourceID, source)) {
            SeDelete(g_DefaultPoolId, source);
            return SE_Fail;
        }
    }
    return SE_Success;
}

SERESULT CSeMusicTrack::ReadPlaylist(CSeBodyReader& reader)
{
    uint32_t count = 0;
    // Checking the count against the record size before allocating also covers the field reads in
    // the loop below, which are not checked one by one.
    if (!reader.ReadU32(count) || !reader.CanHold(count, kPlaylistRecordSize))
        return SE_Fail;
    // The sub-track count is read only after at least one record, so an empty playlist ends here.
    if (count == 0)
        return SE_Success;
    // The records go to a temporary array first because the sub-track count follows them in the
    // data. From here on errors are carried in result, so the array is freed at the single exit.
    auto* items = static_cast<SeTrackSrcInfo*>(SeMusicAllocArray(count, sizeof(SeTrackSrcInfo)));
    if (!items)
        return SE_InsufficientMemory;
    for (uint32_t i = 0; i < count; ++i) {
        SeTrackSrcInfo& item = items[i];
        reader.ReadU32(item.trackID);
        reader.ReadU32(item.sourceID);
        reader.ReadF64(item.fPlayAt);
        reader.ReadF64(item.fBeginTrimOffset);
        reader.ReadF64(item.fEndTrimOffset);
        reader.ReadF64(item.fSrcDuration);
    }
    m_arTrackPlaylist.Term();
    SERESULT result = SE_Success;
    if (!reader.ReadU32(m_uNumSubTrack))
        result = SE_Fail;
    else if (!m_arTrackPlaylist.Reserve(count))
        result = SE_Fail;
    for (uint32_t i = 0; i < count && result == SE_Success; ++i)
        result = AddPlaylistItem(items[i]);
    SE::MemoryMgr::Free(g_DefaultPoolId, items);
    return result;
}

SERESULT CSeMusicTrack::AddPlaylistItem(const SeTrackSrcInfo& info)
{
    // The end trim is added, so a negative one shortens the clip: a 10000 ms source with a begin
    // trim of 2000 and an end trim of -3000 plays 5000 ms. The negated test also drops a NaN
    // length. A dropped clip counts as success and the rest of the playlist still loads.
    const double clipMs = info.fSrcDuration + info.fEndTrimOffset - info.fBeginTrimOffset;
    if (!(clipMs > 0.0))
        return SE_Success;
    const uint32_t srcDuration = ClampToU32(SeMusicMsToSamples(info.fSrcDuration));
    // A source of no length has no place to start the clip in.
    if (srcDuration == 0)
        return SE_Success;
    // A begin trim outside the source wraps into it. For a source of 48000 samples, 60000 becomes
    // 12000; -12000 stays negative after the remainder, and adding the length gives 36000.
    int64_t trim = SeMusicMsToSamples(info.fBeginTrimOffset) % srcDuration;
    if (trim < 0)
        trim += srcDuration;
    // The begin trim also moves the start on the time line: a clip placed at 1000 ms with a trim
    // of 2000 is first heard at 3000 ms.
    const SeTrackSrc clip{info.trackID,
                          info.sourceID,
                          ClampToU32(SeMusicMsToSamples(info.fPlayAt + info.fBeginTrimOffset)),
                          ClampToU32(SeMusicMsToSamples(clipMs)),
                          srcDuration,
                          static_cast<int32_t>(trim)};
    return m_arTrackPlaylist.AddLast(clip) ? SE_Success : SE_Fail;
}

SERESULT CSeMusicTrack::ReadAutomation(CSeBodyReader& reader)
{
    FreeAutomation();
    uint32_t count = 0;
    if (!reader.ReadU32(count) || !reader.CanHold(count, kAutomationRecordSize))
        return SE_Fail;
    // Room for every record is reserved up front, as the result of AddLast at the end of the loop
    // is not checked. Records without points are skipped, so the array may end up shorter than the
    // count.
    if (count > 0 && !m_arClipAutomation.Reserve(count))
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t clipIndex = 0;
        uint32_t type = 0;
        uint32_t numPoints = 0;
        if (!reader.ReadU32(clipIndex) || !reader.ReadU32(type) || !reader.ReadU32(numPoints) ||
            !reader.CanHold(numPoints, kAutomationPointSize))
            return SE_Fail;
        if (numPoints == 0)
            continue;
        auto* points = static_cast<SeRTPCGraphPoint*>(SeMusicAllocArray(numPoints, sizeof(SeRTPCGraphPoint)));
        // The points are read even when there was no memory to keep them; otherwise the reader
        // would stand in the middle of this record when the next one begins.
        for (uint32_t p = 0; p < numPoints; ++p) {
            float from = 0.0f;
            float to = 0.0f;
            uint32_t interp = 0;
            reader.ReadF32(from);
            reader.ReadF32(to);
            reader.ReadU32(interp);
            if (points)
                points[p] = SeRTPCGraphPoint{static_cast<float>(SeMusicSecondsToSamples(from)), to,
                                             static_cast<SeCurveInterpolation>(interp)};
        }
        auto* automation = SeNew<CSeClipAutomation>(g_DefaultPoolId);
        if (!automation) {
            SE::MemoryMgr::Free(g_DefaultPoolId, points);
            return SE_Fail;
        }
        automation->m_uClipIndex = clipIndex;
        automation->m_eAutoType = static_cast<SeClipAutomationType>(type);
        // A point-copy failure leaves the item without points.
        if (points) {
            // Low-pass values go into the table unscaled, while every other automation type uses
            // the dB scaling.
            const SeCurveScaling scaling =
                automation->m_eAutoType == AutomationType_LPF ? SeCurveScaling_None : SeCurveScaling_dB_96_3_NoCheck;
            automation->m_tableAutomation.Set(points, numPoints, scaling);
            SE::MemoryMgr::Free(g_DefaultPoolId, points);
        }
        m_arClipAutomation.AddLast(automation);
    }
    return SE_Success;
}

SERESULT CSeMusicTrack::ExecuteAction(const ActionParams& params)
{
    // Pause pauses the node's transitions and any other action type resumes them; a call that is
    // not a master call leaves them alone.
    if (params.bIsMasterCall)
        PauseTransitions(params.eType == ActionParamType_Pause);
    return SE_Success;
}

SERESULT CSeMusicTrack::ExecuteActionExcept(const ActionParams& params, const SeExceptionList&)
{
    // Here the absence of a game object decides whether the transitions are touched, and the
    // exception list has no effect on them.
    if (!params.pGameObj)
        PauseTransitions(params.eType == ActionParamType_Pause);
    return SE_Success;
}

SERESULT CSeMusicTrack::PrepareData()
{
    for (uint32_t i = 0; i < m_arSrcInfo.Length(); ++i) {
        const SERESULT result = m_arSrcInfo[i].value->PrepareData();
        if (result == SE_Success)
            continue;
        // All or nothing: if the source at index 2 fails, those at 1 and 0 are unprepared and the
        // failed one is not. The result is held apart because the rollback uses up the index.
        while (i-- > 0)
            m_arSrcInfo[i].value->UnPrepareData();
        return result;
    }
    return SE_Success;
}

void CSeMusicTrack::UnPrepareData()
{
    for (uint32_t i = 0; i < m_arSrcInfo.Length(); ++i)
        m_arSrcInfo[i].value->UnPrepareData();
}

uint16_t CSeMusicTrack::GetNextRS()
{
    switch (m_eRSType) {
    case SeMusicTrackRanSeqType_Random:
        // The zero test guards the remainder against a division by zero when no sub-track count
        // was loaded.
        return m_uNumSubTrack == 0 ? 0 : static_cast<uint16_t>(SERANDOM::Rand() % m_uNumSubTrack);
    case SeMusicTrackRanSeqType_Sequence:
        // The index moves before it is returned: with three sub-tracks and an index of 0, the next
        // calls give 1, 2 and 0. With no sub-tracks it stays at 0.
        m_SequenceIndex = static_cast<uint16_t>(m_SequenceIndex + 1);
        if (m_SequenceIndex >= m_uNumSubTrack)
            m_SequenceIndex = 0;
        return m_SequenceIndex;
    default:
        return 0;
    }
}

bool CSeMusicTrack::HasBankSource() const
{
    for (uint32_t i = 0; i < m_arSrcInfo.Length(); ++i) {
        if (m_arSrcInfo[i].value->GetSrcTypeInfo().mediaInfo.bHasSource)
            return true;
    }
    return false;
}

// Returns null for an ID the track doesn't hold. The track still owns the source, so callers must
// not delete it.
CSeMusicSource* CSeMusicTrack::Source(SeUniqueID sourceID) const
{
    for (uint32_t i = 0; i < m_arSrcInfo.Length(); ++i) {
        if (m_arSrcInfo[i].key == sourceID)
            return m_arSrcInfo[i].value;
    }
    return nullptr;
}

bool CSeMusicTrack::GetTrackStateSyncTypes(SeUniqueID groupID, SyncTypeArray& syncTypes)
{
    if (const SeStateGroupChunk* chunk = GetStateGroup(groupID)) {
        // An immediate sync overrides all others, so the types gathered so far are dropped and the
        // parent is not asked.
        if (chunk->m_eStateSyncType == SyncTypeImmediate) {
            syncTypes.RemoveAll();
            syncTypes.AddLast(SyncTypeImmediate);
            return true;
        }
        // Other types are added once each, and the search goes on to the parent even if this track
        // has no state group for the ID. Without a parent the answer is false, though the list may
        // have grown.
        if (syncTypes.Find(chunk->m_eStateSyncType) < 0)
            syncTypes.AddLast(chunk->m_eStateSyncType);
    }
    return ParentBus() && ParentBus()->GetStateSyncTypes(groupID, syncTypes, true);
}
