/*
 * Checks how an enemy's block and counter leaves answer messages and what they change on the
 * enemy. A test lists its leaves, has the rig build an enemy at a distance, fetches the module by
 * its enum value and then sends it messages or asks it directly. Leaf order matters: with a melee
 * leaf in front, the block gives no data and the counter refuses to start. Both modules write to
 * the same combat bank, clearing the hits received and adding to the blocks. A counter goes
 * through start, choose and complete, and completing before choosing hands nothing over.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/BlockAttack.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/CounterAttack.h"

#include <gtest/gtest.h>

#include "AttackLeafRig.h"
#include "Gamelogic/BaseVantor/Helper/CombatHelperData.h"

namespace BlockCounterAttackTest_cpp {

namespace {

constexpr uint32_t kBlockLeafType = 0x877D9733;
constexpr uint32_t kCounterLeafType = 0x706B065E;
constexpr uint32_t kMeleeLeafType = 0x345607DB;
constexpr uint32_t kBlockDataName = 0xB10D;
constexpr uint32_t kCounterListName = 0xC0DE;
constexpr uint32_t kBlockCue = 0xB18;
// The words of each counter entry's two records.
constexpr uint32_t kStartWords[] = {0x5A, 0x5B};
// Row i belongs to counter entry i. Both tables have two rows, so CounterList must not be asked
// for more than two entries.
constexpr uint32_t kCompletionWords[][3] = {{0xC1, 0xC2, 0xC3}, {0xD1, 0xD2, 0xD3}};

class BlockCounterAttackTest : public AttackLeafRig {
protected:
    void SetUp() override
    {
        AttackLeafRig::SetUp();
        AddResource(kBlockDataName, {Block(kPlainType, {0, 0})});
        // The leaf carries no cue of its own. GetBlockAnim finds this one because the list files
        // it under the block kind in the animation slot.
        mSlotBlocks[EnemyParamsHelper::SLOT_ANIMATIONS] = {AnimListBlock({{kBlockCue, BlockAttack::kAnimKindBlock}})};
    }

    static Bytes BlockLeaf(uint32_t blockData = kBlockDataName) { return Block(kBlockLeafType, {0, blockData}); }
    static Bytes CounterLeaf(uint32_t noStrike = 0) { return Block(kCounterLeafType, {0, kCounterListName, noStrike}); }

    // A counter list of the entries: each names a start record (a record
    // of one word) and a completion record (three words) after the list.
    // An entry whose start reference is bad points past the block.
    static Bytes CounterList(uint32_t entries, bool badStart = false)
    {
        romwriter::ArgsRecordWriter w(kPlainType);
        w.U16(0).U16(static_cast<uint16_t>(entries));
        if (entries == 0)
            return w.Build();
        // Offsets here are counted from the offset field itself, so the value is the target's
        // position minus the field's own position.
        w.PatchU16(CounterAttack::kListEntries, static_cast<uint16_t>(w.Pos() - CounterAttack::kListEntries));
        // The records come after the whole entry table, so the offset positions are kept here and
        // filled in once the records' places are known.
        std::vector<uint32_t> links;
        for (uint32_t i = 0; i < entries; ++i) {
            w.U32(CounterAttack::kEntryMinSize).U32(kPlainType).U32(1);
            links.push_back(w.Pos());
            // The first half is the offset to the start record and the third, 4 bytes on, the
            // offset to the completion record; the other two stay 0.
            w.U16(0).U16(0).U16(0).U16(0);
        }
        for (uint32_t i = 0; i < entries; ++i) {
            // 65520 bytes on is far past a block of this size, so the start record can't be
            // resolved while the completion record stays valid.
            w.PatchU16(links[i], static_cast<uint16_t>(badStart ? 0xFFF0 : w.Pos() - links[i]));
            w.U32(16).U32(kPlainType).U32(1).U32(kStartWords[i]);
            // The completion record has no header: its offset leads straight to the first of three
            // words.
            w.PatchU16(links[i] + 4, static_cast<uint16_t>(w.Pos() - (links[i] + 4)));
            for (uint32_t word : kCompletionWords[i])
                w.U32(word);
        }
        return w.Build();
    }

    const ParamDescBlocks::CombatBlockDataArgs* AskBlockData(BlockAttack& block)
    {
        const ParamDescBlocks::CombatBlockDataArgs* out = nullptr;
        AsEnemy(mpObject, [&](FixtureEnemy&) { block.GetBlockData(&out); });
        return out;
    }
};

TEST_F(BlockCounterAttackTest, TheBlockLeafGetsItsBlockAnimationAndAnswersWithItsBlockingData)
{
    SetLeaves({BlockLeaf()});
    ReadyEnemy(2.0f);
    auto* block = Module<BlockAttack>(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetBlockAnim(), kBlockCue);
    EXPECT_EQ(AskBlockData(*block), First(kBlockDataName));

    // The hero's combat record is filled through the same question.
    CombatHelperData record;
    AsEnemy(mpObject, [&](FixtureEnemy& e) { e.FillRequestedCombatData(record, false); });
    EXPECT_EQ(record.mpBlockingList, First(kBlockDataName));

    // Switched on, the block plays its animation on the combat cue.
    Fight();
    EXPECT_EQ(mpEnemy->mCombat.GetCurrentAttack(), block);
    ASSERT_FALSE(mPlays.empty());
    EXPECT_EQ(mPlays.back().muiCue, kBlockCue);
    EXPECT_EQ(mPlays.back().muiFlags, AnimCueParams::kNotifyEnd);
    EXPECT_EQ(mPlays.back().mfTransitionTime, 0.3f);
}

// Whatever stops the block leaves the answer empty.
TEST_F(BlockCounterAttackTest, NoBlockDataWhenTheEnemyMustNotBlock)
{
    // The first row is the one that blocks. The others each change one condition against it, so a
    // failing name points at its cause.
    const struct {
        const char* name;
        bool otherTarget;
        bool webbed;
        bool meleeFirst;
        uint32_t blockData;
        bool answered;
    } cases[] = {
        {"blocking", false, false, false, kBlockDataName, true},
        {"no blocking data named", false, false, false, kNone, false},
        {"blocking data missing", false, false, false, 0xB10E, false},
        {"hero attacks another", true, false, false, kBlockDataName, false},
        {"webbed at the torso", false, true, false, kBlockDataName, false},
        {"tree prefers the melee", false, false, true, kBlockDataName, false},
    };
    for (const auto& c : cases) {
        if (c.meleeFirst)
            SetLeaves({Block(kMeleeLeafType, {0, kNone, kNone, kNone}), BlockLeaf(c.blockData)});
        else
            SetLeaves({BlockLeaf(c.blockData)});
        ReadyEnemy(2.0f);
        auto* block = Module<BlockAttack>(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK);
        ASSERT_NE(block, nullptr) << c.name;
        if (c.otherTarget)
            mhAttacked = Hero();
        GOGameObj* web = Built("web");
        // The level set below equals this threshold, 1.0 against 1.0, so the row with a web sits
        // exactly on the limit and must already count as webbed.
        mpEnemy->mWebStun.mfTorsoThreshold = 1.0f;
        if (c.webbed) {
            mpEnemy->mWebStun.mhWebObject = web->GetHandle();
            mpEnemy->mWebStun.mfWebLevel = 1.0f;
        }
        // Set in all rows, so a missing answer comes from the row's condition and not from an
        // enemy that wasn't blocking.
        mpEnemy->mbBlocking = 1;
        EXPECT_EQ(AskBlockData(*block) != nullptr, c.answered) << c.name;
        mpEnemy->mWebStun.mhWebObject = kNoGameObjHandle;
    }
}

TEST_F(BlockCounterAttackTest, ABlockAndACounterBothCountAsABlock)
{
    SetLeaves({CounterLeaf(), BlockLeaf()});
    ReadyEnemy(2.0f);
    auto* block = Module<BlockAttack>(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK);
    auto* counter = Module<CounterAttack>(Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK);
    ASSERT_NE(block, nullptr);
    ASSERT_NE(counter, nullptr);
    EnemyCombatKnowledgeBank& bank = mpEnemy->mCombatBank;
    bank.miConsecutiveHitReceive = 3;
    EXPECT_EQ(Any(*block, BlockAttack::kMsgBlocked, nullptr), 1u);
    EXPECT_EQ(bank.miConsecutiveHitReceive, 0);
    EXPECT_EQ(bank.miConsecutiveBlock, 1);
    uint8_t blocking = 0;
    Any(*block, BlockAttack::kMsgIsBlocking, &blocking);
    EXPECT_EQ(blocking, 1);

    bank.miConsecutiveHitReceive = 2;
    EXPECT_EQ(Any(*counter, CounterAttack::kMsgStart, nullptr), 1u);
    EXPECT_TRUE(counter->IsArmed());
    EXPECT_EQ(bank.miConsecutiveHitReceive, 0);
    // One from the block and one from the counter, which doesn't start the run of blocks over.
    EXPECT_EQ(bank.miConsecutiveBlock, 2);
    EXPECT_EQ(mpEnemy->mbBlocking, 0);
    EXPECT_EQ(HeroGot(CounterAttack::kMsgForceBlockedAttack), 1u);

    // The counter has just cleared mbBlocking, so a new block raises it before the block-over
    // message is tried. The local byte still holds 1 and must be overwritten with 0.
    Any(*block, BlockAttack::kMsgBlocked, nullptr);
    Any(*block, BlockAttack::kMsgBlockOver, nullptr);
    Any(*block, BlockAttack::kMsgIsBlocking, &blocking);
    EXPECT_EQ(blocking, 0);
}

TEST_F(BlockCounterAttackTest, ACounterHandsOverItsStartAndCompletionRecords)
{
    AddResource(kCounterListName, {CounterList(2)});
    SetLeaves({CounterLeaf()});
    ReadyEnemy(2.0f);
    auto* counter = Module<CounterAttack>(Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK);
    ASSERT_NE(counter, nullptr);
    const void* record = nullptr;
    // Not armed: nothing to choose or complete.
    EXPECT_EQ(Any(*counter, CounterAttack::kMsgChoose, &record), 0u);
    EXPECT_EQ(Any(*counter, CounterAttack::kMsgComplete, &record), 0u);
    ASSERT_EQ(Any(*counter, CounterAttack::kMsgStart, nullptr), 1u);

    // Completed before a choice: answered, still armed, nothing handed over.
    EXPECT_EQ(Any(*counter, CounterAttack::kMsgComplete, &record), 1u);
    EXPECT_TRUE(counter->IsArmed());
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(mpEnemy->mCombatBank.mbCounterComplete, 0);

    EXPECT_EQ(Any(*counter, CounterAttack::kMsgChoose, &record), 1u);
    // Either entry may be chosen, so the test takes the index that came back and compares against
    // that row in both tables.
    const uint32_t chosen = counter->GetChosenCounter();
    ASSERT_LT(chosen, 2u);
    ASSERT_NE(record, nullptr);
    // The record opens with three header words, 12 bytes, so its one payload word is read at
    // offset 12.
    EXPECT_EQ(static_cast<const BaseArgs*>(record)->ReadField<uint32_t>(12, 0), kStartWords[chosen]);

    // Cleared so that the start record from the choice can't pass for the completion record.
    record = nullptr;
    EXPECT_EQ(Any(*counter, CounterAttack::kMsgComplete, &record), 1u);
    ASSERT_NE(record, nullptr);
    uint32_t words[3];
    std::memcpy(words, record, sizeof(words));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(words[i], kCompletionWords[chosen][i]) << i;
    EXPECT_FALSE(counter->IsArmed());
    EXPECT_EQ(counter->GetChosenCounter(), CounterAttack::kNoCounter);
    EXPECT_EQ(mpEnemy->mCombatBank.mbCounterComplete, 1);
    EXPECT_TRUE(mpEnemy->mCombat.GetBrain().IsBehaviorCompleted());
}

// An empty list, or records outside the list, hand nothing over.
TEST_F(BlockCounterAttackTest, AnEmptyOrBrokenCounterListAnswersNothing)
{
    const struct {
        const char* name;
        uint32_t entries;
        bool badStart;
    } cases[] = {{"empty", 0, false}, {"start record outside the list", 1, true}};
    for (const auto& c : cases) {
        // The enemy of the previous row goes first, because the list it was built with is about to
        // be replaced under the same name.
        DropEnemy();
        AddResource(kCounterListName, {CounterList(c.entries, c.badStart)});
        SetLeaves({CounterLeaf()});
        ReadyEnemy(2.0f);
        auto* counter = Module<CounterAttack>(Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK);
        ASSERT_NE(counter, nullptr) << c.name;
        ASSERT_EQ(Any(*counter, CounterAttack::kMsgStart, nullptr), 1u) << c.name;
        const void* record = nullptr;
        // An armed counter answers 1 even when it finds no record, so a caller has to look at the
        // pointer and not at the return value.
        EXPECT_EQ(Any(*counter, CounterAttack::kMsgChoose, &record), 1u) << c.name;
        EXPECT_EQ(record, nullptr) << c.name;
    }
}

TEST_F(BlockCounterAttackTest, ATreePreferringAnotherModuleRefusesTheCounter)
{
    SetLeaves({Block(kMeleeLeafType, {0, kNone, kNone, kNone}), CounterLeaf()});
    ReadyEnemy(2.0f);
    auto* counter = Module<CounterAttack>(Enums::ENEMYCOMBATMODULE_COUNTER_ATTACK);
    ASSERT_NE(counter, nullptr);
    // A refused start must leave the bank alone: the 2 has to survive, where an accepted one would
    // make it 0.
    mpEnemy->mCombatBank.miConsecutiveHitReceive = 2;
    EXPECT_EQ(Any(*counter, CounterAttack::kMsgStart, nullptr), 0u);
    EXPECT_FALSE(counter->IsArmed());
    EXPECT_EQ(mpEnemy->mCombatBank.miConsecutiveHitReceive, 2);
    EXPECT_EQ(HeroGot(CounterAttack::kMsgForceBlockedAttack), 0u);
}

} // namespace

} // namespace BlockCounterAttackTest_cpp
