// Stand-in: the squad manager's registration of enemies with the squads
// their arguments name, until the squad manager lands. Calls are recorded.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/GameObj/GameObjHandle.h"
#include "Gamelogic/Common/Util/PathfindingStandIn.h"

class EnemyKnowledgeBank;

class SquadManagerStandIn {
public:
    struct Call {
        bool mbRegister;
        uint32_t muiSquad;
        GameObjHandle mhEnemy;
        bool mbCountDeath;
    };

    static void RegisterToSquad(uint32_t squad, GameObjHandle enemy, EnemyKnowledgeBank&)
    {
        smCalls.push_back({true, squad, enemy, false});
    }
    static void UnregisterFromSquad(uint32_t squad, GameObjHandle enemy, bool countDeath)
    {
        smCalls.push_back({false, squad, enemy, countDeath});
    }

    static inline std::vector<Call, StandInLogAllocator<Call>> smCalls;
};
