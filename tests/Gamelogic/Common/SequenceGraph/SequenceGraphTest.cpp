/*
 * Builds small parameter graphs in memory, serves them to a SequenceGraph object through replaced
 * resource functions, and checks how nodes start, wait, finish and restart from frame to frame. A
 * test first adds nodes and links to the builder; Play() then lays them out, writes the arguments
 * and constructs the object, so later additions would not be seen. The replaced functions reach
 * the graph through the global gpGraph, set in SetUp() and cleared in TearDown(). From then on
 * messages, actions and Frame() calls drive the object.
 */
#include <gtest/gtest.h>

#include <vector>

#include "../Util/UtilityObjFixture.h"
#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Resources/ParamGraphNode.h"
#include "Gamelogic/Common/Base/ActionContext.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraph.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphActionNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphBaseNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphTimerNode.h"
#include "Gamelogic/Common/SequenceGraph/SequenceGraphWaitingNode.h"

namespace SequenceGraphTest_cpp {

namespace {

constexpr uint32_t kGraphName = 0x6A6A;
// A type that no node class answers to, so the graph leaves the node's place null.
constexpr uint32_t kUnknownType = 0x1234;

// A node's argument record: header, then three words (empty action lists
// and, for a timer, its duration in the first).
struct NodeArgs {
    // Has to come first: the graph node is given the address of the header, and the words are
    // found behind it.
    BaseArgs header;
    uint32_t words[3];
};

struct GraphArgs {
    BaseArgs header;
    uint32_t graphName;
    // A node id such as 100, not an index. FakeFindNode() does the translation, from 100 to index
    // 0.
    uint32_t startNode;
};

struct TriggerAction {
    BaseArgs header;
    uint32_t nodeId;
};

// A graph of nodes with ids 100, 101, ... and links given as (from, to),
// laid out as the parameter-graph resource lays them: each node's edges
// one after the other.
class GraphBuilder {
public:
    void Node(uint32_t type, float duration = 0.0f)
    {
        NodeArgs args{{sizeof(NodeArgs), type, 1}, {0, 0, 0}};
        // Copies the bits of the float into the integer word, as the record holds a raw float
        // there; an assignment would convert 1.0 to the integer 1.
        std::memcpy(&args.words[0], &duration, sizeof(duration));
        if (type == SequenceGraphActionNode::kTypeId)
            args.words[0] = 0;
        mArgs.push_back(args);
    }
    // Takes indices, not ids: Link(0, 1) joins the nodes with ids 100 and 101. The order of the
    // calls is kept among the edges of one node.
    void Link(uint32_t from, uint32_t to) { mLinks.push_back({from, to}); }
    // An edge whose target lies outside the nodes (the resource gives null).
    void BadLink(uint32_t from) { mLinks.push_back({from, kOutside}); }
    // The node claims more edges than the graph holds from its first on.
    void OverlongEdgeCount(uint32_t node) { mOverlong.push_back(node); }

    void Build()
    {
        // Sized in full before any edge is made, because the edges store addresses of nodes.
        // Starting afresh also lets one test call Play() several times.
        mNodes.assign(mArgs.size(), {});
        mEdges.clear();
        mEdges.reserve(mLinks.size());
        std::vector<uint32_t> first(mArgs.size(), 0), count(mArgs.size(), 0);
        for (uint32_t i = 0; i < mArgs.size(); ++i) {
            first[i] = static_cast<uint32_t>(mEdges.size());
            // Collects the edges of node i in one run, since a node stores only its first edge and
            // a count. The links (0,1), (0,2), (1,3), (2,3) give first = 0, 2, 3, 4 and count = 2,
            // 1, 1, 0.
            for (const auto& [from, to] : mLinks)
                if (from == i) {
                    mEdges.push_back({nullptr, &mNodes[from], to == kOutside ? nullptr : &mNodes[to], nullptr});
                    ++count[i];
                }
        }
        for (uint32_t i = 0; i < mArgs.size(); ++i) {
            // Edge addresses are taken only now that all edges are in place. A node without edges
            // gets null; its first index may be one past the end, as for node 3 in a graph of four
            // edges.
            ParamGraphEdge* edges = count[i] != 0 ? &mEdges[first[i]] : nullptr;
            mNodes[i] = {100 + i, &mArgs[i].header, count[i], edges, 0, nullptr};
        }
        // Only the count is falsified, after the layout is done. The edge pointer and the real
        // edges stay as they are.
        for (uint32_t node : mOverlong)
            mNodes[node].muiEdgeCount = kOverlongCount;
    }

    std::vector<ParamGraphNode> mNodes;
    std::vector<ParamGraphEdge> mEdges;

private:
    static constexpr uint32_t kOutside = 1000;
    static constexpr uint32_t kOverlongCount = 50;
    std::vector<NodeArgs> mArgs;
    std::vector<std::pair<uint32_t, uint32_t>> mLinks;
    std::vector<uint32_t> mOverlong;
};

// The Resource family's graph slots over the one graph a test built.
constexpr uint32_t kGraphHandle = 0x31;
// A global, because the API table holds plain function pointers that cannot carry a test object
// with them.
const GraphBuilder* gpGraph = nullptr;

bool IsGraph(ResourceHandle handle)
{
    return handle == kGraphHandle && gpGraph != nullptr;
}

// Both the type and the name must match. Any other name yields kNoResourceHandle, which is how a
// test asks for a graph that does not exist.
ResourceHandle FakeFind(CMResourceTypes_e type, uint32_t crc)
{
    return type == CM_RESOURCE_PARAM_GRAPH && crc == kGraphName ? kGraphHandle : kNoResourceHandle;
}

// Turns a node id into its index, or kNone for an unknown id. A foreign handle ends the loop
// before gpGraph is touched.
uint32_t FakeFindNode(ResourceHandle handle, uint32_t crc)
{
    for (uint32_t i = 0; IsGraph(handle) && i < gpGraph->mNodes.size(); ++i)
        if (gpGraph->mNodes[i].muiNameCRC == crc)
            return i;
    return SequenceGraph::kNone;
}

const void* FakeNodes(ResourceHandle handle)
{
    // An empty vector may return a non-null data(), so the empty case is turned into null
    // explicitly.
    return IsGraph(handle) && !gpGraph->mNodes.empty() ? gpGraph->mNodes.data() : nullptr;
}

uint32_t FakeNodeCount(ResourceHandle handle)
{
    return IsGraph(handle) ? static_cast<uint32_t>(gpGraph->mNodes.size()) : 0;
}

const void* FakeLinks(ResourceHandle handle)
{
    return IsGraph(handle) && !gpGraph->mEdges.empty() ? gpGraph->mEdges.data() : nullptr;
}

uint32_t FakeLinkCount(ResourceHandle handle)
{
    return IsGraph(handle) ? static_cast<uint32_t>(gpGraph->mEdges.size()) : 0;
}

class SequenceGraphTest : public UtilityObjFixture {
protected:
    void SetUp() override
    {
        UtilityObjFixture::SetUp();
        mTable.FindResourceFromCRC = &FakeFind;
        mTable.ParamGraphFindNodeIndexFromCRC = &FakeFindNode;
        mTable.ParamGraphGetNodes = &FakeNodes;
        mTable.ParamGraphGetNodeCount = &FakeNodeCount;
        mTable.ParamGraphGetLinks = &FakeLinks;
        mTable.ParamGraphGetLinkCount = &FakeLinkCount;
        // The table pointer is global to the process, so the old value is kept and put back in
        // TearDown(), before the base fixture cleans up.
        mpSavedAPI = gpAPIResource;
        gpAPIResource = &mTable;
        gpGraph = &mBuilder;
    }

    void TearDown() override
    {
        gpGraph = nullptr;
        gpAPIResource = mpSavedAPI;
        UtilityObjFixture::TearDown();
    }

    // The order matters: the graph must be laid out and the parameter block created before
    // Constructor() and Init() run, since both graph and arguments have to be there when the
    // object builds its nodes. With bad arguments the returned object is already killed.
    GOGameObj* Play(uint32_t startNode = 100, uint32_t graphName = kGraphName)
    {
        mBuilder.Build();
        mArgs = {{sizeof(GraphArgs), 0x5E9, 1}, graphName, startNode};
        GOGameObj* object = Object("SequenceGraph");
        gpParamBlockMgrPtr->Create(&mArgs.header, Instance(object)->mpParamBlock);
        Instance(object)->Constructor();
        Instance(object)->Init();
        return object;
    }

    static SequenceGraph* Graph(GOGameObj* object) { return As<SequenceGraph>(object); }
    static uint8_t RunState(GOGameObj* object, uint32_t index) { return Graph(object)->GetNode(index)->GetRunState(); }

    // Sends the action the way the game does, inside an ActionContext. The node id has a meaning
    // only for kActionTriggerNode; the activate and deactivate calls leave it at 0.
    static void Action(GOGameObj* object, uint32_t type, uint32_t nodeId = 0)
    {
        TriggerAction action{{sizeof(TriggerAction), type, 1}, nodeId};
        ActionContext context(0x80000001, 0);
        context.mpAction = &action.header;
        Send(object, BaseLogic::kMsgDoAction, &context);
    }

    GraphBuilder mBuilder;
    // Zeroed, so every slot that SetUp() does not fill is a null function pointer. A test that
    // makes the graph use a further resource function must supply it.
    APIResource mTable = {};
    APIResource* mpSavedAPI = nullptr;
    GraphArgs mArgs{};
};

TEST_F(SequenceGraphTest, OneActionNodeFinishesInTheFirstUpdateAndTheGraphInTheNext)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    GOGameObj* object = Play();
    EXPECT_TRUE(object->groupMask & SequenceGraph::kGroupMaskBit);
    EXPECT_EQ(Send(object, SequenceGraph::kMsgActivate, nullptr), 1u);
    Frame(object, 0.25f);
    EXPECT_EQ(CurrentState(object), SequenceGraph::kStateActive);
    EXPECT_EQ(RunState(object, 0), SequenceGraphBaseNode::kFinished);
    // Two frames: in the first the graph finds nothing running and asks for the finished state,
    // and the change takes effect at the transition of the second.
    Frame(object, 0.25f);
    Frame(object, 0.25f);
    EXPECT_EQ(CurrentState(object), SequenceGraph::kStateFinished);
}

TEST_F(SequenceGraphTest, AJoinWaitsForBothAndATimerFinishesAfterItsDuration)
{
    // 0 -> 1 (timer 1.0 s), 0 -> 2 (action), 1 -> 3, 2 -> 3
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphTimerNode::kTypeId, 1.0f);
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphWaitingNode::kTypeId);
    mBuilder.Link(0, 1);
    mBuilder.Link(0, 2);
    mBuilder.Link(1, 3);
    mBuilder.Link(2, 3);
    GOGameObj* object = Play();
    // The wait count is the number of incoming links, here from nodes 1 and 2.
    EXPECT_EQ(Graph(object)->GetNode(3)->GetWaitCount(), 2);
    Send(object, SequenceGraph::kMsgActivate, nullptr);
    Frame(object, 0.25f); // the start node finishes, 1 and 2 start
    Frame(object, 0.25f); // 2 finishes; the timer counts its first step
    EXPECT_EQ(RunState(object, 3), SequenceGraphBaseNode::kNotRun);
    // Three more steps bring the timer to 4 * 0.25 = 1.0. The join has had one of its two arrivals
    // since node 2 finished, so it must still be waiting.
    for (int update = 2; update <= 4; ++update)
        Frame(object, 0.25f);
    EXPECT_EQ(RunState(object, 3), SequenceGraphBaseNode::kNotRun); // 1.0 is not above 1.0
    // The fifth step makes 1.25, which is above the duration, so the timer finishes and the join
    // gets its second arrival.
    Frame(object, 0.25f);
    Frame(object, 0.25f);
    EXPECT_EQ(RunState(object, 3), SequenceGraphBaseNode::kRunning);
    // A waiting node does not finish by itself; it runs until it is triggered by its id, 103 for
    // index 3.
    Action(object, SequenceGraph::kActionTriggerNode, 103);
    Frame(object, 0.25f); // the waiting node finishes
    Frame(object, 0.25f); // nothing runs: finished from the next transition
    Frame(object, 0.25f);
    EXPECT_EQ(CurrentState(object), SequenceGraph::kStateFinished);
}

TEST_F(SequenceGraphTest, ALinkToTheStartRestartsTheGraph)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    // The links 0 -> 1 -> 0 form the loop. Node 2 is a side branch, there to show that the reset
    // covers nodes outside the loop as well.
    mBuilder.Link(0, 1);
    mBuilder.Link(0, 2);
    mBuilder.Link(1, 0);
    GOGameObj* object = Play();
    Send(object, SequenceGraph::kMsgActivate, nullptr);
    Frame(object, 0.1f);
    Frame(object, 0.1f); // 2 then 1 run; 1 links back to the start
    // Outside the engine's logic phase the reset's deactivation of the own
    // object acts at once and leaves state 0; the restart asks for it again.
    EXPECT_EQ(CurrentState(object), BaseObject::kNoState);
    EXPECT_EQ(Instance(object)->GetLogic()->GetNextState(0), SequenceGraph::kStateActive);
    EXPECT_TRUE(object->IsActive());
    EXPECT_EQ(RunState(object, 1), SequenceGraphBaseNode::kNotRun);
    EXPECT_EQ(RunState(object, 0), SequenceGraphBaseNode::kNotRun);
    // The start is entered again at the forced transition, before the update.
    Frame(object, 0.1f);
    EXPECT_EQ(RunState(object, 0), SequenceGraphBaseNode::kFinished);
    // The start has finished again and has put both its targets, 1 and 2, on the active list; they
    // run in the next frame.
    EXPECT_EQ(Graph(object)->GetActiveCount(), 2u);
}

TEST_F(SequenceGraphTest, ATriggerBeforeTheStartKeepsTheNodeFromStarting)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphWaitingNode::kTypeId);
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Link(0, 1);
    mBuilder.Link(1, 2);
    GOGameObj* object = Play();
    // Triggering a node that has not run marks it as dealt with, so node 0 does not start it
    // later. The unknown id 999 must change nothing.
    Action(object, SequenceGraph::kActionTriggerNode, 101);
    Action(object, SequenceGraph::kActionTriggerNode, 999); // no such node
    Action(object, BaseLogic::kActionActivate);
    for (int update = 0; update < 4; ++update)
        Frame(object, 0.1f);
    // Node 2 can be reached only through node 1, so it never runs, and the graph finishes for want
    // of a running node.
    EXPECT_EQ(RunState(object, 2), SequenceGraphBaseNode::kNotRun);
    EXPECT_EQ(CurrentState(object), SequenceGraph::kStateFinished);
}

TEST_F(SequenceGraphTest, ReactivatingAFinishedGraphRunsOnlyTheStart)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphTimerNode::kTypeId, 0.5f);
    mBuilder.Link(0, 1);
    GOGameObj* object = Play();
    Send(object, SequenceGraph::kMsgActivate, nullptr);
    // The start finishes in frame 1, the timer reaches 0.75 and ends in frame 4, and frames 5 and
    // 6 bring the finished state.
    for (int update = 0; update < 6; ++update)
        Frame(object, 0.25f);
    ASSERT_EQ(CurrentState(object), SequenceGraph::kStateFinished);
    // Activating again does not reset the nodes. The start runs once more, but its target is still
    // finished from the first run and is not started, so nothing remains active.
    Send(object, SequenceGraph::kMsgActivate, nullptr);
    Frame(object, 0.25f);
    Frame(object, 0.25f);
    EXPECT_EQ(Graph(object)->GetActiveCount(), 0u);
    // The deactivate action resets it.
    Action(object, BaseLogic::kActionDeactivate);
    EXPECT_EQ(RunState(object, 1), SequenceGraphBaseNode::kNotRun);
}

TEST_F(SequenceGraphTest, MissingArgumentsOrGraphKillTheObject)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    // No start node, no graph name, and a name that FakeFind() does not know. Each Play() rebuilds
    // the layout from the same single node.
    for (const auto& [start, name] : {std::pair{SequenceGraph::kNone, kGraphName},
                                      std::pair{100u, SequenceGraph::kNone}, std::pair{100u, 0x0BADu}}) {
        GOGameObj* object = Play(start, name);
        EXPECT_TRUE(Killed(object)) << start << " " << name;
    }
}

TEST_F(SequenceGraphTest, LinksToUnbuiltOrOutsideNodesAreIgnored)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(kUnknownType);
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Link(0, 1);
    // Placed between the other two links, so that the graph has to step over a null target and
    // still follow the edge behind it.
    mBuilder.BadLink(0);
    mBuilder.Link(0, 2);
    GOGameObj* object = Play();
    // The unbuilt node keeps its place as null, so indices still match the resource and node 2
    // stays node 2.
    EXPECT_EQ(Graph(object)->GetNode(1), nullptr);
    Send(object, SequenceGraph::kMsgActivate, nullptr);
    Frame(object, 0.1f);
    Frame(object, 0.1f);
    EXPECT_EQ(RunState(object, 2), SequenceGraphBaseNode::kFinished);
    // Rebuilding from the resource resets every node.
    EXPECT_EQ(Send(object, SequenceGraph::kMsgRebuild, nullptr), 1u);
    EXPECT_EQ(RunState(object, 2), SequenceGraphBaseNode::kNotRun);
}

// A node whose stored edge count runs past the graph's edges follows only
// the edges that exist.
TEST_F(SequenceGraphTest, EdgeCountPastTheEdgesIsBounded)
{
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Node(SequenceGraphActionNode::kTypeId);
    mBuilder.Link(0, 1);
    mBuilder.OverlongEdgeCount(0);
    GOGameObj* object = Play();
    // Node 0 claims 50 edges while FakeLinkCount() reports one in all. A wait count of 1 shows
    // that only the real edge was counted, and the frames below show that only this one is
    // followed.
    EXPECT_EQ(Graph(object)->GetNode(1)->GetWaitCount(), 1);
    Send(object, SequenceGraph::kMsgActivate, nullptr);
    Frame(object, 0.1f);
    Frame(object, 0.1f);
    EXPECT_EQ(RunState(object, 1), SequenceGraphBaseNode::kFinished);
}

} // namespace

} // namespace SequenceGraphTest_cpp
