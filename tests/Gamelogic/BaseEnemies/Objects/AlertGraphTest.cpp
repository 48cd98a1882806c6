// The alert graph: searcher bookkeeping, search permission, routes spread by
// visit weights, the all-searched notice and the alert manager's counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>

#include "../../BaseGameplay/AI/GameLogic/PatrolWorld.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Gamelogic/BaseEnemies/Objects/AlertGraph.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"

namespace AlertGraphTest_cpp {

namespace {

// Alert graphs are built on a small patrol world, driven by messages and judged by the answers
// written into the payload, by the nodes' own fields and by the lines in the logic log. SetUp puts
// the alert manager in place, MakeAlertGraph then builds a graph that registers with it, and
// ToGraph and its wrappers talk to the graph made last. The log grows until it is cleared, so a
// message count covers the time since the last clear. Visit weights and searched marks stay in the
// graph between requests, so the order of calls within a test matters.
class AlertGraphTest : public PatrolWorld {
protected:
    static constexpr uint32_t kGraphName = 0xA1E47;
    static constexpr uint32_t kPropName = 0x920B;

    void SetUp() override
    {
        PatrolWorld::SetUp();
        TestLogicClasses::Add("AlertGraph", &GLInstanciateAlertGraph);
        mpManager = Built("alert");
        // The handle is static and has to be set before a test makes a graph, because the graph
        // registers with the manager it names.
        AlertManager::smhAlertManager = mpManager->GetHandle();
        mpFirst = Built("first");
        mpSecond = Built("second");
        mpThird = Built("third");
        LogicLog().clear();
    }

    void TearDown() override
    {
        // The static outlives the fixture and would otherwise still name an object of this test
        // when the next one starts.
        AlertManager::smhAlertManager = kNoGameObjHandle;
        PatrolWorld::TearDown();
    }

    // Six nodes in a ring of two lanes from node 0, every link both ways:
    //   4 - 5
    //   |   |
    //   2   3
    //   |   |
    //   0 - 1
    static std::vector<Node> RingNodes()
    {
        // Indices run row by row, so node 4 is at (0, 0, 10). Linked neighbours are 5 apart, the
        // length the link test expects.
        return {Node(BXVector3(0.0f, 0.0f, 0.0f)),  Node(BXVector3(5.0f, 0.0f, 0.0f)),
                Node(BXVector3(0.0f, 0.0f, 5.0f)),  Node(BXVector3(5.0f, 0.0f, 5.0f)),
                Node(BXVector3(0.0f, 0.0f, 10.0f)), Node(BXVector3(5.0f, 0.0f, 10.0f))};
    }

    static std::vector<Link> BothWays(const std::vector<std::pair<uint32_t, uint32_t>>& pairs)
    {
        std::vector<Link> links;
        // A link leads one way, so the pair {0, 1} becomes 0 to 1 and 1 to 0; the six pairs of the
        // ring give twelve links.
        for (const auto& [a, b] : pairs) {
            links.emplace_back(a, b);
            links.emplace_back(b, a);
        }
        return links;
    }

    static std::vector<Link> RingLinks() { return BothWays({{0, 1}, {0, 2}, {1, 3}, {2, 4}, {3, 5}, {4, 5}}); }

    // The graph object with its alert-graph logic constructed and initialised.
    AlertGraph* MakeAlertGraph(uint32_t maxSearchers, const std::vector<Node>& nodes, const std::vector<Link>& links,
                               uint32_t name = kGraphName)
    {
        mpGraph = MakeGraph(name, nodes, links);
        // The first word equals the size of the four words in bytes. The member keeps them alive
        // after this method returns, as Create is handed a pointer to them.
        mArgs = {16, 0xA1E7, 1, maxSearchers};
        auto* instance = new GLLogicInstance;
        instance->SetLogicCodeHandle(Code("AlertGraph")->GetHandle());
        mpGraph->AddLogicInstance(instance);
        // The arguments must be in place before Constructor and Init run, so that the logic starts
        // with its searcher limit.
        gpParamBlockMgrPtr->Create(reinterpret_cast<const BaseArgs*>(mArgs.data()), instance->mpParamBlock);
        instance->Constructor();
        instance->Init();
        // Delivers what is still queued from the start-up, so that a test sees the graph and the
        // log settled.
        mLogicMgr->ProcessPostedMessages(ENGINE_STATE_FLUSH_PHASE_0);
        return Graph();
    }

    AlertGraph* Graph() const { return As<AlertGraph>(mpGraph); }

    uint32_t ToGraph(uint32_t id, void* data) { return Send(mpGraph, id, data); }

    void Register(GOGameObj* searcher)
    {
        GameObjHandle handle = searcher->GetHandle();
        ToGraph(AlertGraph::kMsgRegisterSearcher, &handle);
    }

    void Unregister(GOGameObj* searcher)
    {
        GameObjHandle handle = searcher->GetHandle();
        ToGraph(AlertGraph::kMsgUnregisterSearcher, &handle);
    }

    // The graph answers by writing into the caller's byte; 0 comes back if it writes nothing.
    uint8_t MaySearch()
    {
        uint8_t answer = 0;
        ToGraph(AlertGraph::kMsgMaySearch, &answer);
        return answer;
    }

    // The graph fills the request in place while the message is sent. The copy returned keeps that
    // answer even when later requests change the graph.
    AlertPathRequest Ask(GOGameObj* requester, float spread = 1.243f)
    {
        AlertPathRequest request;
        request.mhRequester = requester->GetHandle();
        request.mfSpreadFactor = spread;
        ToGraph(AlertGraph::kMsgPathRequest, &request);
        return request;
    }

    // Takes just the first muiNodeIdCount ids of the fixed array; a count of 0 gives an empty
    // route.
    static std::vector<uint32_t> Route(const AlertPathRequest& request)
    {
        return std::vector<uint32_t>(request.mauiNodeIds, request.mauiNodeIds + request.muiNodeIdCount);
    }

    // Routes and the node-left message name nodes by id, not by index: node 3 is 0x40DE0003.
    static uint32_t Id(uint32_t index) { return 0x40DE0000u + index; }

    // Matches whole log lines, so the receiver's name and the decimal id must both agree: id 7
    // sent to "first" is counted as "Message first 7".
    static size_t Count(const char* to, uint32_t id)
    {
        const std::string line = std::string("Message ") + to + " " + std::to_string(id);
        return static_cast<size_t>(std::count(LogicLog().begin(), LogicLog().end(), line));
    }

    GOGraph* mpGraph = nullptr;
    GOGameObj* mpManager = nullptr;
    GOGameObj* mpFirst = nullptr;
    GOGameObj* mpSecond = nullptr;
    GOGameObj* mpThird = nullptr;
    std::vector<uint32_t> mArgs;
};

TEST_F(AlertGraphTest, RegistersWithTheAlertManagerAndBuildsItsLinkLists)
{
    AlertGraph* graph = MakeAlertGraph(2, RingNodes(), RingLinks());
    EXPECT_EQ(Count("alert", AlertManager::kMsgRegisterGraph), 1u);
    ASSERT_EQ(graph->GetNodeCount(), 6u);
    ASSERT_EQ(graph->GetLinkCount(), 12u);
    // Node 0 leads to 1 and 2 and is reached from both.
    EXPECT_EQ(graph->GetNodes()[0].mOutLinks.GetCount(), 2u);
    EXPECT_EQ(graph->GetNodes()[0].mInLinks.GetCount(), 2u);
    for (uint32_t i = 0; i < graph->GetLinkCount(); ++i)
        EXPECT_FLOAT_EQ(graph->GetLinks()[i].mfLength, 5.0f) << i;
}

// Node 0 gets nine links each way, one more than its lists hold. Node 9 still records its own link
// to node 0, so a full list at one end does not stop the other end from recording.
TEST_F(AlertGraphTest, ANodeRecordsAtMostEightLinksEachWay)
{
    std::vector<Node> nodes = {Node(BXVector3(0.0f, 0.0f, 0.0f))};
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (uint32_t i = 1; i <= 9; ++i) {
        nodes.emplace_back(BXVector3(static_cast<float>(i), 0.0f, 0.0f));
        pairs.emplace_back(0, i);
    }
    AlertGraph* graph = MakeAlertGraph(2, nodes, BothWays(pairs));
    EXPECT_EQ(graph->GetNodes()[0].mOutLinks.GetCount(), AlertGraph::kMaxLinksPerNode);
    EXPECT_EQ(graph->GetNodes()[0].mInLinks.GetCount(), AlertGraph::kMaxLinksPerNode);
    EXPECT_EQ(graph->GetNodes()[9].mOutLinks.GetCount(), 1u);
}

TEST_F(AlertGraphTest, TwoSearchersFromTheSameSpotGetDifferentFirstSteps)
{
    MakeAlertGraph(2, RingNodes(), RingLinks());
    Place(mpFirst, BXVector3(0.5f, 0.0f, 0.0f));
    Place(mpSecond, BXVector3(0.5f, 0.0f, 0.0f));

    // Asking is enough to change the weights; neither searcher is registered. The route goes once
    // round the ring and leaves out node 0, where it starts.
    const AlertPathRequest first = Ask(mpFirst);
    EXPECT_EQ(first.mucResult, AlertPathRequest::RESULT_NODE_ROUTE);
    EXPECT_EQ(Route(first), (std::vector<uint32_t>{Id(1), Id(3), Id(5), Id(4), Id(2)}));
    EXPECT_FLOAT_EQ(first.mvFirstStepPos.x, 5.0f);
    // No prop is set on node 0, so there is no focus point and x holds FLT_MAX.
    EXPECT_EQ(first.mvFocusPoint.x, FLT_MAX);
    EXPECT_FLOAT_EQ(Graph()->GetNodes()[1].mfVisitWeight, 1000.0f);
    // Weights fall along the route: node 2 comes four places after node 1, and 1000 halved four
    // times is 62.5.
    EXPECT_FLOAT_EQ(Graph()->GetNodes()[2].mfVisitWeight, 62.5f);
    EXPECT_TRUE(Graph()->GetNodes()[0].mbSearched);

    const AlertPathRequest second = Ask(mpSecond);
    ASSERT_FALSE(Route(second).empty());
    // Node 1 now weighs 1000 against 62.5 for node 2, which turns the second searcher the other
    // way.
    EXPECT_EQ(Route(second).front(), Id(2));
    EXPECT_FLOAT_EQ(second.mvFirstStepPos.z, 5.0f);

    // A reset forgets the weights: the first route comes back.
    ToGraph(AlertGraph::kMsgWebRushReset, nullptr);
    EXPECT_EQ(Route(Ask(mpThird)).front(), Id(1));
}

TEST_F(AlertGraphTest, TheFocusPointIsTheInteractionObjectOfThePatrolNodeStartedFrom)
{
    std::vector<Node> nodes = RingNodes();
    nodes[0].prop = kPropName;
    MakeProp(kPropName, BXVector3(1.0f, 2.0f, 3.0f), 1);
    MakeAlertGraph(2, nodes, RingLinks());
    // One unit from node 0 and four from node 2, so the start node is the one with the prop.
    Place(mpFirst, BXVector3(0.0f, 0.0f, 1.0f));
    const AlertPathRequest request = Ask(mpFirst);
    EXPECT_FLOAT_EQ(request.mvFocusPoint.x, 1.0f);
    EXPECT_FLOAT_EQ(request.mvFocusPoint.y, 2.0f);
    EXPECT_FLOAT_EQ(request.mvFocusPoint.z, 3.0f);
}

TEST_F(AlertGraphTest, RequestsWithoutLinksOrSpreadAreLeftUnanswered)
{
    MakeAlertGraph(2, RingNodes(), {});
    Place(mpFirst, BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Ask(mpFirst).mucResult, AlertPathRequest::RESULT_NONE);

    // The second graph has links, which leaves the spread of 0 as the reason for no answer. It
    // becomes the target of the following Ask.
    MakeAlertGraph(2, RingNodes(), RingLinks(), kGraphName + 1);
    const AlertPathRequest request = Ask(mpFirst, 0.0f);
    EXPECT_EQ(request.mucResult, AlertPathRequest::RESULT_NONE);
    EXPECT_TRUE(Route(request).empty());
}

TEST_F(AlertGraphTest, MaxSearchersRefusesTheThirdAndTheAlertIsRaisedAndLoweredOnce)
{
    AlertGraph* graph = MakeAlertGraph(2, RingNodes(), RingLinks());
    LogicLog().clear();
    EXPECT_EQ(MaySearch(), AlertGraph::kSearchAllowed);
    Register(mpFirst);
    // A searcher already listed is not added again, so one place of the two stays free.
    Register(mpFirst);
    EXPECT_EQ(graph->GetSearchers().GetCount(), 1u);
    EXPECT_EQ(MaySearch(), AlertGraph::kSearchAllowed);
    Register(mpSecond);
    EXPECT_EQ(MaySearch(), AlertGraph::kSearchRefused);
    EXPECT_EQ(Count("alert", AlertManager::kMsgRaiseAlert), 1u);

    uint32_t node = Id(3);
    ToGraph(AlertGraph::kMsgNodeLeft, &node);
    Unregister(mpFirst);
    // One searcher is left, so the alert stays up and the searched mark on node 3 is kept.
    EXPECT_EQ(Count("alert", AlertManager::kMsgLowerAlert), 0u);
    EXPECT_TRUE(graph->GetNodes()[3].mbSearched);
    Unregister(mpSecond);
    // The repeat finds nobody to remove and must not lower the alert a second time. The last real
    // departure also cleared the searched marks.
    Unregister(mpSecond);
    EXPECT_EQ(Count("alert", AlertManager::kMsgLowerAlert), 1u);
    EXPECT_FALSE(graph->GetNodes()[3].mbSearched);
}

TEST_F(AlertGraphTest, EverySearcherHearsOnceAllNodesWereWalkedPast)
{
    MakeAlertGraph(3, RingNodes(), RingLinks());
    Register(mpFirst);
    Register(mpSecond);
    LogicLog().clear();
    for (uint32_t i = 0; i < 6; ++i) {
        // Runs before node i is left, so the last pass proves that five searched nodes out of six
        // are not enough.
        EXPECT_EQ(Count("first", AlertGraph::kMsgAllSearched), 0u) << i;
        uint32_t node = Id(i);
        ToGraph(AlertGraph::kMsgNodeLeft, &node);
    }
    EXPECT_EQ(Count("first", AlertGraph::kMsgAllSearched), 1u);
    EXPECT_EQ(Count("second", AlertGraph::kMsgAllSearched), 1u);
    EXPECT_EQ(Count("third", AlertGraph::kMsgAllSearched), 0u);
}

TEST_F(AlertGraphTest, SixteenSearchersAtMost)
{
    // A limit of 32 keeps the graph's own setting out of the way, so the fixed size of the list is
    // what stops the count.
    AlertGraph* graph = MakeAlertGraph(32, RingNodes(), RingLinks());
    for (uint32_t i = 0; i < AlertGraph::kMaxSearchers + 2; ++i) {
        // Eighteen distinct numbers serve as handles; no objects are needed to fill the list.
        GameObjHandle handle = 0x100 + i;
        ToGraph(AlertGraph::kMsgRegisterSearcher, &handle);
    }
    EXPECT_EQ(graph->GetSearchers().GetCount(), AlertGraph::kMaxSearchers);
}

} // namespace

} // namespace AlertGraphTest_cpp
