// Kinds of physics module, as game code names them when it creates one.
#pragma once

#include <cstdint>

enum PSModuleTypes_e : uint32_t {
    PSMODULE_WAVE = 0,
    PSMODULE_CAMERA = 1,
    PSMODULE_AIR_GRIP = 2,
    PSMODULE_MOVE_BY_ANIMATION = 3,
    PSMODULE_BSPLINE_MOVE = 4,
    PSMODULE_GROUND_GRIP = 5,
    PSMODULE_REDIRECTOR = 6,
    PSMODULE_COLLISION_DAMPER = 7,
    PSMODULE_FOLLOW_POSITION = 8,
    PSMODULE_VEHICLE_SUSPENSION = 9,
    PSMODULE_RAGDOLL_TO_BASE_POSITION = 10,
    PSMODULE_TYPE_COUNT = 11,
};
