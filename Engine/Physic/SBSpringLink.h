#pragma once

#include <cstdint>

// A distance link between two particles of a soft body, by index (the
// particle array may grow after the link is made).
struct SBSpringLink {
    uint32_t particleA;
    uint32_t particleB;
    float restLengthSq;
    // (inverse mass of A + inverse mass of B) / link stiffness.
    float coefficient;
};
