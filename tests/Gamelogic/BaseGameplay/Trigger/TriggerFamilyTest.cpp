// Relay, complex relay, counter, sequence, random and timer triggers.
#include <gtest/gtest.h>

#include "Gamelogic/BaseGameplay/Trigger/ComplexRelayTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/CounterTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/RandomTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/RelayTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/SequenceTrigger.h"
#include "Gamelogic/BaseGameplay/Trigger/TimerTrigger.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "TriggerFixture.h"

namespace TriggerFamilyTest_cpp {

namespace {

// Arbitrary, distinct action ids. Each list under test sends one of these to kTarget, so the
// recorded ids tell which list fired and in what order.
constexpr uint32_t kActionA = 0xA1;
constexpr uint32_t kActionB = 0xB2;
constexpr uint32_t kActionC = 0xC3;
constexpr uint32_t kActionD = 0xD4;
constexpr uint32_t kUnknownAction = 0x1234;
constexpr uint32_t kActivate = BaseLogic::kActionActivate;
constexpr uint32_t kDeactivate = BaseLogic::kActionDeactivate;

using Ids = std::vector<uint32_t>;

class TriggerFamilyTest : public TriggerFixture {};

// --- Relay ---------------------------------------------------------------------------

struct RelayStep {
    bool mbMessage; // the SendActions message instead of an action
    // Ignored when mbMessage is set, since the message is sent with a null argument.
    uint32_t muiAction;
};

// All steps run on one relay before the check, so mFired is the total over the whole case, not per
// step.
struct RelayCase {
    const char* mpName;
    uint32_t muiStartsDisabled;
    std::vector<RelayStep> mSteps;
    size_t mFired;
};

// Each case builds its own relay, so a disabled flag left by one case can't reach the next.
TEST_F(TriggerFamilyTest, RelayFiresUnlessDisabled)
{
    const RelayStep fire{false, RelayTrigger::kActionFire};
    const RelayStep message{true, 0};
    // Example: in "disabled by the deactivate action" the relay takes three steps, deactivate,
    // fire and message. Each one returns 1, yet the expected total is 0.
    const RelayCase cases[] = {
        {"enabled fires on the action", 0, {fire}, 1},
        {"enabled fires on the message", 0, {message}, 1},
        {"only exactly 1 starts disabled", 2, {fire}, 1},
        {"starts disabled", 1, {fire, message}, 0},
        {"disabled by the deactivate action", 0, {{false, kDeactivate}, fire, message}, 0},
        {"enabled again by the activate action", 1, {{false, kActivate}, fire}, 1},
    };
    for (const RelayCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        GOGameObj* relay =
            MakeTrigger("RelayTrigger", TriggerArgs(20)
                                            .U32(RelayTrigger::kStartsDisabledOffset, c.muiStartsDisabled)
                                            .List(RelayTrigger::kListOffset, {{kTarget, kActionA}}));
        for (const RelayStep& step : c.mSteps) {
            // The result must be 1 even while the relay is disabled: it says that the relay
            // handled the call, not that its list fired.
            if (step.mbMessage)
                EXPECT_EQ(Send(relay, RelayTrigger::kMsgSendActions, nullptr), 1u);
            else
                EXPECT_EQ(Act(relay, step.muiAction), 1u);
        }
        // Fired() hands over the recorded actions and empties the record, so the next case starts
        // counting from zero.
        EXPECT_EQ(Fired().size(), c.mFired);
    }
}

// Deactivating a relay sets a flag inside the trigger and leaves the game object's own on/off
// state alone.
TEST_F(TriggerFamilyTest, RelayDisablingLeavesItsObjectAsItIs)
{
    GOGameObj* relay =
        MakeTrigger("RelayTrigger", TriggerArgs(20).List(RelayTrigger::kListOffset, {{kTarget, kActionA}}));
    EXPECT_FALSE(IsOn(relay)) << "a relay needs no update";
    // The relay starts off, so it is switched on directly first. Otherwise the IsOn check after
    // the deactivate action could not tell whether the action had touched the object.
    GLAPIGameObj::Activate(relay->GetHandle(), nullptr, 1);
    Act(relay, kDeactivate);
    EXPECT_TRUE(IsOn(relay));
    EXPECT_TRUE(As<RelayTrigger>(relay)->IsDisabled());
    EXPECT_EQ(Act(relay, kUnknownAction), 0u) << "unknown actions go to the base logic";
}

// --- Complex relay -----------------------------------------------------------------------

TEST_F(TriggerFamilyTest, ComplexRelayFiresTheCurrentListOnly)
{
    struct Case {
        const char* mpName;
        // Signed so that a case can use -1. The cast to uint32_t further down keeps the bit
        // pattern when the value goes into the arguments.
        int32_t miInitial;
        std::vector<uint32_t> mSetIndices;
        Ids mExpected;
    };
    // The two ways to set the index treat a bad value differently. An initial index of 5 with
    // three lists falls back to list 0 and fires kActionA, whereas setting 7 at run time leaves no
    // list selected, so firing does nothing until a valid index is set: 7 then 1 fires kActionB.
    const Case cases[] = {
        {"initial index", 1, {}, {kActionB}},
        {"initial index out of range stays 0", 5, {}, {kActionA}},
        {"negative initial index stays 0", -1, {}, {kActionA}},
        {"set index", 0, {2}, {kActionC}},
        {"set index out of range fires nothing", 0, {7}, {}},
        {"back in range", 0, {7, 1}, {kActionB}},
    };
    // Three records with one list each and no plain values. The position in Records() is the index
    // that selects a list.
    const SubRecordLayout list0{16, {}, {{ComplexRelayTrigger::kListRecordListOffset, {{kTarget, kActionA}}}}};
    const SubRecordLayout list1{16, {}, {{ComplexRelayTrigger::kListRecordListOffset, {{kTarget, kActionB}}}}};
    const SubRecordLayout list2{16, {}, {{ComplexRelayTrigger::kListRecordListOffset, {{kTarget, kActionC}}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        GOGameObj* relay =
            MakeTrigger("ComplexRelayTrigger",
                        TriggerArgs(20)
                            .U32(ComplexRelayTrigger::kInitialIndexOffset, static_cast<uint32_t>(c.miInitial))
                            .Records(ComplexRelayTrigger::kListsOffset, {list0, list1, list2}));
        EXPECT_FALSE(IsOn(relay));
        // The group bit is expected although the object is off. The timer test checks the same bit
        // on an object that is on.
        EXPECT_NE(Groups(relay) & 0x100000u, 0u);
        for (uint32_t index : c.mSetIndices)
            Act(relay, ComplexRelayTrigger::kActionSetIndex, index);
        // Firing counts as handled even when the index is out of range and the expected list is
        // empty.
        EXPECT_EQ(Act(relay, ComplexRelayTrigger::kActionFire), 1u);
        EXPECT_EQ(Fired(), c.mExpected);
    }
}

// --- Counter -------------------------------------------------------------------------------

struct Threshold {
    int32_t miValue;
    uint32_t muiDirection;
};

// One action under test, run from a prepared start value. miCounter is the value expected after
// that action.
struct CounterCase {
    const char* mpName;
    bool mbLooping;
    std::vector<Threshold> mThresholds;
    Ids mBefore; // actions that bring the counter to its start value
    uint32_t muiAction;
    int32_t miCounter;
    Ids mFired; // threshold i fires 0x100 + i
};

// The expected ids also fix the order: matching thresholds in record order first, then the
// increment or decrement list. A reset fires thresholds but neither of those lists.
TEST_F(TriggerFamilyTest, CounterFiresThresholdsThenItsList)
{
    constexpr uint32_t kInc = CounterTrigger::kActionIncrement;
    constexpr uint32_t kDec = CounterTrigger::kActionDecrement;
    constexpr uint32_t kReset = CounterTrigger::kActionReset;
    constexpr uint32_t kUp = CounterTrigger::DIRECTION_UP;
    constexpr uint32_t kDown = CounterTrigger::DIRECTION_DOWN;
    constexpr uint32_t kAny = CounterTrigger::DIRECTION_ANY;
    const std::vector<Threshold> zeroToThree{{0, kAny}, {1, kAny}, {2, kAny}, {3, kAny}};
    // Way down, traced: two increments bring the counter to 2 and the decrement to 1. Threshold 0
    // (any) and threshold 2 (down) match, threshold 1 (up) does not, which gives 0x100, 0x102,
    // then kActionB. In the first case the counter is held at 0, so the threshold at 0 does not
    // fire because the value never changed, but the decrement list still does.
    const CounterCase cases[] = {
        {"not looping: 0 minus 1 fires only the decrement list", false, {{0, kAny}}, {}, kDec, 0, {kActionB}},
        {"directions on the way up", false, {{1, kAny}, {1, kUp}, {1, kDown}}, {}, kInc, 1, {0x100, 0x101, kActionA}},
        {"directions on the way down",
         false,
         {{1, kAny}, {1, kUp}, {1, kDown}},
         {kInc, kInc},
         kDec,
         1,
         {0x100, 0x102, kActionB}},
        {"looping wraps 3 to 0", true, zeroToThree, {kInc, kInc, kInc}, kInc, 0, {0x100, kActionA}},
        {"looping wraps 0 to 3", true, zeroToThree, {}, kDec, 3, {0x103, kActionB}},
        {"looping without thresholds stays 0", true, {}, {}, kInc, 0, {kActionA}},
        {"reset fires value 0 of every direction",
         false,
         {{0, kUp}, {0, kDown}, {2, kAny}},
         {kInc, kInc},
         kReset,
         0,
         {0x100, 0x101}},
    };
    for (const CounterCase& c : cases) {
        SCOPED_TRACE(c.mpName);
        std::vector<SubRecordLayout> thresholds;
        // The id comes from the index and not from the value, so several thresholds with the same
        // value, such as the three at 1, can still be told apart.
        for (size_t i = 0; i < c.mThresholds.size(); ++i)
            thresholds.push_back(
                {24,
                 {{CounterTrigger::kThresholdValueOffset, static_cast<uint32_t>(c.mThresholds[i].miValue)},
                  {CounterTrigger::kThresholdDirectionOffset, c.mThresholds[i].muiDirection}},
                 {{CounterTrigger::kThresholdListOffset, {{kTarget, 0x100 + static_cast<uint32_t>(i)}}}}});
        GOGameObj* counter =
            MakeTrigger("CounterTrigger", TriggerArgs(32)
                                              .List(CounterTrigger::kIncrementListOffset, {{kTarget, kActionA}})
                                              .List(CounterTrigger::kDecrementListOffset, {{kTarget, kActionB}})
                                              .Records(CounterTrigger::kThresholdsOffset, thresholds)
                                              .U32(CounterTrigger::kLoopingOffset, c.mbLooping ? 1 : 0));
        EXPECT_FALSE(IsOn(counter));
        for (uint32_t action : c.mBefore)
            Act(counter, action);
        // The preparing actions fire lists and thresholds too. Their records are dropped here so
        // that the check below sees just the action under test.
        Fired();
        // Handled even when the counter can't move, as with a decrement at 0 without looping.
        EXPECT_EQ(Act(counter, c.muiAction), 1u);
        EXPECT_EQ(As<CounterTrigger>(counter)->GetCounter(), c.miCounter);
        EXPECT_EQ(Fired(), c.mFired);
    }
}

// --- Sequence ------------------------------------------------------------------------------

TEST_F(TriggerFamilyTest, SequenceAdvancesOnlyByOne)
{
    // step1a and step1b share step number 1. Both must fire when the sequence reaches 1, in record
    // order.
    const SubRecordLayout step1a{
        20, {{SequenceTrigger::kStepNumberOffset, 1}}, {{SequenceTrigger::kStepListOffset, {{kTarget, kActionA}}}}};
    const SubRecordLayout step1b{
        20, {{SequenceTrigger::kStepNumberOffset, 1}}, {{SequenceTrigger::kStepListOffset, {{kTarget, kActionB}}}}};
    const SubRecordLayout step2{
        20, {{SequenceTrigger::kStepNumberOffset, 2}}, {{SequenceTrigger::kStepListOffset, {{kTarget, kActionC}}}}};
    GOGameObj* sequence =
        MakeTrigger("SequenceTrigger", TriggerArgs(20)
                                           .Records(SequenceTrigger::kStepsOffset, {step1a, step1b, step2})
                                           .List(SequenceTrigger::kOutOfOrderListOffset, {{kTarget, kActionD}}));
    struct Step {
        uint32_t muiAction;
        uint32_t muiStep;
        int32_t miAfter;
        Ids mFired;
    };
    // One sequence object runs through all the rows, so their order matters. Step 2 at position 0
    // is out of order: it fires kActionD and the position stays 0. Repeating step 2 at position 2
    // does the same. Step 3 is then exactly one ahead, so it is accepted and moves the position
    // although no record has that number, and nothing fires. The last row shows that a reset lets
    // step 1 fire again.
    const Step steps[] = {
        {SequenceTrigger::kActionStep, 2, 0, {kActionD}},
        {SequenceTrigger::kActionStep, 1, 1, {kActionA, kActionB}},
        {SequenceTrigger::kActionStep, 2, 2, {kActionC}},
        {SequenceTrigger::kActionStep, 2, 2, {kActionD}},
        {SequenceTrigger::kActionStep, 3, 3, {}},
        {SequenceTrigger::kActionReset, 0, 0, {}},
        {SequenceTrigger::kActionStep, 1, 1, {kActionA, kActionB}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.muiStep);
        EXPECT_EQ(Act(sequence, step.muiAction, step.muiStep), 1u);
        EXPECT_EQ(As<SequenceTrigger>(sequence)->GetStep(), step.miAfter);
        EXPECT_EQ(Fired(), step.mFired);
    }
}

// --- Random --------------------------------------------------------------------------------

class RandomTriggerTest : public TriggerFixture {
protected:
    // Builds a trigger in which choice i sends 0x200 + i, so a recorded id leads straight back to
    // the index of its weight.
    GOGameObj* Random(const std::vector<int32_t>& weights, uint32_t keepFirst = 0)
    {
        std::vector<SubRecordLayout> choices;
        for (size_t i = 0; i < weights.size(); ++i)
            choices.push_back({20,
                               {{RandomTrigger::kChoiceWeightOffset, static_cast<uint32_t>(weights[i])}},
                               {{RandomTrigger::kChoiceListOffset, {{kTarget, 0x200 + static_cast<uint32_t>(i)}}}}});
        return MakeTrigger("RandomTrigger", TriggerArgs(20)
                                                .Records(RandomTrigger::kChoicesOffset, choices)
                                                .U32(RandomTrigger::kKeepFirstOffset, keepFirst));
    }

    // How often each choice fired over n firings.
    std::vector<unsigned> Histogram(GOGameObj* random, size_t choices, unsigned n)
    {
        std::vector<unsigned> counts(choices, 0);
        // The record is not emptied between firings; all n results are collected and counted
        // afterwards.
        for (unsigned i = 0; i < n; ++i)
            Act(random, RandomTrigger::kActionChoose);
        // The id is used as an index without a bounds check. Callers must therefore pass the real
        // number of choices and have no older actions left in the record.
        for (uint32_t fired : Fired())
            ++counts[fired - 0x200];
        return counts;
    }
};

TEST_F(RandomTriggerTest, WeightsDecideTheChoice)
{
    struct Case {
        const char* mpName;
        std::vector<int32_t> mWeights;
        // Inclusive bounds on how often the second choice fires. For weights 1 and 3 the expected
        // count is 4000 * 3 / 4 = 3000, with 200 allowed on either side.
        unsigned muiMinSecond; // of 4000 firings
        unsigned muiMaxSecond;
    };
    const Case cases[] = {
        {"zero total picks the first", {0, 0}, 0, 0},
        {"weights 1 and 3: about three in four", {1, 3}, 2800, 3200},
        {"weight 0 never chosen after a draw above 0", {5, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mpName);
        // The fixed seed makes the draws the same on each run, so the statistical bounds can't
        // fail by chance.
        MathUtil::smRandGen.SetSeed(12345);
        const std::vector<unsigned> counts = Histogram(Random(c.mWeights), c.mWeights.size(), 4000);
        // Each firing must pick exactly one choice, even when the weights add up to zero.
        EXPECT_EQ(counts[0] + counts[1], 4000u);
        EXPECT_GE(counts[1], c.muiMinSecond);
        EXPECT_LE(counts[1], c.muiMaxSecond);
    }
}

// Repeats the trigger's draw with a second generator on the same seed, which pins down the exact
// choice and not just its frequency.
TEST_F(RandomTriggerTest, DrawFollowsTheSharedGenerator)
{
    MathUtil::smRandGen.SetSeed(777);
    RandGen expected(777);
    GOGameObj* random = Random({2, 2, 4});
    for (int i = 0; i < 50; ++i) {
        // 8 is the sum of the weights 2, 2 and 4, and the upper ends of the ranges are 2, 4 and 8.
        // A draw of 3.1 is above 2 but not above 4, so it picks choice 1 and id 0x201. A draw
        // exactly on a bound belongs to the lower choice.
        const float r = static_cast<float>(expected.Rand()) * 8.0f * RandGen::DrawScale();
        const uint32_t choice = r <= 2.0f ? 0 : (r <= 4.0f ? 1 : 2);
        Act(random, RandomTrigger::kActionChoose);
        EXPECT_EQ(Fired(), Ids{0x200 + choice});
    }
    // Equal states after 50 firings mean that the trigger took one number per firing and none
    // while it was created. Any extra draw would shift the results of everything else that shares
    // the generator.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), expected.GetState());
}

TEST_F(RandomTriggerTest, SingleChoiceDrawsNothingAndKeepFirstRepeats)
{
    MathUtil::smRandGen.SetSeed(99);
    GOGameObj* single = Random({7});
    Act(single, RandomTrigger::kActionChoose);
    EXPECT_EQ(Fired(), Ids{0x200});
    // Right after seeding, the state is the seed itself, so 99 shows that neither creating the
    // trigger nor choosing took a number.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), 99u);

    GOGameObj* keep = Random({1, 1, 1, 1}, 1);
    Act(keep, RandomTrigger::kActionChoose);
    const Ids first = Fired();
    // Stops the test here if nothing fired, because first[0] is read below.
    ASSERT_EQ(first.size(), 1u);
    const uint32_t state = MathUtil::smRandGen.GetState();
    for (int i = 0; i < 10; ++i)
        Act(keep, RandomTrigger::kActionChoose);
    // The parentheses matter: this is ten copies of the first choice, while braces would make a
    // list of two ids.
    EXPECT_EQ(Fired(), Ids(10, first[0]));
    EXPECT_EQ(MathUtil::smRandGen.GetState(), state);
    // Forgetting clears the remembered choice, so the next firing has to draw again.
    Act(keep, RandomTrigger::kActionForget);
    EXPECT_EQ(As<RandomTrigger>(keep)->GetLastChoice(), RandomTrigger::kNoChoice);
    Act(keep, RandomTrigger::kActionChoose);
    // The new choice may happen to equal the old one, so the test checks that the generator moved
    // and not that the id changed.
    EXPECT_NE(MathUtil::smRandGen.GetState(), state);
    EXPECT_EQ(Fired().size(), 1u);

    // With no choices the action is still handled, but there is nothing to fire.
    GOGameObj* none = Random({});
    EXPECT_EQ(Act(none, RandomTrigger::kActionChoose), 1u);
    EXPECT_TRUE(Fired().empty());
}

// --- Timer ---------------------------------------------------------------------------------

constexpr uint32_t kTimeUp = 0x31;
constexpr uint32_t kStopped = 0x32;
constexpr uint32_t kStarted = 0x33;

class TimerTriggerTest : public TriggerFixture {
protected:
    // Event i sends 0x300 + i at its time. The arguments are returned unfinished so that a test
    // can add more fields before creating the trigger, as the random duration test does.
    TriggerArgs TimerArgs(float duration, const std::vector<float>& events, uint32_t loop = 0)
    {
        std::vector<SubRecordLayout> timed;
        for (size_t i = 0; i < events.size(); ++i)
            timed.push_back({20,
                             {{TimerTrigger::kEventTimeOffset, FloatBits(events[i])}},
                             {{TimerTrigger::kEventListOffset, {{kTarget, 0x300 + static_cast<uint32_t>(i)}}}}});
        TriggerArgs args(48);
        args.List(TimerTrigger::kTimeUpListOffset, {{kTarget, kTimeUp}})
            .List(TimerTrigger::kStoppedListOffset, {{kTarget, kStopped}})
            .F32(TimerTrigger::kDurationOffset, duration)
            .Records(TimerTrigger::kTimedEventsOffset, timed)
            .U32(TimerTrigger::kLoopOffset, loop)
            .List(TimerTrigger::kStartedListOffset, {{kTarget, kStarted}});
        return args;
    }

    static float TimeOf(GOGameObj* timer)
    {
        // The message writes its answer through the pointer. Starting from -1 makes a message that
        // nobody answers show up as a wrong time.
        float time = -1.0f;
        Send(timer, TimerTrigger::kMsgGetTime, &time);
        return time;
    }
};

TEST_F(TimerTriggerTest, TimedEventsFireInTheUpdateThatPassesThem)
{
    GOGameObj* timer = MakeTrigger("TimerTrigger", TimerArgs(1.0f, {0.0f, 0.5f, 1.0f}));
    EXPECT_TRUE(IsOn(timer));
    EXPECT_NE(Groups(timer) & 0x100000u, 0u);
    // The timer is on and gets updates from the beginning, but it waits for the start action
    // before it enters a state.
    Frame(timer, 0.25f);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::kNoState) << "nothing runs before a start";
    EXPECT_TRUE(Fired().empty());

    Act(timer, TimerTrigger::kActionStart);
    // Steps of 0.25 are exact in binary, so the boundaries are hit precisely. The second frame
    // ends at 0.5, yet the event at 0.5 fires in the third. The event at 1.0 fires in the fourth,
    // which uses up the duration, and time up follows one frame later. The sixth frame shows that
    // time up is not repeated.
    const Ids perFrame[] = {{kStarted, 0x300}, {}, {0x301}, {0x302}, {kTimeUp}, {}};
    for (const Ids& expected : perFrame) {
        Frame(timer, 0.25f);
        EXPECT_EQ(Fired(), expected);
    }
    EXPECT_EQ(CurrentState(timer), TimerTrigger::STATE_DONE);
    EXPECT_EQ(TimeOf(timer), 0.0f);
}

TEST_F(TimerTriggerTest, StopKeepsTheTimeLeftAndStartResumes)
{
    GOGameObj* timer = MakeTrigger("TimerTrigger", TimerArgs(1.0f, {}));
    Act(timer, TimerTrigger::kActionStart);
    Frame(timer, 0.25f);
    Frame(timer, 0.25f);
    // Two frames have used 0.5 of the 1.0. The frame after the stop action takes no time off, so
    // 0.5 is still left.
    Act(timer, TimerTrigger::kActionStop);
    Frame(timer, 0.25f);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::STATE_STOPPED);
    EXPECT_EQ(TimeOf(timer), 0.5f);
    // Both actions arrive in the stopped state and are dropped: neither a second stopped list nor
    // time up appears in the record.
    Act(timer, TimerTrigger::kActionStop);
    Act(timer, TimerTrigger::kActionFinish);
    Frame(timer, 0.25f);
    EXPECT_EQ(Fired(), (Ids{kStarted, kStopped})) << "stop and finish need the active state";

    // Resuming goes on from 0.5 and fires the started list again. Two frames use up the rest and
    // the third reports time up.
    Act(timer, TimerTrigger::kActionStart);
    Frame(timer, 0.25f);
    Frame(timer, 0.25f);
    Frame(timer, 0.25f);
    EXPECT_EQ(Fired(), (Ids{kStarted, kTimeUp}));

    // Without a reset, a start from Done runs out at once.
    Act(timer, TimerTrigger::kActionStart);
    // No time is left, so the first frame fires the started list and the second already reports
    // time up.
    Frame(timer, 0.25f);
    Frame(timer, 0.25f);
    EXPECT_EQ(Fired(), (Ids{kStarted, kTimeUp}));
}

TEST_F(TimerTriggerTest, FinishResetAndLoop)
{
    GOGameObj* finished = MakeTrigger("TimerTrigger", TimerArgs(10.0f, {}));
    Act(finished, TimerTrigger::kActionStart);
    Frame(finished, 1.0f);
    // 9 of the 10 seconds are still left, so the time up in the next frame can only come from the
    // finish action.
    Act(finished, TimerTrigger::kActionFinish);
    Frame(finished, 1.0f);
    EXPECT_EQ(Fired(), (Ids{kStarted, kTimeUp}));
    Act(finished, TimerTrigger::kActionReset);
    // The reset refills the time at once; no frame is needed in between.
    EXPECT_EQ(TimeOf(finished), 10.0f);
    EXPECT_EQ(CurrentState(finished), TimerTrigger::STATE_DONE) << "a reset leaves the state";

    GOGameObj* looping = MakeTrigger("TimerTrigger", TimerArgs(0.5f, {}, 1));
    Act(looping, TimerTrigger::kActionStart);
    // Frames 1 and 2 use up the 0.5. Frame 3 fires time up and starts the next round at once,
    // frame 4 uses the rest of it, and frame 5 does the same as frame 3. That makes five actions
    // in five frames.
    for (int i = 0; i < 5; ++i)
        Frame(looping, 0.25f);
    EXPECT_EQ(Fired(), (Ids{kStarted, kTimeUp, kStarted, kTimeUp, kStarted}));
    EXPECT_EQ(CurrentState(looping), TimerTrigger::STATE_ACTIVE);
}

TEST_F(TimerTriggerTest, RandomDurationComesFromTheSharedGenerator)
{
    // Must come before MakeTrigger, because the duration is drawn while the trigger is created.
    MathUtil::smRandGen.SetSeed(4242);
    RandGen expected(4242);
    const float duration = expected.Randf(2.0f, 6.0f);
    // With the random flag set, the normal duration of 2.0 becomes the lower end of the range and
    // the maximum field the upper end.
    GOGameObj* timer = MakeTrigger(
        "TimerTrigger",
        TimerArgs(2.0f, {}).U32(TimerTrigger::kRandomOffset, 1).F32(TimerTrigger::kMaxDurationOffset, 6.0f));
    EXPECT_EQ(As<TimerTrigger>(timer)->GetTotal(), duration);
    // The drawn value is also the time left before any start.
    EXPECT_EQ(TimeOf(timer), duration);
}

TEST_F(TimerTriggerTest, ActivationGoesThroughPostedMessages)
{
    GOGameObj* timer = MakeTrigger("TimerTrigger", TimerArgs(1.0f, {}));
    Act(timer, TimerTrigger::kActionStart);
    Frame(timer, 0.25f);
    Act(timer, kDeactivate);
    EXPECT_TRUE(IsOn(timer)) << "posted, not done at once";
    // Delivers the posted messages; until then the object keeps its old on/off state.
    Flush();
    EXPECT_FALSE(IsOn(timer));
    Frame(timer, 0.25f);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::kNoState);
    // This start is lost and not kept for later: after the activation below the timer still has no
    // state.
    Act(timer, TimerTrigger::kActionStart);
    Frame(timer, 0.25f);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::kNoState) << "an inactive timer does not start";

    Act(timer, kActivate);
    Flush();
    EXPECT_TRUE(IsOn(timer));
    Frame(timer, 0.25f);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::kNoState) << "activation does not start the timer";
    Act(timer, TimerTrigger::kActionStart);
    Frame(timer, 0.25f);
    EXPECT_EQ(CurrentState(timer), TimerTrigger::STATE_ACTIVE);
    // One frame ran before the deactivation and one after the new start, so 1.0 - 0.25 - 0.25 =
    // 0.5. The time left survives being switched off, and a start does not refill it.
    EXPECT_EQ(TimeOf(timer), 0.5f);
}

} // namespace

} // namespace TriggerFamilyTest_cpp
