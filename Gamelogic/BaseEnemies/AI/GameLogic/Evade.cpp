/*
 * Runs no states of its own: InitData stores the leaf block, then Activate draws a chain length
 * from it and messages the enemy's own object.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/Evade.h"

#include <algorithm>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyEvade.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyRandomRange.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

Evade::Evade(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount) {}

void Evade::InitData(const BaseArgs* args)
{
    // A null block keeps the earlier leaf.
    if (args != nullptr)
        mpLeaf = args;
}

void Evade::Activate(LogicModuleEnabled_MsgData&)
{
    if (mpLeaf == nullptr || gpAPILogic == nullptr)
        return;
    const int32_t low = mpLeaf->ReadField<int32_t>(kLeafMinEvadeChain, 0);
    const int32_t high = mpLeaf->ReadField<int32_t>(kLeafMaxEvadeChain, 0);
    // Negative bounds ask for no chain, not for one of four billion leaps.
    uint32_t chain = static_cast<uint32_t>(std::max<int64_t>(0, EnemyRandomRange::Draw(low, high)));
    // A chain of 0 is still sent; the pointer is to a local, valid only until Activate returns.
    gpAPILogic->SendMessage(Enemy().mhSelf, nullptr, EnemyEvade::kMsgEvadeChain, &chain);
}

void Evade::Deactivate(LogicModuleDisabled_MsgData&)
{
    // Set even when Activate returned early and requested no chain.
    Enemy().mCombatBank.mbSpecialEvadeComplete = 1;
}
