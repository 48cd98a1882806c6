// Scheduled items: play and stop commands (a stop before the play moves to
// it), the frame that runs them, cut-offs, cancellation, post-exit,
// play-position reports, and the stinger and state actions placed in them.
#include "SoundEngine/SeMusicEngine/CSeScheduledItem.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../SeAudiolib/SeEngineFixture.h"
#include "SeMusicCtxTestSupport.h"
#include "SoundEngine/SeAudiolib/SeCallTrace.h"
#include "SoundEngine/SeMusicEngine/CSeMusicRenderer.h"

namespace CSeScheduledItemTest_cpp {

namespace {

constexpr SeUniqueID kSegment = 0xF00;
constexpr SeMusicFade kNoFade{0, SeCurveInterpolation_Linear, 0};
constexpr uint32_t kFrame = 160;
constexpr SeUniqueID kStateGroup = 0x5A;
// Entry at 500 ms, exit 2 s later, 500 ms of post-exit.
constexpr int32_t kPreEntry = 16364;
constexpr int32_t kActive = 65456;
constexpr int32_t kPostExit = 16364;

class CSeScheduledItemTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        SeSegmentPayload payload;
        payload.id = kSegment;
        payload.durationMs = 3000.0;
        payload.markers = {{1, 500.0, ""}, {2, 2500.0, ""}};
        mSegment = SeMakeSegment(payload);
        mObjects.push_back(mSegment);
        mChain = SeTestChainCtx::Make(nullptr);
    }

    void TearDown() override
    {
        mChain->_Cancel();
        mChain->Release();
        // Records whose actions a test freed itself.
        for (auto* item = CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst; item; item = item->pNextItem)
            item->record.bIsReferenced = false;
        CSeMusicRenderer::CleanPendingStateChanges();
        SeMusicCtxLogRelease();
        SeEngineTest::TearDown();
    }

    SeTestSegmentCtx* Segment(CSeScheduledItem* item) { return static_cast<SeTestSegmentCtx*>(item->m_pSegment); }

    // A state action holds a pending state change to state n; a stinger
    // action the number n in place of its record.
    static SeAssociatedAction* Action(SeAssocActionType type, int64_t time, uintptr_t n)
    {
        auto* action =
            static_cast<SeAssociatedAction*>(SE::MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SeAssociatedAction)));
        action->iRelativeTime = time;
        action->eActionType = type;
        action->pStateChangeCookie = type == AssocActionTypeState
                                         ? SeAddPendingStateChange(kStateGroup, static_cast<SeUniqueID>(n))
                                         : reinterpret_cast<void*>(n);
        action->pNextLightItem = nullptr;
        return action;
    }

    // The number an action was made with.
    static uintptr_t Number(const SeAssociatedAction* action)
    {
        if (action->eActionType != AssocActionTypeState)
            return reinterpret_cast<uintptr_t>(action->pStateChangeCookie);
        return static_cast<const CSeMusicRenderer::SeStateChangeRecord*>(action->pStateChangeCookie)->stateID;
    }

    // The states applied since the last call.
    std::vector<SeUniqueID> States()
    {
        std::vector<SeUniqueID> states;
        const std::vector<CSeAudioMgrTestAccess::Record> queued = Queued();
        for (size_t i = mSeenMessages; i < queued.size(); ++i) {
            SeQueuedMsg_State state{};
            EXPECT_EQ(queued[i].type, QueuedMsgType_State);
            std::memcpy(&state, queued[i].bytes.data(), sizeof state);
            EXPECT_EQ(state.StateGroupID, kStateGroup);
            states.push_back(state.StateID);
        }
        mSeenMessages = queued.size();
        return states;
    }

    static void FreeAll(SeAssociatedActionList& list)
    {
        while (SeAssociatedAction* action = list.m_pFirst) {
            list.m_pFirst = action->pNextLightItem;
            SE::MemoryMgr::Free(g_DefaultPoolId, action);
        }
    }

    CSeMusicSegment* mSegment = nullptr;
    SeTestChainCtx* mChain = nullptr;
    size_t mSeenMessages = 0;
};

// A stop before the play moves to the play and shortens its fade by the
// difference: 100 samples are round(100 x 1000 / 32728) = 3 ms.
TEST_F(CSeScheduledItemTest, StopCommandsBeforeThePlayMoveToIt)
{
    CSeScheduledItem* item = mChain->Append(0, mSegment);
    EXPECT_EQ(item->Prepare(1000, 1000, kNoFade), 0);
    EXPECT_EQ(item->m_cmdPlay.iRelativeTime, 1000);
    EXPECT_TRUE(item->IsPlayPending());
    struct Case {
        int32_t at;
        SeTimeMs ms;
        int32_t stopAt;
        SeTimeMs stopMs;
    };
    const Case cases[] = {{900, 500, 1000, 497}, {1000, 500, 1000, 500}, {5000, 200, 5000, 200}, {0, 10, 1000, -21}};
    for (const Case& c : cases) {
        item->AttachStopCmd(c.ms, SeCurveInterpolation_Sine, c.at);
        EXPECT_EQ(item->m_cmdStop.iRelativeTime, c.stopAt) << c.at;
        EXPECT_EQ(item->m_cmdStop.transParams.TransitionTime, c.stopMs) << c.at;
        EXPECT_EQ(item->m_cmdStop.transParams.eFadeCurve, SeCurveInterpolation_Sine);
        EXPECT_TRUE(item->IsStopPending());
    }
    EXPECT_EQ(SeMusicSamplesToMs(100), 3);
    EXPECT_EQ(SeMusicSamplesToMs(-100), -3);
}

// The look-ahead covers the segment's own and the part before the sync
// position; a fade-in placed later than the start moves the start.
TEST_F(CSeScheduledItemTest, PrepareLooksAhead)
{
    CSeScheduledItem* item = mChain->Append(0, mSegment);
    Segment(item)->m_iPrepareLookAhead = 320;
    EXPECT_EQ(item->Prepare(0, -kPreEntry, kNoFade), 320 + kPreEntry);
    EXPECT_EQ(item->m_cmdPlay.iRelativeTime, -320 - kPreEntry);
    EXPECT_EQ(item->Prepare(0, -kPreEntry, SeMusicFade{100, SeCurveInterpolation_Linear, -1000}), 320 + 1000);
    EXPECT_EQ(item->Prepare(0, -kPreEntry, SeMusicFade{0, SeCurveInterpolation_Linear, -1000}), 320 + kPreEntry);
    CSeScheduledItem* silent = mChain->Append(kActive);
    EXPECT_EQ(silent->Prepare(500, 0, kNoFade), 0);
    EXPECT_EQ(silent->m_cmdPlay.iRelativeTime, 500);
    const std::vector<std::string> expected = {"seg 0xf00 prepare -16364", "seg 0xf00 prepare -1000",
                                               "seg 0xf00 prepare -16364"};
    EXPECT_EQ(SeMusicCtxLog(), expected);
}

// Commands run in the frame that holds them; a stop passes its offset in
// the frame as the last frame's length; the segment is processed while it
// plays.
TEST_F(CSeScheduledItemTest, CommandsRunInTheirFrame)
{
    CSeScheduledItem* item = mChain->Append(10000, mSegment);
    item->Prepare(0, 0, kNoFade);
    item->AttachStopCmd(0, SeCurveInterpolation_Linear, 500);
    Segment(item)->m_bLogProcess = true;
    for (int64_t t = 9840; t < 10600; t += kFrame)
        item->Process(t, kFrame, false);
    const std::vector<std::string> expected = {
        "seg 0xf00 prepare 0",   "seg 0xf00 played",        "seg 0xf00 process 0",   "seg 0xf00 process 160",
        "seg 0xf00 process 320", "seg 0xf00 last frame 20", "seg 0xf00 process 480",
    };
    EXPECT_EQ(SeMusicCtxLog(), expected);
    EXPECT_FALSE(item->IsPlayPending());
    EXPECT_FALSE(item->IsStopPending());
}

// At or after the cut-off a pending play is skipped, and a playing segment
// is stopped with a fade as long as it has been heard.
TEST_F(CSeScheduledItemTest, CutOffSkipsOrStops)
{
    CSeScheduledItem* pending = mChain->Append(0, mSegment);
    pending->Prepare(0, 0, kNoFade);
    pending->Process(0, kFrame, true);
    EXPECT_TRUE(pending->WasPlaybackSkipped());
    EXPECT_EQ(Segment(pending)->Status(), SeMusicCtxStatus_Created);

    CSeScheduledItem* playing = mChain->Append(0, mSegment);
    playing->Prepare(0, 0, kNoFade);
    playing->Process(0, kFrame, false);
    ASSERT_EQ(Segment(playing)->Status(), SeMusicCtxStatus_Playing);
    playing->Process(32728, kFrame, true);
    EXPECT_TRUE(playing->WasPlaybackSkipped());
    // A 1000 ms fade-out runs: the context plays on.
    EXPECT_EQ(Segment(playing)->Status(), SeMusicCtxStatus_Playing);
    playing->CancelPlayback(40000);
    // Already skipped: the item lets its segment go.
    EXPECT_EQ(playing->m_pSegment, nullptr);
    EXPECT_TRUE(playing->CanDestroy());
}

TEST_F(CSeScheduledItemTest, PostExitAndPlayPosition)
{
    CSeScheduledItem* item = mChain->Append(0, mSegment);
    item->AttachStopCmd(0, SeCurveInterpolation_Linear, 10);
    item->ForcePostExit(false);
    EXPECT_EQ(item->m_cmdStop.iRelativeTime, kActive);
    item->ForcePostExit(true);
    EXPECT_EQ(item->m_cmdStop.iRelativeTime, kActive + kPostExit);
    item->AttachStopCmd(100, SeCurveInterpolation_Linear, 10);
    item->ForcePostExit(true);
    EXPECT_EQ(item->m_cmdStop.iRelativeTime, 10);

    Segment(item)->Prepare(-kPreEntry);
    SeSegmentInfo info{};
    EXPECT_EQ(item->GetInfo(-32728, info), SE_Success);
    EXPECT_EQ(info.iCurrentPosition, -1000);
    EXPECT_EQ(info.iPreEntryDuration, 500);
    EXPECT_EQ(info.iActiveDuration, 2000);
    EXPECT_EQ(info.iPostExitDuration, 500);
    EXPECT_EQ(info.iRemainingLookAhead, 500);
    CSeScheduledItem* silent = mChain->Append(kActive);
    info.iActiveDuration = 7;
    EXPECT_EQ(silent->GetInfo(100, info), SE_Success);
    EXPECT_EQ(info.iActiveDuration, 0);
}

// Cancelled at a transition's sync point: a state action there stays with
// the old segment, a stinger action there goes, and so does everything
// later.
TEST_F(CSeScheduledItemTest, ActionsAfterASyncPointAreCancelled)
{
    CSeScheduledItem* item = mChain->Append(0, mSegment);
    item->AddAssociatedAction(Action(AssocActionTypeState, 1000, 1));
    item->AddAssociatedAction(Action(AssocActionTypeStinger, 1000, 2));
    item->AddAssociatedAction(Action(AssocActionTypeState, 999, 3));
    item->AddAssociatedAction(Action(AssocActionTypeState, 1001, 4));
    SeAssociatedActionList cancelled;
    item->PopAssociatedActionsToRescheduleAfterTransitionSyncPoint(cancelled, 1000);
    std::vector<uintptr_t> kept;
    for (SeAssociatedAction* a = item->m_listAssociatedActions.m_pFirst; a; a = a->pNextLightItem)
        kept.push_back(Number(a));
    std::vector<uintptr_t> gone;
    for (SeAssociatedAction* a = cancelled.m_pFirst; a; a = a->pNextLightItem)
        gone.push_back(Number(a));
    EXPECT_EQ(kept, (std::vector<uintptr_t>{3, 1}));
    EXPECT_EQ(gone, (std::vector<uintptr_t>{2, 4}));
    FreeAll(cancelled);
}

// Due actions go in their frame, state changes applied; a pause applies
// every state change at once; stingers wait.
TEST_F(CSeScheduledItemTest, DueActionsAndPause)
{
    CSeScheduledItem* item = mChain->Append(1000, mSegment);
    item->AddAssociatedAction(Action(AssocActionTypeState, 100, 1));
    item->AddAssociatedAction(Action(AssocActionTypeStinger, 100, 2));
    item->AddAssociatedAction(Action(AssocActionTypeState, 5000, 3));
    item->AddAssociatedAction(Action(AssocActionTypeStinger, 5000, 4));
    item->Process(1000, kFrame, false);
    EXPECT_EQ(States(), std::vector<SeUniqueID>{1});
    item->OnPaused();
    EXPECT_EQ(States(), std::vector<SeUniqueID>{3});
    ASSERT_NE(item->m_listAssociatedActions.m_pFirst, nullptr);
    EXPECT_EQ(item->m_listAssociatedActions.m_pFirst->pNextLightItem, nullptr);
    item->OnStopped();
    EXPECT_TRUE(item->m_listAssociatedActions.IsEmpty());
    EXPECT_TRUE(item->CanDestroy());
}

// An item destroyed while it still holds a state change applies it and
// gives every action back.
TEST_F(CSeScheduledItemTest, DestroyAppliesPendingStateChanges)
{
    auto* item = SeNew<CSeScheduledItem>(g_DefaultPoolId, 0, nullptr);
    item->AddAssociatedAction(Action(AssocActionTypeState, 5000, 7));
    item->AddAssociatedAction(Action(AssocActionTypeStinger, 6000, 8));
    EXPECT_FALSE(item->CanDestroy());
    item->Destroy();
    EXPECT_EQ(States(), std::vector<SeUniqueID>{7});
    EXPECT_EQ(CSeMusicRenderer::m_queuePendingStateChanges.m_pFirst, nullptr);
}

} // namespace

} // namespace CSeScheduledItemTest_cpp
