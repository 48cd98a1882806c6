// The action lists of an enemy's second action block (type 0x255E925C) that
// the attack modules fire, by their offsets in that block. A missing block
// or list fires nothing.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/Helper/EnemyParamsHelper.h"
#include "Gamelogic/BaseEnemies/NPC/BaseEnemy.h"
#include "Gamelogic/BaseGameplay/Manager/SendOrPost.h"

namespace EnemySecondActionLists {

constexpr uint32_t kHideStartActions = 0x14;
constexpr uint32_t kHideEndActions = 0x18;
// The charge's lists.
constexpr uint32_t kTingleStartActions = 0x1C;
constexpr uint32_t kTingleStopActions = 0x20;
constexpr uint32_t kDefeatActions = 0x24;
constexpr uint32_t kTrappedEnterActions = 0x28;
constexpr uint32_t kTrappedExitActions = 0x2C;
constexpr uint32_t kBlindedLoopActions = 0x30;
constexpr uint32_t kTrappedLoopActions = 0x34;
constexpr uint32_t kSpecialActions = 0x38;
// The teleport's lists.
constexpr uint32_t kTeleportStartActions = 0x3C;
constexpr uint32_t kTeleportEndActions = 0x40;
constexpr uint32_t kVanishedActions = 0x44;
constexpr uint32_t kReappearedActions = 0x48;
constexpr uint32_t kReappearingActions = 0x4C;
constexpr uint32_t kFirstWarningActions = 0x50;
constexpr uint32_t kSecondWarningActions = 0x54;

inline void Fire(const BaseEnemy& enemy, uint32_t list)
{
    ManagerMessaging::FireActionList(enemy.GetParams().Get(EnemyParamsHelper::SLOT_ACTIONS_TYPED_B), list);
}

} // namespace EnemySecondActionLists
