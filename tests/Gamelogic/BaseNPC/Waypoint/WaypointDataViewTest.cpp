// The street data reader and the model's refusal of hostile data: every
// file that breaks the format or a limit of the model (truncated, counts
// past the data or past the model's counts, connection ends outside their
// layer, waypoint counts that differ from their connections, too many
// intersections, links, lanes or crossings) loads nothing, and nothing is
// read or written past a buffer (the address sanitizer watches).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "StreetRig.h"

namespace WaypointDataViewTest_cpp {

namespace {

using romwriter::StreetCityBuilder;
using romwriter::StreetData;

// Runs written street data, whole and damaged, through the reader and the manager and checks what
// is left afterwards. Damage is done in two ways: on the finished bytes, by patching a number or
// cutting the end, or on the StreetData before it is written. The tests tell three outcomes apart:
// a file the reader refuses, a file the manager refuses for its graph limits, and a file that
// loads with fewer intersections. After a refusal the manager's statics must be empty, which
// StreetRig::IsEmpty checks.
constexpr size_t kHeaderBytes = WaypointDataView::kHeaderBytes;

// Copies the value in the machine's own byte order, and memcpy puts no alignment demand on the
// offset. The caller must keep offset + 4 within the vector, as nothing here checks it.
void PatchU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof(value));
}

// Counterpart of PatchU32, used to derive a wrong count from the right one, such as the crossing
// total plus 1.
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof(value));
    return value;
}

class WaypointDataViewTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with a fresh rig and the
    // previous test's model already unloaded.
    StreetRig mRig;
};

TEST_F(WaypointDataViewTest, ReadsTheGridIntoHostRecords)
{
    const StreetData grid = StreetCityBuilder::Grid(2, 2);
    const std::vector<uint8_t> bytes = romwriter::WriteStreetData(grid);
    WaypointDataView view(kNoResourceHandle);
    ASSERT_TRUE(view.Read(bytes.data(), bytes.size()));
    EXPECT_EQ(view.muiVersion, 13u);
    for (uint32_t layer = 0; layer < 2; ++layer) {
        EXPECT_EQ(view.mLayers[layer].muiWaypointCount, grid.waypoints[layer].size());
        EXPECT_EQ(view.mLayers[layer].muiConnectionCount, grid.connections[layer].size());
    }
    ASSERT_EQ(view.muiIntersectionCount, 4u);
    // A two by two grid has four intersections, so index 3 is the last record.
    const WaypointDataView::IntersectionRecord& last = view.mpIntersections[3];
    EXPECT_EQ(last.muiLaneCount, grid.intersections[3].lanes.size());
    EXPECT_EQ(last.mpLanes[0].muiConnection, grid.intersections[3].lanes[0].connection);
    EXPECT_EQ(last.mpCrossings[1].muiSide, grid.intersections[3].crossings[1].side);
    EXPECT_FLOAT_EQ(last.maCorners[2].x, grid.intersections[3].corners[2][0]);
    // A lane names its connection by index within the car layer, so the record is looked up in
    // layer 1. Checking entry 31 of the profile covers the far end of the array as well as the
    // single fields.
    const WaypointDataView::ConnectionRecord& lane = view.mLayers[1].mpConnections[last.mpLanes[0].muiConnection];
    EXPECT_EQ(lane.muiLaneValue, 7u);
    EXPECT_FLOAT_EQ(lane.mafProfile[31], 1.0f);
    EXPECT_FLOAT_EQ(lane.mfValueD, 2.5f);
}

TEST_F(WaypointDataViewTest, OtherVersionsAndEmptyFilesGiveNoModel)
{
    StreetData old = StreetCityBuilder::Grid(2, 1);
    // One below version 13, which the reader accepts in the test above.
    old.version = 12;
    EXPECT_FALSE(StreetRig::Load(old));
    EXPECT_TRUE(StreetRig::IsEmpty());
    EXPECT_FALSE(StreetRig::Load(StreetData()));
    EXPECT_TRUE(StreetRig::IsEmpty());
    // Asking for a zone while no graph exists must give null instead of following the missing
    // graph.
    EXPECT_EQ(WaypointManager::GetNearestZoneFromPoint(BXVector3(), nullptr, nullptr), nullptr);
}

TEST_F(WaypointDataViewTest, ALayerWithoutWaypointsHasNoRecords)
{
    // Only cars: layer 1's records follow the header at once.
    StreetData cars = StreetCityBuilder::Grid(2, 1);
    // The three lists have to be emptied together. Crossings name pedestrian connections by index,
    // so any that stayed would point past an empty layer and end the loading of intersections, and
    // the link expected below would be missing.
    cars.waypoints[StreetData::kPedestrian].clear();
    cars.connections[StreetData::kPedestrian].clear();
    for (romwriter::StreetIntersection& intersection : cars.intersections)
        intersection.crossings.clear();
    ASSERT_TRUE(StreetRig::Load(cars));
    EXPECT_EQ(WaypointManager::smuiWaypointCount[0], 0u);
    EXPECT_EQ(WaypointManager::smuiWaypointCount[1], cars.waypoints[StreetData::kCar].size());
    // The first car position comes out right only if the empty layer took up no bytes in front of
    // it.
    EXPECT_FLOAT_EQ(WaypointManager::GetWaypoint(1, 0)->mPosition.x, cars.waypoints[StreetData::kCar][0].position.x);
    EXPECT_EQ(WaypointManager::smpLinks->GetCount(), 1u);
}

// A file that breaks a rule is refused whole: the reader holds nothing and
// the manager keeps no model.
TEST_F(WaypointDataViewTest, HostileFilesLoadNothing)
{
    const StreetData grid = StreetCityBuilder::Grid(2, 2);
    const std::vector<uint8_t> good = romwriter::WriteStreetData(grid);
    const uint32_t carWaypoints = ReadU32(good, 8);
    // A layer is its waypoints at 16 bytes each followed by its connections at 184 bytes each,
    // pedestrians before cars. Two waypoints and one connection would take 2 * 16 + 184 = 216
    // bytes. The intersections start after the car connections. The offsets of the cases below
    // build on these sums, so a changed record size must be changed here too.
    const size_t carRecords = kHeaderBytes + grid.waypoints[0].size() * 16 + grid.connections[0].size() * 184;
    const size_t intersections = carRecords + carWaypoints * 16 + grid.connections[1].size() * 184;

    using Bytes = std::vector<uint8_t>;
    struct Case {
        std::string name;
        // The bytes are made when the case runs, under its trace name, so the table holds recipes
        // instead of finished files.
        std::function<Bytes()> make;
    };
    // Each call patches a fresh copy, so a case differs from the good file in one number. The
    // inner lambda takes offset and value by copy because they are gone once patched returns,
    // while good outlives the table.
    auto patched = [&](size_t offset, uint32_t value) {
        return [&good, offset, value] {
            Bytes bytes = good;
            PatchU32(bytes, offset, value);
            return bytes;
        };
    };
    // Keeps the first size bytes, and size must not exceed the good file's. With carRecords + 8
    // the cut falls in the middle of a 16-byte waypoint, and with intersections - 100 inside the
    // last 184-byte car connection.
    auto truncated = [&](size_t size) { return [&good, size] { return Bytes(good.begin(), good.begin() + size); }; };
    // Changes a copy of the grid before it is written, for rules that are easier to break by name
    // than by byte offset.
    auto described = [&](std::function<void(StreetData&)> change) {
        return [grid, change] {
            StreetData data = grid;
            change(data);
            return romwriter::WriteStreetData(data);
        };
    };
    // Several values sit just past a bound: a connection leading to waypoint size() is one beyond
    // the last valid index, and 70000 exceeds the 65535 that 16 bits hold. For the count
    // 0xFFFFFFFF, multiplying by 184 in 32 bits gives 2^32 - 184, so an end computed that way
    // would land before its start.
    const std::vector<Case> cases = {
        {"short header", truncated(kHeaderBytes - 1)},
        {"header only", truncated(kHeaderBytes)},
        {"cut in the car waypoints", truncated(carRecords + 8)},
        {"cut in the connections", truncated(intersections - 100)},
        {"cut in an intersection head", truncated(intersections + 20)},
        {"last entry cut", truncated(good.size() - 1)},
        {"waypoint count past 16 bits", patched(4, 70000)},
        {"connection count wraps a 32-bit size", patched(16, 0xFFFFFFFFu)},
        {"intersection count past the data", patched(20, 9)},
        {"crossing total off", patched(24, ReadU32(good, 24) + 1)},
        {"lane total off", patched(28, ReadU32(good, 28) - 1)},
        {"lane count of an intersection past the data", patched(intersections + 48, 0x10000000u)},
        {"connections without waypoints",
         [&] {
             Bytes bytes = good;
             // The pedestrian waypoint count becomes 0 while the connection count stays, unlike
             // the layer without waypoints above, where both are empty and the file loads.
             PatchU32(bytes, 4, 0);
             return bytes;
         }},
        {"from index past the waypoints", described([](StreetData& d) { d.connections[1][0].from = 5000; })},
        {"to index past the waypoints",
         described([](StreetData& d) { d.connections[0][1].to = static_cast<uint32_t>(d.waypoints[0].size()); })},
        {"waypoint count below its connections", described([](StreetData& d) { d.waypoints[1][0].claimedCount = 0; })},
        {"waypoint count above its connections", described([](StreetData& d) { d.waypoints[0][2].claimedCount = 9; })},
        {"801 intersections",
         [] {
             // The intersections stand 10 apart in a row and are never joined, so no link plays a
             // part.
             StreetCityBuilder city;
             for (int i = 0; i < 801; ++i)
                 city.AddIntersection(static_cast<float>(i) * 10.0f, 0.0f);
             return romwriter::WriteStreetData(city.Build());
         }},
        {"256 exits from one car waypoint",
         [] {
             StreetData star;
             // Waypoint 0 is the hub and 1 to 256 are the targets. The 256 exits are one more than
             // a byte can count.
             star.waypoints[StreetData::kCar].resize(257);
             for (uint32_t i = 1; i <= 256; ++i) {
                 romwriter::StreetConnection connection;
                 connection.to = i;
                 star.connections[StreetData::kCar].push_back(connection);
             }
             return romwriter::WriteStreetData(star);
         }},
        {"a loop making 256 exits",
         [] {
             // 254 exits and a loop, which starts there twice over.
             StreetData star;
             star.waypoints[StreetData::kCar].resize(255);
             // Here i = 0 makes the loop from waypoint 0 to itself, and 1 to 254 make the plain
             // exits. That is 255 records but 254 + 2 = 256 starts, so counting records alone
             // would let the file through.
             for (uint32_t i = 0; i <= 254; ++i) {
                 romwriter::StreetConnection connection;
                 connection.to = i;
                 star.connections[StreetData::kCar].push_back(connection);
             }
             return romwriter::WriteStreetData(star);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = c.make();
        WaypointDataView view(kNoResourceHandle);
        // The reader is tried on its own first, and it must also drop the counts it may have taken
        // from the header before it met the fault.
        EXPECT_FALSE(view.Read(bytes.data(), bytes.size()));
        EXPECT_TRUE(view.IsEmpty());
        EXPECT_EQ(view.mLayers[1].muiWaypointCount, 0u);
        EXPECT_EQ(view.muiIntersectionCount, 0u);
        // The same bytes then go through the manager, which must refuse them too and keep nothing.
        EXPECT_FALSE(StreetRig::Load(bytes));
        EXPECT_TRUE(StreetRig::IsEmpty());
    }
    // The untouched file loads, and a later hostile one clears it.
    EXPECT_TRUE(StreetRig::Load(good));
    // Order matters here: the good model has to be loaded first, so that the empty state below
    // proves the failed load removed it.
    EXPECT_FALSE(StreetRig::Load(truncated(good.size() - 1)()));
    EXPECT_TRUE(StreetRig::IsEmpty());
}

// Data within the format but over a limit of the street graph gives no
// model either.
TEST_F(WaypointDataViewTest, DataOverTheGraphLimitsLoadsNothing)
{
    struct Case {
        const char* name;
        StreetData data;
    };
    StreetCityBuilder star;
    const uint32_t centre = star.AddIntersection(0.0f, 0.0f);
    // Five neighbours: two of them on the centre's west side.
    const float places[5][2] = {{-10, 0}, {0, 10}, {10, 0}, {0, -10}, {-10, 20}};
    // Sides are numbered 0 toward -x, 1 toward +z, 2 toward +x and 3 toward -z. The outer side is
    // the opposite one, (side + 2) % 4, so side 1 of the centre meets side 3 of its neighbour. The
    // fifth neighbour has to share side 0, as there are four sides.
    const uint32_t centreSides[5] = {0, 1, 2, 3, 0};
    const uint32_t outerSides[5] = {2, 3, 0, 1, 2};
    for (int i = 0; i < 5; ++i)
        star.Join(centre, centreSides[i], star.AddIntersection(places[i][0], places[i][1]), outerSides[i]);
    StreetData crowded = StreetCityBuilder::Grid(2, 1);
    // Eleven more sidewalks in the link's zone.
    for (int i = 0; i < 11; ++i) {
        auto& walkers = crowded.waypoints[StreetData::kPedestrian];
        // The middles of these walks run from x = 4.5 to 5.5 at z = 0, and a sidewalk goes to the
        // link whose zone holds its middle.
        const float x = 4.0f + 0.1f * static_cast<float>(i);
        walkers.push_back({{x, 0.0f, 0.0f}, -1});
        walkers.push_back({{x + 1.0f, 0.0f, 0.0f}, -1});
        romwriter::StreetConnection walk;
        // The two waypoints just pushed are the last in the list, so their indices are size - 2
        // and size - 1.
        walk.from = static_cast<uint32_t>(walkers.size() - 2);
        walk.to = static_cast<uint32_t>(walkers.size() - 1);
        crowded.connections[StreetData::kPedestrian].push_back(walk);
    }
    const Case cases[] = {
        {"an intersection with five neighbours", star.Build()},
        {"five lanes one way", StreetCityBuilder::Grid(2, 1, 10.0f, 5)},
        {"eleven pedestrian connections in one link", crowded},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(StreetRig::Load(c.data));
        EXPECT_TRUE(StreetRig::IsEmpty());
    }
    // Four lanes each way still load where five are refused, which pins the limit from both sides.
    EXPECT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1, 10.0f, 4)));
}

// The first intersection whose entry names a connection outside its layer
// or overfills a side ends the loading of intersections: the graph is built
// over the ones before it.
TEST_F(WaypointDataViewTest, ABadIntersectionEntryEndsTheIntersections)
{
    struct Case {
        const char* name;
        std::function<void(StreetData&)> change;
    };
    const Case cases[] = {
        {"lane past the car connections",
         [](StreetData& d) {
             // The number of car connections is the first index past the end.
             d.intersections[2].lanes[0].connection = static_cast<uint32_t>(d.connections[1].size());
         }},
        {"crossing past the pedestrian connections",
         [](StreetData& d) { d.intersections[2].crossings[0].connection = 7000; }},
        {"seventeen crossings on one side",
         [](StreetData& d) {
             // The first crossing and its 16 copies make 17 on the same side.
             for (int i = 0; i < 16; ++i)
                 d.intersections[2].crossings.push_back(d.intersections[2].crossings[0]);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreetData data = StreetCityBuilder::TJunction();
        c.change(data);
        // Unlike the cases above, the load succeeds: intersection 2 is the bad one, so 0 and 1
        // remain and the count is 2.
        ASSERT_TRUE(StreetRig::Load(data));
        EXPECT_EQ(WaypointManager::smuiIntersectionCount, 2u);
        EXPECT_EQ(WaypointManager::GetIntersection(2), nullptr);
        // Only the link between the two loaded intersections; zones for
        // both and for it.
        EXPECT_EQ(WaypointManager::smpLinks->GetCount(), 1u);
        EXPECT_EQ(StreetRig::Graph().GetZoneCount(), 3u);
        // Lanes of the unloaded intersections belong to no one.
        const StreetData junction = StreetCityBuilder::TJunction();
        // Intersection 3 has a sound entry but comes after the bad one, so it is not loaded
        // either. Its lane indices are read from an unchanged junction and match the loaded data,
        // since the cases alter intersection 2 alone. The connections themselves still exist,
        // without an owner.
        for (const romwriter::StreetLaneEntry& lane : junction.intersections[3].lanes)
            EXPECT_EQ(WaypointManager::GetConnection(1, lane.connection)->mucOwnerKind, WAYPOINT_OWNER_NONE);
    }
}

} // namespace

} // namespace WaypointDataViewTest_cpp
