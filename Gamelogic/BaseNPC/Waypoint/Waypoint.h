// A waypoint of the street model: its place in its layer, its position and
// the list of every connection that starts or ends at it. A car waypoint's
// list holds its exiting connections first, then its entering ones.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class WaypointConnection;

struct WaypointInfo {
    uint8_t mucReserved = 0;
    // The side (0 to 3) of an intersection nearest to the waypoint.
    uint8_t mucSideIndex = 0;

    // Sets the side index: the side whose line (not segment) is nearest to
    // point, tested in the order 3, 0, 1, 2 with the earlier side winning a
    // tie. Side s runs from corner s to corner s + 1.
    void ComputeIntersectionSideIndex(const BXVector2* corners, const BXVector2& point);
};

class Waypoint {
public:
    uint16_t muiIndex = 0;
    uint16_t muiConnectionCount = 0;
    BXVector3 mPosition;
    WaypointInfo mInfo;
    // Car waypoints: the exiting connections lead the list.
    uint8_t mucExitingCount = 0;
    uint8_t mucFirstEntering = 0;
    WaypointConnection** mppConnections = nullptr;

    BXVector2 GetGroundPos() const { return BXVector2(mPosition.x, mPosition.z); }
};
