// The stretch of street between two neighbouring intersections: its car
// lanes in both directions, ordered right to left, the pedestrian
// connections in it, and its zone.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector3.h"

class CarWaypointConnection;
class IntersectionData;
class WaypointConnection;
class WorldStreetsZone;

class WorldStreetsLink {
public:
    static constexpr unsigned int kuiDirectionCount = 2;
    static constexpr unsigned int kuiMaxLanes = 4;
    static constexpr unsigned int kuiMaxCrossings = 10;

    WorldStreetsLink(unsigned short first, unsigned short second);

    // The intersection at the other end from a; side gets 0 when a is the
    // first one (the second is returned), 1 otherwise.
    IntersectionData* GetOtherIntersection(const IntersectionData* a, unsigned int& side) const;
    // Lanes by slot (direction x 4 + lane): the next lane to the left, to the
    // right, and the leftmost lane of the other direction.
    CarWaypointConnection* GetLeftConnection(unsigned int slot) const;
    CarWaypointConnection* GetRightConnection(unsigned int slot) const;
    CarWaypointConnection* GetOppositeLaneConnection(unsigned int slot) const;
    // The nearest lane of direction 0, then 1; null without one.
    WaypointConnection* GetNearestWaypointConnection(const BXVector3& point, float& t, BXVector3& nearest) const;
    // 0 for a link without a zone.
    unsigned int GetWSZoneNeighborCount() const;

    uint16_t mauiIntersections[kuiDirectionCount];
    uint8_t maucLaneCount[kuiDirectionCount] = {};
    uint16_t muiCrossingCount = 0;
    CarWaypointConnection* mappLanes[kuiDirectionCount][kuiMaxLanes] = {};
    WaypointConnection* mapCrossings[kuiMaxCrossings] = {};
    WorldStreetsZone* mpZone = nullptr;
};
