// A placed group of environment primitives of a collision map; the
// primitives' shapes are given in the group's own space.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

class PSEnvColPrim;

struct PSEnvColPrimList {
    uint32_t count = 0;
    PSEnvColPrim** prims = nullptr;
};

class PSEnvColPrimInstances {
public:
    // Clears the list link and the stamp; the loader fills the rest.
    PSEnvColPrimInstances() = default;

    BUMatrix placement;
    PSEnvColPrimList* primList = nullptr;
    uint32_t queryStamp = 0;
    // World box of the placed primitives, made by the loader.
    BUVector3 boxMin{0.0f, 0.0f, 0.0f};
    BUVector3 boxMax{0.0f, 0.0f, 0.0f};
};
