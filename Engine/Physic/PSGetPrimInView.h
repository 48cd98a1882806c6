// A camera-view gathering request over the collision maps: the environment
// collision mask and three caller arrays with their capacities and running
// totals (triangles with a clip flag each, primitive shapes, instances).
#pragma once

#include <cstdint>

class PSEnvColPrimInstances;
class PSEnvColTriangle;
class PSShape;

struct PSGetPrimInView {
    // Clip flag of a gathered triangle: some view plane cuts it.
    static constexpr uint32_t kClipped = 1;
    static constexpr uint32_t kInside = 0;

    uint32_t mask = 0;
    PSEnvColTriangle** triangles = nullptr;
    // Null, or one flag per entry of triangles.
    uint32_t* clipFlags = nullptr;
    uint32_t triangleCapacity = 0;
    uint32_t triangleCount = 0;
    PSShape** prims = nullptr;
    uint32_t primCapacity = 0;
    uint32_t primCount = 0;
    PSEnvColPrimInstances** instances = nullptr;
    uint32_t instanceCapacity = 0;
    uint32_t instanceCount = 0;
};
