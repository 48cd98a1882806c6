#pragma once

#include <cstdint>

namespace Enums {

// How a position helper's offset applies to its base point.
enum PositionOffsetType_e : uint32_t {
    // In world axes.
    POSITIONOFFSET_WORLD = 0,
    // In the object's axes.
    POSITIONOFFSET_OBJECT = 1,
    // In the bone's axes (the object's without a bone).
    POSITIONOFFSET_BONE = 2,
    // In the helper's own orientation.
    POSITIONOFFSET_ORIENTATION = 3,
};

} // namespace Enums
