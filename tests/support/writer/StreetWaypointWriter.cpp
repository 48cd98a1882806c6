/*
 * Flattens street data into little-endian bytes, and builds small cities to feed that writer. A
 * city grows in steps: intersections are added, joins create waypoints, crossings, sidewalks and
 * car links, and the final build connects entering to leaving waypoints inside each intersection.
 * The joins note car waypoint indices per side in the nodes, and the build step relies on those
 * lists, so every join has to come first. A node and its intersection share one index because they
 * are appended together.
 */
#include "support/writer/StreetWaypointWriter.h"

#include <cstring>

namespace romwriter {

namespace {

constexpr uint32_t kSides = 4;
// Corner offsets (x, z) in units of the half size, clockwise from above.
constexpr float kCornerSigns[kSides][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
// Middle of each side and the direction along it (from corner s to s + 1),
// in units of the half size.
constexpr float kSideMiddle[kSides][2] = {{-1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}};
// Read together with the two tables above, by the same side index. Side 3 runs from corner 3 back
// to corner 0, so the order wraps.
constexpr float kSideAlong[kSides][2] = {{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, -1.0f}, {-1.0f, 0.0f}};
// Pedestrian waypoints sit this far in from the corners.
constexpr float kCrossingInset = 0.25f;
constexpr uint32_t kLaneValue = 7;
constexpr float kLaneValueC = 1.5f;
constexpr float kLaneValueD = 2.5f;

// Low byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF32(std::vector<uint8_t>& out, float value)
{
    uint32_t bits = 0;
    // Copies the bit pattern, where a cast would convert the value to an integer.
    std::memcpy(&bits, &value, sizeof(bits));
    PutU32(out, bits);
}

void PutVec3(std::vector<uint8_t>& out, const StreetVec3& v)
{
    PutF32(out, v.x);
    PutF32(out, v.y);
    PutF32(out, v.z);
}

StreetVec3 Lerp(const StreetVec3& a, const StreetVec3& b, float t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

} // namespace

std::vector<uint8_t> WriteStreetData(const StreetData& data)
{
    std::vector<uint8_t> out;
    // The totals stand in the header, ahead of the intersections, so they are summed before
    // anything is written.
    uint32_t crossings = 0;
    uint32_t lanes = 0;
    for (const StreetIntersection& intersection : data.intersections) {
        crossings += static_cast<uint32_t>(intersection.crossings.size());
        lanes += static_cast<uint32_t>(intersection.lanes.size());
    }
    PutU32(out, data.version);
    for (uint32_t layer = 0; layer < 2; ++layer)
        PutU32(out, static_cast<uint32_t>(data.waypoints[layer].size()));
    for (uint32_t layer = 0; layer < 2; ++layer)
        PutU32(out, static_cast<uint32_t>(data.connections[layer].size()));
    // A negative claim means the real count, so 0 can itself be claimed. A claim changes only this
    // header word; the loops below still write every stored intersection.
    PutU32(out, data.claimedIntersectionCount >= 0 ? static_cast<uint32_t>(data.claimedIntersectionCount)
                                                   : static_cast<uint32_t>(data.intersections.size()));
    PutU32(out, crossings);
    PutU32(out, data.claimedLaneTotal >= 0 ? static_cast<uint32_t>(data.claimedLaneTotal) : lanes);

    for (uint32_t layer = 0; layer < 2; ++layer) {
        const std::vector<StreetWaypoint>& waypoints = data.waypoints[layer];
        const std::vector<StreetConnection>& connections = data.connections[layer];
        // Counts the connection ends at each waypoint, so a connection from a waypoint to itself
        // adds two. Indices beyond the layer are not counted but are still written out, which lets
        // a fixture hold dangling connections.
        std::vector<uint32_t> touches(waypoints.size(), 0);
        for (const StreetConnection& connection : connections) {
            if (connection.from < touches.size())
                ++touches[connection.from];
            if (connection.to < touches.size())
                ++touches[connection.to];
        }
        for (size_t i = 0; i < waypoints.size(); ++i) {
            PutVec3(out, waypoints[i].position);
            PutU32(out, waypoints[i].claimedCount >= 0 ? static_cast<uint32_t>(waypoints[i].claimedCount) : touches[i]);
        }
        for (const StreetConnection& connection : connections) {
            PutU32(out, connection.from);
            PutU32(out, connection.to);
            PutF32(out, connection.valueA);
            PutF32(out, connection.valueB);
            PutU32(out, connection.flags);
            StreetVec3 control1 = connection.control1;
            StreetVec3 control2 = connection.control2;
            // The control points of a straight connection are worked out here, from the final
            // positions: a chord from x = 0 to x = 9 gets 3 and 6. If either end is out of range
            // there is no chord, and the stored points are written.
            if (connection.straight && connection.from < waypoints.size() && connection.to < waypoints.size()) {
                const StreetVec3& a = waypoints[connection.from].position;
                const StreetVec3& b = waypoints[connection.to].position;
                control1 = Lerp(a, b, 1.0f / 3.0f);
                control2 = Lerp(a, b, 2.0f / 3.0f);
            }
            PutVec3(out, control1);
            PutVec3(out, control2);
            PutU32(out, connection.laneValue);
            for (float value : connection.profile)
                PutF32(out, value);
            PutF32(out, connection.valueC);
            PutF32(out, connection.valueD);
        }
    }
    for (const StreetIntersection& intersection : data.intersections) {
        PutVec3(out, intersection.position);
        for (const auto& corner : intersection.corners) {
            PutF32(out, corner[0]);
            PutF32(out, corner[1]);
        }
        // Both counts precede both lists, so a reader knows where the crossings end and the lanes
        // begin.
        PutU32(out, static_cast<uint32_t>(intersection.crossings.size()));
        PutU32(out, static_cast<uint32_t>(intersection.lanes.size()));
        for (const StreetCrossingEntry& entry : intersection.crossings) {
            PutU32(out, entry.connection);
            PutU32(out, entry.side);
        }
        for (const StreetLaneEntry& entry : intersection.lanes) {
            PutU32(out, entry.connection);
            PutU32(out, entry.side);
            PutU32(out, entry.exitSide);
        }
    }
    return out;
}

uint32_t StreetCityBuilder::AddIntersection(float x, float z)
{
    StreetIntersection intersection;
    intersection.position = {x, 0.0f, z};
    // With a half size of 2, a centre at (10, 0) puts corner 0 at (8, -2) and corner 2 at (12, 2).
    for (uint32_t c = 0; c < kSides; ++c) {
        intersection.corners[c][0] = x + kCornerSigns[c][0] * kHalf;
        intersection.corners[c][1] = z + kCornerSigns[c][1] * kHalf;
    }
    mData.intersections.push_back(intersection);
    Node node;
    node.x = x;
    node.z = z;
    mNodes.push_back(node);
    return static_cast<uint32_t>(mNodes.size() - 1);
}

// Goes from the centre to the side's middle, then along the side. For a node at (10, 0), side 2
// with offset 0.4 gives x = 12 and z = -0.4, as that side runs towards -z.
StreetVec3 StreetCityBuilder::OnSide(const Node& node, uint32_t side, float offset) const
{
    return {node.x + kSideMiddle[side][0] * kHalf + kSideAlong[side][0] * offset, 0.0f,
            node.z + kSideMiddle[side][1] * kHalf + kSideAlong[side][1] * offset};
}

uint32_t StreetCityBuilder::AddWaypoint(uint32_t layer, StreetVec3 position)
{
    // The -1 makes the writer count the touching connections itself.
    mData.waypoints[layer].push_back({position, -1});
    return static_cast<uint32_t>(mData.waypoints[layer].size() - 1);
}

uint32_t StreetCityBuilder::AddConnection(uint32_t layer, uint32_t from, uint32_t to)
{
    // The other fields keep their defaults, so the connection is straight and gets its control
    // points when written.
    StreetConnection connection;
    connection.from = from;
    connection.to = to;
    mData.connections[layer].push_back(connection);
    return static_cast<uint32_t>(mData.connections[layer].size() - 1);
}

void StreetCityBuilder::Join(uint32_t a, uint32_t sa, uint32_t b, uint32_t sb, uint32_t lanes, bool oneWay)
{
    // Pedestrians: a crossing over each joined side (once per side) and a
    // sidewalk along the link.
    uint32_t sidewalkEnds[2] = {};
    const uint32_t ends[2][2] = {{a, sa}, {b, sb}};
    for (uint32_t e = 0; e < 2; ++e) {
        Node& node = mNodes[ends[e][0]];
        const uint32_t side = ends[e][1];
        // 2 - 0.25 = 1.75 to either side of the middle, so a crossing is 3.5 long.
        const float inset = kHalf - kCrossingInset;
        const uint32_t p = AddWaypoint(StreetData::kPedestrian, OnSide(node, side, -inset));
        const uint32_t q = AddWaypoint(StreetData::kPedestrian, OnSide(node, side, inset));
        const uint32_t crossing = AddConnection(StreetData::kPedestrian, p, q);
        mData.intersections[ends[e][0]].crossings.push_back({crossing, side});
        // Facing sides run in opposite directions, so the far end of one lies level with the near
        // end of the other. From side 2 to side 0 both chosen points are at z = -1.75 from their
        // centres, and the sidewalk does not cut across the road.
        sidewalkEnds[e] = e == 0 ? q : p;
        ++node.joins[side];
    }
    AddConnection(StreetData::kPedestrian, sidewalkEnds[0], sidewalkEnds[1]);

    // Cars keep right: leaving waypoints on the positive half of a side,
    // entering ones on the negative half; lane 0 nearest the middle.
    for (uint32_t direction = 0; direction < (oneWay ? 1u : 2u); ++direction) {
        const uint32_t from = direction == 0 ? a : b;
        const uint32_t fromSide = direction == 0 ? sa : sb;
        const uint32_t to = direction == 0 ? b : a;
        const uint32_t toSide = direction == 0 ? sb : sa;
        for (uint32_t lane = 0; lane < lanes; ++lane) {
            // The waypoints already on this half set the offset: the first lane lies at 0.4, the
            // second at 0.8, and a fifth would reach the corner at 2.0. A later join on the same
            // side carries on outwards.
            const float offset = kLaneSpacing * static_cast<float>(mNodes[from].sides[fromSide].leaving.size() + 1);
            const uint32_t leave = AddWaypoint(StreetData::kCar, OnSide(mNodes[from], fromSide, offset));
            const float backOffset = kLaneSpacing * static_cast<float>(mNodes[to].sides[toSide].entering.size() + 1);
            // The negative offset keeps the link parallel to the road: leaving side 2 at +0.4 and
            // entering side 0 at -0.4 are both at z = -0.4 from their centres.
            const uint32_t enter = AddWaypoint(StreetData::kCar, OnSide(mNodes[to], toSide, -backOffset));
            mNodes[from].sides[fromSide].leaving.push_back(leave);
            mNodes[to].sides[toSide].entering.push_back(enter);
            AddConnection(StreetData::kCar, leave, enter);
        }
    }
}

StreetData StreetCityBuilder::Build()
{
    for (uint32_t n = 0; n < mNodes.size(); ++n) {
        // Counts sides, not joins, so two links on one side still make a dead end.
        uint32_t joinedSides = 0;
        for (uint32_t s = 0; s < kSides; ++s)
            joinedSides += mNodes[n].joins[s] != 0 ? 1 : 0;
        // A dead end turns its cars round.
        const bool deadEnd = joinedSides == 1;
        for (uint32_t s = 0; s < kSides; ++s) {
            // Adding connections leaves the nodes untouched, so this reference and the one to the
            // leaving list stay valid through the loops.
            const std::vector<uint32_t>& entering = mNodes[n].sides[s].entering;
            for (uint32_t e = 0; e < entering.size(); ++e) {
                const uint32_t enter = entering[e];
                for (uint32_t exitSide = 0; exitSide < kSides; ++exitSide) {
                    // Elsewhere than at a dead end, a car may not go back out by the side it came
                    // in on.
                    if (exitSide == s && !deadEnd)
                        continue;
                    const std::vector<uint32_t>& leaving = mNodes[n].sides[exitSide].leaving;
                    for (uint32_t l = 0; l < leaving.size(); ++l) {
                        // A dead end turns each lane into its own return lane.
                        if (exitSide == s && l != e)
                            continue;
                        const uint32_t leave = leaving[l];
                        const uint32_t lane = AddConnection(StreetData::kCar, enter, leave);
                        // Looked up after the append, since growing the list can move its
                        // elements.
                        StreetConnection& connection = mData.connections[StreetData::kCar][lane];
                        connection.laneValue = kLaneValue;
                        // An even ramp from 0 to exactly 1 at the last of the 32 samples.
                        for (uint32_t i = 0; i < 32; ++i)
                            connection.profile[i] = static_cast<float>(i) / 31.0f;
                        connection.valueC = kLaneValueC;
                        connection.valueD = kLaneValueD;
                        mData.intersections[n].lanes.push_back({lane, s, exitSide});
                    }
                }
            }
        }
    }
    return mData;
}

StreetData StreetCityBuilder::Grid(uint32_t columns, uint32_t rows, float spacing, uint32_t lanes)
{
    StreetCityBuilder city;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            city.AddIntersection(static_cast<float>(c) * spacing, static_cast<float>(r) * spacing);
    // Sides: 0 west, 1 north (+z), 2 east (+x), 3 south.
    for (uint32_t r = 0; r < rows; ++r) {
        // Linking only eastwards and northwards joins each pair of neighbours once; a 2 x 2 grid
        // makes four joins. The index matches the row-by-row order in which the intersections were
        // added.
        for (uint32_t c = 0; c < columns; ++c) {
            const uint32_t i = r * columns + c;
            if (c + 1 < columns)
                city.Join(i, 2, i + 1, 0, lanes);
            if (r + 1 < rows)
                city.Join(i, 1, i + columns, 3, lanes);
        }
    }
    return city.Build();
}

StreetData StreetCityBuilder::TJunction(float spacing)
{
    // The middle has three joined sides with one lane each way, so it gets 3 x 2 = 6 lanes. The
    // three outer intersections are dead ends with one turning lane each, 9 in all.
    StreetCityBuilder city;
    const uint32_t west = city.AddIntersection(0.0f, 0.0f);
    const uint32_t middle = city.AddIntersection(spacing, 0.0f);
    const uint32_t east = city.AddIntersection(2.0f * spacing, 0.0f);
    const uint32_t north = city.AddIntersection(spacing, spacing);
    city.Join(west, 2, middle, 0);
    city.Join(middle, 2, east, 0);
    city.Join(middle, 1, north, 3);
    return city.Build();
}

StreetData StreetCityBuilder::OneWay(float spacing)
{
    StreetCityBuilder city;
    const uint32_t a = city.AddIntersection(0.0f, 0.0f);
    const uint32_t b = city.AddIntersection(spacing, 0.0f);
    const uint32_t c = city.AddIntersection(2.0f * spacing, 0.0f);
    const uint32_t d = city.AddIntersection(0.0f, -spacing);
    // Side 0 of b gets an entering waypoint but no leaving one. As b has two joined sides it is no
    // dead end, so cars arriving from c get no lane there.
    city.Join(a, 2, b, 0, 1, true);
    city.Join(b, 2, c, 0);
    city.Join(d, 1, a, 3);
    return city.Build();
}

} // namespace romwriter
