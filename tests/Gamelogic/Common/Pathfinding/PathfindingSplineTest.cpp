// Paths through corridors: the funnel's corners, the portals between
// corridor triangles, and the points a served request ends with.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/FunnelDeque.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PathfindingFixture.h"
#include "support/writer/ParamBlockWriter.h"

namespace PathfindingSplineTest_cpp {

namespace {

using namespace romwriter;

// The meshes built here all go under this one environment, so a test that builds several in a row
// has to clear the maps and remove mesh {kYard, 0} before it adds the next.
constexpr EnvironmentHandle kYard = 0x00030001;
constexpr float kCell = 2.0f;
// In a lane one cell wide, 0.4 kept free at both walls leaves 2.0 - 0.8 = 1.2 of width for the
// path.
constexpr float kRadius = 0.4f;

BXVector3 AsBX(const BUVector3& v) { return BXVector3(v.x, v.y, v.z); }

// Height is left out because the radius rules are checked in the ground plane; a raised link would
// otherwise lengthen the distances.
float FlatDistance(const BXVector3& a, const BXVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// Horizontal distance from p to the segment a-b.
float SegmentDistance(const BXVector3& a, const BXVector3& b, const BXVector3& p)
{
    // The result is the vector to the segment, not to the endless line through a and b, so a point
    // beyond an end is measured to that end.
    const BXVector2 d = MathUtil::GetDistanceVectorBetweenSegmentAndPoint(BXVector2(a.x, a.z), BXVector2(b.x, b.z),
                                                                          BXVector2(p.x, p.z), nullptr);
    return d.Length();
}

// Adds to the shared fixture a mesh with a special link in it. The tests either call the funnel,
// portal and optimising steps directly or send a whole request through PreFindPath and read the
// polyline or the spline it leaves.
class PathfindingSplineTest : public PathfindingFixture {
protected:
    // A registered strip of cells whose triangles first to last (excluded)
    // are a group of the movement type; vertices strictly inside the group
    // are raised by rise.
    NavMeshHandle AddStrip(uint32_t cells, uint32_t first, uint32_t last, uint32_t type, float rise)
    {
        // A cell gives two triangles, so face f belongs to cell f / 2: faces 4 to 7 of a six-cell
        // strip are cells 2 and 3, which span x from 4 to 8.
        std::vector<NavFace> faces = NavGridFaces(cells, 1, kCell, 0.0f);
        // The limits start inverted, so an empty range (first equal to last) leaves low above high
        // and no vertex is raised below.
        float low = 1e30f;
        float high = -1e30f;
        for (uint32_t f = first; f < last; ++f) {
            faces[f].group = 0;
            for (const auto& v : faces[f].vertices) {
                low = std::fmin(low, v[0]);
                high = std::fmax(high, v[0]);
            }
        }
        // Each face holds its own copies of its vertices, so all faces are visited, not just the
        // group's. A vertex shared across the group's border then has the same height in both
        // faces. With faces 4 to 7 only the vertices at x = 6 rise; those at 4 and 8 stay level
        // with the plain ground.
        for (NavFace& face : faces) {
            for (auto& v : face.vertices) {
                if (v[0] > low && v[0] < high)
                    v[1] = rise;
            }
        }
        ArgsRecordWriter record(kGroupRecordType);
        record.U32(type).U32(0);
        NavMeshMap data;
        data.meshes = {NavMeshFromFaces(faces)};
        data.octree = NavOctree(data.meshes);
        // The faces were given group 0, which is the index of this single entry; the same name is
        // the key in groupValues.
        data.groups = {kGroupName};
        data.groupValues = std::vector<std::pair<uint32_t, uint32_t>>{{kGroupName, 0}};
        data.blocks = {ParamBlockChunk(type, record.Build())};
        AddMap(kYard, data);
        // Index 0 is the one mesh put into data.meshes, and AddMesh's handles are removed under
        // the same pair, so strips and grids can replace each other.
        const NavMeshHandle mesh{kYard, 0};
        PM::AddNavMesh(mesh, kPackage);
        return mesh;
    }

    static constexpr uint32_t kGroupName = 0x6E0;
    static constexpr uint32_t kGroupRecordType = 0x5151;
};

TEST_F(PathfindingSplineTest, APortalOnTheStraightLineKeepsOnlyStartAndGoal)
{
    BXVector3 points[6];
    PathfindingNodeData data[6];
    const PathfindingNodeData plain;
    // The last two arrays belong to the test and receive the output; the 6 matches their length
    // and has to change with them.
    FunnelDeque funnel(BXVector3(0.0f, 0.0f, 0.0f), plain, 0.5f, 6, points, data);
    // The portal stands across the way at x = 1, from z = 1 to z = -1. The straight line crosses
    // it at z = 0, a full 1.0 from both ends and so more than the 0.5 given to the funnel, and no
    // corner is needed.
    funnel.Add(BXVector3(1.0f, 0.0f, 1.0f), plain, FUNNELDEQUE_SIDE_2);
    funnel.Add(BXVector3(1.0f, 0.0f, -1.0f), plain, FUNNELDEQUE_SIDE_1);
    funnel.Add(BXVector3(2.0f, 0.0f, 0.0f), plain, FUNNELDEQUE_POINT);
    ASSERT_EQ(funnel.GetPointCount(), 2u);
    EXPECT_EQ(points[0], BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(points[1], BXVector3(2.0f, 0.0f, 0.0f));
}

TEST_F(PathfindingSplineTest, EqualPointsAreOutputOnce)
{
    BXVector3 points[4];
    PathfindingNodeData data[4];
    const PathfindingNodeData plain;
    FunnelDeque funnel(BXVector3(), plain, 0.5f, 4, points, data);
    funnel.AddPoint(BXVector3(1.0f, 0.0f, 1.0f), plain, FUNNELDEQUE_POINT, 0.0f);
    // Only y differs from the point before. The comparison has to ignore height, or this would
    // count as a new point.
    funnel.AddPoint(BXVector3(1.0f, 5.0f, 1.0f), plain, FUNNELDEQUE_POINT, 0.0f);
    funnel.AddPoint(BXVector3(2.0f, 0.0f, 1.0f), plain, FUNNELDEQUE_POINT, 0.0f);
    // This goes back to the point before the last one, a step out and back, which must not
    // lengthen the path either.
    funnel.AddPoint(BXVector3(1.0f, 0.0f, 1.0f), plain, FUNNELDEQUE_POINT, 0.0f);
    EXPECT_EQ(funnel.GetPointCount(), 2u) << "the same x and z as the last point or the one before";
}

// An L of three cells: the path from one arm to the other bends round the
// inside corner, one radius off it.
TEST_F(PathfindingSplineTest, ACornerIsPassedOneRadiusOffItsVertex)
{
    // Cell (1, 1) is left out of the 2 by 2 grid, which puts the inside corner at (2, 2). Start
    // (3.4, 0.6) and goal (0.6, 3.4) lie in the two arms, and the line between them would run
    // exactly through that vertex.
    const auto hole = [](uint32_t col, uint32_t row) { return col == 1 && row == 1; };
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f, hole));
    Module& module = Agent(BXVector3(1.7f * kCell, 0.0f, 0.3f * kCell), BXVector3(0.3f * kCell, 0.0f, 1.7f * kCell));
    module.mfPathRadius = kRadius;
    module.mRequest.mStartNavMesh = yard;
    mpManager->PreFindPath(module);
    ASSERT_EQ(module.mucStatus, PM::STATUS_OK);
    // A corridor of a single triangle has no portals, and then nothing below would test the
    // funnel.
    ASSERT_GT(mpManager->GetPathLength(), 1u);

    const BXVector3 corner(kCell, 0.0f, kCell);
    const uint32_t count = mpManager->GetPolylineCount();
    // Start and goal alone make two points, so a third one proves that a bend was put in.
    ASSERT_GE(count, 3u);
    float nearest = 1e30f;
    for (uint32_t i = 0; i < count; ++i)
        nearest = std::fmin(nearest, FlatDistance(mpManager->GetPolylinePoint(i), corner));
    // This is a check from both sides: a smaller value means the path cuts the corner, a larger
    // one that it swings out too far.
    EXPECT_NEAR(nearest, kRadius, 1e-3f);
    // The corner's arrival and departure points are joined by a chord,
    // which cuts slightly into the circle.
    constexpr float kChordDepth = 0.05f;
    // Points at the right distance do not prove it for the legs between them. Here the chord's
    // middle is about 0.392 from the vertex, below the radius of 0.4 but above the limit of 0.95 *
    // 0.4 = 0.38.
    for (uint32_t i = 0; i + 1 < count; ++i) {
        EXPECT_GE(SegmentDistance(mpManager->GetPolylinePoint(i), mpManager->GetPolylinePoint(i + 1), corner),
                  kRadius * (1.0f - kChordDepth))
            << i;
    }
    // The ends are compared exactly, because the radius offset applies to corners and must leave
    // the requested positions untouched.
    EXPECT_EQ(mpManager->GetPolylinePoint(0), module.mRequest.mStartPos);
    EXPECT_EQ(mpManager->GetPolylinePoint(count - 1), module.mRequest.mGoalPos);
}

// Feeds hand-made polylines to OptimizeFinalPath, which edits the arrays and the count in place.
// The expected result is a list of indices into the input, so a surviving point must also be
// unchanged. The strip is 8 by 2, which puts its long walls at z = 0 and z = 2.
TEST_F(PathfindingSplineTest, CornersThatAWideLineSkipsAreDropped)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(4, 1, kCell, 0.0f));
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    Module& module = Agent(BXVector3(), BXVector3());
    module.mfPathRadius = kRadius;
    module.mRequest.mStartNavMesh = yard;

    struct Case {
        const char* name;
        std::vector<BXVector3> points;
        // Zero can stand for none only because no case makes its first point special.
        uint32_t special; // index of a special point; 0: none
        std::vector<uint32_t> kept;
    };
    // In the first case A-C runs at z = 1, 1.0 from both walls, so B goes. In the second it sinks
    // from z = 0.5 to 0.3, nearer to the wall than the radius of 0.4, so B stays. The third is one
    // straight, clear line, where only the type at index 2 keeps points 1 and 2.
    const Case cases[] = {
        {"A-C clear", {{0.5f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.5f}, {7.0f, 0.0f, 1.0f}}, 0, {0, 2}},
        {"too near the border", {{0.5f, 0.0f, 0.5f}, {3.0f, 0.0f, 1.5f}, {7.0f, 0.0f, 0.3f}}, 0, {0, 1, 2}},
        {"special and its predecessor",
         {{0.5f, 0.0f, 1.0f}, {2.0f, 0.0f, 1.0f}, {4.0f, 0.0f, 1.0f}, {7.0f, 0.0f, 1.0f}}, 2, {0, 1, 2, 3}},
        {"two points", {{0.5f, 0.0f, 1.0f}, {3.0f, 0.0f, 1.5f}}, 0, {0, 1}},
        {"one point doubled", {{0.5f, 0.0f, 1.0f}}, 0, {0, 0}},
    };
    for (const Case& c : cases) {
        // The arrays need spare room, since the count can grow: a single point comes back as two
        // equal ones.
        BXVector3 points[8];
        PathfindingNodeData data[8];
        uint32_t count = static_cast<uint32_t>(c.points.size());
        for (uint32_t i = 0; i < count; ++i) {
            points[i] = c.points[i];
            data[i].mNavMesh = yard;
            // The points skip the search that would normally supply their triangles, so each one
            // is located on the mesh by its position, with no triangle given as a first guess.
            data[i].muiTriangle =
                PM::FindNavMeshTriIdxFromPoint(yard, points[i], PM::kNoTriangle, 20.0f, 2.0f, nullptr, nullptr);
            // The braces turn the enumerator into uint32_t, so that both arms of the conditional
            // have the same type.
            data[i].muiMovementType = i == c.special && c.special != 0 ? uint32_t{Enums::PATHFINDINGMOVEMENTTYPE_5} : 0u;
        }
        PM::OptimizeFinalPath(points, data, count, info, module);
        // This must stop the test, because the loop below uses count to index c.kept.
        ASSERT_EQ(count, c.kept.size()) << c.name;
        for (uint32_t i = 0; i < count; ++i)
            EXPECT_EQ(points[i], c.points[c.kept[i]]) << c.name << " " << i;
    }
}

// A strip whose middle cells are a jump: the path takes off at the centre
// of the last plain triangle and lands at the centre of the first plain one
// after, at the link's highest height.
TEST_F(PathfindingSplineTest, ASpecialLinkJumpsFromCentreToCentre)
{
    constexpr float kRise = 1.5f;
    const NavMeshHandle yard = AddStrip(6, 4, 8, Enums::PATHFINDINGMOVEMENTTYPE_5, kRise);
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    Module& module = Agent(BXVector3(0.5f, 0.0f, 1.0f), BXVector3(11.5f, 0.0f, 1.0f));
    module.mfPathRadius = kRadius;
    module.mRequest.mStartNavMesh = yard;
    mpManager->PreFindPath(module);
    ASSERT_EQ(module.mucStatus, PM::STATUS_OK);
    ASSERT_GT(mpManager->GetPathLength(), 2u);

    uint32_t takeOff = 0;
    uint32_t landings = 0;
    float highest = -1e30f;
    // The height is taken from triangle centres, not vertices. Only the vertices at x = 6 are
    // raised by 1.5, so a link triangle with one of them has its centre at 0.5 and one with two at
    // 1.0, which is the highest.
    for (uint32_t i = 0; i < mpManager->GetPathLength(); ++i) {
        const NMNavMeshTriInfos& tri = info.mpTriangles[mpManager->GetPathTri(i)];
        if (tri.muiGroup != NMNavMeshTriInfos::kNoGroup)
            highest = std::fmax(highest, tri.mCentre.y);
    }
    for (uint32_t i = 0; i < mpManager->GetPolylineCount(); ++i) {
        const PathfindingNodeData& data = mpManager->GetPolylineData(i);
        const BUVector3& centre = info.mpTriangles[data.muiTriangle].mCentre;
        if (data.muiMovementType == Enums::PATHFINDINGMOVEMENTTYPE_5) {
            ++takeOff;
            // The tagged node still stands on plain ground; it is the leg after it that crosses
            // the group.
            EXPECT_EQ(info.mpTriangles[data.muiTriangle].muiGroup, NMNavMeshTriInfos::kNoGroup);
            EXPECT_NEAR(FlatDistance(mpManager->GetPolylinePoint(i), AsBX(centre)), 0.0f, 1e-5f);
            // The landing is read from the next node, so a tagged node at the end of the polyline
            // has to stop the test here.
            ASSERT_LT(i + 1, mpManager->GetPolylineCount());
            const PathfindingNodeData& landing = mpManager->GetPolylineData(i + 1);
            EXPECT_EQ(landing.muiMovementType, Enums::PATHFINDINGMOVEMENTTYPE_0);
            EXPECT_EQ(info.mpTriangles[landing.muiTriangle].muiGroup, NMNavMeshTriInfos::kNoGroup);
            // The link's height, above the landing triangle's centre.
            EXPECT_GT(landing.mfHeight, info.mpTriangles[landing.muiTriangle].mCentre.y);
            EXPECT_LE(landing.mfHeight, highest);
            ++landings;
        }
    }
    // The checks in the loop run only for tagged nodes, so without these counts a path with no
    // jump would pass.
    EXPECT_EQ(takeOff, 1u);
    EXPECT_EQ(landings, 1u);
    // Without a link triangle in the corridor, highest would still be -1e30; a positive value
    // shows that the path did cross the raised cells.
    EXPECT_GT(highest, 0.0f);
}

// The second corridor triangle already starts the jump: the start itself
// carries the link's type.
TEST_F(PathfindingSplineTest, ALinkRightAfterTheStartTagsTheStart)
{
    // The group begins with face 1, the second half of the first cell. The start (0.6, 0.6) is in
    // the other half, face 0, so no plain triangle lies between it and the link.
    const NavMeshHandle yard = AddStrip(6, 1, 6, Enums::PATHFINDINGMOVEMENTTYPE_5, 0.0f);
    Module& module = Agent(BXVector3(0.3f * kCell, 0.0f, 0.3f * kCell), BXVector3(11.5f, 0.0f, 1.0f));
    module.mfPathRadius = kRadius;
    module.mRequest.mStartNavMesh = yard;
    mpManager->PreFindPath(module);
    ASSERT_EQ(module.mucStatus, PM::STATUS_OK);
    ASSERT_GT(mpManager->GetPathLength(), 2u);
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    // This confirms the set-up: the tag is expected on the start only if the corridor enters the
    // group with its second triangle.
    ASSERT_EQ(info.mpTriangles[mpManager->GetPathTri(1)].muiGroup, 0u);
    ASSERT_GE(mpManager->GetPolylineCount(), 2u);
    EXPECT_EQ(mpManager->GetPolylinePoint(0), module.mRequest.mStartPos);
    EXPECT_EQ(mpManager->GetPolylineData(0).muiMovementType, Enums::PATHFINDINGMOVEMENTTYPE_5);
}

// Builds a triangle with no neighbours; a test then links just the edge it needs. The centre is
// the mean in x and z at height 0, which suits flat input only.
NMNavMeshTriInfos Triangle(BUVector3 a, BUVector3 b, BUVector3 c)
{
    NMNavMeshTriInfos tri;
    tri.maVertices[0] = a;
    tri.maVertices[1] = b;
    tri.maVertices[2] = c;
    tri.mCentre = BUVector3((a.x + b.x + c.x) / 3.0f, 0.0f, (a.z + b.z + c.z) / 3.0f);
    for (uint32_t& n : tri.mauiNeighbours)
        n = NMNavMeshTriInfos::kNoNeighbour;
    return tri;
}

TEST_F(PathfindingSplineTest, PortalPointsComeFromSharedVerticesOrTheCrossingEdge)
{
    const BUVector3 a(0.0f, 0.0f, 0.0f), b(2.0f, 0.0f, 0.0f), c(0.0f, 0.0f, 2.0f), d(2.0f, 0.0f, 2.0f);
    NMNavMeshTriInfos from = Triangle(a, b, c);
    NMNavMeshTriInfos to = Triangle(b, d, c);
    // The 7 is just an index under which from knows its neighbour. GetTriSharedPoints gets the
    // same number and needs the entry to match it to its edge.
    from.mauiNeighbours[1] = 7; // edge 1: vertices 1 and 2 (b and c)
    BXVector3 side2;
    BXVector3 side1;
    ASSERT_TRUE(PM::GetTriSharedPoints(from, to, 7, side2, side1));
    // Crossing from the lower-left half toward the upper-right one.
    EXPECT_EQ(side2, BXVector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(side1, BXVector3(2.0f, 0.0f, 0.0f));

    // A damaged neighbour that shares no vertex exactly: the crossing edge.
    NMNavMeshTriInfos damaged = Triangle({2.001f, 0.0f, 0.0f}, d, {0.0f, 0.0f, 2.001f});
    ASSERT_TRUE(PM::GetTriSharedPoints(from, damaged, 7, side2, side1));
    EXPECT_EQ(side2, BXVector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(side1, BXVector3(2.0f, 0.0f, 0.0f));

    // The two triangles do share b and c, but 8 is not among from's neighbours; the neighbour
    // entry decides, not the geometry.
    EXPECT_FALSE(PM::GetTriSharedPoints(from, to, 8, side2, side1)) << "not a neighbour";
}

// The spline objects served for five corridors, node by node: position,
// movement type and height override.
TEST_F(PathfindingSplineTest, ServedSplinesMatchTheirGoldenDumps)
{
    struct Case {
        const char* name;
        // A builder instead of a finished mesh, because the cases share one handle and each mesh
        // may be made only after the previous one is gone.
        std::function<NavMeshHandle()> mesh;
        BXVector3 start;
        BXVector3 goal;
        const char* golden;
    };
    const auto cornerHole = [](uint32_t col, uint32_t row) { return col == 1 && row == 1; };
    // Rows 1 and 3 open on alternate sides.
    const auto zigzagHoles = [](uint32_t col, uint32_t row) { return (row == 1 && col < 2) || (row == 3 && col > 0); };
    const Case cases[] = {
        {"straight", [&] { return AddMesh(kYard, NavGridFaces(6, 1, kCell, 0.0f)); }, {0.5f, 0.0f, 1.0f},
         {11.5f, 0.0f, 1.0f},
         "0.500 0.000 1.000 t0 h-\n"
         "11.500 0.000 1.000 t0 h-\n"},
        {"one corner", [&] { return AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f, cornerHole)); },
         {1.7f * kCell, 0.0f, 0.3f * kCell}, {0.3f * kCell, 0.0f, 1.7f * kCell},
         "3.400 0.000 0.600 t0 h-\n"
         "1.780 0.000 1.666 t0 h-\n"
         "1.666 0.000 1.780 t0 h-\n"
         "0.600 0.000 3.400 t0 h-\n"},
        {"zig-zag", [&] { return AddMesh(kYard, NavGridFaces(3, 5, kCell, 0.0f, zigzagHoles)); },
         {0.5f * kCell, 0.0f, 0.5f * kCell}, {0.5f * kCell, 0.0f, 4.5f * kCell},
         "1.000 0.000 1.000 t0 h-\n"
         "4.077 0.000 1.608 t0 h-\n"
         "4.400 0.000 2.000 t0 h-\n"
         "4.400 0.000 4.000 t0 h-\n"
         "4.194 0.000 4.350 t0 h-\n"
         "1.806 0.000 5.650 t0 h-\n"
         "1.608 0.000 5.923 t0 h-\n"
         "1.000 0.000 9.000 t0 h-\n"},
        {"special link", [&] { return AddStrip(6, 4, 8, Enums::PATHFINDINGMOVEMENTTYPE_5, 1.5f); },
         {0.5f, 0.0f, 1.0f}, {11.5f, 0.0f, 1.0f},
         "0.500 0.000 1.000 t0 h-\n"
         "3.333 0.000 1.333 t5 h-\n"
         "8.667 0.000 0.667 t0 h1.000\n"
         "11.500 0.000 1.000 t0 h-\n"},
        {"second triangle special", [&] { return AddStrip(6, 1, 6, Enums::PATHFINDINGMOVEMENTTYPE_5, 0.0f); },
         {0.3f * kCell, 0.0f, 0.3f * kCell}, {11.5f, 0.0f, 1.0f},
         "0.600 0.000 0.600 t5 h-\n"
         "6.667 0.000 0.667 t0 h-\n"
         "11.500 0.000 1.000 t0 h-\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both the map data and the registered mesh of the previous case have to go before
        // c.mesh() builds under the same handle.
        mMaps.clear();
        PM::RemoveNavMesh({kYard, 0});
        const NavMeshHandle yard = c.mesh();
        Module& module = Agent(c.start, c.goal);
        module.mfPathRadius = kRadius;
        module.mRequest.mStartNavMesh = yard;
        mpManager->PreFindPath(module);
        ASSERT_EQ(module.mucStatus, PM::STATUS_OK);
        // The nodes are read from the module's spline, so the request must have reached the state
        // of following one.
        ASSERT_EQ(module.mucPathState, Module::PATHSTATE_FOLLOWING);
        std::string dump;
        for (uint32_t i = 0; i < module.muiNodeCount; ++i) {
            BUVector3 p;
            gpAPIBSpline->GetNodePosition(module.mhSpline, nullptr, i, p, nullptr, nullptr);
            const auto* data =
                static_cast<const PathfindingNodeData*>(gpAPIBSpline->GetNodeData(module.mhSpline, nullptr, i));
            ASSERT_NE(data, nullptr);
            char line[96];
            std::snprintf(line, sizeof(line), "%.3f %.3f %.3f t%u ", p.x, p.y, p.z, data->muiMovementType);
            dump += line;
            // kNoHeight marks a node without an override. The raised link lands with h1.000, while
            // the level one, whose height equals the ground's, prints h-.
            if (data->mfHeight > PathfindingNodeData::kNoHeight)
                std::snprintf(line, sizeof(line), "h%.3f\n", data->mfHeight);
            else
                std::snprintf(line, sizeof(line), "h-\n");
            dump += line;
        }
        EXPECT_EQ(dump, c.golden);
    }
}

// Whether p lies in the triangle seen from above, within eps.
bool InTriangle(const NMNavMeshTriInfos& tri, const BXVector3& p, float eps)
{
    const BUVector3* v = tri.maVertices;
    float sign[3];
    for (int e = 0; e < 3; ++e) {
        const BUVector3& a = v[e];
        const BUVector3& b = v[(e + 1) % 3];
        const float length = std::hypot(b.x - a.x, b.z - a.z);
        sign[e] = ((b.x - a.x) * (p.z - a.z) - (b.z - a.z) * (p.x - a.x)) / length;
    }
    const bool positive = sign[0] >= -eps && sign[1] >= -eps && sign[2] >= -eps;
    const bool negative = sign[0] <= eps && sign[1] <= eps && sign[2] <= eps;
    return positive || negative;
}

// Random corridors through grids with random holes: every served path
// stays on the mesh (the search's corridor, or a shortcut the straight-line
// test found clear), its corners keep the radius off every vertex of the
// mesh's border, and its straight stretches cut no deeper into that radius
// than the chord between a corner's two points.
TEST_F(PathfindingSplineTest, RandomCorridorsKeepThePathOnTheCorridorAndOffTheWalls)
{
    constexpr uint32_t kCols = 5;
    constexpr uint32_t kRows = 5;
    constexpr int kCases = 60;
    constexpr float kHoleChance = 0.25f;
    constexpr float kSampleStep = 0.02f;
    constexpr float kOnEdge = 1e-3f;
    // A corner's two points are a radius off the vertex at right angles to
    // the legs; the chord between them, for the turns a grid has at one
    // vertex (a quarter turn at most), stays cos 45 degrees of the radius
    // off it.
    constexpr float kChordShare = 0.7f;
    // Raw draws of the generator are the same with every standard library; its distributions are not.
    std::mt19937 random(2024);
    // The shift keeps the top 24 of 32 bits, as many as a float holds exactly, so the result is in
    // [0, 1) and never rounds up to 1.
    const auto unit = [&] { return static_cast<float>(random() >> 8) / static_cast<float>(1u << 24); };
    const auto cell = [&] { return static_cast<uint32_t>(random() % (kCols * kRows)); };
    int served = 0;
    for (int n = 0; n < kCases; ++n) {
        SCOPED_TRACE(n);
        std::vector<bool> hole(kCols * kRows);
        for (uint32_t i = 0; i < hole.size(); ++i)
            hole[i] = unit() < kHoleChance;
        // Both cells are drawn before any case is skipped, so each case uses 27 draws (25 holes
        // and 2 cells) and case n stays the same whatever happened to those before it.
        const uint32_t from = cell();
        const uint32_t to = cell();
        if (from == to || hole[from] || hole[to])
            continue;
        mMaps.clear();
        PM::RemoveNavMesh({kYard, 0});
        const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(kCols, kRows, kCell, 0.0f, [&](uint32_t c, uint32_t r) {
                                               return hole[r * kCols + c];
                                           }));
        // The index runs along the rows, as in the hole lookup above: 7 is column 2, row 1, with
        // its centre at (5, 0, 3).
        const auto centre = [](uint32_t i) {
            return BXVector3((static_cast<float>(i % kCols) + 0.5f) * kCell, 0.0f,
                             (static_cast<float>(i / kCols) + 0.5f) * kCell);
        };
        Module& module = Agent(centre(from), centre(to));
        module.mfPathRadius = kRadius;
        module.mRequest.mStartNavMesh = yard;
        mpManager->PreFindPath(module);
        // Holes may cut the two cells off from each other, so a request that is not served is
        // skipped; the count at the end limits how often that may happen.
        if (module.mucPathState != Module::PATHSTATE_FOLLOWING || module.mucStatus != PM::STATUS_OK)
            continue;
        ++served;
        NavMeshInformation info;
        ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
        std::vector<BXVector3> border;
        // Edge e joins vertices kEdge[e][0] and kEdge[e][1].
        static constexpr int kEdge[3][2] = {{0, 2}, {1, 2}, {0, 1}};
        for (uint32_t t = 0; t < info.muiTriCount; ++t) {
            for (int e = 0; e < 3; ++e) {
                // An edge without a neighbour is a wall, whether at the rim of the grid or round a
                // hole. Vertices are collected several times, which only repeats checks.
                if (info.mpTriangles[t].mauiNeighbours[e] != NMNavMeshTriInfos::kNoNeighbour)
                    continue;
                for (int k : kEdge[e])
                    border.push_back(AsBX(info.mpTriangles[t].maVertices[k]));
            }
        }
        std::vector<BXVector3> nodes;
        for (uint32_t i = 0; i < module.muiNodeCount; ++i) {
            BUVector3 p;
            gpAPIBSpline->GetNodePosition(module.mhSpline, nullptr, i, p, nullptr, nullptr);
            nodes.push_back(AsBX(p));
        }
        ASSERT_GE(nodes.size(), 2u);
        // Only inner nodes are corners; the first and last are the positions the request asked
        // for.
        for (size_t i = 1; i + 1 < nodes.size(); ++i) {
            for (const BXVector3& vertex : border)
                EXPECT_GE(FlatDistance(nodes[i], vertex), kRadius - 1e-4f) << "corner " << i;
        }
        for (size_t i = 0; i + 1 < nodes.size(); ++i) {
            for (const BXVector3& vertex : border)
                EXPECT_GE(SegmentDistance(nodes[i], nodes[i + 1], vertex), kChordShare * kRadius) << "leg " << i;
            const float length = FlatDistance(nodes[i], nodes[i + 1]);
            // Adding one keeps the spacing at or below kSampleStep and avoids a division by zero:
            // a leg of 0.05 gives 2 + 1 = 3 steps, and one of no length gives 1.
            const int samples = static_cast<int>(length / kSampleStep) + 1;
            for (int k = 0; k <= samples; ++k) {
                const float f = static_cast<float>(k) / static_cast<float>(samples);
                const BXVector3 p = nodes[i] + (nodes[i + 1] - nodes[i]) * f;
                bool inside = false;
                // The whole mesh is searched, not just the corridor, because a shortcut may cross
                // triangles outside it. Points on a shared edge pass through the small tolerance.
                for (uint32_t t = 0; t < info.muiTriCount && !inside; ++t)
                    inside = InTriangle(info.mpTriangles[t], p, kOnEdge);
                EXPECT_TRUE(inside) << "leg " << i << " at " << p.x << ", " << p.z;
            }
        }
    }
    // Skipped cases check nothing, so more than 20 of the 60 must have been served for the test to
    // mean anything.
    EXPECT_GT(served, kCases / 3) << "enough corridors drawn";
}

} // namespace

} // namespace PathfindingSplineTest_cpp
