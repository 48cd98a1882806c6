// Stand-in: the squad manager's registration of enemies with the squads
// their arguments name, the squads' knowledge flags and broadcasts to their
// members, until the squad manager lands. Calls and broadcasts are
// recorded; the flags live in a table of the 32 squad ids.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/GameLogic/GLArgArray.h"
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

    struct Broadcast {
        uint32_t muiMessage;
        GameObjHandle mhSender;
        // The squads reached, in list order.
        std::vector<uint32_t, StandInLogAllocator<uint32_t>> mSquads;
    };

    static constexpr uint32_t kSquadCount = 32;
    // Knowledge flag 0: the squad knows the hero.
    static constexpr uint32_t kFlagKnowsHero = 0x1;

    // True when every listed squad has the flag (an empty list too).
    static bool TestFlagAnd(const GLArgArray<uint32_t>& squads, const BaseArgs& record, uint32_t flag)
    {
        for (unsigned i = 0; i < squads.GetCount(record); ++i)
            if (!HasFlag(squads.Get(i), flag))
                return false;
        return true;
    }
    static bool HasFlag(uint32_t squad, uint32_t flag)
    {
        return squad < kSquadCount && (smauiFlags[squad] & flag) != 0;
    }
    static void SetFlag(uint32_t squad, uint32_t flag, bool on)
    {
        if (squad >= kSquadCount)
            return;
        smauiFlags[squad] = on ? (smauiFlags[squad] | flag) : (smauiFlags[squad] & ~flag);
    }
    // Stops at the first squad id above the table.
    static void BroadcastMessageMultipleSquad(const GLArgArray<uint32_t>& squads, const BaseArgs& record,
                                              uint32_t message, GameObjHandle sender)
    {
        Broadcast broadcast{message, sender, {}};
        for (unsigned i = 0; i < squads.GetCount(record) && squads.Get(i) < kSquadCount; ++i)
            broadcast.mSquads.push_back(squads.Get(i));
        smBroadcasts.push_back(broadcast);
    }
    static void Clear()
    {
        smCalls.clear();
        smBroadcasts.clear();
        for (uint32_t& flags : smauiFlags)
            flags = 0;
    }

    static inline std::vector<Call, StandInLogAllocator<Call>> smCalls;
    static inline std::vector<Broadcast, StandInLogAllocator<Broadcast>> smBroadcasts;
    static inline uint32_t smauiFlags[kSquadCount] = {};
};
