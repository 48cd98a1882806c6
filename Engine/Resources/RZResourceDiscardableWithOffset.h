// One discardable-data request or must-load entry: the resource, where its
// data lies, and what to do with it.
#pragma once

#include <cstdint>

class RZResource;

struct RZResourceDiscardableWithOffset {
    static constexpr uint8_t kKindLoad = 0;
    static constexpr uint8_t kKindUnload = 1;
    static constexpr uint8_t kKindRefresh = 2;

    RZResource* mpResource = nullptr;
    uint32_t muiOffset = 0;
    uint32_t muiPackage = 0;
    uint8_t mucKind = kKindLoad;
    uint8_t mucPriority = 0;
    // A refresh is not carried out before the engine's frame counter reaches it.
    uint32_t muiStartFrame = 0;
};
