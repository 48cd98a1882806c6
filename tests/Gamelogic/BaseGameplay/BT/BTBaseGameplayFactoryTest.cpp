/*
 * Tests the factory that turns an array of parameter-tree nodes into a behaviour tree laid out in
 * one allocated block. A test writes parameter blocks and nodes into the fixture, and Create
 * reaches them through two resource callbacks that the fixture replaces. The outcome is checked by
 * the byte offsets of the nodes in the block and by running the tree against a knowledge bank
 * whose values the test sets. The resource API pointer is global, so SetUp swaps it and TearDown
 * puts it back. A built tree must be freed exactly once, by the test or by TearDown.
 */
#include "Gamelogic/BaseGameplay/BT/BTBaseGameplayFactory.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <deque>

#include "BTFixture.h"
#include "BaseUtils/BUCRC.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseGameplay/BT/Behavior/FloatSetterBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/BoolConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/FloatConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Condition/IntegerConditionBehavior.h"
#include "Gamelogic/BaseGameplay/BT/Modifier/TimerDecorator.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorPrioritySelector.h"
#include "Gamelogic/BaseGameplay/BT/Selector/BehaviorSequenceSelector.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace BTBaseGameplayFactoryTest_cpp {

namespace {

using namespace Enums;
using Factory = BTBaseGameplayFactory;

constexpr uint32_t kTreeId = 0x7EE;
constexpr uint32_t kUnknownType = 0x12345678;

uint32_t Id(const char* name)
{
    return BUCRCGenerate(name);
}

// Parameter words carry floats as raw bit patterns; a numeric conversion would turn 2.5f into 2.
uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

// An enemy bank with an int and a float.
class TreeBank : public BaseKnowledgeBank {
public:
    TreeBank() : BaseKnowledgeBank(KNOWLEDGEBANKTYPE_ENEMY)
    {
        // The bank holds pointers to its own members, so a test can assign miVal or mfVal directly
        // and the next evaluation sees the new value.
        ExposeProperty(Id("iVal"), {KNOWLEDGEBANKPROPERTYTYPE_INT, &miVal});
        ExposeProperty(Id("fVal"), {KNOWLEDGEBANKPROPERTYTYPE_FLOAT, &mfVal});
    }
    int miVal = 0;
    float mfVal = 0.0f;
};

class BTBaseGameplayFactoryTest : public BTFixture {
protected:
    // The resource callbacks capture nothing, so they find the running test through this pointer.
    // It is set only between SetUp and TearDown.
    static BTBaseGameplayFactoryTest*& Current()
    {
        static BTBaseGameplayFactoryTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        BTFixture::SetUp();
        Current() = this;
        mpSaved = gpAPIResource;
        mResource = *gpAPIResource;
        // An empty node array counts as a missing resource. On success the crc itself serves as
        // the handle, which GetParamTree ignores.
        mResource.FindResourceFromCRC = [](CMResourceTypes_e type, uint32_t crc) -> ResourceHandle {
            return type == CM_RESOURCE_PARAM_TREE && crc == kTreeId && !Current()->mNodes.empty() ? crc
                                                                                                  : kNoResourceHandle;
        };
        mResource.GetParamTree = [](ResourceHandle) -> const void* { return Current()->mNodes.data(); };
        gpAPIResource = &mResource;
        BaseKnowledgeBank* banks[BehaviorTreeModuleUpdateInfo::kOwnerBankCount] = {&mAIBank, &mBank, nullptr};
        // The base SetUp filled the info with the AI bank alone; filling it again adds the enemy
        // bank that the parameter blocks name.
        mInfo.Fill(banks);
    }

    void TearDown() override
    {
        // Covers tests that leave their tree in place, also when an ASSERT ends them early. A test
        // that frees its own tree must clear mpRoot, or the tree would be freed twice.
        if (mpRoot != nullptr)
            Factory::FreeTree(mpRoot);
        gpAPIResource = mpSaved;
        Current() = nullptr;
        BTFixture::TearDown();
    }

    // A parameter block: header, fields, then the property name (field 12
    // links to it) when given.
    const BaseArgs* Block(uint32_t type, std::vector<uint32_t> fields, const char* name = nullptr)
    {
        std::vector<uint32_t> words = {0, type, 1};
        words.insert(words.end(), fields.begin(), fields.end());
        if (name != nullptr) {
            const uint32_t nameAt = static_cast<uint32_t>(words.size() * 4);
            // The link counts from kField0, not from the start of the block. It overwrites the
            // first field, so a named block needs at least one; callers pass 0 there to reserve
            // it.
            words[3] = nameAt - Factory::kField0;
            // Rounds up to whole words with room for the terminating zero: 4 characters give (4 +
            // 4) / 4 = 2 words, 3 characters give 1.
            std::vector<uint32_t> text((std::strlen(name) + 4) / 4, 0);
            std::memcpy(text.data(), name, std::strlen(name));
            words.insert(words.end(), text.begin(), text.end());
        }
        // The size is final only once the name is appended: 3 header words, 4 fields and 2 words
        // for "iVal" make 36 bytes.
        words[0] = static_cast<uint32_t>(words.size() * 4);
        // A deque keeps its elements in place when it grows at the end, so pointers to earlier
        // blocks stay valid for the whole test.
        mBlocks.push_back(std::move(words));
        return reinterpret_cast<const BaseArgs*>(mBlocks.back().data());
    }

    // Node i of the array: its block and its children (consecutive nodes).
    void Node(size_t i, const BaseArgs* block, uint32_t childCount = 0, size_t firstChild = 0)
    {
        // Growing the vector can move the nodes while mpFirstChild keeps the old address. Trees
        // whose child links are followed therefore get their full size before the first call.
        if (mNodes.size() <= i)
            mNodes.resize(i + 1, RZParamTreeNode{});
        mNodes[i].mpParams = block;
        mNodes[i].muiChildCount = childCount;
        mNodes[i].mpFirstChild = childCount != 0 ? &mNodes[firstChild] : nullptr;
    }

    // Puts the comparison at byte 20 and the reference at byte 24, after the name link and the
    // bank type.
    const BaseArgs* IntCondition(const char* name, uint32_t condition, int32_t reference)
    {
        return Block(Factory::kTypeIntegerCondition,
                     {0, KNOWLEDGEBANKTYPE_ENEMY, condition, static_cast<uint32_t>(reference)}, name);
    }

    // Overwrites mpRoot without freeing what it held, so a test that builds trees in a loop frees
    // each one before the next call.
    BTBaseNode* Create()
    {
        Factory factory;
        mpRoot = factory.CreateTree(kTreeId);
        return mpRoot;
    }

    // Uses a new module per call, so no queue or timing carries over from an earlier evaluation.
    // The result starts as failure and is replaced by what RunTree returns.
    uint32_t Evaluate(BTBaseNode& root)
    {
        BehaviorTreeModule tree;
        uint32_t result = AIBEHAVIORSTATUS_FAILURE;
        InOwner([&] {
            tree.SetBehaviorTree(root);
            tree.InitNodes(mInfo);
            result = tree.RunTree(&mInfo);
        });
        return result;
    }

    static uint8_t* At(BTBaseNode* node) { return reinterpret_cast<uint8_t*>(node); }

    APIResource mResource{};
    APIResource* mpSaved = nullptr;
    std::deque<std::vector<uint32_t>> mBlocks;
    std::vector<RZParamTreeNode> mNodes;
    BTBaseNode* mpRoot = nullptr;
    TreeBank mBank;
};

TEST_F(BTBaseGameplayFactoryTest, SelectorWithTwoConditionsIsOneBlockInPreOrder)
{
    mNodes.resize(3);
    Node(0, Block(Factory::kTypePrioritySelector, {}), 2, 1);
    Node(1, IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 1));
    Node(2, IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 2));
    Factory factory;
    const uint32_t selector = Factory::AlignedSize(sizeof(BehaviorPrioritySelector));
    const uint32_t condition = Factory::AlignedSize(sizeof(IntegerConditionBehavior));
    EXPECT_EQ(factory.CalculateTreeSize(&mNodes[0]), selector + 2 * condition);

    BTBaseNode* root = Create();
    ASSERT_NE(root, nullptr);
    // The allocation header sits directly before the root and records the size asked for, which
    // must match the calculated size with nothing added per node.
    EXPECT_EQ(reinterpret_cast<const AllocUtil::Header*>(At(root) - AllocUtil::kuiHeaderSize)->muiSize,
              selector + 2 * condition);
    BTBaseNode* first = root->GetFirstChild();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(At(first), At(root) + selector);
    EXPECT_EQ(At(first->GetNextSibling()), At(root) + selector + condition);
    EXPECT_EQ(first->GetNextSibling()->GetNextSibling(), nullptr);
    EXPECT_EQ(first->GetFirstChild(), nullptr);

    // Built from the blocks: the second condition passes on 2.
    struct Case {
        int value;
        uint32_t result;
    };
    // With iVal 1 the first condition passes, with 2 the selector falls through to the second, and
    // with 3 neither matches.
    for (const Case& c :
         {Case{1, AIBEHAVIORSTATUS_SUCCESS}, Case{2, AIBEHAVIORSTATUS_SUCCESS}, Case{3, AIBEHAVIORSTATUS_FAILURE}}) {
        mBank.miVal = c.value;
        EXPECT_EQ(Evaluate(*root), c.result) << c.value;
    }
}

TEST_F(BTBaseGameplayFactoryTest, DeeperTreesKeepEachNodeBeforeItsSubtree)
{
    // sequence [ timer [ bool condition ], float setter ]
    mNodes.resize(4);
    Node(0, Block(Factory::kTypeSequence, {}), 2, 1);
    // The timer's child is node 3, behind the setter in the array, because siblings must be
    // consecutive there. The 1 at byte 16 leaves the timer unarmed, so the child runs at once.
    Node(1, Block(Factory::kTypeTimer, {0, 1, 0, Bits(5.0f)}), 1, 3);
    Node(2, Block(Factory::kTypeFloatSetter, {0, KNOWLEDGEBANKTYPE_ENEMY, Bits(2.5f)}, "fVal"));
    Node(3, Block(Factory::kTypeBoolCondition, {0, KNOWLEDGEBANKTYPE_ENEMY, 1, BTBOOLCONDITION_EQUAL}, "iVal"));
    BTBaseNode* root = Create();
    ASSERT_NE(root, nullptr);
    const uint32_t sequence = Factory::AlignedSize(sizeof(BehaviorSequenceSelector));
    const uint32_t timer = Factory::AlignedSize(sizeof(TimerDecorator));
    const uint32_t condition = Factory::AlignedSize(sizeof(BoolConditionBehavior));
    BTBaseNode* timerNode = root->GetFirstChild();
    EXPECT_EQ(At(timerNode), At(root) + sequence);
    EXPECT_EQ(At(timerNode->GetFirstChild()), At(root) + sequence + timer);
    // In memory the setter follows the whole timer subtree, so the bool condition lies between the
    // two siblings, unlike in the array.
    EXPECT_EQ(At(timerNode->GetNextSibling()), At(root) + sequence + timer + condition);

    mBank.miVal = 1;
    EXPECT_EQ(Evaluate(*root), AIBEHAVIORSTATUS_SUCCESS);
    // The setter is the second child of the sequence, so 2.5 arrives only if the timer and its
    // condition succeeded first.
    EXPECT_FLOAT_EQ(mBank.mfVal, 2.5f);
}

TEST_F(BTBaseGameplayFactoryTest, TimerArmedByAZeroAtByte16)
{
    struct Case {
        uint32_t notArmed;
        std::vector<uint32_t> results; // at clocks 0, 4, 6
    };
    const uint32_t S = AIBEHAVIORSTATUS_SUCCESS;
    const uint32_t F = AIBEHAVIORSTATUS_FAILURE;
    // Armed, the timer blocks at 0 and 4 and opens at 6, past its 5. Unarmed, it lets the child
    // succeed at 0, which starts the wait, so 4 is blocked and 6 passes again.
    for (const Case& c : {Case{0, {F, F, S}}, Case{1, {S, F, S}}}) {
        SCOPED_TRACE(c.notArmed);
        mNodes.clear();
        mNodes.resize(2);
        Node(0, Block(Factory::kTypeTimer, {BTTIMERRESETTYPE_SUCCESS, c.notArmed, 0, Bits(5.0f)}), 1, 1);
        // iVal stays 0 in this test, so the child would succeed at each clock and any failure
        // comes from the timer.
        Node(1, IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 0));
        BTBaseNode* root = Create();
        ASSERT_NE(root, nullptr);
        BehaviorTreeModule tree;
        std::vector<uint32_t> results;
        InOwner([&] {
            tree.SetBehaviorTree(*root);
            tree.InitNodes(mInfo);
            tree.Reset(&mInfo);
            // The same module and nodes serve all three clocks, since the timer's state has to
            // survive from one run to the next.
            for (float clock : {0.0f, 4.0f, 6.0f}) {
                mAIBank.mfClock = clock;
                results.push_back(tree.RunTree(&mInfo));
            }
        });
        EXPECT_EQ(results, c.results);
        Factory::FreeTree(root);
        mpRoot = nullptr;
    }
}

TEST_F(BTBaseGameplayFactoryTest, IntegerAndFloatConditionsReadBytes20And24InOppositeRoles)
{
    // Byte 20 = 1, byte 24 = 4: the integer condition is iVal >= 4, the
    // float condition fVal == the float with bits 1.
    struct Case {
        uint32_t type;
        int iVal;
        float fVal;
        uint32_t result;
    };
    const Case cases[] = {
        {Factory::kTypeIntegerCondition, 4, 0.0f, AIBEHAVIORSTATUS_SUCCESS},
        {Factory::kTypeIntegerCondition, 3, 0.0f, AIBEHAVIORSTATUS_FAILURE},
        {Factory::kTypeFloatCondition, 0, std::bit_cast<float>(1u), AIBEHAVIORSTATUS_SUCCESS},
        {Factory::kTypeFloatCondition, 0, 4.0f, AIBEHAVIORSTATUS_FAILURE},
    };
    // For the float rows the word 1 is the reference, as bits, and 4 is the comparison. So the
    // float with bits 1 passes and 4.0f fails.
    for (const Case& c : cases) {
        mNodes.clear();
        const char* name = c.type == Factory::kTypeIntegerCondition ? "iVal" : "fVal";
        Node(0, Block(c.type, {0, KNOWLEDGEBANKTYPE_ENEMY, 1, 4}, name));
        mBank.miVal = c.iVal;
        mBank.mfVal = c.fVal;
        BTBaseNode* root = Create();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(Evaluate(*root), c.result) << c.type << " " << c.iVal << " " << c.fVal;
        Factory::FreeTree(root);
        mpRoot = nullptr;
    }
}

TEST_F(BTBaseGameplayFactoryTest, NodesThatCannotBeBuiltAreSkippedWithTheirSubtree)
{
    // selector [ unknown [ condition ], no block, bad name, condition ]
    mNodes.resize(6);
    Node(0, Block(Factory::kTypePrioritySelector, {}), 4, 1);
    Node(1, Block(kUnknownType, {}), 1, 5);
    Node(2, nullptr);
    const BaseArgs* badName = IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 0);
    // Points the name link far beyond the end of the 36-byte block, so no name can be read from
    // it.
    const_cast<uint32_t*>(reinterpret_cast<const uint32_t*>(badName))[3] = 0x400;
    Node(3, badName);
    Node(4, IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 7));
    Node(5, IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 9));
    Factory factory;
    const uint32_t selector = Factory::AlignedSize(sizeof(BehaviorPrioritySelector));
    const uint32_t condition = Factory::AlignedSize(sizeof(IntegerConditionBehavior));
    // The size calculation must skip the same nodes as the build: of the five nodes below the
    // selector only node 4 counts.
    EXPECT_EQ(factory.CalculateTreeSize(&mNodes[0]), selector + condition);
    BTBaseNode* root = Create();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(root->GetFirstChild(), nullptr);
    EXPECT_EQ(At(root->GetFirstChild()), At(root) + selector);
    EXPECT_EQ(root->GetFirstChild()->GetNextSibling(), nullptr);
    mBank.miVal = 7;
    EXPECT_EQ(Evaluate(*root), AIBEHAVIORSTATUS_SUCCESS);
    mBank.miVal = 9;
    // Node 5 would accept 9, so this failure shows that it was dropped together with its unknown
    // parent.
    EXPECT_EQ(Evaluate(*root), AIBEHAVIORSTATUS_FAILURE);
}

TEST_F(BTBaseGameplayFactoryTest, NoTreeWithoutResourceOrBuildableRoot)
{
    // No nodes have been added yet, so the lookup finds no resource.
    EXPECT_EQ(Create(), nullptr);
    Node(0, Block(kUnknownType, {}), 1, 1);
    Node(1, IntCondition("iVal", BTNUMBERCONDITION_EQUAL, 0));
    // The child could be built, but it is not promoted when the root has an unknown type.
    EXPECT_EQ(Create(), nullptr);
    Factory factory;
    // The nodes exist now, but the lookup answers to kTreeId alone.
    EXPECT_EQ(factory.CreateTree(kTreeId + 1), nullptr);
}

} // namespace

} // namespace BTBaseGameplayFactoryTest_cpp
