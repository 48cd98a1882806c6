// The settable values of a collision-map material as game code reads and
// writes them: friction, restitution, restitution weight and the 16-bit
// surface value (passed in the low half of a word).
#pragma once

#include <cstdint>

struct PSColMaterialParams {
    float friction;
    float restitution;
    float restitutionWeight;
    uint32_t surface;
};

static_assert(sizeof(PSColMaterialParams) == 16);
