/*
 * Answers queries about an intersection from its own tables: link slots resolve through
 * WaypointManager, lane connections compete in a NearestConnectionSearch, and the neighbour count
 * comes from its zone, or is 0 without one.
 */
#include "Gamelogic/BaseNPC/Waypoint/IntersectionData.h"

#include "BaseUtils/Debug/BUAssert.h"

#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/Waypoint/NearestConnectionSearch.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsZone.h"

WorldStreetsLink* IntersectionData::GetLink(unsigned int i) const
{
    BU_ASSERT(i < mucLinkCount, "intersection link slot past its link count");
    return WaypointManager::GetLink(mauiLinks[i]);
}

WaypointConnection* IntersectionData::GetNearestWaypointConnection(const BXVector3& point, float& t,
                                                                   BXVector3& nearest) const
{
    // Crossings are not offered. On equal distances the earlier side and lane win, as the search
    // replaces its best only for a smaller distance.
    NearestConnectionSearch search(point);
    for (unsigned int s = 0; s < kuiSideCount; ++s)
        for (uint8_t i = 0; i < maucLaneCount[s]; ++i)
            search.Offer(mapppLanes[s][i]->mpConnection);
    return search.Result(t, nearest);
}

unsigned int IntersectionData::GetWSZoneNeighborCount() const
{
    return mpZone != nullptr ? mpZone->mucNeighbourCount : 0;
}
