/*
 * Switches the enemy's main behaviour tree off and on around a navigation jump. Both calls reach
 * the enemy through the message owner, so the module must be registered first.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/BaseEnemyNavigationModule.h"

#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "BaseUtils/Debug/BUAssert.h"

BaseEnemy& BaseEnemyNavigationModule::Enemy() const
{
    BU_ASSERT(GetMessageOwner() != nullptr, "the navigation module runs registered with its enemy");
    return *static_cast<BaseEnemy*>(GetMessageOwner());
}

void BaseEnemyNavigationModule::JumpTurnBrainOff()
{
    BaseEnemy& enemy = Enemy();
    // The tree is already inactive when the failure message goes out.
    enemy.mMainTree.Activate(false);
    BehaviorTreeModule* tree = &enemy.mMainTree;
    if (gpAPILogic != nullptr)
        gpAPILogic->SendMessage(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kMsgTreeFailed, tree);
}

void BaseEnemyNavigationModule::JumpTurnBrainOn()
{
    BaseEnemy& enemy = Enemy();
    BehaviorTreeModuleUpdateInfo banks = enemy.MakeTreeInfo(true);
    // Reset gets fresh banks before activation, and the forced update saves waiting for the tree's
    // next turn.
    enemy.mMainTree.Reset(&banks);
    enemy.mMainTree.Activate(true);
    enemy.mMainTree.ForceNextUpdate();
}
