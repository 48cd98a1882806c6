// Stand-in: the context of one fired action, until action lists land: the
// firing object, the action's own record (its type id names the action) and
// the size of the properties that follow.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

struct BaseArgs;

struct ActionContext {
    GameObjHandle mhSender;
    const BaseArgs* mpAction;
    uint32_t muiPropertySize;
    uint32_t muiSavedSize;
};
