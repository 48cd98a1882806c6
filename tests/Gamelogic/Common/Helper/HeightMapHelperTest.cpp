// The height-map helper on maps built in the test and served through a
// resource table of the test: cell heights, the ray casts, the clip, the
// short-way search, and the lifetime of the tiles it requests.
#include <cfloat>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "Gamelogic/Main/Util/Array.h"
#include "Gamelogic/Main/Util/AllocUtil.h"

namespace HeightMapHelperTest_cpp {

namespace {

// Checks HeightMapHelper on small maps whose expected heights, hits and paths can be worked out by
// hand. HeightMapHelperTest owns the resource table and makes flat maps, which Raise then edits
// cell by cell; ShortWayTest adds a helper ready for path searches and a cost callback. Many tests
// run a table of cases through one loop and print the case's label on failure. Float results are
// compared within kEps.
constexpr float kEps = 1e-4f;

::testing::AssertionResult Near(const BXVector3& a, const BXVector3& b)
{
    // Each axis has its own tolerance. A not-a-number coordinate fails, since comparing it gives
    // false.
    if (std::fabs(a.x - b.x) <= kEps && std::fabs(a.y - b.y) <= kEps && std::fabs(a.z - b.z) <= kEps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

class HeightMapHelperTest : public ::testing::Test {
protected:
    // A flat map of columns x rows unit cells at height 0, sample 0 (range
    // 255: a sample's value is its height).
    ResourceHandle Flat(uint32_t columns, uint32_t rows)
    {
        return mMaps.Single(columns, rows, std::vector<uint8_t>(columns * rows, 0));
    }

    // Writes into the map's own bytes without resizing them, so it also works after a helper was
    // initialised on the map. On a map 4 wide, column 2 of row 1 is byte 1 * 4 + 2 = 6.
    void Raise(ResourceHandle map, uint32_t column, uint32_t row, uint8_t height)
    {
        FakeHeightMaps::Map& m = mMaps.Get(map);
        m.mBytes[row * m.mData.muiTileWidth + column] = height;
    }

    // Helpers local to a test end before this member does, so their releases still reach the
    // table.
    FakeHeightMaps mMaps;
};

TEST_F(HeightMapHelperTest, CellsReadTheirSampleAndOutsideGivesTheDefaultHeight)
{
    // Origin (10, 20), base 5, 4 x 3 samples of value column + 10 row.
    std::vector<uint8_t> samples;
    for (uint8_t row = 0; row < 3; ++row)
        for (uint8_t column = 0; column < 4; ++column)
            samples.push_back(static_cast<uint8_t>(column + 10 * row));
    const ResourceHandle map = mMaps.Single(4, 3, samples, 5.0f, 255.0f, 10.0f, 20.0f);
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(map), 1);
    // Base plus full range: 5 + 255 = 260.
    EXPECT_EQ(helper.GetDefaultHeight(), 260.0f);

    struct Case {
        int column;
        int row;
        float height;
    };
    // Cell (3, 2) holds 3 + 20 = 23, and base 5 makes it 28. The last four cases lie one cell
    // beyond each edge of the map.
    const Case cases[] = {{0, 0, 5.0f}, {3, 2, 28.0f}, {1, 2, 26.0f}, {-1, 0, 260.0f},
                          {4, 0, 260.0f}, {0, 3, 260.0f}, {0, -1, 260.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(helper.GetHeight(c.column, c.row), c.height, kEps) << c.column << ", " << c.row;
    // The position is the cell's centre: 10 + 1 + 0.5 in x and 20 + 2 + 0.5 in z.
    EXPECT_TRUE(Near(helper.GetPos(1, 2), BXVector3(11.5f, 26.0f, 22.5f)));
    // Truncation toward zero: just before the origin is still column 0.
    EXPECT_EQ(helper.GetX(10.99f), 0);
    EXPECT_EQ(helper.GetX(11.0f), 1);
    // 9.5 lies 0.5 before the origin, and -0.5 truncates to 0, so a point just outside still gives
    // column 0.
    EXPECT_EQ(helper.GetX(9.5f), 0);
    // GetY takes a world z: 22.5 - 20 = 2.5 gives row 2.
    EXPECT_EQ(helper.GetY(22.5f), 2);
}

TEST_F(HeightMapHelperTest, HighestAroundAPointCountsCellsOutsideTheMapAtTheDefaultHeight)
{
    const ResourceHandle map = Flat(8, 8);
    Raise(map, 4, 4, 40);
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(map), 1);
    // The square runs from 2.5 to 4.5 on both axes and so reaches the raised cell (4, 4). The next
    // one ends at 2.5 and does not.
    EXPECT_NEAR(helper.GetHeightAtPosition(BXVector3(3.5f, 0, 3.5f), 1.0f), 40.0f, kEps);
    EXPECT_NEAR(helper.GetHeightAtPosition(BXVector3(1.5f, 0, 1.5f), 1.0f), 0.0f, kEps);
    // -0.5 truncates to column 0; -1.0 is column -1, outside.
    EXPECT_NEAR(helper.GetHeightAtPosition(BXVector3(0.5f, 0, 0.5f), 1.0f), 0.0f, kEps);
    // 0.5 - 1.5 = -1.0 gives column -1, which counts at the default height, 0 + 255.
    EXPECT_NEAR(helper.GetHeightAtPosition(BXVector3(0.5f, 0, 0.5f), 1.5f), 255.0f, kEps);
    // A huge square far away answers at once.
    EXPECT_NEAR(helper.GetHeightAtPosition(BXVector3(1e9f, 0, -1e9f), 1e12f), 255.0f, kEps);
}

TEST_F(HeightMapHelperTest, TilesNotLoadedReadAsTheDefaultHeightAboveTheBase)
{
    const ResourceHandle four = mMaps.Tiled(2, 2, 2, 2, 7, 10.0f, 100.0f);
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(four), 1);
    EXPECT_EQ(helper.GetTileCount(), 4u);
    EXPECT_EQ(mMaps.TotalLoads(), 0) << "several tiles: none is requested";
    // The default height is 10 + 100 = 110. A cell inside the map whose tile is not loaded gets
    // the base added once more, 120, while a cell outside gets plain 110.
    EXPECT_NEAR(helper.GetHeight(1, 1), 10.0f + 110.0f, kEps);
    EXPECT_NEAR(helper.GetHeight(-1, 1), 110.0f, kEps);

    // A map of one tile requests it and reads its samples.
    const ResourceHandle one = mMaps.Tiled(1, 1, 2, 2, 51, 10.0f, 255.0f);
    HeightMapHelper single;
    ASSERT_EQ(single.Initialize(one), 1);
    // The four-tile map above used up the names ending in 0 to 3, so this map's one tile has the
    // name ending in 4.
    EXPECT_EQ(mMaps.Get(mMaps.Find(0x71E00004u)).miLoads, 1);
    // Sample 51 at range 255 is 51 high, plus base 10.
    EXPECT_NEAR(single.GetHeight(1, 1), 61.0f, kEps);
}

// A tile whose data is shorter than a tile reads as unreadable instead of
// past its end; so does a single map whose samples do not cover the grid.
TEST_F(HeightMapHelperTest, ShortSampleBlocksAreNotReadPastTheirEnd)
{
    // The grid needs 16 samples and gets 5; cell (3, 3) would be sample 15.
    const ResourceHandle map = mMaps.Single(4, 4, std::vector<uint8_t>(5, 9));
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(map), 1);
    EXPECT_NEAR(helper.GetHeight(3, 3), helper.GetDefaultHeight(), kEps);
}

TEST_F(HeightMapHelperTest, UnusableGridsAreRefused)
{
    struct Case {
        const char* what;
        RZHeightMapData data;
        bool tiled;
        uint32_t bytes;
    };
    // Fixes base, range and origin, so the cases differ only in grid, tile size and extent.
    auto header = [](uint32_t columns, uint32_t rows, uint32_t single, uint32_t tw, uint32_t th, float ex, float ez) {
        return FakeHeightMaps::Header(columns, rows, single, tw, th, 0.0f, 1.0f, 0.0f, 0.0f, ex, ez);
    };
    // The overflow cases have products of 0x10000 * 0x10000, which wrap to 0 in 32 bits. The
    // sample-count case supplies all 0x40000 bytes that its 0x10000 names need, so missing names
    // cannot be the reason for the refusal. The last case has 12 bytes where four names need 16.
    const Case cases[] = {
        {"zero tile width", header(4, 4, 1, 0, 4, 4, 4), false, 16},
        {"zero tile height", header(4, 4, 1, 4, 0, 4, 4), false, 16},
        {"zero columns", header(0, 4, 1, 4, 4, 4, 4), false, 16},
        {"zero rows", header(4, 0, 0, 4, 4, 4, 4), true, 16},
        {"zero extent", header(4, 4, 1, 4, 4, 0, 4), false, 16},
        {"negative extent", header(4, 4, 1, 4, 4, 4, -4), false, 16},
        {"not-a-number extent", header(4, 4, 1, 4, 4, NAN, 4), false, 16},
        {"tile stride shorter than a row", header(4, 4, 1, 2, 4, 4, 4), false, 16},
        {"tile count overflows", header(0x10000, 0x10000, 0, 1, 1, 4, 4), true, 16},
        {"sample count overflows", header(0x10000, 1, 0, 0x10000, 1, 4, 4), true, 0x40000},
        {"tile names missing", header(2, 2, 0, 2, 2, 4, 4), true, 12},
    };
    for (const Case& c : cases) {
        FakeHeightMaps::Map map;
        map.mData = c.data;
        map.mBytes.assign(c.bytes, 0);
        // Shows a tiled map's names without a load, so the grid is refused for its own numbers and
        // not for absent data.
        map.mbBytesAlways = c.tiled;
        const ResourceHandle handle = mMaps.Add(map);
        HeightMapHelper helper;
        EXPECT_EQ(helper.Initialize(handle), 0) << c.what;
        EXPECT_FALSE(helper.IsInitialized()) << c.what;
        EXPECT_EQ(helper.GetTileCount(), 0u) << c.what;
    }
    // The count covers every map added above: a refused grid must not have requested any data.
    EXPECT_EQ(mMaps.TotalLoads(), 0);
    HeightMapHelper helper;
    EXPECT_EQ(helper.Initialize(kNoResourceHandle), 0);
}

// The helper releases exactly what it requested, once, and keeps its tile
// table out of the thread's scratch stack.
TEST_F(HeightMapHelperTest, TilesAreReleasedOnlyByTheHelperThatRequestedThem)
{
    MMWorkBuffer& scratch = MTThreadMgr::GetThreadData()->mWorkBuffer;
    // Later checks compare with this value and not with 0, as the thread's buffer may already be
    // in use.
    const unsigned int usedBefore = scratch.GetUsed();
    const ResourceHandle single = Flat(4, 4);
    const ResourceHandle four = mMaps.Tiled(2, 2, 2, 2);
    {
        // The block ends this helper's life before the final counts, so they include the release
        // made by its destructor.
        HeightMapHelper a;
        ASSERT_EQ(a.Initialize(single), 1);
        EXPECT_EQ(scratch.GetUsed(), usedBefore);
        // A frame's scratch block taken while the helper lives and given
        // back after it is gone.
        void* frame = AllocUtil::MemAlloc(8192, 1, MEMALLOCTYPE_WORKBUFFER);
        ASSERT_NE(frame, nullptr);
        {
            // Lives and ends while the frame block is still taken, so a tile table kept on the
            // scratch stack would get in the way of that block.
            HeightMapHelper b;
            ASSERT_EQ(b.Initialize(four), 1);
        }
        EXPECT_EQ(mMaps.TotalUnloads(), 0) << "the tiled map requested none of its four tiles";
        // Initialising again gives the first request back before the next.
        ASSERT_EQ(a.Initialize(single), 1);
        // One request from each Initialize; the single release so far belongs to the first.
        EXPECT_EQ(mMaps.Get(single).miLoads, 2);
        EXPECT_EQ(mMaps.Get(single).miUnloads, 1);
        AllocUtil::MemFree(frame, 1);
    }
    // One release from initialising again and one from the destructor.
    EXPECT_EQ(mMaps.Get(single).miUnloads, 2);
    // The total over all maps is the same 2, so none of the four tiles was released.
    EXPECT_EQ(mMaps.TotalUnloads(), 2);
    EXPECT_EQ(scratch.GetUsed(), usedBefore);
}

TEST_F(HeightMapHelperTest, SamplesAreFetchedOnceTheirDataArrives)
{
    const ResourceHandle map = mMaps.Single(2, 2, {1, 2, 3, 4});
    // Set before Initialize, so that its request is counted but brings no data.
    mMaps.Get(map).mbLoadOnRequest = false;
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(map), 1);
    EXPECT_NEAR(helper.GetHeight(1, 1), 255.0f, kEps) << "requested, not loaded yet";
    // Plays the part of a load that finishes between two reads; the same helper must pick it up
    // without a new Initialize.
    mMaps.Get(map).mbDiscardableLoaded = true;
    EXPECT_NEAR(helper.GetHeight(1, 1), 4.0f, kEps);
}

TEST_F(HeightMapHelperTest, ClipAnswersInsideClippedOrMissed)
{
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(Flat(4, 4)), 1);
    struct Case {
        const char* what;
        BXVector3 position;
        BXVector3 ray;
        HeightMapHelper::ClampResult_e result;
        BXVector3 clippedPosition;
        BXVector3 clippedRay;
    };
    // Leaving: from x = 2 the ray would reach 6, and the edge at 4 leaves a length of 2. Entering:
    // it starts at -2, so 2 of its 4 units are cut. Beside the corner: z passes 4 at a quarter of
    // the ray, x reaches 0 only at half. Missed cases expect position and ray unchanged.
    const Case cases[] = {
        {"inside", {1, 0, 1}, {2, 0, 2}, HeightMapHelper::CLAMP_INSIDE, {1, 0, 1}, {2, 0, 2}},
        {"leaving", {2, 0, 2}, {4, 0, 0}, HeightMapHelper::CLAMP_CLIPPED, {2, 0, 2}, {2, 0, 0}},
        {"entering", {-2, 0, 2}, {4, 0, 0}, HeightMapHelper::CLAMP_CLIPPED, {0, 0, 2}, {2, 0, 0}},
        // Enters the x band after leaving the z band: beside the corner.
        {"beside a corner", {-2, 0, 3.5f}, {4, 0, 2}, HeightMapHelper::CLAMP_MISSED, {-2, 0, 3.5f}, {4, 0, 2}},
        {"parallel beside", {-1, 0, 2}, {0, 0, 1}, HeightMapHelper::CLAMP_MISSED, {-1, 0, 2}, {0, 0, 1}},
        {"short of the map", {5, 0, 2}, {1, 0, 0}, HeightMapHelper::CLAMP_MISSED, {5, 0, 2}, {1, 0, 0}},
    };
    for (const Case& c : cases) {
        // Copies, because the clip changes both arguments in place.
        BXVector3 position = c.position;
        BXVector3 ray = c.ray;
        EXPECT_EQ(helper.ClampPosAndRay(position, ray), c.result) << c.what;
        EXPECT_TRUE(Near(position, c.clippedPosition)) << c.what;
        EXPECT_TRUE(Near(ray, c.clippedRay)) << c.what;
    }
}

TEST_F(HeightMapHelperTest, RayCastFindsTheFirstTerrainAlongTheSegment)
{
    const ResourceHandle map = Flat(4, 4);
    // The raised block covers x from 2 to 3 and z from 1 to 2, up to height 10.
    Raise(map, 2, 1, 10);
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(map), 1);
    struct Case {
        const char* what;
        BXVector3 start;
        BXVector3 ray;
        bool result;
        BXVector3 hit;
    };
    // A start outside the map counts as a hit at the start, and leaving the map as a hit at its
    // edge, here x = 4. The ray going down falls from 2 by 4, so it meets height 0 halfway, at x =
    // 0.5 + 1.5 = 2. Without a hit the result point is the ray's end.
    const Case cases[] = {
        {"starts outside", {-1, 5, 1}, {3, 0, 0}, true, {-1, 5, 1}},
        {"above everything", {0.5f, 20, 0.5f}, {3, 0, 3}, false, {3.5f, 20, 3.5f}},
        {"into the raised cell's side", {0.5f, 5, 1.5f}, {3, 0, 0}, true, {2, 5, 1.5f}},
        {"down to the ground", {0.5f, 2, 0.5f}, {3, -4, 0}, true, {2, 0, 0.5f}},
        {"leaves the map above it", {2.5f, 20, 0.5f}, {4, 0, 0}, true, {4, 20, 0.5f}},
    };
    for (const Case& c : cases) {
        // A value no case expects, so a result point that is never written fails the comparison.
        BXVector3 hit(-99, -99, -99);
        EXPECT_EQ(helper.RayCast(c.start, c.ray, hit), c.result) << c.what;
        EXPECT_TRUE(Near(hit, c.hit)) << c.what;
    }
}

// Strict bounds: a position exactly on the border with a neighbouring column is not taken.
bool TakesColumnTwo(const BXVector3& cell)
{
    return cell.x > 2.0f && cell.x < 3.0f;
}

bool TakesNothing(const BXVector3&)
{
    return false;
}

TEST_F(HeightMapHelperTest, RayCastWithACallbackStopsAtTheFirstCellItTakes)
{
    HeightMapHelper helper;
    // The ground is at 0 and the rays below run level at 9, so only the callback can stop them.
    ASSERT_EQ(helper.Initialize(Flat(4, 4)), 1);
    BXVector3 hit;
    EXPECT_TRUE(helper.RayCast(BXVector3(0.5f, 9, 1.5f), BXVector3(3, 0, 0), hit, &TakesColumnTwo));
    EXPECT_TRUE(Near(hit, BXVector3(2, 9, 1.5f))) << "where the walk entered the cell";
    // From outside the map the segment is clipped first.
    EXPECT_TRUE(helper.RayCast(BXVector3(-2, 9, 1.5f), BXVector3(5, 0, 0), hit, &TakesColumnTwo));
    // The clipped segment starts at x = 0 and still enters column 2 at x = 2, the same hit as from
    // inside.
    EXPECT_TRUE(Near(hit, BXVector3(2, 9, 1.5f)));
    EXPECT_FALSE(helper.RayCast(BXVector3(0.5f, 9, 1.5f), BXVector3(3, 0, 0), hit, &TakesNothing));
    // With no cell taken, the result is false and the point is the segment's end, 0.5 + 3.
    EXPECT_TRUE(Near(hit, BXVector3(3.5f, 9, 1.5f)));
    EXPECT_FALSE(helper.RayCast(BXVector3(0.5f, 9, 1.5f), BXVector3(3, 0, 0), hit, nullptr));
}

// A* cost: each move costs its length, the estimate is the distance to the
// goal; nodes whose terrain reaches the limit in user are walls.
bool WalkCost(localNode& from, localNode& to, const BXVector3& goal, float step, void* user)
{
    // user is the fixture's mfWall, passed on by Search, so it must outlive the search.
    const float wall = *static_cast<const float*>(user);
    if (to.terrainTop >= wall)
        return false;
    const float g = from.g + step;
    // An equal cost is refused as well; only a strictly cheaper move changes the node.
    if (g >= to.g)
        return false;
    to.g = g;
    // The straight line is never longer than a way made of moves that cost their length, and A*
    // needs such an estimate to find the cheapest way.
    to.h = std::sqrt((goal - to.position).SquaredLength());
    to.f = g + to.h;
    return true;
}

class ShortWayTest : public HeightMapHelperTest {
protected:
    // A fatal failure here keeps the test body from running with an unusable helper.
    void SetUp() override { ASSERT_EQ(mHelper.Initialize(mMap), 1); }

    // Fixes the arguments the tests share. The way's cost goes to mfCost, and the count of path
    // points is returned.
    unsigned int Search(const BXVector3& from, const BXVector3& to, unsigned int radius, BaseArray<BXVector3>& path)
    {
        return mHelper.GetShortWay(from, to, 1, radius, path, mfCost, 0, &WalkCost, &mfWall);
    }

    // The initialiser calls Flat, which needs the base class's mMaps; base members are built
    // first.
    ResourceHandle mMap = Flat(16, 16);
    // Destroyed before the base class's mMaps, so its release still finds the table.
    HeightMapHelper mHelper;
    float mfWall = 50.0f;
    // No way can cost -1, so a cost that was not written shows up.
    float mfCost = -1.0f;
};

TEST_F(ShortWayTest, AStraightWayOnAFlatMapRunsGoalFirst)
{
    Array<BXVector3> path(8, MEMALLOCTYPE_OBJECT);
    const BXVector3 from(5.5f, 0, 5.5f);
    const BXVector3 to(8.5f, 0, 5.5f);
    // Three moves from x = 5.5 to 8.5 make four points, as both ends are in the path.
    ASSERT_EQ(Search(from, to, 5, path), 4u);
    EXPECT_TRUE(Near(path[0], to));
    EXPECT_TRUE(Near(path[1], BXVector3(7.5f, 0, 5.5f)));
    EXPECT_TRUE(Near(path[3], from));
    EXPECT_NEAR(mfCost, 3.0f, kEps);
}

TEST_F(ShortWayTest, AWallIsWalkedAround)
{
    // Height 100 is above the limit of 50, so rows 4 to 7 of column 7 are closed. The start and
    // goal lie in row 5 on either side, and the way must pass by row 3 or row 8.
    for (uint32_t row = 4; row <= 7; ++row)
        Raise(mMap, 7, row, 100);
    Array<BXVector3> path(16, MEMALLOCTYPE_OBJECT);
    const unsigned int count = Search(BXVector3(5.5f, 0, 5.5f), BXVector3(8.5f, 0, 5.5f), 8, path);
    // The straight way has 4 points; a way round the wall needs at least one more.
    ASSERT_GT(count, 4u);
    for (unsigned int i = 0; i < count; ++i) {
        // Turns each path point back into its cell to compare it with the wall.
        const bool inWall = mHelper.GetX(path[i].x) == 7 && mHelper.GetY(path[i].z) >= 4 && mHelper.GetY(path[i].z) <= 7;
        EXPECT_FALSE(inWall) << i;
    }
    EXPECT_GT(mfCost, 3.5f);
}

TEST_F(ShortWayTest, GoalsOutsideOrOnTheWindowBorderFindNothing)
{
    Array<BXVector3> path(8, MEMALLOCTYPE_OBJECT);
    path.PushBack(BXVector3(1, 2, 3));
    const BXVector3 from(5.5f, 0, 5.5f);
    // Radius 3: a window of 5 x 5 nodes; two cells away is its border.
    EXPECT_EQ(Search(from, BXVector3(7.5f, 0, 5.5f), 3, path), 0u);
    EXPECT_EQ(Search(from, BXVector3(5.5f, 0, 3.5f), 3, path), 0u);
    // One diagonal move stays inside the window's border: two points.
    EXPECT_EQ(Search(from, BXVector3(6.5f, 0, 6.5f), 3, path), 2u);
    EXPECT_EQ(Search(from, BXVector3(6.5f, 0, 6.5f), 0, path), 0u);
    // The path's capacity bounds the window too.
    Array<BXVector3> small(3, MEMALLOCTYPE_OBJECT);
    // The goal is three cells away. Room for 3 points is too small a window even with radius 10,
    // while room for 10 finds the four-point way.
    EXPECT_EQ(Search(from, BXVector3(8.5f, 0, 5.5f), 10, small), 0u);
    Array<BXVector3> large(10, MEMALLOCTYPE_OBJECT);
    EXPECT_EQ(Search(from, BXVector3(8.5f, 0, 5.5f), 10, large), 4u);
}

TEST_F(ShortWayTest, AnUnreachableGoalEmptiesThePath)
{
    // The wall spans all 16 rows, so there is no way round it.
    for (uint32_t row = 0; row < 16; ++row)
        Raise(mMap, 7, row, 100);
    Array<BXVector3> path(8, MEMALLOCTYPE_OBJECT);
    path.PushBack(BXVector3(1, 2, 3));
    EXPECT_EQ(Search(BXVector3(5.5f, 0, 5.5f), BXVector3(8.5f, 0, 5.5f), 8, path), 0u);
    // The entry put in beforehand must be gone too, so a caller does not mistake an old path for a
    // result.
    EXPECT_EQ(path.GetCount(), 0u);
}

// Prefers the deepest node, so the open set grows far past the heap: nodes
// are dropped from it and refused, then reached again by better moves.
struct DeepFirst {
    // Counts accepted moves onto nodes that were not open, so a node that is reached again after
    // leaving the open set counts again.
    unsigned int muiPushed = 0;
    unsigned int muiPopped = 0;
    unsigned int muiMostOpen = 0;
    const localNode* mpLastFrom = nullptr;
};

bool DeepFirstCost(localNode& from, localNode& to, const BXVector3&, float step, void* user)
{
    DeepFirst& record = *static_cast<DeepFirst*>(user);
    // The callback runs once per neighbour. A change of from marks the next node being expanded,
    // so this counts nodes and not calls.
    if (&from != record.mpLastFrom) {
        record.mpLastFrom = &from;
        ++record.muiPopped;
    }
    const float g = from.g + step;
    if (g >= to.g)
        return false;
    // Asked while the callback is still deciding, so open tells whether the node was waiting
    // before this move.
    if (!to.open)
        ++record.muiPushed;
    // The start node counts as popped but not as pushed: after the first accepted move the
    // difference is 1 - 1 = 0.
    record.muiMostOpen = std::max(record.muiMostOpen, record.muiPushed - record.muiPopped);
    to.g = g;
    to.h = 0.0f;
    // A deeper node gets a lower f and is preferred; the small share of g decides between nodes of
    // equal depth. With from.depth 4 and g 5, f is -5 + 0.005 = -4.995.
    to.f = -static_cast<float>(from.depth + 1) + 0.001f * g;
    return true;
}

TEST_F(ShortWayTest, MoreOpenNodesThanTheHeapHoldsKeepTheSearchSound)
{
    // Large enough for a window of radius 40 around the start, which gives the open set room to
    // outgrow the heap.
    const ResourceHandle big = Flat(128, 128);
    HeightMapHelper helper;
    ASSERT_EQ(helper.Initialize(big), 1);
    Array<BXVector3> path(40, MEMALLOCTYPE_OBJECT);
    DeepFirst record;
    const BXVector3 from(64.5f, 0, 64.5f);
    const BXVector3 to(60.5f, 0, 70.5f);
    const unsigned int count = helper.GetShortWay(from, to, 1, 40, path, mfCost, 0, &DeepFirstCost, &record);
    // Proves that the heap's capacity was really exceeded; otherwise the checks below would not
    // cover that case.
    EXPECT_GT(record.muiMostOpen, HeightMapHelper::kuiOpenCapacity);
    ASSERT_GE(count, 2u);
    EXPECT_TRUE(Near(path[0], to));
    EXPECT_TRUE(Near(path[count - 1], from));
    // Depth-first order does not give a shortest way, so only the chain is checked: neighbouring
    // points may differ by at most one cell on each axis, which a broken link between nodes would
    // violate.
    for (unsigned int i = 1; i < count; ++i) {
        const BXVector3 step = path[i] - path[i - 1];
        EXPECT_LE(std::max(std::fabs(step.x), std::fabs(step.z)), 1.0f + kEps) << i;
    }
}

} // namespace

} // namespace HeightMapHelperTest_cpp
