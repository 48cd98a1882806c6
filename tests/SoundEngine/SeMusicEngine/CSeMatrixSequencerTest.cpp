// The matrix sequencer: music callbacks of every window a frame overlaps
// (a golden trace across a segment boundary inside one frame), stingers
// (don't-repeat, cancellation and rescheduling, look-ahead into the next
// segment, a stinger segment played and stopped), and the placement of
// delayed state changes.
#include "SoundEngine/SeMusicEngine/CSeMatrixSequencer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"
#include "SoundEngine/SeAudiolib/CSeStateMgr.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

namespace CSeMatrixSequencerTest_cpp {

namespace {

constexpr SeUniqueID kParent = 0x190;
constexpr SeUniqueID kSegA = 0x1A0;
constexpr SeUniqueID kSegB = 0x1B0;
constexpr SeUniqueID kStingerSeg = 0x1C0;
constexpr SeUniqueID kCue = 0xC1;
constexpr SeUniqueID kGroup = 0x51;
constexpr uint32_t kFrame = SE_NUM_SAMPLES_PER_FRAME;
constexpr int64_t kBar = 65456;
constexpr SeMusicFade kNoFade{0, SeCurveInterpolation_Linear, 0};

// entry at 0, an optional user cue, exit after bars, no post-exit; grid
// of 1000 ms from 0.
SeSegmentPayload Segment(SeUniqueID id, uint32_t bars, double cueMs = 0.0)
{
    SeSegmentPayload payload;
    payload.id = id;
    payload.node.gridOffsetMs = 0.0;
    payload.durationMs = 2000.0 * bars;
    payload.markers = {{1, 0.0, ""}};
    if (cueMs > 0.0)
        payload.markers.push_back({kCue, cueMs, "mid"});
    payload.markers.push_back({2, 2000.0 * bars, ""});
    return payload;
}

// A segment whose context is a chain holding it, prepared to play at its
// entry cue.
class SeStingerSegment : public CSeMusicSegment {
public:
    explicit SeStingerSegment(SeUniqueID id) : CSeMusicSegment(id) {}

    CSeMatrixAwareCtx* CreateContext(CSeMatrixAwareCtx* parent, CSeRegisteredObj*, UserParams&) override
    {
        SeTestChainCtx* chain = SeTestChainCtx::Make(parent, this);
        chain->Append(0, this)->Prepare(0, 0, kNoFade);
        // Its segment context keeps it.
        chain->Release();
        ++m_uContexts;
        return chain;
    }

    uint32_t m_uContexts = 0;
};

class CSeMatrixSequencerTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        mParent = SeTestMusicCntr::Create(kParent, SeNodeCategory_MusicSwitchCntr);
        mObjects.push_back(mParent);
    }

    void TearDown() override
    {
        if (mChain) {
            mChain->_Cancel();
            mChain->Release();
        }
        for (CSeMusicSegment* segment : mSegments) {
            if (segment->Parent())
                mParent->RemoveChild(segment);
        }
        EXPECT_EQ(CSeMusicRenderer::NumTopLevel(), 0u);
        std::vector<CSeMusicSegment*>().swap(mSegments);
        SeMusicCtxLogRelease();
        SeEngineTest::TearDown();
    }

    CSeMusicSegment* Load(const SeSegmentPayload& payload, bool underParent = false)
    {
        CSeMusicSegment* segment = SeMakeSegment(payload);
        mObjects.push_back(segment);
        mSegments.push_back(segment);
        if (underParent) {
            EXPECT_EQ(mParent->AddChild(payload.id), SE_Success);
        }
        return segment;
    }

    // The top-level chain, playing, with the segments one after the other.
    void Play(std::initializer_list<CSeMusicSegment*> segments)
    {
        mChain = SeTestChainCtx::Make(nullptr);
        int64_t time = 0;
        for (CSeMusicSegment* segment : segments) {
            mChain->Append(time, segment);
            time += segment->ActiveDuration();
        }
        mChain->_Play(kNoFade);
    }

    CSeMatrixSequencer* Sequencer() const { return mChain->m_pSequencer; }

    void Frames(uint32_t count, SeMusicCallbackRecorder* recorder = nullptr)
    {
        for (uint32_t i = 0; i < count; ++i) {
            if (recorder)
                recorder->m_uFrame = static_cast<uint32_t>(Sequencer()->Time() / kFrame);
            CSeMusicRenderer::PerformNextFrameBehavior(false);
        }
    }

    void SetStinger(CSeMusicNode* node, std::initializer_list<CSeStinger> stingers)
    {
        std::vector<CSeStinger> list(stingers);
        ASSERT_EQ(node->SetStingers(list.data(), static_cast<uint32_t>(list.size())), SE_Success);
    }

    std::vector<const SeStingerRecord*> Records() const
    {
        std::vector<const SeStingerRecord*> records;
        for (const SeStingerRecord* r = Sequencer()->PendingStingers(); r; r = r->pNextLightItem)
            records.push_back(r);
        return records;
    }

    SeTestMusicCntr* mParent = nullptr;
    std::vector<CSeMusicSegment*> mSegments;
    SeTestChainCtx* mChain = nullptr;
};

// A frame that crosses from one segment to the next reports the exit of
// the first, then the entry, bar, beat and grid of the second.
TEST_F(CSeMatrixSequencerTest, GoldenCallbacksAcrossASegmentBoundary)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 1, 1000.0));
    CSeMusicSegment* b = Load(Segment(kSegB, 1));
    SeMusicCallbackRecorder recorder;
    recorder.Register(SeTestChainCtx::kPlayingID, SE_MusicSyncAll);
    Play({a, b});
    mChain->m_uRegisteredNotif = SE_MusicSyncAll;
    Frames(411, &recorder);
    const std::string grid = " beat=16364 bar=65456";
    const std::vector<std::string> expected = {
        "@0 entry" + grid,  "@0 bar" + grid,     "@0 beat" + grid,
        "@0 grid" + grid,   "@102 beat" + grid,  "@204 cue" + grid + " cue=mid",
        "@204 beat" + grid, "@204 grid" + grid,  "@306 beat" + grid,
        "@409 exit" + grid, "@409 entry" + grid, "@409 bar" + grid,
        "@409 beat" + grid, "@409 grid" + grid,
    };
    EXPECT_EQ(recorder.m_lines, expected);
    EXPECT_EQ(Sequencer()->Time(), 411u * kFrame);
}

// Only the flags asked for are reported; a paused tree does not advance.
TEST_F(CSeMatrixSequencerTest, FlagsAndPause)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 1, 1000.0));
    SeMusicCallbackRecorder recorder;
    recorder.Register(SeTestChainCtx::kPlayingID, SE_MusicSyncAll);
    Play({a});
    mChain->m_uRegisteredNotif = SE_MusicSyncBar | SE_MusicSyncExit;
    Frames(410, &recorder);
    const std::vector<std::string> expected = {"@0 bar beat=16364 bar=65456", "@409 exit beat=16364 bar=65456"};
    EXPECT_EQ(recorder.m_lines, expected);
    mChain->_Pause(TransParams{0, SeCurveInterpolation_Linear});
    Frame();
    const uint64_t time = Sequencer()->Time();
    Frames(3);
    EXPECT_EQ(Sequencer()->Time(), time);
}

// Don't-repeat 2000 ms: a second trigger 1000 ms later is ignored, one
// after the time has passed plays again.
TEST_F(CSeMatrixSequencerTest, StingersDoNotRepeatWithinTheirTime)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 4));
    SetStinger(a, {{7, 0, SyncTypeImmediate, 0, 2000, 0}});
    Play({a});
    g_pStateMgr->Trigger(7, nullptr);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->iSyncTime, 0);
    EXPECT_EQ(Records()[0]->uDontRepeatTime, 65456u);
    Frames(205);
    g_pStateMgr->Trigger(7, nullptr);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->iSyncTime, 0);
    g_pStateMgr->Trigger(8, nullptr);
    EXPECT_EQ(Records().size(), 1u);
    Frames(215);
    ASSERT_EQ(Records().size(), 0u);
    g_pStateMgr->Trigger(7, nullptr);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->iSyncTime, 420 * int64_t{kFrame});
}

// A stinger cancelled by a transition no longer blocks its trigger; one
// that may look ahead is placed again in the next segment.
TEST_F(CSeMatrixSequencerTest, CancelledStingersAreRescheduledOrForgotten)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 4), true);
    CSeMusicSegment* b = Load(Segment(kSegB, 1), true);
    SetStinger(mParent, {{7, 0, SyncTypeNextBar, 0, 2000, 0}, {8, 0, SyncTypeNextBar, 0, 2000, 1}});
    Play({a, b});
    for (SeUniqueID trigger : {7u, 8u}) {
        Sequencer()->HandleTrigger(trigger, false);
        ASSERT_EQ(Records().front()->iSyncTime, kBar);
        EXPECT_EQ(Records().front()->bCanBeRescheduled, trigger == 8);
    }
    CSeScheduleWindow window(mChain, false);
    SeAssociatedActionList cancelled;
    window.CancelActionsAfterTransitionSyncPoint(cancelled, 100);
    Sequencer()->RescheduleCancelledActions(cancelled);
    std::vector<std::pair<SeUniqueID, int64_t>> records;
    for (const SeStingerRecord* record : Records())
        records.push_back({record->triggerID, record->iSyncTime});
    // Newest first: trigger 8 in the next segment's first bar, then the
    // two cancelled ones.
    const std::vector<std::pair<SeUniqueID, int64_t>> expected = {{8, 4 * kBar + kBar}, {0, kBar}, {0, kBar}};
    EXPECT_EQ(records, expected);
    EXPECT_FALSE(Records().front()->bCanBeRescheduled);
    Sequencer()->HandleTrigger(7, false);
    EXPECT_EQ(Records().size(), 4u);
    EXPECT_EQ(Records().front()->triggerID, 7u);
}

// With no sync point in the playing segment a stinger lands in the next
// one only with a segment look-ahead of exactly 1.
TEST_F(CSeMatrixSequencerTest, LookAheadIntoTheNextSegment)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 4), true);
    CSeMusicSegment* b = Load(Segment(kSegB, 1, 500.0), true);
    SetStinger(mParent, {{10, 0, SyncTypeNextUserMarker, 0, 0, 0},
                         {11, 0, SyncTypeNextUserMarker, 0, 0, 1},
                         {12, 0, SyncTypeNextUserMarker, 0, 0, 2}});
    Play({a, b});
    for (SeUniqueID trigger : {10u, 11u, 12u})
        Sequencer()->HandleTrigger(trigger, false);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->triggerID, 11u);
    EXPECT_EQ(Records()[0]->iSyncTime, 4 * kBar + 16364);
    CSeScheduleWindow window(mChain, false);
    mChain->GetNextScheduleWindow(window, false);
    ASSERT_NE(window.Item().pItem->m_listAssociatedActions.m_pFirst, nullptr);
    EXPECT_EQ(window.Item().pItem->m_listAssociatedActions.m_pFirst->iRelativeTime, 16364);
}

// A stinger segment starts at its sync point and stops at its exit cue,
// with the stop's offset in that frame.
TEST_F(CSeMatrixSequencerTest, StingerSegmentPlaysAndStops)
{
    auto* stinger = SeNew<SeStingerSegment>(g_DefaultPoolId, kStingerSeg);
    stinger->AddToIndex();
    // Half a bar, no post-exit.
    SeSegmentPayload payload = Segment(kStingerSeg, 1);
    payload.durationMs = 1000.0;
    payload.markers = {{1, 0.0, ""}, {2, 1000.0, ""}};
    const std::vector<uint8_t> bytes = payload.Bytes();
    ASSERT_EQ(stinger->SetInitialValues(bytes.data(), static_cast<uint32_t>(bytes.size())), SE_Success);
    mObjects.push_back(stinger);
    CSeMusicSegment* a = Load(Segment(kSegA, 4));
    SetStinger(a, {{7, kStingerSeg, SyncTypeNextBar, 0, 0, 0}, {9, 0xDEAD, SyncTypeNextBar, 0, 0, 0}});
    Play({a});
    Sequencer()->HandleTrigger(9, false);
    EXPECT_TRUE(Records().empty());
    Sequencer()->HandleTrigger(7, false);
    ASSERT_EQ(Records().size(), 1u);
    EXPECT_EQ(Records()[0]->iRelativeStopTime, 32728);
    EXPECT_EQ(stinger->m_uContexts, 1u);
    Frames(409);
    EXPECT_EQ(SeMusicCtxLog(), (std::vector<std::string>{"seg 0x1c0 prepare 0"}));
    Frames(1);
    EXPECT_EQ(SeMusicCtxLog().back(), "seg 0x1c0 played");
    // Exit at 65456 + 32728 = 98184: frame 613, 104 samples in.
    Frames(203);
    EXPECT_EQ(SeMusicCtxLog().back(), "seg 0x1c0 played");
    Frames(1);
    EXPECT_EQ(SeMusicCtxLog().back(), "seg 0x1c0 last frame 104");
    EXPECT_EQ(Records()[0]->pStingerCtx, nullptr);
    EXPECT_EQ(mChain->RefCount(), 1u + 1u);
}

struct DelayCase {
    const char* name;
    int aSync;
    int bSync;
    int64_t delay;
    uint32_t lookAhead;
};

// No sync type: the state change does not wait.
constexpr int kNone = -1;

TEST_F(CSeMatrixSequencerTest, StateChangeDelays)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 2));
    CSeMusicSegment* b = Load(Segment(kSegB, 2));
    Play({a, b});
    mChain->m_items[0]->m_pSegment->_Play(kNoFade);
    ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroup), SE_Success);
    const DelayCase cases[] = {
        {"immediate", SyncTypeImmediate, kNone, 0, 0},
        {"next bar", SyncTypeNextBar, kNone, kBar, 0},
        {"no sync types", kNone, kNone, 0, 0},
        {"cannot sync, next has none", SyncTypeNextUserMarker, kNone, 2 * kBar, 1},
        {"cannot sync, next bar of the next", SyncTypeNextUserMarker, SyncTypeNextBar, 3 * kBar, 1},
    };
    for (const DelayCase& c : cases) {
        a->RemoveStateGroups();
        b->RemoveStateGroups();
        if (c.aSync != kNone)
            a->AddStateGroup(kGroup)->m_eStateSyncType = static_cast<SeSyncType>(c.aSync);
        if (c.bSync != kNone)
            b->AddStateGroup(kGroup)->m_eStateSyncType = static_cast<SeSyncType>(c.bSync);
        uint32_t lookAhead = 9;
        int64_t sync = 0;
        EXPECT_EQ(Sequencer()->QueryStateChangeDelay(kGroup, lookAhead, sync), c.delay) << c.name;
        EXPECT_EQ(lookAhead, c.lookAhead) << c.name;
    }
    a->RemoveStateGroups();
    b->RemoveStateGroups();
}

// A delayed state change waits in its item and is applied in the frame of
// its sync point: the first segment cannot sync, so it lands on the first
// bar of the second, 3 bars from now.
TEST_F(CSeMatrixSequencerTest, DelayedStateChangeLandsAtItsSyncPoint)
{
    constexpr SeUniqueID kState = 0x52;
    CSeMusicSegment* a = Load(Segment(kSegA, 2));
    CSeMusicSegment* b = Load(Segment(kSegB, 2));
    Play({a, b});
    mChain->m_items[0]->m_pSegment->_Play(kNoFade);
    ASSERT_EQ(g_pStateMgr->AddStateGroup(kGroup), SE_Success);
    a->AddStateGroup(kGroup)->m_eStateSyncType = SyncTypeNextUserMarker;
    b->AddStateGroup(kGroup)->m_eStateSyncType = SyncTypeNextBar;
    CSeMatrixAwareCtx* context = nullptr;
    int64_t syncTime = 0;
    uint32_t lookAhead = 0;
    EXPECT_EQ(CSeMusicRenderer::GetDelayedStateChangeData(kGroup, context, syncTime, lookAhead), 3 * kBar - kFrame);
    EXPECT_EQ(context, mChain);
    EXPECT_EQ(syncTime, 3 * kBar);
    EXPECT_EQ(lookAhead, 1u);
    ASSERT_TRUE(CSeMusicRenderer::SetState(kGroup, kState));
    CSeScheduleWindow window(mChain, false);
    mChain->GetNextScheduleWindow(window, false);
    ASSERT_NE(window.Item().pItem->m_listAssociatedActions.m_pFirst, nullptr);
    EXPECT_EQ(window.Item().pItem->m_listAssociatedActions.m_pFirst->iRelativeTime, kBar);
    EXPECT_EQ(Sequencer()->ProcessDelayedStateChange(reinterpret_cast<void*>(6), 3, 0), SE_Fail);
    // 3 bars = 196368 samples: frame 1227.
    Frames(1227);
    EXPECT_TRUE(Queued().empty());
    Frames(1);
    const std::vector<CSeAudioMgrTestAccess::Record> queued = Queued();
    ASSERT_EQ(queued.size(), 1u);
    ASSERT_EQ(queued[0].type, QueuedMsgType_State);
    SeQueuedMsg_State state{};
    std::memcpy(&state, queued[0].bytes.data(), sizeof state);
    EXPECT_EQ(state.StateGroupID, kGroup);
    EXPECT_EQ(state.StateID, kState);
    EXPECT_TRUE(state.bSkipExtension);
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst, nullptr);
    a->RemoveStateGroups();
    b->RemoveStateGroups();
}

// A stinger action whose record has already gone (the tree stopped, or its
// don't-repeat time passed) is only given back when cancelled.
TEST_F(CSeMatrixSequencerTest, CancelledActionsOfForgottenStingers)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 4), true);
    Load(Segment(kSegB, 1), true);
    SetStinger(mParent, {{8, 0, SyncTypeNextBar, 0, 0, 1}});
    Play({a});
    Sequencer()->HandleTrigger(8, false);
    ASSERT_EQ(Records().size(), 1u);
    Sequencer()->RemoveAllPendingStingers();
    CSeScheduleWindow window(mChain, false);
    SeAssociatedActionList cancelled;
    window.CancelActionsAfterTransitionSyncPoint(cancelled, 0);
    ASSERT_FALSE(cancelled.IsEmpty());
    Sequencer()->RescheduleCancelledActions(cancelled);
    EXPECT_TRUE(cancelled.IsEmpty());
    EXPECT_TRUE(Records().empty());
}

// The playing position of the tree's first window, in milliseconds.
TEST_F(CSeMatrixSequencerTest, PlayingSegmentInfo)
{
    CSeMusicSegment* a = Load(Segment(kSegA, 2));
    Play({a});
    mChain->m_items[0]->m_pSegment->Prepare(-1000);
    Frames(205);
    SeSegmentInfo info{};
    ASSERT_EQ(mChain->GetPlayingSegmentInfo(info), SE_Success);
    // 205 frames are 32800 samples: 1002 ms.
    EXPECT_EQ(info.iCurrentPosition, 1002);
    EXPECT_EQ(info.iActiveDuration, 4000);
    EXPECT_EQ(info.iPreEntryDuration, 0);
    EXPECT_EQ(info.iRemainingLookAhead, 0);
    SeTestChainCtx* empty = SeTestChainCtx::Make(mChain);
    EXPECT_EQ(empty->GetPlayingSegmentInfo(info), SE_Fail);
    empty->Release();
}

} // namespace

} // namespace CSeMatrixSequencerTest_cpp
