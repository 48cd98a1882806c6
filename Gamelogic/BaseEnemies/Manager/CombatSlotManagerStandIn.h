// Stand-in: the combat-slot manager's answer to whether the hero can be
// reached by the enemies, and the slot requests and releases of enemies,
// until the combat-slot manager lands. Tests set the answer (true by
// default); requests and releases are counted.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseEnemies/AI/EnemyKnowledgeBank.h"

class CombatSlotManagerStandIn {
public:
    static bool IsHeroReachable() { return smbHeroReachable; }

    static void RegisterEnemy(EnemyKnowledgeBank&, uint32_t) { ++smuiRequests; }
    static void UnregisterEnemy(EnemyKnowledgeBank& bank)
    {
        bank.mpCombatSlot = nullptr;
        bank.muiStateFlags &= ~EnemyKnowledgeBank::kFlagHasSlot;
        ++smuiReleases;
    }

    static inline bool smbHeroReachable = true;
    static inline uint32_t smuiRequests = 0;
    static inline uint32_t smuiReleases = 0;
};
