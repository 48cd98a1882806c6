// Stand-in: the contextual ghost manager's handle, until the hero's web
// rush lands; enemies post it their handle when they go away.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GameObjHandle.h"

class ContextualGhostManagerStandIn {
public:
    static constexpr uint32_t kMsgRemoveGhost = 0xC21069E1;

    static inline GameObjHandle smhMyHandle = kNoGameObjHandle;
};
