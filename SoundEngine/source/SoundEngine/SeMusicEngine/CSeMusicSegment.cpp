/*
 * Implements a music segment: a duration and a list of cues in samples, with music tracks as
 * children. SetInitialValues reads them from a data block, and ReadMarkers hands the cues to
 * SetMarkers, which takes over their names. The first marker acts as the entry cue and the last as
 * the exit cue; the active duration lies between them, and the sync methods count positions from
 * the entry cue. Those methods work out where playback may leave or enter the segment, while Play
 * and the context methods create the contexts that run it.
 */
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"

#include <algorithm>
#include <cstdlib>

#include "BaseUtils/Debug/BUAssert.h"
#include "SoundEngine/SeAudiolib/CSeBodyReader.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"
#include "SoundEngine/SeMusicEngine/CSeSegmentCtx.h"
#include "SoundEngine/SeMusicEngine/CSeSequencableSegmentCtx.h"

namespace {

// Cues of a segment with user cues between entry and exit.
constexpr uint32_t kEntryAndExit = 2;

// Saturates instead of wrapping: a negative sample count becomes 0 and one above UINT32_MAX
// becomes UINT32_MAX.
uint32_t ToSamples(double ms)
{
    const int64_t samples = SeMusicMsToSamples(ms);
    return samples > 0 ? static_cast<uint32_t>(std::min<int64_t>(samples, UINT32_MAX)) : 0;
}

} // namespace

CSeMusicSegment* CSeMusicSegment::Create(SeUniqueID id)
{
    auto* segment = SeNew<CSeMusicSegment>(g_DefaultPoolId, id);
    if (segment)
        segment->AddToIndex();
    return segment;
}

CSeMusicSegment::~CSeMusicSegment()
{
    FreeMarkers();
}

// The segment owns the name strings, so they are freed before Term drops the array that points to
// them. Both the destructor and SetMarkers rely on this.
void CSeMusicSegment::FreeMarkers()
{
    for (SeMusicMarker& marker : m_markers)
        SE::MemoryMgr::Free(g_DefaultPoolId, marker.pszName);
    m_markers.Term();
}

SERESULT CSeMusicSegment::SetInitialValues(const uint8_t* data, uint32_t size)
{
    // The read order is the data layout: item id, music node parameters, duration, then markers.
    // The item id is read only to move past it, since the segment got its id in Create.
    CSeBodyReader reader(data, size);
    uint32_t itemID = 0;
    if (!reader.ReadU32(itemID))
        return SE_Fail;
    const SERESULT result = SetMusicNodeParams(reader, false);
    if (result != SE_Success)
        return result;
    double duration = 0.0;
    if (!reader.ReadF64(duration))
        return SE_Fail;
    m_uDuration = ToSamples(duration);
    return ReadMarkers(reader);
}

SERESULT CSeMusicSegment::ReadMarkers(CSeBodyReader& reader)
{
    uint32_t count = 0;
    // The count is checked against the bytes left before it sizes an allocation, so a damaged
    // count fails here.
    if (!reader.ReadU32(count) || !reader.CanHold(count, kMarkerRecordSize))
        return SE_Fail;
    // At least one entry is allocated, so a count of 0 still gives a real block and null can only
    // mean that memory ran out.
    auto* markers = static_cast<SeMusicMarkerSnd*>(SeMusicAllocArray(std::max(count, 1u), sizeof(SeMusicMarkerSnd)));
    if (!markers)
        return SE_InsufficientMemory;
    uint32_t read = 0;
    // Frees the names of the records before index read, then the array. The record being read when
    // a failure occurs is not counted yet, and it holds no name at either failing return in the
    // loop.
    auto freeRead = [&] {
        for (uint32_t i = 0; i < read; ++i)
            SE::MemoryMgr::Free(g_DefaultPoolId, markers[i].pszName);
        SE::MemoryMgr::Free(g_DefaultPoolId, markers);
        return SE_Fail;
    };
    for (; read < count; ++read) {
        SeMusicMarkerSnd& marker = markers[read];
        uint32_t nameLength = 0;
        marker.pszName = nullptr;
        if (!reader.ReadU32(marker.id) || !reader.ReadF64(marker.fPosition) || !reader.ReadU32(nameLength) ||
            !reader.CanHold(nameLength, 1))
            return freeRead();
        // An empty name stays null rather than becoming an empty string; the loop still counts the
        // record.
        if (nameLength == 0)
            continue;
        // The length is widened to size_t before the terminator's byte is added, so on a 64-bit
        // platform the largest uint32_t length does not wrap to 0.
        marker.pszName = static_cast<char*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, size_t{nameLength} + 1));
        if (!marker.pszName)
            return freeRead();
        reader.ReadBytes(marker.pszName, nameLength);
        marker.pszName[nameLength] = '\0';
    }
    // Here read equals count, so freeRead covers all the records if SetMarkers refuses them.
    // SetMarkers fails only before it takes any name, which keeps a name from being freed twice.
    const SERESULT result = SetMarkers(markers, count);
    if (result != SE_Success)
        return freeRead();
    // Just the temporary array goes; the names now belong to m_markers.
    SE::MemoryMgr::Free(g_DefaultPoolId, markers);
    return SE_Success;
}

SERESULT CSeMusicSegment::SetMarkers(SeMusicMarkerSnd* markers, uint32_t count)
{
    // An exit cue before the entry cue would wrap the active duration.
    if (count > 0 && ToSamples(markers[count - 1].fPosition) < ToSamples(markers[0].fPosition))
        return SE_Fail;
    // The old markers go only after the order check has passed, so a refused list leaves them in
    // place. If Reserve fails afterwards, the segment is left without markers.
    FreeMarkers();
    if (count == 0)
        return SE_Success;
    if (!m_markers.Reserve(count))
        return SE_Fail;
    for (uint32_t i = 0; i < count; ++i) {
        m_markers.AddLast(SeMusicMarker{markers[i].id, ToSamples(markers[i].fPosition), markers[i].pszName});
        // Nulling the source entry marks the name as moved, leaving a single owner.
        markers[i].pszName = nullptr;
    }
    return SE_Success;
}

uint32_t CSeMusicSegment::PreEntryDuration() const
{
    return EntryPosition();
}

// Length from entry cue to exit cue, or 0 without markers. With the entry at 1000 and the exit at
// 9000 it is 8000. SetMarkers refuses an exit before the entry, which keeps the subtraction from
// wrapping.
uint32_t CSeMusicSegment::ActiveDuration() const
{
    if (m_markers.IsEmpty())
        return 0;
    BU_ASSERT(m_markers[m_markers.Length() - 1].uPosition >= EntryPosition(), "exit cue before the entry cue");
    return m_markers[m_markers.Length() - 1].uPosition - EntryPosition();
}

uint32_t CSeMusicSegment::PostExitDuration() const
{
    // Without markers the whole duration counts as post-exit. An exit cue at or beyond the end of
    // the segment gives 0 instead of a wrapped difference.
    if (m_markers.IsEmpty())
        return m_uDuration;
    const uint32_t exit = m_markers[m_markers.Length() - 1].uPosition;
    return m_uDuration > exit ? m_uDuration - exit : 0;
}

CSeMusicTrack* CSeMusicSegment::Track(uint16_t index) const
{
    // The cast relies on CanAddChild, which accepts only nodes of the music track category.
    return index < m_mapChildId.Length() ? static_cast<CSeMusicTrack*>(m_mapChildId[index]) : nullptr;
}

SERESULT CSeMusicSegment::CanAddChild(CSeParameterNodeBase* child)
{
    if (m_mapChildId.Length() > kMaxChildren)
        return SE_MaxReached;
    if (child->NodeCategory() != SeNodeCategory_MusicTrack)
        return SE_NotCompatible;
    // Tested before FindChild, so a node that already has a parent gets this result even when that
    // parent is this segment.
    if (child->Parent())
        return SE_ChildAlreadyHasAParent;
    if (FindChild(child->ID()))
        return SE_AlreadyConnected;
    if (child->ID() == ID())
        return SE_CannotAddItseflAsAChild;
    return SE_Success;
}

// Finds the first point origin + k x unit that lies strictly after the given position. With origin
// 100 and unit 100, a position of 250 gives 300, and 300 gives 400. A position before the origin
// gives the origin itself. The sum is made in 64 bits so that a result too large for out is
// refused instead of wrapped; out is untouched on failure.
SERESULT CSeMusicSegment::NextMultiple(uint64_t origin, uint32_t unit, uint64_t after, uint32_t& out)
{
    if (unit == 0)
        return SE_Fail;
    const uint64_t next = origin > after ? origin : origin + ((after - origin) / unit + 1) * unit;
    if (next > UINT32_MAX)
        return SE_Fail;
    out = static_cast<uint32_t>(next);
    return SE_Success;
}

// Finds where the segment may be left, in samples after the entry cue. ioCueFilter goes in as the
// wanted cue id, 0 for any, and comes back as the chosen cue's id, or 0 when the position is not a
// cue. On failure the filter is unchanged, but outPosition may already have been written, so the
// result must be checked first.
SERESULT CSeMusicSegment::GetExitSyncPos(uint32_t minimumPosition, SeSyncType syncType, SeUniqueID& ioCueFilter,
                                         bool skipEntryCue, uint32_t& outPosition) const
{
    const uint32_t active = ActiveDuration();
    if (m_markers.IsEmpty() || minimumPosition > active)
        return SE_Fail;
    const uint32_t numMarkers = m_markers.Length();
    const uint64_t after = uint64_t{minimumPosition} + (skipEntryCue ? 1 : 0);
    const uint64_t entry = EntryPosition();
    const SeMusicGrid& grid = GetMusicGrid();
    SERESULT result = SE_Success;
    switch (syncType) {
    case SyncTypeImmediate:
        outPosition = minimumPosition;
        ioCueFilter = 0;
        return SE_Success;
    case SyncTypeNextGrid:
        result = NextMultiple(grid.uGridOffset, grid.uGridDuration, after, outPosition);
        break;
    case SyncTypeNextBar:
        // Bars and beats pass their own length as origin, so position 0 is not offered as an exit
        // point.
        result = NextMultiple(grid.uBarDuration, grid.uBarDuration, after, outPosition);
        break;
    case SyncTypeNextBeat:
        result = NextMultiple(grid.uBeatDuration, grid.uBeatDuration, after, outPosition);
        break;
    case SyncTypeNextMarker:
        // A cue exactly at the minimum position counts here. If no cue fits, the exit cue is
        // returned even when its id differs from the filter.
        for (uint32_t i = skipEntryCue ? 1 : 0; i < numMarkers; ++i) {
            const SeMusicMarker& cue = m_markers[i];
            if (cue.uPosition >= entry + minimumPosition && (ioCueFilter == 0 || cue.id == ioCueFilter)) {
                outPosition = static_cast<uint32_t>(cue.uPosition - entry);
                ioCueFilter = cue.id;
                return SE_Success;
            }
        }
        outPosition = active;
        ioCueFilter = m_markers[numMarkers - 1].id;
        return SE_Success;
    case SyncTypeNextUserMarker:
        // Leaves out the entry and exit cues, and a cue must lie strictly after the minimum. With
        // the entry at 1000 and a minimum of 500, a cue at 1500 is passed over here but accepted
        // by SyncTypeNextMarker. There is no fallback to the exit cue.
        for (uint32_t i = 1; i + 1 < numMarkers; ++i) {
            const SeMusicMarker& cue = m_markers[i];
            if (cue.uPosition > entry + minimumPosition && (ioCueFilter == 0 || cue.id == ioCueFilter)) {
                outPosition = static_cast<uint32_t>(cue.uPosition - entry);
                ioCueFilter = cue.id;
                return SE_Success;
            }
        }
        return SE_Fail;
    case SyncTypeEntryMarker:
        // The entry cue can only be met at position 0, and not when it is to be skipped.
        if (minimumPosition != 0 || skipEntryCue)
            return SE_Fail;
        outPosition = 0;
        ioCueFilter = m_markers[0].id;
        return SE_Success;
    case SyncTypeExitMarker:
        outPosition = active;
        ioCueFilter = m_markers[numMarkers - 1].id;
        return SE_Success;
    default:
        return SE_Fail;
    }
    // A grid, bar or beat point may fall exactly on the exit cue but not after it.
    if (result != SE_Success || outPosition > active)
        return SE_Fail;
    ioCueFilter = 0;
    return SE_Success;
}

void CSeMusicSegment::GetEntrySyncPos(const SeMusicTransDestRule& rule, uint32_t in_uMinimumEntryPosition,
                                      SeUniqueID in_uCueHashForMatchSrc, SeUniqueID& out_uSelectedCueHash,
                                      uint32_t& out_uRequiredEntryPosition) const
{
    out_uSelectedCueHash = 0;
    // The cue to look for comes either from the source side of the transition or from the rule;
    // only the two random entry types use it.
    const SeUniqueID filter = rule.bDestMatchSourceCueName ? in_uCueHashForMatchSrc : rule.uCueFilterHash;
    switch (rule.eEntryType) {
    case EntryAtEntryCue:
        out_uRequiredEntryPosition = 0;
        out_uSelectedCueHash = m_markers.IsEmpty() ? 0 : m_markers[0].id;
        break;
    case EntryAtSameTime: {
        const uint32_t active = ActiveDuration();
        // Wraps the position into the active part: 20000 in a segment of 8000 enters at 4000. An
        // active duration of 0 is handled apart to avoid a division by zero. The selected cue
        // stays 0, as no cue is chosen.
        out_uRequiredEntryPosition = active == 0 ? 0 : in_uMinimumEntryPosition % active;
        break;
    }
    case EntryAtRandomCue:
        out_uRequiredEntryPosition = GetRandomCue(filter, false, out_uSelectedCueHash);
        break;
    case EntryAtRandomUserCue:
        out_uRequiredEntryPosition = GetRandomCue(filter, true, out_uSelectedCueHash);
        break;
    default:
        out_uRequiredEntryPosition = 0;
        break;
    }
}

// Picks a random cue and returns its distance from the entry cue; the exit cue is not drawn. The
// entry cue is the result when there are no user cues to choose from, even if in_bAvoidEntryCue is
// set.
uint32_t CSeMusicSegment::GetRandomCue(SeUniqueID in_uCueFilter, bool in_bAvoidEntryCue,
                                       SeUniqueID& out_uSelectedCueHash) const
{
    const uint32_t numMarkers = m_markers.Length();
    if (numMarkers == 0) {
        out_uSelectedCueHash = 0;
        return 0;
    }
    uint32_t candidates = numMarkers;
    if (in_uCueFilter != 0) {
        // With a filter, the entry and exit cues are counted whatever their ids, followed by the
        // user cues that match.
        candidates = kEntryAndExit;
        for (uint32_t i = 1; i + 1 < numMarkers; ++i)
            candidates += m_markers[i].id == in_uCueFilter ? 1 : 0;
    }
    const SeMusicMarker* chosen = &m_markers[0];
    if (candidates > kEntryAndExit) {
        const uint32_t avoid = in_bAvoidEntryCue ? 1 : 0;
        // Drops the exit cue from the end of the range and, if asked, the entry cue from its
        // start. Five unfiltered markers give an index of 0 to 3, or 1 to 3 when the entry is
        // avoided. The test above guarantees at least three candidates, so the divisor is at least
        // 1.
        const uint32_t index = SERANDOM::Rand() % (candidates - avoid - 1) + avoid;
        if (in_uCueFilter == 0) {
            chosen = &m_markers[index];
        } else if (index > 0) {
            // With a filter the index counts matching user cues, so 2 means the second match and
            // not m_markers[2]. Index 0 keeps the entry cue chosen above.
            uint32_t seen = 0;
            for (uint32_t i = 1; i + 1 < numMarkers; ++i) {
                if (m_markers[i].id == in_uCueFilter && ++seen == index) {
                    chosen = &m_markers[i];
                    break;
                }
            }
        }
    }
    out_uSelectedCueHash = chosen->id;
    return chosen->uPosition - EntryPosition();
}

// Takes and returns positions relative to the entry cue, and a negative position lies before it.
// The exit cue is left out. On a tie the earlier marker wins: with cues at 0 and 2000, a position
// of 1000 gives 0. Without markers the result is 0.
uint32_t CSeMusicSegment::GetClosestCuePosition(int32_t in_iPosition) const
{
    const int64_t entry = EntryPosition();
    uint32_t best = 0;
    int64_t bestDistance = INT64_MAX;
    for (uint32_t i = 0; i + 1 < m_markers.Length(); ++i) {
        const int64_t relative = int64_t{m_markers[i].uPosition} - entry;
        const int64_t distance = std::llabs(relative - in_iPosition);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = static_cast<uint32_t>(relative);
        }
    }
    return best;
}

void CSeMusicSegment::NotifyUserCuesInRange(SePlayingID playingID, const SeMusicGrid& grid, int32_t in_iStartPosition,
                                            uint32_t in_uRangeSize) const
{
    // The start is relative to the entry cue and may be negative, so it is turned into a segment
    // position in signed 64-bit arithmetic.
    int64_t start = int64_t{in_iStartPosition} + EntryPosition();
    const int64_t end = start + in_uRangeSize;
    if (end <= 0)
        return;
    start = std::max<int64_t>(start, 0);
    // Writing i + 1 < Length() skips the exit cue without the wrap that Length() - 1 would cause
    // on an empty list.
    for (uint32_t i = 1; i + 1 < m_markers.Length(); ++i) {
        const int64_t position = m_markers[i].uPosition;
        // The range is half open, so a cue on the border of two adjoining ranges is reported once,
        // by the later one.
        if (position >= start && position < end)
            g_pPlayingMgr->NotifyMusicUserCues(playingID, grid, m_markers[i].pszName);
    }
}

namespace {

// Points origin + k x unit (k >= 0) inside [begin, end); none for a unit of 0.
uint32_t CountPoints(int64_t origin, uint32_t unit, int64_t begin, int64_t end)
{
    if (unit == 0 || end <= begin)
        return 0;
    // Points before the origin do not exist, so the range is cut to start at k = 0. A range that
    // ends at or before the origin leaves nothing and returns below.
    const int64_t from = std::max<int64_t>(begin - origin, 0);
    const int64_t to = end - origin;
    if (to <= from)
        return 0;
    // Rounds up to the first k and down to the last. With origin 0, unit 100 and the range [100,
    // 300), first is 1 and last is 2, so two points count and 300 is left out.
    const int64_t first = (from + unit - 1) / unit;
    const int64_t last = (to - 1) / unit;
    return last >= first ? static_cast<uint32_t>(last - first + 1) : 0;
}

} // namespace

void CSeMusicSegment::GetNumMusicGridInRange(int32_t in_iStartPosition, uint32_t in_uRangeSize, uint32_t& out_uNumBars,
                                             uint32_t& out_uNumBeats, uint32_t& out_uNumGrids) const
{
    // Only the active part counts: the range is cut to start at the entry cue and to stop just
    // before the exit cue. The entry cue itself is a bar and a beat point. If nothing remains,
    // CountPoints returns 0.
    const int64_t begin = std::max<int64_t>(in_iStartPosition, 0);
    const int64_t end = std::min<int64_t>(int64_t{in_iStartPosition} + in_uRangeSize, ActiveDuration());
    const SeMusicGrid& grid = GetMusicGrid();
    out_uNumBars = CountPoints(0, grid.uBarDuration, begin, end);
    out_uNumBeats = CountPoints(0, grid.uBeatDuration, begin, end);
    out_uNumGrids = CountPoints(grid.uGridOffset, grid.uGridDuration, begin, end);
}

bool CSeMusicSegment::GetStateSyncTypes(SeUniqueID groupID, SyncTypeArray& syncTypes)
{
    // The tracks are asked first and the first true ends the search; the segment's own answer is
    // used only when no track returned true.
    for (uint32_t i = 0; i < m_mapChildId.Length(); ++i) {
        if (static_cast<CSeMusicTrack*>(m_mapChildId[i])->GetTrackStateSyncTypes(groupID, syncTypes))
            return true;
    }
    return CSeParameterNodeBase::GetStateSyncTypes(groupID, syncTypes);
}

SERESULT CSeMusicSegment::ExecuteAction(const ActionParams& params)
{
    if (params.eType != ActionParamType_Seek)
        return CSeMusicNode::ExecuteAction(params);
    if (params.bIsSeekRelativeToDuration) {
        // The fraction is limited to 0 to 1 before the seek. It is held in a local, as is the time
        // below, because params is const.
        float percent = std::clamp(params.fSeekPercent, 0.0f, 1.0f);
        CSeMusicRenderer::SeekPercent(this, params.pGameObj, percent, params.bSnapToMarker);
    } else {
        SeTimeMs position = params.iSeekTime;
        CSeMusicRenderer::SeekTimeAbsolute(this, params.pGameObj, position, params.bSnapToMarker);
    }
    return SE_Success;
}

SERESULT CSeMusicSegment::ExecuteActionExcept(const ActionParams& params, const SeExceptionList& exceptions)
{
    if (params.eType == ActionParamType_Seek)
        return ExecuteAction(params);
    return CSeMusicNode::ExecuteActionExcept(params, exceptions);
}

SERESULT CSeMusicSegment::Play(const SePBIParams& params)
{
    // NewContext takes the parameters by non-const reference, so it works on a copy of the const
    // ones. The null parent makes the new context the top of its tree.
    UserParams userParams = params.userParams;
    CSeSequencableSegmentCtx* context = NewContext(nullptr, params.pGameObj, userParams);
    if (!context)
        return SE_Fail;
    PlayTopContext(context, params);
    return SE_Success;
}

CSeSequencableSegmentCtx* CSeMusicSegment::NewContext(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj,
                                                      UserParams& userParams)
{
    // Without markers there is no entry or exit cue to play between, so no context is created and
    // Play returns SE_Fail.
    if (m_markers.IsEmpty())
        return nullptr;
    return KeepInitialisedContext(SeNew<CSeSequencableSegmentCtx>(g_DefaultPoolId, this, parent),
                                  [&](CSeSequencableSegmentCtx& context) { return context.Init(gameObj, userParams); });
}

CSeMatrixAwareCtx* CSeMusicSegment::CreateContext(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj,
                                                  UserParams& userParams)
{
    CSeSequencableSegmentCtx* context = NewContext(parent, gameObj, userParams);
    // Gives up the reference that came with NewContext, so the caller gets a pointer without a
    // reference of its own.
    if (context)
        context->Release();
    return context;
}

CSeSegmentCtx* CSeMusicSegment::CreateLowLevelSegmentCtxAndAddRef(CSeMatrixAwareCtx* parent, CSeRegisteredObj* gameObj,
                                                                  UserParams& userParams)
{
    auto* context = SeNew<CSeSegmentCtx>(g_DefaultPoolId, this, parent);
    if (!context)
        return nullptr;
    // The reference is taken before Init, so the context stays held through a failed Init and the
    // _Cancel after it; Release comes last. On success this reference passes to the caller, who
    // must release it.
    context->AddRef();
    if (context->Init(gameObj, userParams) != SE_Success) {
        context->_Cancel();
        context->Release();
        return nullptr;
    }
    return context;
}
