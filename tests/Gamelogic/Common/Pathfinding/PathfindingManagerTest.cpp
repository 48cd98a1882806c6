// The pathfinding manager: its queue and frame budget, the registry, the
// projections of start and goal, and the corridors its search finds on
// small grids.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PathfindingFixture.h"
#include "support/writer/ParamBlockWriter.h"

namespace PathfindingManagerTest_cpp {

namespace {

using namespace romwriter;

// Checks the manager from the outside in: first the queue and its static helpers, called one at a
// time, then whole searches. Meshes are small grids or strips with two triangles per cell,
// numbered along the row, so expected triangle numbers can be worked out by hand. Most tests run a
// table of cases through one body. Where cases need different group data, each gets a map under an
// environment number of its own. PathfindingSearchTest builds on the first fixture class and adds
// a way to run one request without the queue.
constexpr EnvironmentHandle kYard = 0x00030001;
constexpr EnvironmentHandle kRoof = 0x00030002;
constexpr float kCell = 2.0f;
constexpr float kRadius = 0.4f;
constexpr uint32_t kGroupName = 0x6E0;
// Added to the movement type to form the block hash of the longer record: type 1 gives 0x1001
// where the normal record has 1.
constexpr uint32_t kLongRecordHash = 0x1000;

// The centre of a grid cell's first triangle, at height y.
BXVector3 Cell(uint32_t col, uint32_t row, float y = 0.0f)
{
    // A fraction of 0.3 keeps the point well inside the first triangle, close to its centroid.
    // Cell(1, 0) is (2.6, 0.6), and the centroid there is about (2.67, 0.67).
    return BXVector3((col + 0.3f) * kCell, y, (row + 0.3f) * kCell);
}

// A small up-facing triangle whose centre is the point.
NavFace FaceAround(float x, float y, float z)
{
    // The offsets -0.3, -0.3 and 0.6 add up to zero on both axes, so the average of the corners is
    // the point itself. The corners run in the same order as those of a grid's first triangle.
    return {{{x - 0.3f, y, z - 0.3f}, {x - 0.3f, y, z + 0.6f}, {x + 0.6f, y, z - 0.3f}}};
}

// A row of cells whose triangles from first to last (excluded) are in group 0.
std::vector<NavFace> Strip(uint32_t cells, float cell, uint32_t first, uint32_t last)
{
    // Triangle f lies in cell f / 2, so a range of 6 to 8 marks just the cell with index 3. The
    // second bound in the loop lets a range run past the strip without harm.
    std::vector<NavFace> faces = NavGridFaces(cells, 1, cell, 0.0f);
    for (uint32_t f = first; f < last && f < faces.size(); ++f)
        faces[f].group = 0;
    return faces;
}

// Adds what the tests of single calls share: agents with a default radius, a mesh whose group has
// a chosen movement type, and snapshots of the queue and the corridor that can be compared as
// whole lists.
class PathfindingManagerTest : public PathfindingFixture {
protected:
    Module& Walker(const BXVector3& start, const BXVector3& goal, uint8_t priority = 2)
    {
        Module& module = Agent(start, goal, priority);
        module.mfPathRadius = kRadius;
        return module;
    }

    // The queue's modules in order.
    std::vector<const Module*> Queued() const
    {
        // Holds addresses, so the comparison is about which module stands where and not about
        // equal contents.
        std::vector<const Module*> modules;
        for (uint32_t i = 0; i < mpManager->GetRequestCount(); ++i)
            modules.push_back(mpManager->GetRequest(i).mpModule);
        return modules;
    }

    // A registered one-mesh map whose faces of group 0 take the movement type.
    NavMeshHandle AddGroupedMesh(EnvironmentHandle environment, const std::vector<NavFace>& faces, uint32_t type,
                                 bool wellFormed = true)
    {
        // Two fields, the movement type and a zero, make the well-formed record. A third field
        // makes one that the group lookup must refuse.
        ArgsRecordWriter record(0x5151);
        record.U32(type).U32(0);
        // A record one field longer than the group records pathfinding reads.
        if (!wellFormed)
            record.U32(0);
        NavMeshMap data;
        data.meshes = {NavMeshFromFaces(faces)};
        data.octree = NavOctree(data.meshes);
        data.groups = {kGroupName};
        data.groupValues = std::vector<std::pair<uint32_t, uint32_t>>{{kGroupName, 0}};
        // Blocks are shared by content hash: the longer record has its own.
        data.blocks = {ParamBlockChunk(wellFormed ? type : type + kLongRecordHash, record.Build())};
        AddMap(environment, data);
        // The map has just one mesh, hence index 0.
        const NavMeshHandle mesh{environment, 0};
        PM::AddNavMesh(mesh, kPackage);
        return mesh;
    }

    // Gives the triangles in the order the manager stores them. After a direct FindPath the end
    // comes first; after Run the start does.
    std::vector<uint32_t> Corridor() const
    {
        std::vector<uint32_t> tris;
        for (uint32_t i = 0; i < mpManager->GetPathLength(); ++i)
            tris.push_back(mpManager->GetPathTri(i));
        return tris;
    }
};

TEST_F(PathfindingManagerTest, RequestsAreQueuedByPriorityInArrivalOrder)
{
    // The priorities arrive as 2, 1, 2, 0. A lower number goes ahead and an equal one goes behind
    // those already there, so the queue grows from a to b, a, then b, a, c, and at last d, b, a,
    // c.
    Module& a = Walker(Cell(0, 0), Cell(1, 0), 2);
    Module& b = Walker(Cell(0, 0), Cell(1, 0), 1);
    Module& c = Walker(Cell(0, 0), Cell(1, 0), 2);
    Module& d = Walker(Cell(0, 0), Cell(1, 0), 0);
    for (Module* module : {&a, &b, &c, &d})
        Queue(*module);
    EXPECT_EQ(Queued(), (std::vector<const Module*>{&d, &b, &a, &c}));
    Queue(a);
    EXPECT_EQ(Queued(), (std::vector<const Module*>{&d, &b, &a, &c})) << "queued again: same place";

    PM::CancelPath(b);
    EXPECT_EQ(Queued(), (std::vector<const Module*>{&d, &a, &c}));
    EXPECT_EQ(b.mucPathState, Module::PATHSTATE_NO_PATH);
    // The cancel frame is set by hand to the frame the API reports. A module cancelled in the
    // current frame must not get back into the queue.
    b.muiCancelFrame = muiFrame;
    Queue(b);
    EXPECT_EQ(Queued(), (std::vector<const Module*>{&d, &a, &c})) << "cancelled this frame";
}

// Each request is charged 0.6 ms: two fit the 1 ms budget (checked only
// between requests), and a 3 ms request still runs alone.
TEST_F(PathfindingManagerTest, AFrameServesRequestsUntilTheBudgetIsSpent)
{
    struct Case {
        uint64_t ticks;
        std::vector<uint32_t> perFrame;
    };
    // At 0.6 ms the time spent is below 1 ms after one request and at 1.2 ms after two, so the
    // third waits for the next frame. Both lists add up to five, so the queue is empty when a case
    // ends.
    const Case cases[] = {{600, {2, 2, 1}}, {3000, {1, 1, 1, 1, 1}}};
    for (const Case& test : cases) {
        muiTicksPerRead = test.ticks;
        std::vector<Module*> modules;
        // Modules of the earlier case stay in mModules. The first case owns agent0 to agent4 and
        // the second agent5 to agent9, and this index keeps the message check on the right ones.
        const size_t first = mModules.size();
        for (int i = 0; i < 5; ++i) {
            modules.push_back(&Walker(Cell(0, 0), Cell(1, 0)));
            Queue(*modules.back());
        }
        for (uint32_t served : test.perFrame) {
            // The queue only shrinks during the update, so the difference is the number of
            // requests served in that frame.
            const uint32_t before = mpManager->GetRequestCount();
            mpManager->PostUpdateActive(1.0f / 60.0f);
            EXPECT_EQ(before - mpManager->GetRequestCount(), served) << test.ticks;
        }
        for (Module* module : modules)
            EXPECT_EQ(module->mucStatus, PM::STATUS_START_OFF_MESH) << "no mesh is registered";
        // Exactly one message each: a request that fails still reports to its agent, and it isn't
        // reported twice.
        for (size_t i = first; i < mModules.size(); ++i)
            EXPECT_EQ(Received("agent" + std::to_string(i), PM::kMsgPathProcessed), 1u) << i;
    }
}

// Start and goal on two meshes: status 5 and a retry delay of 0.5 to 1 s,
// during which the request queued again is not chosen.
TEST_F(PathfindingManagerTest, AFailedRequestWaitsBeforeItRunsAgain)
{
    // The second grid is shifted by 100 along x. The start lies on the first and the goal at x 101
    // on the second, so no corridor can join them.
    AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f));
    AddMesh(kRoof, NavGridFaces(2, 2, kCell, 0.0f, {}, 100.0f));
    Module& module = Walker(Cell(0, 0), BXVector3(101.0f, 0.0f, 1.0f));
    module.mRequest.mStartNavMesh = {kYard, 0};
    // A copy with the same seed foretells the manager's draw. This holds only while the delay uses
    // the first number drawn after seeding. A draw of 16384, for example, would give about 0.75 s.
    MathUtil::smRandGen.SetSeed(77);
    RandGen copy(77);
    const float expected = 0.5f + 0.5f * static_cast<float>(copy.Rand()) * 3.0518499e-05f;
    Queue(module);
    mpManager->PostUpdateActive(0.1f);
    EXPECT_EQ(module.mucStatus, PM::STATUS_DIFFERENT_MESHES);
    EXPECT_FLOAT_EQ(module.mfRetryDelay, expected);
    ASSERT_GE(module.mfRetryDelay, 0.5f);
    ASSERT_LE(module.mfRetryDelay, 1.0f);

    // The new goal is on the start's own mesh, so only the delay can hold the request back now.
    module.mRequest.mGoalPos = Cell(1, 1);
    Queue(module);
    float waited = 0.0f;
    // The update that brings the delay to zero doesn't serve the request yet, as the count is
    // still 1 after it. It takes the one update after the loop to run it.
    while (module.mfRetryDelay > 0.0f) {
        mpManager->PostUpdateActive(0.1f);
        waited += 0.1f;
        ASSERT_EQ(mpManager->GetRequestCount(), 1u) << "still waiting after " << waited;
    }
    mpManager->PostUpdateActive(0.1f);
    EXPECT_EQ(mpManager->GetRequestCount(), 0u);
    EXPECT_EQ(module.mucStatus, PM::STATUS_OK);
    // Time passes in steps of 0.1 s, so the wait can overshoot by up to one step: a delay of 0.73
    // ends at 0.8. The small extra covers rounding in the sum.
    EXPECT_NEAR(waited, expected, 0.1f + 1e-4f);
}

TEST_F(PathfindingManagerTest, RemovingAMeshDropsTheRequestsOnIt)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f));
    const NavMeshHandle roof = AddMesh(kRoof, NavGridFaces(2, 2, kCell, 5.0f));
    ASSERT_EQ(PM::smuiNavMeshesCount, 2u);
    Module& a = Walker(Cell(0, 0), Cell(1, 1));
    Module& b = Walker(Cell(0, 0), Cell(1, 1));
    Module& c = Walker(Cell(0, 0), Cell(1, 1));
    // One request has its goal on the yard, one its start, and the third touches only the roof.
    // Either end on the removed mesh is enough to drop a request.
    a.mRequest.mGoalNavMesh = yard;
    b.mRequest.mStartNavMesh = yard;
    c.mRequest.mStartNavMesh = roof;
    for (Module* module : {&a, &b, &c})
        Queue(*module);
    // Dropped requests are told as if cancelled, so their modules go back to having no path and
    // don't wait for an answer.
    PM::RemoveNavMesh(yard);
    EXPECT_EQ(Queued(), (std::vector<const Module*>{&c}));
    EXPECT_EQ(a.mucPathState, Module::PATHSTATE_NO_PATH);
    EXPECT_EQ(b.mucPathState, Module::PATHSTATE_NO_PATH);
    NavMeshInformation info;
    EXPECT_FALSE(PM::GetNavMeshInfo(yard, info));
    ASSERT_TRUE(PM::GetNavMeshInfo(roof, info));
    // Two by two cells with two triangles each.
    EXPECT_EQ(info.muiTriCount, 8u);
    EXPECT_EQ(PM::smuiNavMeshesCount, 1u);

    // The roof's package goes: its slot is freed at the next update.
    mbPackageLoaded = false;
    mpManager->PostUpdateActive(0.1f);
    EXPECT_FALSE(PM::GetNavMeshInfo(roof, info));
    EXPECT_EQ(PM::smuiNavMeshesCount, 0u);
}

TEST_F(PathfindingManagerTest, AGoalNearACornerIsPushedOffIt)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f));
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    // Triangle 0's corners: (0, 0), (0, 2), (2, 0).
    struct Case {
        BXVector3 goal;
        BXVector3 pushed;
    };
    // A goal closer than 0.55 to a corner is moved to that distance, straight away from it. In the
    // second case the offset from (0, 2) is (0.06, 0.08), 0.1 long; scaled to 0.55 it is (0.33,
    // 0.44), and the height becomes the corner's. Exactly on a corner there is no direction, so z
    // is used. The last goal is more than 1 from each corner and stays.
    const Case cases[] = {
        {{0.1f, 0.0f, 0.0f}, {0.55f, 0.0f, 0.0f}},
        {{0.06f, 0.3f, 2.08f}, {0.33f, 0.0f, 2.44f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.55f}},
        {{1.0f, 0.0f, 0.6f}, {1.0f, 0.0f, 0.6f}},
    };
    for (const Case& test : cases) {
        Module& module = Walker(Cell(0, 0), test.goal);
        module.mfPathRadius = 0.5f;
        mpManager->UpdatePathEndPos(info, 0, module);
        EXPECT_NEAR(module.mRequest.mGoalPos.x, test.pushed.x, 1e-5f);
        EXPECT_NEAR(module.mRequest.mGoalPos.y, test.pushed.y, 1e-5f);
        EXPECT_NEAR(module.mRequest.mGoalPos.z, test.pushed.z, 1e-5f);
    }
}

TEST_F(PathfindingManagerTest, AWrappingStampClearsEveryRecord)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f));
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    // Two steps before the 16-bit stamp wraps. The first increment reaches 0xFFFF and leaves the
    // records alone. The second would give 0, so it clears the records and starts again at 1.
    PM::smuiPathRefCount = 0xFFFE;
    // This old stamp equals the first value after the wrap. If it survived, the new search would
    // take triangle 3 for one it had already visited.
    info.mpRecords[3].muiStamp = 1;
    info.mpRecords[5].muiStamp = 0xFFFF;
    EXPECT_EQ(PM::IncrementRefCount(), 0xFFFFu);
    EXPECT_EQ(info.mpRecords[3].muiStamp, 1u);
    EXPECT_EQ(PM::IncrementRefCount(), 1u);
    EXPECT_EQ(info.mpRecords[3].muiStamp, 0u) << "would read as seen by the new search";
    EXPECT_EQ(info.mpRecords[5].muiStamp, 0u);
}

// Vertical projection with up 2 and down 20, and the fall-back to every
// mesh when the height is off by more than the tolerance.
TEST_F(PathfindingManagerTest, StartAndGoalAreProjectedOntoTheirMesh)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f));
    struct Case {
        float height;
        bool found;
    };
    // At 15 the mesh is 15 below, within the 20 allowed. At -1 it is 1 above, within 2, but at
    // -2.5 it is 2.5 above and out of reach.
    const Case cases[] = {{15.0f, true}, {-1.0f, true}, {-2.5f, false}, {0.3f, true}};
    for (const Case& test : cases) {
        const uint32_t tri =
            PM::FindNavMeshTriIdxFromPoint(yard, Cell(0, 0, test.height), 0, 20.0f, 2.0f, nullptr, nullptr);
        EXPECT_EQ(tri != PM::kNoTriangle, test.found) << test.height;
    }
    // A height of 0.6 is more than the 0.5 passed in, so the answer on the given mesh isn't
    // accepted at first. Cell (1, 1) is the fourth cell of the grid, so its first triangle is 6.
    BXVector3 p = Cell(1, 1, 0.6f);
    NavMeshHandle navMesh = yard;
    uint32_t tri = 0;
    PM::ValidateNavMeshTriIdx(p, navMesh, tri, 20.0f, 2.0f, 0.0f, 0.5f, false);
    EXPECT_EQ(navMesh, yard) << "found again by the search over every mesh";
    EXPECT_EQ(tri, 6u);
    EXPECT_FLOAT_EQ(p.y, 0.0f);

    // Slots 0 and 2 in use, 1 free: a point on slot 2's mesh.
    const NavMeshHandle roof = AddMesh(kRoof, NavGridFaces(2, 2, kCell, 0.0f, {}, 50.0f));
    // Takes the third slot. Removing the mesh before it leaves a gap, so a search that stopped at
    // the first free slot would miss this one.
    AddMesh(0x00030003, NavGridFaces(2, 2, kCell, 0.0f, {}, 100.0f));
    PM::RemoveNavMesh(roof);
    NavMeshHandle onAll;
    // The point is 1 and 0.5 from the corner of the shifted grid, which is inside its first
    // triangle, so the answer is 0.
    EXPECT_EQ(PM::FindNavMeshTriIdxFromPointOnAllNavMesh(onAll, BXVector3(101.0f, 0.5f, 0.5f), 0, 20.0f, 2.0f,
                                                         nullptr, nullptr),
              0u);
    EXPECT_EQ(onAll, (NavMeshHandle{0x00030003, 0}));
}

// The nearest centre over every registered mesh: later slots win only when
// nearer, measured from the found centre once it is written back, flat or
// not, and a centre too far above or below is passed over.
TEST_F(PathfindingManagerTest, NearestCentreOverEveryMesh)
{
    // From the origin the centres are 3, about 2.86 and 2.5 away. Measured flat the raised one is
    // only 1.2 away.
    const NavMeshHandle ahead = AddMesh(kYard, {FaceAround(3.0f, 0.0f, 0.0f)});
    const NavMeshHandle above = AddMesh(kRoof, {FaceAround(0.0f, 2.6f, 1.2f)});
    const NavMeshHandle behind = AddMesh(0x00030003, {FaceAround(-2.5f, 0.0f, 0.0f)});
    struct Case {
        const char* what;
        bool writeBack;
        bool onlyGiven;
        bool flat;
        float maxHeight;
        NavMeshHandle expected;
        BXVector3 point;
    };
    const BXVector3 origin(0.0f, 0.0f, 0.0f);
    // With write-back the point moves to (3, 0, 0) after the first mesh, and from there the others
    // are about 4.15 and 5.5 away, so neither beats 3. A height limit of 0 means no limit, as the
    // centre 2.6 up still wins; a limit of 2 rules it out.
    const Case cases[] = {
        {"nearest of three", false, false, false, 0.0f, behind, origin},
        {"measured from the first centre once written back", true, false, false, 0.0f, ahead,
         BXVector3(3.0f, 0.0f, 0.0f)},
        {"flat: the raised one is nearest", false, false, true, 0.0f, above, origin},
        {"flat, but the raised one is too high", false, false, true, 2.0f, behind, origin},
        {"only the given mesh", false, true, false, 0.0f, ahead, origin},
    };
    for (const Case& test : cases) {
        BXVector3 p = origin;
        // Goes in as the mesh to search when only the given one is wanted, and comes out as the
        // mesh of the centre found.
        NavMeshHandle navMesh = ahead;
        const uint32_t tri = PM::FindNearestNavIndexFromPointOnAllNavMesh(p, navMesh, 10.0f, test.maxHeight,
                                                                          test.writeBack, test.onlyGiven, test.flat);
        EXPECT_EQ(tri, 0u) << test.what;
        EXPECT_EQ(navMesh, test.expected) << test.what;
        EXPECT_NEAR(p.x, test.point.x, 1e-5f) << test.what;
        EXPECT_NEAR(p.y, test.point.y, 1e-5f) << test.what;
        EXPECT_NEAR(p.z, test.point.z, 1e-5f) << test.what;
    }
    // The nearest centre is 2.5 away and the limit is 2. Write-back is on, so the checks below
    // also show that a miss leaves the point alone and the handle empty.
    BXVector3 p = origin;
    NavMeshHandle navMesh;
    EXPECT_EQ(PM::FindNearestNavIndexFromPointOnAllNavMesh(p, navMesh, 2.0f, 0.0f, true, false, false),
              PM::kNoTriangle)
        << "nothing within the distance";
    EXPECT_EQ(navMesh, NavMeshHandle());
    EXPECT_EQ(p, origin);
}

// Start and goal moved off special triangles: a strip of 60 cells whose
// first 100 triangles are a group of the case's movement type.
TEST_F(PathfindingManagerTest, StartAndGoalAreMovedOffSpecialTriangles)
{
    // The strip has 120 triangles, so 100 to 119 are ordinary ones to move to.
    constexpr uint32_t kGroupEnd = 100;
    struct Case {
        const char* what;
        uint32_t type;
        uint32_t start;
        uint32_t goal;
        bool lockGoal;
        bool acceptLocked;
        uint32_t expectedStart;
        uint32_t expectedGoal;
    };
    // Triangle n borders n - 1 and n + 1, so distance can be read off the numbers. From 80 the
    // first ordinary triangle is 20 steps away and is found; from 10 it is 90 steps away and the
    // result is no triangle. Types 7 and 8 may be left but not entered, so they matter for a goal
    // and not for a start. Triangle 106 is outside the group, so only its lock can move it, by one
    // step to 107.
    const Case cases[] = {
        {"start on type 3 moves", 3, 80, 110, false, false, kGroupEnd, 110},
        {"start on type 3 too deep inside", 3, 10, 110, false, false, PM::kNoTriangle, 110},
        {"start on type 7 stays", 7, 80, 110, false, false, 80, 110},
        {"start on type 8 stays", 8, 80, 110, false, false, 80, 110},
        {"goal on type 7 moves", 7, 110, 80, false, false, 110, kGroupEnd},
        {"goal on type 8 moves", 8, 110, 80, false, false, 110, kGroupEnd},
        {"locked goal moves", 3, 110, 106, true, false, 110, 107},
        {"locked goal kept when accepted", 3, 110, 106, true, true, 110, 106},
    };
    // Raised before each use, so every case has a map and a set of triangle records of its own and
    // no lock carries over.
    EnvironmentHandle environment = 0x00040000;
    for (const Case& test : cases) {
        const NavMeshHandle mesh = AddGroupedMesh(++environment, Strip(60, kCell, 0, kGroupEnd), test.type);
        NavMeshInformation info;
        ASSERT_TRUE(PM::GetNavMeshInfo(mesh, info));
        if (test.lockGoal) {
            // The owner is an object unrelated to any agent, so the lock counts as someone else's.
            info.mpRecords[test.goal].mucLockType = NAVMESH_TRI_LOCK_ZONE;
            info.mpRecords[test.goal].mhLockOwner = Built("locker")->GetHandle();
        }
        uint32_t start = test.start;
        uint32_t goal = test.goal;
        // A position off the mesh that no triangle centre can equal, so the comparison below fails
        // if a moved end isn't written.
        BXVector3 startPos(-1.0f, -1.0f, -1.0f);
        BXVector3 goalPos(-1.0f, -1.0f, -1.0f);
        PM::ValidateNavMeshGroup(mesh, start, goal, startPos, goalPos, test.acceptLocked);
        EXPECT_EQ(start, test.expectedStart) << test.what;
        EXPECT_EQ(goal, test.expectedGoal) << test.what;
        // Given and expected triangle for each end, so one loop can check both positions.
        const uint32_t ends[2][2] = {{test.start, test.expectedStart}, {test.goal, test.expectedGoal}};
        const BXVector3* positions[2] = {&startPos, &goalPos};
        for (int i = 0; i < 2; ++i) {
            // An end that found no triangle has no centre to compare with, and the index would lie
            // outside the triangle array.
            const bool moved = ends[i][0] != ends[i][1] && ends[i][1] != PM::kNoTriangle;
            if (!moved)
                continue;
            const BUVector3& c = info.mpTriangles[ends[i][1]].mCentre;
            EXPECT_EQ(*positions[i], BXVector3(c.x, c.y, c.z)) << test.what << " end " << i;
        }
    }
}

// The straight test walks two lines a path radius to either side of the
// centre line: through a neck one cell wide, both must stay on the mesh.
TEST_F(PathfindingManagerTest, TheStraightTestNeedsBothSideLinesOnTheMesh)
{
    // The predicate picks the cells to leave out. In the third column only the middle cell
    // remains, so the way through is x 4 to 6 and z 2 to 4.
    const auto neck = [](uint32_t col, uint32_t row) { return col == 2 && row != 1; };
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(5, 3, kCell, 0.0f, neck));
    struct Case {
        const char* what;
        float z;
        float radius;
        bool clear;
    };
    // The side lines run at z minus and plus the radius and must stay within 2 to 4. At 3.05 a
    // radius of 0.4 gives 2.65 and 3.45, which fits, and 1.2 gives 1.85 and 4.25. At 2.55 with 0.7
    // only the lower line leaves, at 1.85; at 3.45 only the upper one, at 4.15.
    const Case cases[] = {
        {"narrow agent in the middle", 3.05f, 0.4f, true},
        {"both sides leave the neck", 3.05f, 1.2f, false},
        {"one side leaves the neck", 2.55f, 0.7f, false},
        {"the other side leaves the neck", 3.45f, 0.7f, false},
    };
    for (const Case& test : cases) {
        Module& module = Walker(BXVector3(1.1f, 0.0f, test.z), BXVector3(8.9f, 0.0f, test.z));
        module.mfPathRadius = test.radius;
        PathRequestSettings& r = module.mRequest;
        // The ray cast below gets nothing but the module, so meshes and triangles have to be in
        // its request beforehand.
        r.mStartNavMesh = r.mGoalNavMesh = yard;
        r.muiStartTri = PM::FindNavMeshTriIdxFromPoint(yard, r.mStartPos, 0, 20.0f, 2.0f, nullptr, nullptr);
        r.muiGoalTri = PM::FindNavMeshTriIdxFromPoint(yard, r.mGoalPos, 0, 20.0f, 2.0f, nullptr, nullptr);
        ASSERT_NE(r.muiStartTri, PM::kNoTriangle) << test.what;
        ASSERT_NE(r.muiGoalTri, PM::kNoTriangle) << test.what;
        NavMeshInformation info;
        ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
        // Shows that the centre line alone passes in every case, so a refusal by the full test
        // must come from a side line.
        EXPECT_TRUE(PM::IsRayClear(r.mStartPos, r.mGoalPos, module, info, PM::kNoTriangle, PM::kNoTriangle))
            << test.what << ": the centre line is on the mesh";
        EXPECT_EQ(PM::NavMeshRayCast(module), test.clear) << test.what;
    }
}

// A walk along a strip of six cells from its first triangle: it ends on the
// last triangle the segment enters, stops before special triangles unless
// they are allowed, and moves the end onto what it reached.
TEST_F(PathfindingManagerTest, RayCastWalksToTheLastTriangleReached)
{
    const BXVector3 from(1.0f, 0.0f, 0.7f);
    // The ends are given a height of 5 on a mesh at 0, so it shows whether the height was set.
    // With cells of 2, x 11 and z 1.3 lie beyond the diagonal of the last cell, in triangle 11. In
    // the same way x 7 is in triangle 7, and x 13 is past the strip's edge at 12.
    const BXVector3 inLast(11.0f, 5.0f, 1.3f);
    const BXVector3 inSpecial(7.0f, 5.0f, 1.3f);
    const BXVector3 offMesh(13.0f, 5.0f, 1.0f);
    struct Case {
        const char* what;
        uint32_t groupFirst;
        uint32_t groupEnd;
        bool wellFormed;
        BXVector3 to;
        bool stopOnSpecial;
        bool keepEnd;
        bool allowSpecial;
        uint32_t expected;
    };
    // A group from 6 to 8 is the fourth cell, so a walk that may not enter it ends on 5. If the
    // whole strip is special, no ordinary triangle is ever reached and the start, 0, is the
    // answer. A group record that can't be read makes the whole walk fail instead of counting as
    // ordinary ground.
    const Case cases[] = {
        {"plain walk", 0, 0, true, inLast, false, false, false, 11},
        {"the end kept, its height set", 0, 0, true, inLast, false, true, false, 11},
        {"an end kept off the mesh", 0, 0, true, offMesh, false, true, false, PM::kNoTriangle},
        {"an end off the mesh moved onto it", 0, 0, true, offMesh, false, false, false, 11},
        {"specials stop the walk", 6, 8, true, inLast, false, false, false, 5},
        {"allowed specials are crossed", 6, 8, true, inLast, false, false, true, 11},
        {"an end on an allowed special", 6, 8, true, inSpecial, false, false, true, 7},
        {"an ordinary neighbour ends stopping on specials", 6, 8, true, inSpecial, true, false, false, 5},
        {"only specials met: back to the start", 0, 12, true, inLast, true, false, false, 0},
        {"only specials, allowed", 0, 12, true, inLast, false, false, true, 11},
        {"a malformed group on the way", 6, 8, false, inLast, false, false, false, PM::kNoTriangle},
    };
    EnvironmentHandle environment = 0x00060000;
    for (const Case& test : cases) {
        const NavMeshHandle mesh =
            AddGroupedMesh(++environment, Strip(6, kCell, test.groupFirst, test.groupEnd), 1, test.wellFormed);
        NavMeshInformation info;
        ASSERT_TRUE(PM::GetNavMeshInfo(mesh, info));
        // The call may change the end, so each case works on a copy and the table keeps the
        // original to compare with.
        BXVector3 to = test.to;
        const uint32_t tri =
            PM::NavMeshRayCast(mesh, 0, from, to, test.stopOnSpecial, test.keepEnd, test.allowSpecial);
        EXPECT_EQ(tri, test.expected) << test.what;
        if (tri == PM::kNoTriangle) {
            // A failed walk must not move the end, not even its height.
            EXPECT_EQ(to, test.to) << test.what;
            continue;
        }
        const BUVector3& c = info.mpTriangles[tri].mCentre;
        // A kept end takes only the height of the triangle reached. Otherwise the end moves to
        // that triangle's centre.
        const BXVector3 expectedEnd = test.keepEnd ? BXVector3(test.to.x, c.y, test.to.z) : BXVector3(c.x, c.y, c.z);
        EXPECT_EQ(to, expectedEnd) << test.what;
    }

    // With a start that can't be walked from, the given triangle number comes back unchanged and
    // the end isn't touched. The strip has triangles 0 to 11, so 12 is the first number past it.
    const NavMeshHandle mesh{environment, 0};
    BXVector3 to = inLast;
    EXPECT_EQ(PM::NavMeshRayCast(mesh, PM::kNoTriangle, from, to, false, false, false), PM::kNoTriangle);
    EXPECT_EQ(PM::NavMeshRayCast(mesh, 12, from, to, false, false, false), 12u) << "past the mesh";
    EXPECT_EQ(PM::NavMeshRayCast(NavMeshHandle{0x00070000, 0}, 3, from, to, false, false, false), 3u)
        << "not registered";
    EXPECT_EQ(to, inLast);
}

// Border vertices of grid triangles with one, two and three neighbours and
// of a lone one.
TEST_F(PathfindingManagerTest, BorderVerticesOfATriangle)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(2, 2, kCell, 0.0f));
    const NavMeshHandle lone = AddMesh(kRoof, {FaceAround(0.0f, 0.0f, 0.0f)});
    // A value outside both meshes, so an output that still holds it was not written.
    const BXVector3 unset(-9.0f, -9.0f, -9.0f);
    struct Case {
        const char* what;
        NavMeshHandle mesh;
        uint32_t tri;
        uint32_t count;
        BXVector3 a;
        BXVector3 b;
        BXVector3 c;
    };
    // Triangle 0 joins only triangle 1, across its diagonal: a and b are the ends of that shared
    // edge and c is the corner between the two open ones. Triangle 2 is open only along z 0, and a
    // and b are the ends of that edge. Triangle 1 has no open edge, so nothing is written. The
    // lone triangle gives just one corner, in c.
    const Case cases[] = {
        {"one neighbour", yard, 0, 1, BXVector3(2.0f, 0.0f, 0.0f), BXVector3(0.0f, 0.0f, 2.0f),
         BXVector3(0.0f, 0.0f, 0.0f)},
        {"two neighbours", yard, 2, 2, BXVector3(4.0f, 0.0f, 0.0f), BXVector3(2.0f, 0.0f, 0.0f), unset},
        {"three neighbours", yard, 1, 3, unset, unset, unset},
        {"no neighbour", lone, 0, 0, unset, unset, BXVector3(0.6f, 0.0f, -0.3f)},
    };
    for (const Case& test : cases) {
        NavMeshInformation info;
        ASSERT_TRUE(PM::GetNavMeshInfo(test.mesh, info));
        BXVector3 a = unset;
        BXVector3 b = unset;
        BXVector3 c = unset;
        EXPECT_EQ(PM::FindPointsOnNotConnectedNeighbor(info, info.mpTriangles[test.tri], a, b, c), test.count)
            << test.what;
        EXPECT_EQ(a, test.a) << test.what;
        EXPECT_EQ(b, test.b) << test.what;
        EXPECT_EQ(c, test.c) << test.what;
    }
}

// For whole searches. Run goes through PreFindPath, which works out the start and goal triangles
// itself. Tests that call FindPath directly skip that step and have to fill in both triangles.
class PathfindingSearchTest : public PathfindingManagerTest {
protected:
    // Runs the request at once; the corridor comes out start first.
    Module& Run(const BXVector3& start, const BXVector3& goal, NavMeshHandle navMesh)
    {
        // The module never enters the queue, so neither the frame budget nor a retry delay plays a
        // part.
        Module& module = Walker(start, goal);
        module.mRequest.mStartNavMesh = navMesh;
        mpManager->PreFindPath(module);
        return module;
    }
};

// A straight free line is two triangles; a hole makes the search go round.
TEST_F(PathfindingSearchTest, CorridorsGoStraightOrRoundHoles)
{
    // Leaves out the third column in rows 0 to 3, so the two sides meet only in the last row, at z
    // 8 to 10.
    const auto hole = [](uint32_t col, uint32_t row) { return col == 2 && row <= 3; };
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(5, 5, kCell, 0.0f, hole));
    // Along the first column at x 0.6 the side lines run at 0.2 and 1.0, both on the mesh, so no
    // search is needed.
    Module& straight = Run(Cell(0, 0), Cell(0, 4), yard);
    EXPECT_EQ(straight.mucStatus, PM::STATUS_OK);
    EXPECT_EQ(straight.mucPathState, Module::PATHSTATE_FOLLOWING);
    EXPECT_EQ(mpManager->GetPathLength(), 1u) << "the shortcut: start and goal only";

    Module& round = Run(Cell(0, 0), Cell(4, 0), yard);
    EXPECT_EQ(round.mucStatus, PM::STATUS_OK);
    const std::vector<uint32_t> corridor = Corridor();
    // A loose lower bound that only tells a real search from the shortcut. It also makes sure
    // front and back can be read.
    ASSERT_GT(corridor.size(), 8u);
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    EXPECT_EQ(corridor.front(), round.mRequest.muiStartTri);
    EXPECT_EQ(corridor.back(), round.mRequest.muiGoalTri);
    float highest = 0.0f;
    // Each triangle must be a neighbour of the next, or an agent would be led across a gap. Every
    // triangle but the last also counts towards the highest z.
    for (size_t i = 0; i + 1 < corridor.size(); ++i) {
        const NMNavMeshTriInfos& t = info.mpTriangles[corridor[i]];
        highest = std::fmax(highest, t.mCentre.z);
        bool adjacent = false;
        for (uint32_t n : t.mauiNeighbours)
            adjacent |= n == corridor[i + 1];
        EXPECT_TRUE(adjacent) << i;
    }
    // Centres in the row before the last stay below 8, so this can only hold if the corridor went
    // through the last row.
    EXPECT_GT(highest, 4 * kCell) << "round the hole's end";
    const uint32_t points = mpManager->GetPolylineCount();
    // Two points would be a straight line across the hole; the way round needs at least one bend.
    ASSERT_GE(points, 3u);
    EXPECT_EQ(mpManager->GetPolylinePoint(0), round.mRequest.mStartPos);
    EXPECT_EQ(mpManager->GetPolylinePoint(points - 1), round.mRequest.mGoalPos);
}

TEST_F(PathfindingSearchTest, EdgeCases)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(6, 1, kCell, 0.0f));
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    struct Case {
        const char* what;
        float radius;
        float ringMin;
        float ringMax;
        uint8_t status;
        bool corridor;
    };
    // A radius of 1.5 means a width of 3, more than the longest edge of the grid, the diagonal of
    // about 2.83. The start is almost 10 from the goal, outside the ring of 3 to 7, so the search
    // has to walk until it is within the ring and stop there.
    const Case cases[] = {
        {"ordinary", kRadius, 0.0f, 0.0f, PM::STATUS_OK, true},
        {"too wide for every edge", 1.5f, 0.0f, 0.0f, PM::STATUS_NO_PATH, false},
        {"one ring value only", kRadius, 3.0f, 0.0f, PM::STATUS_OK, true},
        {"ring 3 to 7", kRadius, 3.0f, 7.0f, PM::STATUS_OK, true},
    };
    for (const Case& test : cases) {
        Module& module = Walker(Cell(0, 0), Cell(5, 0));
        module.mfPathRadius = test.radius;
        module.mRequest.mStartNavMesh = yard;
        // FindPath is called directly, so the triangles are given by hand. Triangle 10 is the
        // first of the last cell, where the goal lies.
        module.mRequest.muiStartTri = 0;
        module.mRequest.muiGoalTri = 10;
        module.mRequest.mfRingMin = test.ringMin;
        module.mRequest.mfRingMax = test.ringMax;
        mpManager->FindPath(module);
        EXPECT_EQ(module.mucStatus, test.status) << test.what;
        EXPECT_EQ(mpManager->GetPathLength() != 0, test.corridor) << test.what;
        if (test.ringMax > 0.0f) {
            const BXVector3 goal = Cell(5, 0);
            // The corridor is stored end first here, so entry 0 is where the search stopped.
            const BUVector3 end = info.mpTriangles[mpManager->GetPathTri(0)].mCentre;
            const float d = std::sqrt((end.x - goal.x) * (end.x - goal.x) + (end.z - goal.z) * (end.z - goal.z));
            EXPECT_GT(d, 3.0f) << test.what;
            EXPECT_LT(d, 7.0f) << test.what;
        }
    }
    // Start and goal in one triangle still succeed, with a corridor of that single triangle and
    // not an empty one.
    Module& same = Walker(Cell(0, 0), Cell(0, 0));
    same.mRequest.mStartNavMesh = yard;
    same.mRequest.muiStartTri = same.mRequest.muiGoalTri = 0;
    mpManager->FindPath(same);
    EXPECT_EQ(same.mucStatus, PM::STATUS_OK);
    EXPECT_EQ(Corridor(), (std::vector<uint32_t>{0}));

    // Only the goal position is far away. The goal triangle is still 10 and could be reached, so
    // it is the distance alone that makes this fail.
    Module& far = Walker(Cell(0, 0), BXVector3(7100.0f, 0.0f, 0.0f));
    far.mRequest.mStartNavMesh = yard;
    far.mRequest.muiStartTri = 0;
    far.mRequest.muiGoalTri = 10;
    mpManager->FindPath(far);
    EXPECT_EQ(far.mucStatus, PM::STATUS_OUT_OF_NODES) << "estimates past the last bucket";
}

// A strip longer than the node pool reaches: the search gives a partial
// corridor to the triangle nearest the goal, backed off a special stretch
// to an ordinary triangle, or status 4 when none is ordinary; with the
// default cost limit a long enough walk is too costly first.
TEST_F(PathfindingSearchTest, LongWalksEndPartOfTheWayOrCostTooMuch)
{
    // 400 cells of 5 make a strip 2000 long with 800 triangles, numbered in walking order from 0
    // to 799.
    constexpr uint32_t kCells = 400;
    constexpr float kLongCell = 5.0f;
    struct Case {
        const char* what;
        uint32_t groupFirst;
        uint32_t groupEnd;
        float maxCost;
        uint8_t status;
        uint32_t end;
    };
    // The walk takes one node per triangle, so a full pool ends on triangle kMaxNodes - 1. With
    // everything from 400 on special, the end backs off to 399. The limit of 1e9 keeps cost out of
    // the first three cases, and 1000 stops the last one before the pool is used up.
    const Case cases[] = {
        {"pool runs out", 0, 0, 1e9f, PM::STATUS_OK, PM::kMaxNodes - 1},
        {"backed off a special stretch", 400, 2 * kCells, 1e9f, PM::STATUS_OK, 399},
        {"nothing ordinary to back off to", 0, 2 * kCells, 1e9f, PM::STATUS_OUT_OF_NODES, 0},
        {"the cost limit comes first", 0, 0, 1000.0f, PM::STATUS_TOO_COSTLY, 0},
    };
    EnvironmentHandle environment = 0x00050000;
    for (const Case& test : cases) {
        const NavMeshHandle mesh =
            AddGroupedMesh(++environment, Strip(kCells, kLongCell, test.groupFirst, test.groupEnd), 1);
        NavMeshInformation info;
        ASSERT_TRUE(PM::GetNavMeshInfo(mesh, info));
        // The goal is at x 1999 and z 4, beyond the diagonal of the last cell, which matches
        // triangle 799 below.
        Module& module = Walker(BXVector3(1.0f, 0.0f, 1.0f), BXVector3(kCells * kLongCell - 1.0f, 0.0f, 4.0f));
        PathRequestSettings& r = module.mRequest;
        r.mStartNavMesh = mesh;
        r.muiStartTri = 0;
        r.muiGoalTri = 2 * kCells - 1;
        r.mfMaxCost = test.maxCost;
        mpManager->FindPath(module);
        EXPECT_EQ(module.mucStatus, test.status) << test.what;
        // A failed search leaves no corridor behind, so there is nothing more to check.
        if (test.status != PM::STATUS_OK) {
            EXPECT_EQ(mpManager->GetPathLength(), 0u) << test.what;
            continue;
        }
        // A partial path still reports success, but the request's goal is rewritten to the place
        // really reached. Callers can tell the two apart only by looking at the goal.
        EXPECT_EQ(r.muiGoalTri, test.end) << test.what;
        const BUVector3& c = info.mpTriangles[test.end].mCentre;
        EXPECT_EQ(r.mGoalPos, BXVector3(c.x, c.y, c.z)) << test.what;
        // Written end first; the chain runs back to the start, one step at a time.
        const std::vector<uint32_t> corridor = Corridor();
        // An end of 399 means 400 triangles, from 399 down to 0 with none left out.
        ASSERT_EQ(corridor.size(), test.end + 1) << test.what;
        for (uint32_t i = 0; i < corridor.size(); ++i)
            EXPECT_EQ(corridor[i], test.end - i) << test.what;
    }
}

// Locks on a middle strip: a zone lock of another object blocks, one of
// the agent itself (any lock group) lets it through; a circle lock costs
// fifteen times and the path goes round when it can.
TEST_F(PathfindingSearchTest, LockedTrianglesBlockOrCostMore)
{
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(5, 3, kCell, 0.0f));
    NavMeshInformation info;
    ASSERT_TRUE(PM::GetNavMeshInfo(yard, info));
    // Serves only for its handle, which stands for the agent both as lock owner and as the module
    // that searches.
    Module& probe = Walker(Cell(0, 1), Cell(4, 1));
    const GameObjHandle stranger = Built("stranger")->GetHandle();
    struct Case {
        const char* what;
        uint8_t type;
        bool own;
        bool fullStrip;
        uint8_t status;
        bool crossesStrip;
    };
    // The strip is the third column. Locked in full it cuts the grid in two; otherwise the row at
    // z 4 to 6 stays free and offers a detour.
    const Case cases[] = {
        {"zone lock of another", NAVMESH_TRI_LOCK_ZONE, false, true, PM::STATUS_NO_PATH, false},
        {"own zone lock", NAVMESH_TRI_LOCK_ZONE, true, true, PM::STATUS_OK, true},
        {"circle lock with a way round", NAVMESH_TRI_LOCK_CIRCLE, false, false, PM::STATUS_OK, false},
    };
    for (const Case& test : cases) {
        for (uint32_t t = 0; t < info.muiTriCount; ++t) {
            const BUVector3& c = info.mpTriangles[t].mCentre;
            const bool strip = c.x > 2 * kCell && c.x < 3 * kCell && (test.fullStrip || c.z < 2 * kCell);
            // Every triangle is written for every case, which also clears the locks of the case
            // before.
            info.mpRecords[t].mucLockType = strip ? test.type : uint8_t{NAVMESH_TRI_LOCK_NONE};
            info.mpRecords[t].mhLockOwner = test.own ? probe.mhOwnHandle : stranger;
        }
        Module& module = Walker(Cell(0, 0), Cell(4, 0));
        // Replaces the handle of the module's own new agent, so that locks held by the probe count
        // as its own.
        module.mhOwnHandle = probe.mhOwnHandle;
        module.mRequest.mStartNavMesh = yard;
        module.mRequest.muiStartTri = 0;
        module.mRequest.muiGoalTri = 8;
        mpManager->FindPath(module);
        EXPECT_EQ(module.mucStatus, test.status) << test.what;
        bool crosses = false;
        // Without a path the corridor is empty and nothing is crossed, which is what the blocked
        // case expects.
        for (uint32_t tri : Corridor())
            crosses |= info.mpRecords[tri].mucLockType != NAVMESH_TRI_LOCK_NONE;
        EXPECT_EQ(crosses, test.crossesStrip) << test.what;
    }
}

// Movement types from group records: a climb-limited group is entered down
// a step but not up one, a group kept to itself is never entered from
// outside, and type 6 (impassable by default) never.
TEST_F(PathfindingSearchTest, MovementTypesLimitWhereTheSearchGoes)
{
    struct Case {
        const char* what;
        uint32_t type;
        float groupHeight;
        bool startInside;
        uint8_t status;
    };
    // The same step down of 1 m is accepted by type 3 and refused by type 2. Type 7 is tried both
    // ways: a path may leave it but not enter it.
    const Case cases[] = {
        {"type 3 up 1 m", 3, 1.0f, false, PM::STATUS_NO_PATH},
        {"type 3 down 1 m", 3, -1.0f, false, PM::STATUS_OK},
        {"type 3 up 0.05 m", 3, 0.05f, false, PM::STATUS_OK},
        {"type 2 down 1 m", 2, -1.0f, false, PM::STATUS_NO_PATH},
        {"type 7 entered", 7, 0.0f, false, PM::STATUS_NO_PATH},
        {"type 7 left", 7, 0.0f, true, PM::STATUS_OK},
        {"type 6", 6, 0.0f, false, PM::STATUS_NO_PATH},
    };
    EnvironmentHandle environment = 0x00040000;
    for (const Case& test : cases) {
        // A row of three cells; the middle one is the group, raised or lowered.
        std::vector<NavFace> faces = NavGridFaces(3, 1, kCell, 0.0f);
        // Triangles 2 and 3 are the middle cell of the three.
        for (int f = 2; f < 4; ++f) {
            faces[f].group = 0;
            for (auto& v : faces[f].vertices)
                v[1] = test.groupHeight;
        }
        // Keep the neighbours across the step: the group's corners are shared.
        for (int f : {0, 1, 4, 5}) {
            for (auto& v : faces[f].vertices) {
                // The outer cells become ramps that meet the group's edges. Comparing floats for
                // equality works here because the corners lie at 0, 2, 4 and 6, which floats hold
                // exactly.
                if (v[0] == kCell || v[0] == 2 * kCell)
                    v[1] = test.groupHeight;
            }
        }
        NavMeshMap data;
        data.meshes = {NavMeshFromFaces(faces)};
        data.octree = NavOctree(data.meshes);
        data.groups = {kGroupName};
        data.groupValues = std::vector<std::pair<uint32_t, uint32_t>>{{kGroupName, 0}};
        // The type also serves as the block's hash. Cases with the same type have the same record
        // and may share a block, and different types never do.
        data.blocks = {ParamBlockChunk(test.type, ArgsRecordWriter(0x5151).U32(test.type).U32(0).Build())};
        AddMap(++environment, data);
        const NavMeshHandle mesh{environment, 0};
        PM::AddNavMesh(mesh, kPackage);
        Module& module = Walker(Cell(0, 0), Cell(2, 0));
        module.mRequest.mStartNavMesh = mesh;
        // Triangle 2 is the first of the group, so this case begins inside and has to get out to
        // reach the goal in the last cell.
        module.mRequest.muiStartTri = test.startInside ? 2 : 0;
        module.mRequest.muiGoalTri = 5;
        mpManager->FindPath(module);
        EXPECT_EQ(module.mucStatus, test.status) << test.what;
    }
}

} // namespace

} // namespace PathfindingManagerTest_cpp
