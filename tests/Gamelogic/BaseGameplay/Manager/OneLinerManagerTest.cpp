/*
 * Drives a one-liner manager through its messages and checks which voice lines it schedules, using
 * small node graphs made in each test. A test builds a graph, puts it in a slot with SetGraph,
 * asks for a line with Request or Specific, then plays the scheduler's part with StartLast and
 * EndLast. Results are read from the returned request struct, the slot's GraphInfo and the list of
 * scheduled lines. A slot stays busy until its line ends, so a test that wants a second line from
 * it ends the first one before asking again. Posted messages take effect at a Flush, which the
 * helpers do themselves.
 */
#include "Gamelogic/BaseGameplay/Manager/OneLinerManager.h"

#include <gtest/gtest.h>

#include "VOGraphFixture.h"

namespace OneLinerManagerTest_cpp {

namespace {

using OLM = OneLinerManager;

constexpr uint32_t kManagerName = 0x0E11;
constexpr uint32_t kCivilianName = 0xC1C1;
constexpr uint32_t kGraphObjectName = 0x6A0B;
constexpr uint32_t kListenerName = 0x7157;
constexpr uint32_t kGraphA = 0xA000;
constexpr uint32_t kGraphB = 0xB000;
// Lines and retorts share this type, so their place in the graph tells them apart: a line hangs
// below a civilian node, a retort below a line.
constexpr uint32_t kAnyType = 0x11;
// Means "no line": an empty slot is expected to hold this id, and a line node that carries it is
// passed over.
constexpr uint32_t kNone = 0xFFFFFFFFu;
// The test's own message to the civilian, whose handler in SetUp answers it by calling
// CheckToCancelVO.
constexpr uint32_t kSpeakerSpeaks = 0x5E;

// Keys of a civilian node and of a request.
struct Keys {
    uint32_t a = 1;
    // Signed, unlike the other keys, so it has to be widened with its sign when it goes into a
    // node record.
    int8_t b = -1;
    uint32_t c = 3;
    uint32_t d = 4;
    uint32_t e = 5;
    // In a node, 0 matches whatever f the request has; any other value must be equal.
    uint32_t f = 0;
};

class OneLinerManagerTest : public VOGraphFixture {
protected:
    void SetUp() override
    {
        VOGraphFixture::SetUp();
        mpCivilian = Recorder("civilian", kCivilianName);
        // CheckToCancelVO takes no speaker, so it is called from inside the civilian's own message
        // handler. The cancel test expects this to post a cancel to the manager.
        Logic(mpCivilian)->mOnMessage = [](TestLogic&, uint32_t id, void*) -> uint32_t {
            if (id == kSpeakerSpeaks)
                OLM::CheckToCancelVO();
            return 1;
        };
        mpGraphObject = Recorder("graph object", kGraphObjectName);
        mpListener = Recorder("listener", kListenerName);
        mpManager = NewManager();
    }

    void TearDown() override
    {
        VOGraphFixture::TearDown();
        // The handle is a static member and outlives the fixture; left alone, it would still name
        // this test's manager when the next test starts.
        OLM::smhOneLinerManager = kNoGameObjHandle;
    }

    // A new manager has empty slots and an unspent budget, which keeps the cases of a table-driven
    // test apart. The caller must store the result in mpManager, because the helpers send there.
    GOGameObj* NewManager() { return Make("OneLinerManager", ArgsRecord(0xA1, 12), kManagerName, "one-liner manager"); }

    OLM& Manager() const { return *As<OLM>(mpManager); }

    // A civilian node with the keys, mood, hero-state bits and the bits a
    // request's must contain.
    static TriggerArgs Civilian(const Keys& k, uint32_t mood, const std::vector<uint32_t>& heroBits = {},
                                const std::vector<uint32_t>& requestBits = {})
    {
        // The field order is not that of Keys: the mood sits between a and b, and f comes before
        // e. Key b goes through int32_t, so -1 is stored as 0xFFFFFFFF and not as 0xFF.
        TriggerArgs record = NodeRecord(OLM::kCivilianNodeType,
                                        {k.a, mood, static_cast<uint32_t>(int32_t{k.b}), k.c, k.d, 0, 0, k.f, k.e});
        // Both lists hold bit numbers, not masks: {1, 3} stands for the mask 0b1010.
        record.Values(OLM::kCivilianHeroBits, heroBits);
        record.Values(OLM::kCivilianRequestBits, requestBits);
        return record;
    }
    static TriggerArgs Line(uint32_t id, bool limited = false) { return NodeRecord(kAnyType, {limited, id}); }
    static TriggerArgs Retort(float probability, float distance, uint32_t id)
    {
        // The record is made of 32-bit words, so the floats go in as bit patterns: 1.0f is stored
        // as 0x3F800000, where a plain conversion would store 1.
        return NodeRecord(kAnyType, {FloatBits(probability), FloatBits(distance), id});
    }
    // Found by its node type and id, so it needs no civilian node above it.
    static TriggerArgs Specific(uint32_t id, bool limited) { return NodeRecord(OLM::kSpecificNodeType, {limited, id}); }

    // One civilian node of the mood with one line; returns the line's index.
    uint32_t CivilianWithLine(VOGraph& graph, uint32_t id, uint32_t mood = OLM::kMoodAny, const Keys& keys = {},
                              bool limited = false)
    {
        const uint32_t civilian = graph.Node(Civilian(keys, mood));
        const uint32_t line = graph.Node(Line(id, limited));
        graph.Link(civilian, line);
        // A retort is linked below this index, giving the chain civilian, line, retort.
        return line;
    }

    // Gives the slot the graph through the designers' action.
    void SetGraph(uint32_t slot, uint32_t graph, uint32_t object = kGraphObjectName)
    {
        // Only a graph the test has made is built, so its nodes and links must be complete by now.
        // For an unknown name such as 0xDEAD the action is still sent, which lets a test see it
        // refused.
        if (mGraphs.count(graph) != 0)
            mGraphs[graph].Build();
        // Six words of 4 bytes give the 24 in the first word. Three header words come first, then
        // graph, slot and object.
        uint32_t record[6] = {24, OLM::kActionSetGraph, 1, graph, slot, object};
        ActionContext context(kNoGameObjHandle, 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        EXPECT_EQ(Send(mpManager, TriggerUtil::kMsgDoAction, &context), 1u);
        // The action posts the graph to the manager, so the slot is not filled until the posts are
        // delivered.
        Flush();
    }

    OLM::PlayCivilianVOInfo Request(const Keys& k = {}, uint32_t requiredBits = 0,
                                    GameObjHandle speaker = kNoGameObjHandle)
    {
        // kNoGameObjHandle stands for the default civilian here, so this helper cannot send a
        // request without a speaker.
        if (speaker == kNoGameObjHandle)
            speaker = mpCivilian->GetHandle();
        // Filled by position: reordering the struct's members could still compile and would swap
        // keys silently. The 7 has no counterpart in Keys.
        OLM::PlayCivilianVOInfo info{speaker, k.a, k.b, k.c, 7, k.d, k.e, k.f, requiredBits, kNone};
        // The 1 says that the message was handled, not that a line plays. A refused request also
        // returns 1, and the answer is in mbPlayed, written into info during the send.
        EXPECT_EQ(Send(mpManager, OLM::kMsgPlayCivilianVO, &info), 1u);
        return info;
    }

    // Both specific-line messages take the same struct, so the id is a parameter.
    OLM::PlaySpecificVOInfo Specific(uint32_t id, GameObjHandle speaker, GameObjHandle listener = kNoGameObjHandle,
                                     uint32_t message = OLM::kMsgPlaySpecificVO)
    {
        OLM::PlaySpecificVOInfo info{speaker, listener, id, 0};
        EXPECT_EQ(Send(mpManager, message, &info), 1u);
        return info;
    }

    // The scheduler starts and ends the last scheduled line.
    void StartLast()
    {
        VOManagerDouble::EmitStart(LastLine());
        Flush();
    }
    void EndLast()
    {
        // Ending a line can start another: if a retort follows, it is scheduled during this
        // helper, and LastLine then names the retort.
        VOManagerDouble::EmitEnd(LastLine(), 0x55);
        Flush();
    }

    // Counts matching log entries since the test began, so a second notice shows as 2. The name
    // must be spelt as the recorder's name, or the count is 0 and an expected 0 would pass for the
    // wrong reason.
    size_t Sent(const std::string& name, uint32_t id) const { return Count("Send " + name + " " + Hex(id)); }

    // Tests with a table of cases replace this for each case, so a reference from Manager() must
    // not be kept across NewManager.
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpCivilian = nullptr;
    GOGameObj* mpGraphObject = nullptr;
    GOGameObj* mpListener = nullptr;
};

TEST_F(OneLinerManagerTest, IsBuiltSwitchedOffWithEmptySlotsAndItsHandleKept)
{
    EXPECT_EQ(OLM::smhOneLinerManager, mpManager->GetHandle());
    EXPECT_FALSE(IsOn(mpManager));
    for (uint32_t slot = 0; slot < OLM::kGraphCount; ++slot) {
        const OLM::GraphInfo& graph = Manager().GetGraphInfo(slot);
        EXPECT_EQ(graph.muiGraph, kNoResourceHandle);
        EXPECT_EQ(graph.mPlayData.muiVOId, kNone);
        EXPECT_EQ(graph.muiPlayingCount, 0u);
        EXPECT_EQ(graph.mBudget.GetCount(), 0u);
    }
}

TEST_F(OneLinerManagerTest, TheSetGraphActionPostsTheGraphAndItsObject)
{
    NewGraph(kGraphA).Node(Line(1));
    SetGraph(3, kGraphA);
    EXPECT_EQ(Manager().GetGraphInfo(3).muiGraph, kGraphA);
    EXPECT_EQ(Manager().GetGraphInfo(3).mhGraphObject, mpGraphObject->GetHandle());
    // The current-object handle names the manager itself; a slot past the
    // five and a graph that does not exist are taken as given or refused.
    SetGraph(4, kGraphA, GOGameObjMgrBC::kHandleCurrentLogic);
    EXPECT_EQ(Manager().GetGraphInfo(4).mhGraphObject, mpManager->GetHandle());
    // kGraphCount is the first index past the last slot. The action must still be handled, and
    // there is no slot to look at afterwards.
    SetGraph(OLM::kGraphCount, kGraphA);
    SetGraph(2, 0xDEAD);
    EXPECT_EQ(Manager().GetGraphInfo(2).muiGraph, kNoResourceHandle);
    uint32_t slot = 3;
    // The payload is a pointer to the slot number. This is a direct send, so the slot is empty at
    // once, without a Flush.
    Send(mpManager, OLM::kMsgRemoveGraph, &slot);
    EXPECT_EQ(Manager().GetGraphInfo(3).muiGraph, kNoResourceHandle);
}

TEST_F(OneLinerManagerTest, TheEmotionScoreChoosesWhichMoodsSpeak)
{
    struct Case {
        float score;
        bool speaks[4]; // nodes of mood 0, 1, 2, 3
    };
    // A low score lets mood 2 speak, a middle one mood 1 and a high one mood 0, while mood 3
    // speaks at every score. 0.33 still belongs to the low band and 0.66 to the middle one, so a
    // change to either limit or its comparison can show up here.
    const Case cases[] = {
        {0.2f, {false, false, true, true}},  {0.5f, {false, true, false, true}},  {0.8f, {true, false, false, true}},
        {0.33f, {false, false, true, true}}, {0.66f, {false, true, false, true}},
    };
    uint32_t name = kGraphA;
    for (const Case& c : cases) {
        for (uint32_t mood = 0; mood < 4; ++mood) {
            SCOPED_TRACE(testing::Message() << "score " << c.score << " mood " << mood);
            // The last case's line is never ended, so its slot would still be busy. A new manager
            // and a new graph name give each case a free slot.
            mpManager = NewManager();
            CivilianWithLine(NewGraph(++name), 40 + mood, mood);
            SetGraph(0, name);
            EmotionMatrixData::sfEmotionScore = c.score;
            const OLM::PlayCivilianVOInfo info = Request();
            EXPECT_EQ(info.mbPlayed, c.speaks[mood] ? 1 : 0);
            // Lines hands out what was scheduled since it was last called, so each case sees its
            // own line and not those of earlier cases.
            EXPECT_EQ(Lines(), c.speaks[mood] ? std::vector<uint32_t>{40 + mood} : std::vector<uint32_t>{});
        }
    }
}

TEST_F(OneLinerManagerTest, ANodeMatchesOnItsKeysAndHeroStateBits)
{
    struct Case {
        const char* name;
        Keys node;
        std::vector<uint32_t> heroBits;
        std::vector<uint32_t> requestBits;
        Keys request;
        uint32_t requiredBits;
        bool matches;
    };
    Keys otherA, otherB, otherE, anyF, f5, f6;
    otherA.a = 9;
    otherB.b = 2;
    otherE.e = 9;
    f5.f = 5;
    f6.f = 6;
    // A request with bits set needs a node that lists at least one bit and whose bits are all in
    // the request. With 0b1010, bits 1 and 3, the list {1, 3} passes, {1, 2} fails on bit 2, and
    // an empty list fails too.
    const Case cases[] = {
        {"equal keys", {}, {}, {}, {}, 0, true},
        {"key A differs", otherA, {}, {}, {}, 0, false},
        {"key B differs", otherB, {}, {}, {}, 0, false},
        {"key E differs", otherE, {}, {}, {}, 0, false},
        {"node key F 0 matches any", anyF, {}, {}, f6, 0, true},
        {"key F differs", f5, {}, {}, f6, 0, false},
        {"key F equal", f5, {}, {}, f5, 0, true},
        {"hero bit set", {}, {3}, {}, {}, 0, true},
        {"hero bit clear", {}, {3, 4}, {}, {}, 0, false},
        {"hero bit past the word", {}, {40}, {}, {}, 0, false},
        {"node bits within the request's", {}, {}, {1, 3}, {}, 0b1010, true},
        {"a node bit the request lacks", {}, {}, {1, 2}, {}, 0b1010, false},
        {"request bits and none in the node", {}, {}, {}, {}, 0b1010, false},
        {"no request bits: node bits ignored", {}, {}, {9}, {}, 0, true},
    };
    // Bit 3 is the one hero bit set. Every listed bit must be set, so {3} passes and {3, 4} fails.
    PlayerData::smuiHeroStateFlags = 1u << 3;
    uint32_t name = kGraphA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpManager = NewManager();
        VOGraph& graph = NewGraph(++name);
        const uint32_t civilian = graph.Node(Civilian(c.node, OLM::kMoodAny, c.heroBits, c.requestBits));
        graph.Link(civilian, graph.Node(Line(77)));
        SetGraph(0, name);
        EXPECT_EQ(Request(c.request, c.requiredBits).mbPlayed, c.matches ? 1 : 0);
    }
}

TEST_F(OneLinerManagerTest, ALimitedLinePlaysItsVariationsAndThenNeverAgain)
{
    mSamples[50] = 3;
    CivilianWithLine(NewGraph(kGraphA), 50, OLM::kMoodAny, {}, true);
    CivilianWithLine(NewGraph(kGraphB), 50, OLM::kMoodAny, {}, true);
    SetGraph(0, kGraphA);
    // Three samples allow four plays, one more than the sample count. Plays 1 and 2 come from
    // graph A, play 3 from graph B and play 4 from A again. The fifth request is refused, so the
    // count belongs to the slot and the line id, not to the graph.
    const uint8_t expected[] = {1, 1, 1, 1, 0, 0};
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const OLM::PlayCivilianVOInfo info = Request();
        EXPECT_EQ(info.mbPlayed, expected[i]);
        if (info.mbPlayed != 0) {
            // This is the slot index, not the graph's name.
            EXPECT_EQ(info.muiGraphUsed, 0u);
            EndLast();
        }
        // Another graph for the slot, and the graph taken away and given
        // back, keep the budget.
        if (i == 1)
            SetGraph(0, kGraphB);
        if (i == 2) {
            uint32_t slot = 0;
            Send(mpManager, OLM::kMsgRemoveGraph, &slot);
            SetGraph(0, kGraphA);
        }
    }
    EXPECT_EQ(Lines(), (std::vector<uint32_t>{50, 50, 50, 50}));
}

TEST_F(OneLinerManagerTest, ALimitedLineWithoutVariationsPlaysTwice)
{
    CivilianWithLine(NewGraph(kGraphA), 51, OLM::kMoodAny, {}, true);
    SetGraph(0, kGraphA);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(Request().mbPlayed, 1);
        EndLast();
    }
    EXPECT_EQ(Request().mbPlayed, 0);
}

TEST_F(OneLinerManagerTest, NodesWithoutLinesOrWithALineWithoutIdGiveWayToTheNext)
{
    // All three nodes match the request, so a match alone must not end the search: it has to go on
    // until a node yields a line that can play.
    VOGraph& graph = NewGraph(kGraphA);
    graph.Node(Civilian({}, OLM::kMoodAny));
    CivilianWithLine(graph, kNone);
    CivilianWithLine(graph, 60);
    SetGraph(0, kGraphA);
    EXPECT_EQ(Request().mbPlayed, 1);
    EXPECT_EQ(Lines(), std::vector<uint32_t>{60});
}

TEST_F(OneLinerManagerTest, AFullBudgetRefusesANewLimitedLine)
{
    VOGraph& graph = NewGraph(kGraphA);
    for (uint32_t i = 0; i <= OLM::kBudgetEntries; ++i) {
        Keys keys;
        keys.c = i;
        CivilianWithLine(graph, 200 + i, OLM::kMoodAny, keys, true);
    }
    SetGraph(0, kGraphA);
    for (uint32_t i = 0; i <= OLM::kBudgetEntries; ++i) {
        SCOPED_TRACE(i);
        Keys keys;
        keys.c = i;
        const bool fits = i < OLM::kBudgetEntries;
        EXPECT_EQ(Request(keys).mbPlayed, fits ? 1 : 0);
        // Without this the slot would stay busy, and the next request would fail for that reason
        // instead of a full budget.
        if (fits)
            EndLast();
    }
    EXPECT_EQ(Manager().GetGraphInfo(0).mBudget.GetCount(), OLM::kBudgetEntries);
    // The lines already in the budget still play.
    Keys first;
    first.c = 0;
    EXPECT_EQ(Request(first).mbPlayed, 1);
}

TEST_F(OneLinerManagerTest, SlotOneSpeaksOnlyWhenSlotZeroHasNoMatchingNode)
{
    Keys other;
    // Request(other) matches the node in slot 0 alone, and a default request the node in slot 1
    // alone.
    other.a = 9;
    CivilianWithLine(NewGraph(kGraphA), 70, OLM::kMoodAny, other);
    CivilianWithLine(NewGraph(kGraphB), 71);
    SetGraph(0, kGraphA);
    SetGraph(1, kGraphB);
    OLM::PlayCivilianVOInfo info = Request();
    EXPECT_EQ(info.mbPlayed, 1);
    EXPECT_EQ(info.muiGraphUsed, 1u);
    EXPECT_EQ(Lines(), std::vector<uint32_t>{71});

    // While slot 1 speaks, no civilian line starts.
    EXPECT_EQ(Request(other).mbPlayed, 0);
    EndLast();
    info = Request(other);
    EXPECT_EQ(info.muiGraphUsed, 0u);
    EXPECT_EQ(Lines(), std::vector<uint32_t>{70});

    // A busy slot with a matching node finds it but plays nothing.
    info = Request(other);
    // The return value tells whether a matching node was found, and mbPlayed whether a line
    // started. True with mbPlayed 0 is therefore the normal answer of a busy slot.
    EXPECT_TRUE(Manager().TryPlayCivilianVOInGraph(0, info));
    EXPECT_EQ(info.mbPlayed, 0);
    EXPECT_FALSE(Manager().TryPlayCivilianVOInGraph(1, info));
    EXPECT_TRUE(Lines().empty());
}

TEST_F(OneLinerManagerTest, CueStartAndEndAreRelayedToTheSpeakerTheGraphObjectAndTheListener)
{
    CivilianWithLine(NewGraph(kGraphA), 80);
    VOGraph& specific = NewGraph(kGraphB);
    specific.Node(Specific(81, false));
    SetGraph(0, kGraphA);
    SetGraph(2, kGraphB);

    Request();
    ASSERT_EQ(Scheduled().size(), 1u);
    EXPECT_EQ(Scheduled()[0].mhSpeaker, mpCivilian->GetHandle());
    EXPECT_EQ(Scheduled()[0].muiValue, OLM::kDefaultBone);
    EXPECT_EQ(Scheduled()[0].mhSecond, mpManager->GetHandle());
    StartLast();
    // A civilian's line is announced with the "Other" messages, the hero's line further down with
    // the "Hero" ones.
    EXPECT_EQ(Sent("civilian", OLM::kMsgOtherSpeaks), 1u);
    EXPECT_EQ(Sent("graph object", OLM::kMsgOtherSpeaks), 1u);
    EndLast();
    EXPECT_EQ(Sent("civilian", OLM::kMsgOtherDone), 1u);
    EXPECT_EQ(Sent("graph object", OLM::kMsgOtherDone), 1u);
    EXPECT_EQ(Manager().GetGraphInfo(0).muiPlayingCount, 0u);

    // The hero's line: the hero is not told; a skip ends it like an end.
    const OLM::PlaySpecificVOInfo info = Specific(81, mpHero->GetHandle(), mpListener->GetHandle());
    EXPECT_EQ(info.mbPlayed, 1);
    StartLast();
    EXPECT_EQ(Sent("listener", OLM::kMsgHeroSpeaks), 1u);
    EXPECT_EQ(Sent("graph object", OLM::kMsgHeroSpeaks), 1u);
    EXPECT_EQ(Sent("hero", OLM::kMsgHeroSpeaks), 0u);
    VOManagerDouble::EmitSkip(LastLine());
    Flush();
    EXPECT_EQ(Sent("listener", OLM::kMsgHeroDone), 1u);
    EXPECT_EQ(Sent("graph object", OLM::kMsgHeroDone), 1u);
    EXPECT_EQ(Manager().GetGraphInfo(2).muiPlayingCount, 0u);

    // A notice for a line nobody plays changes nothing.
    const size_t logged = mLog.size();
    // The skip has already ended this line, so this is a second end for it. The count below must
    // stay at 1.
    VOManagerDouble::EmitEnd(LastLine(), 0x55);
    Flush();
    EXPECT_EQ(Sent("graph object", OLM::kMsgHeroDone), 1u);
    EXPECT_GE(mLog.size(), logged);
}

TEST_F(OneLinerManagerTest, ARetortPlaysByItsChanceWithinItsDistance)
{
    struct Case {
        const char* name;
        float probability;
        float distance;
        uint32_t chanceDraw;
        bool plays;
    };
    // The draws run up to 32767, so 16000 is about 0.49 and passes a probability of 0.5, while
    // 17000 is about 0.52 and fails.
    const Case cases[] = {
        {"probability 0 never, even on draw 0", 0.0f, 10.0f, 0, false},
        {"probability 1 always, even on the top draw", 1.0f, 10.0f, 32767, true},
        {"probability 0.5 passes below it", 0.5f, 10.0f, 16000, true},
        {"probability 0.5 fails above it", 0.5f, 10.0f, 17000, false},
        {"beyond the distance", 1.0f, 4.9f, 0, false},
        {"at the distance", 1.0f, 5.0f, 0, true},
    };
    // The length of (3, 4, 0) is 5, so with the hero at the origin a distance of 4.9 falls short
    // and 5.0 just reaches. The limit itself counts as within.
    const BXVector3 civilianAt(3.0f, 4.0f, 0.0f);
    GLAPIGameObj::SetPos(mpCivilian->GetHandle(), nullptr, nullptr, nullptr, &civilianAt);
    uint32_t name = kGraphA;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mpManager = NewManager();
        VOGraph& graph = NewGraph(++name);
        const uint32_t line = CivilianWithLine(graph, 90);
        graph.Link(line, graph.Node(Retort(c.probability, c.distance, 91)));
        SetGraph(0, name);
        Request();
        // The retort is picked (one draw), then its chance is drawn.
        MathUtil::smRandGen.SetSeed(SeedBefore(SeedForDraw(c.chanceDraw)));
        // The retort's draws happen inside this call, so the seed must be set after the request
        // and just before it. SeedBefore steps back by one draw, the one spent on picking the
        // retort, so that the chance gets chanceDraw.
        EndLast();
        const OLM::GraphInfo& slot = Manager().GetGraphInfo(0);
        if (!c.plays) {
            EXPECT_EQ(slot.muiPlayingCount, 0u);
            EXPECT_EQ(Lines(), std::vector<uint32_t>{90});
            continue;
        }
        EXPECT_EQ(slot.muiPlayingCount, 1u);
        EXPECT_EQ(slot.mPlayData.muiVOId, 91u);
        EXPECT_EQ(slot.mPlayData.mhSpeaker, mpHero->GetHandle());
        ASSERT_EQ(Lines(), (std::vector<uint32_t>{90, 91}));
    }
}

TEST_F(OneLinerManagerTest, TheHerosOwnLineGetsNoRetort)
{
    VOGraph& graph = NewGraph(kGraphA);
    const uint32_t line = CivilianWithLine(graph, 92);
    // Probability 1 and a distance of 100 rule out chance and range, leaving the speaker as the
    // reason why no retort follows.
    graph.Link(line, graph.Node(Retort(1.0f, 100.0f, 93)));
    SetGraph(0, kGraphA);
    Request(Keys{}, 0, mpHero->GetHandle());
    EndLast();
    EXPECT_EQ(Manager().GetGraphInfo(0).muiPlayingCount, 0u);
    EXPECT_EQ(Lines(), std::vector<uint32_t>{92});
}

TEST_F(OneLinerManagerTest, ASpecificLinePlaysInTheSlotThatHoldsItOrElseInSlotOne)
{
    VOGraph& graph = NewGraph(kGraphA);
    graph.Node(Specific(100, false));
    graph.Node(Specific(101, true));
    SetGraph(3, kGraphA);

    OLM::PlaySpecificVOInfo info = Specific(100, mpCivilian->GetHandle(), mpListener->GetHandle());
    EXPECT_EQ(info.mbPlayed, 1);
    const OLM::GraphInfo& three = Manager().GetGraphInfo(3);
    EXPECT_EQ(three.muiPlayingCount, 1u);
    EXPECT_EQ(three.mPlayData.mhListener, mpListener->GetHandle());
    ASSERT_NE(three.mPlayData.mpNode, nullptr);
    EXPECT_EQ(three.mPlayData.mpNode->muiNameCRC, VOGraph::kFirstNodeId);
    // The slot is busy: nothing plays, even a line found there.
    EXPECT_EQ(Specific(100, mpCivilian->GetHandle()).mbPlayed, 0);
    EndLast();

    // No graph holds 555, so it goes to slot 1, which has no graph here. The line plays without a
    // node, hence the null mpNode.
    info = Specific(555, mpCivilian->GetHandle(), kNoGameObjHandle, OLM::kMsgPlaySpecificVO2);
    EXPECT_EQ(info.mbPlayed, 1);
    EXPECT_EQ(Manager().GetGraphInfo(1).mPlayData.muiVOId, 555u);
    EXPECT_EQ(Manager().GetGraphInfo(1).mPlayData.mpNode, nullptr);
    EndLast();

    // A limited specific line plays once for the manager's life.
    EXPECT_EQ(Specific(101, mpCivilian->GetHandle()).mbPlayed, 1);
    EndLast();
    EXPECT_EQ(Specific(101, mpCivilian->GetHandle()).mbPlayed, 0);
    EXPECT_EQ(Lines(), (std::vector<uint32_t>{100, 555, 101}));
}

TEST_F(OneLinerManagerTest, ASpeakerCancelsItsLineThroughThePostedCancel)
{
    CivilianWithLine(NewGraph(kGraphA), 110);
    SetGraph(0, kGraphA);
    Request();
    ASSERT_EQ(Manager().GetGraphInfo(0).muiPlayingCount, 1u);
    // Another speaker's cancel leaves the line.
    GameObjHandle other = mpListener->GetHandle();
    // The payload is a pointer to the speaker's handle, and the cancel applies to a line of that
    // speaker alone.
    Send(mpManager, OLM::kMsgCancelVO, &other);
    EXPECT_EQ(Manager().GetGraphInfo(0).muiPlayingCount, 1u);

    Send(mpCivilian, kSpeakerSpeaks, nullptr);
    EXPECT_EQ(Count("Post one-liner manager " + Hex(OLM::kMsgCancelVO)), 1u);
    // The cancel is posted, not sent, so the slot keeps its line until this delivery.
    Flush();
    // The graph object is told that the line is done although its start was never announced.
    EXPECT_EQ(Sent("graph object", OLM::kMsgOtherDone), 1u);
    EXPECT_EQ(Manager().GetGraphInfo(0).muiPlayingCount, 0u);
    EXPECT_EQ(Manager().GetGraphInfo(0).mPlayData.muiVOId, kNone);
}

TEST_F(OneLinerManagerTest, TakingTheGraphAwayFreesTheSlotOfItsLine)
{
    CivilianWithLine(NewGraph(kGraphA), 120);
    CivilianWithLine(NewGraph(kGraphB), 121);
    SetGraph(0, kGraphA);
    SetGraph(1, kGraphB);
    Request();
    uint32_t slot = 0;
    Send(mpManager, OLM::kMsgRemoveGraph, &slot);
    const OLM::GraphInfo& zero = Manager().GetGraphInfo(0);
    EXPECT_EQ(zero.muiGraph, kNoResourceHandle);
    EXPECT_EQ(zero.mPlayData.muiVOId, kNone);
    EXPECT_EQ(zero.muiPlayingCount, 0u);
    // Civilian lines are not held up by the line that lost its slot.
    const OLM::PlayCivilianVOInfo info = Request();
    EXPECT_EQ(info.mbPlayed, 1);
    EXPECT_EQ(info.muiGraphUsed, 1u);
}

} // namespace

} // namespace OneLinerManagerTest_cpp
