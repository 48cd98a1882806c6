#include "Gamelogic/BaseEnemies/AI/GameLogic/ForceNavigation.h"

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

ForceNavigation::ForceNavigation(Enums::EnemyCombatModule_e kind) : AttackModule(kStateCount, kind, kLayerCount)
{
    SetStateFn(kStateNavigation, nullptr, static_cast<TransitionFn>(&ForceNavigation::EnterNavigation), nullptr,
               nullptr, nullptr, nullptr, BaseObjectStateEntry::kNoParent);
}

void ForceNavigation::InitData(const BaseArgs* args)
{
    if (args != nullptr)
        mpLeaf = args;
}

void ForceNavigation::Activate(LogicModuleEnabled_MsgData&)
{
    SetNextState(kStateNavigation, 0);
}

void ForceNavigation::Deactivate(LogicModuleDisabled_MsgData&)
{
    SetNextState(kNoState, 0);
}

void ForceNavigation::EnterNavigation(uint32_t)
{
    // The slot manager reads the new ring when it next places the enemy;
    // the enemy is not registered again here.
    if (mpLeaf != nullptr && mpLeaf->Covers(kLeafForcedSlotRing, sizeof(uint32_t)))
        Enemy().mEnemyBank.muiWantedRing = mpLeaf->ReadField<uint32_t>(kLeafForcedSlotRing, 0);
}
