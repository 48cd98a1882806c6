/*
 * Answers lane and neighbour queries for one stretch of street from the lane table that the graph
 * fills. A slot packs direction and lane into one number, and since lanes are stored right to
 * left, a higher lane index lies further left. The lane queries return null where no such lane
 * exists, so callers can probe the edges of the road freely.
 */
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsLink.h"

#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/Waypoint/NearestConnectionSearch.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"

WorldStreetsLink::WorldStreetsLink(unsigned short first, unsigned short second) : mauiIntersections{first, second} {}

// Only the first end is compared: an intersection that is neither end is treated as the second, so
// pass one that belongs to this link.
IntersectionData* WorldStreetsLink::GetOtherIntersection(const IntersectionData* a, unsigned int& side) const
{
    if (a == WaypointManager::GetIntersection(mauiIntersections[0])) {
        side = 0;
        return WaypointManager::GetIntersection(mauiIntersections[1]);
    }
    side = 1;
    return WaypointManager::GetIntersection(mauiIntersections[0]);
}

CarWaypointConnection* WorldStreetsLink::GetLeftConnection(unsigned int slot) const
{
    // Slot 5 gives direction 1, lane 1; its left neighbour is lane 2, present only if that
    // direction has at least three lanes.
    const unsigned int direction = slot / kuiMaxLanes;
    const unsigned int lane = slot % kuiMaxLanes;
    if (direction >= kuiDirectionCount || lane + 1 >= maucLaneCount[direction])
        return nullptr;
    return mappLanes[direction][lane + 1];
}

CarWaypointConnection* WorldStreetsLink::GetRightConnection(unsigned int slot) const
{
    const unsigned int direction = slot / kuiMaxLanes;
    const unsigned int lane = slot % kuiMaxLanes;
    if (direction >= kuiDirectionCount || lane == 0 || lane > maucLaneCount[direction])
        return nullptr;
    return mappLanes[direction][lane - 1];
}

CarWaypointConnection* WorldStreetsLink::GetOppositeLaneConnection(unsigned int slot) const
{
    const unsigned int direction = slot / kuiMaxLanes;
    if (direction >= kuiDirectionCount)
        return nullptr;
    const unsigned int other = 1 - direction;
    // The last filled entry is the leftmost lane, the one next to the opposing traffic.
    return maucLaneCount[other] != 0 ? mappLanes[other][maucLaneCount[other] - 1] : nullptr;
}

WaypointConnection* WorldStreetsLink::GetNearestWaypointConnection(const BXVector3& point, float& t,
                                                                   BXVector3& nearest) const
{
    NearestConnectionSearch search(point);
    // Pedestrian crossings are not offered, so the result is a car lane.
    for (unsigned int d = 0; d < kuiDirectionCount; ++d)
        for (uint8_t i = 0; i < maucLaneCount[d]; ++i)
            search.Offer(mappLanes[d][i]);
    return search.Result(t, nearest);
}

unsigned int WorldStreetsLink::GetWSZoneNeighborCount() const
{
    return mpZone != nullptr ? mpZone->mucNeighbourCount : 0;
}
