/*
 * Checks how EnemyParamsHelper fills its numbered slots from an enemy's root resource and the
 * resources the root refers to. A test shapes the package through the rig's members, calls
 * AddEnemyPackage to build it, runs InitParams on the root name and compares slot pointers with
 * the blocks they should point at. The members must be set before AddEnemyPackage, since that call
 * turns them into resources.
 */
#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"

#include <gtest/gtest.h>

#include "../EnemyRig.h"

namespace EnemyParamsHelperTest_cpp {

namespace {

using P = EnemyParamsHelper;

class EnemyParamsHelperTest : public EnemyRig {};

TEST_F(EnemyParamsHelperTest, TheFixturePackageFillsEveryRequiredSlotWithItsOwnBlock)
{
    AddEnemyPackage();
    EnemyParamsHelper params;
    ASSERT_TRUE(params.InitParams(kRootName));
    EXPECT_TRUE(params.HasAllRequiredParams());
    EXPECT_EQ(params.Get(P::SLOT_ROOT), First(kRootName));
    for (uint32_t slot = 1; slot < P::SLOT_REQUIRED_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(params.Get(slot), First(SlotName(slot)));
    }
    // The plain package has no typed extras and no optional reference, so the slots past the
    // required ones stay null while InitParams still succeeds.
    for (uint32_t slot = P::SLOT_REQUIRED_COUNT; slot < P::SLOT_COUNT; ++slot)
        EXPECT_EQ(params.Get(slot), nullptr) << slot;
}

TEST_F(EnemyParamsHelperTest, AnyMissingRequiredBlockFails)
{
    // Each required block missing in turn, and a root whose last reference is -1.
    for (uint32_t slot = 0; slot < P::SLOT_REQUIRED_COUNT; ++slot) {
        SCOPED_TRACE(slot);
        // Building the package again restores the block removed in the previous pass, so one
        // resource is missing at a time.
        AddEnemyPackage();
        RemoveResource(slot == 0 ? kRootName : SlotName(slot));
        EnemyParamsHelper params;
        EXPECT_FALSE(params.InitParams(kRootName));
        EXPECT_FALSE(params.HasAllRequiredParams());
    }
    mRootReferences[4] = kNone;
    AddEnemyPackage();
    EnemyParamsHelper params;
    EXPECT_FALSE(params.InitParams(kRootName));
    // A root name of -1 must fail as well, even on a helper that has already failed once.
    EXPECT_FALSE(params.InitParams(kNone));
}

TEST_F(EnemyParamsHelperTest, TypedBlocksFillTheirSlotsAndTheLaterOfOneTypeWins)
{
    const Bytes difficultyA = Block(P::kTypeDifficulty, {1});
    const Bytes difficultyB = Block(P::kTypeDifficulty, {2});
    // The root's own block has index 0, so these extras are blocks 1 to 4. The two difficulty
    // blocks are 1 and 3, and slot DIFFICULTY must end up at 3.
    mRootExtras = {difficultyA, Block(P::kTypeCombatMove, {3}), difficultyB, Block(P::kTypeVoiceLines, {4})};
    mReferencesExtras = {Block(P::kTypeMiniBossEvade, {5}), Block(P::kTypeWebbedEffectBoss, {6}),
                         // A root-resource type in the references resource is not looked for.
                         Block(P::kTypeModelVariations, {7})};
    mOptionalReference = SlotName(17);
    AddResource(SlotName(17), {Block(kPlainType, {17})});
    AddEnemyPackage();

    EnemyParamsHelper params;
    ASSERT_TRUE(params.InitParams(kRootName));
    EXPECT_EQ(params.Get(P::SLOT_DIFFICULTY), BlockOf(kRootName, 3));
    EXPECT_EQ(params.Get(P::SLOT_COMBAT_MOVE), BlockOf(kRootName, 2));
    EXPECT_EQ(params.Get(P::SLOT_VOICE_LINES), BlockOf(kRootName, 4));
    const uint32_t references = SlotName(P::SLOT_REFERENCES);
    EXPECT_EQ(params.Get(P::SLOT_MINIBOSS_EVADE), BlockOf(references, 1));
    EXPECT_EQ(params.Get(P::SLOT_WEBBED_EFFECT_BOSS), BlockOf(references, 2));
    EXPECT_EQ(params.Get(P::SLOT_MODEL_VARIATIONS), nullptr);
    EXPECT_EQ(params.Get(P::SLOT_OPTIONAL_REFERENCE), First(SlotName(17)));
    EXPECT_EQ(params.Get(P::SLOT_NEVER_FILLED), nullptr);
}

TEST_F(EnemyParamsHelperTest, ActionBlocksTakeWhicheverTypeComesFirstAndNavigationSkipsItsFirstBlock)
{
    // Slots 13 and 28 exclude each other: the first typed block decides which one is filled. Two
    // blocks of type A give index 0, so here the earlier one wins and block 0 counts.
    const struct {
        std::vector<uint32_t> types; // blocks of the actions resource
        int slot13;                  // index filling slot 13, -1 none
        int slot28;
    } cases[] = {
        {{kPlainType, P::kTypeActionsA, P::kTypeActionsB}, 1, -1},
        {{kPlainType, P::kTypeActionsB, P::kTypeActionsA}, -1, 1},
        {{P::kTypeActionsA, P::kTypeActionsA}, 0, -1},
        {{kPlainType}, -1, -1},
    };
    for (const auto& c : cases) {
        std::vector<Bytes> blocks;
        for (uint32_t type : c.types)
            blocks.push_back(Block(type, {0}));
        mSlotBlocks[P::SLOT_ACTIONS] = blocks;
        // The navigation resource's first block is never taken as the typed one.
        mSlotBlocks[P::SLOT_NAVIGATION] = {Block(P::kTypeNavigation, {0}), Block(kPlainType, {0}),
                                           Block(P::kTypeNavigation, {1}), Block(P::kTypeNavigation, {2})};
        AddEnemyPackage();
        EnemyParamsHelper params;
        ASSERT_TRUE(params.InitParams(kRootName));
        const uint32_t actions = SlotName(P::SLOT_ACTIONS);
        EXPECT_EQ(params.Get(P::SLOT_ACTIONS_TYPED_A), c.slot13 < 0 ? nullptr : BlockOf(actions, c.slot13));
        EXPECT_EQ(params.Get(P::SLOT_ACTIONS_TYPED_B), c.slot28 < 0 ? nullptr : BlockOf(actions, c.slot28));
        // Blocks 0, 2 and 3 have the navigation type. Block 0 is skipped and the first match after
        // it wins, which gives index 2.
        EXPECT_EQ(params.Get(P::SLOT_NAVIGATION_TYPED), BlockOf(SlotName(P::SLOT_NAVIGATION), 2));
    }
}

} // namespace

} // namespace EnemyParamsHelperTest_cpp
