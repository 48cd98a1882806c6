/*
 * Builds the street model from a level's waypoint records and answers questions about it. Loading
 * measures the records, takes one memory block, carves the waypoints, connections and
 * intersections of both layers out of it, and then sets a separately allocated streets graph on
 * top; a failure on the way unloads everything. The model sits in static members, while the
 * manager object updates the graph, takes messages and keeps the table of NPC targets. The zone
 * searches share one routine that keeps its state in the zones themselves, told apart by a stamp,
 * so their results last only until the next search.
 */
#include "Gamelogic/BaseNPC/Manager/WaypointManager.h"

#include <initializer_list>
#include <new>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseNPC/Waypoint/ConnectionRegisteredNPC.h"
#include "Gamelogic/BaseNPC/Waypoint/IntersectionData.h"
#include "Gamelogic/BaseNPC/Waypoint/Waypoint.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointBlockCarver.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointConnection.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointDataView.h"
#include "Gamelogic/BaseNPC/Waypoint/WorldStreetsGraph.h"
#include "Gamelogic/Main/GLInstanciate.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {

// The block and the graph are freed under the same tag they were allocated with, so a change here
// covers both sides.
constexpr unsigned short kStreetAllocTag = 1;
constexpr uint32_t kQueryTypePlainObject = 0x1;
// Turns a profile value into a byte, and the cast drops the fraction: 0.5 gives 127.5, stored as
// 127.
constexpr float kProfileScale = 255.0f;
constexpr uint8_t kMaxTargetCount = 0xFF;
constexpr uint32_t kLowHalfMask = 0xFFFF;
// A car waypoint's list holds at most 255 exiting and 255 entering ones.
constexpr unsigned int kMaxCarListLength = 2 * WaypointDataView::kuiMaxCarConnectionsOneWay;

using View = WaypointDataView;

// Entries of one intersection by side; false when an entry names a
// connection outside its layer or overfills its side.
bool CountIntersectionEntries(const View::IntersectionRecord& record, uint32_t crossingLimit, uint32_t laneLimit,
                              unsigned int (&crossings)[IntersectionData::kuiSideCount],
                              unsigned int (&lanes)[IntersectionData::kuiSideCount])
{
    // The counts are added to what the arrays already hold, so the caller has to pass them in
    // zeroed.
    for (uint32_t i = 0; i < record.muiCrossingCount; ++i) {
        const View::CrossingEntry& entry = record.mpCrossings[i];
        // LoadIntersections uses these numbers as table indexes without checking them again, so
        // one past the layer has to be caught here.
        if (entry.muiConnection >= crossingLimit)
            return false;
        // A side out of range is not an error: the entry goes uncounted, and LoadIntersections
        // passes over it as well because none of the sides it walks matches. The count is raised
        // before it is compared, so exactly kuiMaxPerSide entries still fit.
        if (entry.muiSide < IntersectionData::kuiSideCount &&
            ++crossings[entry.muiSide] > IntersectionData::kuiMaxPerSide)
            return false;
    }
    for (uint32_t i = 0; i < record.muiLaneCount; ++i) {
        const View::LaneEntry& entry = record.mpLanes[i];
        if (entry.muiConnection >= laneLimit)
            return false;
        if (entry.muiSide < IntersectionData::kuiSideCount && ++lanes[entry.muiSide] > IntersectionData::kuiMaxPerSide)
            return false;
    }
    return true;
}

// Adds up the same pieces that the loading functions later take from the cursor, so a new Take
// there needs its share here or the block runs short. The sum is kept in 64 bits so that
// LoadBinaryData can see a size that would not fit the allocator's 32-bit argument.
uint64_t ModelBlockSize(const View& view)
{
    uint64_t size = 0;
    for (unsigned int layer = 0; layer < View::kuiLayerCount; ++layer) {
        const View::WaypointLayer& records = view.mLayers[layer];
        const uint64_t connectionBytes =
            layer == View::kuiCarLayer ? WaypointBlockCarver::Bytes<CarWaypointConnection>(records.muiConnectionCount)
                                       : WaypointBlockCarver::Bytes<WaypointConnection>(records.muiConnectionCount);
        // Waypoints are measured singly because LoadLayer takes them one at a time. The last term
        // covers the waypoints' own lists: a connection is entered at both of its ends, so 3
        // connections need 6 list slots.
        size += WaypointBlockCarver::Bytes<Waypoint*>(records.muiWaypointCount) +
                WaypointBlockCarver::Bytes<WaypointConnection*>(records.muiConnectionCount) +
                records.muiWaypointCount * WaypointBlockCarver::Bytes<Waypoint>(1) + connectionBytes +
                WaypointBlockCarver::Bytes<WaypointConnection*>(2ull * records.muiConnectionCount);
    }
    size += WaypointBlockCarver::Bytes<IntersectionData*>(view.muiIntersectionCount) +
            view.muiIntersectionCount * WaypointBlockCarver::Bytes<IntersectionData>(1) +
            WaypointBlockCarver::Bytes<WaypointConnection*>(view.muiCrossingTotal) +
            WaypointBlockCarver::Bytes<IntersectionLane*>(view.muiLaneTotal) +
            view.muiLaneTotal * WaypointBlockCarver::Bytes<IntersectionLane>(1);
    return size;
}

// The zone queue of a search: a binary min-heap on f of at most 200 zones.
class ZoneSearchQueue {
public:
    bool IsEmpty() const { return muiCount == 0; }

    // Takes the front; the last entry moves to the front and sinks below
    // every child whose f is not greater than its own.
    WorldStreetsZone* Pop()
    {
        // Needs at least one queued zone, since the count would wrap below zero otherwise;
        // SearchZones tests IsEmpty before each call.
        WorldStreetsZone* front = maZones[0];
        WorldStreetsZone* moving = maZones[--muiCount];
        unsigned int i = 0;
        for (;;) {
            // The children of slot i lie at 2i + 1 and 2i + 2, so slot 1 has slots 3 and 4. The
            // smaller of the two moves up, the left one on a tie.
            unsigned int child = 2 * i + 1;
            if (child >= muiCount)
                break;
            if (child + 1 < muiCount && maZones[child + 1]->mfTotal < maZones[child]->mfTotal)
                ++child;
            if (moving->mfTotal < maZones[child]->mfTotal)
                break;
            maZones[i] = maZones[child];
            i = child;
        }
        if (muiCount != 0)
            maZones[i] = moving;
        // With the flag cleared, a later path to this zone that is no dearer queues it again
        // instead of looking for it in the heap.
        front->mucInOpenList = 0;
        return front;
    }

    // A full queue gives its last slot to the zone unless the zone there has
    // a smaller f (the displaced zone keeps its in-queue flag).
    void Push(WorldStreetsZone* zone)
    {
        unsigned int i = muiCount;
        if (muiCount == WaypointManager::kuiSearchQueueCapacity) {
            // This is slot 199, a leaf, and not necessarily the zone with the largest f: a heap
            // orders only parents against children. A zone with an equal f takes the slot too.
            i = muiCount - 1;
            if (maZones[i]->mfTotal < zone->mfTotal)
                return;
        } else {
            ++muiCount;
        }
        maZones[i] = zone;
        RaiseFrom(i);
    }

    // Moves a queued zone toward the front after its f dropped; a zone no
    // longer in the queue stays out.
    void Raise(WorldStreetsZone* zone)
    {
        // The zones do not record their slot, so the heap is scanned for the pointer.
        for (unsigned int i = 0; i < muiCount; ++i) {
            if (maZones[i] == zone) {
                RaiseFrom(i);
                return;
            }
        }
    }

private:
    void RaiseFrom(unsigned int i)
    {
        // The zone is held aside while larger parents move down into the gap, and is written once
        // at the end. With f 3 in slot 4, 5 in slot 1 and 2 in slot 0, the 5 moves to slot 4 and
        // the zone stops in slot 1. An equal parent is passed too.
        WorldStreetsZone* zone = maZones[i];
        while (i > 0) {
            const unsigned int parent = (i - 1) / 2;
            if (zone->mfTotal > maZones[parent]->mfTotal)
                break;
            maZones[i] = maZones[parent];
            i = parent;
        }
        maZones[i] = zone;
    }

    // Only the first muiCount slots hold zones; the rest are left unset.
    WorldStreetsZone* maZones[WaypointManager::kuiSearchQueueCapacity];
    unsigned int muiCount = 0;
};

// Serves both as the cost of a step and as the estimate to the goal. A straight line is no longer
// than a chain of steps between the same centres, so apart from rounding the estimate does not
// exceed the cost of a path.
float CentreDistance(const WorldStreetsZone& a, const WorldStreetsZone& b)
{
    return (a.mCentre - b.mCentre).Length();
}

// The search both zone searches share: zones taken from the queue in order
// of f, each handed to visit (which stops the search by returning true) and
// expanded while its depth + 1 is below maxDepth. goal null: h = 0.
template <class Visit>
void SearchZones(WorldStreetsZone* start, const WorldStreetsZone* goal, unsigned int maxDepth, uint16_t stamp,
                 Visit visit)
{
    // The start gets the full set of search fields here because no other zone hands them to it.
    // The fields belong to the zone and not to the search, so a visit that began another search
    // would overwrite this one, and a caller has to read the parent chain before the next search.
    start->mpParent = nullptr;
    start->muiDepth = 0;
    start->mfPathCost = 0.0f;
    start->mfHeuristic = goal != nullptr ? CentreDistance(*start, *goal) : 0.0f;
    start->mfTotal = start->mfHeuristic;
    start->muiSearchStamp = stamp;
    start->mucInOpenList = 1;
    ZoneSearchQueue queue;
    queue.Push(start);
    while (!queue.IsEmpty()) {
        WorldStreetsZone* current = queue.Pop();
        if (visit(current))
            return;
        // Depth counts steps from the start, so maxDepth is the number of zones along a path. With
        // 3, zones at depth 0 and 1 are expanded, while one at depth 2 is still visited but gives
        // 2 + 1 >= 3 and goes no further.
        if (static_cast<unsigned int>(current->muiDepth) + 1 >= maxDepth)
            continue;
        for (uint8_t n = 0; n < current->mucNeighbourCount; ++n) {
            WorldStreetsZone* next = current->mapNeighbours[n];
            const float cost = current->mfPathCost + CentreDistance(*current, *next);
            // A different stamp means that the zone's cost, parent and flag come from an earlier
            // search and must not be compared. The estimate depends only on the goal, so it is
            // worked out once per search and kept when the zone is queued again.
            if (next->muiSearchStamp != stamp) {
                next->muiSearchStamp = stamp;
                next->mfHeuristic = goal != nullptr ? CentreDistance(*next, *goal) : 0.0f;
            } else if (next == current->mpParent || cost > next->mfPathCost) {
                continue;
            } else if (next->mucInOpenList != 0) {
                // The zone is still marked as queued and its new cost is no higher, so its f
                // cannot have grown and it only ever needs to move toward the front.
                next->mfPathCost = cost;
                next->mfTotal = cost + next->mfHeuristic;
                next->muiDepth = static_cast<uint16_t>(current->muiDepth + 1);
                next->mpParent = current;
                queue.Raise(next);
                continue;
            }
            // Two kinds of zone get here: one new to this search, and one already taken from the
            // queue to which a path of no higher cost has turned up. The second kind is queued and
            // visited again, so visit may see a zone more than once.
            next->mfPathCost = cost;
            next->mfTotal = cost + next->mfHeuristic;
            next->muiDepth = static_cast<uint16_t>(current->muiDepth + 1);
            next->mpParent = current;
            next->mucInOpenList = 1;
            queue.Push(next);
        }
    }
}

// Does nothing when no manager has registered its handle; a model loaded at that time stays
// loaded, but nobody is told.
void PostToManager(uint32_t id)
{
    if (gpAPILogic != nullptr && WaypointManager::smhWaypointManager != kNoGameObjHandle)
        gpAPILogic->PostMessage(WaypointManager::smhWaypointManager, nullptr, id, nullptr, 0,
                                ENGINE_STATE_CURRENT_PHASE);
}

} // namespace

BaseObject* GLInstanciateWaypointManager(const BaseArgs* args, uint32_t* first, uint32_t* second)
{
    return GLInstanciate<WaypointManager>(args, first, second);
}

WaypointManager::WaypointManager(const BaseArgs* args) : BaseLogic(STATE_COUNT, args)
{
    // The graph is updated only in this state, which HandleMessage requests when the message about
    // loaded data arrives.
    SetStateFn(STATE_ACTIVE, static_cast<StepFn>(&WaypointManager::UpdateActive), nullptr, nullptr, nullptr, nullptr,
               nullptr, BaseObjectStateEntry::kNoParent);
    if (gpAPIGameObj != nullptr) {
        gpAPIGameObj->AddGroupMask(GOGameObjMgrBC::kHandleCurrentLogic, nullptr, kGroupMask);
        // Kept in a static member because the load functions run without a manager object and
        // still have to post to it.
        smhWaypointManager = gpAPIGameObj->GetGameObj(GOGameObjMgrBC::kHandleCurrentLogic, nullptr);
    }
}

WaypointManager::~WaypointManager()
{
    // The model goes with the manager even when another object loaded it. RadIvaHunterControl's
    // destructor unloads as well, in either order: the first call leaves null pointers and zero
    // counts for the second.
    UnloadBinaryData();
    smhWaypointManager = kNoGameObjHandle;
    muiRegistrationCount = 0;
}

void WaypointManager::UpdateActive(float dt)
{
    if (smpWorldStreetGraph != nullptr)
        smpWorldStreetGraph->UpdateActive(dt);
}

// --- Loading -------------------------------------------------------------------

bool WaypointManager::LoadBinaryData(ResourceHandle resource)
{
    const WaypointDataView view(resource);
    return LoadBinaryData(view);
}

bool WaypointManager::LoadBinaryData(const WaypointDataView& view)
{
    // The old model goes before the new data is looked at, so a load that fails leaves no model
    // rather than the previous one.
    UnloadBinaryData();
    if (view.IsEmpty())
        return false;
    const uint64_t size = ModelBlockSize(view);
    // The allocator takes a 32-bit size; without this test the cast below would cut a larger one
    // down to a block that is too small.
    if (size == 0 || size > UINT32_MAX)
        return false;
    smpuiMem = static_cast<unsigned char*>(
        AllocUtil::MemAlloc(static_cast<unsigned int>(size), kStreetAllocTag, MEMALLOCTYPE_OBJECT));
    if (smpuiMem == nullptr)
        return false;

    WaypointBlockCarver cursor(smpuiMem, size);
    for (unsigned int layer = 0; layer < kuiLayerCount; ++layer) {
        const View::WaypointLayer& records = view.mLayers[layer];
        // Only the pointer tables are taken here. Their slots are filled by the load functions
        // below, so nothing may read the model through them until those have run.
        smppWaypoints[layer] = cursor.Take<Waypoint*>(records.muiWaypointCount);
        smppConnections[layer] = cursor.Take<WaypointConnection*>(records.muiConnectionCount);
        smuiWaypointCount[layer] = static_cast<uint16_t>(records.muiWaypointCount);
        smuiConnectionCount[layer] = static_cast<uint16_t>(records.muiConnectionCount);
    }
    smppIntersection = cursor.Take<IntersectionData*>(view.muiIntersectionCount);
    // Starts at zero although the table has its full length: LoadIntersections raises the count
    // after each finished intersection, so the count covers only filled slots.
    smuiIntersectionCount = 0;

    // Both layers come before the intersections, which point at their connections. The car lists
    // are reordered after that, and the graph is built last because it takes the finished tables.
    LoadConnectionsAndWaypoints(view, cursor);
    LoadCarConnectionsAndWaypoints(view, cursor);
    LoadIntersections(view, cursor);
    OrderCarWaypointLists();
    SetCurves(view);

    const uint16_t carCount = smuiConnectionCount[View::kuiCarLayer];
    // The graph wants car connections under their own type while the layer table holds base
    // pointers, so a temporary array carries the converted ones.
    WorkBuffer<CarWaypointConnection*> cars(carCount, MEMALLOCTYPE_WORKBUFFER);
    void* graphMemory = AllocUtil::MemAlloc(sizeof(WorldStreetsGraph), kStreetAllocTag, MEMALLOCTYPE_OBJECT);
    if ((carCount != 0 && cars.Get() == nullptr) || graphMemory == nullptr) {
        // The graph's memory is not yet in smpWorldStreetGraph, so UnloadBinaryData would not find
        // it and it has to be freed here.
        AllocUtil::MemFree(graphMemory, kStreetAllocTag);
        UnloadBinaryData();
        return false;
    }
    for (uint16_t i = 0; i < carCount; ++i)
        cars[i] = static_cast<CarWaypointConnection*>(smppConnections[View::kuiCarLayer][i]);
    smpWorldStreetGraph = new (graphMemory)
        WorldStreetsGraph(smuiWaypointCount[0] + smuiWaypointCount[1], carCount, cars.Get(), smuiConnectionCount[0],
                          smppConnections[0], smuiIntersectionCount, smppIntersection);
    // Data over the model's limits gives no model at all.
    if (!smpWorldStreetGraph->IsValid()) {
        // The rejected graph is already stored in the static pointer, so this call destroys it
        // together with the block.
        UnloadBinaryData();
        return false;
    }
    // Posted only when every step has succeeded, so the manager does not become active over a
    // partial model.
    PostToManager(kMsgDataLoaded);
    return true;
}

void WaypointManager::LoadConnectionsAndWaypoints(const WaypointDataView& view, WaypointBlockCarver& cursor)
{
    LoadLayer(view, View::kuiPedestrianLayer, cursor);
}

void WaypointManager::LoadCarConnectionsAndWaypoints(const WaypointDataView& view, WaypointBlockCarver& cursor)
{
    LoadLayer(view, View::kuiCarLayer, cursor);
}

void WaypointManager::LoadLayer(const WaypointDataView& view, unsigned int layer, WaypointBlockCarver& cursor)
{
    const View::WaypointLayer& records = view.mLayers[layer];
    if (records.muiWaypointCount == 0)
        return;
    WaypointConnection** connections = smppConnections[layer];
    // The car connections are a derived type with members of their own, so each layer's array is
    // taken under its real type and reached through the pointer table. Stepping through a car
    // array with a base pointer would use the wrong element size.
    if (layer == View::kuiCarLayer) {
        CarWaypointConnection* cars = cursor.Take<CarWaypointConnection>(records.muiConnectionCount);
        for (uint32_t i = 0; i < records.muiConnectionCount; ++i)
            connections[i] = &cars[i];
    } else {
        WaypointConnection* plain = cursor.Take<WaypointConnection>(records.muiConnectionCount);
        for (uint32_t i = 0; i < records.muiConnectionCount; ++i)
            connections[i] = &plain[i];
    }
    for (uint32_t i = 0; i < records.muiConnectionCount; ++i) {
        const View::ConnectionRecord& record = records.mpConnections[i];
        WaypointConnection& connection = *connections[i];
        connection.mfValueA = record.mfValueA;
        connection.mfLength = record.mfValueB;
        connection.mucFlags = static_cast<uint8_t>(record.muiFlags);
        connection.muiIndex = static_cast<uint16_t>(i);
    }

    // The waypoints' counts grow back to their declared values as the
    // connections are appended (the reader checked that they match).
    for (uint32_t j = 0; j < records.muiWaypointCount; ++j) {
        const View::WaypointRecord& record = records.mpWaypoints[j];
        Waypoint* waypoint = cursor.Take<Waypoint>(1);
        smppWaypoints[layer][j] = waypoint;
        waypoint->muiIndex = static_cast<uint16_t>(j);
        waypoint->mPosition = record.mPosition;
        // Room for exactly the declared number of entries; the assertion below watches that the
        // appending stays within it.
        waypoint->mppConnections = cursor.Take<WaypointConnection*>(record.muiConnectionCount);
    }
    for (uint32_t i = 0; i < records.muiConnectionCount; ++i) {
        const View::ConnectionRecord& record = records.mpConnections[i];
        WaypointConnection* connection = connections[i];
        // A connection from waypoint 2 to waypoint 5 is entered in the list of 2 and then in the
        // list of 5. One that starts and ends at the same waypoint is entered there twice.
        for (const uint32_t end : {record.muiFrom, record.muiTo}) {
            Waypoint* waypoint = smppWaypoints[layer][end];
            BU_ASSERT(waypoint->muiConnectionCount < records.mpWaypoints[end].muiConnectionCount,
                      "waypoint list filled past its declared count");
            waypoint->mppConnections[waypoint->muiConnectionCount++] = connection;
        }
        connection->mucLayer = static_cast<uint8_t>(layer);
        connection->muiFrom = static_cast<uint16_t>(record.muiFrom);
        connection->muiTo = static_cast<uint16_t>(record.muiTo);
    }
}

void WaypointManager::LoadIntersections(const WaypointDataView& view, WaypointBlockCarver& cursor)
{
    const uint32_t crossingLimit = view.mLayers[View::kuiPedestrianLayer].muiConnectionCount;
    const uint32_t laneLimit = view.mLayers[View::kuiCarLayer].muiConnectionCount;
    const View::ConnectionRecord* carRecords = view.mLayers[View::kuiCarLayer].mpConnections;
    for (uint32_t k = 0; k < view.muiIntersectionCount; ++k) {
        const View::IntersectionRecord& record = view.mpIntersections[k];
        unsigned int crossingCount[IntersectionData::kuiSideCount] = {};
        unsigned int laneCount[IntersectionData::kuiSideCount] = {};
        // The first intersection with a bad entry ends the loading of
        // intersections; the graph is built over those before it.
        if (!CountIntersectionEntries(record, crossingLimit, laneLimit, crossingCount, laneCount))
            return;
        // Taken only after the entries have passed the check, so a rejected intersection uses none
        // of the block.
        IntersectionData* intersection = cursor.Take<IntersectionData>(1);
        smppIntersection[k] = intersection;
        intersection->mPosition = record.mPosition;
        for (unsigned int c = 0; c < IntersectionData::kuiSideCount; ++c)
            intersection->maCorners[c] = record.maCorners[c];
        // The entries are scanned once per side, which gives each side one unbroken list in record
        // order however the sides are mixed. Entries for sides 1, 0, 1 leave one pointer for side
        // 0 and two for side 1.
        for (uint32_t s = 0; s < IntersectionData::kuiSideCount; ++s) {
            WaypointConnection** crossings = cursor.Take<WaypointConnection*>(crossingCount[s]);
            intersection->mappCrossings[s] = crossings;
            for (uint32_t i = 0; i < record.muiCrossingCount; ++i) {
                const View::CrossingEntry& entry = record.mpCrossings[i];
                if (entry.muiSide != s)
                    continue;
                WaypointConnection* connection = smppConnections[View::kuiPedestrianLayer][entry.muiConnection];
                connection->mucFlags |= WaypointConnection::kucFlagInIntersection;
                crossings[intersection->maucCrossingCount[s]++] = connection;
            }
            IntersectionLane** lanes = cursor.Take<IntersectionLane*>(laneCount[s]);
            intersection->mapppLanes[s] = lanes;
            for (uint32_t i = 0; i < record.muiLaneCount; ++i) {
                const View::LaneEntry& entry = record.mpLanes[i];
                if (entry.muiSide != s)
                    continue;
                auto* connection =
                    static_cast<CarWaypointConnection*>(smppConnections[View::kuiCarLayer][entry.muiConnection]);
                // The entry tells only which connection the lane uses and where it leaves; the
                // lane's values come from that connection's own record, which has the same index.
                const View::ConnectionRecord& source = carRecords[entry.muiConnection];
                IntersectionLane* lane = cursor.Take<IntersectionLane>(1);
                lanes[intersection->maucLaneCount[s]++] = lane;
                lane->mpConnection = connection;
                lane->muiExitSide = static_cast<uint16_t>(entry.muiExitSide & kLowHalfMask);
                lane->muiLaneValue = source.muiLaneValue;
                for (unsigned int v = 0; v < IntersectionLane::kuiProfileCount; ++v)
                    lane->maucProfile[v] = static_cast<uint8_t>(source.mafProfile[v] * kProfileScale);
                lane->mfValueC = source.mfValueC;
                lane->mfValueD = source.mfValueD;
                connection->mucFlags |= WaypointConnection::kucFlagInIntersection;
                // A connection has room for one lane, so if several entries name it, the last one
                // processed stays.
                connection->mpLane = lane;
                // Sides are compared around the intersection, with the remainder closing the
                // circle. With four sides, a lane entering at side 3 turns right when it leaves at
                // (3 + 1) % 4 = 0 and left at (3 + 3) % 4 = 2. Any other exit side sets neither
                // flag.
                if (lane->muiExitSide == (s + 1) % IntersectionData::kuiSideCount)
                    connection->mucFlags |= WaypointConnection::kucFlagTurnRight;
                else if (lane->muiExitSide == (s + 3) % IntersectionData::kuiSideCount)
                    connection->mucFlags |= WaypointConnection::kucFlagTurnLeft;
            }
        }
        for (uint32_t s = 0; s < IntersectionData::kuiSideCount; ++s) {
            for (uint8_t i = 0; i < intersection->maucLaneCount[s]; ++i)
                intersection->mapppLanes[s][i]->mpConnection->ComputeWaypointIntersectionSideIndex(
                    intersection->maCorners);
            for (uint8_t i = 0; i < intersection->maucCrossingCount[s]; ++i)
                intersection->mappCrossings[s][i]->ComputeWaypointIntersectionSideIndex(intersection->maCorners);
        }
        // Raised only now that the intersection is complete, so when a later one is rejected the
        // count still covers just the finished ones.
        smuiIntersectionCount = static_cast<uint16_t>(k + 1);
    }
}

// Each car waypoint's list: its exiting connections in reverse list order,
// then its entering ones in reverse list order.
void WaypointManager::OrderCarWaypointLists()
{
    // Each array could take a whole list by itself, so even a waypoint with connections in one
    // direction only fits.
    WaypointConnection* exiting[kMaxCarListLength];
    WaypointConnection* entering[kMaxCarListLength];
    for (uint16_t w = 0; w < smuiWaypointCount[View::kuiCarLayer]; ++w) {
        Waypoint& waypoint = *smppWaypoints[View::kuiCarLayer][w];
        unsigned int exitCount = 0;
        unsigned int enterCount = 0;
        for (uint16_t i = 0; i < waypoint.muiConnectionCount; ++i) {
            WaypointConnection* connection = waypoint.mppConnections[i];
            // Being the start decides, so a connection that both starts and ends here counts as
            // exiting for both of its entries.
            if (connection->muiFrom == waypoint.muiIndex)
                exiting[exitCount++] = connection;
            else
                entering[enterCount++] = connection;
        }
        BU_ASSERT(exitCount <= WaypointDataView::kuiMaxCarConnectionsOneWay &&
                      enterCount <= WaypointDataView::kuiMaxCarConnectionsOneWay,
                  "car waypoint list longer than its byte counts");
        unsigned int out = 0;
        // The lists are read from the back, so a list of exit A, enter B, exit C, enter D becomes
        // C, A, D, B.
        for (unsigned int i = exitCount; i > 0; --i)
            waypoint.mppConnections[out++] = exiting[i - 1];
        for (unsigned int i = enterCount; i > 0; --i)
            waypoint.mppConnections[out++] = entering[i - 1];
        waypoint.mucExitingCount = static_cast<uint8_t>(exitCount);
        // The entering connections follow directly after the exiting ones, so the index of the
        // first equals the number of exits: with 2 exits, slots 0 and 1 are exits and entering
        // starts at 2.
        waypoint.mucFirstEntering = static_cast<uint8_t>(exitCount);
    }
}

void WaypointManager::SetCurves(const WaypointDataView& view)
{
    for (unsigned int layer = 0; layer < kuiLayerCount; ++layer) {
        for (uint16_t i = 0; i < smuiConnectionCount[layer]; ++i) {
            // Record and connection share the index because LoadLayer fills the table in record
            // order; sorting the table would break this pairing.
            const View::ConnectionRecord& record = view.mLayers[layer].mpConnections[i];
            smppConnections[layer][i]->SetCubicBezierConnection(record.mControlPoint1, record.mControlPoint2);
        }
    }
}

void WaypointManager::UnloadBinaryData()
{
    // The objects in the street category are killed while the model still stands, and only if
    // there is one to unload.
    if (smpuiMem != nullptr && gpAPIGameObj != nullptr) {
        GetObjParams query;
        query.muiFlags = kQueryTypePlainObject | GetObjParams::kFlagGroupId;
        query.muiGroupId = kuiStreetObjectCategory;
        gpAPIGameObj->Kill(GOGameObjMgrBC::kHandleQueryNextAfterCurrent, &query);
    }
    // One call releases the waypoints, connections, lanes and intersections of both layers
    // together; no destructors are run for them, so these types must not come to own other memory.
    AllocUtil::MemFree(smpuiMem, kStreetAllocTag);
    smpuiMem = nullptr;
    for (unsigned int layer = 0; layer < kuiLayerCount; ++layer) {
        smppWaypoints[layer] = nullptr;
        smppConnections[layer] = nullptr;
        smuiWaypointCount[layer] = 0;
        smuiConnectionCount[layer] = 0;
    }
    // The intersections lay in the freed block.
    smppIntersection = nullptr;
    smuiIntersectionCount = 0;
    if (smpWorldStreetGraph != nullptr) {
        // The graph was constructed in memory allocated by hand, so it is destroyed explicitly
        // before that memory is freed. The block is already gone at this point, so the graph's
        // destructor must not reach into waypoints or connections.
        smpWorldStreetGraph->~WorldStreetsGraph();
        AllocUtil::MemFree(smpWorldStreetGraph, kStreetAllocTag);
        smpWorldStreetGraph = nullptr;
    }
    // The links are only forgotten here, not freed.
    smpLinks = nullptr;
}

// --- Model access --------------------------------------------------------------

IntersectionData* WaypointManager::GetIntersection(unsigned int index)
{
    // The count can be lower than the number in the level data, because loading stops at the first
    // bad intersection; callers have to expect null.
    return index < smuiIntersectionCount ? smppIntersection[index] : nullptr;
}

WorldStreetsLink* WaypointManager::GetLink(unsigned int index)
{
    // Unlike the accessors around it, this one asserts instead of returning null, so the caller
    // must have a valid index.
    BU_ASSERT(smpLinks != nullptr && index < smpLinks->GetCount(), "link index past the street links");
    return &(*smpLinks)[index];
}

Waypoint* WaypointManager::GetWaypoint(unsigned int layer, unsigned int index)
{
    if (layer >= kuiLayerCount || index >= smuiWaypointCount[layer])
        return nullptr;
    return smppWaypoints[layer][index];
}

WaypointConnection* WaypointManager::GetConnection(unsigned int layer, unsigned int index)
{
    if (layer >= kuiLayerCount || index >= smuiConnectionCount[layer])
        return nullptr;
    return smppConnections[layer][index];
}

WorldStreetsZone* WaypointManager::GetNearestZoneFromPoint(const BXVector3& point, WorldStreetsZone* hint,
                                                           BXVector3* nearest)
{
    if (smpWorldStreetGraph == nullptr)
        return nullptr;
    // When this first lookup finds a zone, nearest is left as the caller had it; only the fallback
    // below is given it.
    WorldStreetsZone* zone = smpWorldStreetGraph->GetZoneFromPoint(point, hint);
    if (zone != nullptr)
        return zone;
    return smpWorldStreetGraph->GetNearestZoneFromPoint(point, hint, nearest);
}

// --- Zone searches -------------------------------------------------------------

uint16_t WaypointManager::NextSearchStamp()
{
    // Zero is skipped, which leaves it free to mark zones that no search has touched: after 65,535
    // the counter wraps to 0, the zones are reset and 1 is handed out.
    if (++smuiPathRequest != 0)
        return smuiPathRequest;
    // A wrapped stamp could match a zone untouched for 65,536 searches.
    if (smpWorldStreetGraph != nullptr) {
        for (unsigned int i = 0; i < smpWorldStreetGraph->GetZoneCount(); ++i) {
            WorldStreetsZone& zone = smpWorldStreetGraph->GetZone(i);
            zone.muiSearchStamp = 0;
            zone.mucInOpenList = 0;
        }
    }
    smuiPathRequest = 1;
    return smuiPathRequest;
}

unsigned int WaypointManager::GetZonePath(WorldStreetsZone* start, WorldStreetsZone* goal, unsigned int maxZones,
                                          WorldStreetsZone** path)
{
    if (maxZones == 0 || start == nullptr || goal == nullptr || path == nullptr)
        return 0;
    // Answered without a search, which also leaves the zones' search fields and the stamp
    // untouched.
    if (start == goal) {
        path[0] = start;
        return 1;
    }
    bool reached = false;
    // maxZones doubles as the depth limit, so the search does not go looking for paths that could
    // not fit the caller's array.
    SearchZones(start, goal, maxZones, NextSearchStamp(), [&](WorldStreetsZone* zone) {
        reached = zone == goal;
        return reached;
    });
    if (!reached)
        return 0;
    // A zone re-parented after its children were queued can leave a parent
    // chain longer than its depth (or, over zones of equal centres, a loop):
    // such a chain does not fit the caller's array and counts as no path.
    unsigned int count = 0;
    // Counted in full before anything is written, so the array is untouched when the result is 0.
    // The limit also ends the walk if the chain loops.
    for (const WorldStreetsZone* zone = goal; zone != nullptr; zone = zone->mpParent)
        if (++count > maxZones)
            return 0;
    unsigned int written = 0;
    // The chain is followed from the goal back, so path[0] is the goal and the last zone written
    // is the start; a caller walking the route forward reads it from the end.
    for (WorldStreetsZone* zone = goal; zone != nullptr; zone = zone->mpParent)
        path[written++] = zone;
    return written;
}

void WaypointManager::ExploreWSZone(WorldStreetsZone* start, unsigned int maxDepth, ExploreFn fn, void* userData)
{
    if (start == nullptr || maxDepth == 0 || fn == nullptr)
        return;
    // Without a goal the estimate is 0 and f is just the path cost, so zones are taken by their
    // distance from the start along the zones. The exploration ends early when fn returns true,
    // and fn must not begin another zone search.
    SearchZones(start, nullptr, maxDepth, NextSearchStamp(),
                [&](WorldStreetsZone* zone) { return fn(zone, userData); });
}

// --- Messages ------------------------------------------------------------------

uint32_t WaypointManager::HandleMessage(uint32_t id, void* data)
{
    // This first switch only separates the manager's own messages from those for the base class,
    // so a new message has to be added here as well as below.
    switch (id) {
    case kMsgDataLoaded:
    case kMsgLevelRespawn:
    case kMsgRegisterOnConnection:
    case kMsgUnregisterFromConnection:
    case kMsgRegisterOnTarget:
    case kMsgUnregisterFromTarget:
    case kMsgNPCNotice:
        break;
    default:
        return BaseLogic::HandleMessage(id, data);
    }
    // Without a model the manager's own messages count as handled but have no effect.
    if (smpuiMem == nullptr)
        return 1;
    if (id == kMsgDataLoaded) {
        SetNextState(STATE_ACTIVE, kExecutingSlot);
        return 1;
    }
    if (id == kMsgLevelRespawn) {
        // Only the runtime values of the connections are cleaned; the target table keeps its
        // registrations through a respawn.
        for (unsigned int layer = 0; layer < kuiLayerCount; ++layer)
            for (uint16_t i = 0; i < smuiConnectionCount[layer]; ++i)
                smppConnections[layer][i]->CleanRuntimeValue();
        return 1;
    }
    // The sender is only tested for presence; the NPC concerned is the one named in the message
    // data.
    const GameObjHandle sender = gpAPILogic != nullptr ? gpAPILogic->GetSender() : kNoGameObjHandle;
    const auto* message = static_cast<const WaypointNPC_MsgData*>(data);
    if (sender == kNoGameObjHandle || message == nullptr || message->mpNPC == nullptr)
        return 1;
    ConnectionRegisteredNPC* npc = message->mpNPC;
    switch (id) {
    case kMsgRegisterOnConnection:
        RegisterOnConnection(static_cast<WaypointConnection*>(message->mpTarget), npc);
        break;
    case kMsgUnregisterFromConnection:
        RegisterOnConnection(nullptr, npc);
        break;
    case kMsgRegisterOnTarget:
        RegisterOnTarget(static_cast<WaypointNPCTarget*>(message->mpTarget), npc);
        break;
    case kMsgUnregisterFromTarget:
        UnregisterFromTarget(npc);
        break;
    // kMsgNPCNotice ends here: it is accepted without any action.
    default:
        break;
    }
    return 1;
}

// Moves npc from its connection (if any) to connection (none for null).
void WaypointManager::RegisterOnConnection(WaypointConnection* connection, ConnectionRegisteredNPC* npc)
{
    // The call is given no connection, so it is made while the NPC still points at the old one.
    // AddVehicleLength likewise waits until the new connection is set.
    npc->RemoveVehicleLength();
    if (npc->mpConnection != nullptr) {
        npc->mpConnection->UnregisterNPC(npc);
        npc->mpConnection = nullptr;
    }
    if (connection == nullptr)
        return;
    npc->mpConnection = connection;
    connection->RegisterNPC(npc);
    npc->AddVehicleLength();
}

WaypointManager::Registration* WaypointManager::FindRegistration(const ConnectionRegisteredNPC* npc)
{
    for (unsigned int i = 0; i < muiRegistrationCount; ++i)
        if (maRegistrations[i].mpNPC == npc)
            return &maRegistrations[i];
    return nullptr;
}

void WaypointManager::RegisterOnTarget(WaypointNPCTarget* target, ConnectionRegisteredNPC* npc)
{
    Registration* registration = FindRegistration(npc);
    if (registration == nullptr) {
        // A full table takes no one more.
        if (muiRegistrationCount >= kuiRegistrationCapacity)
            return;
        // The slot belongs to this NPC from now on: unregistering clears its target but does not
        // give the slot back, so the table fills by the number of different NPCs.
        registration = &maRegistrations[muiRegistrationCount++];
        registration->mpNPC = npc;
    } else if (registration->mpTarget != nullptr && registration->mpTarget->mucRegisteredCount > 0) {
        // The old target gives up its count before the new one gains it, so registering again on
        // the same target goes from 3 to 2 and back to 3.
        --registration->mpTarget->mucRegisteredCount;
    }
    registration->mpTarget = target;
    // The count stops at 255, because one more would wrap a byte to 0 and make a crowded target
    // look empty.
    if (target != nullptr && target->mucRegisteredCount < kMaxTargetCount)
        ++target->mucRegisteredCount;
}

void WaypointManager::UnregisterFromTarget(ConnectionRegisteredNPC* npc)
{
    Registration* registration = FindRegistration(npc);
    if (registration == nullptr || registration->mpTarget == nullptr)
        return;
    // A count already at 0 is left alone, since one less would wrap it to 255.
    if (registration->mpTarget->mucRegisteredCount > 0)
        --registration->mpTarget->mucRegisteredCount;
    // The entry stays in the table without a target, so a repeated call returns early and the NPC
    // can register again even when the table is full.
    registration->mpTarget = nullptr;
}
