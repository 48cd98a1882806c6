// The music segment: its bank payload (grid, stingers, cues) and the
// answers the schedule asks of it: exit and entry sync positions, random
// and closest cues, user cues and grid points in a range, stingers in
// force, and the actions it forwards to the music renderer.
#include "SoundEngine/SeMusicEngine/CSeMusicSegment.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeRandom.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeMusicEngine/CSeMatrixAwareCtx.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"
#include "SoundEngine/SeMusicEngine/CSeMusicTrack.h"

namespace CSeMusicSegmentTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xA00;
constexpr SeUniqueID kParent = 0xA10;
constexpr SeUniqueID kTrack = 0xA20;
constexpr SeUniqueID kEntryCue = 0xE0;
constexpr SeUniqueID kCueA = 0xA1;
constexpr SeUniqueID kCueB = 0xB1;
constexpr SeUniqueID kExitCue = 0xF0;
// 120 bpm in 4/4.
constexpr uint32_t kBeat = 16364;
constexpr uint32_t kBar = 65456;
// Grid of 1000 ms from 250 ms.
constexpr uint32_t kGrid = 32728;
constexpr uint32_t kGridOffset = 8182;
// Entry at 500 ms, cues A and B one and two bars later, exit four bars
// after the entry, end 500 ms after the exit.
constexpr uint32_t kEntry = 16364;
constexpr uint32_t kActive = 4 * kBar;
constexpr uint32_t kPostExit = 16364;

SeSegmentPayload FourCueSegment()
{
    SeSegmentPayload payload;
    payload.id = kSegment;
    payload.markers = {{kEntryCue, 500.0, ""}, {kCueA, 2500.0, "A"}, {kCueB, 4500.0, "B"}, {kExitCue, 8500.0, "end"}};
    return payload;
}

class CSeMusicSegmentTest : public SeEngineTest {
protected:
    CSeMusicSegment* Load(const SeSegmentPayload& payload)
    {
        CSeMusicSegment* segment = CSeMusicSegment::Create(payload.id);
        EXPECT_NE(segment, nullptr);
        mObjects.insert(mObjects.begin(), segment);
        const std::vector<uint8_t> bytes = payload.Bytes();
        mResult = segment->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return segment;
    }

    SERESULT mResult = SE_Fail;
};

TEST_F(CSeMusicSegmentTest, PayloadConvertsTheGridAndTheCues)
{
    SeSegmentPayload payload = FourCueSegment();
    payload.node.stingers = {{7, 0xB00, SyncTypeNextBar, 0, 2000, 1}};
    CSeMusicSegment* segment = Load(payload);
    ASSERT_EQ(mResult, SE_Success);
    const SeMusicGrid& grid = segment->GetMusicGrid();
    EXPECT_EQ(grid.uBeatDuration, kBeat);
    EXPECT_EQ(grid.uBarDuration, kBar);
    EXPECT_EQ(grid.uGridDuration, kGrid);
    EXPECT_EQ(grid.uGridOffset, kGridOffset);
    EXPECT_EQ(segment->m_uDuration, 294552u);
    EXPECT_EQ(segment->PreEntryDuration(), kEntry);
    EXPECT_EQ(segment->ActiveDuration(), kActive);
    EXPECT_EQ(segment->PostExitDuration(), kPostExit);
    ASSERT_EQ(segment->m_markers.Length(), 4u);
    EXPECT_EQ(segment->m_markers[0].pszName, nullptr);
    EXPECT_STREQ(segment->m_markers[1].pszName, "A");
    EXPECT_STREQ(segment->m_markers[3].pszName, "end");
    ASSERT_NE(segment->m_pStingers, nullptr);
    ASSERT_EQ(segment->m_pStingers->m_StingerArray.Length(), 1u);
    EXPECT_EQ(segment->m_pStingers->m_StingerArray[0].m_SegmentID, 0xB00u);
    EXPECT_EQ(segment->m_pStingers->m_StingerArray[0].m_DontRepeatTime, 2000);
}

// Rounding of bank milliseconds is half away from zero.
TEST_F(CSeMusicSegmentTest, BankMillisecondsRoundHalfAwayFromZero)
{
    EXPECT_EQ(SeMusicMsToSamples(1000.0), 32728);
    // 0.5 ms is 16.364 samples, 0.0152777 ms is 0.5 samples.
    EXPECT_EQ(SeMusicMsToSamples(0.5), 16);
    EXPECT_EQ(SeMusicMsToSamples(1.0 / 65.456), 1);
    EXPECT_EQ(SeMusicMsToSamples(-1.0 / 65.456), -1);
    EXPECT_EQ(SeMusicSecondsToSamples(0.5), 16364);
}

// Every cut of the body fails, and so do counts larger than what is left.
TEST_F(CSeMusicSegmentTest, TruncatedBodiesAndOversizedCountsFail)
{
    SeSegmentPayload payload = FourCueSegment();
    payload.node.stingers = {{7, 0, SyncTypeNextBar, 0, 0, 0}};
    const std::vector<uint8_t> bytes = payload.Bytes();
    for (uint32_t size = 0; size < bytes.size(); ++size) {
        CSeMusicSegment* segment = CSeMusicSegment::Create(kSegment);
        ASSERT_NE(segment, nullptr);
        EXPECT_NE(segment->SetInitialValues(bytes.data(), size), SE_Success) << "size " << size;
        segment->Release();
    }
    // A name length of 0xFFFFFFFF at the last marker.
    std::vector<uint8_t> huge = bytes;
    const size_t nameLength = huge.size() - 3 - 4;
    for (size_t i = 0; i < 4; ++i)
        huge[nameLength + i] = 0xFF;
    CSeMusicSegment* segment = CSeMusicSegment::Create(kSegment);
    EXPECT_EQ(segment->SetInitialValues(huge.data(), static_cast<uint32_t>(huge.size())), SE_Fail);
    segment->Release();
}

// An exit cue before the entry cue would wrap the active duration.
TEST_F(CSeMusicSegmentTest, ExitBeforeEntryIsRefused)
{
    SeSegmentPayload payload = FourCueSegment();
    payload.markers = {{kEntryCue, 3000.0, "in"}, {kExitCue, 1000.0, "out"}};
    CSeMusicSegment* segment = Load(payload);
    EXPECT_EQ(mResult, SE_Fail);
    EXPECT_EQ(segment->m_markers.Length(), 0u);
}

struct ExitCase {
    uint32_t minimum;
    SeSyncType type;
    SeUniqueID filterIn;
    bool skipEntry;
    SERESULT result;
    uint32_t position;
    SeUniqueID filterOut;
};

TEST_F(CSeMusicSegmentTest, ExitSyncPositions)
{
    CSeMusicSegment* segment = Load(FourCueSegment());
    ASSERT_EQ(mResult, SE_Success);
    const ExitCase cases[] = {
        {100, SyncTypeImmediate, kCueA, false, SE_Success, 100, 0},
        {0, SyncTypeNextGrid, 0, false, SE_Success, kGridOffset, 0},
        // On a grid point: the next one.
        {kGridOffset, SyncTypeNextGrid, 0, false, SE_Success, kGridOffset + kGrid, 0},
        {0, SyncTypeNextBar, 0, false, SE_Success, kBar, 0},
        {kBar, SyncTypeNextBar, 0, false, SE_Success, 2 * kBar, 0},
        {3 * kBar + 1, SyncTypeNextBar, 0, false, SE_Success, kActive, 0},
        // The next bar would be past the exit cue.
        {kActive, SyncTypeNextBar, 0, false, SE_Fail, 0, 0},
        {kBeat, SyncTypeNextBeat, 0, false, SE_Success, 2 * kBeat, 0},
        // On a cue: that cue.
        {kBar, SyncTypeNextMarker, 0, false, SE_Success, kBar, kCueA},
        {0, SyncTypeNextMarker, 0, false, SE_Success, 0, kEntryCue},
        {0, SyncTypeNextMarker, 0, true, SE_Success, kBar, kCueA},
        {0, SyncTypeNextMarker, kCueB, false, SE_Success, 2 * kBar, kCueB},
        // No cue left that passes: the exit cue.
        {3 * kBar, SyncTypeNextMarker, kCueA, false, SE_Success, kActive, kExitCue},
        // User cues: strictly later, no fallback.
        {kBar, SyncTypeNextUserMarker, 0, false, SE_Success, 2 * kBar, kCueB},
        {2 * kBar, SyncTypeNextUserMarker, 0, false, SE_Fail, 0, 0},
        {0, SyncTypeNextUserMarker, kCueA, false, SE_Success, kBar, kCueA},
        {0, SyncTypeEntryMarker, 0, false, SE_Success, 0, kEntryCue},
        {1, SyncTypeEntryMarker, 0, false, SE_Fail, 0, 0},
        {0, SyncTypeEntryMarker, 0, true, SE_Fail, 0, 0},
        {5, SyncTypeExitMarker, 0, false, SE_Success, kActive, kExitCue},
        {kActive + 1, SyncTypeImmediate, 0, false, SE_Fail, 0, 0},
        {0, static_cast<SeSyncType>(9), 0, false, SE_Fail, 0, 0},
    };
    for (const ExitCase& c : cases) {
        SeUniqueID filter = c.filterIn;
        uint32_t position = 0;
        EXPECT_EQ(segment->GetExitSyncPos(c.minimum, c.type, filter, c.skipEntry, position), c.result)
            << "type " << int{c.type} << " from " << c.minimum;
        if (c.result != SE_Success)
            continue;
        EXPECT_EQ(position, c.position) << "type " << int{c.type} << " from " << c.minimum;
        EXPECT_EQ(filter, c.filterOut) << "type " << int{c.type} << " from " << c.minimum;
    }
}

// A tempo or beat value of 0, a grid period of 0, or a chain that never
// defines a grid: the grid, bar and beat searches fail instead of looping.
TEST_F(CSeMusicSegmentTest, GridSearchesWithoutADurationFail)
{
    struct Case {
        float tempo;
        uint8_t beatValue;
        double gridMs;
        bool overrideGrid;
    };
    const Case cases[] = {
        {0.0f, 4, 0.0, true}, {120.0f, 0, 0.0, true}, {-60.0f, 4, 0.0, true}, {120.0f, 4, 0.0, false}};
    for (const Case& c : cases) {
        SeSegmentPayload payload = FourCueSegment();
        payload.node.tempo = c.tempo;
        payload.node.beatValue = c.beatValue;
        payload.node.gridMs = c.gridMs;
        payload.node.overrideGrid = c.overrideGrid;
        CSeMusicSegment* segment = Load(payload);
        ASSERT_EQ(mResult, SE_Success);
        for (SeSyncType type : {SyncTypeNextGrid, SyncTypeNextBar, SyncTypeNextBeat}) {
            SeUniqueID filter = 0;
            uint32_t position = 0;
            EXPECT_EQ(segment->GetExitSyncPos(0, type, filter, false, position), SE_Fail) << int{type};
        }
        uint32_t bars = 9, beats = 9, grids = 9;
        segment->GetNumMusicGridInRange(0, kActive, bars, beats, grids);
        EXPECT_EQ(bars + beats + grids, 0u);
        mObjects.erase(mObjects.begin());
        segment->Release();
    }
}

TEST_F(CSeMusicSegmentTest, RandomCuesDrawOnlyWhenThereIsAChoice)
{
    CSeMusicSegment* segment = Load(FourCueSegment());
    // Entry, A, B may be drawn (never the exit); avoiding the entry: A or B.
    for (uint32_t seed : {1u, 2u, 3u, 77u}) {
        SERANDOM::g_uiRandom = seed;
        uint32_t state = seed;
        const uint32_t expected = (state * 214013 + 2531011) >> 16 & 0x7FFF;
        SeUniqueID cue = 0;
        const uint32_t position = segment->GetRandomCue(0, false, cue);
        const SeUniqueID byIndex[] = {kEntryCue, kCueA, kCueB};
        EXPECT_EQ(cue, byIndex[expected % 3]);
        EXPECT_EQ(position, (expected % 3) * kBar);
        SERANDOM::g_uiRandom = seed;
        segment->GetRandomCue(0, true, cue);
        EXPECT_EQ(cue, byIndex[expected % 2 + 1]);
    }
    // A filter that one user cue passes: entry or that cue.
    SERANDOM::g_uiRandom = 5;
    SeUniqueID cue = 0;
    segment->GetRandomCue(kCueB, true, cue);
    EXPECT_EQ(cue, kCueB);

    // Two cues only: the entry cue, and no draw.
    SeSegmentPayload two = FourCueSegment();
    two.id = kSegment + 1;
    two.markers = {{kEntryCue, 500.0, ""}, {kExitCue, 8500.0, ""}};
    CSeMusicSegment* plain = Load(two);
    SERANDOM::g_uiRandom = 42;
    EXPECT_EQ(plain->GetRandomCue(0, true, cue), 0u);
    EXPECT_EQ(cue, kEntryCue);
    EXPECT_EQ(SERANDOM::g_uiRandom, 42u);
    uint32_t position = 0;
    SeUniqueID filter = 0;
    EXPECT_EQ(plain->GetExitSyncPos(0, SyncTypeNextUserMarker, filter, false, position), SE_Fail);
}

TEST_F(CSeMusicSegmentTest, EntryPositionsByEntryType)
{
    CSeMusicSegment* segment = Load(FourCueSegment());
    SeMusicTransDestRule rule = {};
    SeUniqueID cue = 1;
    uint32_t position = 1;
    rule.eEntryType = EntryAtEntryCue;
    segment->GetEntrySyncPos(rule, 12345, 0, cue, position);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(cue, kEntryCue);
    rule.eEntryType = EntryAtSameTime;
    segment->GetEntrySyncPos(rule, kActive + 100, 0, cue, position);
    EXPECT_EQ(position, 100u);
    EXPECT_EQ(cue, 0u);
    // Matching the source's cue name: only cue A passes.
    rule.eEntryType = EntryAtRandomUserCue;
    rule.bDestMatchSourceCueName = true;
    rule.uCueFilterHash = kCueB;
    SERANDOM::g_uiRandom = 9;
    segment->GetEntrySyncPos(rule, 0, kCueA, cue, position);
    EXPECT_EQ(cue, kCueA);
    EXPECT_EQ(position, kBar);
    rule.eEntryType = 6;
    segment->GetEntrySyncPos(rule, 500, kCueA, cue, position);
    EXPECT_EQ(position, 0u);
    EXPECT_EQ(cue, 0u);
}

TEST_F(CSeMusicSegmentTest, ClosestCueAndGridCounts)
{
    CSeMusicSegment* segment = Load(FourCueSegment());
    EXPECT_EQ(segment->GetClosestCuePosition(kBar / 2), 0u);
    EXPECT_EQ(segment->GetClosestCuePosition(kBar / 2 + 1), kBar);
    // The exit cue is never the closest.
    EXPECT_EQ(segment->GetClosestCuePosition(kActive), 2 * kBar);
    uint32_t bars = 0, beats = 0, grids = 0;
    // One frame from just before the entry: bar and beat at 0, no grid point.
    segment->GetNumMusicGridInRange(-100, 160, bars, beats, grids);
    EXPECT_EQ(bars, 1u);
    EXPECT_EQ(beats, 1u);
    EXPECT_EQ(grids, 0u);
    // A whole bar: one bar, four beats, two grid points (8182, 40910).
    segment->GetNumMusicGridInRange(0, kBar, bars, beats, grids);
    EXPECT_EQ(bars, 1u);
    EXPECT_EQ(beats, 4u);
    EXPECT_EQ(grids, 2u);
    // Past the exit cue nothing counts.
    segment->GetNumMusicGridInRange(kActive, kBar, bars, beats, grids);
    EXPECT_EQ(bars + beats + grids, 0u);
}

// A child's stinger for a trigger hides its parent's; the others are inherited.
TEST_F(CSeMusicSegmentTest, StingersOfTheChildOverrideTheParents)
{
    SeTestMusicCntr* parent = SeTestMusicCntr::Create(kParent, SeNodeCategory_MusicSwitchCntr);
    mObjects.push_back(parent);
    const CSeStinger parentStingers[] = {{1, 0x100, SyncTypeNextBar, 0, 0, 0}, {2, 0x200, SyncTypeNextBeat, 0, 0, 0}};
    ASSERT_EQ(parent->SetStingers(parentStingers, 2), SE_Success);
    SeSegmentPayload payload = FourCueSegment();
    payload.node.overrideGrid = false;
    payload.node.stingers = {{2, 0x300, SyncTypeExitMarker, 0, 0, 0}};
    CSeMusicSegment* segment = Load(payload);
    parent->m_grid = SeMusicGrid{kBeat, kBar, kGrid, 0};
    parent->m_bOverrideParentGrid = true;
    ASSERT_EQ(parent->AddChild(kSegment), SE_Success);
    CSeMusicNode::CSeStingers stingers;
    segment->GetStingers(&stingers);
    ASSERT_EQ(stingers.m_StingerArray.Length(), 2u);
    EXPECT_EQ(stingers.m_StingerArray[0].m_TriggerID, 1u);
    EXPECT_EQ(stingers.m_StingerArray[1].m_TriggerID, 2u);
    EXPECT_EQ(stingers.m_StingerArray[1].m_SegmentID, 0x300u);
    // The segment takes the parent's grid.
    EXPECT_EQ(segment->GetMusicGrid().uGridOffset, 0u);
    EXPECT_EQ(segment->GetMusicGrid().uBarDuration, kBar);
    parent->RemoveChild(segment);
}

TEST_F(CSeMusicSegmentTest, OnlyFreeTracksJoinASegment)
{
    CSeMusicSegment* segment = Load(FourCueSegment());
    CSeMusicTrack* track = CSeMusicTrack::Create(kTrack);
    mObjects.push_back(track);
    MakeNode(0xA30);
    EXPECT_EQ(segment->AddChild(0xA30), SE_NotCompatible);
    EXPECT_EQ(segment->AddChild(kTrack), SE_Success);
    EXPECT_EQ(segment->AddChild(kTrack), SE_ChildAlreadyHasAParent);
    EXPECT_EQ(segment->Track(0), track);
    EXPECT_EQ(segment->Track(1), nullptr);
    segment->RemoveChild(track);
}

// Stop, pause, resume and seek reach the music renderer: pause, resume and
// stop only the contexts of the playing id given (all for 0), seeks every
// context of the segment.
TEST_F(CSeMusicSegmentTest, ActionsReachTheMusicRenderer)
{
    CSeMusicSegment* segment = Load(FourCueSegment());
    CSeMatrixAwareCtx* contexts[2] = {};
    for (SePlayingID id : {3u, 4u}) {
        SePBIParams play{};
        play.userParams.PlayingID = id;
        ASSERT_EQ(segment->Play(play), SE_Success);
        contexts[id - 3] = CSeMusicRenderer::m_listCtx.m_pFirst;
        contexts[id - 3]->AddRef();
    }
    ActionParams params{};
    params.playingID = 3;
    params.transParams = TransParams{0, SeCurveInterpolation_Linear};
    params.eType = ActionParamType_Pause;
    EXPECT_EQ(segment->ExecuteAction(params), SE_Success);
    EXPECT_EQ(contexts[0]->PauseCount(), 1u);
    EXPECT_EQ(contexts[1]->PauseCount(), 0u);
    params.eType = ActionParamType_Resume;
    params.bIsMasterResume = true;
    EXPECT_EQ(segment->ExecuteAction(params), SE_Success);
    EXPECT_EQ(contexts[0]->PauseCount(), 0u);

    params.eType = ActionParamType_Seek;
    params.bIsSeekRelativeToDuration = true;
    params.fSeekPercent = 1.5f;
    EXPECT_EQ(segment->ExecuteAction(params), SE_Success);
    for (CSeMatrixAwareCtx* context : contexts) {
        SeSegmentInfo info{};
        ASSERT_EQ(context->GetPlayingSegmentInfo(info), SE_Success);
        EXPECT_EQ(info.iCurrentPosition, 8000);
    }
    params.bIsSeekRelativeToDuration = false;
    params.iSeekTime = 1200;
    params.bSnapToMarker = true;
    EXPECT_EQ(segment->ExecuteActionExcept(params, SeExceptionList{}), SE_Success);
    SeSegmentInfo info{};
    ASSERT_EQ(contexts[1]->GetPlayingSegmentInfo(info), SE_Success);
    EXPECT_EQ(info.iCurrentPosition, 2000);

    params.eType = ActionParamType_Stop;
    EXPECT_EQ(segment->ExecuteAction(params), SE_Success);
    EXPECT_EQ(contexts[0]->Status(), SeMusicCtxStatus_LastFrame);
    EXPECT_EQ(contexts[1]->Status(), SeMusicCtxStatus_Playing);
    params.playingID = 0;
    EXPECT_EQ(segment->ExecuteAction(params), SE_Success);
    EXPECT_EQ(contexts[1]->Status(), SeMusicCtxStatus_LastFrame);
    for (CSeMatrixAwareCtx* context : contexts) {
        CSeMusicRenderer::PerformNextFrameBehavior(false);
        context->Release();
    }
    EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
}

// Tracks answer first: an immediate group on a track settles it; else the
// tracks' and the segment's own sync types are gathered once each.
TEST_F(CSeMusicSegmentTest, StateSyncTypesAskTheTracksFirst)
{
    constexpr SeUniqueID kGroup = 0x61;
    ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroup), SE_Success);
    CSeMusicSegment* segment = Load(FourCueSegment());
    CSeMusicTrack* track = CSeMusicTrack::Create(kTrack);
    mObjects.push_back(track);
    ASSERT_EQ(segment->AddChild(kTrack), SE_Success);
    track->AddStateGroup(kGroup)->m_eStateSyncType = SyncTypeNextBar;
    segment->AddStateGroup(kGroup)->m_eStateSyncType = SyncTypeNextBeat;
    CSeParameterNodeBase::SyncTypeArray types;
    EXPECT_FALSE(segment->GetStateSyncTypes(kGroup, types));
    ASSERT_EQ(types.Length(), 2u);
    EXPECT_EQ(types[0], SyncTypeNextBar);
    EXPECT_EQ(types[1], SyncTypeNextBeat);
    track->RemoveStateGroups();
    track->AddStateGroup(kGroup)->m_eStateSyncType = SyncTypeImmediate;
    types.RemoveAll();
    EXPECT_TRUE(segment->GetStateSyncTypes(kGroup, types));
    ASSERT_EQ(types.Length(), 1u);
    EXPECT_EQ(types[0], SyncTypeImmediate);
    track->RemoveStateGroups();
    segment->RemoveStateGroups();
    segment->RemoveChild(track);
}

// The stinger segments are prepared before the children; a stinger segment
// that cannot be prepared leaves nothing prepared.
TEST_F(CSeMusicSegmentTest, PreparationTakesTheStingerSegments)
{
    SeTestMusicCntr* stingerSegment = SeTestMusicCntr::Create(0xA40, SeNodeCategory_MusicSegment);
    mObjects.push_back(stingerSegment);
    SeSegmentPayload payload = FourCueSegment();
    payload.node.stingers = {{1, 0xA40, SyncTypeNextBar, 0, 0, 0}};
    CSeMusicSegment* segment = Load(payload);
    const int32_t refs = stingerSegment->RefCount();
    ASSERT_EQ(segment->PrepareData(), SE_Success);
    EXPECT_EQ(stingerSegment->RefCount(), refs + 1);
    segment->UnPrepareData();
    EXPECT_EQ(stingerSegment->RefCount(), refs);
    const CSeStinger stingers[] = {{1, 0xA40, SyncTypeNextBar, 0, 0, 0}, {2, 0xAFF, SyncTypeNextBar, 0, 0, 0}};
    ASSERT_EQ(segment->SetStingers(stingers, 2), SE_Success);
    EXPECT_NE(segment->PrepareData(), SE_Success);
    EXPECT_EQ(stingerSegment->RefCount(), refs);
}

} // namespace

} // namespace CSeMusicSegmentTest_cpp
