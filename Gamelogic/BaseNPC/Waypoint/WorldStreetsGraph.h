// The street graph built over the loaded street model: links between
// neighbouring intersections, the car connections of each link ordered
// right to left, and the convex zones (intersections first, then links)
// with their neighbour lists.
#pragma once

#include <cstdint>

#include "Gamelogic/BaseNPC/Waypoint/WorldStreetManualNode.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsLink.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"
#include "Gamelogic/Main/Util/Array.h"

class CarWaypointConnection;
class IntersectionData;
class WaypointConnection;

class WorldStreetsGraph {
public:
    static constexpr unsigned int kuiManualNodeCount = 64;
    static constexpr unsigned int kuiNoIntersection = 0xFFFFFFFFu;
    // Share of the zones whose hero distance is refreshed each frame.
    static constexpr float kfUpdateShare = 0.2f;

    WorldStreetsGraph(unsigned int waypointCount, unsigned int carConnectionCount,
                      CarWaypointConnection** carConnections, unsigned int pedestrianConnectionCount,
                      WaypointConnection** pedestrianConnections, unsigned int intersectionCount,
                      IntersectionData** intersections);
    ~WorldStreetsGraph() = default;
    WorldStreetsGraph(const WorldStreetsGraph&) = delete;
    WorldStreetsGraph& operator=(const WorldStreetsGraph&) = delete;

    // False when the data broke a limit of the model (links per
    // intersection, lanes per link direction, crossings per link,
    // neighbours per zone) or memory ran out: the graph must not be used.
    bool IsValid() const { return mbValid; }

    // Refreshes the hero distance of a fifth of the zones, round robin.
    void UpdateActive(float dt);
    WorldStreetsZone* GetZoneFromPoint(const BXVector3& point, WorldStreetsZone* hint);
    WorldStreetsZone* GetNearestZoneFromPoint(const BXVector3& point, WorldStreetsZone* hint, BXVector3* nearest);

    unsigned int GetZoneCount() const { return mZones.GetCount(); }
    WorldStreetsZone& GetZone(unsigned int i) { return mZones[i]; }
    Array<WorldStreetsLink>& GetLinks() { return mLinks; }

    uint32_t muiIntersectionCount = 0;
    IntersectionData** mppIntersections = nullptr;
    WorldStreetManualNode maManualNodes[kuiManualNodeCount];

private:
    // Neighbour lists of the intersections; the number of links they make.
    unsigned int FindIntersectionNeighbours(unsigned int* intersectionOfWaypoint);
    void SetupLinks(unsigned int linkCount);
    void BuildCarConnectionLinks(unsigned int carConnectionCount, CarWaypointConnection** carConnections,
                                 unsigned int* intersectionOfWaypoint);
    void CreateZones();
    void AddPedestrianConnectionIntoZones(unsigned int pedestrianConnectionCount,
                                          WaypointConnection** pedestrianConnections);
    // The link of a whose other end is b, with a's direction in it.
    WorldStreetsLink* FindLink(unsigned int a, unsigned int b, unsigned int& direction);

    Array<WorldStreetsLink> mLinks;
    Array<WorldStreetsZone> mZones;
    unsigned int muiUpdateIndex = 0;
    bool mbValid = true;
};
