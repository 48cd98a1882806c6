/*
 * Finds the connection of a manual node nearest to a point and reports how many neighbours the
 * node's zone has.
 */
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetManualNode.h"

#include "Gamelogic/BaseNPC/Waypoint/NearestConnectionSearch.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"

WaypointConnection* WorldStreetManualNode::GetNearestWaypointConnection(const BXVector3& point, float& t,
                                                                        BXVector3& nearest) const
{
    NearestConnectionSearch search(point);
    // The bound is tested before the entry is read, so a count above 256 stops at the array's end.
    for (uint32_t i = 0; i < muiConnectionCount && i < kuiMaxConnections && mapConnections[i] != nullptr; ++i)
        search.Offer(mapConnections[i]);
    return search.Result(t, nearest);
}

unsigned int WorldStreetManualNode::GetWSZoneNeighborCount() const
{
    return mpZone != nullptr ? mpZone->mucNeighbourCount : 0;
}
