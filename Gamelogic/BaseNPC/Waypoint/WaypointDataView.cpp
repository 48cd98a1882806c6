/*
 * Turns a level's binary street data into host records, or refuses it as a whole. Loading takes
 * two passes: the first walks the counts to check that the records lie inside the data and to size
 * one block, the second carves that block in the same order and reads the fields into it. A last
 * check compares connection ends and counts across the finished records. Each load first releases
 * the old block, and a failure at any step leaves the view empty. Record pointers aim into that
 * block, so they last only until the next load or the view's end.
 */
#include "Gamelogic/BaseNPC/Waypoint/WaypointDataView.h"

#include "Engine/GameLogic/GLAPIResource.h"
#include "Gamelogic/BaseNPC/Waypoint/WaypointBlockCarver.h"
#include "Gamelogic/Main/Util/AllocUtil.h"
#include "Gamelogic/Main/Util/DataStream.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

namespace {

constexpr unsigned short kViewAllocTag = 1;
// Offsets in an intersection's head of its two entry counts.
constexpr size_t kIntersectionCrossingCountOffset = 44;
// The position takes 12 bytes and the four corners 4 x 8 = 32, which puts the crossing count at 44
// and this one at 48; the head ends at 52.
constexpr size_t kIntersectionLaneCountOffset = 48;

uint32_t ViewReadU32(const unsigned char* p)
{
    unsigned int value = 0;
    DataStream::ReadInt32(p, value);
    return value;
}

const unsigned char* ReadWaypoint(const unsigned char* p, WaypointDataView::WaypointRecord& out)
{
    p = DataStream::ReadVector(p, out.mPosition);
    return DataStream::ReadInt32(p, out.muiConnectionCount);
}

const unsigned char* ReadConnection(const unsigned char* p, WaypointDataView::ConnectionRecord& out)
{
    // Fields are read in file order. Five 4-byte fields, two vectors of 12, the lane value, 32
    // profile floats and two last floats make 20 + 24 + 4 + 128 + 8 = 184 bytes, which must stay
    // equal to kConnectionBytes.
    p = DataStream::ReadInt32(p, out.muiFrom);
    p = DataStream::ReadInt32(p, out.muiTo);
    p = DataStream::ReadFloat(p, out.mfValueA);
    p = DataStream::ReadFloat(p, out.mfValueB);
    p = DataStream::ReadInt32(p, out.muiFlags);
    p = DataStream::ReadVector(p, out.mControlPoint1);
    p = DataStream::ReadVector(p, out.mControlPoint2);
    p = DataStream::ReadInt32(p, out.muiLaneValue);
    for (float& value : out.mafProfile)
        p = DataStream::ReadFloat(p, value);
    p = DataStream::ReadFloat(p, out.mfValueC);
    return DataStream::ReadFloat(p, out.mfValueD);
}

} // namespace

// Refused data raises no error here; IsEmpty tells the caller.
WaypointDataView::WaypointDataView(ResourceHandle resource)
{
    if (resource != kNoResourceHandle)
        LoadBinaryData(resource);
}

WaypointDataView::~WaypointDataView()
{
    Release();
}

// Counts and pointers are reset with the block, since they would otherwise describe freed memory.
// muiVersion stays, so the version of refused data can still be read.
void WaypointDataView::Release()
{
    AllocUtil::MemFree(mpuiMem, kViewAllocTag);
    mpuiMem = nullptr;
    for (WaypointLayer& layer : mLayers)
        layer = WaypointLayer();
    muiIntersectionCount = 0;
    mpIntersections = nullptr;
    muiCrossingTotal = 0;
    muiLaneTotal = 0;
}

bool WaypointDataView::LoadBinaryData(ResourceHandle resource)
{
    // Without an API or a handle, Read still runs on null, so that the records of an earlier load
    // are dropped.
    if (gpAPIResource == nullptr || resource == kNoResourceHandle)
        return Read(nullptr, 0);
    uint32_t size = 0;
    const void* data = gpAPIResource->GetBinaryData(resource, &size);
    return Read(static_cast<const unsigned char*>(data), data != nullptr ? size : 0);
}

bool WaypointDataView::Read(const unsigned char* data, size_t size)
{
    Release();
    muiVersion = 0;
    if (data == nullptr || size < kHeaderBytes)
        return false;
    const unsigned char* p = DataStream::ReadInt32(data, muiVersion);
    if (muiVersion != kuiVersion)
        return false;

    // With the version, these four counts and the three intersection totals make eight 32-bit
    // values, the 32 bytes of the header.
    uint32_t waypoints[kuiLayerCount];
    uint32_t connections[kuiLayerCount];
    p = DataStream::ReadInt32(p, waypoints[0]);
    p = DataStream::ReadInt32(p, waypoints[1]);
    p = DataStream::ReadInt32(p, connections[0]);
    p = DataStream::ReadInt32(p, connections[1]);
    uint32_t intersections = 0;
    uint32_t crossingTotal = 0;
    uint32_t laneTotal = 0;
    p = DataStream::ReadInt32(p, intersections);
    p = DataStream::ReadInt32(p, crossingTotal);
    DataStream::ReadInt32(p, laneTotal);

    // Every record must lie inside the data; sizes in 64 bits so that no
    // count can wrap them.
    uint64_t offset = kHeaderBytes;
    uint64_t blockSize = 0;
    for (uint32_t layer = 0; layer < kuiLayerCount; ++layer) {
        if (waypoints[layer] > kuiMaxCount || connections[layer] > kuiMaxCount)
            return false;
        // Connections need waypoints to end at, and the copy loop further down skips a layer
        // without waypoints together with its connections.
        if (waypoints[layer] == 0 && connections[layer] != 0)
            return false;
        offset += static_cast<uint64_t>(waypoints[layer]) * kWaypointBytes +
                  static_cast<uint64_t>(connections[layer]) * kConnectionBytes;
        // These sums must name the same types and counts as the Take calls further down, or the
        // carver would run past the block.
        blockSize += WaypointBlockCarver::Bytes<WaypointRecord>(waypoints[layer]) +
                     WaypointBlockCarver::Bytes<ConnectionRecord>(connections[layer]);
    }
    if (intersections > kuiMaxIntersections || offset > size)
        return false;
    const uint64_t intersectionStart = offset;
    uint64_t crossingSum = 0;
    uint64_t laneSum = 0;
    for (uint32_t k = 0; k < intersections; ++k) {
        // The head must fit before its two counts are read.
        if (offset + kIntersectionHeadBytes > size)
            return false;
        const uint64_t crossingCount = ViewReadU32(data + offset + kIntersectionCrossingCountOffset);
        const uint64_t laneCount = ViewReadU32(data + offset + kIntersectionLaneCountOffset);
        // With 4 crossings and 8 lanes an intersection takes 52 + 32 + 96 = 180 bytes. Testing
        // offset after each one keeps the next step inside the data.
        offset += kIntersectionHeadBytes + crossingCount * kCrossingEntryBytes + laneCount * kLaneEntryBytes;
        if (offset > size)
            return false;
        crossingSum += crossingCount;
        laneSum += laneCount;
    }
    // The model's block is sized from the two totals.
    if (crossingSum != crossingTotal || laneSum != laneTotal)
        return false;
    blockSize += WaypointBlockCarver::Bytes<IntersectionRecord>(intersections) +
                 WaypointBlockCarver::Bytes<CrossingEntry>(crossingTotal) +
                 WaypointBlockCarver::Bytes<LaneEntry>(laneTotal);
    // MemAlloc is given a 32-bit size. A file without a single record also ends here and reads as
    // empty.
    if (blockSize == 0 || blockSize > UINT32_MAX)
        return false;

    mpuiMem = static_cast<unsigned char*>(
        AllocUtil::MemAlloc(static_cast<unsigned int>(blockSize), kViewAllocTag, MEMALLOCTYPE_OBJECT));
    if (mpuiMem == nullptr)
        return false;
    WaypointBlockCarver block(mpuiMem, blockSize);

    p = data + kHeaderBytes;
    for (uint32_t layer = 0; layer < kuiLayerCount; ++layer) {
        WaypointLayer& out = mLayers[layer];
        if (waypoints[layer] == 0)
            continue;
        out.muiWaypointCount = waypoints[layer];
        out.mpWaypoints = block.Take<WaypointRecord>(waypoints[layer]);
        for (uint32_t i = 0; i < waypoints[layer]; ++i)
            p = ReadWaypoint(p, out.mpWaypoints[i]);
        out.muiConnectionCount = connections[layer];
        out.mpConnections = block.Take<ConnectionRecord>(connections[layer]);
        for (uint32_t i = 0; i < connections[layer]; ++i)
            p = ReadConnection(p, out.mpConnections[i]);
    }

    muiIntersectionCount = intersections;
    muiCrossingTotal = crossingTotal;
    muiLaneTotal = laneTotal;
    // For a count of 0 Take returns the cursor, not null, so readers must go by the counts.
    mpIntersections = block.Take<IntersectionRecord>(intersections);
    CrossingEntry* crossings = block.Take<CrossingEntry>(crossingTotal);
    LaneEntry* lanes = block.Take<LaneEntry>(laneTotal);
    p = data + intersectionStart;
    for (uint32_t k = 0; k < intersections; ++k) {
        IntersectionRecord& record = mpIntersections[k];
        p = DataStream::ReadVector(p, record.mPosition);
        for (BXVector2& corner : record.maCorners)
            p = DataStream::ReadVector2(p, corner);
        p = DataStream::ReadInt32(p, record.muiCrossingCount);
        p = DataStream::ReadInt32(p, record.muiLaneCount);
        // Each intersection gets a slice of the two shared arrays; the totals matched above make
        // the slices fill them exactly.
        record.mpCrossings = crossings;
        for (uint32_t i = 0; i < record.muiCrossingCount; ++i) {
            p = DataStream::ReadInt32(p, crossings[i].muiConnection);
            p = DataStream::ReadInt32(p, crossings[i].muiSide);
        }
        crossings += record.muiCrossingCount;
        record.mpLanes = lanes;
        for (uint32_t i = 0; i < record.muiLaneCount; ++i) {
            p = DataStream::ReadInt32(p, lanes[i].muiConnection);
            p = DataStream::ReadInt32(p, lanes[i].muiSide);
            p = DataStream::ReadInt32(p, lanes[i].muiExitSide);
        }
        lanes += record.muiLaneCount;
    }

    // This check runs on the copied records, so a refusal has to give the block back.
    if (!CheckLayers()) {
        Release();
        return false;
    }
    return true;
}

// Connection ends within their layer, every waypoint's declared count equal
// to the connections that touch it (its list is sized by it, its count is
// 16 bits), and no car waypoint with more exits or entries than its byte
// counts hold.
bool WaypointDataView::CheckLayers() const
{
    for (uint32_t layer = 0; layer < kuiLayerCount; ++layer) {
        const WaypointLayer& view = mLayers[layer];
        if (view.muiWaypointCount == 0)
            continue;
        WorkBuffer<uint32_t> exits(view.muiWaypointCount, MEMALLOCTYPE_WORKBUFFER);
        WorkBuffer<uint32_t> entries(view.muiWaypointCount, MEMALLOCTYPE_WORKBUFFER);
        // Without both tallies the counts cannot be compared, so the data is refused.
        if (exits.Get() == nullptr || entries.Get() == nullptr)
            return false;
        for (uint32_t i = 0; i < view.muiConnectionCount; ++i) {
            const ConnectionRecord& connection = view.mpConnections[i];
            if (connection.muiFrom >= view.muiWaypointCount || connection.muiTo >= view.muiWaypointCount)
                return false;
            // A car waypoint's list splits into the connections that start
            // there and the rest: a loop counts twice as starting there.
            ++exits[connection.muiFrom];
            // A loop at waypoint 5 thus adds 2 to exits[5] and nothing to entries[5].
            ++(connection.muiTo == connection.muiFrom ? exits : entries)[connection.muiTo];
        }
        for (uint32_t w = 0; w < view.muiWaypointCount; ++w) {
            // The connection limit alone does not keep this within 16 bits: 65535 loops at one
            // waypoint would touch it 131070 times.
            const uint32_t touches = exits[w] + entries[w];
            if (view.mpWaypoints[w].muiConnectionCount != touches || touches > kuiMaxCount)
                return false;
            if (layer == kuiCarLayer &&
                (exits[w] > kuiMaxCarConnectionsOneWay || entries[w] > kuiMaxCarConnectionsOneWay))
                return false;
        }
    }
    return true;
}
