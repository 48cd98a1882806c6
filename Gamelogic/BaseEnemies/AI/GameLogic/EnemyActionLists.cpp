/*
 * Finds the nested record of reaction lists inside an enemy's arguments and fires one list from
 * it, checking that each piece lies within its record before using it.
 */
#include "Gamelogic/BaseEnemies/AI/GameLogic/EnemyActionLists.h"

#include <cstring>

#include "Engine/GameLogic/BaseArgs.h"
#include "Gamelogic/Common/Base/TriggerDebugInfo.h"
#include "Gamelogic/Common/Base/TriggerUtil.h"

const BaseArgs* EnemyActionLists::Find(const BaseArgs* enemyArgs)
{
    if (enemyArgs == nullptr || !enemyArgs->Covers(kArgActionLists, sizeof(uint16_t)))
        return nullptr;
    uint16_t offset = 0;
    std::memcpy(&offset, reinterpret_cast<const uint8_t*>(enemyArgs) + kArgActionLists, sizeof(offset));
    if (offset == 0)
        return nullptr;
    // The offset counts from the field itself, not from the record's start: a stored 0x20 leads to
    // 0x68 + 0x20 = 0x88.
    const size_t at = size_t{kArgActionLists} + offset;
    if (!enemyArgs->Covers(at, BaseArgs::kHeaderSize))
        return nullptr;
    const auto* nested = reinterpret_cast<const BaseArgs*>(reinterpret_cast<const uint8_t*>(enemyArgs) + at);
    // The nested record must lie wholly inside the enemy's.
    return enemyArgs->Contains(nested, nested->muiSize) ? nested : nullptr;
}

void EnemyActionLists::Fire(const BaseArgs* enemyArgs, List_e list)
{
    const BaseArgs* lists = Find(enemyArgs);
    // Lists lie in enum order: BodySeenAlertActions, number 3, sits at 0x0C + 3 * 4 = 0x18.
    // Reordering List_e would fire the wrong lists.
    const size_t offset = size_t{kFirstList} + size_t{list} * kListStride;
    if (lists == nullptr || list >= ListCount || !lists->Covers(offset, sizeof(GLArgBlockArray<GLActionArgs>)))
        return;
    const auto& actions =
        *reinterpret_cast<const GLArgBlockArray<GLActionArgs>*>(reinterpret_cast<const uint8_t*>(lists) + offset);
    TriggerUtil::SendActions(*lists, actions, nullptr, TriggerDebugInfo{});
}
