// The combat candidates around the hero and their weights against the
// player's stick direction: near enemies in the stick direction first.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/Main/Math/BXVector3.h"
#include "Gamelogic/Main/Util/StaticArray.h"

class CombatTargetHelper {
public:
    using EnemyList = StaticArray<CombatTargettingData, CombatTableManager::kMaxEnemies>;

    // 75 x (unit direction to the enemy . direction) + 20 x 0.5 / distance,
    // on the horizontal plane; an enemy at the hero counts as lying along
    // (1, 0, 0).
    static float CalculateWeight(GameObjHandle enemy, const BXVector3& direction, const BXVector3& heroPosition);
    // a weighs more than b (CombatTargettingData elements).
    static bool CompareEnemyWeight(const void* a, const void* b);
    // The combat table's enemies between minRange and maxRange of the hero
    // (maxRange above 0), or its targeting list for flag; with visibleOnly
    // only those the active camera sees; never exclude. Whether any is left.
    static bool GetEnemyList(EnemyList& list, uint8_t flag, bool visibleOnly, float maxRange, float minRange,
                             GameObjHandle exclude);
    // GetEnemyList, weighed from the hero's position, heaviest first.
    static bool GetEnemyArray(EnemyList& list, const BXVector3& direction, uint8_t flag, bool visibleOnly,
                              float maxRange, GameObjHandle exclude, float minRange);
};
