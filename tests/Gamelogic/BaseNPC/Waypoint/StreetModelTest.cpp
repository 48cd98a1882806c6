// The street model built from street data: car waypoint lists, lane
// records and turn flags, side indices, curve lengths, links with their
// lanes ordered right to left, zones and their neighbours, and golden dumps
// of the whole model for a grid city, a T junction and a one-way link.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Integration/GoldenText.h"
#include "StreetRig.h"

namespace StreetModelTest_cpp {

namespace {

using romwriter::StreetCityBuilder;
using romwriter::StreetConnection;
using romwriter::StreetData;
using romwriter::StreetIntersection;

// A square intersection of half size 2 at the origin with the given lanes.
StreetIntersection Square()
{
    StreetIntersection square;
    const float corners[4][2] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
    for (int c = 0; c < 4; ++c) {
        square.corners[c][0] = corners[c][0];
        square.corners[c][1] = corners[c][1];
    }
    return square;
}

StreetConnection Connect(uint32_t from, uint32_t to)
{
    StreetConnection connection;
    connection.from = from;
    connection.to = to;
    return connection;
}

class StreetModelTest : public ::testing::Test {
protected:
    void ExpectGolden(const std::string& name)
    {
        goldentext::ExpectSame(StreetRig::Dump(), "../Gamelogic/BaseNPC/Waypoint/golden/" + name + ".txt",
                               "street_" + name + ".txt");
    }

    StreetRig mRig;
};

TEST_F(StreetModelTest, CarListsPutExitsFirstEachInReverse)
{
    // Waypoint 0: exiting c0, entering c1, exiting c2, in connection order.
    StreetData data;
    data.waypoints[StreetData::kCar].resize(4);
    data.connections[StreetData::kCar] = {Connect(0, 1), Connect(2, 0), Connect(0, 3)};
    ASSERT_TRUE(StreetRig::Load(data));
    const Waypoint& hub = *WaypointManager::GetWaypoint(1, 0);
    ASSERT_EQ(hub.muiConnectionCount, 3u);
    EXPECT_EQ(hub.mppConnections[0]->muiIndex, 2u);
    EXPECT_EQ(hub.mppConnections[1]->muiIndex, 0u);
    EXPECT_EQ(hub.mppConnections[2]->muiIndex, 1u);
    EXPECT_EQ(hub.mucExitingCount, 2u);
    EXPECT_EQ(hub.mucFirstEntering, 2u);
}

TEST_F(StreetModelTest, LanesKeepTheirRecordAndTurnFlags)
{
    // Four lanes starting at side 1, leading to sides 2, 0, 3 and 1.
    StreetData data;
    data.waypoints[StreetData::kCar] = {{{0, 0, 2}, -1},  {{2, 0, 0}, -1}, {{-2, 0, 0}, -1},
                                        {{0, 0, -2}, -1}, {{1, 0, 2}, -1}, {{3, 0, 4}, -1}};
    data.connections[StreetData::kCar] = {Connect(0, 1), Connect(0, 2), Connect(0, 3), Connect(0, 4), Connect(4, 5)};
    data.connections[StreetData::kCar][0].profile[0] = 1.0f;
    data.connections[StreetData::kCar][0].profile[1] = 0.5f;
    data.connections[StreetData::kCar][0].profile[2] = 0.999f;
    StreetIntersection square = Square();
    const uint32_t exits[4] = {2, 0, 3, 1};
    for (uint32_t i = 0; i < 4; ++i)
        square.lanes.push_back({i, 1, exits[i] | 0x50000u});
    data.intersections.push_back(square);
    ASSERT_TRUE(StreetRig::Load(data));

    struct Case {
        uint32_t connection;
        uint8_t flags;
    };
    const Case cases[] = {{0, 1 | 2}, {1, 1 | 4}, {2, 1}, {3, 1}, {4, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(WaypointManager::GetConnection(1, c.connection)->mucFlags, c.flags) << c.connection;
    const auto& lane = *static_cast<CarWaypointConnection*>(WaypointManager::GetConnection(1, 0))->mpLane;
    EXPECT_EQ(lane.muiExitSide, 2u);
    EXPECT_EQ(lane.maucProfile[0], 255u);
    EXPECT_EQ(lane.maucProfile[1], 127u);
    EXPECT_EQ(lane.maucProfile[2], 254u);
    EXPECT_EQ(static_cast<CarWaypointConnection*>(WaypointManager::GetConnection(1, 4))->mpLane, nullptr);
    const IntersectionData& intersection = *WaypointManager::GetIntersection(0);
    EXPECT_EQ(intersection.maucLaneCount[1], 4u);
    EXPECT_EQ(intersection.maucLaneCount[0], 0u);
}

TEST_F(StreetModelTest, SideIndexPrefersSideThreeOnATie)
{
    // Waypoint 1 at (-3, -3): as near side 3 (z = -2) as side 0 (x = -2).
    StreetData data;
    data.waypoints[StreetData::kCar] = {{{0, 0, 2}, -1}, {{-3, 0, -3}, -1}, {{2, 0, 1}, -1}};
    data.connections[StreetData::kCar] = {Connect(0, 1), Connect(0, 2)};
    StreetIntersection square = Square();
    square.lanes = {{0, 1, 0}, {1, 1, 2}};
    data.intersections.push_back(square);
    ASSERT_TRUE(StreetRig::Load(data));
    EXPECT_EQ(WaypointManager::GetWaypoint(1, 0)->mInfo.mucSideIndex, 1u);
    EXPECT_EQ(WaypointManager::GetWaypoint(1, 1)->mInfo.mucSideIndex, 3u);
    EXPECT_EQ(WaypointManager::GetWaypoint(1, 2)->mInfo.mucSideIndex, 2u);
}

TEST_F(StreetModelTest, LengthsSumThirtyChords)
{
    // Control points at the thirds: the straight distance. Both control
    // points on the far end: a longer path with a known 30-chord sum.
    StreetData data;
    data.waypoints[StreetData::kPedestrian] = {{{0, 0, 0}, -1}, {{3, 4, 0}, -1}};
    data.connections[StreetData::kPedestrian] = {Connect(0, 1), Connect(1, 0)};
    StreetConnection& bent = data.connections[StreetData::kPedestrian][1];
    bent.straight = false;
    bent.control1 = {0, 0, 10};
    bent.control2 = {0, 0, 10};
    ASSERT_TRUE(StreetRig::Load(data));
    EXPECT_NEAR(WaypointManager::GetConnection(0, 0)->mfLength, 5.0f, 1e-4f);
    const CubicBezierHelper curve = WaypointManager::GetConnection(0, 1)->GetCubicBezierConnection();
    float expected = 0.0f;
    for (int i = 0; i < 30; ++i) {
        const BXVector3 d =
            curve.GetPos(static_cast<float>(i + 1) / 30.0f) - curve.GetPos(static_cast<float>(i) / 30.0f);
        expected += std::sqrt(d.SquaredLength());
    }
    EXPECT_NEAR(WaypointManager::GetConnection(0, 1)->mfLength, expected, 1e-3f);
    EXPECT_GT(expected, 15.0f);
}

TEST_F(StreetModelTest, LinkLanesRunFromRightToLeft)
{
    // Two lanes each way between two intersections on the x axis.
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1, 10.0f, 2)));
    const WorldStreetsLink& link = *WaypointManager::GetLink(0);
    ASSERT_EQ(link.maucLaneCount[0], 2u);
    ASSERT_EQ(link.maucLaneCount[1], 2u);
    // Direction 1 ends at intersection 1: eastbound, whose right is -z.
    EXPECT_LT(link.mappLanes[1][0]->GetFromWaypoint()->mPosition.z,
              link.mappLanes[1][1]->GetFromWaypoint()->mPosition.z);
    // Direction 0 westbound: its right is +z.
    EXPECT_GT(link.mappLanes[0][0]->GetFromWaypoint()->mPosition.z,
              link.mappLanes[0][1]->GetFromWaypoint()->mPosition.z);
    for (unsigned int d = 0; d < 2; ++d)
        for (unsigned int k = 0; k < 2; ++k)
            EXPECT_EQ(link.mappLanes[d][k]->mucSlot, d * 4 + k);
}

TEST_F(StreetModelTest, GridTwoByTwoGolden)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 2)));
    // One link per neighbouring pair, the lower index first; a zone for
    // every intersection and every link.
    ASSERT_EQ(WaypointManager::smpLinks->GetCount(), 4u);
    for (unsigned int l = 0; l < 4; ++l)
        EXPECT_LT(WaypointManager::GetLink(l)->mauiIntersections[0], WaypointManager::GetLink(l)->mauiIntersections[1]);
    EXPECT_EQ(StreetRig::Graph().GetZoneCount(), 8u);
    // Each intersection zone neighbours its two link zones only.
    for (unsigned int z = 0; z < 4; ++z)
        EXPECT_EQ(StreetRig::Zone(z).mucNeighbourCount, 2u) << z;
    ExpectGolden("grid_2x2");
}

TEST_F(StreetModelTest, TJunctionGolden)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::TJunction()));
    EXPECT_EQ(WaypointManager::GetIntersection(1)->mucLinkCount, 3u);
    ExpectGolden("t_junction");
}

TEST_F(StreetModelTest, OneWayLinkGolden)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::OneWay()));
    // The link 0-1 has lanes toward intersection 1 only.
    const IntersectionData& first = *WaypointManager::GetIntersection(0);
    ASSERT_EQ(first.mucLinkCount, 2u);
    unsigned int side = 0;
    const WorldStreetsLink* link = first.GetLink(0);
    if (link->GetOtherIntersection(&first, side) != WaypointManager::GetIntersection(1))
        link = first.GetLink(1);
    ASSERT_EQ(link->GetOtherIntersection(&first, side), WaypointManager::GetIntersection(1));
    EXPECT_EQ(side, 0u);
    EXPECT_EQ(link->maucLaneCount[0], 0u);
    ASSERT_EQ(link->maucLaneCount[1], 1u);
    EXPECT_EQ(link->mappLanes[1][0]->GetOppositeLaneConnection(), nullptr);
    EXPECT_NE(link->mpZone, nullptr);
    ExpectGolden("one_way");
}

// When every car connection between two neighbours is named as a lane by
// an intersection, their link has no lanes: it gets no zone, and what asks
// for its zone finds none.
TEST_F(StreetModelTest, ALinkWithoutLanesGetsNoZone)
{
    StreetData data = StreetCityBuilder::Grid(2, 1);
    // Car connections 0 (east) and 1 (west) are the link's.
    data.intersections[0].lanes.push_back({1, 2, 2});
    data.intersections[1].lanes.push_back({0, 0, 0});
    ASSERT_TRUE(StreetRig::Load(data));
    ASSERT_EQ(WaypointManager::smpLinks->GetCount(), 1u);
    const WorldStreetsLink& link = *WaypointManager::GetLink(0);
    EXPECT_EQ(link.maucLaneCount[0] + link.maucLaneCount[1], 0);
    EXPECT_EQ(link.mpZone, nullptr);
    EXPECT_EQ(link.GetWSZoneNeighborCount(), 0u);
    EXPECT_EQ(StreetRig::Graph().GetZoneCount(), 2u);
    EXPECT_EQ(StreetRig::Zone(0).mucNeighbourCount, 0u);
    // The sidewalk finds no link zone to go to.
    EXPECT_EQ(link.muiCrossingCount, 0u);
}

TEST_F(StreetModelTest, ZonesNeighbourOnlyThroughTwoExactlySharedCorners)
{
    WorldStreetsZone a;
    const BXVector2 square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    a.AddPoints(square, 4);
    struct Case {
        const char* name;
        BXVector2 points[4];
        bool connected;
    };
    const Case cases[] = {
        {"shared edge", {{1, 0}, {1, 1}, {2, 1}, {2, 0}}, true},
        {"one shared corner", {{1, 1}, {1, 2}, {2, 2}, {2, 1}}, false},
        {"rounded corner", {{1.0000001f, 0}, {1, 1}, {2, 1}, {2, 0}}, false},
    };
    for (const Case& c : cases) {
        WorldStreetsZone b;
        b.AddPoints(c.points, 4);
        EXPECT_EQ(a.IsConnected(b), c.connected) << c.name;
    }
    EXPECT_FLOAT_EQ(a.mCentre.x, 0.5f);
    EXPECT_FLOAT_EQ(a.mfDiameter, std::sqrt(2.0f));
}

TEST_F(StreetModelTest, SidewalksGoToTheFirstLinkZoneHoldingTheirMiddle)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    const WorldStreetsLink& link = *WaypointManager::GetLink(0);
    ASSERT_EQ(link.muiCrossingCount, 1u);
    EXPECT_EQ(link.mapCrossings[0]->mucOwnerKind, WAYPOINT_OWNER_LINK);
    // Crossings over intersection sides belong to their intersection.
    const IntersectionData& first = *WaypointManager::GetIntersection(0);
    ASSERT_EQ(first.maucCrossingCount[2], 1u);
    EXPECT_EQ(first.mappCrossings[2][0]->GetOwnerIntersection(), &first);
}

} // namespace

} // namespace StreetModelTest_cpp
