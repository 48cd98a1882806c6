/*
 * Exercises the picker manager from outside: a test builds a small voice-over graph, sends the
 * picker a play request and checks which lines were scheduled. SetUp stores the block that leads a
 * request to kGraph and its first node, so the first node a test adds is the root. Play builds the
 * graph, sends the message and returns the lines. Conditions and variations are steered by
 * scripted answers of the speaker and the hero and by static player state, random choices by the
 * seed. These must be set before Play, since the questions and draws happen while the message is
 * handled.
 */
#include "Gamelogic/BaseGameplay/Manager/VOPickerManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "VOGraphFixture.h"

namespace VOPickerManagerTest_cpp {

namespace {

using Picker = VOPickerManager;
using Args = ParamDescBlocks::PlayVOFromGraphActionArgs;

constexpr uint32_t kPickerName = 0x91C4;
constexpr uint32_t kPickerBlock = 0xB10C;
constexpr uint32_t kGraph = 0x6AF;
constexpr uint32_t kSpeakerName = 0x5EA4;
constexpr uint32_t kOtherSpeakerName = 0x5EA5;
constexpr uint32_t kNotifiedName = 0x4071;
// The all-ones word stands for an absent name or block, and in a leaf for no line of its own.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kConditionType = 0x77;
// A node type the picker is expected to treat as a condition that fails.
constexpr uint32_t kUnknownType = 0x1234;
constexpr uint32_t kActionA = 0xAC71;
constexpr uint32_t kActionB = 0xAC72;

class VOPickerManagerTest : public VOGraphFixture {
protected:
    void SetUp() override
    {
        VOGraphFixture::SetUp();
        mpSpeaker = Recorder("speaker", kSpeakerName);
        // Asks are counted before the lookup, so unanswered ones count too. Without a scripted
        // answer the speaker returns 0 and leaves the data untouched.
        Logic(mpSpeaker)->mOnMessage = [this](TestLogic&, uint32_t id, void* data) -> uint32_t {
            ++mSpeakerAsked[id];
            if (mSpeakerAnswers.count(id) == 0)
                return 0;
            mSpeakerAnswers[id](data);
            return 1;
        };
        mpNotified = Recorder("notified", kNotifiedName);
        mpPicker = NewPicker();
        // The block's two values are the graph's id and the id of the node where the walk starts.
        // The last test breaks each of them in turn.
        StoreBlock(kPickerBlock, NodeRecord(kConditionType, {kGraph, VOGraph::kFirstNodeId}));
    }

    GOGameObj* NewPicker() { return Make("VOPickerManager", ArgsRecord(0xB2, 12), kPickerName, "picker"); }

    // With an id the leaf stands for that line. With kNone the speaker is asked for an index into
    // the variations.
    static TriggerArgs Leaf(uint32_t id, const std::vector<uint32_t>& variations = {})
    {
        TriggerArgs record = NodeRecord(Picker::kLineLeafType, {id, 0});
        record.Values(Picker::kLeafVariations, variations);
        return record;
    }
    static TriggerArgs Condition(uint32_t type, uint32_t value, uint32_t second = 0)
    {
        return NodeRecord(type, {value, second});
    }

    // The request's arguments: probability, the block, and by default no
    // bone, speaker or notified object, two one-action lists.
    TriggerArgs Request(float probability, uint32_t block = kPickerBlock) const
    {
        TriggerArgs args(48);
        // The reserved word has to be kNone: with 0 there the picker ignores the whole request.
        args.U32(Args::kBoneOffset, kNone)
            .U32(Args::kSpeakerOffset, kNone)
            .U32(Args::kNotifiedOffset, kNone)
            .F32(Args::kProbabilityOffset, probability)
            .U32(Args::kReservedOffset, kNone)
            .U32(Args::kPickerBlockOffset, block);
        args.List(Args::kStartActionsOffset, {{kNotifiedName, kActionA}});
        args.List(Args::kEndActionsOffset, {{kNotifiedName, kActionB}});
        return args;
    }

    // Sends the request with the speaker; the lines it scheduled.
    std::vector<uint32_t> Play(const TriggerArgs& args, GameObjHandle speaker = kNoGameObjHandle)
    {
        // Building at each call picks up nodes and links added, or a graph replaced, since the
        // previous request.
        mGraphs[kGraph].Build();
        Picker::PlayVOFromGraph_MsgData message{reinterpret_cast<const Args*>(args.Args()),
                                                speaker != kNoGameObjHandle ? speaker : mpSpeaker->GetHandle()};
        // The picker returns 1 even when nothing plays, so whether a line was chosen shows only in
        // the returned list.
        EXPECT_EQ(Send(mpPicker, Picker::kMsgPlayVOFromGraph, &message), 1u);
        return Lines();
    }

    // Answers the speaker gives: a u8, a u32, or what the function writes.
    void SpeakerSays(uint32_t id, std::function<void(void*)> answer) { mSpeakerAnswers[id] = std::move(answer); }
    // The width written must match the variable the question passes: a word written for a byte
    // question would run over its neighbours.
    void SpeakerSaysByte(uint32_t id, uint8_t value)
    {
        // The value is captured by copy because the function stays in the map after this call has
        // returned.
        SpeakerSays(id, [value](void* data) { *static_cast<uint8_t*>(data) = value; });
    }
    void SpeakerSaysWord(uint32_t id, uint32_t value)
    {
        SpeakerSays(id, [value](void* data) { *static_cast<uint32_t*>(data) = value; });
    }

    GOGameObj* mpPicker = nullptr;
    GOGameObj* mpSpeaker = nullptr;
    GOGameObj* mpNotified = nullptr;
    // Keyed by message id; an id without an entry goes unanswered.
    std::map<uint32_t, std::function<void(void*)>> mSpeakerAnswers;
    std::map<uint32_t, uint32_t> mSpeakerAsked;
};

// The registry entry belongs to the first picker. A second one neither takes it over nor clears it
// when it is terminated; only the end of the holder empties it.
TEST_F(VOPickerManagerTest, TheFirstPickerHoldsItsRegistryEntryUntilItIsDestroyed)
{
    const GameObjHandle first = mpPicker->GetHandle();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_VOPICKER], first);
    GOGameObj* second = NewPicker();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_VOPICKER], first);
    Instance(second)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_VOPICKER], first);
    Instance(mpPicker)->Terminate();
    EXPECT_EQ(Managers::smManagers[Managers::MANAGER_VOPICKER], kNoGameObjHandle);
}

TEST_F(VOPickerManagerTest, AGraphWhoseConditionsAllFailPlaysNothingAndDrawsNothing)
{
    VOGraph& graph = NewGraph(kGraph);
    const uint32_t root = graph.Node();
    // None of the three holds: the value is 0 and not 1, hero bit 5 is expected clear, and the
    // last type is unknown. Each leads to a leaf of its own, so a condition wrongly taken as true
    // would show up as a line.
    const uint32_t conditions[] = {
        graph.Node(Condition(Picker::kConditionIsOne, 0)),
        graph.Node(Condition(Picker::kConditionHeroStateBit, 5)),
        graph.Node(Condition(kUnknownType, 1)),
    };
    for (uint32_t condition : conditions) {
        graph.Link(root, condition);
        graph.Link(condition, graph.Node(Leaf(condition)));
    }
    // An unchanged generator state proves that neither the candidate nor the chance was drawn, so
    // a silent request does not shift later random results.
    const uint32_t seed = MathUtil::smRandGen.GetState();
    EXPECT_TRUE(Play(Request(1.0f)).empty());
    EXPECT_EQ(MathUtil::smRandGen.GetState(), seed);
}

TEST_F(VOPickerManagerTest, ALineThatTwoLeavesShareIsOneCandidate)
{
    VOGraph& graph = NewGraph(kGraph);
    const uint32_t root = graph.Node();
    for (uint32_t id : {10u, 10u, 20u})
        graph.Link(root, graph.Node(Leaf(id)));
    // Draw 1 picks the second candidate: 20 when 10 counts once.
    MathUtil::smRandGen.SetSeed(SeedForDraw(1));
    EXPECT_EQ(Play(Request(1.0f)), std::vector<uint32_t>{20});
    // With two candidates draw 2 wraps round to the first, 10. Were 10 listed twice, draw 2 would
    // reach the third entry, 20, and draw 1 would give the second 10.
    MathUtil::smRandGen.SetSeed(SeedForDraw(2));
    EXPECT_EQ(Play(Request(1.0f)), std::vector<uint32_t>{10});
}

TEST_F(VOPickerManagerTest, TheLinePlaysWhenTheDrawIsNotAboveTheProbability)
{
    struct Case {
        float probability;
        uint32_t draw;
        bool plays;
    };
    // The expectations fit a draw divided by 32767: 16383 gives just under 0.5 and plays, 16384
    // just over and does not. Equality plays, so draw 0 passes even at probability 0 and draw
    // 32767 passes at 1.
    const Case cases[] = {
        {1.0f, 32767, true}, {1.0f, 0, true},     {0.0f, 0, true},
        {0.0f, 1, false},    {0.5f, 16383, true}, {0.5f, 16384, false},
    };
    VOGraph& graph = NewGraph(kGraph);
    graph.Link(graph.Node(), graph.Node(Leaf(30)));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.probability << " draw " << c.draw);
        // The candidate is drawn first, then the chance.
        MathUtil::smRandGen.SetSeed(SeedBefore(SeedForDraw(c.draw)));
        EXPECT_EQ(Play(Request(c.probability)), c.plays ? std::vector<uint32_t>{30} : std::vector<uint32_t>{});
    }
}

TEST_F(VOPickerManagerTest, ALeafReachedTwiceOrACycleIsVisitedOnce)
{
    // Root -> A, root -> B, A -> root (a cycle), A and B -> one leaf that
    // lets the speaker choose: a second visit would ask again and add the
    // second variation to a list made for one.
    VOGraph& graph = NewGraph(kGraph);
    const uint32_t root = graph.Node();
    const uint32_t a = graph.Node(Condition(Picker::kConditionIsOne, 1));
    const uint32_t b = graph.Node(Condition(Picker::kConditionIsOne, 1));
    const uint32_t leaf = graph.Node(Leaf(kNone, {40, 41}));
    graph.Link(root, a);
    graph.Link(root, b);
    // Without a mark on visited nodes the walk would go from root to a and back without end.
    graph.Link(a, root);
    graph.Link(a, leaf);
    graph.Link(b, leaf);
    // Each ask gets a new index, so the first selects 40 and a repeated one would select 41.
    uint32_t next = 0;
    SpeakerSays(VO::kMsgSelectVariation, [&next](void* data) { *static_cast<uint32_t*>(data) = next++; });
    EXPECT_EQ(Play(Request(1.0f)), std::vector<uint32_t>{40});
    EXPECT_EQ(mSpeakerAsked[VO::kMsgSelectVariation], 1u);
}

TEST_F(VOPickerManagerTest, AVariationIndexPastTheListChoosesNoLine)
{
    VOGraph& graph = NewGraph(kGraph);
    graph.Link(graph.Node(), graph.Node(Leaf(kNone, {40, 41})));
    // Index 1 is the last valid one of two variations; index 2 below equals the count and is the
    // first one outside.
    SpeakerSaysWord(VO::kMsgSelectVariation, 1);
    EXPECT_EQ(Play(Request(1.0f)), std::vector<uint32_t>{41});
    // The line has no event: the voice-over manager does not take it.
    SpeakerSaysWord(VO::kMsgSelectVariation, 2);
    EXPECT_EQ(Play(Request(1.0f)), std::vector<uint32_t>{});
}

TEST_F(VOPickerManagerTest, ConditionsOnTheHeroAndTheSpeaker)
{
    struct Case {
        const char* name;
        uint32_t type;
        uint32_t value;
        uint32_t second;
        std::function<void()> arrange;
        bool holds;
    };
    // These helpers only return a function. The loop runs it after its resets, so building the
    // table changes no state.
    auto heroBits = [](uint32_t bits) { return [bits] { PlayerData::smuiHeroStateFlags = bits; }; };
    // Bit 7 is set as well, so that in the bit 7 cases the result depends on the hero's answer
    // alone.
    auto heroSays = [this](uint32_t id, uint8_t value) {
        return [this, id, value] {
            PlayerData::smuiHeroStateFlags = 1u << 7;
            mHeroAnswers[id] = value;
        };
    };
    auto speakerByte = [this](uint8_t value) {
        return [this, value] { SpeakerSaysByte(Picker::kMsgAskSpeakerFlag, value); };
    };
    auto speakerWord = [this](uint32_t value) {
        return [this, value] { SpeakerSaysWord(Picker::kMsgAskSpeakerValue, value); };
    };
    auto backpack = [](uint8_t on) { return [on] { PlayerData::smPlayerInfo.mbBackPackOn = on; }; };
    // Answers twice the node's value: 3 gives 6, which meets a minimum of 6 but not of 7.
    auto doubles = [this] {
        SpeakerSays(Picker::kMsgAskSpeakerCount, [](void* data) {
            auto* count = static_cast<Picker::SpeakerCount_MsgData*>(data);
            count->muiAnswer = count->muiValue * 2;
        });
    };
    auto nothing = [] {};
    // For speaker values the node's value is the left operand and the speaker's answer the right:
    // 5 with OPERATOR_LESS against 10 reads 5 < 10. The answer 0x80000000 would be negative in a
    // signed compare and 1 would not be less. Bit 40 must fail although all bits are set: a shift
    // by 40 is undefined for a 32-bit word and may wrap to bit 8.
    const Case cases[] = {
        {"hero bit set", Picker::kConditionHeroStateBit, 3, 0, heroBits(1u << 3), true},
        {"hero bit clear", Picker::kConditionHeroStateBit, 3, 0, heroBits(1u << 4), false},
        {"hero bit past the word", Picker::kConditionHeroStateBit, 40, 0, heroBits(~0u), false},
        {"bit 7 masked by the hero", Picker::kConditionHeroStateBit, 7, 0, heroSays(Picker::kMsgAskHeroMasksBit7, 1),
         false},
        {"bit 7 not masked", Picker::kConditionHeroStateBit, 7, 0, heroSays(Picker::kMsgAskHeroMasksBit7, 0), true},
        {"speaker flag", Picker::kConditionSpeakerFlag, 0, 0, speakerByte(1), true},
        {"speaker flag clear", Picker::kConditionSpeakerFlag, 0, 0, speakerByte(0), false},
        {"speaker does not answer", Picker::kConditionSpeakerFlag, 0, 0, nothing, false},
        {"5 < 10", Picker::kConditionSpeakerValue, 5, Picker::OPERATOR_LESS, speakerWord(10), true},
        {"10 < 10", Picker::kConditionSpeakerValue, 10, Picker::OPERATOR_LESS, speakerWord(10), false},
        {"10 <= 10", Picker::kConditionSpeakerValue, 10, Picker::OPERATOR_LESSEQUAL, speakerWord(10), true},
        {"11 > 10", Picker::kConditionSpeakerValue, 11, Picker::OPERATOR_GREATER, speakerWord(10), true},
        {"10 > 10", Picker::kConditionSpeakerValue, 10, Picker::OPERATOR_GREATER, speakerWord(10), false},
        {"10 >= 10", Picker::kConditionSpeakerValue, 10, Picker::OPERATOR_GREATEREQUAL, speakerWord(10), true},
        {"10 == 10", Picker::kConditionSpeakerValue, 10, Picker::OPERATOR_EQUAL, speakerWord(10), true},
        {"9 == 10", Picker::kConditionSpeakerValue, 9, Picker::OPERATOR_EQUAL, speakerWord(10), false},
        {"unsigned compare", Picker::kConditionSpeakerValue, 1, Picker::OPERATOR_LESS, speakerWord(0x80000000u), true},
        {"unknown operator", Picker::kConditionSpeakerValue, 10, 5, speakerWord(10), false},
        {"hero flag wanted set", Picker::kConditionHeroFlag, 1, 0, heroSays(Picker::kMsgAskHeroFlag, 1), true},
        {"hero flag wanted clear", Picker::kConditionHeroFlag, 0, 0, heroSays(Picker::kMsgAskHeroFlag, 1), false},
        {"hero flag clear, wanted clear", Picker::kConditionHeroFlag, 0, 0, heroSays(Picker::kMsgAskHeroFlag, 0), true},
        {"backpack on, wanted on", Picker::kConditionBackPackOn, 1, 0, backpack(1), true},
        {"backpack off, wanted off", Picker::kConditionBackPackOn, 0, 0, backpack(0), true},
        {"backpack on, wanted off", Picker::kConditionBackPackOn, 0, 0, backpack(1), false},
        {"speaker count 6 at least 6", Picker::kConditionSpeakerCount, 3, 6, doubles, true},
        {"speaker count 6 at least 7", Picker::kConditionSpeakerCount, 3, 7, doubles, false},
        {"value 1", Picker::kConditionIsOne, 1, 0, nothing, true},
        {"value 2", Picker::kConditionIsOne, 2, 0, nothing, false},
        {"unknown type", kUnknownType, 1, 1, nothing, false},
    };
    // A new id per case keeps a line left over from an earlier case from matching.
    uint32_t leafId = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The player state is static and the answers outlast a case, so both are cleared before
        // arrange sets up the next one.
        PlayerData::smuiHeroStateFlags = 0;
        PlayerData::smPlayerInfo.mbBackPackOn = 0;
        mHeroAnswers.clear();
        mSpeakerAnswers.clear();
        c.arrange();
        VOGraph& graph = NewGraph(kGraph);
        // Emptying the graph makes the condition its first node again, which is the root the block
        // names. The condition is thus tested on the root itself.
        graph = VOGraph();
        const uint32_t condition = graph.Node(Condition(c.type, c.value, c.second));
        graph.Link(condition, graph.Node(Leaf(++leafId)));
        EXPECT_EQ(Play(Request(1.0f)), c.holds ? std::vector<uint32_t>{leafId} : std::vector<uint32_t>{});
    }
}

TEST_F(VOPickerManagerTest, TheLineIsScheduledWithTheNamedSpeakerTheNotifiedObjectAndTheActions)
{
    VOGraph& graph = NewGraph(kGraph);
    graph.Link(graph.Node(), graph.Node(Leaf(50)));
    GOGameObj* other = Recorder("other speaker", kOtherSpeakerName);

    TriggerArgs args = Request(1.0f);
    Play(args);
    ASSERT_EQ(LastLine().muiEvent, 50u);
    EXPECT_EQ(LastLine().mhSpeaker, mpSpeaker->GetHandle());
    EXPECT_EQ(LastLine().muiValue, Picker::kDefaultBone);
    EXPECT_EQ(LastLine().mhSecond, kNoGameObjHandle);
    // Asserted, not just expected, because the counts below dereference both lists.
    ASSERT_NE(LastLine().mpStartActions, nullptr);
    ASSERT_NE(LastLine().mpEndActions, nullptr);
    EXPECT_EQ(LastLine().mpStartActions->GetCount(*LastLine().mpActionRecord), 1u);
    EXPECT_EQ(LastLine().mpEndActions->GetCount(*LastLine().mpActionRecord), 1u);

    // Play still passes the handle of mpSpeaker in the message, so this shows that a speaker named
    // in the arguments takes precedence over it.
    args.U32(Args::kSpeakerOffset, kOtherSpeakerName).U32(Args::kNotifiedOffset, kNotifiedName);
    Play(args);
    EXPECT_EQ(LastLine().mhSpeaker, other->GetHandle());
    EXPECT_EQ(LastLine().mhSecond, mpNotified->GetHandle());
}

TEST_F(VOPickerManagerTest, ARequestWithoutItsBlockGraphOrRootOrWithTheReservedWordSetDoesNothing)
{
    VOGraph& graph = NewGraph(kGraph);
    graph.Link(graph.Node(), graph.Node(Leaf(60)));
    // The intact request plays, so each empty result below is due to the one part that was
    // changed.
    ASSERT_EQ(Play(Request(1.0f)), std::vector<uint32_t>{60});

    EXPECT_TRUE(Play(Request(1.0f).U32(Args::kReservedOffset, 0)).empty());
    EXPECT_TRUE(Play(Request(1.0f, kNone)).empty());
    // This has to run before the block is stored under 0xB10D, while the id still leads nowhere.
    EXPECT_TRUE(Play(Request(1.0f, 0xB10D)).empty());
    StoreBlock(0xB10D, NodeRecord(kConditionType, {kGraph, 999}));
    EXPECT_TRUE(Play(Request(1.0f, 0xB10D)).empty()) << "no such root";
    // Replaces the block stored above: the root id is valid again and only the graph is missing.
    StoreBlock(0xB10D, NodeRecord(kConditionType, {0x6B0, VOGraph::kFirstNodeId}));
    EXPECT_TRUE(Play(Request(1.0f, 0xB10D)).empty()) << "no such graph";
    // A record cut short before the block reads as without one.
    TriggerArgs shortArgs(40);
    // Both words are given playable values, which leaves the missing block as the reason for
    // silence.
    shortArgs.U32(Args::kReservedOffset, kNone).F32(Args::kProbabilityOffset, 1.0f);
    EXPECT_TRUE(Play(shortArgs).empty());

    // A graph without leaves plays nothing either.
    graph = VOGraph();
    // The block is valid and the root exists, but no leaf can be reached, so there is no
    // candidate.
    graph.Node();
    EXPECT_TRUE(Play(Request(1.0f)).empty());
}

} // namespace

} // namespace VOPickerManagerTest_cpp
