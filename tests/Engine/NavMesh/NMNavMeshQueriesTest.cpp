// The map's segment and point queries, checked against a brute-force walk
// over every triangle, and the same queries over every map of the manager.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUDbvtNodePool.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "support/writer/NavMeshWriter.h"

namespace NMNavMeshQueriesTest_cpp {

namespace {

using namespace romwriter;

constexpr uint32_t kNone = NMNavOctreeInfo::kNoTriangle;
constexpr uint32_t kAll = NMNavOctreeInfo::kAllMeshes;

// The local static runs StaticInit once however many tests and fixtures call this.
void InitNodePool()
{
    static const bool sNodePool = (BUDbvtNodePool::StaticInit(), true);
    (void)sNodePool;
}

// The bytes and the stream end with this function while the map lives on, so the queries count on
// Load having taken what it needs.
std::unique_ptr<NMNavMeshMap> LoadMap(const NavMeshMap& data, EnvironmentHandle environment = 0)
{
    auto map = std::make_unique<NMNavMeshMap>(environment);
    Bytes bytes = NavMeshMapChunk(data).Build();
    BUMemStream stream(bytes.data(), static_cast<unsigned int>(bytes.size()), BUStream::kAccRead);
    LDChunk chunk;
    EXPECT_TRUE(chunk.Read(stream));
    EXPECT_TRUE(map->Load(chunk, stream));
    return map;
}

// The meshes, with an octree over them unless asked for an empty one.
NavMeshMap MapOf(const std::vector<NavMesh>& meshes, bool octree = true, uint32_t leafSize = 8)
{
    // A leafSize above the triangle count keeps all triangles in one leaf, and a small one forces
    // splits. The empty octree is a single wide leaf naming no triangle, so a query on it can
    // succeed through its hint alone.
    NavMeshMap data;
    data.meshes = meshes;
    data.octree = octree ? NavOctree(meshes, leafSize) : NavLeafOctree({}, 1000.0f);
    return data;
}

BUVector3 Down(float length)
{
    return BUVector3(0.0f, -length, 0.0f);
}

// The defaults mean no hit: t = 1 is the segment's end, so a hit has to lie before it.
struct Hit {
    uint32_t mesh = kAll;
    uint32_t triangle = kNone;
    float t = 1.0f;
};

// The first hit along the segment over every triangle of every mesh.
Hit BruteForceRay(const NMNavMeshMap& map, const BUVector3& origin, const BUVector3& direction)
{
    Hit best;
    for (uint32_t m = 0; m < map.GetNavMeshCount(); ++m) {
        for (uint32_t t = 0; t < map.GetTriCount(m); ++t) {
            // Starts from the best hit so far, and the strict comparison keeps the first of two
            // equal hits. The octree may meet equal hits in another order, so tests against this
            // compare t and not the triangle.
            float at = best.t;
            if (NMNavMeshMap::HitsTriangle(map.GetTriangles(m)[t], origin, direction, at) && at < best.t) {
                best = {m, t, at};
            }
        }
    }
    return best;
}

float DistanceSq(const BUVector3& a, const BUVector3& b)
{
    const BUVector3 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// A strip of cells along +x, two triangles a cell: triangle i's neighbours
// lead to i - 1 and i + 1.
NavMesh Strip(uint32_t cells, float y = 0.0f)
{
    return NavMeshFromFaces(NavGridFaces(cells, 1, 1.0f, y));
}

TEST(NMNavMeshQueriesTest, NearestAnswersTheUpperOfTwoStackedFloors)
{
    struct Case {
        const char* what;
        std::vector<NavMesh> meshes;
    };
    // The lower floor's faces come first, so the single mesh is the same trap as the lower-first
    // pair: stopping at the first hit would answer the wrong floor.
    std::vector<NavFace> both = NavGridFaces(4, 4, 1.0f, 0.0f);
    const std::vector<NavFace> upper = NavGridFaces(4, 4, 1.0f, 3.0f);
    both.insert(both.end(), upper.begin(), upper.end());
    const Case cases[] = {
        {"two meshes, lower first", {NavMeshFromFaces(NavGridFaces(4, 4, 1.0f, 0.0f)), NavMeshFromFaces(upper)}},
        {"two meshes, upper first", {NavMeshFromFaces(upper), NavMeshFromFaces(NavGridFaces(4, 4, 1.0f, 0.0f))}},
        {"one mesh", {NavMeshFromFaces(both)}},
    };
    for (const Case& test : cases) {
        // One leaf holds both floors, so the walk meets them in reference order.
        const auto map = LoadMap(MapOf(test.meshes, true, 1000));
        // From y = 5 going down 10, the upper floor at 3 is met at t = 0.2 and the lower one at
        // 0.5.
        const BUVector3 origin(1.3f, 5.0f, 2.6f);
        const BUVector3 direction(0.0f, -10.0f, 0.0f);
        for (const bool nearest : {true, false}) {
            // Goes in as the part of the segment to search, here all of it, and comes out as the
            // place of the hit.
            float t = 1.0f;
            NMNavOctreeInfo info;
            map->FindTriIdxFromRay(kAll, origin, direction, kNone, nearest, t, info);
            ASSERT_NE(info.muiTriangle, kNone) << test.what;
            const float y = map->GetTriangles(info.muiNavMesh)[info.muiTriangle].mCentre.y;
            if (nearest) {
                EXPECT_FLOAT_EQ(y, 3.0f) << test.what;
                EXPECT_NEAR(t, 0.2f, 1e-5f) << test.what;
            } else {
                // Without nearest any hit will do, so either floor is a right answer.
                EXPECT_TRUE(y == 0.0f || y == 3.0f) << test.what;
            }
        }
    }
}

// The hint and three steps round it are searched before the octree: with
// an octree that names nothing, the fourth step is out of reach.
TEST(NMNavMeshQueriesTest, TheHintsNeighbourhoodReachesThreeSteps)
{
    const auto bare = LoadMap(MapOf({Strip(5)}, false));
    const auto full = LoadMap(MapOf({Strip(5)}, true));
    struct Case {
        uint32_t target;
        bool reachedWithoutOctree;
    };
    // The hint is triangle 0, so in this strip a target's number is also its distance in steps: 3
    // is just in reach and 4 just out of it. The full octree finds all five.
    const Case cases[] = {{0, true}, {1, true}, {3, true}, {4, false}, {6, false}};
    for (const Case& test : cases) {
        const BUVector3 centre = full->GetTriangles(0)[test.target].mCentre;
        const BUVector3 origin = centre + BUVector3(0.0f, 1.0f, 0.0f);
        for (const NMNavMeshMap* map : {bare.get(), full.get()}) {
            float t = 1.0f;
            NMNavOctreeInfo info;
            map->FindTriIdxFromRay(0, origin, Down(2.0f), 0, false, t, info);
            const bool expected = map == full.get() || test.reachedWithoutOctree;
            EXPECT_EQ(info.muiTriangle, expected ? test.target : kNone) << test.target;
            // The mesh is reported even when no triangle is found, because the query was limited
            // to mesh 0.
            EXPECT_EQ(info.muiNavMesh, 0u);
        }
    }
}

TEST(NMNavMeshQueriesTest, PointQueryKeepsTheNearestCentreWithinTheRadius)
{
    NavMesh mesh;
    // The nearest centre, at 1.0, is in the middle of the list, so neither keeping the first match
    // nor keeping the last gives triangle 1.
    for (const float x : {1.5f, 1.0f, 9.0f}) {
        NavTriangle triangle;
        triangle.centre[0] = x;
        triangle.vertices[1][0] = x;
        triangle.vertices[2][2] = 1.0f;
        mesh.triangles.push_back(triangle);
    }
    const auto map = LoadMap(MapOf({mesh}, true, 1));
    struct Case {
        float radius;
        uint32_t triangle;
        float radiusAfter;
    };
    // The radius is both input and output. At 0.5 no centre is near enough and it stays 0.5; at
    // 1.2 triangle 1 alone qualifies; at 2.0 and 100.0 others do too, yet the result is still
    // triangle 1 with the radius shrunk to its distance, 1.0.
    const Case cases[] = {{0.5f, kNone, 0.5f}, {1.2f, 1, 1.0f}, {2.0f, 1, 1.0f}, {100.0f, 1, 1.0f}};
    for (const Case& test : cases) {
        float radius = test.radius;
        NMNavOctreeInfo info;
        map->FindNearestTriIdxFromPoint(kAll, BUVector3(0, 0, 0), radius, info);
        EXPECT_EQ(info.muiTriangle, test.triangle) << test.radius;
        EXPECT_FLOAT_EQ(radius, test.radiusAfter) << test.radius;
    }
    float radius = 5.0f;
    NMNavOctreeInfo info;
    // The map holds mesh 0 only, so asking for mesh 1 must find nothing even though centres lie
    // within 5.
    map->FindNearestTriIdxFromPoint(1, BUVector3(0, 0, 0), radius, info);
    EXPECT_EQ(info.muiTriangle, kNone) << "no such mesh";
}

// 10,000 random segments and points on 5,000 triangles, and on two stacked
// floors: the octree walks find what a look at every triangle finds.
TEST(NMNavMeshQueriesTest, OctreeWalksAgreeWithBruteForce)
{
    std::vector<NavFace> stacked = NavGridFaces(20, 20, 1.5f, 0.0f);
    const std::vector<NavFace> upper = NavGridFaces(20, 20, 1.5f, 2.5f);
    const struct Fixture {
        const char* what;
        std::vector<NavMesh> meshes;
    } fixtures[] = {
        {"grid", {NavMeshFromFaces(NavGridFaces(50, 50, 1.0f, 0.0f))}},
        {"stacked floors", {NavMeshFromFaces(stacked), NavMeshFromFaces(upper)}},
    };
    // The fixed seed repeats the same segments on every run, so the number in a failure message
    // can be looked up again.
    std::mt19937 random(1234);
    for (const Fixture& fixture : fixtures) {
        const auto map = LoadMap(MapOf(fixture.meshes));
        BUVector3 min, max;
        ASSERT_TRUE(map->GetOctreeBox(min, max));
        std::uniform_real_distribution<float> x(min.x, max.x), y(-1.0f, 4.0f), z(min.z, max.z);
        std::uniform_real_distribution<float> slant(-3.0f, 3.0f);
        uint32_t hits = 0;
        for (int i = 0; i < 10000; ++i) {
            // The origin's y is between 0 and 5 and the segment drops by 5, so it always reaches
            // the plane y = 0. A miss comes from the slant, up to 3 each way, or from a start near
            // the edge carrying it past the floor.
            const BUVector3 origin(x(random), y(random) + 1.0f, z(random));
            const BUVector3 direction(slant(random), -5.0f, slant(random));
            const Hit expected = BruteForceRay(*map, origin, direction);
            float t = 1.0f;
            NMNavOctreeInfo info;
            map->FindTriIdxFromRay(kAll, origin, direction, kNone, true, t, info);
            ASSERT_EQ(info.muiTriangle == kNone, expected.triangle == kNone) << fixture.what << " segment " << i;
            // Also skips the point query, so a point is tried only after a segment that hit.
            if (expected.triangle == kNone)
                continue;
            ++hits;
            // The distance is compared and not the triangle, since a segment through a shared edge
            // hits two triangles equally well.
            EXPECT_FLOAT_EQ(t, expected.t) << fixture.what << " segment " << i;

            const BUVector3 point(x(random), y(random), z(random));
            const float reach = 2.0f;
            // Starts at the squared reach, so it falls below that only when some centre is
            // strictly nearer; the check below uses this to tell found from not found.
            float bestSq = reach * reach;
            for (uint32_t m = 0; m < map->GetNavMeshCount(); ++m) {
                for (uint32_t tri = 0; tri < map->GetTriCount(m); ++tri)
                    bestSq = std::fmin(bestSq, DistanceSq(map->GetTriangles(m)[tri].mCentre, point));
            }
            float radius = reach;
            // info still holds the triangle the segment hit, so the kNone expected below must be
            // written by this query itself.
            map->FindNearestTriIdxFromPoint(kAll, point, radius, info);
            if (bestSq < reach * reach) {
                ASSERT_NE(info.muiTriangle, kNone) << fixture.what << " point " << i;
                EXPECT_FLOAT_EQ(radius * radius, bestSq) << fixture.what << " point " << i;
            } else {
                EXPECT_EQ(info.muiTriangle, kNone) << fixture.what << " point " << i;
            }
        }
        // Misses skip most of the checks, so this makes sure that they ran often enough to mean
        // something.
        EXPECT_GT(hits, 5000u) << fixture.what << ": most segments cross the floor";
    }
}

// A point straight above the floor where an octree node splits, taken down a
// vertical segment: the child it falls in must not refuse it for lying a
// rounding error outside its box.
TEST(NMNavMeshQueriesTest, VerticalSegmentsOnTheOctreeSplitsFindTheFloor)
{
    // Seven by sixteen unit cells starting at x = 3 and z = 1, so the floor runs to x = 10 and z =
    // 17.
    const auto map = LoadMap(MapOf({NavMeshFromFaces(NavGridFaces(7, 16, 1.0f, 0.0f, {}, 3.0f, 1.0f))}));
    // Quarters add up exactly in a float, so the samples fall exactly on cell borders and not
    // merely near them. The loops stay inside the floor: 27 values of x by 63 of z, 1701 segments.
    constexpr float kStep = 0.25f;
    uint32_t misses = 0;
    for (float x = 3.0f + kStep; x < 10.0f; x += kStep) {
        for (float z = 1.0f + kStep; z < 17.0f; z += kStep) {
            const BUVector3 origin(x, 1.0f, z);
            const Hit expected = BruteForceRay(*map, origin, Down(2.0f));
            float t = 1.0f;
            NMNavOctreeInfo info;
            map->FindTriIdxFromRay(kAll, origin, Down(2.0f), kNone, true, t, info);
            // Counts the floor hits that the octree walk lost; the expectation below also catches
            // the opposite, a hit that the full search doesn't find.
            if (info.muiTriangle == kNone && expected.triangle != kNone)
                ++misses;
            EXPECT_EQ(info.muiTriangle == kNone, expected.triangle == kNone) << "at " << x << ", " << z;
        }
    }
    EXPECT_EQ(misses, 0u);
}

// Gives each test an empty manager and puts it behind the global pointer, so that a map's own
// query, which is handed no manager, can go on to the other maps. The former pointer is put back
// afterwards for other tests.
class NMNavMeshMgrQueriesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitNodePool();
        mSaved = gpNavMeshMgrPtr;
        gpNavMeshMgrPtr = &mManager;
    }
    void TearDown() override
    {
        // mMaps is declared after mManager and so is destroyed first. Maps still listed by then
        // would be gone when the manager's destructor resets their nodes, so they're taken off
        // here.
        for (const auto& map : mMaps)
            mManager.Unregister(map.get());
        gpNavMeshMgrPtr = mSaved;
    }

    // A map holding one cell of two triangles at (x, y).
    NMNavMeshMap* Add(EnvironmentHandle environment, float x, float y)
    {
        const NavMesh mesh = NavMeshFromFaces(NavGridFaces(1, 1, 1.0f, y, {}, x, 0.0f));
        // Mesh 0 is a strip at y = -50, out of reach of the tests' queries, so the right answer is
        // mesh 1 and can't be confused with an index left at 0.
        mMaps.push_back(LoadMap(MapOf({Strip(1, -50.0f), mesh}), environment));
        mManager.Register(mMaps.back().get());
        // Stays valid as mMaps grows, because the vector moves the owning pointers and not the
        // maps.
        return mMaps.back().get();
    }

    NMNavMeshMgr mManager;
    NMNavMeshMgr* mSaved = nullptr;
    std::vector<std::unique_ptr<NMNavMeshMap>> mMaps;
};

TEST_F(NMNavMeshMgrQueriesTest, NothingLoadedFindsNothing)
{
    // Starts at 7, a value no result has, so the checks show that a failed query overwrites both
    // outputs with kNone.
    EnvironmentHandle environment = 7;
    uint32_t mesh = 7;
    EXPECT_EQ(mManager.FindNearestTriIdxFromRay(BUVector3(0, 1, 0), BUVector3(0, -1, 0), environment, mesh), kNone);
    EXPECT_EQ(environment, kNone);
    EXPECT_EQ(mesh, kNone);
    environment = mesh = 7;
    EXPECT_EQ(mManager.FindNearestTriIdxFromPoint(BUVector3(0, 0, 0), 10.0f, environment, mesh), kNone);
    EXPECT_EQ(environment, kNone);
    EXPECT_EQ(mesh, kNone);
}

// A chain of 200 maps makes a tree far deeper than a fixed walk stack of 65.
TEST_F(NMNavMeshMgrQueriesTest, QueriesRunOverEveryMapOfADeepTree)
{
    for (uint32_t i = 0; i < 200; ++i)
        Add(0x00010000 | i, 100.0f * i, 0.0f);
    // Lies 2 above map 150, whose floor is at 0.
    Add(0x00020000, 100.0f * 150, 2.0f);
    for (const uint32_t i : {0u, 37u, 199u}) {
        EnvironmentHandle environment = 0;
        uint32_t mesh = 0;
        const BUVector3 point(100.0f * i + 0.2f, 0.5f, 0.3f);
        // The manager takes the segment's two end points, while a map's own query takes an origin
        // and a direction.
        EXPECT_NE(mManager.FindNearestTriIdxFromRay(point, point + BUVector3(0, -1, 0), environment, mesh), kNone);
        EXPECT_EQ(environment, 0x00010000 | i);
        EXPECT_EQ(mesh, 1u);
        EXPECT_NE(mManager.FindNearestTriIdxFromPoint(point, 1.0f, environment, mesh), kNone);
        EXPECT_EQ(environment, 0x00010000 | i);
    }
    // Two maps under the segment: the one nearer its start.
    EnvironmentHandle environment = 0;
    uint32_t mesh = 0;
    // The segment runs from y = 5 to -5, meeting the added floor at 2 after 0.3 of its length and
    // map 150 at 0 after 0.5, so the added map wins.
    const BUVector3 above(100.0f * 150 + 0.2f, 5.0f, 0.3f);
    EXPECT_NE(mManager.FindNearestTriIdxFromRay(above, above + BUVector3(0, -10, 0), environment, mesh), kNone);
    EXPECT_EQ(environment, 0x00020000u);
}

// With a hint the map answers itself (its own handle, and its index as the
// second result); without one, or when the hint's neighbourhood misses, the
// search runs over every map.
TEST_F(NMNavMeshMgrQueriesTest, MeshSegmentQueryFallsBackToEveryMap)
{
    NMNavMeshMap* near = Add(0x00030004, 0.0f, 0.0f);
    Add(0x00050001, 10.0f, 0.0f);
    struct Case {
        float x;
        bool noHint;
        uint32_t environment;
        uint32_t second;
    };
    // In the first case the hinted map answers itself, and the second result is 4, the low half of
    // its handle 0x00030004. In the second case the search over every map finds the same map but
    // reports its mesh, 1. In the third the hint's neighbourhood is ten units from the segment, so
    // the search goes on to the other map, and again gives mesh 1.
    const Case cases[] = {
        {0.3f, false, 0x00030004, 4},
        {0.3f, true, 0x00030004, 1},
        {10.3f, false, 0x00050001, 1},
    };
    for (const Case& test : cases) {
        EnvironmentHandle environment = 0;
        uint32_t second = 0;
        const BUVector3 origin(test.x, 1.0f, 0.2f);
        EXPECT_NE(near->FindNavMeshTriIdxFromRay(1, origin, BUVector3(0, -2, 0), 0, test.noHint, environment, second),
                  kNone);
        EXPECT_EQ(environment, test.environment) << test.x;
        EXPECT_EQ(second, test.second) << test.x;
    }
    // Mesh 2 doesn't exist in this map, which holds 0 and 1. The answer is kNone with no search
    // over the other maps, although this same segment would hit the map's own floor at x = 0.3.
    EnvironmentHandle environment = 0;
    uint32_t second = 0;
    EXPECT_EQ(near->FindNavMeshTriIdxFromRay(2, BUVector3(0.3f, 1, 0.2f), BUVector3(0, -2, 0), 0, false, environment,
                                             second),
              kNone)
        << "no such mesh";
}

} // namespace

} // namespace NMNavMeshQueriesTest_cpp
