// The reaction action lists of an enemy's arguments: a nested record the
// argument record points at, holding one action list per reaction in a
// fixed order. A missing record or list fires nothing.
#pragma once

#include <cstdint>

#include "Engine/GameLogic/GLArgBlockArray.h"
#include "Gamelogic/API/GLActionArgs.h"

struct BaseArgs;

class EnemyActionLists {
public:
    enum List_e : uint32_t {
        AlertStartActions,
        AlertEndActions,
        SneakAttackAlertActions,
        BodySeenAlertActions,
        ObjectSeenAlertActions,
        BodyAboveExaminedActions,
        BodyExaminedActions,
        ObjectExaminedActions,
        SearchEndActions,
        TauntActions,
        LightHeroDetectedActions,
        HeroDetectedActions,
        WebRushAwayActions,
        WakeUpStartActions,
        ConfusedActions,
        WokeUpActions,
        ShortWebRushAwayActions,
        ScanStartActions,
        ScanEndActions,
        ScanningActions,
        ScanGiveUpActions,
        ScreamHeardActions,
        UnreachableTauntActions,
        ListCount,
    };

    // The self-relative pointer in the enemy's argument record.
    static constexpr uint32_t kArgActionLists = 0x68;
    static constexpr uint32_t kFirstList = 0x0C;
    static constexpr uint32_t kListStride = 4;

    // The nested record; null when the arguments have none.
    static const BaseArgs* Find(const BaseArgs* enemyArgs);
    // Fires the list at the enemy's arguments (from the running logic).
    static void Fire(const BaseArgs* enemyArgs, List_e list);
};
