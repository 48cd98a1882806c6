#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

// An animation event's order to drop a web rope: the rope index.
struct StopWebRopeArgs : BaseArgs {
    uint32_t muiHand;
    uint32_t muiRopeIndex;
};

} // namespace ParamDescBlocks
