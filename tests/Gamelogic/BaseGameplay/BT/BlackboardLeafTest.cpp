/*
 * Evaluates single tree nodes that compare or write knowledge bank values, send a message, or wait
 * for a completion flag. A test builds a node, makes it the root of a tree, evaluates it, and
 * checks the returned status together with the bank's variables, the child's log or the messages
 * collected in mReceived. The bank exposes its own members by hashed name, so a test sets a member
 * directly and the node sees the new value at its next evaluation. SetUp has to put the banks into
 * mInfo before a node is run, because a node finds its bank by type through that info.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "BTFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/BoolSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/ExecuteAndWaitForCompletedBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/FloatSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/IntegerSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/SendMessageBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/BoolConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/FloatConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/IntegerConditionBehavior.h"

namespace BlackboardLeafTest_cpp {

namespace {

using namespace Enums;

constexpr uint32_t S = AIBEHAVIORSTATUS_SUCCESS;
constexpr uint32_t R = AIBEHAVIORSTATUS_RUNNING;
constexpr uint32_t F = AIBEHAVIORSTATUS_FAILURE;
constexpr auto kEnemyBank = KNOWLEDGEBANKTYPE_ENEMY;

// Properties are looked up by this hash, so the name passed when exposing and the name given to a
// node must be spelled identically.
uint32_t Id(const char* name)
{
    return BUCRCGenerate(name);
}

// An enemy bank with one int and one float.
class TestBank : public BaseKnowledgeBank {
public:
    // Exposing hands over the address of each member, not a copy: assigning miCount in a test
    // changes what nodes read, and a setter node changes miCount itself.
    TestBank() : BaseKnowledgeBank(KNOWLEDGEBANKTYPE_ENEMY)
    {
        ExposeProperty(Id("iCount"), {KNOWLEDGEBANKPROPERTYTYPE_INT, &miCount});
        ExposeProperty(Id("fRange"), {KNOWLEDGEBANKPROPERTYTYPE_FLOAT, &mfRange});
    }
    int miCount = 0;
    float mfRange = 0.0f;
};

class BlackboardLeafTest : public BTFixture {
protected:
    void SetUp() override
    {
        BTFixture::SetUp();
        // One slot stays null. The banks given here have the AI and enemy types, so a node asking
        // for another type finds nothing, which the "missing bank" cases rely on.
        BaseKnowledgeBank* banks[BehaviorTreeModuleUpdateInfo::kOwnerBankCount] = {&mAIBank, &mBank, nullptr};
        mInfo.Fill(banks);
    }

    // Makes the node the root and evaluates it once. To evaluate the same tree again call RunOnce
    // alone, which keeps a running child set up between the evaluations.
    uint32_t Run(BTBaseNode& node)
    {
        Plant(node);
        return RunOnce();
    }

    TestBank mBank;
};

TEST_F(BlackboardLeafTest, Conditions)
{
    // The count and range are loaded into the bank before the evaluation. The factory delays
    // building the node until its own case runs.
    struct Case {
        const char* name;
        int count;
        float range;
        std::function<BTBaseNode*()> make;
        uint32_t result;
    };
    std::vector<std::unique_ptr<BTBaseNode>> nodes;
    // Takes ownership and returns the raw pointer. The vector may move its unique_ptrs as it
    // grows, but the nodes stay where they are, so the pointer remains valid until the test ends.
    auto keep = [&](BTBaseNode* node) {
        nodes.emplace_back(node);
        return node;
    };
    const uint32_t count = Id("iCount");
    const uint32_t range = Id("fRange");
    // Two kinds of absence behave differently. A property that is unknown, or has another type,
    // reads as 0 and is still compared: the float 2.0 read as an int equals 0 and succeeds. An
    // absent bank fails the node without a comparison. A condition value outside the enum also
    // fails, even when the count 3 equals the operand 3.
    const Case cases[] = {
        {"int == passes", 3, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_EQUAL, count, 3)); }, S},
        {"int == fails", 4, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_EQUAL, count, 3)); }, F},
        {"int >", 4, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_GREATER, count, 3)); }, S},
        {"int > equal", 3, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_GREATER, count, 3)); }, F},
        {"int >=", 3, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_GREATEREQUAL, count, 3)); }, S},
        {"int <", 2, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_LESS, count, 3)); }, S},
        {"int <=", 4, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_LESSEQUAL, count, 3)); }, F},
        {"int unknown condition", 3, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, static_cast<BTNumberCondition_e>(5), count, 3)); },
         F},
        {"float == passes", 0, 2.5f,
         [&] { return keep(new FloatConditionBehavior(kEnemyBank, BTNUMBERCONDITION_EQUAL, range, 2.5f)); }, S},
        {"float == fails", 0, 2.4f,
         [&] { return keep(new FloatConditionBehavior(kEnemyBank, BTNUMBERCONDITION_EQUAL, range, 2.5f)); }, F},
        {"float <", 0, 2.4f,
         [&] { return keep(new FloatConditionBehavior(kEnemyBank, BTNUMBERCONDITION_LESS, range, 2.5f)); }, S},
        {"float read as int is missing (0)", 0, 2.0f,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_EQUAL, range, 0)); }, S},
        {"bool ==", 1, 0, [&] { return keep(new BoolConditionBehavior(kEnemyBank, BTBOOLCONDITION_EQUAL, count, 1)); },
         S},
        {"bool !=", 1, 0,
         [&] { return keep(new BoolConditionBehavior(kEnemyBank, BTBOOLCONDITION_DIFFERENT, count, 1)); }, F},
        {"bool unknown condition", 1, 0,
         [&] { return keep(new BoolConditionBehavior(kEnemyBank, static_cast<BTBoolCondition_e>(2), count, 1)); }, F},
        {"missing bank", 3, 0,
         [&] {
             // The count is 3 here and would match, so the expected failure can only come from the
             // bank that is not there.
             return keep(new IntegerConditionBehavior(KNOWLEDGEBANKTYPE_PROTOBOSS, BTNUMBERCONDITION_EQUAL, count, 3));
         },
         F},
        {"missing property reads 0", 0, 0,
         [&] { return keep(new IntegerConditionBehavior(kEnemyBank, BTNUMBERCONDITION_EQUAL, Id("iNone"), 0)); }, S},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBank.miCount = c.count;
        mBank.mfRange = c.range;
        EXPECT_EQ(Run(*c.make()), c.result);
    }
}

// The condition is tested again at every evaluation, before the child. With a count of 1 the test
// 1 > 0 holds and the child's status is passed on; with 0 it fails.
TEST_F(BlackboardLeafTest, AConditionGuardsItsChildAndTearsItDownWhenItFails)
{
    IntegerConditionBehavior guard(kEnemyBank, BTNUMBERCONDITION_GREATER, Id("iCount"), 0);
    // A script shorter than the number of runs repeats its last entry, so this child reports
    // running both times.
    ScriptedLeaf child("c", {R}, mLog);
    guard.AddChild(child);
    mBank.miCount = 1;
    EXPECT_EQ(Run(guard), R);
    EXPECT_EQ(RunOnce(), R);
    mBank.miCount = 0;
    // The child is torn down without another run, which is why the log holds two "c run" lines for
    // three evaluations.
    EXPECT_EQ(RunOnce(), F);
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"c setup", "c run", "c run", "c teardown"}));
}

TEST_F(BlackboardLeafTest, SettersWriteAndDropTheOwnersBehaviour)
{
    // The last two fields are the bank's values expected afterwards. Each case starts from 5 and
    // 0.0, so these numbers in a row mean the variable was left alone.
    struct Case {
        const char* name;
        std::function<BTBaseNode*()> make;
        uint32_t result;
        int count;
        float range;
    };
    std::vector<std::unique_ptr<BTBaseNode>> nodes;
    auto keep = [&](BTBaseNode* node) {
        nodes.emplace_back(node);
        return node;
    };
    const uint32_t count = Id("iCount");
    const uint32_t range = Id("fRange");
    // A write with the wrong type is swallowed by the bank, yet the node still succeeds and sends
    // its drop message: the count stays 5 and the result is success. An absent bank gives failure
    // and no message. The bool setter stores 1 for 1 but 0 for 7, so it does not treat every
    // nonzero value as true.
    const Case cases[] = {
        {"int", [&] { return keep(new IntegerSetterBehavior(kEnemyBank, count, -4)); }, S, -4, 0.0f},
        {"float", [&] { return keep(new FloatSetterBehavior(kEnemyBank, range, 1.5f)); }, S, 5, 1.5f},
        {"bool 1", [&] { return keep(new BoolSetterBehavior(kEnemyBank, count, 1)); }, S, 1, 0.0f},
        {"bool built with 7 writes 0", [&] { return keep(new BoolSetterBehavior(kEnemyBank, count, 7)); }, S, 0, 0.0f},
        {"float into an int is dropped", [&] { return keep(new FloatSetterBehavior(kEnemyBank, count, 9.0f)); }, S, 5,
         0.0f},
        {"missing bank", [&] { return keep(new IntegerSetterBehavior(KNOWLEDGEBANKTYPE_PROTOBOSS, count, 3)); }, F, 5,
         0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBank.miCount = 5;
        mBank.mfRange = 0.0f;
        mReceived.clear();
        // A tree local to the case lets the payload check below tell this module apart from the
        // fixture's own tree.
        BehaviorTreeModule tree;
        BTBaseNode* node = c.make();
        uint32_t result = F;
        InOwner([&] {
            tree.SetBehaviorTree(*node);
            tree.InitNodes(mInfo);
            result = tree.RunTree(&mInfo);
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(mBank.miCount, c.count);
        EXPECT_FLOAT_EQ(mBank.mfRange, c.range);
        // The setter's own message, then none from RunTree.
        const size_t drops = c.result == S ? 1u : 0u;
        // A fatal assertion, because mReceived[0] is read next and must exist.
        ASSERT_EQ(mReceived.size(), drops);
        if (drops != 0) {
            EXPECT_EQ(mReceived[0].id, BehaviorTreeModule::kMsgDropBehavior);
            // The message carries the address of the module itself, by which an owner can tell
            // which of its trees wants the behaviour dropped.
            EXPECT_EQ(mReceived[0].payload, &tree);
        }
    }
}

// The flag mbHasPayload decides what is sent, not the payload's value. The second node is given
// &mBank but leaves the flag at its default, and the owner receives null.
TEST_F(BlackboardLeafTest, SendMessageSendsItsPayloadOrNone)
{
    SendMessageBehavior<unsigned int> with;
    with.muiMessageId = 0x5E4D;
    with.mhTarget = mpOwner->GetHandle();
    with.mPayload = 0xABCD;
    with.mbHasPayload = true;
    SendMessageBehavior<void*> without;
    without.muiMessageId = 0x5E4E;
    without.mhTarget = mpOwner->GetHandle();
    without.mPayload = &mBank;
    EXPECT_EQ(Run(with), S);
    EXPECT_EQ(Run(without), S);
    ASSERT_EQ(mReceived.size(), 2u);
    EXPECT_EQ(mReceived[0].id, 0x5E4Du);
    ASSERT_NE(mReceived[0].payload, nullptr);
    // The receiver gets a pointer to the value, not the value. It is read here after Run has
    // returned, so the storage behind it has to outlive the send.
    EXPECT_EQ(*static_cast<const unsigned int*>(mReceived[0].payload), 0xABCDu);
    EXPECT_EQ(mReceived[1].id, 0x5E4Eu);
    EXPECT_EQ(mReceived[1].payload, nullptr);
}

TEST_F(BlackboardLeafTest, ExecuteAndWaitRunsUntilTheBehaviourIsCompleted)
{
    ExecuteAndWaitForCompletedBehavior root(FakeModule(0), 0xFFFF);
    Plant(root);
    // Leaves a completion from earlier behaviour pending. The node must clear it when it starts,
    // otherwise it would take the old flag for its own and finish at once.
    mTree.SetBehaviorCompleted(true);
    Update(0.1f);
    ASSERT_EQ(mReceived.size(), 1u);
    EXPECT_EQ(mReceived[0].id, BehaviorTreeModule::kMsgUpdateBehavior);
    EXPECT_EQ(mReceived[0].data.mpModule, FakeModule(0));
    EXPECT_EQ(mReceived[0].data.muiValue, 0xFFFFu);
    EXPECT_FALSE(mTree.IsBehaviorCompleted());
    // With the flag cleared the node goes on waiting and stays set up.
    Update(0.1f);
    EXPECT_TRUE(root.IsSetup());
    mTree.SetBehaviorCompleted(true);
    Update(0.1f);
    // The update that sees the flag also tears the node down.
    EXPECT_FALSE(root.IsSetup());
    // Still the one message from the start: waiting does not repeat it, and a completed behaviour
    // is not followed by a drop message.
    EXPECT_EQ(mReceived.size(), 1u);
}

} // namespace

} // namespace BlackboardLeafTest_cpp
