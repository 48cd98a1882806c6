// What the enemy reaction modules share: the enemy's animation list walked
// by animation kind, messages to every member of the enemy's squads, and
// the restart of a state.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgArray.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyNavigationAnims.h"
#include "Gamelogic/BaseEnemies/Manager/SquadManager.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"

namespace EnemyReactionUtil {

// fn(kind, animation) for every entry of the enemy's animation list.
template <class Fn>
void ForEachAnim(const BaseEnemy& enemy, Fn fn)
{
    const BaseArgs* list = enemy.GetParams().Get(EnemyParamsHelper::SLOT_ANIMATIONS);
    if (list != nullptr)
        EnemyNavigationAnims::ForEach(*list, ~0u, fn);
}

inline void BroadcastToSquads(const BaseEnemy& enemy, uint32_t id, GameObjHandle sender, void* data)
{
    const BaseArgs* args = enemy.GetArgs();
    if (args == nullptr || !args->Covers(BaseEnemy::kArgSquads, sizeof(GLArgArray<uint32_t>)))
        return;
    const auto& squads =
        *reinterpret_cast<const GLArgArray<uint32_t>*>(reinterpret_cast<const uint8_t*>(args) + BaseEnemy::kArgSquads);
    SquadManager::BroadcastMessageMultipleSquad(id, squads, *args, sender, data);
}

// Enters the state on the slot, again when it is the current one.
inline void RestartState(BaseObject& object, uint32_t state, uint32_t slot)
{
    object.SetNextState(state, slot);
    if (BaseObjectStateInfo* info = object.GetStateInfo(slot))
        info->muiFlags |= BaseObjectStateInfo::kFlagReEnter;
}

} // namespace EnemyReactionUtil
