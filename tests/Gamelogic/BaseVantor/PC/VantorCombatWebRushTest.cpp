// The combat web rush: it registers as a ghost provider, turns the enemies
// a web-rush move fits into ghost records (type, facing, landing and aim,
// register fields), lists the unreachable ones, and on selection hands the
// move to the combat module, which performs it on landing.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "../Helper/CombatMoveListBuilder.h"
#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostManager.h"
#include "Gamelogic/BaseVantor/Manager/WebRushGhostMsgData.h"
#include "VantorCombatAnimFixture.h"

namespace VantorCombatWebRushTest_cpp {

namespace {

using VCW = VantorCombatWebRush;
constexpr uint32_t kWebRushList = 0x1271159Au;
constexpr uint32_t kOutOfCombat = 29;
constexpr float kfEps = 1e-4f;

class VantorCombatWebRushTest : public VantorCombatAnimFixture {
protected:
    static VantorCombatWebRushTest* Rush() { return static_cast<VantorCombatWebRushTest*>(Current()); }

    void AddBlocks() override { SetList({460}); }

    void SetUp() override
    {
        VantorCombatAnimFixture::SetUp();
        mpSaved3dObj = gpAPI3dObj;
        m3dObj = *gpAPI3dObj;
        m3dObj.IsVisibleInCam = [](GameObjHandle, GetObjParams*, GameObjHandle, GetObjParams*) { return true; };
        gpAPI3dObj = &m3dObj;
        for (auto& enemy : mEnemies) {
            TestLogic::MessageFn plain = Logic(enemy->mpObject)->mOnMessage;
            Logic(enemy->mpObject)->mOnMessage = [plain](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
                if (id == CombatHelper::kMsgFillWebRushData)
                    static_cast<CombatHelperData*>(data)->muiArchetype = Rush()->muiArchetype;
                return plain(logic, id, data);
            };
        }
        // Only the enemy ahead takes part unless a test adds the others.
        while (CombatTableManager::smEnemiesArray.GetCount() > 1)
            CombatTableManager::smEnemiesArray.Erase(CombatTableManager::smEnemiesArray.GetCount() - 1);
        Reload();
    }
    void TearDown() override
    {
        gpAPI3dObj = mpSaved3dObj;
        VantorCombatAnimFixture::TearDown();
    }

    // The web-rush list: one out-of-combat move per node.
    void SetList(const std::vector<uint32_t>& nodes)
    {
        std::vector<CombatMoveDesc> moves(nodes.size());
        for (size_t i = 0; i < nodes.size(); ++i) {
            moves[i].muiType = kOutOfCombat;
            moves[i].muiNode = nodes[i];
            moves[i].mfMaxDistance = 20.0f;
        }
        const std::vector<uint8_t> bytes = CombatMoveListBuilder::Build(moves);
        std::vector<uint32_t>& words = mBlocks[kWebRushList];
        words.assign((bytes.size() + 3) / 4, 0);
        std::memcpy(words.data(), bytes.data(), bytes.size());
    }
    void Reload() { Send(VCW::kMsgPlayerContextChanged, nullptr); }
    VCW& WebRush() { return mpHero->GetCombatWebRush(); }

    GetWebRushGhosts_MsgData Ghosts()
    {
        GetWebRushGhosts_MsgData request;
        mPosted.clear();
        EXPECT_EQ(Send(WebRushGhostManager::kMsgGetCombatGhosts, &request), 1u);
        return request;
    }
    std::vector<WebRushUnreachableTargetsData> Unreachable() const
    {
        std::vector<WebRushUnreachableTargetsData> found;
        for (const Posted& posted : mPosted) {
            if (posted.muiId != VantorWebRushSelector::kMsgUnreachable)
                continue;
            WebRushUnreachableTargetsData data;
            EXPECT_EQ(posted.mBytes.size(), sizeof(data));
            std::memcpy(&data, posted.mBytes.data(), sizeof(data));
            found.push_back(data);
        }
        return found;
    }

    API3dObj m3dObj;
    API3dObj* mpSaved3dObj = nullptr;
    uint32_t muiArchetype = 0;
};

void ExpectNear(const BXVector3& got, const BXVector3& want)
{
    EXPECT_NEAR(got.x, want.x, kfEps);
    EXPECT_NEAR(got.y, want.y, kfEps);
    EXPECT_NEAR(got.z, want.z, kfEps);
}

} // namespace

TEST_F(VantorCombatWebRushTest, GhostTypeByNode)
{
    const struct {
        uint32_t node;
        uint32_t type;
    } cases[] = {{445, 0}, {450, 0}, {451, 6}, {455, 6}, {459, 6}, {460, 1},   {470, 1},
                 {471, 6}, {475, 1}, {479, 1}, {300, 6}, {547, 6}, {100000, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(VCW::GetGhostType(c.node), c.type) << c.node;
}

// The golden record of one ghost per case: type, facing (flipped toward
// the hero for the leap nodes), landing and aim, and register fields.
TEST_F(VantorCombatWebRushTest, GhostRecords)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t archetype;
        BXVector3 enemy;
        uint32_t type;
        // The flattened direction to the enemy, and whether the ghost faces
        // back along it.
        BXVector3 d;
        bool flipped;
        bool follows;
    };
    const BXVector3 ahead(0.0f, 0.0f, 1.0f);
    const Case cases[] = {
        {"leap flips", 450, 0, BXVector3(0.0f, 0.0f, 3.0f), 0, ahead, true, true},
        {"stealth keeps", 460, 0, BXVector3(0.0f, 0.0f, 3.0f), 1, ahead, false, true},
        {"other node", 300, 0, BXVector3(3.0f, 0.0f, 0.0f), 6, BXVector3(1.0f, 0.0f, 0.0f), false, true},
        {"mini boss fixed", 460, 22, BXVector3(0.0f, 0.0f, 3.0f), 1, ahead, false, false},
        {"straight above", 460, 0, BXVector3(0.0f, 4.0f, 0.0f), 1, ahead, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetList({c.node});
        Reload();
        muiArchetype = c.archetype;
        const BUVector3 p = c.enemy;
        GLAPIGameObj::SetPos(Target().Handle(), nullptr, nullptr, nullptr, &p);
        const GetWebRushGhosts_MsgData request = Ghosts();
        ASSERT_EQ(request.Count, 1u);
        const WebRushGhost& ghost = request.Ghosts[0];
        EXPECT_EQ(ghost.Type, c.type);
        ExpectNear(ghost.LandOri.GetAt(), c.flipped ? -c.d : c.d);
        ExpectNear(ghost.LandOri.GetUp(), BXVector3(0.0f, 1.0f, 0.0f));
        ExpectNear(ghost.LandOri.GetRight(), BXVector3(c.d.z, 0.0f, -c.d.x));
        // Moving the enemy moves a following ghost, not a fixed one.
        const BXVector3 moved = c.enemy + BXVector3(1.0f, 0.0f, 0.0f);
        const BUVector3 m = moved;
        GLAPIGameObj::SetPos(Target().Handle(), nullptr, nullptr, nullptr, &m);
        ExpectNear(ghost.LandPos.GetPos(), c.follows ? moved : c.enemy);
        ExpectNear(ghost.AimPos.GetPos(), c.follows ? moved + BXVector3(0.0f, 1.0f, 0.0f) : c.enemy);
        const WebRushDynamicGhostRegister& reg = ghost.Register;
        EXPECT_EQ(reg.Object, Target().Handle());
        EXPECT_EQ(reg.InteractObjs[0], Target().Handle());
        EXPECT_EQ(reg.InteractCount, 1u);
        EXPECT_EQ(reg.CombatSlot, 0u);
        EXPECT_EQ(reg.LinkedObject, mpHero->GetHandle());
        EXPECT_EQ(reg.Flags, 1u);
        EXPECT_EQ(reg.LandType, 8u);
        EXPECT_EQ(ghost.Land, WEBRUSHLAND_NONE);
        EXPECT_EQ(ghost.Priority, 3u);
        EXPECT_EQ(ghost.BoundObject, Target().Handle());
        EXPECT_EQ(ghost.Option78, 0u);
        EXPECT_EQ(ghost.CutMode, 2u);
        ASSERT_EQ(Unreachable().size(), 1u);
        EXPECT_EQ(Unreachable()[0].muiCount, 0u);
    }
}

// The combat module's current target never becomes a ghost; with nobody in
// range the request is left as it was and an empty list still goes out.
TEST_F(VantorCombatWebRushTest, CurrentTargetAndNobodyInRange)
{
    Combat().SetMainTarget(Target().Handle());
    GetWebRushGhosts_MsgData request = Ghosts();
    EXPECT_EQ(request.Count, 0u);
    CombatTableManager::smEnemiesArray.Clear();
    request = Ghosts();
    EXPECT_EQ(request.Ghosts, nullptr);
    EXPECT_EQ(request.Count, 0u);
    ASSERT_EQ(Unreachable().size(), 1u);
    EXPECT_EQ(Unreachable()[0].muiCount, 0u);
}

// Selection: the chosen candidate's move goes to the combat module with
// the streak cost; a stale index sends only the cost; leap nodes ask for
// the longer landing, the multi-leap is announced.
TEST_F(VantorCombatWebRushTest, SelectionHandsTheMoveOver)
{
    struct Case {
        const char* name;
        uint32_t node;
        uint32_t slot;
        bool move;
        uint32_t landType;
        float landDistance;
    };
    const Case cases[] = {
        {"stealth", 460, 0, true, 10, VantorWebRush::kfDefaultWantedLandDistance},
        {"stale index", 460, 5, false, 10, VantorWebRush::kfDefaultWantedLandDistance},
        {"leap", 445, 0, true, 8, 6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        SetList({c.node});
        Reload();
        const GetWebRushGhosts_MsgData request = Ghosts();
        ASSERT_EQ(request.Count, 1u);
        WebRushGhost chosen = request.Ghosts[0];
        chosen.Register.CombatSlot = c.slot;
        const float streak = 20.0f;
        Combat().GetCombatHelper().mfCombatStreak = streak;
        Send(VantorWebRushSelector::kMsgChosen, &chosen);
        EXPECT_EQ(chosen.Register.LandType, c.landType);
        EXPECT_FLOAT_EQ(mpHero->GetWebRush().GetWantedLandDistance(), c.landDistance);
        EXPECT_NEAR(Combat().GetCombatHelper().mfCombatStreak, streak - VCW::kDefaultCost, kfEps);
        if (!c.move) {
            EXPECT_NE(Combat().GetCurrentMove().muiCombatNode, c.node);
            continue;
        }
        EXPECT_EQ(Combat().GetCurrentMove().muiCombatNode, c.node);
        EXPECT_EQ(Combat().GetMainTarget(), Target().Handle());
    }
}

// End to end: the ghost picked, the move handed over, the landing, and the
// engagement plays its first section on both sides.
TEST_F(VantorCombatWebRushTest, SelectLandEngage)
{
    SetList({445});
    Reload();
    const GetWebRushGhosts_MsgData request = Ghosts();
    ASSERT_EQ(request.Count, 1u);
    WebRushGhost chosen = request.Ghosts[0];
    Send(VantorWebRushSelector::kMsgChosen, &chosen);
    uint8_t answer = 0;
    Send(VC::kMsgWebRushLand, &answer);
    Switch();
    EXPECT_EQ(Combat().GetCurrentState(0), VC::VNCOMBAT_WRENGAGEMENTLEAP);
    EXPECT_EQ(Combat().GetEngagementNode(), 445u);
    EXPECT_FALSE(Target().mSyncs.empty());
    EXPECT_EQ(EnemySections(Target().Handle()).back(), VC::kSectionWindUp);
}

// A rush onto an enemy (kind 12) resets and stops the combat streak timer so
// the streak does not run down on the way; a rush to any other kind of
// target leaves it running.
TEST_F(VantorCombatWebRushTest, RushOntoAnEnemyStopsTheStreakTimer)
{
    constexpr uint32_t kEnemyKind = 12;
    constexpr uint32_t kSurfaceKind = 3;
    for (const uint32_t kind : {kSurfaceKind, kEnemyKind}) {
        SCOPED_TRACE(kind);
        SwitchTo(&Combat());
        SwitchTo(&mpHero->GetGroundMove());
        const uint32_t streak = Combat().GetTimer(VC::TIMER_STREAK_DECREMENT);
        ASSERT_TRUE(Running(streak));
        WebRushGhost ghost;
        const BXVector3 at(0.0f, 0.0f, 8.0f);
        ghost.AimPos.Init(at);
        ghost.LandPos.Init(at);
        ghost.Type = kind;
        ghost.Land = WEBRUSHLAND_GROUND;
        mpHero->GetWebRush().SetNextGhost(ghost, true, nullptr, true);
        EXPECT_EQ(Running(streak), kind != kEnemyKind);
    }
}

} // namespace VantorCombatWebRushTest_cpp
