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

    // True when the record says it has an end point and the end point's
    // block lies whole inside the record (package data may say otherwise).
    bool HasEndBlock() const
    {
        if (muiHasEnd == 0)
            return false;
        const auto* end = reinterpret_cast<const BaseArgs*>(GetEnd());
        return Contains(end, kHeaderSize) && Contains(end, end->muiSize);
    }
};

} // namespace ParamDescBlocks
