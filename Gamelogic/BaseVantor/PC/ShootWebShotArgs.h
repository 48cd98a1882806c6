#pragma once

#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

// An animation event's order to fire the web shot: which hand it leaves
// from (1 the second hand, anything else the first).
struct ShootWebShotArgs : BaseArgs {
    static constexpr uint32_t kHandOffset = 12;
    static constexpr uint32_t kSecondHand = 1;

    uint32_t muiHand;
};

} // namespace ParamDescBlocks
