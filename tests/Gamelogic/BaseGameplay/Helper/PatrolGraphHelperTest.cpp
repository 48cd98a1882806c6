/*
 * Checks how PatrolGraphHelper picks its first and next node on a small patrol graph and what it
 * reads from the blocks on nodes and links. The fixture swaps the graph and game-object tables for
 * lambdas that answer from its own node list, so no real graph object is needed. A test builds its
 * blocks, calls MakeNodes, then Link, and then SetupFirstPatrolNode before SetupNextPatrolNode.
 * Nodes and links keep only pointers to the blocks, so the blocks must live as long as the helper
 * is used. Choices between links are random, hence the seeds and repeated runs.
 */
#include "Gamelogic/BaseGameplay/Helper/PatrolGraphHelper.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <vector>

#include "Engine/GameLogic/BaseArgs.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIGraph.h"
#include "Engine/GameObj/GOGraph.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "support/EngineFamilies.h"

namespace PatrolGraphHelperTest_cpp {

namespace {

constexpr GameObjHandle kGraph = 0x00600001;
constexpr GameObjHandle kPatroller = 0x00600002;
constexpr GameObjHandle kLookObject = 0x00600003;
constexpr uint32_t kLookName = 0xABCD0001u;
constexpr uint32_t kNone = PatrolGraphHelper::kNone;
// 17 words are 68 bytes, just enough for the highest node offset a test writes, 64.
constexpr unsigned kNodeWords = 17;
// 12 words are 48 bytes; the highest link offset written is 36.
constexpr unsigned kEdgeWords = 12;
constexpr uint32_t kOtherType = 0x12345678u;
constexpr int kRuns = 4000;

// A parameter block as package data lays it out.
template <unsigned Words>
struct Block {
    uint32_t w[Words] = {};
    Block(uint32_t type)
    {
        // The header is the size in bytes (68 for a node), the type id and a 1; everything after
        // it starts as zero.
        w[0] = Words * 4;
        w[1] = type;
        w[2] = 1;
    }
    // Offsets are in bytes from the start of the block, header included, and must be multiples of
    // 4: SetF(24, v) fills w[6]. Copying the bytes keeps the float's bit pattern.
    void SetF(unsigned offset, float v) { std::memcpy(&w[offset / 4], &v, 4); }
    void SetU(unsigned offset, uint32_t v) { w[offset / 4] = v; }
    // Points into this object, so the block must outlive every node or link that carries it.
    const BaseArgs* Args() const { return reinterpret_cast<const BaseArgs*>(w); }
};
using NodeBlock = Block<kNodeWords>;
using EdgeBlock = Block<kEdgeWords>;

// The start flag sits at offset 20. The words at 16, 28 and 52 hold kNone and the one at 44
// kInteractionNone, so a test has to set only what it is about.
NodeBlock MakeNode(bool start)
{
    NodeBlock b(PatrolGraphHelper::kPatrolNodeArgsId);
    b.SetU(16, kNone);
    b.SetU(20, start ? 1 : 0);
    b.SetU(28, kNone);
    b.SetU(44, PatrolGraphHelper::kInteractionNone);
    b.SetU(52, kNone);
    return b;
}

class PatrolGraphHelperTest : public ::testing::Test {
protected:
    EngineFamilies mFamilies;

    // The table entries are captureless lambdas and find the running fixture through this pointer.
    static PatrolGraphHelperTest*& Current()
    {
        static PatrolGraphHelperTest* current = nullptr;
        return current;
    }

    void SetUp() override
    {
        Current() = this;
        mSavedGraph = gpAPIGraph;
        mSavedGameObj = gpAPIGameObj;
        mSavedSeed = MathUtil::smRandGen.GetState();
        MathUtil::smRandGen.SetSeed(1234);
        mGraphApi.GetNodes = [](GameObjHandle, GetObjParams*) -> const GOGraphNode* {
            return Current()->mNodes.empty() ? nullptr : Current()->mNodes.data();
        };
        mGraphApi.GetNodeCount = [](GameObjHandle, GetObjParams*) {
            return static_cast<unsigned>(Current()->mNodes.size());
        };
        // Writes the position only; the axis outputs stay untouched and the index is not checked
        // against the node count.
        mGraphApi.GetNodePos = [](GameObjHandle, GetObjParams*, unsigned i, BUVector3*, BUVector3*, BUVector3*,
                                  BUVector3* pos) {
            *pos = Current()->mNodes[i].position;
            return true;
        };
        gpAPIGraph = &mGraphApi;
        // Every handle except the look object's is answered with the patroller's position.
        mGameObjApi.GetPos = [](GameObjHandle obj, GetObjParams*, BUVector3*, BUVector3*, BUVector3*, BUVector3* pos) {
            *pos = obj == kLookObject ? BUVector3(7.0f, 0.0f, 7.0f) : Current()->mPatrollerPos;
        };
        mGameObjApi.FindGameObjFromCRC = [](GameObjectTypes_e, unsigned name) {
            // One name is known; any other lookup finds no object.
            return name == kLookName ? kLookObject : kNoGameObjHandle;
        };
        mGameObjApi.GetParamBlockCount = [](GameObjHandle, GetObjParams*) { return 0u; };
        gpAPIGameObj = &mGameObjApi;
        // Done after both tables are installed, so a lookup the helper may make here already lands
        // in the fixture.
        mHelper.SetGraph(kGraph);
        mHelper.SetPatroller(kPatroller);
    }

    void TearDown() override
    {
        // The globals point at members of this fixture and must be restored before it is
        // destroyed.
        gpAPIGraph = mSavedGraph;
        gpAPIGameObj = mSavedGameObj;
        MathUtil::smRandGen.SetSeed(mSavedSeed);
        Current() = nullptr;
    }

    // Nodes at x = 0, 10, 20, ... carrying the given blocks.
    void MakeNodes(std::vector<const BaseArgs*> blocks)
    {
        // Replaces all nodes and with them their links. Pointers to the old nodes may dangle, so a
        // test calls Link and SetupFirstPatrolNode again after this.
        mNodes.assign(blocks.size(), GOGraphNode{});
        for (size_t i = 0; i < blocks.size(); ++i) {
            // Distinct names, because the helper records the node it came from by name.
            mNodes[i].nameCrc = 100 + static_cast<uint32_t>(i);
            mNodes[i].params = blocks[i];
            mNodes[i].position = BUVector3(10.0f * static_cast<float>(i), 0.0f, 0.0f);
        }
    }

    // Links of node from, each {block, target}, stored together as the graph stores them.
    void Link(unsigned from, std::vector<std::pair<const BaseArgs*, unsigned>> links)
    {
        // Node pointers into this array stay valid when mLinks grows: moving the inner vectors
        // keeps their heap buffers. The reference itself is used only until the next emplace_back.
        auto& store = mLinks.emplace_back(links.size(), GOGraphLink{});
        for (size_t i = 0; i < links.size(); ++i) {
            store[i].params = links[i].first;
            // The target goes into firstNode and the owning node into secondNode, not the other
            // way round.
            store[i].firstNode = &mNodes[links[i].second];
            store[i].secondNode = &mNodes[from];
        }
        mNodes[from].link = store.data();
        // On a node with links this word carries their number.
        mNodes[from].storedWord = static_cast<uint32_t>(links.size());
    }

    // Valid only while the helper's current node belongs to the present mNodes, so not between
    // MakeNodes and the next setup call.
    unsigned CurrentIndex() const { return static_cast<unsigned>(mHelper.mpCurrentNode - mNodes.data()); }

    APIGraph mGraphApi{};
    APIGameObj mGameObjApi{};
    APIGraph* mSavedGraph = nullptr;
    APIGameObj* mSavedGameObj = nullptr;
    uint32_t mSavedSeed = 0;
    std::vector<GOGraphNode> mNodes;
    std::vector<std::vector<GOGraphLink>> mLinks;
    // At x = 25 the nodes at 0, 10 and 20 are 25, 15 and 5 away, so by default the last of three
    // is nearest.
    BUVector3 mPatrollerPos{25.0f, 0.0f, 0.0f};
    PatrolGraphHelper mHelper;
};

TEST_F(PatrolGraphHelperTest, FirstNodeIsNearestStartNodeElseNearest)
{
    const NodeBlock plain = MakeNode(false);
    const NodeBlock start = MakeNode(true);
    // The only start node is also the farthest, 25 away against 5 for node 2, so distance alone
    // would choose wrongly.
    MakeNodes({start.Args(), plain.Args(), plain.Args()});
    ASSERT_TRUE(mHelper.SetupFirstPatrolNode());
    EXPECT_EQ(CurrentIndex(), 0u);
    EXPECT_FLOAT_EQ(mHelper.mNodePos.x, 0.0f);

    // Without any start node the nearest of all is taken, node 2.
    MakeNodes({plain.Args(), plain.Args(), plain.Args()});
    ASSERT_TRUE(mHelper.SetupFirstPatrolNode());
    EXPECT_EQ(CurrentIndex(), 2u);
}

TEST_F(PatrolGraphHelperTest, FirstNodeWithBlockOfOtherTypeFails)
{
    NodeBlock other = MakeNode(true);
    // Offset 4 is the type word. The start flag stays set, so the type alone makes the setup fail.
    other.SetU(4, kOtherType);
    MakeNodes({other.Args()});
    EXPECT_FALSE(mHelper.SetupFirstPatrolNode());
    // With no nodes GetNodes returns null, and the setup has to fail as well.
    mNodes.clear();
    EXPECT_FALSE(mHelper.SetupFirstPatrolNode());
}

TEST_F(PatrolGraphHelperTest, NeverGoesBackWhenAnotherLinkExists)
{
    const NodeBlock start = MakeNode(true);
    const NodeBlock plain = MakeNode(false);
    EdgeBlock heavyBack(PatrolGraphHelper::kPatrolEdgeArgsId);
    heavyBack.SetU(20, kNone);
    // A weight of 1000 against a plain link's 10 would win nearly every draw if the way back took
    // part, so reaching node 2 in all 200 runs shows it is left out.
    heavyBack.SetF(24, 1000.0f);
    MakeNodes({start.Args(), plain.Args(), plain.Args()});
    Link(0, {{nullptr, 1}});
    Link(1, {{heavyBack.Args(), 0}, {nullptr, 2}});
    Link(2, {{nullptr, 1}});
    for (int run = 0; run < 200; ++run) {
        // A new seed each run, so the result does not hang on one lucky sequence.
        MathUtil::smRandGen.SetSeed(static_cast<uint32_t>(run));
        ASSERT_TRUE(mHelper.SetupFirstPatrolNode());
        ASSERT_TRUE(mHelper.SetupNextPatrolNode());
        ASSERT_EQ(CurrentIndex(), 1u);
        ASSERT_TRUE(mHelper.SetupNextPatrolNode());
        ASSERT_EQ(CurrentIndex(), 2u) << "run " << run;
        // The only link leads back and is taken.
        ASSERT_TRUE(mHelper.SetupNextPatrolNode());
        ASSERT_EQ(CurrentIndex(), 1u);
        // After turning back at the dead end, the node just left is remembered as the previous
        // one.
        ASSERT_EQ(mHelper.muiPreviousNode, mNodes[2].nameCrc);
    }
}

TEST_F(PatrolGraphHelperTest, PlainLinkWeighsAsBlockWeightTen)
{
    const NodeBlock start = MakeNode(true);
    const NodeBlock plain = MakeNode(false);
    EdgeBlock ten(PatrolGraphHelper::kPatrolEdgeArgsId);
    ten.SetU(20, kNone);
    ten.SetF(24, 10.0f);
    MakeNodes({start.Args(), plain.Args(), plain.Args()});
    // One link without a block and one of weight 10: if both weigh the same, each target gets half
    // of the draws.
    Link(0, {{nullptr, 1}, {ten.Args(), 2}});
    int toPlain = 0;
    for (int run = 0; run < kRuns; ++run) {
        ASSERT_TRUE(mHelper.SetupFirstPatrolNode());
        ASSERT_TRUE(mHelper.SetupNextPatrolNode());
        toPlain += CurrentIndex() == 1u ? 1 : 0;
    }
    // Over 4000 fair draws the share has a standard deviation of about 0.008, so 0.05 leaves some
    // six deviations of room.
    EXPECT_NEAR(static_cast<double>(toPlain) / kRuns, 0.5, 0.05);
}

TEST_F(PatrolGraphHelperTest, LookProbabilityDecidesLookPoint)
{
    struct Case {
        float probability;
        bool expectSet;
    };
    // Both nodes are start nodes here. From the default x = 25 node 1 would be nearer (15 against
    // 25) and the walk would begin at the wrong end; from 0 it begins at node 0.
    mPatrollerPos = BUVector3(0.0f, 0.0f, 0.0f);
    for (const Case c : {Case{0.0f, false}, Case{1.0f, true}}) {
        const NodeBlock start = MakeNode(true);
        EdgeBlock edge(PatrolGraphHelper::kPatrolEdgeArgsId);
        edge.SetF(16, c.probability);
        edge.SetU(20, kLookName);
        edge.SetF(24, 1.0f);
        MakeNodes({start.Args(), start.Args()});
        Link(0, {{edge.Args(), 1}});
        int set = 0;
        for (int run = 0; run < 100; ++run) {
            ASSERT_TRUE(mHelper.SetupFirstPatrolNode());
            ASSERT_TRUE(mHelper.SetupNextPatrolNode());
            if (c.expectSet) {
                // A draw of exactly 1.0 fails, so allow the rare miss.
                if (mHelper.mLinkLookPoint.x != FLT_MAX) {
                    ++set;
                    EXPECT_FLOAT_EQ(mHelper.mLinkLookPoint.x, 7.0f);
                }
            } else {
                ASSERT_EQ(mHelper.mLinkLookPoint.x, FLT_MAX);
            }
            // The link's look object must not leak into the arrival look point, which stays unset
            // because the nodes name no object.
            ASSERT_EQ(mHelper.mArrivalLookPoint.x, FLT_MAX);
        }
        if (c.expectSet) {
            // Without this count the case would pass even if the look point were never set.
            EXPECT_GT(set, 90);
        }
    }
}

TEST_F(PatrolGraphHelperTest, TeleportSnapAndInteractionOfNoneType)
{
    // The patroller is nearer to node 1, but only node 0 is a start node, so the step along the
    // link ends at node 1.
    const NodeBlock start = MakeNode(true);
    NodeBlock target = MakeNode(false);
    // Offset 64 is the last word of the 17-word node block.
    target.SetU(64, 1);
    target.SetF(12, 1.0f);
    EdgeBlock edge(PatrolGraphHelper::kPatrolEdgeArgsId);
    edge.SetU(20, kNone);
    edge.SetU(36, 1);
    MakeNodes({start.Args(), target.Args()});
    Link(0, {{edge.Args(), 1}});
    ASSERT_TRUE(mHelper.SetupFirstPatrolNode());
    ASSERT_TRUE(mHelper.SetupNextPatrolNode());
    EXPECT_TRUE(mHelper.mbTeleport);
    EXPECT_TRUE(mHelper.mbSnap);
    // MakeNode wrote kInteractionNone into the target, so arriving there asks for no interaction.
    EXPECT_FALSE(mHelper.ShouldInteractWithCurrentNode());
    EXPECT_EQ(mHelper.muiInteractionType, PatrolGraphHelper::kInteractionNone);
}

} // namespace

} // namespace PatrolGraphHelperTest_cpp
