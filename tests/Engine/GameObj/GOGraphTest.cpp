// Graphs: node and link tables from their chunk, indices out of range,
// parameter blocks, lookups by name, world positions and copies.
#include <memory>
#include <numbers>

#include "Engine/GameObj/GOGraph.h"
#include "GOGameObjTypeTestSupport.h"
#include "support/writer/GameObjTypeWriter.h"
#include "support/writer/ParamBlockWriter.h"

namespace GOGraphTest_cpp {

using namespace romwriter;

namespace {

constexpr float kEps = 1e-4f;

// Each test gets one empty graph, made after the managers and destroyed before them, because the
// graph's parameter blocks are held by the block manager.
class GOGraphTest : public GOParamBlockTestFixture {
protected:
    void SetUp() override
    {
        GOParamBlockTestFixture::SetUp();
        mGraph = std::make_unique<GOGraph>(0x600D);
    }

    void TearDown() override
    {
        mGraph.reset();
        GOParamBlockTestFixture::TearDown();
    }

    // False means either that LoadGraph refused the chunk or that its header could not be read, in
    // which case the reader is never called.
    bool Load(const ChunkWriter& chunk)
    {
        bool loaded = false;
        FeedChunk(chunk, [&](LDChunk& root, BUStream& stream) { loaded = mGraph->LoadGraph(root, stream); });
        return loaded;
    }

    // The value is the first field after the argument header, which is where the tests read it
    // back to tell the blocks apart.
    static ChunkWriter Block(uint32_t hash, uint32_t value)
    {
        return ParamBlockChunk(hash, ArgsRecordWriter(0x77).U32(value).Build());
    }

    // The directions are the unit axes, so a node's world directions are simply the rows of the
    // graph's world matrix.
    static GraphNodeRecord Node(uint32_t name, float x)
    {
        GraphNodeRecord node;
        node.nameCrc = name;
        node.position = {x, 0.0f, 0.0f};
        node.directions = {Point3{1, 0, 0}, Point3{0, 1, 0}, Point3{0, 0, 1}};
        return node;
    }

    std::unique_ptr<GOGraph> mGraph;
};

TEST_F(GOGraphTest, TablesComeFromWholeRecordsAndBadIndicesGiveNull)
{
    GraphNodeRecord first = Node(0xA, 1.0f);
    first.paramIndex = 1;
    first.linkIndex = 0;
    first.storedWord = 99;
    GraphNodeRecord second = Node(0xB, 2.0f);
    // With two links and two blocks, 2 is the first index out of range. It must give null, not a
    // pointer one past the end.
    second.linkIndex = 2;
    second.paramIndex = 2;
    // The first two numbers are node indices and the third is a block index. The second link names
    // node 2 and block 5, neither of which exists.
    GraphLinkRecord link{0, 1, 0, 0};
    GraphLinkRecord outside{2, 0, 5, 0};
    ASSERT_TRUE(Load(GraphChunk({first, second}, {link, outside}, {Block(1, 10), Block(2, 20)}, -1, 4)));

    ASSERT_EQ(mGraph->nodes.size(), 2u);
    ASSERT_EQ(mGraph->links.size(), 2u);
    const GOGraphNode& a = mGraph->nodes[0];
    EXPECT_EQ(a.storedWord, 99u);
    EXPECT_EQ(a.link, &mGraph->links[0]);
    ASSERT_NE(a.params, nullptr);
    EXPECT_EQ(a.params->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0), 20u);
    EXPECT_EQ(a.extra, nullptr);
    EXPECT_EQ(mGraph->nodes[1].link, nullptr);
    EXPECT_EQ(mGraph->nodes[1].params, nullptr);
    // A link's first node is the file's second index, and the other way round.
    EXPECT_EQ(mGraph->links[0].firstNode, &mGraph->nodes[1]);
    EXPECT_EQ(mGraph->links[0].secondNode, &mGraph->nodes[0]);
    EXPECT_EQ(mGraph->links[0].params->ReadField<uint32_t>(BaseArgs::kHeaderSize, 0), 10u);
    EXPECT_EQ(mGraph->links[1].secondNode, nullptr);
    EXPECT_EQ(mGraph->links[1].params, nullptr);
}

TEST_F(GOGraphTest, NoBlocksLeaveEveryParameterNullAndSurplusBlocksArePassedOver)
{
    GraphNodeRecord node = Node(1, 0.0f);
    node.paramIndex = 0;
    // The last argument is the block count the chunk states. With 0 the block that follows is
    // ignored, so index 0 has nothing to point at.
    ASSERT_TRUE(Load(GraphChunk({node}, {}, {Block(3, 1)}, 0)));
    EXPECT_EQ(mGraph->nodes[0].params, nullptr);
    EXPECT_TRUE(mGraph->paramBlocks.empty());

    // Loads the same graph again, now with a stated count of 1. The second block must not reach
    // the manager either.
    ASSERT_TRUE(Load(GraphChunk({node}, {}, {Block(3, 1), Block(4, 2)}, 1)));
    EXPECT_EQ(mGraph->paramBlocks.size(), 1u);
    EXPECT_EQ(mBlocks->GetBlockCount(), 1u);
}

TEST_F(GOGraphTest, CountsBeyondThePayloadAndCutChunksAreRefused)
{
    EXPECT_FALSE(Load(GraphChunk({Node(1, 0.0f)}, {}, {}, 0x40000000)));
    // The chunk holds a valid node, but a refused load must not leave it in the graph.
    EXPECT_TRUE(mGraph->nodes.empty());
    ChunkWriter cut = GraphChunk({Node(1, 0.0f)}, {}, {});
    // The header now claims 64 bytes more than the payload has.
    cut.ClaimSize(cut.Payload().size() + 64);
    EXPECT_FALSE(Load(cut));
}

TEST_F(GOGraphTest, NodesAreFoundByFirstNameAndPlacedThroughTheWorldMatrix)
{
    EXPECT_EQ(mGraph->FindNodeIndexFromCRC(7), -1);
    // Two nodes share the name 7; the search returns the lower index.
    ASSERT_TRUE(Load(GraphChunk({Node(5, 0.0f), Node(7, 1.0f), Node(7, 2.0f)}, {}, {})));
    EXPECT_EQ(mGraph->FindNodeIndexFromCRC(7), 1);
    EXPECT_EQ(mGraph->FindNodeIndexFromCRC(8), -1);

    mGraph->localMatrix.SetIdentity();
    mGraph->localMatrix.SetYawPitchRoll(std::numbers::pi_v<float> * 0.5f, 0.0f, 0.0f);
    mGraph->localMatrix.SetRow(3, BUVector3(0, 5, 0));
    // A corner element of 2 halves the transformed point. The yaw keeps the node's y at 0 and the
    // translation adds 5, so the expected height is 5 / 2 = 2.5.
    mGraph->localMatrix.m[3][3] = 2.0f;
    mGraph->UpdateFrame();
    BUVector3 position(9, 9, 9);
    BUVector3 forward;
    mGraph->GetNodePos(2, nullptr, nullptr, &forward, &position);
    BUVector3 expected;
    mGraph->worldMatrix.TransformPoint(expected, BUVector3(2, 0, 0));
    EXPECT_NEAR(position.x, expected.x, kEps);
    EXPECT_NEAR(position.y, 2.5f, kEps);
    EXPECT_NEAR((forward - mGraph->worldMatrix.GetRow(2)).Length(), 0.0f, kEps);
    // Filled again so that a write for index 3, one past the last node, would show.
    position = BUVector3(9, 9, 9);
    mGraph->GetNodePos(3, nullptr, nullptr, nullptr, &position);
    EXPECT_EQ(position, BUVector3(9, 9, 9));
}

TEST_F(GOGraphTest, CopyPointsAtItsOwnNodesLinksAndBlocks)
{
    GraphNodeRecord node = Node(1, 0.0f);
    node.paramIndex = 0;
    node.linkIndex = 0;
    ASSERT_TRUE(Load(GraphChunk({node, Node(2, 1.0f)}, {{0, 1, 0, 0}}, {Block(9, 4)})));
    std::unique_ptr<GOGameObj> made(mGraph->Copy(nullptr, true, 0, nullptr));
    ASSERT_NE(made, nullptr);
    GOGraph& copy = static_cast<GOGraph&>(*made);
    ASSERT_EQ(copy.nodes.size(), 2u);
    // Pointers copied as they stand would still lead into the source's tables, so each one is
    // compared with an address inside the copy.
    EXPECT_EQ(copy.nodes[0].link, &copy.links[0]);
    EXPECT_EQ(copy.links[0].firstNode, &copy.nodes[1]);
    EXPECT_EQ(copy.links[0].secondNode, &copy.nodes[0]);
    ASSERT_EQ(copy.paramBlocks.size(), 1u);
    EXPECT_NE(copy.paramBlocks[0], mGraph->paramBlocks[0]);
    EXPECT_EQ(copy.nodes[0].params, copy.paramBlocks[0]->GetData());
    EXPECT_EQ(copy.links[0].params, copy.paramBlocks[0]->GetData());
}

} // namespace

} // namespace GOGraphTest_cpp
