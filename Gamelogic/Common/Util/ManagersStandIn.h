// Stand-in: the game's registry of manager objects, until the game flow
// lands. Only the suit manager's entry is kept; -1 when none is placed.
#pragma once

#include "Engine/GameObj/GameObjHandle.h"

class ManagersStandIn {
public:
    static inline GameObjHandle smhSuitManager = kNoGameObjHandle;
};
