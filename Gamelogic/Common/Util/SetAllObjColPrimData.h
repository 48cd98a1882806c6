// Flag changes for the collision primitives of an object, as add/remove
// pairs of each flag word; a zero word changes nothing.
#pragma once

#include <cstdint>

struct SetAllObjColPrimData {
    uint32_t primFlagsAdd;
    uint32_t primFlagsRemove;
    uint32_t collisionFlagsObjAdd;
    uint32_t collisionFlagsObjRemove;
    uint32_t noCRFlagsObjAdd;
    uint32_t noCRFlagsObjRemove;
    uint32_t collisionFlagsEnvAdd;
    uint32_t collisionFlagsEnvRemove;
    uint32_t noCRFlagsEnvAdd;
    uint32_t noCRFlagsEnvRemove;
    uint32_t disableCollisionFlagsAdd;
    uint32_t disableCollisionFlagsRemove;
};

static_assert(sizeof(SetAllObjColPrimData) == 12 * sizeof(uint32_t));
