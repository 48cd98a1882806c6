/*
 * Gives the engine's four-float vector a zeroing default constructor and named constants, adding
 * no data to each object.
 */
#pragma once

#include "BaseUtils/Math/BUVector4.h"

// The game's 4D vector: an engine BUVector4 that starts at zero.
class BXVector4 : public BUVector4 {
public:
    BXVector4() : BUVector4(0.0f, 0.0f, 0.0f, 0.0f) {}
    BXVector4(float inX, float inY, float inZ, float inW) : BUVector4(inX, inY, inZ, inW) {}
    // Left implicit, so an engine vector can be passed where a BXVector4 is expected.
    BXVector4(const BUVector4& v) : BUVector4(v) {}

    static const BXVector4 sZero;
    static const BXVector4 sOne;
    static const BXVector4 sInvalid;
    static const BXVector4 sUnitX;
    static const BXVector4 sUnitY;
    static const BXVector4 sUnitZ;
    static const BXVector4 sUnitW;
    static const BXVector4 sUnitInvX;
    static const BXVector4 sUnitInvY;
    static const BXVector4 sUnitInvZ;
    static const BXVector4 sUnitInvW;
};
