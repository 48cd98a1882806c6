// One primitive-pair test as the collision model hands it to a shape.
#pragma once

#include <cstdint>

class PSManifold;

struct PSCheckColPrimVsPrim {
    // The manifold's first body is the argument shape's, not the receiver's.
    bool swapped = false;
    PSManifold* manifold = nullptr;
    uint32_t primIndexA = 0;
    uint32_t primIndexB = 0;
    // False: only tell the manifold that the shapes touch.
    bool contactResponse = true;
};
