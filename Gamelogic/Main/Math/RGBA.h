#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector4.h"

// An 8-bit colour, bytes in the order r, g, b, a. The default constructor
// leaves it unset.
struct RGBA {
    RGBA() = default;
    RGBA(uint8_t inR, uint8_t inG, uint8_t inB, uint8_t inA) : r(inR), g(inG), b(inB), a(inA) {}
    // From a word 0xRRGGBBAA.
    explicit RGBA(unsigned int c);

    bool operator==(const RGBA& o) const = default;

    // Each channel over 255.
    BXVector4 ToVector4() const;

    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;
};
