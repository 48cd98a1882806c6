#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIAnimation.h"
#include "Engine/GameLogic/GLAPIUtil.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "WebRushWorldFixture.h"

namespace VantorWebRushChainTest_cpp {

namespace {

using namespace webrushfixture;

constexpr GameObjHandle kManagerHop = 0x3A12;

class VantorWebRushChainTest : public RushWorldTest {};

constexpr uint32_t kMainCue = 0xB37092DC;

// The cue last carried over on the hero's main cue from a running pose.
ResourceHandle& LedgeRunHopPlay()
{
    static ResourceHandle cue = kNoResourceHandle;
    return cue;
}

// The side of a rush from the origin along d, as the hop search takes it.
BXVector3 SideOf(const BXVector3& d)
{
    BXMatrix3 frame;
    frame.FromAtAndWantedUp(d, BXVector3(0.0f, 1.0f, 0.0f));
    return frame.GetRight();
}

// Wall hops beside a far rush: side rays from the middle, 0.35 of the rush
// long; a wall too near the middle refuses at once, a missed side hands
// the search to the other one, and the hop must turn the heading by more
// than 10 degrees.
TEST_F(VantorWebRushChainTest, DynamicGhostTable)
{
    struct Case {
        const char* name;
        float length;
        std::vector<float> walls; // distances along the side; negative: the other side
        bool found;
        uint8_t land;
        size_t sideRays;
    } const cases[] = {
        {"wall at 5 m on the first side", 31.0f, {5.0f}, true, WEBRUSHLAND_WALL_A, 1},
        {"wall at 11 m missed, other side", 31.0f, {11.0f, -5.0f}, true, WEBRUSHLAND_WALL_B, 2},
        {"wall nearer than 0.2 of the ray", 31.0f, {2.0f, -5.0f}, false, 0, 1},
        {"no wall either side", 31.0f, {}, false, 0, 2},
        {"rush under 30 m", 29.0f, {5.0f}, false, 0, 0},
        {"hop turning under 10 degrees", 100.0f, {8.0f}, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BXVector3 target(0.0f, 0.0f, c.length);
        const BXVector3 side = SideOf(target);
        mWalls.clear();
        for (float distance : c.walls)
            mWalls.push_back(distance > 0.0f ? Wall{side, distance} : Wall{side * -1.0f, -distance});
        mWorld.mRays.clear();
        const WebRushGhost far = Target(target);
        WebRushGhost hop;
        hop.Invalidate();
        WebRushTransitionGhostData data;
        data.From = &far;
        data.Out = &hop;
        EXPECT_EQ(Rush().TryFindDynamicGhosts(data), c.found);
        std::vector<PSRayIntersectionIn> sideRays;
        for (const PSRayIntersectionIn& ray : mWorld.mRays)
            if (ray.radius == 1.0f)
                sideRays.push_back(ray);
        ASSERT_EQ(sideRays.size(), c.sideRays);
        if (!sideRays.empty()) {
            EXPECT_NEAR(Length(sideRays[0].rayVector), 0.35f * c.length, 1e-3f);
            EXPECT_NEAR(BXVector3(sideRays[0].rayVector) * side, 0.35f * c.length, 1e-3f);
            EXPECT_NEAR(BXVector3(sideRays[0].start).z, 0.5f * c.length, 1e-4f);
            EXPECT_EQ(sideRays[0].objectMask, 0x200u);
        }
        if (!c.found)
            continue;
        EXPECT_EQ(hop.Land, c.land);
        EXPECT_EQ(hop.Type, 2u);
        EXPECT_EQ(hop.LandDistance, 5.0f);
        EXPECT_EQ(hop.Priority, 0u);
        EXPECT_EQ(hop.Register.Object, kNoGameObjHandle);
        const BXVector3 expected = BXVector3(0.0f, 0.0f, 0.5f * c.length) + side * (c.land == WEBRUSHLAND_WALL_A ? 5.0f : -5.0f);
        EXPECT_NEAR(Length(hop.LandPos.GetPos() - expected), 0.0f, 1e-3f);
        // Facing out of the wall it stands on.
        EXPECT_NEAR(hop.LandOri.GetUp() * side, c.land == WEBRUSHLAND_WALL_A ? -1.0f : 1.0f, 1e-4f);
    }
}

// A chained selection: the generator's low bit picks whether the dynamic
// search or the manager is asked first; the second is asked only when the
// first finds nothing. A hop becomes the next target, the selection the
// final one.
TEST_F(VantorWebRushChainTest, ChainHopSearchOrderTable)
{
    struct Case {
        const char* name;
        uint32_t rand;
        bool wall;
        bool managerAnswers;
        bool managerAsked;
        bool hopFromManager;
    } const cases[] = {
        {"even draw: dynamic first, found", 2, true, true, false, false},
        {"even draw: dynamic finds none, manager", 2, false, true, true, true},
        {"odd draw: manager first, found", 3, true, true, true, true},
        {"odd draw: manager finds none, dynamic", 3, true, false, true, false},
        {"neither finds one", 1, false, false, true, false},
    };
    const BXVector3 target(0.0f, 0.0f, 31.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        muiRand = c.rand;
        if (c.wall)
            mWalls.push_back(Wall{SideOf(target), 5.0f});
        const bool answers = c.managerAnswers;
        mWorld.mAnswers[kManager] = [answers](uint32_t id, void* data) -> uint32_t {
            if (id != WebRushGhostManager::kMsgGetTransitionGhost || !answers)
                return 0;
            auto* request = static_cast<WebRushTransitionGhostData*>(data);
            request->Out->AimPos.Init(BXVector3(-3.0f, 0.0f, 12.0f));
            request->Out->LandPos.Init(BXVector3(-3.0f, 0.0f, 12.0f));
            request->Out->Land = WEBRUSHLAND_GROUND;
            request->Out->Register.Object = kManagerHop;
            return 1;
        };
        WebRushGhost far = Target(target);
        far.Option78 = 1;
        far.CutMode = 2;
        Rush().SetNextGhost(far, true, nullptr, true);
        EXPECT_EQ(mWorld.Of(WebRushGhostManager::kMsgGetTransitionGhost).size(), c.managerAsked ? 1u : 0u);
        const bool hop = c.wall || c.managerAnswers;
        ASSERT_TRUE(Rush().IsNextPending());
        EXPECT_EQ(Rush().GetChainCount(), hop ? 1u : 0u);
        EXPECT_EQ(Rush().GetFinalGhost().IsValid(), hop);
        if (!hop) {
            EXPECT_EQ(Rush().GetNextGhost().AimPos.GetPos().z, 31.0f);
            continue;
        }
        EXPECT_EQ(Rush().GetFinalGhost().AimPos.GetPos().z, 31.0f);
        EXPECT_EQ(Rush().GetNextGhost().CutMode, 2);
        EXPECT_EQ(Rush().GetNextGhost().Register.Object, c.hopFromManager ? kManagerHop : kNoGameObjHandle);
        EXPECT_EQ(Rush().GetNextGhost().AimPos.GetPos().z, c.hopFromManager ? 12.0f : 15.5f);
    }
}

// A far rush whose hop is a ledge-run point: the hop's leg ends in the
// ledge run, which runs from where the hero is to the hop's end on the
// ledge In (its own row for the ledge start surface), turned along the run;
// when that In ends the chain goes on to the far target, where he lands.
TEST_F(VantorWebRushChainTest, LedgeRunHopCarriesTheChainOn)
{
    using webrushfixture::Row;
    constexpr uint32_t kLedgeCue = 0x1A07;
    constexpr uint8_t kLandLedgeRunLeft = 13;
    constexpr uint32_t kMovingContext = 12;
    constexpr int kMostUpdates = 200;
    Row ledge{WebRushMoveParams::TABLE_IN, kLedgeCue, kInChannels};
    ledge.surfaceOrYaw = R::kSurfaceLedgeRunLeft;
    mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock({
        Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels},
        ledge,
        Row{WebRushMoveParams::TABLE_OUT, kOutCue},
        Row{WebRushMoveParams::TABLE_BOUNCEOUT, kInCue, kInChannels},
    });
    const BXVector3 hopEnd(-3.0f, 4.0f, 12.0f);
    muiRand = 3;
    mWorld.mAnswers[kManager] = [hopEnd](uint32_t id, void* data) -> uint32_t {
        auto* request = static_cast<WebRushTransitionGhostData*>(data);
        if (id != WebRushGhostManager::kMsgGetTransitionGhost || request->Exclude == kManagerHop)
            return 0;
        request->Out->AimPos.Init(hopEnd);
        request->Out->LandPos.Init(hopEnd);
        request->Out->Land = kLandLedgeRunLeft;
        request->Out->Register.Object = kManagerHop;
        return 1;
    };
    LedgeRunHopPlay() = kNoResourceHandle;
    gpAPIAnimation->AnimCuePlayProc = [](GameObjHandle, GetObjParams*, const AnimCueGetParams& cue,
                                         const AnimCuePlayParams* play, unsigned int) -> unsigned int {
        if (cue.muiNameCRC == kMainCue)
            LedgeRunHopPlay() = play->muiCue;
        return 1;
    };
    WebRushGhost far = Target(BXVector3(0.0f, 0.0f, 31.0f));
    far.Option78 = 1;
    Rush().SetNextGhost(far, true, nullptr, true);
    Start(&Hero().GetGroundMove());
    ASSERT_EQ(Rush().GetTargetGhost().Land, kLandLedgeRunLeft);

    for (int i = 0; i < kMostUpdates && Rush().GetCurrentState(0) != R::STATE_LEDGERUN; ++i)
        Update();
    ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_LEDGERUN);
    EXPECT_EQ(Rush().GetStartType(), R::kSurfaceLedgeRunLeft);
    EXPECT_EQ(Rush().GetEndType(), R::kSurfaceWallIdleLeft);
    EXPECT_EQ(mWorld.muiContext, kMovingContext);
    // The ledge In follows the first In on the main cue, so it is carried
    // over from the running pose.
    EXPECT_EQ(LedgeRunHopPlay(), kLedgeCue);
    // The run's path: from the hero (still at the start here) to the hop's end.
    ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
    EXPECT_NEAR(Length(BXVector3(mWorld.mSplinePoints[0].position)), 0.0f, 1e-4f);
    EXPECT_NEAR(Length(BXVector3(mWorld.mSplinePoints[1].position) - hopEnd), 0.0f, 1e-4f);
    BXVector3 along = hopEnd;
    along.y = 0.0f;
    along.TryNormalize();
    EXPECT_NEAR(Length(Rush().GetTargetGhost().LandOri.GetAt() - along), 0.0f, 1e-5f);
    EXPECT_NEAR(Length(Rush().GetTargetGhost().LandPos.GetPos() - hopEnd), 0.0f, 1e-4f);

    mTrace.clear();
    for (int i = 0; i < kMostUpdates && Rush().GetCurrentState(0) == R::STATE_LEDGERUN; ++i)
        Update();
    ASSERT_FALSE(mTrace.empty());
    EXPECT_EQ(mTrace.front(), R::STATE_MOVEIN);
    EXPECT_EQ(Rush().GetTargetGhost().AimPos.GetPos().z, 31.0f);
    for (int i = 0; i < kMostUpdates && Rush().GetCurrentState(0) != R::STATE_LAND; ++i)
        Update();
    EXPECT_EQ(Rush().GetCurrentState(0), R::STATE_LAND);
    EXPECT_EQ(Rush().GetTargetGhost().AimPos.GetPos().z, 31.0f);
}

// Each collision a side remembers widens that side by half, near and far
// half of the path apart; a rising path lifts the side points by a third
// of its rise.
TEST_F(VantorWebRushChainTest, RememberedCollisionsWidenTheirSide)
{
    const BXVector3 base(0.0f, 0.0f, 0.0f);
    const BXVector3 w(1.0f, 0.0f, 0.0f);
    const BXVector3 normal(0.0f, 0.0f, -1.0f);
    R::DoubleRayCheckCursor cursor(5.0f);
    EXPECT_FALSE(cursor.avSidePoint[0].IsValid());
    EXPECT_FALSE(cursor.avSidePoint[1].IsValid());
    const BXVector3 target(0.0f, 0.0f, 20.0f);
    cursor.RememberColision(base, target, BXVector3(0.0f, 0.0f, 5.0f), w, normal);
    EXPECT_EQ(cursor.afWidth[0], 7.5f);
    EXPECT_EQ(cursor.afWidth[1], 5.0f);
    EXPECT_NEAR(Length(cursor.avSidePoint[0] - BXVector3(3.75f, 0.0f, -1.25f)), 0.0f, 1e-5f);
    EXPECT_FALSE(cursor.avSidePoint[1].IsValid());
    // Across the line already: pushed out further from where it hit.
    cursor.RememberColision(base, target, BXVector3(2.0f, 0.0f, 6.0f), w, normal);
    EXPECT_EQ(cursor.afWidth[0], 11.25f);
    const float along = 6.0f;
    const BXVector3 g = BXVector3(2.0f, 0.0f, 6.0f) * (along / std::sqrt(40.0f));
    const BXVector3 second = g + w * (2.0f + 0.75f * 7.5f) + normal * (0.25f * 7.5f);
    EXPECT_NEAR(Length(cursor.avSidePoint[0] - second), 0.0f, 1e-4f);
    cursor.RememberColision(base, BXVector3(0.0f, 30.0f, 40.0f), BXVector3(0.0f, 20.0f, 30.0f), w, normal);
    EXPECT_EQ(cursor.afWidth[1], 7.5f);
    EXPECT_NEAR(cursor.avSidePoint[1].y, 10.0f, 1e-4f);
}

// With both side points remembered, the ray aims at their midpoint pushed
// out across the path by their mean width; a clear line from there makes
// it the detour.
TEST_F(VantorWebRushChainTest, BothSidePointsAimAtTheirMidpointPushedOut)
{
    const BXVector3 base(0.0f, 0.0f, 0.0f);
    const BXVector3 target(0.0f, 0.0f, 20.0f);
    R::DoubleRayCheckCursor cursor(5.0f);
    cursor.avSidePoint[0] = BXVector3(0.0f, 4.0f, 6.0f);
    cursor.avSidePoint[1] = BXVector3(0.0f, 8.0f, 14.0f);
    cursor.afWidth[0] = 7.5f;
    cursor.afWidth[1] = 5.0f;
    EXPECT_EQ(Rush().TryDoubleRayCheck(cursor, base, target, BXMatrix3::sIdentity, true, true), R::kDoubleRayDetour);
    // Across the path in the plane of the path and up: +Y here.
    const BXVector3 aim(0.0f, 6.0f + 6.25f, 10.0f);
    const WebRushGhost& stacked = Rush().GetStackedGhost();
    ASSERT_TRUE(stacked.IsValid());
    EXPECT_NEAR(Length(stacked.AimPos.GetPos() - aim), 0.0f, 1e-4f);
    ASSERT_EQ(mWorld.mRays.size(), 2u);
    EXPECT_NEAR(Length(BXVector3(mWorld.mRays[0].start) - BXVector3(0.0f, 0.25f, 0.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(Length(BXVector3(mWorld.mRays[1].start) - aim), 0.0f, 1e-4f);
}

// The curve ball around a low wall across the path: the first try
// remembers the hit, the second goes over it and stacks an airborne ghost
// at the side point; a wall too high gives up after four tries, a path
// beyond the check distance at once.
TEST_F(VantorWebRushChainTest, CurveBallTable)
{
    struct Case {
        const char* name;
        float top;
        float maxDistance;
        bool result;
        size_t rays;
    } const cases[] = {
        {"low wall: detour over it", 3.0f, 150.0f, true, 3},
        {"high wall: four tries", 1000.0f, 150.0f, false, 7},
        {"beyond the check distance", 3.0f, 10.0f, false, 1},
    };
    const BXVector3 base(0.0f, 0.0f, 0.0f);
    const BXVector3 target(0.0f, 0.0f, 20.0f);
    WebRushGhost ghost = Target(target, WEBRUSHLAND_GROUND);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WebRushGhostManager::smfCheckMaxDistance = c.maxDistance;
        mWalls = {Wall{BXVector3(0.0f, 0.0f, 1.0f), 10.0f, c.top}};
        EXPECT_EQ(Rush().CheckCurveBall(base, base, target, &ghost, BXMatrix3::sIdentity, false, true), c.result);
        EXPECT_EQ(mWorld.mRays.size(), c.rays);
        if (!c.result) {
            EXPECT_FALSE(Rush().GetStackedGhost().IsValid());
            continue;
        }
        // Over the wall, before it.
        const WebRushGhost& stacked = Rush().GetStackedGhost();
        ASSERT_TRUE(stacked.IsValid());
        EXPECT_GT(stacked.AimPos.GetPos().y, c.top);
        EXPECT_LT(stacked.AimPos.GetPos().z, 10.0f);
        EXPECT_EQ(stacked.Land, WEBRUSHLAND_AIR);
        EXPECT_EQ(stacked.AirborneStacked, 1);
        EXPECT_EQ(stacked.LandPos.GetPos().z, stacked.AimPos.GetPos().z);
    }
    // A clear direct ray from `from` needs no detour at all; nor does a
    // ledge-run target.
    TearDown();
    SetUp();
    EXPECT_TRUE(Rush().CheckCurveBall(base, base, target, &ghost, BXMatrix3::sIdentity, true, true));
    EXPECT_EQ(mWorld.mRays.size(), 1u);
    EXPECT_FALSE(Rush().GetStackedGhost().IsValid());
    ghost.Land = 13;
    mWalls = {Wall{BXVector3(0.0f, 0.0f, 1.0f), 10.0f}};
    EXPECT_TRUE(Rush().CheckCurveBall(base, base, target, &ghost, BXMatrix3::sIdentity, true, true));
    EXPECT_EQ(mWorld.mRays.size(), 1u);
}

// Where the curve ball's detour lies, ray by ray, for a 20 m rush blocked by
// a 3 m wall in the near or the far half of the path. The first ray (from
// 0.25 above the start) hits the wall; the side point is the hit taken
// along the path, pushed up across it by its own height plus 0.75 of the
// side's width (5 m) and back off the wall by a quarter of that width; the
// second ray reaches it, and the third passes over the wall to the target.
TEST_F(VantorWebRushChainTest, CurveBallDetourTrace)
{
    struct Case {
        const char* name;
        float wall;
        BXVector3 detour;
    } const cases[] = {
        {"wall in the near half", 10.0f, BXVector3(0.0f, 3.999990f, 8.749219f)},
        {"wall in the far half", 14.0f, BXVector3(0.0f, 3.899999f, 12.749799f)},
    };
    const BXVector3 base(0.0f, 0.0f, 0.0f);
    const BXVector3 target(0.0f, 0.0f, 20.0f);
    const BXVector3 lifted(0.0f, 0.25f, 0.0f);
    constexpr float kTop = 3.0f;
    WebRushGhost ghost = Target(target, WEBRUSHLAND_GROUND);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWalls = {Wall{BXVector3(0.0f, 0.0f, 1.0f), c.wall, kTop}};
        ASSERT_TRUE(Rush().CheckCurveBall(base, base, target, &ghost, BXMatrix3::sIdentity, false, true));
        const BXVector3 rays[][2] = {{lifted, target}, {lifted, c.detour}, {c.detour, target}};
        ASSERT_EQ(mWorld.mRays.size(), std::size(rays));
        for (size_t i = 0; i < std::size(rays); ++i) {
            SCOPED_TRACE(i);
            const BXVector3 start = mWorld.mRays[i].start;
            const BXVector3 end = start + BXVector3(mWorld.mRays[i].rayVector);
            EXPECT_NEAR(Length(start - rays[i][0]), 0.0f, 1e-4f);
            EXPECT_NEAR(Length(end - rays[i][1]), 0.0f, 1e-4f);
            EXPECT_FLOAT_EQ(mWorld.mRays[i].radius, 0.2f);
        }
        const WebRushGhost& stacked = Rush().GetStackedGhost();
        ASSERT_TRUE(stacked.IsValid());
        EXPECT_NEAR(Length(stacked.AimPos.GetPos() - c.detour), 0.0f, 1e-4f);
        EXPECT_NEAR(Length(stacked.LandPos.GetPos() - c.detour), 0.0f, 1e-4f);
        // Upright, facing the detour across the ground.
        EXPECT_NEAR(Length(stacked.LandOri.GetUp() - BXVector3(0.0f, 1.0f, 0.0f)), 0.0f, 1e-5f);
        EXPECT_NEAR(Length(stacked.LandOri.GetAt() - BXVector3(0.0f, 0.0f, 1.0f)), 0.0f, 1e-5f);
    }
}

// A detour made while a chain waits goes first: it becomes the next
// target, and the chain's continuation is kept behind it.
TEST_F(VantorWebRushChainTest, DetourGoesBeforeTheChainsContinuation)
{
    const BXVector3 base(0.0f, 0.0f, 0.0f);
    const BXVector3 target(0.0f, 0.0f, 20.0f);
    WebRushGhost ghost = Target(target, WEBRUSHLAND_GROUND);
    RushAhead();
    Rush().SetNextGhost(Target(BXVector3(5.0f, 0.0f, 40.0f), WEBRUSHLAND_GROUND), false, nullptr, false);
    ASSERT_TRUE(Rush().IsNextPending());
    mWalls = {Wall{BXVector3(0.0f, 0.0f, 1.0f), 10.0f, 3.0f}};
    ASSERT_TRUE(Rush().CheckCurveBall(base, base, target, &ghost, BXMatrix3::sIdentity, false, false));
    EXPECT_EQ(Rush().GetNextGhost().AirborneStacked, 1);
    EXPECT_NEAR(Rush().GetNextGhost().AimPos.GetPos().z, 8.749219f, 1e-4f);
    EXPECT_EQ(Rush().GetStackedGhost().AimPos.GetPos().x, 5.0f);
    EXPECT_EQ(Rush().GetStackedGhost().AimPos.GetPos().z, 40.0f);
}

// Whether the running leg may finish while a next target waits behind it.
TEST_F(VantorWebRushChainTest, AllowNextMoveTable)
{
    struct Case {
        const char* name;
        BXVector3 next;
        uint8_t nextLand;
        uint32_t context;
        bool pending;
        bool allowed;
    } const cases[] = {
        {"nothing pending", BXVector3(0.0f, 0.0f, 40.0f), WEBRUSHLAND_WALL_A, 0, false, true},
        {"next ahead, line clear", BXVector3(0.0f, 0.0f, 40.0f), WEBRUSHLAND_WALL_A, 0, true, true},
        {"next within 6 m of the end", BXVector3(0.0f, 0.0f, 25.0f), WEBRUSHLAND_WALL_A, 0, true, false},
        {"next back behind the hero", BXVector3(0.0f, 0.0f, -10.0f), WEBRUSHLAND_WALL_A, 0, true, false},
        {"indoors", BXVector3(0.0f, 0.0f, 40.0f), WEBRUSHLAND_WALL_A, 1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        RushAhead();
        if (c.pending)
            Rush().SetNextGhost(Target(c.next, c.nextLand), false, nullptr, false);
        ASSERT_EQ(Rush().IsNextPending(), c.pending);
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        EXPECT_EQ(Rush().IsAllowNextMove(BXVector3(0.0f, 1.0f, 20.0f)), c.allowed);
    }
}

// A next target less than 6 m from the current one never lets the leg
// finish: the next update restarts MoveIn toward it from the air.
TEST_F(VantorWebRushChainTest, NearNextTargetCutsTheLegAtOnce)
{
    RushAhead();
    Update();
    ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEIN);
    Rush().SetNextGhost(Target(BXVector3(3.0f, 0.0f, 22.0f)), false, nullptr, false);
    const uint32_t forced = mWorld.muiForcedTransitions;
    Update();
    EXPECT_EQ(Rush().GetTargetGhost().AimPos.GetPos().x, 3.0f);
    EXPECT_FALSE(Rush().IsNextPending());
    EXPECT_EQ(mWorld.muiForcedTransitions, forced + 1);
}

// In the air toward an air target, a new target lengthens the running path
// when the way on is clear; a blocked way leaves it a chained target.
TEST_F(VantorWebRushChainTest, AirborneContinuityLengthensThePath)
{
    for (const bool blocked : {false, true}) {
        SCOPED_TRACE(blocked ? "blocked" : "clear");
        TearDown();
        SetUp();
        Rush().SetNextGhost(Target(BXVector3(0.0f, 10.0f, 20.0f), WEBRUSHLAND_AIR), true, nullptr, true);
        Start(&Hero().GetGroundMove());
        ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
        if (blocked)
            mWalls = {Wall{BXVector3(0.0f, 0.0f, 1.0f), 30.0f}};
        Rush().SetNextGhost(Target(BXVector3(0.0f, 10.0f, 45.0f)), true, nullptr, true);
        EXPECT_EQ(Rush().IsNextPending(), blocked);
        EXPECT_EQ(mWorld.mSplinePoints.size(), blocked ? 2u : 3u);
        EXPECT_EQ(Rush().GetTargetGhost().AimPos.GetPos().z, blocked ? 20.0f : 45.0f);
        if (!blocked) {
            EXPECT_EQ(Rush().GetLastGhost().AimPos.GetPos().z, 20.0f);
            EXPECT_EQ(Rush().GetEndType(), R::kSurfaceGround);
        }
    }
}

// A whole rush whose straight line a 1.6 m wall 10 m ahead blocks: the
// detour over the wall becomes the first leg (an air point, the chain's
// stacked ghost, its Out a bounce toward what follows) and the target
// waits as the chain's final ghost. The hero follows his path point each
// frame, rising toward the detour while the leg's In runs; when it ends the
// rush starts again from the air (start type 3, an air In) toward the
// target, passes over the wall and lands there. The trace: every third frame and each change of leg, the frame,
// the state, the start type, where the path puts him and the leg's target.
TEST_F(VantorWebRushChainTest, CurveBallRushTrace)
{
    constexpr int kMostFrames = 200;
    constexpr int kEvery = 3;
    constexpr float kWallZ = 10.0f;
    constexpr float kWallTop = 1.6f;
    const BXVector3 end(0.0f, 0.0f, 20.0f);
    using webrushfixture::Row;
    Row airIn{WebRushMoveParams::TABLE_AIRIN, kInCue, kInChannels};
    airIn.yawTolerance = 180.0f;
    Row airOut{WebRushMoveParams::TABLE_OUT, kOutCue};
    airOut.surfaceOrYaw = R::kSurfaceAir;
    Row bounceIn{WebRushMoveParams::TABLE_BOUNCEIN, kOutCue};
    bounceIn.surfaceOrYaw = R::kSurfaceAir;
    mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock({
        Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels},
        airIn,
        Row{WebRushMoveParams::TABLE_OUT, kOutCue},
        airOut,
        bounceIn,
    });
    mWalls = {Wall{BXVector3(0.0f, 0.0f, 1.0f), kWallZ, kWallTop}};
    WebRushGhost ghost = Target(end);
    ghost.Option78 = 1;
    Rush().SetNextGhost(ghost, true, nullptr, true);
    ASSERT_TRUE(Rush().IsNextPending());
    const WebRushGhost& detour = Rush().GetNextGhost();
    EXPECT_EQ(detour.AirborneStacked, 1);
    EXPECT_EQ(detour.Land, WEBRUSHLAND_AIR);
    EXPECT_GT(detour.AimPos.GetPos().y, kWallTop);
    EXPECT_LT(detour.AimPos.GetPos().z, kWallZ);
    EXPECT_LT(Length(Rush().GetFinalGhost().AimPos.GetPos() - end), 1e-4f);
    Start(&Hero().GetGroundMove());

    std::vector<std::string> trace;
    BXVector3 legEnd = Rush().GetTargetGhost().AimPos.GetPos();
    BXVector3 at = BXVector3::sZero;
    for (int frame = 1; frame <= kMostFrames && Rush().GetCurrentState(0) != R::STATE_LAND; ++frame) {
        mWorld.mFollows.clear();
        Update();
        if (!mWorld.mFollows.empty()) {
            const BXVector3 to = mWorld.mFollows.back().target;
            if (at.z < kWallZ && to.z >= kWallZ)
                EXPECT_GT(at.y + (to.y - at.y) * (kWallZ - at.z) / (to.z - at.z), kWallTop) << frame;
            at = to;
            PlayerData::smHeroPos.SetRow(3, at);
        }
        const BXVector3 target = Rush().GetTargetGhost().AimPos.GetPos();
        const bool newLeg = Length(target - legEnd) > 1e-4f;
        legEnd = target;
        if (frame % kEvery != 0 && !newLeg)
            continue;
        char line[128];
        std::snprintf(line, sizeof(line), "%d %u %u %.3f %.3f %.3f to %.3f %.3f %.3f", frame, Rush().GetCurrentState(0),
                      Rush().GetStartType(), at.x, at.y, at.z, target.x, target.y, target.z);
        trace.push_back(line);
    }
    const std::vector<std::string> golden = {
        "3 0 0 0.000 1.447 1.440 to 0.000 4.833 8.554",    "6 0 0 0.000 2.482 2.880 to 0.000 4.833 8.554",
        "9 0 3 0.000 2.678 4.310 to 0.000 0.000 20.000",   "12 0 3 0.000 2.658 7.689 to 0.000 0.000 20.000",
        "15 0 3 0.000 2.246 11.538 to 0.000 0.000 20.000", "18 2 0 0.000 1.035 15.190 to 0.000 0.000 20.000",
        "21 2 0 0.000 0.578 16.670 to 0.000 0.000 20.000", "24 2 0 0.000 0.308 18.150 to 0.000 0.000 20.000",
        "27 2 0 0.000 0.061 19.630 to 0.000 0.000 20.000",
    };
    if (trace != golden)
        for (const std::string& line : trace)
            std::printf("        \"%s\",\n", line.c_str());
    EXPECT_EQ(trace, golden);
    ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_LAND);
    EXPECT_LT(Length(Rush().GetTargetGhost().AimPos.GetPos() - end), 1e-4f);
    EXPECT_NE(mpHero->NextMain(), &Hero().GetFall());
}

} // namespace

} // namespace VantorWebRushChainTest_cpp
