/*
 * Builds the street graph from intersections and connections, then answers which zone a point lies
 * in or near. The build has a fixed order: neighbouring intersections are found, each pair becomes
 * a link, car connections are sorted into links as lanes, zones are laid over intersections and
 * links, and pedestrian connections join the link zones that hold them. Later stages use what
 * earlier ones left, and the first failure clears mbValid and ends the build. Afterwards
 * UpdateActive refreshes the zones' hero distances, a share of them per call.
 */
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsGraph.h"

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"
#include "Gamelogic/BaseNPC/Waypoint/IntersectionData.h"
#include "Gamelogic/BaseNPC/Waypoint/Waypoint.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointDataView.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Util/BitSet.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {

constexpr unsigned int kIntersectionSides = IntersectionData::kuiSideCount;
constexpr unsigned int kLaneSlotsPerSide = 8;
// One bit per intersection link slot.
constexpr unsigned int kLinkSlotBits = WaypointDataView::kuiMaxIntersections * IntersectionData::kuiMaxLinks;
constexpr float kRoundHalf = 0.5f;
constexpr float kMidpointWeight = 0.5f;

// True when list holds value among its first count entries.
bool HoldsLink(const IntersectionData& intersection, unsigned int value)
{
    // While neighbours are being searched, mauiLinks holds intersection indices; SetupLinks later
    // puts link indices in their place.
    for (uint8_t i = 0; i < intersection.mucLinkCount; ++i)
        if (intersection.mauiLinks[i] == value)
            return true;
    return false;
}

} // namespace

// Check mbValid after construction, as false means the graph was left part built. The table maps a
// car waypoint's index to its intersection and lives only during the build; waypointCount must
// exceed every car waypoint index used.
WorldStreetsGraph::WorldStreetsGraph(unsigned int waypointCount, unsigned int carConnectionCount,
                                     CarWaypointConnection** carConnections, unsigned int pedestrianConnectionCount,
                                     WaypointConnection** pedestrianConnections, unsigned int intersectionCount,
                                     IntersectionData** intersections)
    : muiIntersectionCount(intersectionCount), mppIntersections(intersections)
{
    WorkBuffer<unsigned int> intersectionOfWaypoint(waypointCount, MEMALLOCTYPE_WORKBUFFER);
    if (waypointCount != 0 && intersectionOfWaypoint.Get() == nullptr) {
        mbValid = false;
        return;
    }
    for (unsigned int i = 0; i < waypointCount; ++i)
        intersectionOfWaypoint[i] = kuiNoIntersection;
    const unsigned int linkCount = FindIntersectionNeighbours(intersectionOfWaypoint.Get());
    if (mbValid)
        SetupLinks(linkCount);
    if (mbValid)
        BuildCarConnectionLinks(carConnectionCount, carConnections, intersectionOfWaypoint.Get());
    if (mbValid)
        CreateZones();
    if (mbValid)
        AddPedestrianConnectionIntoZones(pedestrianConnectionCount, pedestrianConnections);
}

// Fills the waypoint table and the neighbour lists and returns the number of neighbour pairs. When
// an intersection runs out of link entries it clears mbValid and returns 0.
unsigned int WorldStreetsGraph::FindIntersectionNeighbours(unsigned int* intersectionOfWaypoint)
{
    for (unsigned int i = 0; i < muiIntersectionCount; ++i) {
        IntersectionData& intersection = *mppIntersections[i];
        intersection.mucLinkCount = 0;
        intersection.mpZone = nullptr;
        for (unsigned int s = 0; s < kIntersectionSides; ++s) {
            for (uint8_t lane = 0; lane < intersection.maucLaneCount[s]; ++lane) {
                CarWaypointConnection* connection = intersection.mapppLanes[s][lane]->mpConnection;
                connection->SetOwner(&intersection, WAYPOINT_OWNER_INTERSECTION);
                // Side 2, lane 3 gives slot 2 x 8 + 3 = 19.
                connection->mucSlot = static_cast<uint8_t>(s * kLaneSlotsPerSide + lane);
                intersectionOfWaypoint[connection->muiFrom] = i;
                intersectionOfWaypoint[connection->muiTo] = i;
            }
            for (uint8_t c = 0; c < intersection.maucCrossingCount[s]; ++c)
                intersection.mappCrossings[s][c]->SetOwner(&intersection, WAYPOINT_OWNER_INTERSECTION);
        }
    }

    // Two intersections neighbour when a car connection entering a lane's
    // start comes from the other one.
    unsigned int linkCount = 0;
    // This needs the finished table, since it looks up waypoints of other intersections, so it
    // cannot be merged into the loop above.
    for (unsigned int i = 0; i < muiIntersectionCount; ++i) {
        const IntersectionData& intersection = *mppIntersections[i];
        for (unsigned int s = 0; s < kIntersectionSides; ++s) {
            for (uint8_t lane = 0; lane < intersection.maucLaneCount[s]; ++lane) {
                const Waypoint* start = intersection.mapppLanes[s][lane]->mpConnection->GetFromWaypoint();
                // Read from the table and not taken as i: a waypoint shared by two intersections
                // is entered under the later one.
                const unsigned int a = intersectionOfWaypoint[start->muiIndex];
                for (unsigned int e = start->mucFirstEntering; e < start->muiConnectionCount; ++e) {
                    const unsigned int b = intersectionOfWaypoint[start->mppConnections[e]->muiFrom];
                    // Looking in one list is enough, because a pair is entered in both lists
                    // together.
                    if (b == kuiNoIntersection || b == a || HoldsLink(*mppIntersections[a], b))
                        continue;
                    IntersectionData& first = *mppIntersections[a];
                    IntersectionData& second = *mppIntersections[b];
                    // Both lists are tested before either is written, so no half pair remains.
                    if (first.mucLinkCount >= IntersectionData::kuiMaxLinks ||
                        second.mucLinkCount >= IntersectionData::kuiMaxLinks) {
                        mbValid = false;
                        return 0;
                    }
                    first.mauiLinks[first.mucLinkCount++] = static_cast<uint16_t>(b);
                    second.mauiLinks[second.mucLinkCount++] = static_cast<uint16_t>(a);
                    ++linkCount;
                }
            }
        }
    }
    return linkCount;
}

// Makes one link for each neighbour pair and overwrites both list entries with its index. If
// intersections 1 and 4 name each other and theirs is the first link, entry 4 in list 1 and entry
// 1 in list 4 both become 0.
void WorldStreetsGraph::SetupLinks(unsigned int linkCount)
{
    mLinks.Initialize(linkCount, MEMALLOCTYPE_OBJECT);
    if (mLinks.GetCapacity() < linkCount) {
        mbValid = false;
        return;
    }
    WaypointManager::SetWorldStreetsLink(&mLinks);
    // Marks the entries already overwritten. Without it, an entry that now holds link 3 would be
    // read as neighbour 3. The set has room for 800 intersections, the limit the data view
    // enforces.
    BitSet<kLinkSlotBits> used;
    for (unsigned int i = 0; i < muiIntersectionCount; ++i) {
        IntersectionData& intersection = *mppIntersections[i];
        for (uint8_t j = 0; j < intersection.mucLinkCount; ++j) {
            if (used.TestBit(i * IntersectionData::kuiMaxLinks + j))
                continue;
            used.SetBit(i * IntersectionData::kuiMaxLinks + j);
            const unsigned int c = intersection.mauiLinks[j];
            IntersectionData& other = *mppIntersections[c];
            unsigned int k = 0;
            while (k < other.mucLinkCount &&
                   (other.mauiLinks[k] != i || used.TestBit(c * IntersectionData::kuiMaxLinks + k)))
                ++k;
            // Each entry needs an unused partner in the other list; a miss means the two lists do
            // not mirror each other.
            if (k == other.mucLinkCount || mLinks.IsFull()) {
                mbValid = false;
                return;
            }
            used.SetBit(c * IntersectionData::kuiMaxLinks + k);
            const uint16_t index = static_cast<uint16_t>(mLinks.GetCount());
            // The lower intersection index goes first, whichever side the pair was found from.
            mLinks.PushBack(WorldStreetsLink(static_cast<unsigned short>(i < c ? i : c),
                                             static_cast<unsigned short>(i < c ? c : i)));
            intersection.mauiLinks[j] = index;
            other.mauiLinks[k] = index;
        }
    }
}

// Needs SetupLinks to have run, since mauiLinks must hold link indices by now. direction receives
// a's place in the link, 0 or 1, and is left alone when no link is found.
WorldStreetsLink* WorldStreetsGraph::FindLink(unsigned int a, unsigned int b, unsigned int& direction)
{
    const IntersectionData& intersection = *mppIntersections[a];
    for (uint8_t s = 0; s < intersection.mucLinkCount; ++s) {
        WorldStreetsLink& link = mLinks[intersection.mauiLinks[s]];
        const unsigned int side = link.mauiIntersections[0] == a ? 0 : 1;
        if (link.mauiIntersections[1 - side] == b) {
            direction = side;
            return &link;
        }
    }
    return nullptr;
}

void WorldStreetsGraph::BuildCarConnectionLinks(unsigned int carConnectionCount, CarWaypointConnection** carConnections,
                                                unsigned int* intersectionOfWaypoint)
{
    for (unsigned int i = 0; i < carConnectionCount; ++i) {
        CarWaypointConnection* connection = carConnections[i];
        if ((connection->mucFlags & WaypointConnection::kucFlagInIntersection) != 0)
            continue;
        // a is the destination, so d names the end the lane heads for. In a link of intersections
        // 2 and 5, a connection from 2 to 5 has a = 5 and d = 1.
        const unsigned int a = intersectionOfWaypoint[connection->muiTo];
        const unsigned int b = intersectionOfWaypoint[connection->muiFrom];
        // A connection within one intersection, or between two that share
        // no link, belongs to no link.
        unsigned int d = 0;
        WorldStreetsLink* link =
            a == kuiNoIntersection || b == kuiNoIntersection || a == b ? nullptr : FindLink(a, b, d);
        if (link == nullptr)
            continue;
        if (link->maucLaneCount[d] >= WorldStreetsLink::kuiMaxLanes) {
            mbValid = false;
            return;
        }
        // From the left end of the list toward the right, past every lane
        // that is not on this connection's right.
        const BXVector2 from = connection->GetFromWaypoint()->GetGroundPos();
        const BXVector2 along = connection->GetToWaypoint()->GetGroundPos() - from;
        CarWaypointConnection** lanes = link->mappLanes[d];
        unsigned int slot = link->maucLaneCount[d];
        // Insertion keeps the rightmost lane in slot 0 and the leftmost last. For along = (0, 10),
        // a stored lane at r = (3, 0) gives 10 x 3 - 0 = 30, so it is on the right and the new
        // lane goes after it; one at r = (-3, 0) gives -30 and moves up a slot.
        while (slot > 0) {
            const BXVector2 r = lanes[slot - 1]->GetFromWaypoint()->GetGroundPos() - from;
            if (along.y * r.x - along.x * r.y > 0.0f)
                break;
            lanes[slot] = lanes[slot - 1];
            --slot;
        }
        lanes[slot] = connection;
        ++link->maucLaneCount[d];
        connection->SetOwner(link, WAYPOINT_OWNER_LINK);
    }
    // Slots are numbered only now, because each insertion may have moved lanes. Direction 1, lane
    // 2 becomes 1 x 4 + 2 = 6.
    for (WorldStreetsLink& link : mLinks)
        for (unsigned int d = 0; d < WorldStreetsLink::kuiDirectionCount; ++d)
            for (uint8_t k = 0; k < link.maucLaneCount[d]; ++k)
                link.mappLanes[d][k]->mucSlot = static_cast<uint8_t>(d * WorldStreetsLink::kuiMaxLanes + k);
}

void WorldStreetsGraph::CreateZones()
{
    // Room for all zones is reserved at once, as intersections, links and neighbour lists keep
    // pointers into mZones.
    mZones.Initialize(mLinks.GetCount() + muiIntersectionCount + kuiManualNodeCount, MEMALLOCTYPE_OBJECT);
    if (mZones.GetCapacity() == 0) {
        mbValid = false;
        return;
    }
    // Intersection zones come first in the array, so a scan from the front meets them before link
    // zones where the two overlap.
    for (unsigned int i = 0; i < muiIntersectionCount; ++i) {
        IntersectionData& intersection = *mppIntersections[i];
        WorldStreetsZone* zone = mZones.PushBack(WorldStreetsZone());
        zone->AddPoints(intersection.maCorners, kIntersectionSides);
        zone->SetIntersectionData(&intersection);
        intersection.mpZone = zone;
    }
    for (WorldStreetsLink& link : mLinks) {
        // A link without lanes has no edge to take its quad from.
        const unsigned int d = link.maucLaneCount[0] != 0 ? 0 : 1;
        if (link.maucLaneCount[d] == 0)
            continue;
        // The last lane is the leftmost. The intersection sides nearest to its two ends give the
        // quad, so the waypoints' side indices must be set before the graph is built.
        const CarWaypointConnection* lane = link.mappLanes[d][link.maucLaneCount[d] - 1];
        // Lanes of direction d head for the link's intersection d, the same meaning FindLink gives
        // it.
        const IntersectionData& to = *mppIntersections[link.mauiIntersections[d]];
        const IntersectionData& from = *mppIntersections[link.mauiIntersections[1 - d]];
        const unsigned int fs = lane->GetFromWaypoint()->mInfo.mucSideIndex;
        const unsigned int ts = lane->GetToWaypoint()->mInfo.mucSideIndex;
        // The quad joins a side of one intersection to a side of the other. A side index of 3 uses
        // corners (3 + 1) % 4 = 0 and 3.
        const BXVector2 points[] = {from.maCorners[(fs + 1) % kIntersectionSides], from.maCorners[fs],
                                    to.maCorners[(ts + 1) % kIntersectionSides], to.maCorners[ts]};
        WorldStreetsZone* zone = mZones.PushBack(WorldStreetsZone());
        zone->AddPoints(points, kIntersectionSides);
        zone->SetWorldStreetLink(link);
        link.mpZone = zone;
    }
    for (unsigned int i = 0; i < mZones.GetCount(); ++i) {
        // Starting at i + 1 tests each pair once, so both zones must be given the other as
        // neighbour here.
        for (unsigned int j = i + 1; j < mZones.GetCount(); ++j) {
            if (!mZones[i].IsConnected(mZones[j]))
                continue;
            if (!mZones[i].AddConnectedZone(mZones[j]) || !mZones[j].AddConnectedZone(mZones[i])) {
                mbValid = false;
                return;
            }
        }
    }
}

void WorldStreetsGraph::AddPedestrianConnectionIntoZones(unsigned int pedestrianConnectionCount,
                                                         WaypointConnection** pedestrianConnections)
{
    for (unsigned int i = 0; i < pedestrianConnectionCount; ++i) {
        WaypointConnection* connection = pedestrianConnections[i];
        if ((connection->mucFlags & WaypointConnection::kucFlagInIntersection) != 0)
            continue;
        // Only the midpoint between the two ends decides, and the first link zone holding it takes
        // the connection. One that lies in no link zone keeps the owner it had.
        const BXVector3 middle =
            (connection->GetFromWaypoint()->mPosition + connection->GetToWaypoint()->mPosition) * kMidpointWeight;
        for (WorldStreetsZone& zone : mZones) {
            if (zone.mucKind != WSZONE_LINK || !zone.IsPointInZone(middle))
                continue;
            WorldStreetsLink& link = *zone.mpLink;
            if (link.muiCrossingCount >= WorldStreetsLink::kuiMaxCrossings) {
                mbValid = false;
                return;
            }
            link.mapCrossings[link.muiCrossingCount++] = connection;
            connection->SetOwner(&link, WAYPOINT_OWNER_LINK);
            break;
        }
    }
}

void WorldStreetsGraph::UpdateActive(float /*dt*/)
{
    const unsigned int count = mZones.GetCount();
    if (count == 0 || gpAPIGameObj == nullptr)
        return;
    BUVector3 hero;
    gpAPIGameObj->GetPos(PlayerData::smPlayerInfo.mhHero, nullptr, nullptr, nullptr, nullptr, &hero);
    // Adding one half before the cast rounds to the nearest count: 2.4 gives 2 updates and 2.6
    // gives 3. A product under 0.5 gives none.
    const unsigned int updates = static_cast<unsigned int>(kRoundHalf + kfUpdateShare * static_cast<float>(count));
    for (unsigned int i = 0; i < updates; ++i) {
        WorldStreetsZone& zone = mZones[muiUpdateIndex];
        const float dx = hero.x - zone.mCentre.x;
        // mCentre is a ground point, so its y is the world z. The distance is stored squared and
        // must be compared with squared ranges.
        const float dz = hero.z - zone.mCentre.y;
        zone.mfHeroDistance = dx * dx + dz * dz;
        // The index outlives the call, so the next call goes on where this one stopped and wraps
        // at the end.
        muiUpdateIndex = (muiUpdateIndex + 1) % count;
    }
}

WorldStreetsZone* WorldStreetsGraph::GetZoneFromPoint(const BXVector3& point, WorldStreetsZone* hint)
{
    // The hint and its neighbours are tried first to spare the full scan; where zones overlap, the
    // answer can therefore depend on the hint.
    if (hint != nullptr) {
        if (hint->IsPointInZone(point))
            return hint;
        for (uint8_t n = 0; n < hint->mucNeighbourCount; ++n)
            if (hint->mapNeighbours[n]->IsPointInZone(point))
                return hint->mapNeighbours[n];
    }
    for (WorldStreetsZone& zone : mZones)
        if (zone.IsPointInZone(point))
            return &zone;
    return nullptr;
}

// Returns null only when there are no zones. nearest is written only when the full scan chose the
// zone, and then just its x and z; on the shortcut through the hint's neighbours it keeps the
// caller's value.
WorldStreetsZone* WorldStreetsGraph::GetNearestZoneFromPoint(const BXVector3& point, WorldStreetsZone* hint,
                                                             BXVector3* nearest)
{
    const BXVector2 ground(point.x, point.z);
    if (hint != nullptr) {
        for (uint8_t n = 0; n < hint->mucNeighbourCount; ++n)
            if (hint->mapNeighbours[n]->IsPointInZone(ground))
                return hint->mapNeighbours[n];
    }
    WorldStreetsZone* best = nullptr;
    float bestDistance = WorldStreetsZone::kfFar;
    BXVector2 bestPoint = ground;
    for (WorldStreetsZone& zone : mZones) {
        BXVector2 candidate = ground;
        const float distance = zone.GetNearestPos(ground, candidate);
        // The null test lets the first zone count whatever its distance, and a tie keeps the
        // earlier zone.
        if (best == nullptr || distance < bestDistance) {
            best = &zone;
            bestDistance = distance;
            bestPoint = candidate;
        }
    }
    if (best != nullptr && nearest != nullptr) {
        nearest->x = bestPoint.x;
        nearest->z = bestPoint.y;
    }
    return best;
}
