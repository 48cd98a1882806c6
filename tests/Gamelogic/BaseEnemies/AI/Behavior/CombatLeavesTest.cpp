/*
 * Runs the combat leaves of the behaviour tree against an enemy and checks their status, the
 * enemy's state flags and the messages that reach the combat table. The attack and in-combat
 * leaves act on whether the bank's target is the hero and report only a change, so repeated runs
 * add no messages. The in-combat leaf also takes a combat slot, which the out-of-combat leaf gives
 * back. The tests set the target, run the leaf, then drain the trace.
 */
#include <gtest/gtest.h>

#include "../../Manager/CombatSlotArgs.h"
#include "../../NPC/EnemyFightRig.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/AttackBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/IdleBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/InCombatBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/OutCombatBehavior.h"
#include "Gamelogic/BaseEnemies/AI/Behavior/UnderAttackBehavior.h"
#include "Gamelogic/BaseGameplay/BT/BaseBehaviorNodeUpdateInfo.h"

namespace CombatLeavesTest_cpp {

namespace {

class CombatLeavesTest : public EnemyFightRig {
protected:
    struct TreeCall {
        explicit TreeCall(FixtureEnemy& enemy) : banks(enemy.MakeTreeInfo(true)), node{&enemy.mMainTree, &banks, 0} {}
        BehaviorTreeModuleUpdateInfo banks;
        BaseBehaviorNodeUpdateInfo node;
    };

    // What the table got and the enemy was told, after the flush.
    std::vector<std::string> Trace()
    {
        // Queued messages are delivered first, or they would be absent from the log. Taking the
        // log empties it, so each trace covers only what happened since the one before.
        FlushAll();
        std::vector<std::string> trace;
        // rfind with position 0 matches only at the start of the line, which drops messages to
        // other receivers.
        for (const std::string& line : TakeLogicLog())
            if (line.rfind("Message table", 0) == 0)
                trace.push_back(line);
        return trace;
    }
};

TEST_F(CombatLeavesTest, AnAttackLeafStartsAndStopsAttackingTheHeroOnceEach)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    GOGameObj* other = Built("other");
    AttackBehavior leaf(Enums::ENEMYCOMBATMODULE_MELEE_ATTACK, nullptr);
    TreeCall call(enemy);
    leaf.Setup(&call.node);

    enemy.mAIBank.mhTarget = Hero();
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_RUNNING);
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_RUNNING);
    EXPECT_EQ(Trace(), std::vector<std::string>{Msg("table", CombatTableManager::kMsgEnterCombat)});
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero, 0u);

    // Moving the target from the hero to another object ends the attack on the hero, even though
    // the leaf keeps being run.
    enemy.mAIBank.mhTarget = other->GetHandle();
    leaf.Run(0.0f, &call.node);
    leaf.Run(0.0f, &call.node);
    EXPECT_EQ(Trace(), std::vector<std::string>{Msg("table", CombatTableManager::kMsgLeaveCombat)});
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero, 0u);

    enemy.mMainTree.SetBehaviorCompleted(true);
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_SUCCESS);
}

TEST_F(CombatLeavesTest, ABlockLeafRunsOnlyWhileTheHeroAttacksThisEnemy)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    // Captured by reference, so assigning to it between runs changes what the hero answers. The
    // leaf fails for no handle and for another object's handle, and runs once the handle is this
    // enemy's own.
    GameObjHandle attacked = kNoGameObjHandle;
    Logic(mpHero)->mOnMessage = [&attacked](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == BaseEnemy::kMsgWhomAttacking)
            *static_cast<GameObjHandle*>(data) = attacked;
        return 1;
    };
    enemy.mAIBank.mhTarget = Hero();
    UnderAttackBehavior leaf(Enums::ENEMYCOMBATMODULE_BLOCK_ATTACK, nullptr);
    TreeCall call(enemy);
    leaf.Setup(&call.node);
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_FAILURE);
    attacked = Built("other")->GetHandle();
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_FAILURE);
    attacked = object->GetHandle();
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_RUNNING);
    enemy.mMainTree.SetBehaviorCompleted(true);
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_SUCCESS);
}

TEST_F(CombatLeavesTest, InCombatAsksForASlotAndFollowsTheTarget)
{
    AddEnemyPackage();
    GOGameObj* object = Ready();
    FixtureEnemy& enemy = *Enemy(object);
    TestLogicClasses::Add("CombatSlotManager", &GLInstanciateCombatSlotManager);
    GOGameObj* slotsObject = PlaceLogic("CombatSlotManager", CombatSlotFields({{4, 2.0f}}));
    auto* slots = LogicOf<CombatSlotManager>(slotsObject);
    // Init makes the slot manager a listener of the table. Taking the trace right after it keeps
    // that message out of the later comparisons.
    Instance(slotsObject)->Init();
    EXPECT_EQ(Trace(), std::vector<std::string>{Msg("table", CombatTableManager::kMsgAddListener)});
    enemy.mAIBank.mhTarget = Built("other")->GetHandle();
    InCombatBehavior leaf;
    TreeCall call(enemy);
    // Setup, not Run, obtains the slot, and the link is made from both sides: the bank points at
    // the slot, and the slot's owner is the bank.
    leaf.Setup(&call.node);
    const CombatSlot* held = enemy.mEnemyBank.mpCombatSlot;
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held, &slots->GetRow(0).mpSlots[0]);
    EXPECT_EQ(held->mpOwner, &enemy.mEnemyBank);
    EXPECT_NE(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagHasSlot, 0u);
    // Holding a slot is not yet combat with the hero: with another target, no message goes out.
    EXPECT_EQ(leaf.Run(0.0f, &call.node), AIBEHAVIORSTATUS_SUCCESS);
    EXPECT_EQ(Trace(), std::vector<std::string>{});
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags & EnemyKnowledgeBank::kFlagAttackingHero, 0u);

    enemy.mAIBank.mhTarget = Hero();
    leaf.Run(0.0f, &call.node);
    leaf.Run(0.0f, &call.node);
    EXPECT_EQ(Trace(), std::vector<std::string>{Msg("table", CombatTableManager::kMsgEnterCombat)});

    // A slot held: no second slot.
    leaf.Teardown(&call.node);
    leaf.Setup(&call.node);
    EXPECT_EQ(enemy.mEnemyBank.mpCombatSlot, held);
    EXPECT_EQ(slots->GetRow(0).mpSlots[1].mpOwner, nullptr);

    OutCombatBehavior out;
    // One run clears both ends of the slot link and both flags, and tells the table. held can
    // still be read because the slot belongs to the manager's row, not to the enemy.
    EXPECT_EQ(out.Run(0.0f, &call.node), AIBEHAVIORSTATUS_SUCCESS);
    EXPECT_EQ(enemy.mEnemyBank.mpCombatSlot, nullptr);
    EXPECT_EQ(held->mpOwner, nullptr);
    EXPECT_EQ(enemy.mEnemyBank.muiStateFlags &
                  (EnemyKnowledgeBank::kFlagAttackingHero | EnemyKnowledgeBank::kFlagHasSlot),
              0u);
    EXPECT_EQ(Trace(), std::vector<std::string>{Msg("table", CombatTableManager::kMsgLeaveCombat)});

    IdleBehavior idle(&enemy.mPatrol);
    EXPECT_EQ(idle.GetModule(), &enemy.mPatrol);
    EXPECT_EQ(idle.Run(0.0f, &call.node), AIBEHAVIORSTATUS_RUNNING);
}

} // namespace

} // namespace CombatLeavesTest_cpp
