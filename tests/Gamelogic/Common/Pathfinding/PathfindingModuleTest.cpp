// The agent's path module: requests, following a served spline with a
// look-ahead target, special links, and the locks it keeps on the triangle
// under the agent and on its links.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "Engine/GameLogic/GLAPIBSpline.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/NavMesh/NMNavMeshTriInfos.h"
#include "Gamelogic/Common/Pathfinding/PathfindingConflictManager.h"
#include "PathfindingFixture.h"

namespace PathfindingModuleTest_cpp {

namespace {

using namespace romwriter;

constexpr EnvironmentHandle kYard = 0x00030001;
constexpr float kCell = 2.0f;
// Down and up reach of the agent's projections, as the navigation helper asks.
constexpr float kReach = 2.0f;
using PCM = PathfindingConflictManager;

class PathfindingModuleTest : public PathfindingFixture {
protected:
    // A strip of cells along x whose triangles are all in one group.
    NavMeshHandle AddGroupedStrip(uint32_t cells)
    {
        return AddPlainGroupMesh(kYard, NavGridFaces(cells, 1, kCell, 0.0f));
    }

    static void Place(GameObjHandle agent, const BXVector3& p)
    {
        const BUVector3 up(0.0f, 1.0f, 0.0f);
        const BUVector3 at(1.0f, 0.0f, 0.0f);
        GLAPIGameObj::SetPos(agent, nullptr, &up, &at, &p);
    }

    static uint32_t TriUnder(NavMeshHandle mesh, const BXVector3& p)
    {
        return PM::FindNavMeshTriIdxFromPoint(mesh, p, PM::kNoTriangle, kReach, kReach, nullptr, nullptr);
    }

    struct Node {
        BXVector3 position;
        uint32_t type;
        float height;
    };

    // A path spline through the nodes, each carrying the triangle under it.
    GameObjHandle Path(NavMeshHandle mesh, const std::vector<Node>& nodes)
    {
        std::vector<BSplinePoint> points;
        for (const Node& node : nodes)
            points.push_back({node.position, node.position, node.position});
        BSplineDefinition definition;
        definition.points = points.data();
        definition.pointCount = static_cast<uint32_t>(points.size());
        definition.samplesPerSegment = 1;
        definition.flags = BSplineDefinition::kFlagWorldPoints;
        definition.paramBlockSize = sizeof(PathfindingNodeData);
        const GameObjHandle spline = gpAPIBSpline->Create(definition);
        for (uint32_t i = 0; i < nodes.size(); ++i) {
            PathfindingNodeData data;
            data.mNavMesh = mesh;
            data.muiTriangle = TriUnder(mesh, nodes[i].position);
            data.muiMovementType = nodes[i].type;
            data.mfHeight = nodes[i].height;
            gpAPIBSpline->SetNodeData(spline, nullptr, i, &data);
        }
        return spline;
    }

    // Triangles of the mesh whose lock the agent holds.
    std::vector<uint32_t> LockedBy(NavMeshHandle mesh, GameObjHandle owner) const
    {
        NavMeshInformation info;
        std::vector<uint32_t> locked;
        if (!PM::GetNavMeshInfo(mesh, info))
            return locked;
        for (uint32_t t = 0; t < info.muiTriCount; ++t) {
            if (info.mpRecords[t].mucLockType != NAVMESH_TRI_LOCK_NONE && info.mpRecords[t].mhLockOwner == owner)
                locked.push_back(t);
        }
        return locked;
    }

    static constexpr float kNoHeight = PathfindingNodeData::kNoHeight;
};

// Along a straight 10 m path at 1 m a frame: moving with the target a
// look-ahead ahead (the end once it is nearer), then arrived; the standing
// lock goes with the agent triangle by triangle.
TEST_F(PathfindingModuleTest, AStraightWalkMovesThenArrivesAndTheStandingLockFollows)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    const BXVector3 start(1.0f, 0.0f, 1.0f);
    const BXVector3 goal(11.0f, 0.0f, 1.0f);
    Module& module = Agent(start, goal);
    module.mRequest.mStartNavMesh = yard;
    mpManager->PreFindPath(module);
    ASSERT_EQ(module.mucPathState, Module::PATHSTATE_FOLLOWING);
    ASSERT_EQ(module.muiNodeCount, 2u);
    EXPECT_NEAR(module.mfPathLength, 10.0f, 1e-3f);

    std::vector<int> results;
    for (int step = 0; step <= 10; ++step) {
        const BXVector3 p(start.x + static_cast<float>(step), 0.0f, start.z);
        Place(module.mhOwnHandle, p);
        BXVector3 target;
        results.push_back(module.PathAdvance(&target, false, false, kReach, kReach, false));
        if (results.back() == Module::PATHADVANCE_FOLLOW) {
            EXPECT_NEAR(target.x, std::fmin(p.x + module.mfLookAhead, goal.x), 1e-3f) << step;
            EXPECT_NEAR(target.z, goal.z, 1e-3f) << step;
        }
        EXPECT_EQ(LockedBy(yard, module.mhOwnHandle), std::vector<uint32_t>{TriUnder(yard, p)}) << step;
    }
    std::vector<int> expected(10, Module::PATHADVANCE_FOLLOW);
    expected.push_back(Module::PATHADVANCE_END);
    EXPECT_EQ(results, expected);
}

// An agent steered each step toward the target its module gives, as the
// navigation helper asks for it, walks a zig-zag corridor: it stays on the
// mesh, moves until it arrives and then stays arrived.
TEST_F(PathfindingModuleTest, AnAgentFollowingItsTargetsWalksTheCorridorToTheEnd)
{
    constexpr float kZigCell = 2.0f;
    constexpr float kStep = 0.1f;
    constexpr uint32_t kSteps = 200;
    const auto holes = [](uint32_t col, uint32_t row) { return (row == 1 && col < 2) || (row == 3 && col > 0); };
    const NavMeshHandle yard = AddMesh(kYard, NavGridFaces(3, 5, kZigCell, 0.0f, holes));
    const BXVector3 start(0.5f * kZigCell, 0.0f, 0.5f * kZigCell);
    const BXVector3 goal(0.5f * kZigCell, 0.0f, 4.5f * kZigCell);
    Module& module = Agent(start, goal);
    module.mfPathRadius = 0.4f;
    module.mRequest.mStartNavMesh = yard;
    mpManager->PreFindPath(module);
    ASSERT_EQ(module.mucPathState, Module::PATHSTATE_FOLLOWING);

    BXVector3 p = start;
    std::vector<int> results;
    for (uint32_t step = 0; step < kSteps; ++step) {
        Place(module.mhOwnHandle, p);
        BXVector3 target;
        results.push_back(module.PathAdvance(&target, false, false, kReach, kReach, false));
        EXPECT_NE(TriUnder(yard, p), PM::kNoTriangle) << step;
        if (results.back() != Module::PATHADVANCE_FOLLOW)
            continue;
        const float dx = target.x - p.x;
        const float dz = target.z - p.z;
        const float length = std::sqrt(dx * dx + dz * dz);
        if (length > kStep)
            p = BXVector3(p.x + dx / length * kStep, p.y, p.z + dz / length * kStep);
    }
    const auto firstEnd = std::find(results.begin(), results.end(), int{Module::PATHADVANCE_END});
    ASSERT_NE(firstEnd, results.end()) << "arrived within the steps";
    EXPECT_TRUE(std::all_of(results.begin(), firstEnd, [](int r) { return r == Module::PATHADVANCE_FOLLOW; }));
    EXPECT_TRUE(std::all_of(firstEnd, results.end(), [](int r) { return r == Module::PATHADVANCE_END; }));
    EXPECT_LT(std::hypot(p.x - goal.x, p.z - goal.z), module.mfArriveRadius);
}

// The target drifting outside 0.8 to 1.2 look-aheads makes the module
// measure the agent on the spline again.
TEST_F(PathfindingModuleTest, ATargetTooFarAheadIsReprojected)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    const struct {
        float ahead;
        bool reprojects;
    } cases[] = {{1.3f, true}, {0.9f, false}};
    for (const auto& c : cases) {
        Module& module = Agent(BXVector3(), BXVector3());
        module.SetSpline(Path(yard, {{{1.0f, 0.0f, 1.0f}, 0, kNoHeight}, {{11.0f, 0.0f, 1.0f}, 0, kNoHeight}}));
        module.Init();
        const BXVector3 p(5.0f, 0.0f, 1.0f);
        Place(module.mhOwnHandle, p);
        module.mLastPos = p;
        module.mfTravelled = (p.x - 1.0f) + (c.ahead - module.mfLookAhead);
        EXPECT_EQ(module.PathAdvance(nullptr, false, false, kReach, kReach, false), Module::PATHADVANCE_FOLLOW);
        EXPECT_NEAR(module.mfLastProjection, c.reprojects ? p.x - 1.0f : 0.0f, 1e-3f) << c.ahead;
    }
}

// A path starting on a special link answers 5 at once with the landing at
// the first plain node after it.
TEST_F(PathfindingModuleTest, APathStartingOnALinkAnswersTheLinkAtOnce)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    Module& module = Agent(BXVector3(), BXVector3());
    module.SetSpline(Path(yard, {{{1.0f, 0.0f, 1.0f}, 3, kNoHeight},
                                 {{5.0f, 0.0f, 1.0f}, 0, kNoHeight},
                                 {{11.0f, 0.0f, 1.0f}, 0, kNoHeight}}));
    module.Init();
    Place(module.mhOwnHandle, BXVector3(1.0f, 0.0f, 1.0f));
    EXPECT_EQ(module.PathAdvance(nullptr, false, false, kReach, kReach, false), Module::PATHADVANCE_SPECIAL_LINK);
    EXPECT_EQ(module.muiCurrentNode, 1u);
    EXPECT_EQ(module.mucReachedType, 3u);
    EXPECT_EQ(module.mSpecialDestination, BXVector3(5.0f, 0.0f, 1.0f));
}

// A link reached along the path answers 5 when the look-ahead passes its
// node; the landing takes its height override unless the link is of type 5.
TEST_F(PathfindingModuleTest, ALinkAlongThePathLandsAtItsHeightOverride)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    const float kLanding = 2.5f;
    const struct {
        uint32_t linkType;
        float landingY;
    } cases[] = {{3, kLanding}, {5, 0.0f}};
    for (const auto& c : cases) {
        Module& module = Agent(BXVector3(), BXVector3());
        module.SetSpline(Path(yard, {{{1.0f, 0.0f, 1.0f}, 0, kNoHeight},
                                     {{3.0f, 0.0f, 1.0f}, c.linkType, kNoHeight},
                                     {{5.0f, 0.0f, 1.0f}, 0, kLanding},
                                     {{11.0f, 0.0f, 1.0f}, 0, kNoHeight}}));
        module.Init();
        Place(module.mhOwnHandle, BXVector3(1.0f, 0.0f, 1.0f));
        EXPECT_EQ(module.PathAdvance(nullptr, false, false, kReach, kReach, false), Module::PATHADVANCE_FOLLOW);
        Place(module.mhOwnHandle, BXVector3(2.5f, 0.0f, 1.0f));
        EXPECT_EQ(module.PathAdvance(nullptr, false, false, kReach, kReach, false), Module::PATHADVANCE_SPECIAL_LINK);
        EXPECT_EQ(module.muiCurrentNode, 1u);
        EXPECT_EQ(module.mSpecialDestination, BXVector3(5.0f, c.landingY, 1.0f)) << c.linkType;
    }
}

// A cancel in this frame swallows a request (a fresh module's first-frame
// request goes through); a new request from a followed
// path queues and answers no path, keeping the old spline until the next
// one replaces it, which kills it.
TEST_F(PathfindingModuleTest, RequestsQueueCancelsSwallowAndOldSplinesAreKilled)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    // A module never cancelled takes a request on the very first frame.
    muiFrame = 0;
    Module& fresh = Agent(BXVector3(), BXVector3());
    fresh.RequestPath(BXVector3(1.0f, 0.0f, 1.0f), BXVector3(9.0f, 0.0f, 1.0f));
    EXPECT_EQ(fresh.mucPathState, Module::PATHSTATE_QUEUED);
    muiFrame = 1;

    Module& module = Agent(BXVector3(), BXVector3());
    const GameObjHandle first =
        Path(yard, {{{1.0f, 0.0f, 1.0f}, 0, kNoHeight}, {{11.0f, 0.0f, 1.0f}, 0, kNoHeight}});
    module.SetSpline(first);
    module.Init();
    ASSERT_EQ(module.mucPathState, Module::PATHSTATE_FOLLOWING);

    module.RequestPath(BXVector3(1.0f, 0.0f, 1.0f), BXVector3(9.0f, 0.0f, 1.0f));
    EXPECT_EQ(module.mucPathState, Module::PATHSTATE_QUEUED);
    EXPECT_EQ(module.PathAdvance(nullptr, false, false, kReach, kReach, false), Module::PATHADVANCE_FAILED);
    EXPECT_EQ(module.mhSpline, first);
    EXPECT_EQ(module.mRequest.mGoalPos, BXVector3(9.0f, 0.0f, 1.0f));

    module.SetSpline(Path(yard, {{{1.0f, 0.0f, 1.0f}, 0, kNoHeight}, {{9.0f, 0.0f, 1.0f}, 0, kNoHeight}}));
    EXPECT_TRUE(GLAPIGameObj::IsKilled(first, nullptr));

    module.Cancel();
    EXPECT_EQ(module.mucPathState, Module::PATHSTATE_NO_PATH);
    module.RequestPath(BXVector3(1.0f, 0.0f, 1.0f), BXVector3(5.0f, 0.0f, 1.0f));
    EXPECT_EQ(module.mucPathState, Module::PATHSTATE_NO_PATH) << "cancelled in this frame";
    ++muiFrame;
    module.RequestPath(BXVector3(1.0f, 0.0f, 1.0f), BXVector3(5.0f, 0.0f, 1.0f));
    EXPECT_EQ(module.mucPathState, Module::PATHSTATE_QUEUED);
}

// A module holding its standing lock and its link locks on grouped
// triangles leaves none behind when it goes, and kills its spline.
TEST_F(PathfindingModuleTest, ADestroyedModuleLeavesNoLockAndNoSpline)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    Module& module = Agent(BXVector3(), BXVector3());
    const GameObjHandle owner = module.mhOwnHandle;
    const GameObjHandle spline = Path(yard, {{{1.0f, 0.0f, 1.0f}, 0, kNoHeight},
                                             {{5.0f, 0.0f, 1.0f}, 3, kNoHeight},
                                             {{7.0f, 0.0f, 1.0f}, 0, kNoHeight},
                                             {{11.0f, 0.0f, 1.0f}, 0, kNoHeight}});
    module.SetSpline(spline);
    const std::vector<uint32_t> links = {TriUnder(yard, BXVector3(5.0f, 0.0f, 1.0f)),
                                         TriUnder(yard, BXVector3(7.0f, 0.0f, 1.0f))};
    EXPECT_EQ(LockedBy(yard, owner), links);
    const uint32_t standing = TriUnder(yard, BXVector3(1.0f, 0.0f, 1.0f));
    module.SetCurrentNavMeshInfo(yard, standing);
    EXPECT_EQ(LockedBy(yard, owner).size(), 3u);

    mModules.clear();
    EXPECT_TRUE(LockedBy(yard, owner).empty());
    EXPECT_TRUE(GLAPIGameObj::IsKilled(spline, nullptr));
}

// Locks the agent does not own stay: a footprint's box lock under a dying
// agent, and another agent's standing lock on a triangle it passes.
TEST_F(PathfindingModuleTest, LocksOfOthersSurviveTheAgent)
{
    const NavMeshHandle yard = AddGroupedStrip(6);
    const uint32_t boxed = TriUnder(yard, BXVector3(3.0f, 0.0f, 1.0f));
    const uint32_t shared = TriUnder(yard, BXVector3(7.0f, 0.0f, 1.0f));
    const uint32_t elsewhere = TriUnder(yard, BXVector3(11.0f, 0.0f, 1.0f));
    GOGameObj* footprint = Built("footprint");
    PCM::LockNode(footprint->GetHandle(), yard, boxed, NAVMESH_TRI_LOCK_ZONE);

    Module& first = Agent(BXVector3(), BXVector3());
    first.SetCurrentNavMeshInfo(yard, shared);
    Module& second = Agent(BXVector3(), BXVector3());
    second.SetCurrentNavMeshInfo(yard, boxed);
    EXPECT_EQ(PCM::GetNodeLockedType(yard, boxed), NAVMESH_TRI_LOCK_ZONE) << "a standing lock never replaces it";
    second.SetCurrentNavMeshInfo(yard, shared);
    second.SetCurrentNavMeshInfo(yard, elsewhere);
    EXPECT_EQ(PCM::GetNodeLockOwner(yard, shared), first.mhOwnHandle);
    EXPECT_EQ(PCM::GetNodeLockedType(yard, shared), NAVMESH_TRI_LOCK_PATH_MODULE);

    second.SetCurrentNavMeshInfo(yard, boxed);
    mModules.pop_back();
    EXPECT_EQ(PCM::GetNodeLockedType(yard, boxed), NAVMESH_TRI_LOCK_ZONE);
    EXPECT_EQ(PCM::GetNodeLockOwner(yard, boxed), footprint->GetHandle());
}

} // namespace

} // namespace PathfindingModuleTest_cpp
