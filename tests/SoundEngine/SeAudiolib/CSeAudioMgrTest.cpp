/*
 * Drives the audio manager frame by frame and checks which queued messages and delayed actions
 * run, on which frame and in what order. Calls such as SetState and PostEvent only queue a
 * message; RenderAudio closes the batch with a marker, and Perform runs the released batches and
 * launches the actions that are due. Frame does both steps, while Frames only performs, so it
 * moves waiting actions on without releasing new calls. Results are mostly read back from
 * SeCallTrace, whose lines start with the frame tick, and from the counts of pending and paused
 * actions.
 */
#include "SoundEngine/SeAudiolib/CSeAudioMgr.h"

#include <cstdio>
#include <thread>

#include "SeEngineFixture.h"
#include "SoundEngine/SeAudiolib/CSeContinuationList.h"
#include "SoundEngine/SeAudiolib/CSeDynamicSequence.h"
#include "SoundEngine/SeAudiolib/CSePlayList.h"
#include "SoundEngine/SeAudiolib/CSeRanSeqCntr.h"
#include "SoundEngine/SeAudiolib/CSeSound.h"
#include "SoundEngine/SeAudiolib/CSeUsageSlot.h"
#include "SoundEngine/SeAudiolib/ISeTriggerAware.h"
#include "SoundEngine/SeAudiolib/SeRecordingNode.h"
#include "SoundEngine/SeAudiolib/SeMemory.h"
#include "SoundEngine/SeAudiolib/SeExternalSourceArray.h"
#include "SoundEngine/SeAudiolib/SePendingAction.h"
#include "support/ThreadWait.h"

namespace CSeAudioMgrTest_cpp {

namespace {

using namespace SE::SoundEngine;

constexpr SeGameObjectID kObj = 5;
constexpr SeUniqueID kEvent = 100;
constexpr SeUniqueID kNode = 300;
// Action delays are given in samples, so a delay of kFrame is exactly one frame.
constexpr uint32_t kFrame = SE_NUM_SAMPLES_PER_FRAME;

// The frame and frame offset at which an action ran, from its trace line.
struct Execution {
    unsigned tick;
    unsigned action;
    unsigned offset;
};

std::vector<Execution> Executions()
{
    std::vector<Execution> runs;
    for (const std::string& line : SeCallTrace::Lines()) {
        Execution run{};
        // Suppressed fields (%*x, %*u) are not counted by sscanf, so 3 means that tick, action and
        // offset were all read. Trace lines of other kinds stop matching earlier and are dropped.
        if (std::sscanf(line.c_str(), "@%u exec action=%u type=%*x obj=%*u pid=%*u offset=%u", &run.tick, &run.action,
                        &run.offset) == 3)
            runs.push_back(run);
    }
    return runs;
}

// The frame and frame offset of each node play (no action id).
std::vector<Execution> Plays()
{
    std::vector<Execution> runs;
    for (const std::string& line : SeCallTrace::Lines()) {
        Execution run{};
        // The fields before the offset vary in number and content, so the offset is searched for
        // and scanned from where it was found. Lines without one are not taken as plays.
        const size_t offset = line.find(" offset=");
        if (line.find(" play type=") == std::string::npos || offset == std::string::npos)
            continue;
        std::sscanf(line.c_str(), "@%u", &run.tick);
        std::sscanf(line.c_str() + offset, " offset=%u", &run.offset);
        runs.push_back(run);
    }
    return runs;
}

// State changes are the probe of when messages run: every group a test
// uses is declared, and the external handler records each change it sees.
bool RecordState(SeUniqueID group, SeUniqueID state)
{
    SeCallTrace::Record("state group=%u state=%u", group, state);
    return false;
}

// Gives the groups 0 to 200: one for the first call of the full-queue test and 200 for its writer
// thread.
constexpr SeUniqueID kProbeGroups = 201;

class RecordingTrigger : public ISeTriggerAware {
public:
    void Trigger(SeUniqueID triggerID, CSeRegisteredObj* gameObj) override
    {
        // A trigger without a game object is recorded as 0xFFFFFFFF, which appears in the trace as
        // 4294967295.
        SeCallTrace::Record("trigger id=%u obj=%u", triggerID, gameObj ? gameObj->ID() : 0xFFFFFFFFu);
    }
};

class CSeAudioMgrTest : public SeEngineTest {
protected:
    void SetUp() override
    {
        SeEngineTest::SetUp();
        RegisterGameObj(kObj);
        // Runs the registration on a frame of its own. With the trace cleared afterwards, the
        // first frame of a test is tick 1 and its trace holds nothing from the setup.
        Frame();
        SeCallTrace::Clear();
        DeclareProbeGroups();
        AddExternalStateHandler(RecordState);
    }

    void TearDown() override
    {
        // The handler is taken out while the engine still exists, before the base class ends it.
        AddExternalStateHandler(nullptr);
        SeEngineTest::TearDown();
    }

    static void DeclareProbeGroups()
    {
        // The full-queue test calls this a second time, after it has started the engine anew.
        for (SeUniqueID group = 0; group < kProbeGroups; ++group)
            ASSERT_EQ(g_pStateMgr->AddStateGroup(group), SE_Success);
    }

    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
            g_pAudioMgr->Perform();
    }

    // Actions still counted for the playing id; 0 once it ended.
    static int32_t ActionCount(SePlayingID id)
    {
        int32_t pbis = 0;
        int32_t actions = 0;
        g_pPlayingMgr->GetCounts(id, pbis, actions);
        return actions;
    }

    template <class Msg>
    SERESULT Send(Msg& msg, SeQueuedMsgType type)
    {
        // Goes straight to the queue with the fixed size of the message type. Any reference that a
        // message carries must be added by the caller beforehand, and a message of variable length
        // has to call Enqueue with its own size instead.
        msg.type = type;
        return g_pAudioMgr->Enqueue(msg, sizeof msg);
    }
};

TEST_F(CSeAudioMgrTest, CallsRunOnlyAfterRenderAudioInBatches)
{
    SetState(1, 1);
    // Tick 1: the call is queued but no marker follows it, so nothing may run.
    g_pAudioMgr->Perform();
    EXPECT_TRUE(Trace().empty());

    RenderAudio();
    SetState(2, 2);
    g_pAudioMgr->Perform();
    // The batch ends at its marker; the later call waits for the next one.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@2 state group=1 state=1"}));
    // Tick 3: no batch has been released since the last frame, so the second call goes on waiting.
    g_pAudioMgr->Perform();
    EXPECT_EQ(Trace().size(), 1u);

    // Two batches released before one frame both run in it.
    RenderAudio();
    SetState(3, 3);
    RenderAudio();
    g_pAudioMgr->Perform();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@2 state group=1 state=1", "@4 state group=2 state=2",
                                                 "@4 state group=3 state=3"}));
    // Equal flags mean that the reader has passed each marker the writer has set.
    EXPECT_EQ(g_pAudioMgr->ReaderFlag(), g_pAudioMgr->WriterFlag());

    // Nothing queued: no marker.
    const uint32_t written = g_pAudioMgr->WriterFlag();
    RenderAudio();
    EXPECT_EQ(g_pAudioMgr->WriterFlag(), written);
    EXPECT_TRUE(Queued().empty());
}

TEST_F(CSeAudioMgrTest, FrameStepsRunInTheirFixedOrder)
{
    SeCallTrace::SetFrameSteps(true);
    // Set by hand so that the play-commands step takes part in this frame.
    CSeLEngineCmds::m_bProcessPlayCmdsNeeded = true;
    MakeEvent(kEvent, {MakeAction(201, SeActionType_Play, kNode, kFrame)});
    PostEvent(kEvent, kObj);
    // Read after the post, because the counter is to show only what the frame itself adds.
    const uint32_t playEvents = CSeLEngineCmds::m_ulPlayEventID;
    Frame();
    // The action is delayed by one frame and yet runs within this single Frame call. The tick goes
    // from 1 to 2 after the notifications, and only then are due actions launched, so the last
    // line carries @2.
    EXPECT_EQ(Trace(),
              (std::vector<std::string>{"@1 play-commands", "@1 limiters", "@1 lower-engine", "@1 notifications",
                                        "@2 exec action=201 type=0x0403 obj=5 pid=1 offset=0"}));
    // One per message (event and marker) and one per launched action.
    EXPECT_EQ(CSeLEngineCmds::m_ulPlayEventID - playEvents, 3u);
}

TEST_F(CSeAudioMgrTest, DelaysBecomeLaunchFramesAndFrameOffsets)
{
    struct Case {
        uint32_t delay;
        uint16_t type;
        unsigned frames;
        unsigned offset;
    };
    // A delay is split into whole frames and a rest: 3 * kFrame + 7 launches 3 frames later at
    // offset 7. With the look-ahead, the launch comes one frame sooner and that frame moves into
    // the offset, giving 2 frames and kFrame + 7. For kFrame + 5 this leaves 0 frames, so it
    // launches at once.
    const Case cases[] = {
        {0, SeActionType_Play, 0, 0},
        {159, SeActionType_Play, 0, 159},
        {kFrame, SeActionType_Play, 1, 0},
        {3 * kFrame + 7, SeActionType_Play, 3, 7},
        // Play-and-continue with a look-ahead of one frame.
        {3 * kFrame + 7, SeActionType_PlayAndContinue, 2, kFrame + 7},
        {kFrame + 5, SeActionType_PlayAndContinue, 0, kFrame + 5},
    };
    // Play-and-continue actions play the node; the others record their run.
    MakeNode(kNode);
    SeUniqueID id = kEvent;
    for (const Case& c : cases) {
        SeCallTrace::Clear();
        // Ticks run on from case to case, so each launch is measured from the tick before its own
        // post.
        const unsigned start = g_pAudioMgr->GetBufferTick();
        MakeEvent(++id, {MakeAction(id + 1000, c.type, kNode, c.delay)});
        PostEvent(id, kObj);
        Frame();
        // Four more frames are enough for the longest delay of three, and would also reveal a
        // second run.
        Frames(4);
        const auto runs = c.type == SeActionType_PlayAndContinue ? Plays() : Executions();
        ASSERT_EQ(runs.size(), 1u) << c.delay;
        EXPECT_EQ(runs[0].tick - start, c.frames) << c.delay << " type " << c.type;
        EXPECT_EQ(runs[0].offset, c.offset) << c.delay << " type " << c.type;
    }
}

// The first three actions fall on the same frame with offsets 30, 10 and 20 and must keep the
// order in which they were posted, not the order of their offsets. Action 4 is posted last but is
// due a frame earlier, so it runs first.
TEST_F(CSeAudioMgrTest, ActionsDueOnOneFrameRunInQueueOrder)
{
    MakeEvent(101, {MakeAction(1, SeActionType_Play, kNode, 2 * kFrame + 30)});
    MakeEvent(102, {MakeAction(2, SeActionType_Play, kNode, 2 * kFrame + 10)});
    MakeEvent(103, {MakeAction(3, SeActionType_Play, kNode, 2 * kFrame + 20), MakeAction(4, 0x0202, kNode, kFrame)});
    PostEvent(101, kObj);
    PostEvent(102, kObj);
    PostEvent(103, kObj);
    Frame();
    Frames(3);
    const auto runs = Executions();
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].action, 4u);
    for (unsigned i = 1; i < 4; ++i) {
        EXPECT_EQ(runs[i].action, i);
        EXPECT_EQ(runs[i].tick, runs[1].tick);
    }
}

// The callback is a plain function and keeps its count here. The tests share the counter, so each
// one sets it to 0 before posting, and its address doubles as the cookie to check.
int gEndCallbacks = 0;
int32_t gPbis = 0;
int32_t gActions = 0;
void CountEnd(SeCallbackType type, SeCallbackInfo* info)
{
    EXPECT_EQ(type, SE_EndOfEvent);
    EXPECT_EQ(info->pCookie, &gEndCallbacks);
    ++gEndCallbacks;
}

TEST_F(CSeAudioMgrTest, ObjectScopedActionsNeedARegisteredObjectButThePlayingIdStillEnds)
{
    constexpr SeGameObjectID kUnregistered = 9;
    // One action is due at once and one a frame later, so both the direct launch and the waiting
    // list meet the unregistered object.
    MakeEvent(kEvent, {MakeAction(1, SeActionType_Play, kNode), MakeAction(2, SeActionType_Play, kNode, kFrame)});
    gEndCallbacks = 0;
    const SePlayingID id = PostEvent(kEvent, kUnregistered, SE_EndOfEvent, CountEnd, &gEndCallbacks);
    Frame();
    Frames(2);
    EXPECT_EQ(gEndCallbacks, 1);
    EXPECT_TRUE(Trace().empty());
    // GetCounts fails because the playing id is already gone, although neither action ran.
    EXPECT_FALSE(g_pPlayingMgr->GetCounts(id, gPbis, gActions));
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);

    // An action not scoped to an object runs without one.
    MakeEvent(kEvent + 1, {MakeAction(3, 0x0202, kNode)});
    PostEvent(kEvent + 1, kUnregistered);
    Frame();
    ASSERT_EQ(Executions().size(), 1u);
    EXPECT_EQ(Executions()[0].action, 3u);
}

TEST_F(CSeAudioMgrTest, PausedWaitingActionsKeepTheirRemainingDelay)
{
    MakeNode(kNode);
    MakeEvent(kEvent, {MakeAction(1, SeActionType_Play, kNode, 3 * kFrame)});
    PostEvent(kEvent, kObj);
    Frame();
    // The event is handled on tick 1, so without a pause the action would run on tick 1 + 3 = 4.
    const unsigned posted = 1;
    ASSERT_EQ(g_pAudioMgr->NumPending(), 1u);

    // Paused twice, resumed once: still paused.
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Pause, kObj);
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Pause, kObj);
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Resume, kObj);
    Frame();
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    // The count is 0 although the action is still paused, so it holds the pauses beyond the first:
    // the second pause added one and the resume took it away.
    EXPECT_EQ(g_pAudioMgr->PausedCount(1), 0);
    Frames(5);
    EXPECT_TRUE(Executions().empty());

    // A master resume releases it; the seven paused frames do not count.
    const unsigned resumed = g_pAudioMgr->GetBufferTick();
    // Called on the manager directly and not through the queue, so the action is back in the
    // pending list before the next frame.
    g_pAudioMgr->ResumePausedPendingAction(kNode, nullptr, true, 0);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 0u);
    Frames(3);
    const auto runs = Executions();
    ASSERT_EQ(runs.size(), 1u);
    // The pause was handled on tick 2 and the resume comes at tick 8. Those 6 ticks are added to
    // the planned tick 4, so the action runs on tick 10.
    EXPECT_EQ(runs[0].tick, posted + 3 + (resumed - 2));
}

TEST_F(CSeAudioMgrTest, StopPlayingIdAbortsPendingAndPausedCopies)
{
    MakeEvent(kEvent,
              {MakeAction(1, SeActionType_Play, kNode, 3 * kFrame), MakeAction(2, SeActionType_Play, 301, 4 * kFrame)});
    MakeRecordingMaster(1, 2);
    gEndCallbacks = 0;
    const SePlayingID id = PostEvent(kEvent, kObj, SE_EndOfEvent, CountEnd, &gEndCallbacks);
    Frame();
    // Moves only the second action to the paused list, so the stop has to find one copy in each
    // list.
    g_pAudioMgr->PausePendingAction(301, nullptr, false, 0);
    ASSERT_EQ(g_pAudioMgr->NumPending(), 1u);
    ASSERT_EQ(g_pAudioMgr->NumPaused(), 1u);
    // A paused copy still counts for its playing id, which therefore cannot end yet.
    EXPECT_EQ(ActionCount(id), 2);

    SeQueuedMsg_StopPlayingID stop{};
    stop.playingID = id;
    stop.uTransitionDuration = 20;
    stop.eFadeCurve = 3;
    Send(stop, QueuedMsgType_StopPlayingID);
    Frame();
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 0u);
    EXPECT_EQ(gEndCallbacks, 1);
    // The fade of 20 ms and the curve reach the master node even though no sound was started. The
    // object value 4294967295 stands for no particular object.
    EXPECT_EQ(Trace(), (std::vector<std::string>{"@2 node=2 action=0 obj=4294967295 pid=1 ms=20 curve=3 target=1"}));
    // Five more frames go past both delays, so a copy left in either list would show up as a run.
    Frames(5);
    EXPECT_TRUE(Executions().empty());
}

TEST_F(CSeAudioMgrTest, ActionsOnEventReachWaitingCopiesOfOtherActions)
{
    // A non-play action is matched by its id and the playing id only.
    MakeEvent(kEvent, {MakeAction(7, 0x0202, kNode, 10 * kFrame)});
    // Both posts use the same action, so their waiting copies differ only in the playing id.
    const SePlayingID first = PostEvent(kEvent, kObj);
    const SePlayingID second = PostEvent(kEvent, kObj);
    Frame();
    ASSERT_EQ(g_pAudioMgr->NumPending(), 2u);
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Pause, SE_ALL_GAME_OBJECTS, 0, 4, first);
    Frame();
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Stop, SE_ALL_GAME_OBJECTS, 0, 4, second);
    Frame();
    EXPECT_EQ(g_pAudioMgr->NumPending(), 0u);
    // Without an object or playing id this reaches all copies, but only the first one is left to
    // resume.
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Resume);
    Frame();
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 1u);
    // The remaining delay ends on tick 13: it was due on tick 11 and was paused from tick 2 to
    // tick 4. Twelve frames go beyond that.
    Frames(12);
    const auto runs = Executions();
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(ActionCount(first), 0);
    EXPECT_EQ(ActionCount(second), 0);
}

TEST_F(CSeAudioMgrTest, WaitingActionFiltersFollowTheNodeTree)
{
    SeRecordingNode* bus = MakeNode(50, 0);
    SeRecordingNode* parent = MakeNode(60, 1);
    SeRecordingNode* child = MakeNode(70);
    child->Parent(parent);
    parent->ParentBus(bus);
    // The first id is the possible ancestor and the second the node to start from. The search goes
    // up through parents and on to the parent's bus, so 70 belongs to both 60 and 50, but not the
    // other way round.
    EXPECT_TRUE(CSeAudioMgr::IsElementOf(60, 70));
    EXPECT_TRUE(CSeAudioMgr::IsElementOf(50, 70));
    EXPECT_FALSE(CSeAudioMgr::IsElementOf(70, 60));
    EXPECT_FALSE(CSeAudioMgr::IsElementOf(0, 70));

    // The continuation goes on in a container outside the break target,
    // which first offers a next item (71, under 60, at position 0), then none.
    CSeRanSeqCntr* container = CSeRanSeqCntr::Create(80, CSeRanSeqCntr::ContainerMode_Sequence);
    ASSERT_NE(container, nullptr);
    mObjects.push_back(container);
    ASSERT_EQ(container->m_pPlayList->Add(71, CSePlayList::kDefaultWeight), SE_Success);
    // The next item also lies under 60, so the second break still matches the continuation after
    // its target has changed.
    MakeNode(71)->Parent(parent);
    CSeContinuationList* list = CSeContinuationList::Create();
    CSeContinueListItem* item = list->AddLast();
    ASSERT_NE(item, nullptr);
    item->SetContainer(container);
    item->m_LoopingInfo = SeLoop{1, false, false};
    CSeActionPlayAndContinue* continuation = CSeActionPlayAndContinue::Create(SeActionType_PlayAndContinue, 3, list);
    // The action keeps the list from here on, so the creator's reference is given back.
    list->Release();
    continuation->SetElementID(70);
    // With the look-ahead of one frame this launches after two frames, like the other two actions,
    // so all three are still waiting after the first frame.
    continuation->SetSeProp(SePropID_DelayTime, 3 * kFrame, 0, 0);
    PlayHistory history{};
    history.HistArray.uiArraySize = 1;
    // A value other than 0, so that the break can be seen to write the new position over it.
    history.HistArray.aCntrHist[0] = 4;
    continuation->SetHistory(history);
    MakeEvent(kEvent, {MakeAction(1, SeActionType_Play, 70, 2 * kFrame), MakeAction(2, SeActionType_Duck, 70, 2 * kFrame),
                       continuation});
    PostEvent(kEvent, kObj);
    Frame();
    ASSERT_EQ(g_pAudioMgr->NumPending(), 3u);
    // Ducks are left alone; the bus above reaches the others.
    const SeUniqueID keep[] = {60};
    // All three actions target 70, which lies under the excepted node 60, so the stop must leave
    // them all in place.
    const SeExceptionList exceptions{keep, 1};
    g_pAudioMgr->StopPendingActionAllExcept(nullptr, &exceptions, 0);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 3u);
    g_pAudioMgr->PausePendingAction(50, nullptr, false, 0);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 1u);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 2u);
    // Break keeps the paused play-and-continue while its container offers a
    // next item (now its target), and removes it once none is left.
    g_pAudioMgr->BreakPendingAction(60, nullptr, 0);
    // The plain play is not touched by a break, so both paused actions remain; only the
    // continuation has a new target.
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 2u);
    EXPECT_EQ(continuation->ElementID(), 71u);
    EXPECT_EQ(continuation->History().HistArray.aCntrHist[0], 0u);
    g_pAudioMgr->BreakPendingAction(60, nullptr, 0);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 1u);
    // Removes the paused play through the bus, while the pending duck on the same node survives.
    g_pAudioMgr->StopPendingAction(50, nullptr, 0);
    EXPECT_EQ(g_pAudioMgr->NumPaused(), 0u);
    EXPECT_EQ(g_pAudioMgr->NumPending(), 1u);
    Frames(3);
    ASSERT_EQ(Executions().size(), 1u);
    EXPECT_EQ(Executions()[0].action, 2u);
}

TEST_F(CSeAudioMgrTest, FullQueueBlocksTheWriterUntilTheAudioThreadDrainsEverything)
{
    // The smallest queue: two chunks.
    SeTermEngine();
    mSettings.uCommandQueueSize = SeSparseChunkRing::kSparseChunkSize;
    ASSERT_EQ(SE::SoundEngine::Init(&mSettings, nullptr), SE_Success);
    DeclareProbeGroups();
    // Puts one released batch in front of the flood, so the drain has a marker to go past.
    SetState(0, 0);
    RenderAudio();
    constexpr uint32_t kCalls = 200;
    // The writer does not call RenderAudio. Its calls have no marker behind them, and once both
    // chunks are full it can only go on after a drain.
    std::thread game([] {
        for (uint32_t i = 1; i <= kCalls; ++i)
            SetState(i, i);
    });
    ASSERT_TRUE(YieldUntil([] { return g_pAudioMgr->IsDrainRequested(); }));
    // Drain mode runs every queued message, those after the last marker too.
    g_pAudioMgr->Perform();
    // Joined before the trace is read. The writer can finish only because Perform made room for
    // what it still had to queue.
    game.join();
    const size_t drained = Trace().size();
    // How many calls the drain catches depends on the timing of the two threads, so only a lower
    // bound is checked.
    EXPECT_GT(drained, 100u);
    // Releases and runs whatever the writer queued after the drain.
    Frame();
    const auto lines = Trace();
    ASSERT_EQ(lines.size(), kCalls + 1);
    for (uint32_t i = 0; i <= kCalls; ++i) {
        // Only the end of each line is compared, since the tick in front depends on which frame
        // ran the call. The order must be 0 to 200 with no gap and no repeat.
        const std::string expected = "state group=" + std::to_string(i) + " state=" + std::to_string(i);
        ASSERT_GE(lines[i].size(), expected.size());
        EXPECT_EQ(lines[i].substr(lines[i].size() - expected.size()), expected) << lines[i];
    }
    EXPECT_LE(g_pAudioMgr->NumQueueChunks(), 2u);
}

TEST_F(CSeAudioMgrTest, MessageLargerThanAChunkIsRefusedAtOnce)
{
    constexpr uint32_t kFits = 84;
    // Sized for the larger message and aligned for the struct that is laid over the raw bytes; the
    // same buffer then serves the smaller one.
    alignas(8) uint8_t buffer[SeQueuedMsgMultiPositionSize(kFits + 1)] = {};
    auto& msg = *reinterpret_cast<SeQueuedMsg_GameObjMultiPosition*>(buffer);
    msg.type = QueuedMsgType_GameObjMultiPosition;
    msg.GameObjID = kObj;
    msg.uNumPositions = kFits + 1;
    EXPECT_GT(SeQueuedMsgMultiPositionSize(kFits + 1), SeSparseChunkRing::kSparseChunkSize);
    // The size is passed explicitly, because sizeof would not cover the positions that follow the
    // struct. With 85 positions it exceeds a chunk, so waiting for room would not help.
    EXPECT_EQ(g_pAudioMgr->Enqueue(msg, SeQueuedMsgMultiPositionSize(kFits + 1)), SE_CommandTooLarge);
    msg.uNumPositions = kFits;
    ASSERT_EQ(SE::SoundEngine::RegisterGameObj(kObj), SE_Success);
    EXPECT_EQ(g_pAudioMgr->Enqueue(msg, SeQueuedMsgMultiPositionSize(kFits)), SE_Success);
    Frame();
    CSeRegisteredObj* obj = g_pRegistryMgr->GetObjAndAddref(kObj);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->m_PosKeep.m_uNumPos, kFits);
    EXPECT_EQ(obj->m_PosKeep.m_iListenerIdx, -1);
    obj->Release();
}

// Messages no public call of this program makes, and kinds without a handler.
TEST_F(CSeAudioMgrTest, OtherMessageKindsReachTheirHandlers)
{
    SeRecordingNode* node = MakeNode(kNode);
    MakeEvent(kEvent, {MakeAction(1, SeActionType_Play, kNode)});
    // This reference travels with the seek message, so the test does not release it.
    CSeEvent* event = g_pIndex->m_idxEvents.GetPtrAndAddRef(kEvent);
    CSeDynamicSequence* sequence = CSeDynamicSequence::Create(42);
    // A bank slot still referenced by one more user than the kill drops.
    CSeUsageSlot* slot = SeNew<CSeUsageSlot>(g_DefaultPoolId, 77u);
    ASSERT_NE(slot, nullptr);
    // The kill message drops one of the two references. The slot stays alive to be checked, and
    // the last reference is released by hand below.
    slot->m_iRefCount = 2;

    SeQueuedMsg_Seek seek{};
    seek.Event = event;
    seek.GameObjID = kObj;
    seek.iPosition = 1500;
    seek.bSnapToMarker = true;
    Send(seek, QueuedMsgType_Seek);
    SeQueuedMsg_SourcePluginAction plugin{};
    plugin.base.GameObjID = kObj;
    plugin.base.PlayingID = 9;
    plugin.PluginID = 101;
    plugin.ActionType = SeSourcePluginActionType_Play;
    Send(plugin, QueuedMsgType_SourcePluginAction);
    plugin.ActionType = SeSourcePluginActionType_Stop;
    Send(plugin, QueuedMsgType_SourcePluginAction);
    SeQueuedMsg_SetEffect effect{};
    effect.audioNodeID = kNode;
    effect.uFXIndex = 0;
    effect.shareSetID = 88;
    Send(effect, QueuedMsgType_SetEffect);
    SeQueuedMsg_StopAll skipped{};
    Send(skipped, static_cast<SeQueuedMsgType>(9));
    // Each sequence message carries a reference of its own, so one is added before each send.
    sequence->AddRef();
    SeQueuedMsg_DynamicSequenceCmd play{};
    play.pDynamicSequence = sequence;
    play.eCommand = SeDynamicSequenceCommand_Play;
    play.uTransitionDuration = 5;
    Send(play, QueuedMsgType_DynamicSequenceCmd);
    SeQueuedMsg_DynamicSequenceCmd close = play;
    close.eCommand = SeDynamicSequenceCommand_Close;
    sequence->AddRef();
    Send(close, QueuedMsgType_DynamicSequenceCmd);
    // Kept past the close to be looked at.
    sequence->AddRef();
    SeQueuedMsg_KillBank kill{};
    kill.pUsageSlot = slot;
    Send(kill, QueuedMsgType_KillBank);
    SeQueuedMsg_Trigger trigger{};
    trigger.GameObjID = SE_ALL_GAME_OBJECTS;
    trigger.TriggerID = 3;
    Send(trigger, QueuedMsgType_Trigger);
    RecordingTrigger listener;
    // Registered after the trigger was queued but still in time, since the message does not run
    // before Frame.
    ASSERT_EQ(g_pStateMgr->RegisterTrigger(&listener, nullptr), SE_Success);
    Frame();
    // The listener is a local object, so it must be unregistered before the test returns.
    g_pStateMgr->UnregisterTrigger(&listener);
    // The lines follow the order of the queue, apart from the last one, where the stopped sound
    // ends later in the frame. The message of type 9 leaves no line and does not hold up those
    // behind it.
    EXPECT_EQ(Trace(), (std::vector<std::string>{
                           "@1 node=300 seek obj=5 pos=1500 relative=0 snap=1",
                           "@1 node=0x80650002 play type=0 instigator=2154102786 obj=5 ms=0 curve=4 pid=9 custom=0 "
                           "externals=0 hist=0 state=0 offset=0 cont=0 seq=0 first=1",
                           "@1 node=2154102786 stop obj=4294967295 pid=9 ms=0 curve=4",
                           "@1 node=300 recalc",
                           "@1 node=300 update-fx index=0",
                           "@1 stop-pbis bank=77",
                           "@1 trigger id=3 obj=4294967295",
                           "@1 pbi node=0x80650002 pid=9 end",
                       }));
    // Played without a game object: nothing to take yet; then closed.
    EXPECT_EQ(sequence->m_eState, CSeDynamicSequence::State_Playing);
    EXPECT_TRUE(sequence->m_bClosed);
    sequence->Release();
    ASSERT_NE(node->GetFXChunk(), nullptr);
    EXPECT_EQ(node->GetFXChunk()->aFX[0].id, 88u);
    EXPECT_TRUE(node->GetFXChunk()->aFX[0].bShareSet);
    EXPECT_EQ(slot->m_iRefCount, 1);
    slot->Release(true);
    // The plug-in objects stay indexed until the engine ends.
    EXPECT_EQ(g_pIndex->m_idxFxCustom.Count(), 1u);
    // The plug-in's sound plays a source generated by the effect of its id.
    constexpr SeUniqueID kPluginObject = 0x80650002;
    auto* generated = static_cast<CSeSound*>(g_pIndex->m_idxAudioNode.GetPtrAndAddRef(kPluginObject));
    ASSERT_NE(generated, nullptr);
    EXPECT_EQ(generated->Source().GetSourceID(), kPluginObject);
    EXPECT_EQ(generated->Source().GetSrcTypeInfo().mediaInfo.Type, SrcTypeModelled);
    generated->Release();
    CSeFxCustom* fx = g_pIndex->m_idxFxCustom.GetPtrAndAddRef(0x80650002);
    ASSERT_NE(fx, nullptr);
    // The plug-in id 101 is 0x65 and sits above the low 16 bits, which hold 2. The object id
    // 0x80650002 is the same value with the top bit set, and reads 2154102786 in the trace.
    EXPECT_EQ(fx->m_FXID, 0x650002u);
    fx->Release();
}

TEST_F(CSeAudioMgrTest, TermReleasesWhatUnreadMessagesAndWaitingActionsHold)
{
    MakeEvent(kEvent, {MakeAction(1, SeActionType_Play, kNode, 5 * kFrame)});
    char name[] = "stream.wav";
    const SeExternalSourceInfo source{1, 2, name, nullptr, 0, 3};
    gEndCallbacks = 0;
    // This post is read by the next frame and leaves an action waiting for five frames, with its
    // external source attached.
    PostEvent(kEvent, kObj, SE_EndOfEvent, CountEnd, &gEndCallbacks, 1, &source);
    Frame();
    ASSERT_EQ(g_pAudioMgr->NumPending(), 1u);
    // Queued and never released to a frame.
    PostEvent(kEvent, kObj, SE_EndOfEvent, CountEnd, &gEndCallbacks, 1, &source);
    ExecuteActionOnEvent(kEvent, SeActionOnEvent_Stop);
    CSeDynamicSequence* sequence = CSeDynamicSequence::Create(42);
    SeQueuedMsg_DynamicSequenceCmd close{};
    close.pDynamicSequence = sequence;
    close.eCommand = SeDynamicSequenceCommand_Close;
    // The message's own reference. The test releases neither this one nor the one from Create, so
    // both have to go when the engine ends.
    sequence->AddRef();
    Send(close, QueuedMsgType_DynamicSequenceCmd);
    // The fixture checks that nothing is left after Term.
    StopEngine();
    // Both playing ids report their end: the one with a waiting action and the one whose event was
    // still in the queue.
    EXPECT_EQ(gEndCallbacks, 2);
}

} // namespace

} // namespace CSeAudioMgrTest_cpp
