// Kinds of collision shape. A shape stores its kind in a 32-bit word of
// which only the low byte is read.
#pragma once

#include <cstdint>

enum CMColPrimTypes_e : uint32_t {
    COLPRIM_SPHERE = 0,
    COLPRIM_SWEPT_SPHERE = 1, // a capsule along the local Y axis
    COLPRIM_BOX = 2,
    COLPRIM_CONVEX_HULL = 3,
    COLPRIM_NONE = 4, // a primitive without a shape object
    COLPRIM_PLANE = 5,
};
