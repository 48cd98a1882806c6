// Street waypoint data (binary resource, version 13): a header of counts,
// the waypoints and connections of the pedestrian and car layers, then the
// intersections with their crossing and lane entries. Built from a
// description; the builders make small cities (a grid, a T junction, a
// one-way link) with consistent lanes, crossings and sidewalks.
#pragma once

#include <cstdint>
#include <vector>

namespace romwriter {

struct StreetVec3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

struct StreetWaypoint {
    StreetVec3 position;
    // Fixtures: the count written instead of the connections touching it.
    int64_t claimedCount = -1;
};

struct StreetConnection {
    uint32_t from = 0;
    uint32_t to = 0;
    float valueA = 0.5f;
    float valueB = 0.0f;
    uint32_t flags = 0;
    // Control points; at a third and two thirds of the chord unless set.
    bool straight = true;
    StreetVec3 control1;
    StreetVec3 control2;
    uint32_t laneValue = 0;
    float profile[32] = {};
    float valueC = 0.0f;
    float valueD = 0.0f;
};

struct StreetCrossingEntry {
    uint32_t connection = 0;
    uint32_t side = 0;
};

struct StreetLaneEntry {
    uint32_t connection = 0;
    uint32_t side = 0;
    uint32_t exitSide = 0;
};

struct StreetIntersection {
    StreetVec3 position;
    // (x, z) of corners 0 to 3.
    float corners[4][2] = {};
    std::vector<StreetCrossingEntry> crossings;
    std::vector<StreetLaneEntry> lanes;
};

struct StreetData {
    static constexpr uint32_t kPedestrian = 0;
    static constexpr uint32_t kCar = 1;

    uint32_t version = 13;
    std::vector<StreetWaypoint> waypoints[2];
    std::vector<StreetConnection> connections[2];
    std::vector<StreetIntersection> intersections;
    // Fixtures: header values written instead of the real ones.
    int64_t claimedIntersectionCount = -1;
    int64_t claimedLaneTotal = -1;
};

std::vector<uint8_t> WriteStreetData(const StreetData& data);

// Builds cities of square intersections (half size kHalf, corners running
// clockwise seen from above so that inside lies on the negative side of
// every edge) joined by links. Each joined side carries, per lane, an
// entering and a leaving car waypoint, and two pedestrian waypoints with a
// crossing between them; every entering waypoint has a lane to every
// leaving waypoint of the intersection's other sides (at a dead end, also its
// own side's leaving waypoint of the same lane); a link carries its car connections and one sidewalk.
class StreetCityBuilder {
public:
    static constexpr float kHalf = 2.0f;
    static constexpr float kLaneSpacing = 0.4f;

    // An intersection centred at (x, 0, z); its index.
    uint32_t AddIntersection(float x, float z);
    // Joins side sa of a to side sb of b with lanes car connections from a
    // to b and, unless one way, as many back.
    void Join(uint32_t a, uint32_t sa, uint32_t b, uint32_t sb, uint32_t lanes = 1, bool oneWay = false);
    // Writes the lanes of every intersection; call once, after the joins.
    StreetData Build();

    // columns x rows intersections spacing apart, each joined to its right
    // and upper neighbours.
    static StreetData Grid(uint32_t columns, uint32_t rows, float spacing = 10.0f, uint32_t lanes = 1);
    // Three intersections in a row and a fourth above the middle one.
    static StreetData TJunction(float spacing = 10.0f);
    // A one-way link from intersection 0 to 1; 1 joined both ways to 2 on
    // its east, 0 to 3 on its south.
    static StreetData OneWay(float spacing = 10.0f);

private:
    struct SideWaypoints {
        std::vector<uint32_t> entering;
        std::vector<uint32_t> leaving;
    };
    struct Node {
        float x = 0.0f;
        float z = 0.0f;
        SideWaypoints sides[4];
        uint32_t joins[4] = {};
    };

    // A point on side s of node n, offset along the side from its middle.
    StreetVec3 OnSide(const Node& node, uint32_t side, float offset) const;
    uint32_t AddWaypoint(uint32_t layer, StreetVec3 position);
    uint32_t AddConnection(uint32_t layer, uint32_t from, uint32_t to);

    StreetData mData;
    std::vector<Node> mNodes;
};

} // namespace romwriter
