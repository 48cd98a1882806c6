/*
 * Checks the mission rules of VigilanteMission against argument records built in memory and a save
 * slot held by the fixture. A test fills a Mission, Build lays it out as the bytes a
 * VNVMissionArgs is read from, and the call under test reads those bytes and reads or changes
 * mSave. Outcomes that hang on chance are pinned by calling NextDraw right before ExecuteMission,
 * because both use the one global generator. The fixture saves that generator's state and restores
 * it afterwards.
 */
#include "Gamelogic/VNVigilante/Control/VigilanteMission.h"

#include <gtest/gtest.h>

#include "Gamelogic/Common/Manager/SaveGame/SaveGameRecords.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "VigilanteRecord.h"

namespace VigilanteMissionTest_cpp {

namespace {

// Bytes of a record's fixed part. VigilanteRecord writes fields without growing the buffer, so a
// size must reach past the highest field offset used with it.
constexpr uint32_t kMissionSize = 60;
constexpr uint32_t kStyleSize = 40;
// The largest 15-bit draw; it scales to a chance value r of exactly 1.
constexpr uint32_t kDrawMax = 32767;

struct Style {
    uint32_t neededKind = 0;
    uint32_t neededCount = 0;
    float successBonus = 0.0f;
    float lootBonus = 0.0f;
};

struct Mission {
    int32_t difficulty = 10;
    int32_t cost = 3;
    uint32_t lootKind = 0;
    float lootChance = 0.0f;
    // With id 0 even a first run reports no completion, as the plain results of the loot table
    // show.
    uint32_t id = 0;
    Style style;
};

class VigilanteMissionTest : public ::testing::Test {
protected:
    void SetUp() override { mSavedSeed = MathUtil::smRandGen.GetState(); }
    void TearDown() override { MathUtil::smRandGen.SetSeed(mSavedSeed); }

    // The reference points into mWords, so it lasts until the next Build replaces them. The record
    // has a single style, which is why the tests pass style index 0.
    const VNVMissionArgs& Build(const Mission& m)
    {
        VigilanteRecord style(kStyleSize);
        style.U32(VNVMissionChoiceArgs::kNeededKindOffset, m.style.neededKind)
            .U32(VNVMissionChoiceArgs::kNeededCountOffset, m.style.neededCount)
            .F32(VNVMissionChoiceArgs::kSuccessBonusOffset, m.style.successBonus)
            .F32(VNVMissionChoiceArgs::kLootBonusOffset, m.style.lootBonus);
        VigilanteRecord mission(kMissionSize);
        mission.I32(VNVMissionArgs::kDifficultyOffset, m.difficulty)
            .I32(VNVMissionArgs::kAPCostOffset, m.cost)
            .U32(VNVMissionArgs::kLootKindOffset, m.lootKind)
            .F32(VNVMissionArgs::kLootChanceOffset, m.lootChance)
            .U32(VNVMissionArgs::kIdOffset, m.id)
            .Records(VNVMissionArgs::kStylesOffset, {style});
        mWords = mission.Words();
        return *reinterpret_cast<const VNVMissionArgs*>(mWords.data());
    }

    static void NextDraw(uint32_t draw) { MathUtil::smRandGen.SetSeed(SeedForDraw(draw)); }

    // Mission ids are bit numbers: id 78 sets bit 6 of byte 9. Id 0 stays clear.
    static void CompleteUpTo(VigilanteSaveData& save, uint32_t last)
    {
        for (uint32_t id = 1; id <= last; ++id)
            save.maMissions[id / 8] |= static_cast<uint8_t>(1u << (id % 8));
    }

    std::vector<uint32_t> mWords;
    VigilanteSaveData mSave;
    uint32_t mSavedSeed = 0;
};

TEST_F(VigilanteMissionTest, SeedGivesTheChosenDraw)
{
    for (uint32_t draw : {0u, 1u, 16384u, kDrawMax}) {
        NextDraw(draw);
        EXPECT_EQ(MathUtil::smRandGen.Rand(), draw);
    }
}

// The rate is level / (level + difficulty) plus the style's bonus, held between 0 and 1: 30 / (30
// + 10) = 0.75, and 0.5 + 0.7 = 1.2 gives 1.
TEST_F(VigilanteMissionTest, SuccessRateTable)
{
    struct Case {
        uint8_t level;
        int32_t difficulty;
        float bonus;
        float rate;
    };
    const Case cases[] = {
        {10, 10, 0.0f, 0.5f},
        {10, 10, 0.7f, 1.0f},
        {10, 10, -0.6f, 0.0f},
        {30, 10, 0.0f, 0.75f},
        {10, 10, 0.25f, 0.75f},
        // Level and difficulty cancelling out give no base chance instead of dividing by zero.
        {5, -5, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Mission m;
        m.difficulty = c.difficulty;
        m.style.successBonus = c.bonus;
        mSave.muiLevel = c.level;
        EXPECT_FLOAT_EQ(VigilanteMission::GetMissionSuccessRate(Build(m), 0, mSave), c.rate)
            << int{c.level} << " " << c.difficulty << " " << c.bonus;
    }
}

// The reduction comes off the cost and the result is held between 1 and 1000, so 5 - 9 = -4 costs
// 1.
TEST_F(VigilanteMissionTest, APCostIsReducedAndClamped)
{
    struct Case {
        int32_t cost;
        int reduction;
        int32_t expected;
    };
    for (const Case& c : {Case{5, 0, 5}, Case{5, 2, 3}, Case{5, 9, 1}, Case{5000, 0, 1000}, Case{-4, 0, 1}}) {
        Mission m;
        m.cost = c.cost;
        EXPECT_EQ(VigilanteMission::GetAPCost(Build(m), c.reduction), c.expected) << c.cost << " " << c.reduction;
    }
    Mission m;
    m.cost = 4;
    mSave.muiActionPoints = 4;
    EXPECT_TRUE(VigilanteMission::IsEnoughAP(Build(m), mSave, 0));
    mSave.muiActionPoints = 3;
    EXPECT_FALSE(VigilanteMission::IsEnoughAP(Build(m), mSave, 0));
    EXPECT_TRUE(VigilanteMission::IsEnoughAP(Build(m), mSave, 1));
}

// The style wants three of kind 2, counted in muiLoot[1], and two are there. Draw 0 is the lowest
// and the most favourable, so the refusal cannot come from chance.
TEST_F(VigilanteMissionTest, MissingLootSpendsNothing)
{
    Mission m;
    m.style = {2, 3};
    mSave.muiLoot[1] = 2;
    mSave.muiActionPoints = 10;
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0),
              VigilanteMission::RESULT_MISSING_LOOT);
    EXPECT_EQ(mSave.muiLoot[1], 2);
    EXPECT_EQ(mSave.muiActionPoints, 10);
}

// Loot goes from 5 to 2 in all three cases, even on a failure or a free mission. Free spares just
// the action points, which otherwise drop from 10 to 7.
TEST_F(VigilanteMissionTest, SpendingOnFailureAndFreeMissions)
{
    struct Case {
        bool free;
        uint32_t draw;
        uint32_t result;
        uint16_t ap;
    };
    // Level 10 against difficulty 10: rate 0.5; the highest draw fails.
    for (const Case& c : {Case{false, kDrawMax, VigilanteMission::RESULT_FAILURE, 7},
                          Case{true, kDrawMax, VigilanteMission::RESULT_FAILURE, 10},
                          Case{true, 0, VigilanteMission::RESULT_SUCCESS, 10}}) {
        Mission m;
        m.style = {2, 3};
        mSave.muiLevel = 10;
        mSave.muiLoot[1] = 5;
        mSave.muiActionPoints = 10;
        NextDraw(c.draw);
        EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, c.free, 0.0f, 0), c.result);
        EXPECT_EQ(mSave.muiLoot[1], 2);
        EXPECT_EQ(mSave.muiActionPoints, c.ap);
    }
}

// ExecuteMission is called here without asking IsEnoughAP first, so a cost of 8 meets 5 points and
// must stop at 0.
TEST_F(VigilanteMissionTest, APNeverGoesBelowZero)
{
    Mission m;
    m.cost = 8;
    mSave.muiActionPoints = 5;
    NextDraw(0);
    VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0);
    EXPECT_EQ(mSave.muiActionPoints, 0);
}

// Kind 4 is counted in muiLoot[3]. Chance and style bonus add up: 0.2 + 0.5 = 0.7, and draw 16384
// gives r of about 0.5, so the count goes from 4 to 5.
TEST_F(VigilanteMissionTest, LootDrawsTable)
{
    struct Case {
        float chance;
        float bonus;
        uint32_t draw;
        uint8_t held;
        uint32_t result;
        uint8_t after;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0, 0, VigilanteMission::RESULT_SUCCESS, 0},
        {1.0f, 0.0f, 32766, 0, VigilanteMission::RESULT_LOOT, 1},
        // r exactly 1 is not below a chance of 1.
        {1.0f, 0.0f, kDrawMax, 0, VigilanteMission::RESULT_SUCCESS, 0},
        {0.2f, 0.5f, 16384, 4, VigilanteMission::RESULT_LOOT, 5},
        {1.0f, 0.0f, 0, 99, VigilanteMission::RESULT_LOOT, 99},
        // A count above 99 (a daily bonus's) is not wrapped by a mission.
        {1.0f, 0.0f, 0, 255, VigilanteMission::RESULT_LOOT, 255},
    };
    for (const Case& c : cases) {
        Mission m;
        // Level / (level + 0) is 1, which takes failure out of the table.
        m.difficulty = 0;
        m.lootKind = 4;
        m.lootChance = c.chance;
        m.style.lootBonus = c.bonus;
        mSave.muiLoot[3] = c.held;
        NextDraw(c.draw);
        EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0), c.result)
            << c.chance << " " << c.draw;
        EXPECT_EQ(mSave.muiLoot[3], c.after) << c.chance << " " << c.draw;
    }
}

TEST_F(VigilanteMissionTest, RewardKindBeyondSixGivesNoLoot)
{
    Mission m;
    m.difficulty = 0;
    m.lootKind = 7;
    m.lootChance = 1.0f;
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0), VigilanteMission::RESULT_SUCCESS);
    for (uint8_t count : mSave.muiLoot)
        EXPECT_EQ(count, 0);
}

// Id 79 with 1 to 78 already done completes the game. Running it again is a plain success, since
// its bit is set by then.
TEST_F(VigilanteMissionTest, CompletionResults)
{
    Mission m;
    m.difficulty = 0;
    m.id = 79;
    CompleteUpTo(mSave, 78);
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0),
              VigilanteMission::RESULT_GAME_COMPLETE);
    EXPECT_TRUE(VigilanteMission::IsCompleted(mSave, 79));
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0), VigilanteMission::RESULT_SUCCESS);

    m.lootKind = 1;
    m.lootChance = 1.0f;
    m.id = 40;
    VigilanteSaveData fresh;
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, fresh, false, 0.0f, 0),
              VigilanteMission::RESULT_LOOT_FIRST_COMPLETION);
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, fresh, false, 0.0f, 0), VigilanteMission::RESULT_LOOT);
    // Clearing bit 7 of byte 9 makes 79 the one outstanding mission again, this time with a loot
    // chance of 1.
    mSave.maMissions[79 / 8] &= static_cast<uint8_t>(~(1u << (79 % 8)));
    m.id = 79;
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0),
              VigilanteMission::RESULT_GAME_COMPLETE_LOOT);
}

TEST_F(VigilanteMissionTest, IdsFrom128AreUntracked)
{
    Mission m;
    m.difficulty = 0;
    m.id = 130;
    // Id 130 would be bit 2 of byte 16, past the 128 tracked ids; comparing with this copy shows
    // that no bit was set.
    const VigilanteSaveData before = mSave;
    NextDraw(0);
    EXPECT_EQ(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0), VigilanteMission::RESULT_SUCCESS);
    EXPECT_EQ(std::memcmp(mSave.maMissions, before.maMissions, sizeof(before.maMissions)), 0);
    EXPECT_FALSE(VigilanteMission::IsCompleted(mSave, 130));
}

// No loot is given to the slot, so a need that counted would be refused. Which other result comes
// out is left open.
TEST_F(VigilanteMissionTest, StyleNeedingAKindBeyondSixNeedsNothing)
{
    Mission m;
    m.style = {9, 3};
    NextDraw(0);
    EXPECT_NE(VigilanteMission::ExecuteMission(Build(m), 0, mSave, false, 0.0f, 0),
              VigilanteMission::RESULT_MISSING_LOOT);
}

} // namespace

} // namespace VigilanteMissionTest_cpp
