// The street lookup a hunter makes on activation, until the waypoint
// manager lands: no street model, so no zone.
#pragma once

struct WorldStreetsZone;
class BXVector3;

class HunterWaypointStandIn {
public:
    static WorldStreetsZone* GetNearestZoneFromPoint(const BXVector3&) { return nullptr; }
};
