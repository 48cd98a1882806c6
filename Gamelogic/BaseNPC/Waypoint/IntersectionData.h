// An intersection of the street model: a quadrilateral of the ground plane
// with, per side, the car lanes that start there and the pedestrian
// crossings on it, and its links to neighbouring intersections.
#pragma once

#include <cstdint>

#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class CarWaypointConnection;
class WaypointConnection;
class WorldStreetsLink;
class WorldStreetsZone;

// The lane record of a car connection named by an intersection's lane entry.
struct IntersectionLane {
    static constexpr unsigned int kuiProfileCount = 32;

    CarWaypointConnection* mpConnection = nullptr;
    uint32_t muiLaneValue = 0;
    uint32_t muiReserved = 0;
    // Each profile value of 0 to 1 as 0 to 255 (truncated).
    uint8_t maucProfile[kuiProfileCount] = {};
    float mfValueC = 0.0f;
    float mfValueD = 0.0f;
    uint16_t muiExitSide = 0;
};

class IntersectionData {
public:
    static constexpr unsigned int kuiSideCount = 4;
    static constexpr unsigned int kuiMaxPerSide = 16;
    static constexpr unsigned int kuiMaxLinks = 4;

    // The link in link slot i (no range test).
    WorldStreetsLink* GetLink(unsigned int i) const;
    // The nearest of the lane connections, side by side; null without one.
    WaypointConnection* GetNearestWaypointConnection(const BXVector3& point, float& t, BXVector3& nearest) const;
    unsigned int GetWSZoneNeighborCount() const;

    BXVector3 mPosition;
    BXVector2 maCorners[kuiSideCount];
    uint8_t maucLaneCount[kuiSideCount] = {};
    uint8_t maucCrossingCount[kuiSideCount] = {};
    IntersectionLane** mapppLanes[kuiSideCount] = {};
    WaypointConnection** mappCrossings[kuiSideCount] = {};
    uint8_t mucLinkCount = 0;
    // Link indices; neighbour intersection indices while links are built.
    uint16_t mauiLinks[kuiMaxLinks] = {};
    WorldStreetsZone* mpZone = nullptr;
};
