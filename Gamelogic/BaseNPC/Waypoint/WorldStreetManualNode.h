// A hand-placed node of the street graph. The street data never fills one:
// the graph keeps them empty.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

class WaypointConnection;
class WorldStreetsZone;

class WorldStreetManualNode {
public:
    static constexpr unsigned int kuiMaxConnections = 256;

    // The nearest connection of the list, up to its count or its first null.
    WaypointConnection* GetNearestWaypointConnection(const BXVector3& point, float& t, BXVector3& nearest) const;
    unsigned int GetWSZoneNeighborCount() const;

    uint32_t muiConnectionCount = 0;
    WaypointConnection* mapConnections[kuiMaxConnections] = {};
    uint32_t muiOtherCount = 0;
    WaypointConnection* mapOthers[kuiMaxConnections] = {};
    WorldStreetsZone* mpZone = nullptr;
};
