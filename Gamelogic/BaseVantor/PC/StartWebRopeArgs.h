#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

struct PositionHelperArgs;

// An animation event's order to throw a web rope: the hand, the rope index
// (0 or 1), whether the rope has an end point, and where the end point's
// position-helper block lies, as a 16-bit offset from the offset field
// itself (resolved on access, never relocated in place).
struct StartWebRopeArgs : BaseArgs {
    uint32_t muiHand;
    uint32_t muiRopeIndex;
    uint32_t muiHasEnd;
    uint16_t muiEndOffset;
    uint16_t muiEndCount;

    const PositionHelperArgs* GetEnd() const
    {
        const auto* field = reinterpret_cast<const uint8_t*>(&muiEndOffset);
        return reinterpret_cast<const PositionHelperArgs*>(field + muiEndOffset);
    }
};

} // namespace ParamDescBlocks
