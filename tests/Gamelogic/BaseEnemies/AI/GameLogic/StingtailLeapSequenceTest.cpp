/*
 * Runs the leap-sequence module on a test boss and checks the order of its segments, the choice of
 * perch, the flight along a spline and what happens when graph or block are unusable. The boss
 * answers the module's messages from plain fields, so start state, leap count and node survive
 * between activations. The fixture points the global graph and spline tables at patched copies
 * that read its own members. A test calls ReadySequence and then SwitchOn; PlaySegment ends one
 * animation after another, and Reactivate begins the following segment.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/StingtailLeapSequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AttackLeafRig.h"
#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameObj/GOSpline.h"

namespace StingtailLeapSequenceTest_cpp {

namespace {

constexpr uint32_t kStingLeafType = 0x6BF376DD;
constexpr uint32_t kBlockName = 0x7D01;
constexpr uint32_t kGraphName = 0x7D02;
// Cues by block slot: ground land, flight, take-off; perch land, flight,
// take-off; first land, flight, take-off; the spare; the perch wait.
constexpr uint32_t kGroundLand = 0xD01;
constexpr uint32_t kGroundFlight = 0xD02;
constexpr uint32_t kGroundTakeOff = 0xD03;
constexpr uint32_t kPerchLand = 0xD04;
constexpr uint32_t kPerchFlight = 0xD05;
constexpr uint32_t kPerchTakeOff = 0xD06;
constexpr uint32_t kFirstLand = 0xD07;
constexpr uint32_t kFirstFlight = 0xD08;
constexpr uint32_t kFirstTakeOff = 0xD09;
constexpr uint32_t kSpare = 0xD0A;
constexpr uint32_t kPerchWait = 0xD0B;
constexpr GameObjHandle kFirstSpline = 0x5B0001;

// Stand-in: a Stingtail boss, keeping the sequence's memory and noting the
// protocol messages that are not questions.
class StingtailStandIn : public FixtureEnemy {
public:
    explicit StingtailStandIn(const BaseArgs* args) : FixtureEnemy(args) {}

    uint32_t HandleMessage(uint32_t id, void* data) override
    {
        // The payload type depends on the message, so this pointer may be read only in the cases
        // that carry an integer. kMsgPerchAt carries a PerchFrame and casts data itself.
        auto* value = static_cast<int32_t*>(data);
        switch (id) {
        case StingtailLeapSequence::kMsgGetStartState:
            *value = miStart;
            return 1;
        // The value is the state the next activation begins with: kMsgGetStartState hands it back,
        // which is how the sequence resumes after being switched off. It also goes into the log,
        // where PlaySegment counts the lines that begin with "over".
        case StingtailLeapSequence::kMsgSegmentOver:
            miStart = *value;
            mLog.push_back("over " + std::to_string(*value));
            return 1;
        case StingtailLeapSequence::kMsgSetLeapCount:
            miCount = *value;
            return 1;
        case StingtailLeapSequence::kMsgGetLeapCount:
            *value = miCount;
            return 1;
        case StingtailLeapSequence::kMsgAddLeap:
            ++miCount;
            return 1;
        case StingtailLeapSequence::kMsgSetLeapLimit:
            miLimit = *value;
            return 1;
        case StingtailLeapSequence::kMsgGetLeapLimit:
            *value = miLimit;
            return 1;
        case StingtailLeapSequence::kMsgGetNode:
            *value = miNode;
            return 1;
        case StingtailLeapSequence::kMsgSetNode:
            miNode = *value;
            return 1;
        case StingtailLeapSequence::kMsgPerchAt:
            mPerch = *static_cast<const StingtailLeapSequence::PerchFrame*>(data);
            mLog.push_back("perch on");
            return 1;
        case StingtailLeapSequence::kMsgPerchOff:
            mLog.push_back("perch off");
            return 1;
        case StingtailLeapSequence::kMsgPhysicsOff:
            mLog.push_back("physics off");
            return 1;
        case StingtailLeapSequence::kMsgPhysicsOn:
            mLog.push_back("physics on");
            return 1;
        default:
            return FixtureEnemy::HandleMessage(id, data);
        }
    }

    int32_t miStart = 0;
    int32_t miCount = 0;
    int32_t miLimit = 0;
    int32_t miNode = 0;
    StingtailLeapSequence::PerchFrame mPerch{};
    std::vector<std::string> mLog;
};

class StingtailLeapSequenceTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        TestLogicClasses::Add("StingtailStandIn", &GLInstanciate<StingtailStandIn>);
        // The leap graph: a named graph object whose nodes the graph table
        // below answers for.
        mpGraph = new GOGameObj(0, GAMEOBJ_GRAPH);
        mpGraph->GetHandle();
        mpGraph->flags |= GOGameObj::kFlagsFullyActive;
        mGameObjMgr->Register(mpGraph);
        mGameObjMgr->SetObjectHandle(GAMEOBJ_GRAPH, kGraphName, mpGraph->GetHandle());
        mNodes = {BXVector3(0.0f, 0.0f, 0.0f), BXVector3(0.0f, 3.0f, 5.0f), BXVector3(5.0f, 3.0f, 0.0f),
                  BXVector3(0.0f, 3.0f, -5.0f)};
        // The rig's table is copied before it is patched, so the functions not replaced here keep
        // the rig's behaviour. The lambdas capture nothing and reach the fixture's data through
        // Test().
        mpRigGraph = gpAPIGraph;
        mGraph = *gpAPIGraph;
        mGraph.GetNodeCount = [](GameObjHandle, GetObjParams*) -> unsigned int {
            return static_cast<unsigned int>(Test().mNodes.size());
        };
        mGraph.GetNodePos = [](GameObjHandle, GetObjParams*, unsigned int index, BUVector3*, BUVector3* up,
                               BUVector3* at, BUVector3* position) -> bool {
            if (index >= Test().mNodes.size())
                return false;
            if (up != nullptr)
                *up = BUVector3(0.0f, 1.0f, 0.0f);
            if (at != nullptr)
                *at = BUVector3(1.0f, 0.0f, 0.0f);
            if (position != nullptr)
                *position = Test().mNodes[index];
            return true;
        };
        gpAPIGraph = &mGraph;
        mpRigSpline = gpAPIBSpline;
        mSpline = *gpAPIBSpline;
        // Only the end points and the sample count are kept; inner control points are dropped.
        // GetPos below therefore moves on a straight line, which lets a test work out the body's
        // position by hand: t = 0.25 is a quarter of the way.
        mSpline.Create = [](const BSplineDefinition& definition) -> GameObjHandle {
            auto& test = Test();
            test.mSplineSamples = definition.samplesPerSegment;
            test.mSplineFrom = BXVector3(definition.points[0].position);
            test.mSplineTo = BXVector3(definition.points[definition.pointCount - 1].position);
            return kFirstSpline + static_cast<GameObjHandle>(test.muiSplines++);
        };
        mSpline.GetPos = [](GameObjHandle, GetObjParams*, float t, BUVector3* position, BUVector3*, BSplineCursor*) {
            auto& test = Test();
            *position = test.mSplineFrom + (test.mSplineTo - test.mSplineFrom) * t;
        };
        gpAPIBSpline = &mSpline;
    }

    void TearDown() override
    {
        // The enemy goes while the patched tables are still in place. Then the globals must leave
        // mGraph and mSpline, which are members of this fixture and would dangle after it is
        // destroyed.
        DropEnemy();
        gpAPIGraph = mpRigGraph;
        gpAPIBSpline = mpRigSpline;
        AttackLeafRig::TearDown();
    }

    static StingtailLeapSequenceTest& Test() { return *static_cast<StingtailLeapSequenceTest*>(Current()); }

    static Bytes SequenceBlock(uint32_t maxLeaps, uint32_t graph = kGraphName)
    {
        return Block(kPlainType, {graph, 0, 0, 0, 0, kGroundLand, kGroundFlight, kGroundTakeOff, kPerchLand,
                                  kPerchFlight, kPerchTakeOff, kFirstLand, kFirstFlight, kFirstTakeOff, kSpare,
                                  maxLeaps, kPerchWait, F(100.0f), F(100.0f)});
    }

    // Builds a new boss on each call, so pointers taken from an earlier call must not be used
    // again. The block is stored under kBlockName in any case, while the leaf refers to the name
    // passed in; passing kNone gives a module without its block.
    StingtailLeapSequence* ReadySequence(uint32_t maxLeaps, uint32_t block = kBlockName)
    {
        DropEnemy();
        AddResource(kBlockName, {SequenceBlock(maxLeaps)});
        SetLeaves({Block(kStingLeafType, {0, block})});
        ReadyEnemy(6.0f, "StingtailStandIn");
        mpBoss = static_cast<StingtailStandIn*>(static_cast<FixtureEnemy*>(mpEnemy));
        return Module<StingtailLeapSequence>(Enums::ENEMYCOMBATMODULE_STINGTAIL_LEAP_SEQUENCE);
    }

    // The pending state and module changes, without a tree update.
    void Transition()
    {
        GLLogicInstance* instance = Instance(mpObject);
        // The instance has to be on the logic manager's stack while its state code runs. Push and
        // pop must stay paired, also if an early return is ever added between them.
        GLLogicMgrBC::PushLogicInstance(instance);
        instance->HandleStateTransition();
        GLLogicMgrBC::PopLogicInstance();
    }

    // Switched on by the tree, its first state entered.
    void SwitchOn()
    {
        Fight();
        Transition();
    }

    // The tree runs the module again for its next segment.
    void Reactivate(StingtailLeapSequence& sequence)
    {
        // The attack layer is emptied, and that change carried out, before the same module is set
        // again, so that the module really goes off between two segments.
        AsEnemy(mpObject, [](FixtureEnemy& e) { e.mCombat.SetNextModule(nullptr, EnemyCombatModule::kLayerAttack); });
        Transition();
        AsEnemy(mpObject,
                [&](FixtureEnemy& e) { e.mCombat.SetNextModule(&sequence, EnemyCombatModule::kLayerAttack); });
        Transition();
        Transition();
    }

    // The segment's animations end one after the other until it is over.
    void PlaySegment(StingtailLeapSequence& sequence, std::vector<std::string>& trace)
    {
        // Flight and landing cues have no word here. They pass through the same loop without an
        // entry, so a whole jump from take-off to landing appears as a single "jump".
        const std::map<uint32_t, std::string> names = {
            {kFirstTakeOff, "take-off"}, {kPerchWait, "wait"}, {kPerchTakeOff, "jump"}, {kGroundTakeOff, "ground"}};
        const auto segmentsOver = [this] {
            return std::count_if(mpBoss->mLog.begin(), mpBoss->mLog.end(),
                                 [](const std::string& line) { return line.rfind("over", 0) == 0; });
        };
        const auto overBefore = segmentsOver();
        // Each step ends the cue that is playing. The limit of eight lets a segment that never
        // reports its end fail in the caller's checks instead of hanging the test.
        for (int step = 0; step < 8; ++step) {
            const uint32_t playing = mPlaying[EnemyCombatModule::kCombatCue];
            const auto named = names.find(playing);
            // A cue is noted only if mPlays has grown since the last look, so one still playing
            // from an earlier step is not noted twice. muiSeenPlays keeps its value between calls,
            // which makes a cue started by Reactivate count as new. The very first cue is let
            // through by the empty trace.
            if (named != names.end() && (trace.empty() || mPlays.size() != muiSeenPlays))
                trace.push_back(named->second);
            muiSeenPlays = mPlays.size();
            uint32_t next = AnimEnd(sequence, playing);
            Transition();
            // AnimEnd names the follow-up cue, if there is one. The loop then marks it as playing
            // and adds an entry to mPlays itself, moving muiSeenPlays along so that this entry is
            // not taken for a new play.
            if (next != kNoResourceHandle) {
                mPlaying[EnemyCombatModule::kCombatCue] = next;
                mPlays.push_back(AnimCuePlayParams{});
                muiSeenPlays = mPlays.size();
                continue;
            }
            if (segmentsOver() != overBefore)
                return;
        }
    }

    GOGameObj* mpGraph = nullptr;
    StingtailStandIn* mpBoss = nullptr;
    std::vector<BXVector3> mNodes;
    APIGraph mGraph{};
    APIGraph* mpRigGraph = nullptr;
    APIBSpline mSpline{};
    APIBSpline* mpRigSpline = nullptr;
    uint32_t muiSplines = 0;
    uint32_t mSplineSamples = 0;
    BXVector3 mSplineFrom;
    BXVector3 mSplineTo;
    size_t muiSeenPlays = 0;
};

// With MaxLeaps 2, segment by segment across activations: take-off from
// the ground, wait, jump, wait, jump, wait, back to the ground.
TEST_F(StingtailLeapSequenceTest, TwoLeapsRunTakeOffWaitJumpWaitJumpWaitGround)
{
    StingtailLeapSequence* sequence = ReadySequence(2);
    ASSERT_NE(sequence, nullptr);
    ASSERT_TRUE(sequence->IsConfigured());
    std::vector<std::string> trace;
    SwitchOn();
    ASSERT_EQ(sequence->GetCurrentState(0), StingtailLeapSequence::kStateGroundToLeap);
    EXPECT_EQ(mpBoss->miLimit, 2);
    EXPECT_NE(mpEnemy->mEnemyBank.muiStateFlags & StingtailLeapSequence::kBankInSequence, 0u);
    EXPECT_EQ(mpEnemy->mbHitReactionLock, 1);
    EXPECT_EQ(mMoveByAnim.modeFlags, StingtailLeapSequence::kMoveByAnimFlags);
    PlaySegment(*sequence, trace);
    // The whole sequence is over once miStart is back at kStartNewSequence. The limit of six keeps
    // a sequence that never gets there from looping for ever.
    for (int segment = 0; segment < 6 && mpBoss->miStart != StingtailLeapSequence::kStartNewSequence; ++segment) {
        Reactivate(*sequence);
        PlaySegment(*sequence, trace);
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"take-off", "wait", "jump", "wait", "jump", "wait", "ground"}));
    // Only jumps from perch to perch count as leaps; the take-off and the return to the ground do
    // not. The boss still lands on a perch three times, once after the take-off and once after
    // each jump, hence three "perch on" and three "perch off" lines below.
    EXPECT_EQ(mpBoss->miCount, 2);
    EXPECT_EQ(mpBoss->miNode, 0);
    EXPECT_EQ(mpBoss->miStart, StingtailLeapSequence::kStartNewSequence);
    EXPECT_EQ(mpEnemy->mEnemyBank.muiStateFlags & StingtailLeapSequence::kBankInSequence, 0u);
    EXPECT_EQ(mpEnemy->mbHitReactionLock, 0);
    EXPECT_EQ(std::count(mpBoss->mLog.begin(), mpBoss->mLog.end(), "physics on"), 1);
    EXPECT_EQ(std::count(mpBoss->mLog.begin(), mpBoss->mLog.end(), "perch on"), 3);
    EXPECT_EQ(std::count(mpBoss->mLog.begin(), mpBoss->mLog.end(), "perch off"), 3);
    EXPECT_EQ(mSplineSamples, 128u);
}

// The perch the boss stands on and the ground spot are never drawn; nor
// is a perch out of range.
TEST_F(StingtailLeapSequenceTest, NeitherTheCurrentPerchNorTheGroundNorAFarPerchIsDrawn)
{
    mNodes.push_back(BXVector3(500.0f, 3.0f, 0.0f));
    StingtailLeapSequence* sequence = ReadySequence(2);
    ASSERT_NE(sequence, nullptr);
    for (int draw = 0; draw < 40; ++draw) {
        // A draw stores its result in miNode, so the current perch is set back to 2 before the
        // next one. With 0 the ground, 2 occupied and 4 at 500 units, only 1 and 3 remain. The
        // choice is random, so one draw would prove little.
        mpBoss->miNode = 2;
        BXVector3 target;
        bool found = false;
        AsEnemy(mpObject,
                [&](FixtureEnemy&) { found = sequence->FindLeapTargetPos(target, StingtailLeapSequence::kAnyNode); });
        ASSERT_TRUE(found);
        EXPECT_TRUE(mpBoss->miNode == 1 || mpBoss->miNode == 3) << mpBoss->miNode;
        EXPECT_EQ(target, mNodes[static_cast<size_t>(mpBoss->miNode)]);
    }
}

// Graphs of no node, of the ground spot alone, or of more than seven
// nodes end the segment at once with a new sequence next.
TEST_F(StingtailLeapSequenceTest, AnUnusableGraphEndsTheSegmentWithANewSequence)
{
    // Eight is the first count above the limit. Each pass gets a new boss with an empty log, which
    // is why exactly one "over 0" is expected every time.
    for (size_t count : {size_t{0}, size_t{1}, size_t{8}}) {
        mNodes.assign(count, BXVector3(0.0f, 3.0f, 1.0f));
        StingtailLeapSequence* sequence = ReadySequence(2);
        ASSERT_NE(sequence, nullptr);
        mpBoss->miStart = StingtailLeapSequence::kStartNewSequence;
        SwitchOn();
        EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted()) << count;
        EXPECT_EQ(std::count(mpBoss->mLog.begin(), mpBoss->mLog.end(), "over 0"), 1) << count;
        EXPECT_NE(sequence->GetCurrentState(0), StingtailLeapSequence::kStateGroundToLeap) << count;
    }
}

// In flight the body follows the spline; a take-off without animations
// has no flight time and lands the body at the spline's end.
TEST_F(StingtailLeapSequenceTest, TheBodyFollowsTheSplineAndAZeroFlightLandsAtOnce)
{
    for (float duration : {2.0f, 0.0f}) {
        // The take-off cue's duration sets the flight time. With 2.0, the update of 0.5 below
        // brings the body to 0.5 / 2.0 = 0.25 of the spline. With 0.0 that division has no
        // meaning, and the body is expected at the spline's end after the same update.
        mDurations[kFirstTakeOff] = duration;
        StingtailLeapSequence* sequence = ReadySequence(2);
        ASSERT_NE(sequence, nullptr);
        SwitchOn();
        EXPECT_EQ(sequence->GetFlightDuration(), duration);
        EXPECT_FALSE(sequence->IsFlying());
        AnimEnd(*sequence, kFirstTakeOff);
        EXPECT_TRUE(sequence->IsFlying());
        AsEnemy(mpObject, [&](FixtureEnemy&) { sequence->UpdateStingtailLeap(0.5f); });
        BUVector3 position;
        GLAPIGameObj::GetPos(mpEnemy->mhSelf, nullptr, nullptr, nullptr, nullptr, &position);
        const BXVector3 expected = duration > 0.0f ? mSplineFrom + (mSplineTo - mSplineFrom) * 0.25f : mSplineTo;
        EXPECT_NEAR(position.x, expected.x, 1e-5f) << duration;
        EXPECT_NEAR(position.y, expected.y, 1e-5f) << duration;
        EXPECT_NEAR(position.z, expected.z, 1e-5f) << duration;
    }
}

// Without its block the module does nothing when switched on.
TEST_F(StingtailLeapSequenceTest, WithoutItsBlockTheModuleDoesNothing)
{
    // The boss and its leaf exist as usual; only the block name leads nowhere. The empty log
    // further down shows that not even the end of a segment is reported.
    StingtailLeapSequence* sequence = ReadySequence(2, kNone);
    ASSERT_NE(sequence, nullptr);
    EXPECT_FALSE(sequence->IsConfigured());
    SwitchOn();
    EXPECT_EQ(sequence->GetCurrentState(0), StingtailLeapSequence::kNoState);
    EXPECT_TRUE(mpBoss->mLog.empty());
    EXPECT_EQ(mpEnemy->mbHitReactionLock, 0);
}

} // namespace

} // namespace StingtailLeapSequenceTest_cpp
