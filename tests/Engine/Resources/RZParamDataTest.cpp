// Parameter trees, parameter graphs, sequences and curves read from their
// libraries and reached through the Resource and Curve families of the
// engine API: records name nodes, edges and parameter blocks by index, and
// an index past its table gives null.
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/BUCRC.h"
#include "BaseUtils/Stream/BUMemStream.h"
#include "Engine/GEEngineMgrBC.h"
#include "BaseUtils/Math/BUVector2.h"
#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/GameLogic/GLAPIResource.h"
#include "Engine/GameLogic/GLParamBlock.h"
#include "Engine/GameLogic/GLParamBlockArray.h"
#include "Engine/GameLogic/GLParamBlockMgr.h"
#include "Engine/Graphics/GRFrameCounterStandIn.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Resources/RZCurve.h"
#include "Engine/Resources/RZParamGraph.h"
#include "Engine/Resources/RZParamTree.h"
#include "Engine/Resources/RZResourceMgr.h"
#include "Engine/Resources/RZSequence.h"
#include "RZParamResourceFixture.h"
#include "support/writer/ParamBlockWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace RZParamDataTest_cpp {

namespace {

using namespace romwriter;

// Class data is put together from nested chunks, wrapped in a library of one record and loaded
// through the resource manager, which yields a handle. Tests then look at the resource from two
// sides: its own tables through Get, and the answers the API gives for the same handle. Broken
// data takes the same path, and the resource is expected to exist but to hold empty tables or null
// pointers.
constexpr unsigned int kPackage = 3;
constexpr uint32_t kName = 0x5100;
// Serves as an index past any table in the records, and is also what the API's find functions
// answer when no node has the name.
constexpr uint32_t kNone = 0xFFFFFFFFu;
constexpr uint32_t kArgsType = 0x5EED;

// Blocks are shared by content hash, so blocks meant to differ within a test need different
// hashes. The single value lies right after the args header, where Value reads it.
ChunkWriter Block(uint32_t hash, uint32_t value)
{
    return ParamBlockChunk(hash, ArgsRecordWriter(kArgsType).U32(value).Build());
}

// Writes the records back to back without marking where one ends, so the loader has to split them
// by its own record size. The chunk's id is 0, as for its neighbours in the class data; the
// sub-chunks are told apart by their order.
ChunkWriter Words(const std::vector<std::vector<uint32_t>>& records)
{
    ChunkWriter chunk(0);
    for (const auto& record : records)
        for (uint32_t word : record)
            chunk.U32(word);
    return chunk;
}

// The first four fields are indices, three into the nodes and one into the tree's blocks. An index
// past its table stands for no link or no block.
struct TreeNodeFile {
    uint32_t parent, firstChild, nextSibling, block, nameCRC;
};

ChunkWriter TreeData(const std::vector<TreeNodeFile>& nodes, const ChunkWriter& blocks)
{
    std::vector<std::vector<uint32_t>> records;
    // A node takes seven words in the file. The fourth and sixth are written as 0, and no test
    // here looks at them.
    for (const TreeNodeFile& n : nodes)
        records.push_back({n.parent, n.firstChild, n.nextSibling, 0, n.block, 0, n.nameCRC});
    return ChunkWriter(CM_SUBCHUNK_PARAM_TREE_DATA).Sub(Words(records)).Sub(blocks);
}

ResourceRecord Record(uint32_t type, const ChunkWriter& classData, uint32_t name)
{
    ResourceRecord record;
    // Lookups go by this number, not by the text below, which is the same for every record.
    record.header.nameCRC = name;
    record.header.type = type;
    record.header.name = "Data";
    record.classData = classData;
    return record;
}

// A missing block reads as 0. The blocks in these tests hold values other than 0, so a lost block
// fails the comparison instead of crashing the test.
uint32_t Value(const BaseArgs* args)
{
    return args != nullptr ? args->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0) : 0;
}

class RZParamDataTest : public RZParamResourceFixture {
protected:
    void SetUp() override
    {
        RZParamResourceFixture::SetUp();
        // The family is initialised before its API is asked for, and after the base fixture has
        // set up what the resources need.
        mFamily.Init();
        mpAPI = mFamily.GetAPI();
        mCurves.Init();
        mpCurveAPI = mCurves.GetAPI();
    }

    void ExpectPoolsBack() override
    {
        // The counts are compared with 0, not with a number taken at the start, so a resource of
        // these types left alive by an earlier test fails here as well.
        EXPECT_EQ(RZParamTree::sPool.GetLive(), 0u);
        EXPECT_EQ(RZParamGraph::sPool.GetLive(), 0u);
        EXPECT_EQ(RZSequence::sPool.GetLive(), 0u);
        EXPECT_EQ(RZCurve::sPool.GetLive(), 0u);
    }

    // Loads one resource of the type from its library; its handle. Each
    // load names its resource afresh, so one test can load several.
    ResourceHandle Load(uint32_t libraryChunk, uint32_t type, const ChunkWriter& classData)
    {
        const uint32_t name = kName + muiLoads++;
        ResourceLibrary library;
        library.chunkType = libraryChunk;
        library.records = {Record(type, classData, name)};
        // LoadLibrary returns the stream's failed flag, so false is the good result. Broken class
        // data passes through here too: refusing it must not leave the stream failed. This is an
        // EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
        EXPECT_FALSE(LoadLibrary(library, kPackage));
        RZResource* resource = mpMgr->GetResourceByCRC(type, name, false);
        if (resource == nullptr)
            return kNoResourceHandle;
        // The handle can still be read after this, because the manager keeps its own reference to
        // the resource.
        resource->Release();
        return resource->GetHandle();
    }

    template <class T>
    T* Get(ResourceHandle handle)
    {
        // The reference is dropped before returning, so the counts that tests read from the result
        // do not include this lookup. The cast is unchecked: T must be the class the handle was
        // loaded as.
        RZResource* resource = RZResourceMgrBC::GetRes(handle, false);
        if (resource != nullptr)
            resource->Release();
        return static_cast<T*>(resource);
    }

    ResourceHandle LoadTree(const std::vector<TreeNodeFile>& nodes, const ChunkWriter& blocks)
    {
        return Load(CM_CHUNK_PARAM_TREE_LIBRARY, CM_RESOURCE_PARAM_TREE, TreeData(nodes, blocks));
    }

    // A curve of the samples, with a node per key (a block when the key is
    // odd).
    ResourceHandle LoadCurve(const std::vector<BUVector2>& samples, const std::vector<uint32_t>& keys,
                             uint32_t claimedNodes = 0)
    {
        // The order matters: the node count, then the samples as x, y pairs, then one chunk for
        // each node. A claimedNodes of 0 means the true count, and any other number is written as
        // it is, so that a test can state a count the data does not hold.
        ChunkWriter data(CM_SUBCHUNK_CURVE_DATA);
        data.Sub(ChunkWriter(0).U32(claimedNodes != 0 ? claimedNodes : static_cast<uint32_t>(keys.size())));
        ChunkWriter sampleChunk(0);
        for (const BUVector2& sample : samples)
            sampleChunk.F32(sample.x).F32(sample.y);
        data.Sub(sampleChunk);
        for (uint32_t key : keys) {
            ChunkWriter node(0);
            node.Sub(ChunkWriter(0).U32(key));
            // Key 5 gets a block with hash 0xC005 and value 50, while key 4 gets none, so one
            // curve can have nodes of both kinds.
            if (key % 2 != 0)
                node.Sub(Block(0xC000 + key, key * 10));
            data.Sub(node);
        }
        return Load(CM_CHUNK_CURVE_LIBRARY, CM_RESOURCE_CURVE, data);
    }

    ResourceHandle LoadSequence(const ChunkWriter& header, const ChunkWriter& blocks, const ChunkWriter& nodes)
    {
        // The blocks go in without the count that trees and graphs put before theirs, and they
        // come ahead of the nodes that name them by index.
        return Load(CM_CHUNK_SEQUENCE_LIBRARY, CM_RESOURCE_SEQUENCE,
                    ChunkWriter(CM_SUBCHUNK_SEQUENCE_DATA).Sub(header).Sub(blocks).Sub(nodes));
    }

    GLAPIResource mFamily;
    APIResource* mpAPI = nullptr;
    GLAPICurve mCurves;
    APICurve* mpCurveAPI = nullptr;
    uint32_t muiLoads = 0;
};

// The root (parent past the nodes) has three children: the first is its
// first child, the first two name a next sibling.
TEST_F(RZParamDataTest, TreeNodesLinkTheirParentsChildrenAndBlocks)
{
    // Three records name node 0 as their parent, which gives it a child count of 3. The table has
    // two blocks, so the indices 7 and kNone both lie past it. Nodes 1 and 2 share the name 0xA1
    // to show which of them a search returns.
    const ResourceHandle handle = LoadTree({{kNone, 1, kNone, 0, 0xA0},
                                            {0, kNone, 2, 1, 0xA1},
                                            {0, kNone, 3, 7, 0xA1},
                                            {0, kNone, kNone, kNone, 0xA3}},
                                           CountedBlocksChunk(2, {Block(0xB0, 10), Block(0xB1, 11)}));
    const RZParamTree* tree = Get<RZParamTree>(handle);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetNodeCount(), 4u);
    const RZParamTreeNode* nodes = tree->GetNodes();
    EXPECT_EQ(nodes[0].mpParent, nullptr);
    EXPECT_EQ(nodes[0].muiChildCount, 3u);
    EXPECT_EQ(nodes[0].mpFirstChild, &nodes[1]);
    EXPECT_EQ(nodes[1].mpParent, &nodes[0]);
    EXPECT_EQ(nodes[1].muiChildCount, 0u);
    EXPECT_EQ(Value(nodes[0].mpParams), 10u);
    EXPECT_EQ(Value(nodes[1].mpParams), 11u);
    EXPECT_EQ(nodes[2].mpParams, nullptr) << "block index past the table";
    EXPECT_EQ(nodes[3].mpParams, nullptr);

    // The API hands out the resource's own array, not a copy, so the pointer is good only while
    // the tree stays loaded.
    EXPECT_EQ(mpAPI->GetParamTree(handle), nodes);
    EXPECT_EQ(mpAPI->ParamTreeFindNodeIndexFromCRC(handle, 0xA1), 1u) << "the first of two";
    EXPECT_EQ(mpAPI->ParamTreeFindNodeIndexFromCRC(handle, 0xEE), kNone);
    EXPECT_EQ(mpAPI->ParamTreeFindNodeIndexFromCRC(kNoResourceHandle, 0xA0), kNone);
    EXPECT_EQ(mpAPI->GetParamTree(kNoResourceHandle), nullptr);
    // The handle is valid but names another type; the graph functions must check this before they
    // read the resource as a graph.
    EXPECT_EQ(mpAPI->ParamGraphGetNodeCount(handle), 0u) << "a tree is no graph";
}

// Child counts do not depend on the order of the records: here the
// children come before their parent.
TEST_F(RZParamDataTest, TreeChildCountHoldsWhenChildrenComeFirst)
{
    // Nodes 0 and 1 both name node 2 as their parent. A loader that cleared a node's count on
    // reaching its record would lose the 2 gathered by then.
    const ResourceHandle handle = LoadTree(
        {{2, kNone, 1, 0, 0xC0}, {2, kNone, kNone, 0, 0xC1}, {kNone, 0, kNone, 0, 0xC2}}, CountedBlocksChunk(0, {}));
    const RZParamTree* tree = Get<RZParamTree>(handle);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetNodes()[2].muiChildCount, 2u);
}

TEST_F(RZParamDataTest, GraphEdgesJoinTheirNodesAndIndicesPastTheArraysGiveNull)
{
    // A node's words are its name, block index, edge count, first edge index and one that stays 0.
    // Node 1 names edge 9 of two.
    const ChunkWriter nodes = Words({{0xD0, 0, 77, 0, 0}, {0xD1, 1, 78, 9, 0}});
    // An edge's words are its block index, the node it leaves, the node it enters and one that
    // stays 0. Edge 1 names block 5 and target node 7, both past their tables, yet it remains in
    // the graph.
    const ChunkWriter edges = Words({{1, 0, 1, 0}, {5, 1, 7, 0}});
    const ResourceHandle handle =
        Load(CM_CHUNK_PARAM_GRAPH_LIBRARY, CM_RESOURCE_PARAM_GRAPH,
             ChunkWriter(CM_SUBCHUNK_PARAM_GRAPH_DATA)
                 .Sub(nodes)
                 .Sub(edges)
                 .Sub(CountedBlocksChunk(2, {Block(0xB0, 20), Block(0xB1, 21)})));
    const RZParamGraph* graph = Get<RZParamGraph>(handle);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->GetNodeCount(), 2u);
    ASSERT_EQ(graph->GetEdgeCount(), 2u);
    const ParamGraphNode* n = graph->GetNodes();
    const ParamGraphEdge* e = graph->GetEdges();
    // The edge count is kept as the record gives it, here 77 in a graph of two edges.
    EXPECT_EQ(n[0].muiEdgeCount, 77u);
    EXPECT_EQ(Value(n[0].mpParams), 20u);
    EXPECT_EQ(n[0].mpFirstEdge, &e[0]);
    EXPECT_EQ(n[1].mpFirstEdge, nullptr) << "edge index past the edges";
    EXPECT_EQ(e[0].mpFrom, &n[0]);
    EXPECT_EQ(e[0].mpTo, &n[1]);
    EXPECT_EQ(Value(e[0].mpParams), 21u);
    EXPECT_EQ(e[1].mpTo, nullptr) << "node index past the nodes";
    EXPECT_EQ(e[1].mpParams, nullptr);

    EXPECT_EQ(mpAPI->ParamGraphFindNodeIndexFromCRC(handle, 0xD1), 1u);
    EXPECT_EQ(mpAPI->ParamGraphFindNodeIndexFromCRC(handle, 0xEE), kNone);
    EXPECT_EQ(mpAPI->ParamGraphGetNode(handle, 1), &n[1]);
    // Asking for a node past the end must still give back the reference the API took to look
    // inside the graph, or the count would grow with every such call.
    const int references = Get<RZParamGraph>(handle)->GetRefCount();
    EXPECT_EQ(mpAPI->ParamGraphGetNode(handle, 2), nullptr);
    EXPECT_EQ(Get<RZParamGraph>(handle)->GetRefCount(), references);
    EXPECT_EQ(mpAPI->ParamGraphGetNodes(handle), n);
    EXPECT_EQ(mpAPI->ParamGraphGetNodeCount(handle), 2u);
    EXPECT_EQ(mpAPI->ParamGraphGetLinks(handle), e);
    EXPECT_EQ(mpAPI->ParamGraphGetLinkCount(handle), 2u);
    EXPECT_EQ(mpAPI->ParamGraphGetNodes(kNoResourceHandle), nullptr);
    EXPECT_EQ(mpAPI->ParamGraphFindNodeIndexFromCRC(kNoResourceHandle, 0xD1), kNone);
}

TEST_F(RZParamDataTest, SequenceNodesTakeTheirTransitionsInOrder)
{
    // The first word is the node count and the second the transitions of all nodes together. Three
    // are counted while the nodes hold two: room to spare is accepted, and the next test shows
    // that too little is not.
    const ChunkWriter header = ChunkWriter(0).U32(2).U32(3).U32(1).U32(0);
    // A node has a header that starts with its block index, then its transitions of three words
    // each, the last being a block index. The sequence has one block, so index 0 finds the value
    // 30, while 4 here and 9 in node 1 give null.
    const ChunkWriter node0 = ChunkWriter(0).Sub(ChunkWriter(0).U32(0).U32(0)).Sub(Words({{5, 6, 0}, {7, 8, 4}}));
    const ChunkWriter node1 = ChunkWriter(0).Sub(ChunkWriter(0).U32(9).U32(0)).Sub(ChunkWriter(0));
    const ResourceHandle handle =
        LoadSequence(header, ChunkWriter(0).Sub(Block(0xB0, 30)), ChunkWriter(0).Sub(node0).Sub(node1));
    const RZSequence* sequence = Get<RZSequence>(handle);
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->GetNodeCount(), 2u);
    const RZSequenceNode* nodes = sequence->GetNodes();
    EXPECT_EQ(Value(nodes[0].mpParams), 30u);
    ASSERT_EQ(nodes[0].muiTransitionCount, 2u);
    EXPECT_EQ(nodes[0].mpTransitions[0].mauiWords[0], 5u);
    EXPECT_EQ(nodes[0].mpTransitions[0].mauiWords[1], 6u);
    EXPECT_EQ(Value(nodes[0].mpTransitions[0].mpParams), 30u);
    EXPECT_EQ(nodes[0].mpTransitions[1].mauiWords[0], 7u);
    EXPECT_EQ(nodes[0].mpTransitions[1].mpParams, nullptr) << "block index past the table";
    EXPECT_EQ(nodes[1].mpParams, nullptr);
    EXPECT_EQ(nodes[1].muiTransitionCount, 0u);
    // No transitions means a null pointer, not the address where the next node's would begin.
    EXPECT_EQ(nodes[1].mpTransitions, nullptr);

    EXPECT_EQ(mpAPI->SequenceGetData(handle), nodes);
    EXPECT_EQ(mpAPI->SequenceGetData(kNoResourceHandle), nullptr);
}

// Counts that the data cannot hold, and nodes with more transitions than
// the header counted, leave the sequence empty instead of writing past its
// block.
TEST_F(RZParamDataTest, SequenceWithCountsTheDataCannotHoldStaysEmpty)
{
    // One node with two transitions, the same for every case, so that only the header decides the
    // outcome.
    const ChunkWriter twoTransitions =
        ChunkWriter(0).Sub(ChunkWriter(0).Sub(ChunkWriter(0).U32(0).U32(0)).Sub(Words({{1, 2, 0}, {3, 4, 0}})));
    struct Case {
        const char* what;
        ChunkWriter header;
    };
    // Each header breaks one rule. 0x10001 cut to 16 bits would be 1, the true node count, so it
    // has to be checked before it is narrowed. 0xFFFF transitions would need far more data than
    // the chunk has.
    const Case cases[] = {
        {"more transitions than counted", ChunkWriter(0).U32(1).U32(1).U32(0).U32(0)},
        {"count past 16 bits", ChunkWriter(0).U32(0x10001).U32(2).U32(0).U32(0)},
        {"counts past the data", ChunkWriter(0).U32(1).U32(0xFFFF).U32(0).U32(0)},
        {"short header", ChunkWriter(0).U32(1).U32(2)},
    };
    for (const Case& c : cases) {
        const ResourceHandle handle = LoadSequence(c.header, ChunkWriter(0), twoTransitions);
        const RZSequence* sequence = Get<RZSequence>(handle);
        // The resource itself still exists and has a handle; only its nodes are missing, and the
        // API then answers null as it does for no handle.
        ASSERT_NE(sequence, nullptr) << c.what;
        EXPECT_EQ(sequence->GetNodeCount(), 0u) << c.what;
        EXPECT_EQ(mpAPI->SequenceGetData(handle), nullptr) << c.what;
    }
}

// A blocks count the chunk cannot hold gives no blocks, and short node
// records give no nodes; nothing is read past the data.
TEST_F(RZParamDataTest, TreeRefusesBlockCountsPastItsDataAndShortRecords)
{
    // The count claims far more blocks than the one present. The whole table is refused, so even
    // index 0, whose block is there, gives null, while the node itself is kept.
    ResourceHandle handle =
        LoadTree({{kNone, kNone, kNone, 0, 0xA0}}, CountedBlocksChunk(0xFFFFFFFF, {Block(0xB0, 1)}));
    const RZParamTree* tree = Get<RZParamTree>(handle);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->GetNodeCount(), 1u);
    EXPECT_EQ(tree->GetNodes()[0].mpParams, nullptr);

    // Two words are less than one node record of seven, and the blocks chunk is absent altogether.
    handle = Load(CM_CHUNK_PARAM_TREE_LIBRARY, CM_RESOURCE_PARAM_TREE,
                  ChunkWriter(CM_SUBCHUNK_PARAM_TREE_DATA).Sub(ChunkWriter(0).U32(1).U32(2)));
    tree = Get<RZParamTree>(handle);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetNodeCount(), 0u);
    EXPECT_EQ(mpAPI->GetParamTree(handle), nullptr);
    EXPECT_EQ(mpAPI->ParamTreeFindNodeIndexFromCRC(handle, 0), kNone);
}

// A straight line with slope 10, so the expected answers can be worked out by hand.
const std::vector<BUVector2> kLine = {{0.0f, 0.0f}, {1.0f, 10.0f}, {2.0f, 20.0f}};

TEST_F(RZParamDataTest, CurveAnswersYForAbsoluteAndRelativeX)
{
    const RZCurve* curve = Get<RZCurve>(LoadCurve(kLine, {}));
    ASSERT_NE(curve, nullptr);
    struct Case {
        float (RZCurve::*fn)(float) const;
        float in;
        float y;
    };
    // Between samples the answer is interpolated: 1.5 lies halfway from 10 to 20 and gives 15. An
    // x outside the samples takes the nearest end's y. A relative 0.75 means x = 1.5 of 2, where y
    // is 15 of 20, or 0.75 again.
    const Case cases[] = {
        {&RZCurve::GetYFromXAbs, 1.5f, 15.0f},   {&RZCurve::GetYFromXAbs, -1.0f, 0.0f},
        {&RZCurve::GetYFromXAbs, 1.0f, 10.0f},   {&RZCurve::GetYFromXAbs, 7.0f, 20.0f},
        {&RZCurve::GetYFromXPercent, 0.5f, 10.0f}, {&RZCurve::GetYPercentFromXPercent, 0.75f, 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ((curve->*c.fn)(c.in), c.y) << c.in;
    // Both start at 9 so that an output left unwritten would show. An x that falls on a sample
    // gives that sample with t = 0, not the one before it with t = 1.
    unsigned int index = 9;
    float t = 9.0f;
    curve->FindSampleNodeFromXAbs(1.0f, index, t);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(t, 0.0f);
}

TEST_F(RZParamDataTest, CurveTangentsAreNormalisedDifferences)
{
    const RZCurve* curve = Get<RZCurve>(LoadCurve({{0.0f, 0.0f}, {1.0f, 1.0f}, {2.0f, 1.0f}}, {}));
    ASSERT_NE(curve, nullptr);
    BUVector2 v(0.0f, 0.0f);
    // An inner sample takes the difference of its two neighbours, (2, 1) - (0, 0), divided by its
    // length, the root of 5. The last sample has no neighbour after it and uses (2, 1) - (1, 1) =
    // (1, 0).
    curve->GetSampleNodeTangent(1, v);
    EXPECT_FLOAT_EQ(v.x, 2.0f / std::sqrt(5.0f));
    EXPECT_FLOAT_EQ(v.y, 1.0f / std::sqrt(5.0f));
    curve->GetSampleNodeTangent(2, v);
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    v = BUVector2(7.0f, 7.0f);
    curve->GetSampleNodeTangent(3, v);
    EXPECT_EQ(v, BUVector2(7.0f, 7.0f)) << "past the samples";
    curve->GetTangentFromXAbs(1.5f, v);
    // A plain halfway mix of the tangents at samples 1 and 2 would be only about 0.973 long, so
    // this would catch a result that was not normalised.
    EXPECT_NEAR(v.x * v.x + v.y * v.y, 1.0f, 1e-5f);
    EXPECT_GT(v.x, v.y);
}

TEST_F(RZParamDataTest, CurveFamilyReadsTheCurveAndAnswersDefaultsWithoutOne)
{
    std::vector<BUVector2> samples;
    // The samples follow y = x * x from 0 to 15. Between them the curve is straight: at 2.5 the
    // answer lies halfway from 4 to 9, which is 6.5 and not 6.25.
    for (int i = 0; i < 16; ++i)
        samples.push_back({static_cast<float>(i), static_cast<float>(i * i)});
    const ResourceHandle handle = LoadCurve(samples, {4, 5});
    float minX = -1.0f;
    float maxX = -1.0f;
    mpCurveAPI->GetRange(handle, minX, maxX);
    EXPECT_EQ(minX, 0.0f);
    EXPECT_EQ(maxX, 15.0f);
    BUVector2 sample(0.0f, 0.0f);
    // A sample index past the end gives the last sample, (15, 225), whereas a node index past the
    // end gives null below.
    mpCurveAPI->GetSample(handle, 1000, sample);
    EXPECT_EQ(sample, BUVector2(15.0f, 225.0f));
    EXPECT_EQ(mpCurveAPI->GetNodesCount(handle), 2u);
    EXPECT_EQ(mpCurveAPI->GetSamplesCount(handle), 16u);
    EXPECT_EQ(mpCurveAPI->GetNodeData(handle, 0), nullptr) << "a node without a block";
    EXPECT_EQ(Value(mpCurveAPI->GetNodeData(handle, 1)), 50u);
    EXPECT_EQ(mpCurveAPI->GetNodeData(handle, 2), nullptr);
    EXPECT_FLOAT_EQ(mpCurveAPI->GetYFromXPercent(handle, 2.0f), 225.0f) << "t clamped to 1";
    EXPECT_FLOAT_EQ(mpCurveAPI->GetYFromXPercent(handle, -3.0f), 0.0f);
    EXPECT_FLOAT_EQ(mpCurveAPI->GetYFromXAbs(handle, 2.5f), 6.5f);

    // Another kind of resource behaves as no curve and keeps its count.
    const ResourceHandle tree = LoadTree({{kNone, kNone, kNone, 0, 0xA0}}, CountedBlocksChunk(0, {}));
    const int references = Get<RZParamTree>(tree)->GetRefCount();
    // Outputs passed by reference keep what the caller put in them, and returned values are 0 or
    // null. The tree's count must be the same after the loop, so each call that turns it down has
    // to release it again.
    for (ResourceHandle none : {kNoResourceHandle, tree}) {
        float lo = -1.0f;
        float hi = -1.0f;
        mpCurveAPI->GetRange(none, lo, hi);
        EXPECT_EQ(lo, -1.0f);
        BUVector2 out(3.0f, 3.0f);
        mpCurveAPI->GetSample(none, 0, out);
        mpCurveAPI->GetTangentFromXAbs(none, 0.5f, out);
        EXPECT_EQ(out, BUVector2(3.0f, 3.0f));
        EXPECT_EQ(mpCurveAPI->GetYFromXAbs(none, 1.0f), 0.0f);
        EXPECT_EQ(mpCurveAPI->GetNodesCount(none), 0u);
        EXPECT_EQ(mpCurveAPI->GetSamplesCount(none), 0u);
        EXPECT_EQ(mpCurveAPI->GetNodeData(none, 0), nullptr);
    }
    EXPECT_EQ(Get<RZParamTree>(tree)->GetRefCount(), references);
}

// Data the search cannot trust still gives one of the samples' values: a
// node count past the data, samples out of order, equal x values and NaN.
TEST_F(RZParamDataTest, CurveOfUntrustedDataStaysInsideItsSamples)
{
    // An impossible node count costs the curve its nodes but not its samples, which can still be
    // used.
    const RZCurve* curve = Get<RZCurve>(LoadCurve(kLine, {1}, 0xFFFFFFFF));
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetNodeCount(), 0u);
    EXPECT_EQ(curve->GetSampleCount(), 3u);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every y lies between 1 and 4, so one range check fits all the shapes. Where the x values are
    // equal, a section has no width, and dividing 0 by it would give NaN. The searched x is itself
    // NaN once for each shape.
    const std::vector<std::vector<BUVector2>> shapes = {
        {{5.0f, 1.0f}, {0.0f, 2.0f}, {3.0f, 3.0f}, {1.0f, 4.0f}},
        {{1.0f, 1.0f}, {1.0f, 2.0f}, {1.0f, 3.0f}},
        {{0.0f, 1.0f}},
        {{nan, 1.0f}, {2.0f, 2.0f}},
    };
    for (const auto& shape : shapes) {
        curve = Get<RZCurve>(LoadCurve(shape, {}));
        ASSERT_NE(curve, nullptr);
        for (float x : {-10.0f, 0.5f, 1.0f, 4.0f, 10.0f, nan}) {
            const float y = curve->GetYFromXAbs(x);
            EXPECT_FALSE(std::isnan(y)) << shape.size() << " " << x;
            EXPECT_GE(y, 1.0f);
            EXPECT_LE(y, 4.0f);
        }
    }
}

} // namespace

} // namespace RZParamDataTest_cpp
