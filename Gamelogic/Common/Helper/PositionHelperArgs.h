#pragma once

#include <cstddef>
#include <cstdint>

#include "Engine/GameLogic/BaseArgs.h"

namespace ParamDescBlocks {

// A place in the world as level data names it: an object and one of its
// bones by name id (-1: none), an offset and how the offset applies.
struct PositionHelperArgs : BaseArgs {
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    static constexpr size_t kObjectOffset = kHeaderSize;
    static constexpr size_t kOffsetOffset = kObjectOffset + 4;
    static constexpr size_t kBoneOffset = kOffsetOffset + 12;
    static constexpr size_t kTypeOffset = kBoneOffset + 4;

    uint32_t muiObjectCRC;
    float mafOffset[3];
    uint32_t muiBoneCRC;
    uint32_t muiOffsetType;
};

} // namespace ParamDescBlocks
