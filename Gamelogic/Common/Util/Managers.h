// The game's registry of manager objects: one handle per slot, -1 where no
// such manager is placed. A manager stores itself only into an empty slot
// and clears the slot only while it still holds its own handle, so a
// second instance never takes over or empties the first one's entry.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class Managers {
public:
    enum ManagerSlot_e : uint32_t {
        MANAGER_MOVIEPLAYER = 0,
        MANAGER_LEDGERUN = 1,
        MANAGER_SUIT = 2,
        MANAGER_MENU = 3,
        MANAGER_CONTEXTUALGHOST = 4,
        MANAGER_ALERT = 5,
        MANAGER_CRAWLSPLINE = 6,
        MANAGER_OBJECTIVETRACKER = 7,
        MANAGER_FREE_8 = 8,
        // Receives the encounter results.
        MANAGER_ENCOUNTERRESULTS = 9,
        MANAGER_CRAWLTOWALLIDLE = 10,
        MANAGER_FREE_11 = 11,
        MANAGER_FREE_12 = 12,
        MANAGER_CURRENCY = 13,
        MANAGER_VOPICKER = 14,
        // Answers the civilian queries.
        MANAGER_CIVILIANQUERY = 15,
        MANAGER_16 = 16,
        MANAGER_COUNT = 17,
    };

    // Stores handle when the slot is empty; whether it is stored.
    static bool Register(ManagerSlot_e slot, GameObjHandle handle);
    // Empties the slot when it holds handle.
    static void Unregister(ManagerSlot_e slot, GameObjHandle handle);

    // Every slot is empty (-1) from static start-up on.
    static inline GameObjHandle smManagers[MANAGER_COUNT] = {
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle,
        kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle, kNoGameObjHandle};
};
