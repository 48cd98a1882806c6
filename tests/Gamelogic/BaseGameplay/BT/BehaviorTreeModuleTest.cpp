/*
 * Tests how the behaviour tree module evaluates its tree and reports to the owner. A tree is set
 * and its nodes initialised in the owner's logic; an update then runs the root, queues the
 * behaviours of nodes being set up and sends them to the owner as messages. Scripted leaves write
 * to a shared log and the owner records what it receives, so a test compares both with the
 * expected sequences. RunTree and EvaluateTree are also called directly, to look at the queue and
 * the module handed out without any message being sent.
 */
#include "Gamelogic/BaseGameplay/BT/BehaviorTreeModule.h"

#include <gtest/gtest.h>

#include "BTFixture.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/BTBaseModifier.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorParallel.h"

namespace BehaviorTreeModuleTest_cpp {

namespace {

using BTM = BehaviorTreeModule;
using Log = std::vector<std::string>;

// Plain integers rather than the enum, so that scripts can also hold a value outside it, such as
// 7; the leaf casts back when it returns.
constexpr uint32_t S = AIBEHAVIORSTATUS_SUCCESS;
constexpr uint32_t R = AIBEHAVIORSTATUS_RUNNING;
constexpr uint32_t F = AIBEHAVIORSTATUS_FAILURE;

class BehaviorTreeModuleTest : public BTFixture {};

// Two updates per case show whether the root stayed set up: if it did, the second one logs a run
// without a setup. The value 7 is reported like a failure, yet the root is not torn down.
TEST_F(BehaviorTreeModuleTest, RootResultsDecideTeardownAndMessages)
{
    struct Case {
        const char* name;
        uint32_t result;
        Log log;
        std::vector<uint32_t> messages;
    };
    const Case cases[] = {
        {"running stays set up", R, {"root setup", "root run", "root run"}, {}},
        {"success tears down",
         S,
         {"root setup", "root run", "root teardown", "root setup", "root run", "root teardown"},
         {}},
        {"failure tears down and drops the behaviour",
         F,
         {"root setup", "root run", "root teardown", "root setup", "root run", "root teardown"},
         {BTM::kMsgDropBehavior, BTM::kMsgDropBehavior}},
        {"unknown result fails without teardown",
         7,
         {"root setup", "root run", "root run"},
         {BTM::kMsgDropBehavior, BTM::kMsgDropBehavior}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedLeaf root("root", {c.result}, mLog);
        BTM tree;
        InOwner([&] {
            tree.SetBehaviorTree(root);
            tree.InitNodes(mInfo);
            tree.Update(0.1f, &mInfo);
            tree.Update(0.1f, &mInfo);
        });
        EXPECT_EQ(TakeLog(), c.log);
        EXPECT_EQ(Ids(), c.messages);
        // A drop message carries the tree module itself, not a behaviour record.
        for (const Received& r : mReceived)
            EXPECT_EQ(r.payload, &tree);
        EXPECT_EQ(tree.GetOwner(), mpOwner->GetHandle());
        // The owner's record spans the whole test, so it is emptied here for the next case;
        // TakeLog has already emptied the log.
        mReceived.clear();
    }
}

// The parent is set up before its child, and the queue is sent in that order: state 5, then 9.
TEST_F(BehaviorTreeModuleTest, BehavioursOnTheRunningPathReachTheOwnerParentFirst)
{
    BTBaseModifier parent;
    parent.SetStateId(5);
    ScriptedLeaf child("child", {R}, mLog);
    child.SetStateId(9);
    parent.AddChild(child);
    Plant(parent);
    Update(0.1f);
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{BTM::kMsgUpdateBehavior, BTM::kMsgUpdateBehavior}));
    EXPECT_EQ(mReceived[0].data.muiStateId, 5u);
    EXPECT_EQ(mReceived[0].data.mpNode, &parent);
    EXPECT_EQ(mReceived[1].data.muiStateId, 9u);
    EXPECT_EQ(mReceived[1].data.mpNode, &child);
    EXPECT_EQ(mReceived[1].data.mpTreeModule, &mTree);
    EXPECT_EQ(mTree.GetQueuedCount(), 0u);
    // Still running: nothing is set up again, so nothing is queued or sent.
    mReceived.clear();
    Update(0.1f);
    EXPECT_TRUE(mReceived.empty());
}

// Three nested nodes each have a state, but the queue takes two. The innermost, set up last, is
// the one lost; the earlier entries are not pushed out.
TEST_F(BehaviorTreeModuleTest, AThirdQueuedBehaviourIsRefused)
{
    BTBaseModifier outer;
    outer.SetStateId(1);
    BTBaseModifier middle;
    middle.SetStateId(2);
    ScriptedLeaf inner("inner", {R}, mLog);
    inner.SetStateId(3);
    outer.AddChild(middle);
    middle.AddChild(inner);
    Plant(outer);
    Update(0.1f);
    ASSERT_EQ(mReceived.size(), 2u);
    EXPECT_EQ(mReceived[0].data.muiStateId, 1u);
    EXPECT_EQ(mReceived[1].data.muiStateId, 2u);
}

// The marker tells an untouched output from one set to null. In the second row the queued root has
// no module, so the output becomes null; after success or failure the marker must remain.
TEST_F(BehaviorTreeModuleTest, EvaluateTreeHandsOutTheDeepestModuleOnlyWhenRunning)
{
    BaseModule* marker = FakeModule(0);
    struct Case {
        const char* name;
        uint32_t result;
        bool carries;
        bool changed;
    };
    const Case cases[] = {
        {"running with a behaviour", R, true, true},
        {"running, only the root queued", R, false, true},
        {"success", S, true, false},
        {"failure", F, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BTBaseModifier root;
        root.SetStateId(3);
        // The leaf has no state id, so carrying a module is enough to get it queued.
        ScriptedLeaf leaf("leaf", {c.result}, mLog, c.carries ? FakeModule(1) : nullptr);
        root.AddChild(leaf);
        BTM tree;
        BaseModule* out = marker;
        InOwner([&] {
            tree.SetBehaviorTree(root);
            tree.InitNodes(mInfo);
            tree.EvaluateTree(&mInfo, out);
        });
        // The deepest queued entry wins: the leaf's module, else the root's (none).
        BaseModule* const expected = c.carries ? FakeModule(1) : nullptr;
        EXPECT_EQ(out, c.changed ? expected : marker);
        // The queue is emptied whatever the result, and EvaluateTree hands its findings to the
        // caller instead of messaging the owner.
        EXPECT_EQ(tree.GetQueuedCount(), 0u);
        EXPECT_TRUE(mReceived.empty());
    }
}

TEST_F(BehaviorTreeModuleTest, IntervalActivationAndForcing)
{
    ScriptedLeaf root("root", {R}, mLog);
    Plant(root);
    mTree.SetUpdateInterval(1.0f);
    struct Step {
        const char* action;
        float dt;
        bool runs;
    };
    // With an interval of 1, 0.6 + 0.6 is enough to run. The 5.0 passed while inactive does not
    // count, so after activation 0.6 is too little and a further 0.5 is needed. Forcing and
    // resetting both let the next 0.1 run.
    const Step steps[] = {
        {"update", 0.6f, false},   {"update", 0.6f, true},  {"deactivate", 0.0f, false}, {"update", 5.0f, false},
        {"activate", 0.0f, false}, {"update", 0.6f, false}, {"update", 0.5f, true},      {"force", 0.0f, false},
        {"update", 0.1f, true},    {"update", 0.1f, false}, {"reset", 0.0f, false},      {"update", 0.1f, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(i);
        const std::string action = s.action;
        if (action == "activate" || action == "deactivate")
            mTree.Activate(action == "activate");
        if (action == "force")
            mTree.ForceNextUpdate();
        if (action == "reset")
            InOwner([&] { mTree.Reset(&mInfo); });
        // Discards what the action itself logged, such as a teardown from Reset, so that only the
        // update decides whether the tree ran.
        TakeLog();
        if (action == "update")
            Update(s.dt);
        const Log log = TakeLog();
        EXPECT_EQ(!log.empty(), s.runs);
    }
}

TEST_F(BehaviorTreeModuleTest, RootReceivesTheTimeSinceTheLastEvaluation)
{
    struct TimedLeaf : BTBaseNode {
        AIBehaviorStatus_e Run(float dt, BaseBehaviorNodeUpdateInfo*) override
        {
            times.push_back(dt);
            return AIBEHAVIORSTATUS_RUNNING;
        }
        std::vector<float> times;
    } root;
    Plant(root);
    mTree.SetUpdateInterval(0.25f);
    // The interval of 0.25 is first passed at the third step, with 0.3 gathered. The excess is not
    // carried over, so the next run comes at the sixth step, again with 0.3.
    for (int i = 0; i < 6; ++i)
        Update(0.1f);
    ASSERT_EQ(root.times.size(), 2u);
    EXPECT_FLOAT_EQ(root.times[0], 0.3f);
    EXPECT_FLOAT_EQ(root.times[1], 0.3f);
}

TEST_F(BehaviorTreeModuleTest, ResetTearsASetUpNodeDownBeforeResettingItsChildren)
{
    BehaviorParallel root(BehaviorParallel::TYPE_ALL_AGREE);
    root.SetStateId(8);
    ScriptedLeaf a("a", {R}, mLog);
    ScriptedLeaf b("b", {R}, mLog);
    root.AddChild(a);
    root.AddChild(b);
    Plant(root);
    EXPECT_EQ(RunOnce(), AIBEHAVIORSTATUS_RUNNING);
    // RunTree leaves the root's behaviour in the queue, which gives Reset something to clear.
    EXPECT_EQ(mTree.GetQueuedCount(), 1u);
    TakeLog();
    mTree.SetBehaviorCompleted(true);
    InOwner([&] { mTree.Reset(&mInfo); });
    // Each child is torn down once: resetting the children afterwards must not repeat what the
    // parent's teardown did.
    EXPECT_EQ(TakeLog(), (Log{"a teardown", "b teardown"}));
    EXPECT_FALSE(root.IsSetup());
    EXPECT_EQ(mTree.GetQueuedCount(), 0u);
    EXPECT_FALSE(mTree.IsBehaviorCompleted());
}

// The event message names a module but no node and no state, which sets it apart from a queued
// behaviour.
TEST_F(BehaviorTreeModuleTest, ThrowEventStopsEvaluationAndSendsTheModule)
{
    ScriptedLeaf root("root", {R}, mLog);
    Plant(root);
    BaseModule* module = FakeModule(3);
    InOwner([&] { mTree.ThrowEvent(*module); });
    ASSERT_EQ(Ids(), std::vector<uint32_t>{BTM::kMsgBehaviorEvent});
    EXPECT_EQ(mReceived[0].data.mpModule, module);
    EXPECT_EQ(mReceived[0].data.mpNode, nullptr);
    EXPECT_EQ(mReceived[0].data.muiStateId, UpdateBehaviorMsgData::kNoState);
    // Other tests run with a much shorter step and no interval set, so the silence here is due to
    // the event.
    Update(1.0f);
    EXPECT_TRUE(TakeLog().empty());
}

// The root has neither a state id nor a module, so nothing is queued. A running result alone does
// not change the output.
TEST_F(BehaviorTreeModuleTest, EvaluateTreeOnARunningTreeWithAnEmptyQueueLeavesOutUntouched)
{
    ScriptedLeaf root("root", {R}, mLog);
    Plant(root);
    BaseModule* out = FakeModule(2);
    InOwner([&] { mTree.EvaluateTree(&mInfo, out); });
    EXPECT_EQ(out, FakeModule(2));
}

// Plant is deliberately not called, since the owner becomes known when a tree is set. A failing
// update would otherwise send a drop message.
TEST_F(BehaviorTreeModuleTest, WithoutATreeEveryEvaluationFails)
{
    EXPECT_EQ(RunOnce(), AIBEHAVIORSTATUS_FAILURE);
    BaseModule* out = nullptr;
    InOwner([&] { mTree.EvaluateTree(&mInfo, out); });
    EXPECT_EQ(out, nullptr);
    // No tree was set, so there is no owner to tell.
    Update(0.1f);
    EXPECT_EQ(mTree.GetOwner(), kNoGameObjHandle);
    EXPECT_TRUE(mReceived.empty());
}

// The second child is ignored rather than linked as a sibling. A modifier without a child has
// nothing to run and fails.
TEST_F(BehaviorTreeModuleTest, AModifierKeepsOnlyItsFirstChild)
{
    BTBaseModifier modifier;
    ScriptedLeaf first("first", {S}, mLog);
    ScriptedLeaf second("second", {S}, mLog);
    modifier.AddChild(first);
    modifier.AddChild(second);
    EXPECT_EQ(modifier.GetFirstChild(), &first);
    EXPECT_EQ(first.GetNextSibling(), nullptr);
    BTBaseModifier empty;
    BaseBehaviorNodeUpdateInfo info{&mTree, &mInfo, 0};
    EXPECT_EQ(empty.Run(0.1f, &info), AIBEHAVIORSTATUS_FAILURE);
}

} // namespace

} // namespace BehaviorTreeModuleTest_cpp
