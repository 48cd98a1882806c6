#pragma once

#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Readers of binary resources laid out by the tools (camera splines, street
// waypoints, camera data): each takes little-endian 32-bit words at p, at
// any alignment, and returns p advanced past them.
class DataStream {
public:
    static const unsigned char* ReadInt32(const unsigned char* p, unsigned int& out);
    static const unsigned char* ReadFloat(const unsigned char* p, float& out);
    // x, y.
    static const unsigned char* ReadVector2(const unsigned char* p, BXVector2& out);
    // x, y, z.
    static const unsigned char* ReadVector(const unsigned char* p, BXVector3& out);
};
