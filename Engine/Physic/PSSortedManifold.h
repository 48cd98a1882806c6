// A contact manifold of the step with the island it is solved in.
#pragma once

#include <cstdint>

class PSManifold;

struct PSSortedManifold {
    PSManifold* manifold;
    uint32_t islandId;
};
