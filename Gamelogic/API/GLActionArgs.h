// One action of an action list, as stored in a parameter block: the record
// header, the name hash of the target object (0x80000001: the object that
// fires the list; -1: no target) and a link to the action's own record,
// whose type id names the action. An action list is a
// GLArgBlockArray<GLActionArgs>; every action of a list has the size of the
// first.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLArgPtr.h"

struct GLActionArgs {
    static constexpr uint32_t kTargetSelf = 0x80000001u;
    static constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

    BaseArgs mHeader;
    uint32_t muiTarget;
    GLArgPtr<BaseArgs> mAction;
};
static_assert(offsetof(GLActionArgs, muiTarget) == 12);
static_assert(offsetof(GLActionArgs, mAction) == 16);
static_assert(sizeof(GLActionArgs) == 20);
