// The shared wall nodes: grid-cell lookup, the pool's capacity, the nearest
// and farthest free node and the shortest way that keeps off the nodes
// another hunter holds.
#include <gtest/gtest.h>

#include <vector>

#include "../../HunterRig.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"

namespace HunterWallNodesTest_cpp {

using WallNode = Hunter::WallNode;

class HunterWallNodesTest : public HunterRig {
protected:
    void SetUp() override
    {
        HunterRig::SetUp();
        Hunter::ClearWallNodes();
    }

    void TearDown() override
    {
        Hunter::ClearWallNodes();
        HunterRig::TearDown();
    }

    static void Link(WallNode* a, uint32_t link, WallNode* b)
    {
        static constexpr uint32_t kBack[Hunter::WALL_LINK_COUNT] = {1, 0, 3, 2, 4};
        a->mapNeighbours[link] = b;
        b->mapNeighbours[kBack[link]] = a;
    }

    // A wall of nodes 6 apart along x at the height, linked side by side.
    static std::vector<WallNode*> Row(uint32_t count, float height)
    {
        std::vector<WallNode*> nodes;
        for (uint32_t i = 0; i < count; ++i) {
            nodes.push_back(Hunter::AddWallNode(BXVector3(6.0f * i + 3.0f, height, 3.0f), BXVector3(0, 0, -1)));
            if (i > 0)
                Link(nodes[i - 1], Hunter::WALL_LINK_SIDE_PLUS, nodes[i]);
        }
        return nodes;
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    GOGameObj* SetUpHunter(uint32_t index)
    {
        GOGameObj* hunter = MakeHunter(index);
        mInfos.emplace_back();
        mInfos.back().muiIndex = index;
        mInfos.back().mhHunter = hunter->GetHandle();
        Send(hunter, Hunter::kMsgSetUp, &mInfos.back());
        return hunter;
    }

    std::vector<HunterInfo> mInfos = std::vector<HunterInfo>(4);
};

// Positions of one 6-unit cell are one node; the key packs the cell's x, z
// and height level.
TEST_F(HunterWallNodesTest, OneGridCellHoldsOneNode)
{
    struct Case {
        BXVector3 position;
        uint32_t key;
    };
    const Case cases[] = {
        {BXVector3(0, 0, 0), (1666u & 0xFFF) | ((1666u << 12) & 0xFFFFFF) | ((1666u % 255) << 24)},
        {BXVector3(6, -6, 12), (1667u & 0xFFF) | ((1668u << 12) & 0xFFFFFF) | ((1665u % 255) << 24)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hunter::WallNodeKey(c.position), c.key);

    WallNode* node = Hunter::AddWallNode(BXVector3(1, 1, 1), BXVector3(1, 0, 0));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Hunter::FindWallNode(BXVector3(1.5f, 0.5f, 1.9f)), node);
    EXPECT_EQ(Hunter::FindWallNode(BXVector3(-5.0f, 1, 1)), nullptr);
    EXPECT_EQ(node->mfRating, 3.4028235e38f);
    for (WallNode* link : node->mapNeighbours)
        EXPECT_EQ(link, nullptr);
}

// The pool holds 400 nodes; the next is refused and leaves the pool and its
// map as they were.
TEST_F(HunterWallNodesTest, AFullPoolRefusesTheNextNode)
{
    for (uint32_t i = 0; i < Hunter::kMaxWallNodes; ++i)
        ASSERT_NE(Hunter::AddWallNode(BXVector3(6.0f * (i % 20), 6.0f * (i / 20), 0), BXVector3(0, 0, 1)), nullptr);
    EXPECT_EQ(Hunter::AddWallNode(BXVector3(500, 500, 500), BXVector3(0, 0, 1)), nullptr);
    EXPECT_EQ(Hunter::GetWallNodeCount(), Hunter::kMaxWallNodes);
    EXPECT_EQ(Hunter::FindWallNode(BXVector3(500, 500, 500)), nullptr);
    EXPECT_NE(Hunter::FindWallNode(BXVector3(6.0f * 19, 6.0f * 19, 0)), nullptr);
    Hunter::ClearWallNodes();
    EXPECT_EQ(Hunter::GetWallNodeCount(), 0u);
    EXPECT_EQ(Hunter::FindWallNode(BXVector3(0, 0, 0)), nullptr);
}

// The way runs along the links, is written goal first and marks its nodes;
// a second hunter keeps off them and takes the other row; a goal it cannot
// reach ends its way at the node nearest to it.
TEST_F(HunterWallNodesTest, WaysKeepOffTheNodesOthersHold)
{
    GOGameObj* first = SetUpHunter(0);
    GOGameObj* second = SetUpHunter(1);
    const std::vector<WallNode*> low = Row(5, 12.0f);
    const std::vector<WallNode*> high = Row(5, 18.0f);
    Link(low[0], Hunter::WALL_LINK_UP, high[0]);
    Link(low[4], Hunter::WALL_LINK_UP, high[4]);

    ASSERT_EQ(H(first)->ComputeShortWay(low[0], low[4]), 5u);
    const BaseArray<WallNode*>& way = H(first)->GetWallPath();
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(way[i], low[4 - i]);
        EXPECT_EQ(way[i]->muiUserMask, 1u);
    }

    // From the top row's start to the bottom row's end: the bottom row is
    // held, so the way ends on the top row at the node nearest the goal.
    ASSERT_EQ(H(second)->ComputeShortWay(high[0], low[4]), 5u);
    const BaseArray<WallNode*>& other = H(second)->GetWallPath();
    EXPECT_EQ(other[0], high[4]);
    EXPECT_EQ(other[4], high[0]);
    for (WallNode* node : low)
        EXPECT_EQ(node->muiUserMask, 1u);

    // A new search gives the old way's nodes back first.
    ASSERT_EQ(H(first)->ComputeShortWay(low[1], low[2]), 2u);
    EXPECT_EQ(low[0]->muiUserMask, 0u);
    EXPECT_EQ(low[2]->muiUserMask, 1u);

    // Nearest and farthest: a node held by another hunter, or rated 1000 or
    // more when only good ones count, is out. The first holds low[1] and
    // low[2], the second the top row.
    for (WallNode* node : low)
        node->mfRating = 0.0f;
    for (WallNode* node : high)
        node->mfRating = 0.0f;
    high[4]->mfRating = 1000.0f;
    const BXVector3 right(100, 18, 3);
    const BXVector3 belowMiddle(15, 11, 3);
    EXPECT_EQ(H(first)->GetNearestWallNode(right, false), low[4]);
    EXPECT_EQ(H(first)->GetNearestWallNode(belowMiddle, false), low[2]);
    EXPECT_EQ(H(second)->GetNearestWallNode(right, false), high[4]);
    EXPECT_EQ(H(second)->GetNearestWallNode(right, true), low[4]);
    EXPECT_EQ(H(second)->GetNearestWallNode(belowMiddle, false), low[3]);
    EXPECT_EQ(H(second)->GetFarestWallNode(right, false), low[0]);
}

} // namespace HunterWallNodesTest_cpp
