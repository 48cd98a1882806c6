// The waypoint manager over fixture cities: zone paths and explorations
// (with path and order goldens), containment and nearest zones, nearest
// connections, continuations along car connections, link lane slots, the
// NPC messages and registration table, the per-frame hero distances, the
// search stamp's wrap and the unload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../Waypoint/StreetRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPILogic.h"
#include "Engine/GameLogic/GLAPIZone.h"
#include "Engine/GameLogic/GetObjParams.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Gamelogic/BaseNPC/Waypoint/ConnectionRegisteredNPC.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Integration/GoldenText.h"

namespace WaypointManagerTest_cpp {

namespace {

using romwriter::StreetCityBuilder;
using romwriter::StreetData;

// Three distinct values, so a handle found in a recorded call tells which object it was meant for.
constexpr GameObjHandle kManagerObject = 0x51;
constexpr GameObjHandle kSender = 0x77;
constexpr GameObjHandle kHero = 0x90;

// The engine tables the manager calls: its own object, the sender of the
// message being handled, kills by query and the hero's position.
class StreetApis {
public:
    // Each table is zeroed and filled with the not-initialised stubs before single entries are
    // replaced, so an engine call the tests don't expect meets a stub and not a null pointer. The
    // replacements are lambdas without captures, because a table entry is a plain function
    // pointer; they reach this object through Current(), which is therefore set first.
    StreetApis()
    {
        Current() = this;
        mLogic = {};
        mLogic.FillNotInit();
        mLogic.GetSender = [] { return Current()->mhSender; };
        // Posts are recorded and not delivered, and the payload is dropped. A test that wants the
        // manager to react must hand the message to HandleMessage itself.
        mLogic.PostMessage = [](GameObjHandle to, GetObjParams*, uint32_t id, const void*, uint32_t, EngineStates_e) {
            Current()->mPosts.push_back({to, id});
        };
        mGameObj = {};
        mGameObj.FillNotInit();
        mGameObj.AddGroupMask = [](GameObjHandle, GetObjParams*, unsigned int mask) {
            Current()->muiGroupMask |= mask;
        };
        // Gives the same object whatever handle is asked for, so the manager's lookup of its own
        // object ends at kManagerObject.
        mGameObj.GetGameObj = [](GameObjHandle, GetObjParams*) { return kManagerObject; };
        // The query's fields are copied out during the call, since the query may be gone
        // afterwards. A null query is recorded as flags 0 and group 0.
        mGameObj.Kill = [](GameObjHandle handle, GetObjParams* query) {
            Current()->mKills.push_back(
                {handle, query != nullptr ? query->muiFlags : 0, query != nullptr ? query->muiGroupId : 0});
        };
        // Only the hero has a position here. For another handle the output keeps what the caller
        // put in it, and the three other vectors are not written for any handle.
        mGameObj.GetPos = [](GameObjHandle handle, GetObjParams*, BUVector3*, BUVector3*, BUVector3*, BUVector3* pos) {
            if (pos != nullptr && handle == kHero)
                *pos = Current()->mHeroPos;
        };
        // The old pointers must be saved before they are replaced, as the destructor puts back
        // exactly these.
        mpSavedLogic = gpAPILogic;
        mpSavedGameObj = gpAPIGameObj;
        gpAPILogic = &mLogic;
        gpAPIGameObj = &mGameObj;
        mhSavedHero = PlayerData::smPlayerInfo.mhHero;
        PlayerData::smPlayerInfo.mhHero = kHero;
    }

    // The global pointers lead into this object's own members, so they are restored before the
    // tables go away. Current() is cleared last, once the lambdas can no longer be reached through
    // the tables.
    ~StreetApis()
    {
        PlayerData::smPlayerInfo.mhHero = mhSavedHero;
        gpAPILogic = mpSavedLogic;
        gpAPIGameObj = mpSavedGameObj;
        Current() = nullptr;
    }

    // A copy would hold the same saved pointers and restore them a second time, while the globals
    // still led into the first object's tables.
    StreetApis(const StreetApis&) = delete;
    StreetApis& operator=(const StreetApis&) = delete;

    // Returns a reference to a function-local static, so the constructor and destructor can assign
    // to it and no separate definition outside the class is needed.
    static StreetApis*& Current()
    {
        static StreetApis* current = nullptr;
        return current;
    }

    struct Post {
        GameObjHandle to;
        uint32_t id;
    };
    struct KillQuery {
        GameObjHandle handle;
        uint32_t flags;
        uint32_t group;
    };

    GameObjHandle mhSender = kSender;
    BUVector3 mHeroPos{0.0f, 0.0f, 0.0f};
    uint32_t muiGroupMask = 0;
    std::vector<Post> mPosts;
    std::vector<KillQuery> mKills;

private:
    APILogic mLogic{};
    APIGameObj mGameObj{};
    APILogic* mpSavedLogic = nullptr;
    APIGameObj* mpSavedGameObj = nullptr;
    GameObjHandle mhSavedHero = kNoGameObjHandle;
};

unsigned int Zone(const WorldStreetsZone* zone)
{
    return StreetRig::ZoneIndex(zone);
}

// The index of the car waypoint of the fixture at (x, z).
uint32_t CarWaypointAt(const StreetData& data, float x, float z)
{
    const auto& waypoints = data.waypoints[StreetData::kCar];
    // The fixture's coordinates are computed floats, so they are compared within 1e-4 and not for
    // equality. The first match wins.
    for (uint32_t i = 0; i < waypoints.size(); ++i)
        if (std::fabs(waypoints[i].position.x - x) < 1e-4f && std::fabs(waypoints[i].position.z - z) < 1e-4f)
            return i;
    // An ASSERT can't be used in a function that returns a value. The failure is noted and the
    // test runs on with index 0, so what it reports after this message means little.
    ADD_FAILURE() << "no car waypoint at " << x << ", " << z;
    return 0;
}

// Must be called before the data is loaded. The new connection goes last, so its index is the new
// size minus one; callers use that index on the loaded model too, which relies on loading keeping
// the order of the connections.
uint32_t AddCarConnection(StreetData& data, uint32_t from, uint32_t to)
{
    romwriter::StreetConnection connection;
    connection.from = from;
    connection.to = to;
    data.connections[StreetData::kCar].push_back(connection);
    return static_cast<uint32_t>(data.connections[StreetData::kCar].size() - 1);
}

// A car connection of the loaded model that ends at waypoint to.
WaypointConnection* CarConnectionInto(uint32_t to)
{
    // Slot 1 of the manager's tables is the car network, the one the fixture data keeps under
    // StreetData::kCar. Several connections may end at one waypoint; the first is returned, which
    // will do where a test only cares about what leaves that waypoint.
    for (unsigned int i = 0; i < WaypointManager::smuiConnectionCount[1]; ++i)
        if (WaypointManager::GetConnection(1, i)->muiTo == to)
            return WaypointManager::GetConnection(1, i);
    ADD_FAILURE() << "nothing ends at car waypoint " << to;
    return nullptr;
}

class WaypointManagerTest : public ::testing::Test {
protected:
    // The generator is shared by the whole program and several tests seed it. Its state is saved
    // here and set back as the seed in TearDown, so the draws of later tests don't depend on which
    // of these ran.
    void SetUp() override { mSavedRand = MathUtil::smRandGen.GetState(); }
    void TearDown() override { MathUtil::smRandGen.SetSeed(mSavedRand); }

    uint32_t mSavedRand = 0;
    // Declared before the rig on purpose: members are built in order and destroyed in reverse, so
    // the engine tables are in place for the whole life of the rig.
    StreetApis mApis;
    StreetRig mRig;
};

// --- Zone searches ---------------------------------------------------------------

TEST_F(WaypointManagerTest, ZonePathEdgeCases)
{
    // A 3 by 3 grid has nine intersections and twelve links. The intersections are zones 0 to 8,
    // the links follow, and two neighbouring intersections are joined through a link's zone.
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(3, 3)));
    WorldStreetsZone* path[32] = {};
    WorldStreetsZone& corner = StreetRig::Zone(0);
    // A corner has two links. Which one comes first makes no difference, as the test only needs
    // some direct neighbour of the start.
    WorldStreetsZone& link = *corner.mapNeighbours[0];
    WorldStreetsZone& next = StreetRig::Zone(1);

    // When start and goal are the same zone the path is that one zone, not two entries.
    EXPECT_EQ(WaypointManager::GetZonePath(&corner, &corner, 5, path), 1u);
    EXPECT_EQ(path[0], &corner);

    // Cleared so that the null checks below prove that a limit of 0 writes nothing into the array.
    path[0] = path[1] = nullptr;
    EXPECT_EQ(WaypointManager::GetZonePath(&corner, &next, 0, path), 0u);
    EXPECT_EQ(path[0], nullptr);
    EXPECT_EQ(path[1], nullptr);

    // Two zones at most: the start's neighbour, but nothing farther.
    ASSERT_EQ(WaypointManager::GetZonePath(&corner, &link, 2, path), 2u);
    // The path is written backwards: entry 0 is the goal and the last entry is the start.
    EXPECT_EQ(path[0], &link);
    EXPECT_EQ(path[1], &corner);
    // The limit counts zones, both ends included. Corner, link and next intersection make three,
    // so 2 gives no path at all, not a shortened one, and 3 is just enough.
    EXPECT_EQ(WaypointManager::GetZonePath(&corner, &next, 2, path), 0u);
    EXPECT_EQ(WaypointManager::GetZonePath(&corner, &next, 3, path), 3u);

    // A goal joined to nothing.
    WorldStreetsZone island;
    // A valid square, but AddConnectedZone is not called for it, so the search runs out of zones
    // to try and has to end by itself with 0.
    const BXVector2 points[] = {{100, 100}, {100, 101}, {101, 101}, {101, 100}};
    island.AddPoints(points, 4);
    EXPECT_EQ(WaypointManager::GetZonePath(&corner, &island, 30, path), 0u);
}

TEST_F(WaypointManagerTest, PathsAndExplorationOrderGolden)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(3, 3)));
    std::ostringstream out;
    WorldStreetsZone* path[32] = {};
    // Each row is start, goal and limit. From corner 0 to the opposite corner 8 a path crosses
    // five intersections and four links, nine zones, so the last two rows stand on either side of
    // that limit: 9 just fits and 8 does not.
    const unsigned int routes[][3] = {{0, 8, 30}, {8, 0, 30}, {2, 6, 30}, {4, 0, 30}, {0, 8, 9}, {0, 8, 8}};
    for (const auto& route : routes) {
        const unsigned int count =
            WaypointManager::GetZonePath(&StreetRig::Zone(route[0]), &StreetRig::Zone(route[1]), route[2], path);
        out << "path z" << route[0] << " -> z" << route[1] << " max " << route[2] << ":";
        for (unsigned int i = 0; i < count; ++i)
            out << " z" << Zone(path[i]);
        out << "\n";
    }
    // The exploration takes a plain function and a user pointer, so the stream travels to the
    // callback through this struct.
    struct Seen {
        std::ostringstream* out;
    } seen{&out};
    for (unsigned int depth : {1u, 3u, 6u}) {
        out << "explore z4 depth " << depth << ":";
        WaypointManager::ExploreWSZone(
            &StreetRig::Zone(4), depth,
            [](WorldStreetsZone* zone, void* user) {
                *static_cast<Seen*>(user)->out << " z" << Zone(zone);
                // False means go on. The callback never stops the search, so the depth alone
                // decides how far each row reaches.
                return false;
            },
            &seen);
        out << "\n";
    }
    // The golden text fixes the order of the zones as well as the set, so a change in the order
    // neighbours are stored or visited shows up here even when the same zones are reached.
    goldentext::ExpectSame(out.str(), "../Gamelogic/BaseNPC/Waypoint/golden/paths_3x3.txt", "street_paths_3x3.txt");
}

TEST_F(WaypointManagerTest, ExplorationStopsWhenTheFunctionSaysSo)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(3, 3)));
    struct Count {
        unsigned int calls = 0;
        unsigned int stopAt = 0;
    };
    auto counting = [](WorldStreetsZone*, void* user) {
        Count& count = *static_cast<Count*>(user);
        // The count is raised before it is compared, so stopAt 1 stops at the first call, and
        // stopAt 0 never matches because the count is at least 1 by then.
        return ++count.calls == count.stopAt;
    };
    struct Case {
        unsigned int depth;
        unsigned int stopAt;
        unsigned int calls;
    };
    // Depth 1: the start alone; depth 2 adds its neighbours; a stop at the
    // first call ends at once; depth 0 sees nothing.
    const Case cases[] = {{1, 0, 1}, {2, 0, 5}, {30, 1, 1}, {30, 0, 21}, {0, 0, 0}};
    for (const Case& c : cases) {
        Count count;
        count.stopAt = c.stopAt;
        WaypointManager::ExploreWSZone(&StreetRig::Zone(4), c.depth, counting, &count);
        EXPECT_EQ(count.calls, c.calls) << c.depth << " " << c.stopAt;
    }
    // A null start is accepted and makes no calls.
    Count none;
    WaypointManager::ExploreWSZone(nullptr, 5, counting, &none);
    EXPECT_EQ(none.calls, 0u);
}

// Zones of equal centres re-parent each other at no cost and can leave a
// parent loop behind them (small random graphs of such zones, a fixed
// seed): a path never runs past the caller's array, and what is returned
// runs from the goal to the start through neighbours.
TEST_F(WaypointManagerTest, ZonePathNeverOutgrowsItsArray)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    // The standard fixes the numbers mt19937 gives for a seed, but not those of its distributions.
    // Taking remainders of the raw draws keeps the thousand graphs the same with every standard
    // library, so a failing trial number can be run again.
    std::mt19937 draw(5);
    for (int trial = 0; trial < 1000; ++trial) {
        const unsigned int n = 4 + draw() % 4;
        // Neighbour lists hold pointers to zones, so the vector gets its full size at once;
        // growing it after the zones are joined would leave those pointers dangling.
        std::vector<WorldStreetsZone> zones(n);
        for (WorldStreetsZone& zone : zones) {
            // Three places only: many zones share a centre.
            const float x = static_cast<float>(draw() % 3) * 4.0f;
            const BXVector2 square[] = {{x, 0}, {x, 2}, {x + 2, 2}, {x + 2, 0}};
            zone.AddPoints(square, 4);
        }
        for (unsigned int i = 0; i < n; ++i) {
            for (unsigned int j = i + 1; j < n; ++j) {
                // About half of all pairs are joined, and joined both ways, as the search follows
                // neighbour lists in one direction only. Which pairs are joined has nothing to do
                // with where the squares lie.
                if (draw() % 2 == 0)
                    continue;
                zones[i].AddConnectedZone(zones[j]);
                zones[j].AddConnectedZone(zones[i]);
            }
        }
        // Limits from 2 to 6 against graphs of 4 to 7 zones, so in many trials the limit matters.
        // The vector is exactly that long, so one entry too many would fall outside it.
        const unsigned int maxZones = 2 + draw() % 5;
        std::vector<WorldStreetsZone*> path(maxZones);
        const unsigned int count = WaypointManager::GetZonePath(&zones[0], &zones[n - 1], maxZones, path.data());
        // This has to be an ASSERT: with a larger count, path[count - 1] below would read past the
        // end of the vector.
        ASSERT_LE(count, maxZones) << trial;
        // No path is a valid answer here, as the draw may leave the goal unreachable or farther
        // away than the limit allows.
        if (count == 0)
            continue;
        EXPECT_EQ(path[0], &zones[n - 1]) << trial;
        EXPECT_EQ(path[count - 1], &zones[0]) << trial;
        // Written as i + 1 < count, so that the last entry is not asked for a successor.
        for (unsigned int i = 0; i + 1 < count; ++i) {
            const WorldStreetsZone& zone = *path[i];
            const auto* end = zone.mapNeighbours + zone.mucNeighbourCount;
            EXPECT_NE(std::find(zone.mapNeighbours, end, path[i + 1]), end) << trial;
        }
    }
}

// A zone untouched for exactly 65,536 searches would look stamped by the
// 65,537th: the wrap clears every stamp instead.
TEST_F(WaypointManagerTest, SearchStampWrapClearsEveryZone)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(3, 3)));
    WorldStreetsZone* path[32] = {};
    WorldStreetsZone* expected[32] = {};
    // The reference path comes from a search with ordinary stamps, run before the zones are spoilt
    // below.
    const unsigned int count = WaypointManager::GetZonePath(&StreetRig::Zone(0), &StreetRig::Zone(8), 30, expected);
    ASSERT_GT(count, 0u);
    // Zones a fresh search never touched carry stamp 0 and stale fields.
    for (unsigned int z = 0; z < StreetRig::Graph().GetZoneCount(); ++z) {
        // If the coming search took these fields as its own, each zone would look already queued,
        // at a cost of -1000 that no real route could beat, and the path would not be found as
        // before. The stamp has to tell the search that they are stale.
        StreetRig::Zone(z).muiSearchStamp = 0;
        StreetRig::Zone(z).mfPathCost = -1000.0f;
        StreetRig::Zone(z).mucInOpenList = 1;
    }
    // The next search steps the counter past its 16-bit top to 0. Stamp 0 marks zones that no
    // search has touched, so it can't serve as a request number, and the search must end up using
    // 1.
    WaypointManager::smuiPathRequest = 0xFFFF;
    ASSERT_EQ(WaypointManager::GetZonePath(&StreetRig::Zone(0), &StreetRig::Zone(8), 30, path), count);
    EXPECT_EQ(WaypointManager::smuiPathRequest, 1u);
    for (unsigned int i = 0; i < count; ++i)
        EXPECT_EQ(path[i], expected[i]) << i;
}

// --- Containment and nearest -----------------------------------------------------

TEST_F(WaypointManagerTest, ContainmentAndNearestZones)
{
    // Asked before anything is loaded: with no zones there is no nearest one, and the null output
    // pointer is accepted.
    EXPECT_EQ(WaypointManager::GetNearestZoneFromPoint(BXVector3(), nullptr, nullptr), nullptr);
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    // Zone 0: the square (-2..2) x (-2..2); zone 2: the link (2..8) x (-2..2).
    struct Case {
        const char* name;
        BXVector3 point;
        unsigned int zone;
        BXVector3 nearest;
    };
    // A value no case can produce. It shows that the nearest position is left alone when the point
    // lies in a zone, and that only x and z are written when it lies outside, since y stays at -7.
    const BXVector3 untouched(-7.0f, -7.0f, -7.0f);
    // The heights of 3 and 9 have no effect, as zones are flat. In the last case (6, 4) is 2 away
    // from the link's edge at z = 2, while the nearest corner of zone 1, (8, 2), is about 2.83
    // away, so the link wins.
    const Case cases[] = {
        {"inside", {0.5f, 3.0f, 0.5f}, 0, untouched},
        {"on an edge", {-2.0f, 0.0f, 1.0f}, 0, untouched},
        {"on the shared edge: the first zone", {2.0f, 0.0f, 0.0f}, 0, untouched},
        {"in the link", {5.0f, 0.0f, 1.0f}, 2, untouched},
        {"outside, west", {-5.0f, 9.0f, 1.0f}, 0, {-2.0f, -7.0f, 1.0f}},
        {"outside, above the link", {6.0f, 9.0f, 4.0f}, 2, {6.0f, -7.0f, 2.0f}},
    };
    for (const Case& c : cases) {
        BXVector3 nearest = untouched;
        const WorldStreetsZone* zone = WaypointManager::GetNearestZoneFromPoint(c.point, nullptr, &nearest);
        EXPECT_EQ(Zone(zone), c.zone) << c.name;
        EXPECT_FLOAT_EQ(nearest.x, c.nearest.x) << c.name;
        EXPECT_FLOAT_EQ(nearest.y, c.nearest.y) << c.name;
        EXPECT_FLOAT_EQ(nearest.z, c.nearest.z) << c.name;
    }
    // The hint's neighbours are asked first.
    EXPECT_EQ(Zone(StreetRig::Graph().GetZoneFromPoint(BXVector3(2.0f, 0.0f, 0.0f), &StreetRig::Zone(1))), 2u);

    WorldStreetsZone triangle;
    const BXVector2 three[] = {{0, 0}, {0, 4}, {4, 0}};
    triangle.AddPoints(three, 3);
    // The point lies well inside the triangle, yet the answer is no: a zone of three corners
    // contains nothing.
    EXPECT_FALSE(triangle.IsPointInZone(BXVector2(0.5f, 0.5f)));
    BXVector2 onEdge;
    // The distance is measured to the outline even from inside the zone. From (0, 1) the edge at z
    // = 2 is 1 away, the sides are 2 away and the edge at z = -2 is 3 away. The y of a flat vector
    // is the world's z.
    EXPECT_FLOAT_EQ(StreetRig::Zone(0).GetNearestPos(BXVector2(0.0f, 1.0f), onEdge), 1.0f);
    EXPECT_FLOAT_EQ(onEdge.y, 2.0f);
}

// A zone with an engine zone object asks the object, with y 0 for a ground
// point and the point itself otherwise.
TEST_F(WaypointManagerTest, ZoneObjectsAnswerContainment)
{
    // Static because the lambda below can't capture. It outlives the test, so it is cleared in
    // case the test runs again in the same process.
    static std::vector<BUVector3> asked;
    asked.clear();
    APIZone table{};
    table.FillNotInit();
    table.IsPointInZone = [](GameObjHandle handle, GetObjParams*, const BUVector3& point) {
        asked.push_back(point);
        return handle == 0x33 && point.x > 50.0f;
    };
    APIZone* saved = gpAPIZone;
    gpAPIZone = &table;
    WorldStreetsZone zone;
    const BXVector2 square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    zone.AddPoints(square, 4);
    zone.mhZoneObject = 0x33;
    // Both answers are the opposite of what the square would give: (0.5, 0.5) lies inside it and x
    // = 60 far outside. So the object alone decides, and the zone's own corners are not used.
    EXPECT_FALSE(zone.IsPointInZone(BXVector2(0.5f, 0.5f)));
    EXPECT_TRUE(zone.IsPointInZone(BXVector3(60.0f, 4.0f, 2.0f)));
    // Restored before the ASSERT, which may leave the function early; the table is a local and the
    // global pointer must not outlive it.
    gpAPIZone = saved;
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].y, 0.0f);
    EXPECT_EQ(asked[0].z, 0.5f);
    EXPECT_EQ(asked[1].y, 4.0f);
}

TEST_F(WaypointManagerTest, NearestConnectionOfAZone)
{
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    // The link's lanes run along z = -0.4 (east) and z = 0.4 (west).
    float t = 0.0f;
    BXVector3 nearest;
    // The point at z = -1 is 0.6 from the eastbound lane and 1.4 from the westbound one. The lane
    // runs from x = 2 to x = 8, so x = 5 gives t = (5 - 2) / (8 - 2) = 0.5.
    const WaypointConnection* lane =
        StreetRig::Zone(2).GetNearestWaypointConnection(BXVector3(5.0f, 0.0f, -1.0f), t, nearest);
    ASSERT_NE(lane, nullptr);
    EXPECT_FLOAT_EQ(lane->GetFromWaypoint()->mPosition.z, -0.4f);
    EXPECT_NEAR(t, 0.5f, 1e-3f);
    EXPECT_NEAR(nearest.x, 5.0f, 1e-3f);
    WorldStreetsZone empty;
    // Stale values on purpose: a zone without connections must still overwrite both outputs, with
    // t = -1 and a zero position, beside the null result.
    t = 3.0f;
    nearest = BXVector3(1.0f, 1.0f, 1.0f);
    EXPECT_EQ(empty.GetNearestWaypointConnection(BXVector3(), t, nearest), nullptr);
    EXPECT_EQ(t, -1.0f);
    EXPECT_EQ(nearest.x, 0.0f);
}

// --- Continuations and lanes -------------------------------------------------------

TEST_F(WaypointManagerTest, BranchingContinuationsSkipDeadEnds)
{
    // At the T junction's middle (10, 0), the waypoint leaving west
    // (8, 0.4) leads into the dead-end west intersection; a second exit
    // back into the middle's east entry (12, 0.4) leads into the middle.
    StreetData data = StreetCityBuilder::TJunction();
    const uint32_t pivot = CarWaypointAt(data, 8.0f, 0.4f);
    // Added before the load, so that the loader sees the pivot with two exits.
    const uint32_t back = AddCarConnection(data, pivot, CarWaypointAt(data, 12.0f, 0.4f));
    ASSERT_TRUE(StreetRig::Load(data));
    const WaypointConnection* arriving = CarConnectionInto(pivot);
    ASSERT_NE(arriving, nullptr);
    MathUtil::smRandGen.SetSeed(1234);
    // Sixteen draws in a row must give the same exit. If both exits were candidates, an even
    // choice would pass this by luck once in 65,536 seeds.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(arriving->GetRandomExitingConnection(true)->muiIndex, back);
    // A connection between two ends of one intersection belongs to no link.
    EXPECT_EQ(WaypointManager::GetConnection(1, back)->mucOwnerKind, WAYPOINT_OWNER_NONE);
    // Without the branching test both come up.
    bool seen[2] = {};
    for (int i = 0; i < 32; ++i)
        seen[arriving->GetRandomExitingConnection(false)->muiIndex == back ? 1 : 0] = true;
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(WaypointManagerTest, RandomContinuationWithoutQualifyingCandidates)
{
    // Three exits at the pivot: into the west dead end, into the east dead
    // end and to a waypoint with no connection onward. None qualifies: the
    // draw picks among all three.
    StreetData data = StreetCityBuilder::TJunction();
    const uint32_t pivot = CarWaypointAt(data, 8.0f, 0.4f);
    AddCarConnection(data, pivot, CarWaypointAt(data, 18.0f, -0.4f));
    data.waypoints[StreetData::kCar].push_back({{9.0f, 0.0f, 5.0f}, -1});
    AddCarConnection(data, pivot, static_cast<uint32_t>(data.waypoints[StreetData::kCar].size() - 1));
    ASSERT_TRUE(StreetRig::Load(data));
    const WaypointConnection* arriving = CarConnectionInto(pivot);
    const Waypoint& hub = *WaypointManager::GetWaypoint(1, pivot);
    // The remainder by 3 below only predicts the choice if the pivot really has three exits, so
    // this is checked first.
    ASSERT_EQ(hub.mucExitingCount, 3u);
    for (uint32_t seed : {1u, 2u, 3u, 99u}) {
        MathUtil::smRandGen.SetSeed(seed);
        // A second generator with the same seed foretells the draw. The match requires that the
        // choice takes a single number and picks from the exits in their stored order; an extra
        // draw before it would shift the result.
        RandGen copy(seed);
        const WaypointConnection* chosen = arriving->GetRandomExitingConnection(true);
        EXPECT_EQ(chosen, hub.mppConnections[copy.Rand() % 3]) << seed;
    }
    // The waypoint with no exits ends the line.
    const WaypointConnection* last = WaypointManager::GetConnection(1, WaypointManager::smuiConnectionCount[1] - 1);
    EXPECT_EQ(last->GetRandomExitingConnection(false), nullptr);
    EXPECT_EQ(last->GetBestInAxisExitingConnection(BXVector3(1, 0, 0), false), nullptr);
}

TEST_F(WaypointManagerTest, BestInAxisContinuation)
{
    // The west dead end turns its one lane round: from (2, 0.4) to
    // (2, -0.4), straight down the z axis.
    const StreetData data = StreetCityBuilder::TJunction();
    ASSERT_TRUE(StreetRig::Load(data));
    // The link lane running west, from (8, 0.4) to (2, 0.4). Its end has one exit, the turn.
    const WaypointConnection* arriving = CarConnectionInto(CarWaypointAt(data, 2.0f, 0.4f));
    ASSERT_NE(arriving, nullptr);
    // The only exit points along -z, against the axis asked for. A sole candidate is not taken
    // just because there is no better one.
    EXPECT_EQ(arriving->GetBestInAxisExitingConnection(BXVector3(0, 0, 1), false), nullptr);
    const WaypointConnection* turn = arriving->GetBestInAxisExitingConnection(BXVector3(0, 0, -1), false);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->muiTo, CarWaypointAt(data, 2.0f, -0.4f));
    // Entering: what comes into the lane's start, from the east.
    EXPECT_EQ(turn->GetBestInAxisEnteringConnection(BXVector3(1, 0, 0), false), arriving);
    EXPECT_EQ(turn->GetBestInAxisEnteringConnection(BXVector3(-1, 0, 0), false), nullptr);
    // At the middle, coming from the west: east is straight on, north left.
    const WaypointConnection* intoMiddle = CarConnectionInto(CarWaypointAt(data, 8.0f, -0.4f));
    const WaypointConnection* straight = intoMiddle->GetBestInAxisExitingConnection(BXVector3(1, 0, 0), false);
    ASSERT_NE(straight, nullptr);
    EXPECT_EQ(straight->muiTo, CarWaypointAt(data, 12.0f, -0.4f));
    // The lane from (8, -0.4) to (10.4, 2) runs at 45 degrees, which gives it a positive share of
    // the z axis; the straight lane has none, so the turn wins.
    const WaypointConnection* left = intoMiddle->GetBestInAxisExitingConnection(BXVector3(0, 0, 1), false);
    EXPECT_EQ(left->muiTo, CarWaypointAt(data, 10.4f, 2.0f));
}

TEST_F(WaypointManagerTest, LinkLaneSlots)
{
    // Two lanes each way, the smallest link on which a lane has a neighbour on one side and none
    // on the other.
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1, 10.0f, 2)));
    const WorldStreetsLink& link = *WaypointManager::GetLink(0);
    // The first index of the lane table is the direction of travel and the second counts lanes
    // from the right, so slot 0 has no right neighbour and the last slot no left one.
    CarWaypointConnection* right = link.mappLanes[1][0];
    CarWaypointConnection* left = link.mappLanes[1][1];
    EXPECT_EQ(right->GetRightConnection(), nullptr);
    EXPECT_EQ(right->GetLeftConnection(), left);
    EXPECT_EQ(left->GetRightConnection(), right);
    EXPECT_EQ(left->GetLeftConnection(), nullptr);
    // Opposite lanes pair up with the slots reversed: slot 0 of one direction faces slot 1 of the
    // other, and the next line checks this from the other side.
    EXPECT_EQ(right->GetOppositeLaneConnection(), link.mappLanes[0][1]);
    EXPECT_EQ(link.mappLanes[0][0]->GetOppositeLaneConnection(), left);
    // An intersection lane has no link neighbours.
    const auto* lane = WaypointManager::GetIntersection(0)->mapppLanes[2][0]->mpConnection;
    EXPECT_EQ(lane->GetLeftConnection(), nullptr);
    // Starts at a value that is neither of the link's two sides, so the 1 checked below must come
    // from the call.
    unsigned int side = 9;
    EXPECT_EQ(link.GetOtherIntersection(WaypointManager::GetIntersection(1), side),
              WaypointManager::GetIntersection(0));
    EXPECT_EQ(side, 1u);
}

// --- The manager object ------------------------------------------------------------

TEST_F(WaypointManagerTest, LoadingPostsTheStartAndUnloadingKillsStreetObjects)
{
    // The manager must exist before the load, because the message posted by the load goes to the
    // handle its constructor stores.
    WaypointManager manager(nullptr);
    EXPECT_EQ(WaypointManager::smhWaypointManager, kManagerObject);
    EXPECT_EQ(mApis.muiGroupMask, WaypointManager::kGroupMask);
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    ASSERT_EQ(mApis.mPosts.size(), 1u);
    EXPECT_EQ(mApis.mPosts[0].to, kManagerObject);
    EXPECT_EQ(mApis.mPosts[0].id, WaypointManager::kMsgDataLoaded);
    // The engine double has only recorded the post, so it is delivered by hand. Handling it asks
    // for the active state, which is seen as the next state and not yet as the current one.
    EXPECT_EQ(manager.HandleMessage(WaypointManager::kMsgDataLoaded, nullptr), 1u);
    EXPECT_EQ(manager.GetNextState(0), static_cast<uint32_t>(WaypointManager::STATE_ACTIVE));

    WaypointManager::UnloadBinaryData();
    ASSERT_EQ(mApis.mKills.size(), 1u);
    // One kill call covers every street object: the handle is a query constant, and the group in
    // the query selects what is killed. The flag is tested with a mask because other flags may be
    // set beside it.
    EXPECT_EQ(mApis.mKills[0].handle, GOGameObjMgrBC::kHandleQueryNextAfterCurrent);
    EXPECT_EQ(mApis.mKills[0].group, WaypointManager::kuiStreetObjectCategory);
    EXPECT_NE(mApis.mKills[0].flags & GetObjParams::kFlagGroupId, 0u);
    // Nothing of the freed block is reachable.
    EXPECT_TRUE(StreetRig::IsEmpty());
    // The lookups must check the cleared counts before touching the data, so even index 0 gives
    // null after unloading.
    EXPECT_EQ(WaypointManager::GetIntersection(0), nullptr);
    EXPECT_EQ(WaypointManager::GetWaypoint(1, 0), nullptr);
}

TEST_F(WaypointManagerTest, HeroDistancesRefreshAFifthOfTheZonesPerFrame)
{
    WaypointManager manager(nullptr);
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(3, 3)));
    // 21 zones: (unsigned)(0.5 + 4.2) = 4 a frame.
    mApis.mHeroPos = BUVector3(3.0f, 7.0f, 4.0f);
    // The distance kept is squared and lies on the ground plane: the hero's height of 7 must not
    // enter it. The zone's centre is a flat vector, so its y is compared with the hero's z.
    manager.UpdateActive(1.0f / 30.0f);
    for (unsigned int z = 0; z < 4; ++z) {
        const WorldStreetsZone& zone = StreetRig::Zone(z);
        const float dx = 3.0f - zone.mCentre.x;
        const float dz = 4.0f - zone.mCentre.y;
        EXPECT_FLOAT_EQ(zone.mfHeroDistance, dx * dx + dz * dz) << z;
    }
    // The fifth zone still has its starting value, so the first frame did not do more than its
    // share of four.
    EXPECT_EQ(StreetRig::Zone(4).mfHeroDistance, WorldStreetsZone::kfFar);
    // With the first call that makes six frames of four, 24 zones, so the round passes the last
    // zone and starts again. Five frames would reach only 20 of the 21.
    for (int frame = 0; frame < 5; ++frame)
        manager.UpdateActive(1.0f / 30.0f);
    for (unsigned int z = 0; z < 21; ++z)
        EXPECT_LT(StreetRig::Zone(z).mfHeroDistance, WorldStreetsZone::kfFar) << z;
}

TEST_F(WaypointManagerTest, NPCsOnConnections)
{
    WaypointManager manager(nullptr);
    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    WaypointConnection* first = WaypointManager::GetConnection(1, 0);
    WaypointConnection* second = WaypointManager::GetConnection(1, 1);
    ConnectionRegisteredNPC car;
    // A non-zero vehicle is what makes registering count the NPC's vehicle length; the walker
    // keeps the default and is not counted.
    car.muiVehicle = 1;
    ConnectionRegisteredNPC walker;
    WaypointNPC_MsgData message{first, &car};
    EXPECT_EQ(manager.HandleMessage(WaypointManager::kMsgRegisterOnConnection, &message), 1u);
    message = {first, &walker};
    manager.HandleMessage(WaypointManager::kMsgRegisterOnConnection, &message);
    EXPECT_EQ(first->mucNPCCount, 2u);
    EXPECT_EQ(car.mucVehicleLengthCounted, 1u);
    EXPECT_EQ(walker.mucVehicleLengthCounted, 0u);
    // New NPCs go to the end of the connection's linked list, so the first to register stays at
    // its head.
    EXPECT_EQ(first->mpFirstNPC, &car);
    EXPECT_EQ(car.mpNext, &walker);

    // Onto a second connection: gone from the first; again: still once.
    message = {second, &car};
    // Sent twice: the first moves the car from one list to the other, the second finds it already
    // there and must not link or count it again. The walker is then the head of the old list and
    // has nobody before it.
    manager.HandleMessage(WaypointManager::kMsgRegisterOnConnection, &message);
    manager.HandleMessage(WaypointManager::kMsgRegisterOnConnection, &message);
    EXPECT_EQ(first->mucNPCCount, 1u);
    EXPECT_EQ(first->mpFirstNPC, &walker);
    EXPECT_EQ(walker.mpPrevious, nullptr);
    EXPECT_EQ(second->mucNPCCount, 1u);
    EXPECT_EQ(car.mpConnection, second);

    manager.HandleMessage(WaypointManager::kMsgUnregisterFromConnection, &message);
    EXPECT_EQ(second->mucNPCCount, 0u);
    EXPECT_EQ(second->mpFirstNPC, nullptr);
    EXPECT_EQ(car.mpConnection, nullptr);
    EXPECT_EQ(car.mucVehicleLengthCounted, 0u);

    // Without a sender, nothing happens.
    mApis.mhSender = kNoGameObjHandle;
    message = {second, &car};
    EXPECT_EQ(manager.HandleMessage(WaypointManager::kMsgRegisterOnConnection, &message), 1u);
    EXPECT_EQ(second->mucNPCCount, 0u);

    // Level respawn clears the runtime values.
    first->mucRuntime = 3;
    first->muiRuntime = 300;
    manager.HandleMessage(WaypointManager::kMsgLevelRespawn, nullptr);
    EXPECT_EQ(first->mucRuntime, 0u);
    EXPECT_EQ(first->muiRuntime, 0u);
}

TEST_F(WaypointManagerTest, RegistrationTable)
{
    WaypointManager manager(nullptr);
    ConnectionRegisteredNPC npc;
    WaypointNPCTarget a;
    WaypointNPCTarget b;
    WaypointNPC_MsgData message{&a, &npc};
    // Without street data every message is taken and ignored.
    EXPECT_EQ(manager.HandleMessage(WaypointManager::kMsgRegisterOnTarget, &message), 1u);
    EXPECT_EQ(manager.GetRegistrationCount(), 0u);

    ASSERT_TRUE(StreetRig::Load(StreetCityBuilder::Grid(2, 1)));
    manager.HandleMessage(WaypointManager::kMsgRegisterOnTarget, &message);
    // The table holds one entry for each NPC, not for each target: registering with b moves the
    // entry and takes the count back from a, so the table stays at one.
    message = {&b, &npc};
    manager.HandleMessage(WaypointManager::kMsgRegisterOnTarget, &message);
    EXPECT_EQ(a.mucRegisteredCount, 0u);
    EXPECT_EQ(b.mucRegisteredCount, 1u);
    EXPECT_EQ(manager.GetRegistrationCount(), 1u);
    manager.HandleMessage(WaypointManager::kMsgUnregisterFromTarget, &message);
    // The second removal must find nothing to do; lowering the byte counter again would wrap it
    // from 0 to 255. The entry itself stays with a null target, so the registration count doesn't
    // shrink.
    manager.HandleMessage(WaypointManager::kMsgUnregisterFromTarget, &message);
    EXPECT_EQ(b.mucRegisteredCount, 0u);
    EXPECT_EQ(manager.GetRegistration(0).mpTarget, nullptr);
    EXPECT_EQ(manager.GetRegistrationCount(), 1u);
    EXPECT_EQ(manager.HandleMessage(WaypointManager::kMsgNPCNotice, &message), 1u);

    // A full table takes no one more.
    std::vector<ConnectionRegisteredNPC> crowd(WaypointManager::kuiRegistrationCapacity);
    WaypointNPCTarget many;
    // Starts at 1 because npc already holds an entry: one plus capacity minus one fills the table
    // exactly. The first of the crowd takes no part.
    for (size_t i = 1; i < crowd.size(); ++i) {
        message = {&many, &crowd[i]};
        manager.HandleMessage(WaypointManager::kMsgRegisterOnTarget, &message);
    }
    ASSERT_EQ(manager.GetRegistrationCount(), WaypointManager::kuiRegistrationCapacity);
    WaypointNPCTarget late;
    ConnectionRegisteredNPC latecomer;
    message = {&late, &latecomer};
    EXPECT_EQ(manager.HandleMessage(WaypointManager::kMsgRegisterOnTarget, &message), 1u);
    EXPECT_EQ(manager.GetRegistrationCount(), WaypointManager::kuiRegistrationCapacity);
    EXPECT_EQ(late.mucRegisteredCount, 0u);
    // One already in the table still moves.
    message = {&late, &npc};
    manager.HandleMessage(WaypointManager::kMsgRegisterOnTarget, &message);
    EXPECT_EQ(late.mucRegisteredCount, 1u);
    // The counter stops at its byte's top.
    EXPECT_EQ(many.mucRegisteredCount, 255u);
}

} // namespace

} // namespace WaypointManagerTest_cpp
