/*
 * Exercises nodes that wrap a child and decide by its result, or by elapsed time, whether it runs
 * and what the parent sees. Time is the clock stored in the AI bank, which RunAt overwrites before
 * each evaluation, so a test picks exact instants and never waits. A node is built, given its
 * child, planted as the root and then evaluated. The tests without an AI bank empty mInfo before
 * planting.
 */
#include <gtest/gtest.h>

#include "BTFixture.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/DurationDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/TimerDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/UntilFailDecorator.h"
#include "Gamelogic/Main/Math/RandGen.h"

namespace DecoratorTest_cpp {

namespace {

using Log = std::vector<std::string>;

constexpr uint32_t S = AIBEHAVIORSTATUS_SUCCESS;
constexpr uint32_t R = AIBEHAVIORSTATUS_RUNNING;
constexpr uint32_t F = AIBEHAVIORSTATUS_FAILURE;

class DecoratorTest : public BTFixture {
protected:
    // Evaluates the tree at each AI clock time; the results.
    std::vector<uint32_t> RunAt(const std::vector<float>& clocks)
    {
        std::vector<uint32_t> results;
        for (float clock : clocks) {
            // Sets the clock directly, without a sensor, so the gaps between evaluations can have
            // any length.
            mAIBank.mfClock = clock;
            results.push_back(RunOnce());
        }
        return results;
    }

    void WithoutAIBank()
    {
        // The empty initialiser makes every entry null, so no bank of any type can be found.
        BaseKnowledgeBank* none[BehaviorTreeModuleUpdateInfo::kOwnerBankCount] = {};
        mInfo.Fill(none);
    }
};

// A child's success becomes running, and the child is set up again at the next evaluation. A
// running child is kept, so the third and fourth evaluations share one set-up. Only the failure
// ends the decorator, as a failure.
TEST_F(DecoratorTest, UntilFailRestartsASucceedingChildAtEveryEvaluation)
{
    UntilFailDecorator root;
    ScriptedLeaf child("c", {S, S, R, F}, mLog);
    root.AddChild(child);
    Plant(root);
    EXPECT_EQ(RunAt({0, 0, 0, 0}), (std::vector<uint32_t>{R, R, R, F}));
    EXPECT_EQ(TakeLog(), (Log{"c setup", "c run", "c teardown", "c setup", "c run", "c teardown", "c setup", "c run",
                              "c run", "c teardown"}));
}

TEST_F(DecoratorTest, DurationWaitsOrBoundsItsChildOnTheAIClock)
{
    struct Case {
        const char* name;
        std::vector<uint32_t> child; // empty: no child
        std::vector<float> clocks;
        std::vector<uint32_t> results;
    };
    // The limit has to be exceeded, not just reached. Set up at 10, the wait is still running at
    // 12.0 and succeeds at 12.1. In the last case the child finishes at 0 and the node is set up
    // again at 5, so 6 is still inside the period and 7.5 is past it.
    const Case cases[] = {
        {"plain wait of 2 s from set-up", {}, {10.0f, 11.0f, 12.0f, 12.1f}, {R, R, R, S}},
        {"running child ended by time", {R}, {0.0f, 2.0f, 2.5f}, {R, R, S}},
        {"child result before the time", {R, F}, {0.0f, 1.0f}, {R, F}},
        {"each set-up starts a new period", {S, R}, {0.0f, 5.0f, 6.0f, 7.5f}, {S, R, R, S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Equal bounds leave nothing to chance: the drawn duration is exactly 2.
        DurationDecorator root(2.0f, 2.0f);
        EXPECT_FLOAT_EQ(root.GetDuration(), 2.0f);
        // The leaf always exists so that the check at the end can ask for its state. A case
        // without a child gets a dummy script and the leaf is not added.
        ScriptedLeaf child("c", c.child.empty() ? std::vector<uint32_t>{S} : c.child, mLog);
        if (!c.child.empty())
            root.AddChild(child);
        Plant(root);
        EXPECT_EQ(RunAt(c.clocks), c.results);
        EXPECT_FALSE(child.IsSetup() && c.results.back() != R);
    }
}

TEST_F(DecoratorTest, DurationIsDrawnOnceFromTheSharedGenerator)
{
    MathUtil::smRandGen.SetSeed(1234);
    RandGen copy(1234);
    // The factor 2.0f is the width of the range, 3 - 1, added on top of the lower bound 1.
    const float expected = 1.0f + static_cast<float>(copy.Rand()) * 2.0f * 3.0518499e-5f;
    DurationDecorator node(1.0f, 3.0f);
    EXPECT_FLOAT_EQ(node.GetDuration(), expected);
    // Equal states show that exactly one number was drawn; another draw would have moved the
    // shared generator past the copy.
    EXPECT_EQ(MathUtil::smRandGen.GetState(), copy.GetState());
}

TEST_F(DecoratorTest, DurationWithoutAnAIBankFails)
{
    DurationDecorator root(1.0f, 1.0f);
    WithoutAIBank();
    Plant(root);
    EXPECT_EQ(RunOnce(), AIBEHAVIORSTATUS_FAILURE);
}

TEST_F(DecoratorTest, TimerCooldowns)
{
    struct Case {
        const char* name;
        bool armedAfterReset;
        Enums::BTTimerResetType_e type;
        std::vector<uint32_t> child;
        std::vector<float> clocks;
        std::vector<uint32_t> results;
        // A refusal and a failing child both report failure, so the number of child runs is what
        // tells them apart.
        size_t childRuns;
    };
    const auto kOnSuccess = Enums::BTTIMERRESETTYPE_SUCCESS;
    const auto kOnFailure = Enums::BTTIMERRESETTYPE_FAILURE;
    const auto kEither = Enums::BTTIMERRESETTYPE_EITHER;
    // The period must be exceeded here too: armed at 0, the timer refuses at 5 and lets the child
    // run at 5.1. With type 2 the success at 5.5 arms it again, so 6 is refused and 10.6 passes. A
    // timer armed from the start counts from its first evaluation: from 2, it refuses at 7 and
    // runs at 7.1.
    const Case cases[] = {
        {"refuses for 5 s after a success", false, kOnSuccess, {S}, {0, 1, 5, 5.1f, 6}, {S, F, F, S, F}, 2},
        {"a failure does not re-arm type 0", false, kOnSuccess, {F}, {0, 1, 2}, {F, F, F}, 3},
        {"type 1 re-arms after a failure", false, kOnFailure, {F, S}, {0, 1, 5.5f, 6}, {F, F, S, S}, 3},
        {"type 2 re-arms after either", false, kEither, {F, S}, {0, 5.5f, 6, 10.6f}, {F, S, F, S}, 3},
        {"armed after a reset: waits before the first run", true, kOnSuccess, {S}, {2, 7, 7.1f}, {F, F, S}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TimerDecorator root(5.0f, c.armedAfterReset, c.type, false);
        ScriptedLeaf child("c", c.child, mLog);
        root.AddChild(child);
        Plant(root);
        EXPECT_EQ(RunAt(c.clocks), c.results);
        size_t runs = 0;
        for (const std::string& line : TakeLog())
            runs += line == "c run";
        EXPECT_EQ(runs, c.childRuns);
    }
}

TEST_F(DecoratorTest, TimerRestartsWhenInterruptedAndResetRestoresTheArmedState)
{
    // The last argument makes an interruption arm the timer, although its reset type covers only
    // success and this child never succeeds.
    TimerDecorator root(5.0f, false, Enums::BTTIMERRESETTYPE_SUCCESS, true);
    ScriptedLeaf child("c", {R}, mLog);
    root.AddChild(child);
    Plant(root);
    EXPECT_EQ(RunAt({0}), std::vector<uint32_t>{R});
    // Abandoned while running: re-armed.
    BaseBehaviorNodeUpdateInfo info{&mTree, &mInfo, 0};
    mAIBank.mfClock = 1.0f;
    // Tearing the node down with its child still running starts the period at clock 1. Hence 2 is
    // refused, and at 6.1 the 5 seconds are over.
    root.Teardown(&info);
    EXPECT_TRUE(root.IsArmed());
    EXPECT_EQ(RunAt({2, 6.1f}), (std::vector<uint32_t>{F, R}));
    // A tree reset restores "not armed".
    InOwner([&] { mTree.Reset(&mInfo); });
    // The child was running when the tree was reset, yet the timer is not armed: the state given
    // to the constructor wins over the interruption rule. The child can therefore run again at
    // 6.2.
    EXPECT_FALSE(root.IsArmed());
    EXPECT_EQ(RunAt({6.2f}), std::vector<uint32_t>{R});
}

TEST_F(DecoratorTest, AnArmedTimerWithoutAnAIBankFailsAndDoesNotRearm)
{
    TimerDecorator armed(5.0f, true, Enums::BTTIMERRESETTYPE_EITHER, false);
    ScriptedLeaf child("c", {S}, mLog);
    armed.AddChild(child);
    WithoutAIBank();
    Plant(armed);
    EXPECT_EQ(RunOnce(), AIBEHAVIORSTATUS_FAILURE);
    // The log is empty because the timer failed before its child was even set up.
    EXPECT_TRUE(TakeLog().empty());

    TimerDecorator idle(5.0f, false, Enums::BTTIMERRESETTYPE_EITHER, false);
    ScriptedLeaf second("d", {S}, mLog);
    idle.AddChild(second);
    Plant(idle);
    // A timer that is not armed needs no clock to let its child run. Its type asks for arming
    // after either result, but with no clock to start from it stays unarmed.
    EXPECT_EQ(RunOnce(), AIBEHAVIORSTATUS_SUCCESS);
    EXPECT_FALSE(idle.IsArmed());
}

} // namespace

} // namespace DecoratorTest_cpp
