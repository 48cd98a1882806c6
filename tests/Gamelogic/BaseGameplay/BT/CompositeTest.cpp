// One table per composite kind: the children's scripted results, the
// composite's result per evaluation and what was done to the children.
#include <gtest/gtest.h>

#include <memory>

#include "BTFixture.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorParallel.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelectorWithMemory.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"

namespace CompositeTest_cpp {

namespace {

using Log = std::vector<std::string>;

constexpr uint32_t S = AIBEHAVIORSTATUS_SUCCESS;
constexpr uint32_t R = AIBEHAVIORSTATUS_RUNNING;
constexpr uint32_t F = AIBEHAVIORSTATUS_FAILURE;

// The results and logs need the same length, since RunCases uses one evaluation number to index
// both. At most three children are possible, one for each entry of kNames.
struct Case {
    const char* name;
    std::vector<std::vector<uint32_t>> children; // scripts of a, b, c
    std::vector<uint32_t> results;               // the composite's, per evaluation
    std::vector<Log> logs;                       // the children's log, per evaluation
};

class CompositeTest : public BTFixture {
protected:
    // Runs each case with a fresh composite as the tree's root.
    template <class MakeRoot>
    void RunCases(const std::vector<Case>& cases, MakeRoot makeRoot)
    {
        static const char* const kNames[] = {"a", "b", "c"};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Each case gets a new composite, so a remembered child or a half-finished evaluation
            // cannot leak into the next one.
            std::unique_ptr<BTBaseNode> root = makeRoot();
            std::vector<std::unique_ptr<ScriptedLeaf>> leaves;
            for (size_t i = 0; i < c.children.size(); ++i) {
                leaves.push_back(std::make_unique<ScriptedLeaf>(kNames[i], c.children[i], mLog));
                // The composite is given a reference to the leaf. The leaf lives on the heap, so a
                // growing vector does not move it.
                root->AddChild(*leaves.back());
            }
            // Declared after the root and the leaves and therefore destroyed before them, so the
            // nodes exist for as long as the tree does.
            BehaviorTreeModule tree;
            InOwner([&] {
                tree.SetBehaviorTree(*root);
                tree.InitNodes(mInfo);
            });
            // Throws away whatever was logged before the first evaluation, so that logs[0]
            // describes that evaluation alone.
            TakeLog();
            for (size_t e = 0; e < c.results.size(); ++e) {
                SCOPED_TRACE(e);
                AIBehaviorStatus_e result = AIBEHAVIORSTATUS_FAILURE;
                InOwner([&] { result = tree.RunTree(&mInfo); });
                EXPECT_EQ(static_cast<uint32_t>(result), c.results[e]);
                // Taking the log also empties it, so each comparison covers one evaluation.
                EXPECT_EQ(TakeLog(), c.logs[e]);
            }
            // Whatever happened, nothing stays set up after a finished tree.
            if (c.results.empty() || c.results.back() == R)
                continue;
            // Reached only when the last result was success or failure. After a running result a
            // child may rightly still be set up, so those cases skip the check.
            for (const auto& leaf : leaves)
                EXPECT_FALSE(leaf->IsSetup()) << leaf->mName;
        }
    }
};

// Every child is evaluated, and the composite finishes only when they all return the same finished
// status in one evaluation. Finished children are torn down straight away and start afresh next
// time.
TEST_F(CompositeTest, ParallelAllAgree)
{
    // In the mixed case a gives S and b gives F, so the result is running. At the next evaluation
    // b's script has moved on to S, both agree and the composite succeeds. A leaf thus keeps its
    // place in its script across teardown and set-up.
    const std::vector<Case> cases = {
        {"both succeed", {{S}, {S}}, {S}, {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"both fail", {{F}, {F}}, {F}, {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"one succeeds, one fails: running, both run again",
         {{S}, {F, S}},
         {R, S},
         {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"},
          {"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"running child stays set up",
         {{R, S}, {S}},
         {R, S},
         {{"a setup", "a run", "b setup", "b run", "b teardown"},
          {"a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"no children succeed", {}, {S}, {{}}},
    };
    RunCases(cases, [] { return std::make_unique<BehaviorParallel>(BehaviorParallel::TYPE_ALL_AGREE); });
}

// The first child to finish, in child order, settles the result. Children after it are not run in
// that evaluation, and those still running are torn down.
TEST_F(CompositeTest, ParallelFirstDecides)
{
    // In the second case a is running when b succeeds. The log shows b torn down first, as a
    // finished child, and then a, because the composite has ended.
    const std::vector<Case> cases = {
        {"first fails: all torn down, later not run", {{F}, {R}}, {F}, {{"a setup", "a run", "a teardown"}}},
        {"second finishes first",
         {{R}, {S}},
         {S},
         {{"a setup", "a run", "b setup", "b run", "b teardown", "a teardown"}}},
        {"all running", {{R}, {R}}, {R, R}, {{"a setup", "a run", "b setup", "b run"}, {"a run", "b run"}}},
    };
    RunCases(cases, [] { return std::make_unique<BehaviorParallel>(BehaviorParallel::TYPE_FIRST_DECIDES); });
}

// Children are tried in order until one does not fail. A running child does not stop the ones
// above it from being tried again, but nothing below it is tried while it is current.
TEST_F(CompositeTest, PrioritySelector)
{
    // Two failures must be told apart. When a higher child fails its retry, the running lower
    // child simply carries on. When the current child itself fails, the selector fails at once and
    // leaves the children below it for a later evaluation. In the interrupting case a starts first
    // and only then is b torn down, without another run.
    const std::vector<Case> cases = {
        {"first succeeds", {{S}, {S}}, {S}, {{"a setup", "a run", "a teardown"}}},
        {"falls to the second", {{F}, {R}}, {R}, {{"a setup", "a run", "a teardown", "b setup", "b run"}}},
        {"all fail", {{F}, {F}}, {F}, {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"current child fails: the selector fails though a lower child could run",
         {{R, F}, {R}},
         {R, F},
         {{"a setup", "a run"}, {"a run", "a teardown"}}},
        {"a higher child that starts interrupts the running lower one",
         {{F, R}, {R}},
         {R, R, R},
         {{"a setup", "a run", "a teardown", "b setup", "b run"}, {"a setup", "a run", "b teardown"}, {"a run"}}},
        {"higher children are retried at every evaluation",
         {{F}, {R}},
         {R, R},
         {{"a setup", "a run", "a teardown", "b setup", "b run"}, {"a setup", "a run", "a teardown", "b run"}}},
    };
    RunCases(cases, [] { return std::make_unique<BehaviorPrioritySelector>(); });
}

// Once a child is running, later evaluations go straight to it until it finishes; the children
// above it are not tried again.
TEST_F(CompositeTest, PrioritySelectorWithMemory)
{
    // In the first case a would return S on its second run, but b is remembered, so a does not
    // appear in the second and third logs. The last case shows that the memory is cleared on
    // completion: a is tried again and now succeeds.
    const std::vector<Case> cases = {
        {"keeps its chosen child though a higher one would now succeed",
         {{F, S}, {R, R, S}},
         {R, R, S},
         {{"a setup", "a run", "a teardown", "b setup", "b run"}, {"b run"}, {"b run", "b teardown"}}},
        {"the chosen child failing fails the selector",
         {{F}, {R, F}},
         {R, F},
         {{"a setup", "a run", "a teardown", "b setup", "b run"}, {"b run", "b teardown"}}},
        {"after completing it starts from the first child",
         {{F, S}, {S}},
         {S, S},
         {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}, {"a setup", "a run", "a teardown"}}},
    };
    RunCases(cases, [] { return std::make_unique<BehaviorPrioritySelectorWithMemory>(); });
}

// Children run in order, and a success moves on to the next child within the same evaluation. A
// running child is remembered and resumed; a failure ends the sequence.
TEST_F(CompositeTest, Sequence)
{
    // In the first case evaluation 1 stops at b, which is running. Evaluation 2 resumes b without
    // touching a, b succeeds, and c is set up, run and torn down before the sequence reports
    // success.
    const std::vector<Case> cases = {
        {"resumes at the running second child without re-running the first",
         {{S}, {R, S}, {S}},
         {R, S},
         {{"a setup", "a run", "a teardown", "b setup", "b run"},
          {"b run", "b teardown", "c setup", "c run", "c teardown"}}},
        {"a failing child fails it",
         {{S}, {F}, {S}},
         {F},
         {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"starts again from the first after completing",
         {{S}, {S}},
         {S, S},
         {{"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"},
          {"a setup", "a run", "a teardown", "b setup", "b run", "b teardown"}}},
        {"no children succeed", {}, {S}, {{}}},
    };
    RunCases(cases, [] { return std::make_unique<BehaviorSequenceSelector>(); });
}

} // namespace

} // namespace CompositeTest_cpp
