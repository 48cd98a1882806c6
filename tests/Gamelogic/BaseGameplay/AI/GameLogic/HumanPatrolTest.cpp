/*
 * Drives a patroller with a HumanPatrol over small hand-built graphs, frame by frame, and checks
 * the states it enters, the anims, prop messages and actions it causes, and where it walks. The
 * tests share one order: build the graph and a prop if needed, make the patroller, hand over the
 * graph inside InPatroller, call Start, then step with Frame or Run. What happens lands as text in
 * the fixture's log, which TakeLog empties; Run turns it into a time-stamped trace and Matching
 * picks lines from it. Times in that trace follow from the anim lengths and root motion registered
 * in SetUp, so changing one of those shifts the expected lines.
 */
#include "Gamelogic/BaseGameplay/AI/GameLogic/HumanPatrol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "Gamelogic/Common/Pathfinding/PathfindingModule.h"
#include "Gamelogic/Common/Pathfinding/VelocityObstacleAvoidance.h"
#include "PatrolWorld.h"

namespace HumanPatrolTest_cpp {

namespace {

// The ids below need only be distinct; the log shows them by the names that SetUp registers, and
// the tests compare those names.
constexpr uint32_t kGraphName = 0x6A0001;
constexpr uint32_t kOtherGraphName = 0x6A0002;
constexpr uint32_t kPropName = 0x960001;
constexpr uint32_t kCustomName = 0xC05701;
constexpr uint32_t kIdle = 0xB0;
constexpr uint32_t kWalk = 0xB1;
constexpr uint32_t kFastWalk = 0xB2;
constexpr uint32_t kGraphWalk = 0xB3;
constexpr uint32_t kGenericStart = 0xB4;
constexpr uint32_t kGenericLoop = 0xB5;
constexpr uint32_t kGenericEnd = 0xB6;
constexpr uint32_t kSit = 0xB7;
constexpr uint32_t kStand = 0xB8;
constexpr uint32_t kPropCreak = 0xB9;
constexpr uint32_t kArriveNode = 0xE1;
constexpr uint32_t kArriveLink = 0xE2;
constexpr uint32_t kSelfNode = 0xE3;
constexpr uint32_t kSelfLink = 0xE4;
// At 30 frames a second this is 1800 frames, long enough for the five-node patrol to reach its
// prop node twice.
constexpr float kTraceSeconds = 60.0f;
// Frames between two positions of the trace (5 s).
constexpr int kTraceEvery = 150;

using Patrol = HumanPatrol;

// Gives the trace a readable word for a state. The table is indexed by the state's value, so its
// order must follow the enum of HumanPatrol; a state at or above STATE_COUNT, such as kNone, gives
// "none".
const char* StateName(uint32_t state)
{
    static const char* const names[] = {
        "ChangingPatrol",    "Patrolling",         "Idle",        "WaitingOnProp", "ApproachingProp",
        "CustomInteraction", "GenericInteraction", "Interacting", "Seeing",        "RegisteredToProp"};
    return state < Patrol::STATE_COUNT ? names[state] : "none";
}

class HumanPatrolTest : public PatrolWorld {
protected:
    // Registers the anims with their lengths in seconds, which the golden trace depends on. The
    // base SetUp comes first because it prepares the world these calls fill.
    void SetUp() override
    {
        PatrolWorld::SetUp();
        AddAnim(kIdle, "idle", 2.0f);
        // The vector is the anim's root motion along z over its length: 1.5 units in 1.0 s, so the
        // patroller walks about 1.5 units a second. The three walks differ so that a wrong choice
        // would also show in the pace.
        AddAnim(kWalk, "walk", 1.0f, BXVector3(0.0f, 0.0f, 1.5f));
        AddAnim(kFastWalk, "fastWalk", 1.0f, BXVector3(0.0f, 0.0f, 3.0f));
        AddAnim(kGraphWalk, "graphWalk", 1.0f, BXVector3(0.0f, 0.0f, 2.0f));
        AddAnim(kGenericStart, "genStart", 1.0f);
        AddAnim(kGenericLoop, "genLoop", 2.0f);
        AddAnim(kGenericEnd, "genEnd", 1.5f);
        AddAnim(kSit, "sit", 1.2f);
        AddAnim(kStand, "stand", 0.8f);
        AddAnim(kPropCreak, "creak", 1.0f);
        // Actions are not anims, so they get just a name for the log; the arrival test compares
        // these words.
        Named(kArriveNode, "arriveNode");
        Named(kArriveLink, "arriveLink");
        Named(kSelfNode, "selfNode");
        Named(kSelfLink, "selfLink");
    }

    void TearDown() override { PatrolWorld::TearDown(); }

    // Pairs of anim slot and anim id for MakePatroller. Slots left out keep the default of the
    // patrol's parameters.
    std::vector<std::pair<uint32_t, uint32_t>> FullAnims() const
    {
        return {{Patrol::ANIM_IDLE, kIdle},
                {Patrol::ANIM_WALK, kWalk},
                {Patrol::ANIM_GENERIC_START, kGenericStart},
                {Patrol::ANIM_GENERIC_LOOP, kGenericLoop},
                {Patrol::ANIM_GENERIC_END, kGenericEnd}};
    }

    // Start node, prop node (generic, at most once), custom node (two
    // steps, two loops), a plain node, and a far node reached by teleport;
    // the prop node links back to the start node as well.
    GOGraph* FiveNodeGraph()
    {
        // The sit step also places and faces the patroller on the node, which is why the trace
        // shows "move main sit" at exactly (8.0, 8.0) on entry. The stand step relies on the
        // defaults: one repeat, no placing.
        AddCustom(kCustomName, {Step{kSit, 1, 0.0f, kNone, true, true, false}, Step{kStand}});
        Node start{BXVector3(0.0f, 0.0f, 0.0f)};
        start.start = true;
        Node prop{BXVector3(8.0f, 0.0f, 0.0f)};
        prop.probability = 1.0f;
        prop.prop = kPropName;
        // With one interaction allowed, the second visit walks straight past the prop: the trace
        // has no prop line after 11.3 s.
        prop.maxInteractions = 1;
        prop.loops = 1;
        prop.type = PatrolGraphHelper::kInteractionGeneric;
        Node custom{BXVector3(8.0f, 0.0f, 8.0f)};
        custom.probability = 1.0f;
        custom.custom = kCustomName;
        // Two loops over two steps give sit, stand, sit, stand: 2 * (1.2 + 0.8) = 4.0 s, from 16.2
        // to 20.2 in the trace.
        custom.loops = 2;
        custom.type = PatrolGraphHelper::kInteractionCustom;
        Node plain{BXVector3(0.0f, 0.0f, 8.0f)};
        Node far{BXVector3(-20.0f, 0.0f, 8.0f)};
        // The third argument asks for a parameter block. Without it MakeGraph leaves the link's
        // parameters null and the teleport flag set below would be lost.
        Link teleport{3, 4, true};
        teleport.teleport = true;
        // Numbers in the links are indices into this node list, so reordering the nodes means
        // renumbering the links and the tests that read graph->nodes[1] and nodes[2].
        return MakeGraph(kGraphName, {start, prop, custom, plain, far},
                         {Link{0, 1}, Link{1, 0}, Link{1, 2}, Link{2, 3}, teleport, Link{4, 0}});
    }

    // One decimal keeps the trace stable against small float differences.
    static std::string Fixed(float value)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%.1f", static_cast<double>(value));
        // A tiny negative value such as -0.04 prints as "-0.0"; it is folded into "0.0" so that
        // the sign of a rounding error cannot fail a comparison.
        return std::string(text) == "-0.0" ? "0.0" : text;
    }

    // Position on the ground plane, x and z; the height is left out because the graphs lie at y =
    // 0.
    std::string Where() { return "(" + Fixed(PosOf(mpPatroller).x) + ", " + Fixed(PosOf(mpPatroller).z) + ")"; }

    // The trailing space matters: Matching cuts a line after its first space to drop the time.
    std::string Stamp() { return Fixed(mfClock) + " "; }

    // Runs the seconds; the trace takes each state change with the position,
    // and the main-layer anims and prop messages.
    std::vector<std::string> Run(float seconds)
    {
        std::vector<std::string> trace;
        // No real state equals kNone, so the state after the first frame is recorded too.
        uint32_t last = Patrol::kNone;
        // Rounded rather than truncated, since the division can land just below a whole number and
        // would then lose a frame.
        const int frames = static_cast<int>(std::lround(seconds / kStep));
        for (int frame = 0; frame < frames; ++frame) {
            // Within one frame the trace takes the log lines first, then the position, then the
            // state change. The golden lines depend on this order, as in "4.9 prop ready" before
            // "4.9 WaitingOnProp".
            Frame();
            for (const std::string& line : TakeLog())
                if (line.find("main") != std::string::npos || line.find("prop") != std::string::npos)
                    trace.push_back(Stamp() + line);
            // Counted from frame + 1, so the first position comes after 150 full frames, at 5.0 s,
            // and not at the start.
            if ((frame + 1) % kTraceEvery == 0)
                trace.push_back(Stamp() + "at " + Where());
            // Compared once a frame, after the step: a state entered and left within the same
            // frame leaves no line.
            if (State() != last) {
                last = State();
                trace.push_back(Stamp() + StateName(last) + " " + Where());
            }
        }
        return trace;
    }

    GOGameObj* mpProp = nullptr;

    // Picks the lines containing part and strips their first word, which is the time stamp in a
    // trace from Run. On raw log lines it strips the verb instead, so "play main stand" becomes
    // "main stand". The search is case-sensitive: "prop" finds "prop end" but not the state
    // "WaitingOnProp".
    static std::vector<std::string> Matching(const std::vector<std::string>& trace, const std::string& part)
    {
        std::vector<std::string> out;
        // Cutting at find + 1 also copes with a line without a space: npos + 1 wraps to 0 and the
        // line stays whole.
        for (const std::string& line : trace)
            if (line.find(part) != std::string::npos)
                out.push_back(line.substr(line.find(' ') + 1));
        return out;
    }
};

// Pins the whole behaviour of the patrol at once: order of nodes, anim timing, prop handshake,
// custom steps and teleport.
TEST_F(HumanPatrolTest, FiveNodeGraphTraceOverSixtySeconds)
{
    GOGraph* graph = FiveNodeGraph();
    mpProp = MakeProp(kPropName, BXVector3(9.0f, 0.0f, 0.0f), 1);
    VelocityObstacleAvoidance agent;
    // Starts slightly off the start node, so the trace begins with a short walk to it. There is no
    // path module, only the avoidance agent, which has to outlive the run.
    MakePatroller(BXVector3(0.5f, 0.0f, -1.0f), true, FullAnims(), nullptr, &agent);
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    const std::vector<std::string> trace = Run(kTraceSeconds);
    // Start -> prop node (the prop accepts; generic cycle of 6 s: start,
    // loop, the end anim timed to finish at 6 s) -> custom node (sit, stand,
    // sit, stand, placed on the node) -> plain node -> teleport to the far
    // node -> start -> prop node again (its one interaction used) -> custom
    // node again -> plain node -> teleport.
    const std::vector<std::string> golden = {"0.0 play main walk",
                                             "0.0 Patrolling (0.5, -0.9)",
                                             "4.9 prop ready",
                                             "4.9 WaitingOnProp (7.1, 0.0)",
                                             "5.0 ApproachingProp (7.2, 0.0)",
                                             "5.0 at (7.2, 0.0)",
                                             "5.2 play main idle",
                                             "5.3 play main genStart",
                                             "5.3 GenericInteraction (7.5, 0.0)",
                                             "6.2 end main genStart",
                                             "6.2 chain main genLoop",
                                             "9.8 play main genEnd",
                                             "10.0 at (7.5, 0.0)",
                                             "11.3 end main genEnd",
                                             "11.3 play main walk",
                                             "11.3 prop end",
                                             "11.3 Patrolling (7.6, 0.0)",
                                             "15.0 at (8.0, 5.3)",
                                             "16.2 move main sit",
                                             "16.2 CustomInteraction (8.0, 8.0)",
                                             "17.4 end main sit",
                                             "17.4 play main stand",
                                             "18.2 end main stand",
                                             "18.2 play main sit",
                                             "19.4 end main sit",
                                             "19.4 play main stand",
                                             "20.0 at (8.0, 8.0)",
                                             "20.2 end main stand",
                                             "20.2 play main walk",
                                             "20.2 Patrolling (8.0, 8.1)",
                                             "25.0 at (1.1, 8.1)",
                                             "25.2 play main idle",
                                             "25.2 play main walk",
                                             "30.0 at (-14.4, 5.1)",
                                             "35.0 at (-7.3, 2.6)",
                                             "40.0 at (-0.2, 0.2)",
                                             "45.0 at (7.3, 0.0)",
                                             "49.9 move main sit",
                                             "49.9 CustomInteraction (8.0, 8.0)",
                                             "50.0 at (8.0, 8.0)",
                                             "51.0 end main sit",
                                             "51.0 play main stand",
                                             "51.8 end main stand",
                                             "51.8 play main sit",
                                             "53.0 end main sit",
                                             "53.0 play main stand",
                                             "53.8 end main stand",
                                             "53.9 play main walk",
                                             "53.9 Patrolling (8.0, 8.1)",
                                             "55.0 at (6.5, 8.5)",
                                             "58.8 play main idle",
                                             "58.8 play main walk",
                                             "60.0 at (-19.5, 6.9)"};
    // The whole list is compared, so an extra, missing or reordered line fails as much as a wrong
    // time does.
    EXPECT_EQ(trace, golden);
    EXPECT_EQ(Patrol().GetInteractionCount(graph->nodes[1].nameCrc), 1u);
    // The custom node keeps the default of -1 for its maximum, so both visits in the sixty seconds
    // count.
    EXPECT_EQ(Patrol().GetInteractionCount(graph->nodes[2].nameCrc), 2u);
    // The count rose with "prop ready" and fell again with "prop end", leaving the prop free for
    // others.
    EXPECT_EQ(As<PatrolInteractionObj>(mpProp)->muiInteractionCount, 0u);
    // Nothing of the patroller's own anims ran on the second layer (no
    // second-layer anims given).
    EXPECT_TRUE(Matching(trace, "second").empty());
}

TEST_F(HumanPatrolTest, WithoutAnAnimTreeTheWalkIsTwoAndAHalfAndPlaysNothing)
{
    // The target is 20 units away so that the patroller is still on its way when the speed is
    // read.
    Node start{BXVector3(0.0f, 0.0f, 0.0f)};
    start.start = true;
    GOGraph* graph = MakeGraph(kGraphName, {start, Node{BXVector3(0.0f, 0.0f, 20.0f)}}, {Link{0, 1}, Link{1, 0}});
    MakePatroller(BXVector3(0.0f, 0.0f, 0.0f), false, FullAnims());
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    // Two seconds at 2.5 units a second make about 5 units, so the bound of 3 below leaves room
    // for getting under way.
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    EXPECT_EQ(State(), Patrol::STATE_PATROLLING);
    EXPECT_FLOAT_EQ(std::sqrt(VelocityOf(mpPatroller).SquaredLength()), Patrol::kfNoTreeSpeed);
    EXPECT_GT(PosOf(mpPatroller).z, 3.0f);
    // The anims are passed in, yet without a tree none may be played.
    for (const std::string& line : TakeLog())
        EXPECT_EQ(line.find("play"), std::string::npos) << line;
}

// With a path module the patrol walks its graph along served paths, the
// module keeping the lock of the triangle under the patroller.
TEST_F(HumanPatrolTest, WithAPathModuleThePatrolWalksServedPaths)
{
    constexpr float kCell = 2.0f;
    const NavMeshHandle yard = AddMesh(0x00030001, romwriter::NavGridFaces(10, 1, kCell, 0.0f));
    Node start{BXVector3(1.0f, 0.0f, 1.0f)};
    start.start = true;
    const BXVector3 far(17.0f, 0.0f, 1.0f);
    GOGraph* graph = MakeGraph(kGraphName, {start, Node{far}}, {Link{0, 1}, Link{1, 0}});
    // The fixture owns the module, so it outlives the test body and the patroller can keep its
    // pointer until TearDown.
    mModules.push_back(std::make_unique<Module>());
    PathfindingModule& path = *mModules.back();
    MakePatroller(start.position, false, FullAnims(), &path);
    // Set after MakePatroller because the handle does not exist before. The module needs it before
    // the first frame steps the patroller.
    path.mhOwnHandle = mpPatroller->GetHandle();
    EXPECT_EQ(Patrol().mNavigation.mpPathfinding, &path);
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();

    // The turning point is caught by taking the maximum over the frames, as the final position is
    // already on the way back.
    float farthest = 0.0f;
    // Ten seconds at the treeless 2.5 units a second cover about 25 units: 16 out to the far node
    // and some 9 back.
    for (int frame = 0; frame < 300; ++frame) {
        Frame();
        farthest = std::max(farthest, PosOf(mpPatroller).x);
    }
    EXPECT_EQ(State(), Patrol::STATE_PATROLLING);
    EXPECT_EQ(path.mucPathState, PathfindingModule::PATHSTATE_FOLLOWING);
    // The module must know both the mesh and the triangle; the triangle is compared with a fresh
    // lookup at the patroller's position, so a lock that lags behind the walk fails here.
    EXPECT_EQ(path.mCurrentNavMesh, yard);
    EXPECT_EQ(path.muiCurrentTri,
              PM::FindNavMeshTriIdxFromPoint(yard, PosOf(mpPatroller), PM::kNoTriangle, 2.0f, 2.0f, nullptr, nullptr));
    // Out to the far node, within the path's arrive radius, and back.
    EXPECT_GT(farthest, far.x - path.mfArriveRadius);
    // The patroller turns once inside the arrive radius, so it stays short of the node itself.
    EXPECT_LT(farthest, far.x);
    EXPECT_LT(PosOf(mpPatroller).x, farthest);
}

// Walks the same link three times with fewer anims given in turn, so that the next source in the
// order has to step in.
TEST_F(HumanPatrolTest, WalkAnimIsTheLinksElseTheGraphsElseTheDefault)
{
    struct Case {
        uint32_t linkWalk;
        uint32_t graphWalk;
        uint32_t expected;
    };
    for (const Case c :
         {Case{kFastWalk, kGraphWalk, kFastWalk}, Case{kNone, kGraphWalk, kGraphWalk}, Case{kNone, kNone, kWalk}}) {
        Node start{BXVector3(0.0f, 0.0f, 0.0f)};
        start.start = true;
        // The link gets a block in the third case too, where it names no walk anim: an empty list
        // must fall through just like an absent override.
        Link out{0, 1, true};
        out.walkAnim = c.linkWalk;
        // The graphs of earlier cases stay registered in the same world, so each case needs its
        // own name; the expected anim differs per case and serves as the offset.
        const uint32_t name = kGraphName + c.expected;
        GOGraph* graph = MakeGraph(name, {start, Node{BXVector3(0.0f, 0.0f, 20.0f)}}, {out, Link{1, 0}});
        // The block has to be in place before SetPatrolGraph hands the graph to the patrol.
        if (c.graphWalk != kNone)
            GiveDefaultWalk(graph, c.graphWalk);
        MakePatroller(BXVector3(0.0f, 0.0f, 0.0f), true, FullAnims());
        InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
        Start();
        // Arrival at the start node, then the walk along the link.
        for (int frame = 0; frame < 5; ++frame)
            Frame();
        EXPECT_EQ(Patrol().mNavigation.mauiAnims[NavigationHelper::ANIM_WALK], c.expected)
            << NavigationWorld::Name(c.expected);
        EXPECT_TRUE(Patrol().mNavigation.mbAnimsEnabled);
        // Empties the log so that one case's lines do not pile up into the next.
        TakeLog();
    }
}

TEST_F(HumanPatrolTest, ANodeOfAtMostOneInteractionGivesOneUntilTheGraphChanges)
{
    GOGraph* graph = FiveNodeGraph();
    mpProp = MakeProp(kPropName, BXVector3(9.0f, 0.0f, 0.0f), 1);
    VelocityObstacleAvoidance agent;
    MakePatroller(BXVector3(0.5f, 0.0f, -1.0f), true, FullAnims(), nullptr, &agent);
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    const std::vector<std::string> trace = Run(kTraceSeconds);
    // The two lines are the play and the end of genStart within a single cycle; a second cycle
    // would make four.
    EXPECT_EQ(Matching(trace, "genStart").size(), 2u) << "start played, then chained once";
    EXPECT_EQ(Patrol().GetInteractionCount(graph->nodes[1].nameCrc), 1u);

    Node start{BXVector3(0.0f, 0.0f, 0.0f)};
    start.start = true;
    GOGraph* other = MakeGraph(kOtherGraphName, {start}, {});
    InPatroller([&] { Patrol().SetPatrolGraph(other->GetHandle()); });
    // Checked before the next frame: handing over another graph clears the counts at once.
    EXPECT_EQ(Patrol().GetInteractionCount(graph->nodes[1].nameCrc), 0u);
    Frame();
    EXPECT_EQ(State(), Patrol::STATE_PATROLLING);
    EXPECT_EQ(Patrol().mGraph.mhGraph, other->GetHandle());
    // The new graph has one node and no links, so the patrol must take its start node and stay in
    // Patrolling without a next node to go to.
    EXPECT_EQ(Patrol().mGraph.mpCurrentNode, &other->nodes[0]);
}

// The graph is a one-way ring of three nodes, so the next node is known at every arrival.
TEST_F(HumanPatrolTest, AFocusPointWithoutDurationIsDroppedAtTheNextNode)
{
    Node start{BXVector3(0.0f, 0.0f, 0.0f)};
    start.start = true;
    GOGraph* graph =
        MakeGraph(kGraphName, {start, Node{BXVector3(0.0f, 0.0f, 6.0f)}, Node{BXVector3(6.0f, 0.0f, 6.0f)}},
                  {Link{0, 1}, Link{1, 2}, Link{2, 0}});
    MakePatroller(BXVector3(0.0f, 0.0f, 0.0f), false, {});
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    // The patroller stands on the start node, so one frame is enough to arrive there and choose
    // node 1.
    Frame();
    ASSERT_EQ(Patrol().mGraph.mpCurrentNode, &graph->nodes[1]);
    const BXVector3 focus(-5.0f, 0.0f, 3.0f);
    Patrol().SetFocusPoint(&focus, 0.0f);
    // On the way to the next node the patroller looks at the point...
    int frames = 0;
    // Six units at 2.5 a second take about 72 frames; the limit of 600 merely stops an endless
    // loop, and the assertion after it then reports the node not reached.
    while (Patrol().mGraph.mpCurrentNode == &graph->nodes[1] && frames++ < 600) {
        ASSERT_EQ(Patrol().mNavigation.mucLookMode, NavigationHelper::LOOK_POINT);
        ASSERT_FLOAT_EQ(Patrol().mNavigation.mLookAtPoint.x, focus.x);
        Frame();
    }
    // ...and once the node after it is chosen, the focus is gone.
    ASSERT_EQ(Patrol().mGraph.mpCurrentNode, &graph->nodes[2]);
    // An infinite x marks that no focus point is set.
    EXPECT_TRUE(std::isinf(Patrol().mFocusPoint.x));
    EXPECT_EQ(Patrol().mNavigation.mucLookMode, NavigationHelper::LOOK_DESIRED);
}

// The listener writes "list" lines for actions sent through the graph's lists, the patroller
// writes "self" lines for those sent to itself; their order in the shared log is what is tested.
TEST_F(HumanPatrolTest, ArrivalFiresTheNodesListsBeforeTheLinks)
{
    Node start{BXVector3(0.0f, 0.0f, 0.0f)};
    start.start = true;
    Node target{BXVector3(0.0f, 0.0f, 4.0f)};
    target.arriveActions = {kArriveNode};
    target.selfArrive = {Action{kSelfNode, 0}};
    Link in{0, 1, true};
    in.arriveActions = {kArriveLink};
    in.selfArrive = {Action{kSelfLink, 0}};
    GOGraph* graph = MakeGraph(kGraphName, {start, target}, {in, Link{1, 0}});
    MakePatroller(BXVector3(0.0f, 0.0f, 0.0f), false, {});
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    std::vector<std::string> fired;
    // Three seconds: the 4 units to the target take about 1.6 s.
    for (int frame = 0; frame < 90; ++frame) {
        Frame();
        // rfind with position 0 is a prefix test, so a name that contains "list" or "self" further
        // on does not count.
        for (const std::string& line : TakeLog())
            if (line.rfind("list", 0) == 0 || line.rfind("self", 0) == 0)
                fired.push_back(line);
    }
    const std::vector<std::string> once = {"list arriveNode", "self selfNode", "list arriveLink", "self selfLink"};
    ASSERT_GE(fired.size(), once.size());
    // Just the first arrival is compared; the graph leads back and forth, so later ones could add
    // more lines.
    EXPECT_EQ(std::vector<std::string>(fired.begin(), fired.begin() + 4), once);
}

TEST_F(HumanPatrolTest, TheWaitForThePropEndsBeforeItsRefusalArrives)
{
    Node start{BXVector3(0.0f, 0.0f, 0.0f)};
    start.start = true;
    Node prop{BXVector3(0.0f, 0.0f, 4.0f)};
    prop.probability = 1.0f;
    prop.prop = kPropName;
    prop.loops = 1;
    prop.type = PatrolGraphHelper::kInteractionGeneric;
    GOGraph* graph = MakeGraph(kGraphName, {start, prop}, {Link{0, 1}, Link{1, 0}});
    // A limit of 0 users makes the prop refuse the request.
    mpProp = MakeProp(kPropName, BXVector3(0.0f, 0.0f, 5.0f), 0);
    VelocityObstacleAvoidance agent;
    MakePatroller(BXVector3(0.0f, 0.0f, 0.0f), true, FullAnims(), nullptr, &agent);
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    const std::vector<std::string> trace = Run(12.0f);
    // The refusal reaches a patroller not yet waiting; the wait ends by its
    // own answer, the cycle runs, and the prop hears of an end it never
    // counted (it stays at 0).
    EXPECT_EQ(Matching(trace, "prop"), (std::vector<std::string>{"prop refused", "prop end"}));
    // The play and the end of genEnd: one full cycle ran in spite of the refusal.
    EXPECT_EQ(Matching(trace, "genEnd").size(), 2u);
    EXPECT_EQ(As<PatrolInteractionObj>(mpProp)->muiInteractionCount, 0u);
}

TEST_F(HumanPatrolTest, ActionsStopAndAdvanceACustomInteraction)
{
    // A repeat of -1 never runs out, and neither do the node's -1 loops, so the interaction can
    // change only through the actions sent below.
    AddCustom(kCustomName, {Step{kSit, -1}, Step{kStand, -1}});
    Node start{BXVector3(0.0f, 0.0f, 0.0f)};
    start.start = true;
    start.probability = 1.0f;
    start.custom = kCustomName;
    start.loops = -1;
    start.type = PatrolGraphHelper::kInteractionCustom;
    GOGraph* graph = MakeGraph(kGraphName, {start, Node{BXVector3(0.0f, 0.0f, 10.0f)}}, {Link{0, 1}, Link{1, 0}});
    MakePatroller(BXVector3(0.0f, 0.0f, 0.0f), true, FullAnims());
    InPatroller([&] { Patrol().SetPatrolGraph(graph->GetHandle()); });
    Start();
    for (int frame = 0; frame < 5; ++frame)
        Frame();
    ASSERT_EQ(State(), Patrol::STATE_CUSTOM_INTERACTION);
    // Sends an action the way a list would. The record is 16 bytes: its size, the action id, 1,
    // and the argument word. Context and record live on this stack, so they are valid just for the
    // duration of Send.
    auto act = [&](uint32_t id, uint32_t argument) {
        const uint32_t record[4] = {16, id, 1, argument};
        ActionContext context(mpPatroller->GetHandle(), 0);
        context.mpAction = reinterpret_cast<const BaseArgs*>(record);
        Send(mpPatroller, BaseLogic::kMsgDoAction, &context);
    };
    // Endless repeats: only the advance action moves the sequence on.
    Run(3.0f);
    // Three seconds are more than two sits of 1.2 s, yet the step has not moved.
    EXPECT_EQ(Patrol().muiStep, 0u);
    // Argument 0 advances at once: the step and the new anim are checked without a frame in
    // between.
    act(Patrol::kActionAdvanceStep, 0);
    EXPECT_EQ(Patrol().muiStep, 1u);
    // Run has already emptied the log, so this one line comes from the action.
    EXPECT_EQ(Matching(TakeLog(), "stand").size(), 1u);
    // Argument 1 waits for the current anim: the stand ends after 0.8 s, within the second run
    // here, and the step wraps from 1 to 0, which counts one loop.
    act(Patrol::kActionAdvanceStep, 1);
    Run(1.0f);
    EXPECT_EQ(Patrol().muiStep, 0u) << "advanced after the stand ended";
    EXPECT_EQ(Patrol().muiLoopsDone, 1u);
    // Stop after the current anim: the sit ends, then the patrol walks on.
    act(Patrol::kActionStopInteraction, 1);
    Run(1.5f);
    EXPECT_EQ(State(), Patrol::STATE_PATROLLING);
}

} // namespace

} // namespace HumanPatrolTest_cpp
