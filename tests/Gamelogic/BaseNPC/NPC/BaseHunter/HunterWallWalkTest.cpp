// Hunters on walls, in a street between two facing building walls: the
// shared graph grows from physics probes, refuses nodes past its capacity
// and is cleared once nobody uses it; a hunter on the wall crawls along its
// path and jumps across the street only after crawling a while.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "../../HunterRig.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/BaseNPC/NPC/BaseHunter/Hunter.h"
#include "Gamelogic/Common/Util/ObjPrimCache.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "HunterStreetWalls.h"

namespace HunterWallWalkTest_cpp {

using WallNode = Hunter::WallNode;

using namespace huntertest;

class HunterWallWalkTest : public HunterRig {
protected:
    void SetUp() override
    {
        HunterRig::SetUp();
        ResetWallGraph();
        mpWalls.emplace();
        InstallRenderCamera();
        mhCache = Recorder("cache", GAMEOBJ_BASE, 0)->GetHandle();
    }

    void TearDown() override
    {
        ResetWallGraph();
        PlayerData::smHeroPos = BXMatrix4();
        mpWalls.reset();
        HunterRig::TearDown();
    }

    // A set-up, active hunter at the position.
    GOGameObj* ActiveHunter(const BXVector3& at)
    {
        HunterOptions options;
        options.fightLists = true;
        GOGameObj* hunter = MakeHunter(0, options);
        mInfo.muiIndex = 0;
        SetUpAndActivate(hunter, mInfo, at);
        // The probes' cache object; the level names none.
        Hunter::smhPhysicCache = mhCache;
        return hunter;
    }

    // One engine frame of the graph alone.
    void Grow(Hunter& hunter)
    {
        ++muiFrame;
        Hunter::PosRejectionCriteria criteria;
        hunter.SetupPositionCriteria(criteria);
        hunter.ExpandWallNodes(criteria);
    }

    static Hunter* H(GOGameObj* object) { return As<Hunter>(object); }

    static bool Near(const BXVector3& a, const BXVector3& b, float tolerance = 0.05f)
    {
        return (a - b).SquaredLength() <= tolerance * tolerance;
    }

    std::optional<StreetWalls> mpWalls;
    GameObjHandle mhCache = kNoGameObjHandle;
    HunterInfo mInfo;
};

// From one node 10 high: up and down in the first frame, the two sides in
// the second; no across probe below 12, so the third frame goes on to the
// next node's up link. A node 12 high or more links across the street,
// both ways.
TEST_F(HunterWallWalkTest, TheGraphGrowsTwoLinksAFrame)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 10, 0));
    Hunter::smuiWallNodesUserCount = 1;
    WallNode* seed = Hunter::AddWallNode(BXVector3(0, 10, kWallZ), kNorthNormal);
    ASSERT_NE(seed, nullptr);

    struct Step {
        uint32_t nodes;
        uint32_t cursorNode;
        uint32_t cursorLink;
    };
    const Step steps[] = {{3, 0, 2}, {5, 0, 4}, {6, 1, 1}};
    for (const Step& step : steps) {
        Grow(*H(hunter));
        EXPECT_EQ(Hunter::GetWallNodeCount(), step.nodes);
        EXPECT_EQ(Hunter::smuiLastWallNodeIndex, step.cursorNode);
        EXPECT_EQ(Hunter::smuiLastWallNodeNeighborIndex, step.cursorLink);
    }
    const struct {
        uint32_t link;
        BXVector3 position;
    } links[] = {{Hunter::WALL_LINK_UP, {0, 16, kWallZ}},
                 {Hunter::WALL_LINK_DOWN, {0, 4, kWallZ}},
                 // world up x (0, 0, -1) = -x
                 {Hunter::WALL_LINK_SIDE_PLUS, {-6, 10, kWallZ}},
                 {Hunter::WALL_LINK_SIDE_MINUS, {6, 10, kWallZ}}};
    for (const auto& l : links) {
        const WallNode* neighbour = seed->mapNeighbours[l.link];
        ASSERT_NE(neighbour, nullptr) << l.link;
        EXPECT_TRUE(Near(neighbour->mPosition, l.position)) << l.link;
        EXPECT_EQ(neighbour->mapNeighbours[Hunter::skuiNewNeighborIndex[l.link]], seed) << l.link;
        EXPECT_NEAR(neighbour->mNormal.z, -1.0f, 1e-3f);
    }
    EXPECT_EQ(seed->mapNeighbours[Hunter::WALL_LINK_ACROSS], nullptr);

    // The node 16 high: its down link is taken (no probe), then its sides,
    // then its across probe finds the other wall.
    Grow(*H(hunter));
    Grow(*H(hunter));
    const WallNode* upper = seed->mapNeighbours[Hunter::WALL_LINK_UP];
    const WallNode* across = upper->mapNeighbours[Hunter::WALL_LINK_ACROSS];
    ASSERT_NE(across, nullptr);
    EXPECT_TRUE(Near(across->mPosition, BXVector3(0, 16, -kWallZ)));
    EXPECT_NEAR(across->mNormal.z, 1.0f, 1e-3f);
    EXPECT_EQ(across->mapNeighbours[Hunter::WALL_LINK_ACROSS], upper);
}

// A probe landing in the cell of a known node whose back link is free joins
// that node instead of adding one.
TEST_F(HunterWallWalkTest, AProbeIntoAKnownCellLinksTheKnownNode)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 30, 0));
    Hunter::smuiWallNodesUserCount = 1;
    WallNode* low = Hunter::AddWallNode(BXVector3(0, 30, kWallZ), kNorthNormal);
    WallNode* high = Hunter::AddWallNode(BXVector3(0.5f, 36.5f, kWallZ), kNorthNormal);
    Grow(*H(hunter));
    EXPECT_EQ(low->mapNeighbours[Hunter::WALL_LINK_UP], high);
    EXPECT_EQ(high->mapNeighbours[Hunter::WALL_LINK_DOWN], low);
    // The down probe added the node below.
    EXPECT_EQ(Hunter::GetWallNodeCount(), 3u);
}

// With the pool full a probe's new node is refused: nothing is linked, the
// cursor moves on and the pool stays within its bounds.
TEST_F(HunterWallWalkTest, AFullPoolLinksNothingAndGrowthMovesOn)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 30, 0));
    Hunter::smuiWallNodesUserCount = 1;
    WallNode* seed = Hunter::AddWallNode(BXVector3(0, 30, kWallZ), kNorthNormal);
    for (uint32_t i = 1; i < Hunter::kMaxWallNodes; ++i)
        ASSERT_NE(Hunter::AddWallNode(BXVector3(1000.0f + 7.0f * i, 500.0f, 500.0f), kNorthNormal), nullptr);
    Grow(*H(hunter));
    EXPECT_EQ(Hunter::GetWallNodeCount(), Hunter::kMaxWallNodes);
    EXPECT_EQ(seed->mapNeighbours[Hunter::WALL_LINK_UP], nullptr);
    EXPECT_EQ(seed->mapNeighbours[Hunter::WALL_LINK_DOWN], nullptr);
    EXPECT_EQ(Hunter::smuiLastWallNodeNeighborIndex, 2u);
}

// Growth waits while the cache settles; without users the next frame
// clears the graph, its map and the cursors.
TEST_F(HunterWallWalkTest, TheGraphWaitsForTheCacheAndIsClearedWithoutUsers)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 30, 0));
    Hunter::smuiWallNodesUserCount = 1;
    const BXVector3 seed(0, 30, kWallZ);
    Hunter::AddWallNode(seed, kNorthNormal);
    Hunter::smuiWaitForCacheUpdateFrameCount = 1;
    Grow(*H(hunter));
    EXPECT_EQ(Hunter::GetWallNodeCount(), 1u);
    EXPECT_EQ(Hunter::smuiWaitForCacheUpdateFrameCount, 0u);
    Grow(*H(hunter));
    EXPECT_EQ(Hunter::GetWallNodeCount(), 3u);

    Hunter::smuiWallNodesUserCount = 0;
    Grow(*H(hunter));
    EXPECT_EQ(Hunter::GetWallNodeCount(), 0u);
    EXPECT_EQ(Hunter::FindWallNode(seed), nullptr);
    EXPECT_EQ(Hunter::smuiLastWallNodeIndex, 0u);
    EXPECT_EQ(Hunter::smuiLastWallNodeNeighborIndex, 0u);
}

// Rated nodes: the distance from the middle distance, plus 1000 outside the
// camera's cone, plus 100000 when a position rule fails.
TEST_F(HunterWallWalkTest, RatingsAddTheRulePenalties)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 10, 0));
    H(hunter)->SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    Step({hunter});
    // No walls in the way of the visibility rays.
    mpWalls->GetWorld().boxes.clear();
    Hunter::PosRejectionCriteria criteria;
    H(hunter)->SetupPositionCriteria(criteria);
    // The camera at the hero looking along -z, so the north wall is behind.
    BXMatrix4 camera;
    camera.SetRow(0, BXVector3(-1, 0, 0));
    camera.SetRow(1, BXVector3(0, 1, 0));
    camera.SetRow(2, BXVector3(0, 0, -1));
    camera.SetRow(3, BXVector3(0, 1, 0));
    Hunter::smCameraFrame = camera;
    Hunter::smVNFrame = BXMatrix4();
    const float middle = criteria.mfMiddleDistance;
    // In front of the camera, facing it, at the middle distance and a
    // passing height: no penalty.
    WallNode* good = Hunter::AddWallNode(BXVector3(0, 1, -middle), kSouthNormal);
    // Behind the camera, facing away from it.
    WallNode* behind = Hunter::AddWallNode(BXVector3(0, 1, middle), kNorthNormal);
    H(hunter)->RateWallNodes(criteria);
    EXPECT_NEAR(good->mfRating, 0.0f, 0.05f);
    EXPECT_NEAR(behind->mfRating, 101000.0f, 1.0f);
}

// On the wall: the crawl to the first node starts at once, the jump to the
// node across the street waits until the crawl has lasted 2 s, lasts 0.5 s
// and lands the hunter on that node.
TEST_F(HunterWallWalkTest, TheJumpAcrossWaitsForTheCrawlAndLandsOnTheNode)
{
    const BXVector3 northPos(0, 20, kWallZ);
    const BXVector3 southPos(0, 20, -kWallZ);
    GOGameObj* hunter = ActiveHunter(northPos);
    Hunter& h = *H(hunter);
    h.SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    Step({hunter});
    WallNode* north = Hunter::AddWallNode(northPos, kNorthNormal);
    WallNode* south = Hunter::AddWallNode(southPos, kSouthNormal);
    north->mapNeighbours[Hunter::WALL_LINK_ACROSS] = south;
    south->mapNeighbours[Hunter::WALL_LINK_ACROSS] = north;
    north->mfRating = 1e6f;
    south->mfRating = 0.0f;
    // These two nodes only: the graph neither grows nor is rated, nor is it
    // cleared in the frame the hunter steps onto the wall.
    Hunter::smuiWaitForCacheUpdateFrameCount = 1000000;
    Hunter::smuiWallNodesUpdateFrame = muiFrame + 1;
    // The current node is the nearest.
    ASSERT_TRUE(h.FindBestWallPos(kStep, false));
    ASSERT_EQ(h.GetCurrentWallNode(), north);
    h.SetNextState(Hunter::STATE_WALK_ON_WALL, Hunter::SLOT_MOVE);
    Step({hunter});
    ASSERT_EQ(Slot(hunter, Hunter::SLOT_MOVE), Hunter::STATE_WALK_ON_WALL);
    EXPECT_EQ(Hunter::GetWallNodesUserCount(), 1u);
    // The target is kept for the first 2 s on the wall.
    EXPECT_TRUE(h.FindBestWallPos(kStep, false));
    EXPECT_EQ(h.GetTargetWallNode(), nullptr);
    for (int i = 0; i < 61; ++i)
        Step({hunter});
    mTrace.clear();
    ASSERT_TRUE(h.FindBestWallPos(kStep, false));
    ASSERT_EQ(h.GetTargetWallNode(), south);
    Step({hunter});
    EXPECT_EQ(h.GetWallSubState(), 1u);
    EXPECT_EQ(TraceOf("list A00000"), std::vector<std::string>{"list A0000076"});
    ASSERT_EQ(h.GetWallPath().GetCount(), 2u);
    EXPECT_EQ(h.GetWallPath()[0], south);
    EXPECT_NE(south->muiUserMask & 1u, 0u);

    // At the node the crawl waits 2 s for the jump.
    int crawlFrames = 0;
    while (h.GetWallSubState() == 1u && crawlFrames < 90) {
        EXPECT_TRUE(Near(h.GetFrame().GetRow(3), northPos)) << crawlFrames;
        Step({hunter});
        ++crawlFrames;
    }
    EXPECT_GE(crawlFrames, 60);
    EXPECT_LE(crawlFrames, 61);
    EXPECT_EQ(h.GetWallSubState(), 2u);
    EXPECT_EQ(h.GetCurrentWallNode(), south);
    EXPECT_EQ(north->muiUserMask, 0u);
    EXPECT_EQ(TraceOf("list A00000"), (std::vector<std::string>{"list A0000076", "list A0000080"}));
    // In the air, then on the node after 0.5 s. The landing wall faces the
    // other way: the up axis first turns towards world up (a blend towards
    // the opposite normal would not turn it at all), then to the normal.
    const BXVector3 upBefore = h.GetFrame().GetRow(1);
    EXPECT_LT(upBefore.z, -0.9f);
    Step({hunter});
    EXPECT_GT(h.GetFrame().GetRow(1).y, upBefore.y + 0.1f);
    for (int i = 0; i < 13; ++i)
        Step({hunter});
    EXPECT_EQ(h.GetWallSubState(), 2u);
    EXPECT_FALSE(Near(h.GetFrame().GetRow(3), southPos, 1.0f));
    EXPECT_GT(h.GetFrame().GetRow(1).z, 0.5f);
    for (int i = 0; i < 2; ++i)
        Step({hunter});
    EXPECT_EQ(h.GetWallSubState(), 0u);
    EXPECT_TRUE(Near(h.GetFrame().GetRow(3), southPos));
    EXPECT_EQ(TraceOf("list A00000"), (std::vector<std::string>{"list A0000076", "list A0000080", "list A0000084"}));

    // Leaving the wall frees the path and the graph's use.
    h.SetNextState(Hunter::STATE_FLY_IN_FRONT_VN, Hunter::SLOT_MOVE);
    Step({hunter});
    EXPECT_EQ(Hunter::GetWallNodesUserCount(), 0u);
    EXPECT_EQ(south->muiUserMask, 0u);
    EXPECT_TRUE(h.GetWallPath().IsEmpty());
}

// No wall while the hero's main module is one of the two that rule walls
// out; past the variant's wall time on an unsuitable wall, none either.
TEST_F(HunterWallWalkTest, NoWallForSomeHeroModulesOrPastTheWallTime)
{
    GOGameObj* hunter = ActiveHunter(BXVector3(0, 20, 0));
    Hunter& h = *H(hunter);
    h.SetNextState(Hunter::kNoState, Hunter::SLOT_FIGHT);
    Step({hunter});
    // A node too near the hero: it fails on distance.
    Hunter::AddWallNode(BXVector3(0, 20, kWallZ), kNorthNormal)->mfRating = 0.0f;
    static uint32_t sType = 0;
    Logic(mpHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
        if (id == Hunter::kMsgHeroMainModuleType)
            *static_cast<uint32_t*>(data) = sType;
        return 1;
    };
    for (uint32_t type : {3u, 6u}) {
        sType = type;
        EXPECT_FALSE(h.FindBestWallPos(kStep, false)) << type;
    }
    sType = 17;
    EXPECT_TRUE(h.FindBestWallPos(kStep, false));
    // The rig's variant allows 5 s.
    float time = 0.0f;
    while (time < 5.0f) {
        EXPECT_TRUE(h.FindBestWallPos(0.5f, true)) << time;
        time += 0.5f;
    }
    EXPECT_FALSE(h.FindBestWallPos(0.5f, true));
}

} // namespace HunterWallWalkTest_cpp
