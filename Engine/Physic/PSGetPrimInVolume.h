// A sphere-volume gathering request over the collision maps: the sphere,
// the environment collision mask, and three caller arrays with their
// capacities and running totals (triangles, primitives, instances).
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector3.h"

class PSEnvColPrim;
class PSEnvColPrimInstances;
class PSEnvColTriangle;

struct PSGetPrimInVolume {
    BUVector3 centre{0.0f, 0.0f, 0.0f};
    float radius = 0.0f;
    uint32_t mask = 0;
    PSEnvColTriangle** triangles = nullptr;
    uint32_t triangleCapacity = 0;
    uint32_t triangleCount = 0;
    PSEnvColPrim** prims = nullptr;
    uint32_t primCapacity = 0;
    uint32_t primCount = 0;
    PSEnvColPrimInstances** instances = nullptr;
    uint32_t instanceCapacity = 0;
    uint32_t instanceCount = 0;
};
