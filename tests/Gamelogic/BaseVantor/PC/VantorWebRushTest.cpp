#include "Gamelogic/BaseVantor/PC/VantorWebRush.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIInput.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "FakeHero.h"
#include "FakeHeroWorld.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseGameplay/Manager/AlertManager.h"
#include "Gamelogic/BaseGameplay/Manager/CombatTableManager.h"
#include "Gamelogic/BaseGameplay/Objects/InteractiveObjectModule.h"
#include "Gamelogic/BaseGameplay/Objects/WebRopeRecorder.h"
#include "Gamelogic/BaseVantor/PC/StartWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/StopWebRopeArgs.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/BaseVantor/PC/VantorWebRushSelector.h"
#include "Gamelogic/BaseVantor/PC/WebRushInteractionData.h"
#include "Gamelogic/BaseVantor/PC/WebRushMoveParams.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/CameraWebRush.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Common/Helper/PositionHelperArgs.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/RandGen.h"
#include "WebRushHeroTest.h"
#include "WebRushMoveFixture.h"

namespace VantorWebRushTest_cpp {

namespace {

using R = VantorWebRush;

constexpr GameObjHandle kCameraManager = 0xCA3A;
constexpr GameObjHandle kCameraHolder = 0xC401;
constexpr GameObjHandle kAlertManager = 0xA1E7;
constexpr GameObjHandle kCombatTable = 0xC7AB;
using webrushfixture::kFrame;
constexpr uint32_t kOutdoorMoves = 0x0E75F8D1;
constexpr uint32_t kInCue = 0x1A01;
constexpr uint32_t kOutCue = 0x1A02;
constexpr uint32_t kBounceCue = 0x1A03;
constexpr float kOutDuration = 0.5f;
// The In's channels: 0.4375 s (7 steps at 16 frames a second), 10 m along
// the path with a 1 m bump of height; its ninth update ends it.
constexpr uint32_t kInChannels = 0xC4A1;
constexpr uint32_t kInFrames = 8;
constexpr uint32_t kInFrameRate = 16;
constexpr float kInTravel = 10.0f;
constexpr float kInBump = 1.0f;
constexpr int kInUpdates = 9;

// A move block from the ground to the ground covering any rush: an In, an
// Out, and the In of a chained rush (a bounce out), both Ins on the same
// channels.
std::vector<uint8_t> GroundMoveBlock()
{
    using webrushfixture::Row;
    return webrushfixture::MoveBlock({
        Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels},
        Row{WebRushMoveParams::TABLE_OUT, kOutCue},
        Row{WebRushMoveParams::TABLE_BOUNCEOUT, kBounceCue, kInChannels},
    });
}

// A main module the rush may start from: its situation bits and type.
class PreviousModule : public VantorModule {
public:
    PreviousModule(uint32_t flags, uint32_t type) : VantorModule(1, 1), muiFlags(flags), muiType(type) {}
    uint32_t GetStateFlag() override { return muiFlags; }
    uint32_t GetModuleType() const override { return muiType; }

private:
    uint32_t muiFlags;
    uint32_t muiType;
};

class VantorWebRushTest : public webrushfixture::WebRushHeroTest {
protected:
    void SetUp() override
    {
        mWorld.mMessages.clear();
        mWorld.mAnswers.clear();
        mTrace.clear();
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhCameraHolder = kCameraHolder;
        PlayerData::smHeroPos = BXMatrix4::sIdentity;
        AlertManager::smhAlertManager = kAlertManager;
        CombatTableManager::smhCombatTableManager = kCombatTable;
        mWorld.mBlocks[kOutdoorMoves] = GroundMoveBlock();
        mWorld.mBinaries[kInChannels] = webrushfixture::TravelChannels(kInFrames, kInFrameRate, kInTravel, kInBump);
        mWorld.mfAnimDuration = kOutDuration;
        MakeHero();
    }

    void TearDown() override
    {
        mpHero.reset();
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        AlertManager::smhAlertManager = kNoGameObjHandle;
        CombatTableManager::smhCombatTableManager = kNoGameObjHandle;
    }

    static WebRushGhost Target(uint32_t kind, const BXVector3& at, GameObjHandle object = kNoGameObjHandle)
    {
        WebRushGhost ghost;
        ghost.AimPos.Init(at);
        ghost.LandPos.Init(at);
        ghost.Land = WEBRUSHLAND_GROUND;
        ghost.Type = kind;
        ghost.Option78 = 0;
        ghost.Register.Object = object;
        ghost.Register.LinkedObject = object;
        return ghost;
    }
};

TEST_F(VantorWebRushTest, StartTypeTable)
{
    struct Case {
        const char* name;
        bool previous;
        uint32_t flags;
        uint32_t type;
        bool wallLeft;
        uint32_t kind;
        uint32_t start;
    } const cases[] = {
        {"no previous module", false, 0, 0, false, 3, 3},
        {"air", true, 0x8, 2, false, 3, 3},
        {"air wins over ground", true, 0x9, 2, false, 3, 3},
        {"ground", true, 0x1, 0, false, 3, 0},
        {"wall", true, 0x80, 9, false, 3, 1},
        {"wall idle, wall left", true, 0x8080, 22, true, 3, 4},
        {"wall idle, wall right", true, 0x8080, 22, false, 3, 5},
        {"perch", true, 0x800, 14, false, 3, 7},
        {"ledge run", true, 0x800, 16, false, 3, 7},
        {"vertical perch", true, 0x800, 15, false, 3, 8},
        {"crawl", true, 0x2000, 8, false, 3, 6},
        {"ceiling only", true, 0x100, 8, false, 3, 3},
        {"interaction kind 0", true, 0x1, 0, false, 0, 15},
        {"interaction kind 11", true, 0x1, 0, false, 11, 15},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Hero().GetWallIdle().ForceWallIdle(BXVector3(0.0f, 0.0f, 0.0f), BXMatrix3(), c.wallLeft, nullptr, false, false,
                                           false);
        Rush().SetNextGhost(Target(c.kind, BXVector3(0.0f, 0.0f, 10.0f), 0x7A01), false, nullptr, true);
        PreviousModule previous(c.flags, c.type);
        EXPECT_EQ(Rush().FindStartType(c.previous ? &previous : nullptr), c.start);
    }
}

// Activation: no gravity, the rush camera asked and registered, MoveIn
// next, the rush back refused; release: the camera given back, the hero's
// exit velocity, the holder's cue stopped before a landing, and the last
// target told only when the rush back follows.
TEST_F(VantorWebRushTest, ActivationAndReleaseTrace)
{
    struct Case {
        const char* name;
        bool toRushBack;
        size_t noLongerTarget;
    } const cases[] = {{"to the rush back", true, 1}, {"to the ground", false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const GameObjHandle target = Named(0x7A02, GAMEOBJ_3DOBJ);
        mWorld.mParams.gravity = BUVector3(0.0f, -9.8f, 0.0f);
        Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 10.0f), target), true, nullptr, true);
        mWorld.mMessages.clear();
        FakeHero::SetState(Hero().GetWebShot(), VantorWebShot::STATE_WEBSHOT);
        LogicModuleEnabled_MsgData enabled{&Hero().GetGroundMove()};
        Rush().Activate(enabled);
        EXPECT_EQ(mWorld.mParams.gravity.y, 0.0f);
        EXPECT_EQ(Rush().GetNextState(0), R::STATE_MOVEIN);
        EXPECT_EQ(Rush().GetStateFlag(), R::kStateFlagsActive);
        EXPECT_EQ(Rush().GetStartType(), R::kSurfaceGround);
        EXPECT_EQ(Hero().GetWebShot().GetNextState(0), VantorWebShot::STATE_IDLE);
        EXPECT_EQ(Hero().GetWebRushSelector().GetConfigFlags() & VantorWebRushSelector::kRushBackAllowed, 0);
        ASSERT_EQ(Of(CameraWebRush::kMsgStep3drAnimated).size(), 1u);
        EXPECT_EQ(Of(CameraWebRush::kMsgStep3drAnimated)[0].to, mhRushCamera);
        const auto registered = Of(CameraMsg::kRegister);
        ASSERT_EQ(registered.size(), 1u);
        EXPECT_TRUE(registered[0].posted);
        const auto record = FakeHeroWorld::PayloadAs<RegisterCamData>(registered[0]);
        EXPECT_EQ(record.muiPriority, 7u);
        EXPECT_EQ(record.muiLayer, 0u);
        EXPECT_EQ(record.mhCamera, mhRushCamera);

        mWorld.mMessages.clear();
        LogicModuleDisabled_MsgData disabled{c.toRushBack ? static_cast<BaseObject*>(&Hero().GetWebRushBack())
                                                          : &Hero().GetGroundMove()};
        Rush().Deactivate(disabled);
        size_t told = 0;
        for (const auto& message : Of(R::kMsgNoLongerTarget))
            told += message.to == target ? 1 : 0;
        EXPECT_EQ(told, c.noLongerTarget);
        const auto released = Of(CameraMsg::kUnregister);
        ASSERT_EQ(released.size(), 1u);
        EXPECT_EQ(FakeHeroWorld::PayloadAs<RegisterCamData>(released[0]).muiPriority, 14u);
        EXPECT_EQ(Of(CameraHolder::kMsgStopSecondAnim).size(), 1u);
        EXPECT_EQ(Of(CameraWebRush::kMsgInputLock).size(), 1u);
        const uint8_t config = Hero().GetWebRushSelector().GetConfigFlags();
        EXPECT_NE(config & VantorWebRushSelector::kRushBackAllowed, 0);
        EXPECT_NE(config & VantorWebRushSelector::kContextualFirst, 0);
        EXPECT_FALSE(Rush().GetLastGhost().IsValid());
    }
}

TEST_F(VantorWebRushTest, HACKWaitActivatesOnTheThirdUpdate)
{
    FakeHero::Enter(Rush(), R::STATE_HACKWAIT);
    Update();
    Update();
    EXPECT_TRUE(Of(CameraWebRush::kMsgStep3drAnimated).empty());
    FakeHero::Update(Rush(), R::STATE_HACKWAIT, kFrame);
    EXPECT_EQ(Of(CameraWebRush::kMsgStep3drAnimated).size(), 1u);
    EXPECT_EQ(Rush().GetNextState(0), R::STATE_MOVEIN);
}

TEST_F(VantorWebRushTest, MessagesTable)
{
    float distance = 0.5f;
    EXPECT_EQ(Rush().HandleMessage(R::kMsgWantedLandDistance, &distance), 1u);
    EXPECT_EQ(Rush().GetWantedLandDistance(), 1.5f);
    distance = 3.0f;
    Rush().HandleMessage(R::kMsgWantedLandDistance, &distance);
    EXPECT_EQ(Rush().GetWantedLandDistance(), 3.0f);

    EXPECT_EQ(Rush().HandleMessageWhenActive(R::kMsgFall, nullptr), 1u);
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetFall());

    bool busy = true;
    EXPECT_EQ(Rush().HandleMessageWhenActive(R::kMsgIsBusy, &busy), 1u);
    EXPECT_FALSE(busy);
}

// A kind-2 target landing within 1 m of the current kind-2 target is no new
// target; the same object as the last rush is none either; a land of 15 is
// ignored.
TEST_F(VantorWebRushTest, HandOverRefusals)
{
    Rush().SetNextGhost(Target(2, BXVector3(0.0f, 0.0f, 10.0f)), true, nullptr, true);
    Rush().SwapGhostToNext();
    struct Case {
        const char* name;
        WebRushGhost ghost;
        bool taken;
    };
    WebRushGhost noLand = Target(3, BXVector3(0.0f, 0.0f, 20.0f), 0x51);
    noLand.Land = WEBRUSHLAND_NONE;
    const Case cases[] = {
        {"free ghost 0.9 m away", Target(2, BXVector3(0.0f, 0.0f, 10.9f)), false},
        {"free ghost 1.1 m away", Target(2, BXVector3(0.0f, 0.0f, 11.1f)), true},
        {"no land", noLand, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t before = mWorld.mMessages.size();
        Rush().SetNextGhost(c.ghost, true, nullptr, true);
        EXPECT_EQ(Rush().IsNextPending(), c.taken);
        EXPECT_EQ(mWorld.mMessages.size() != before, c.taken);
        Rush().SwapGhostToNext();
    }
    // Of two level objects in a row, the second hand-over of the same one
    // is ignored.
    const GameObjHandle object = Named(0x7A03, GAMEOBJ_3DOBJ);
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 30.0f), object), true, nullptr, true);
    Rush().SwapGhostToNext();
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 31.0f), object), true, nullptr, true);
    EXPECT_FALSE(Rush().IsNextPending());
}

// Who is alerted by the kind of the target and the alert radius.
TEST_F(VantorWebRushTest, AlertTable)
{
    constexpr float kNoAnswer = -1.0f;
    struct Case {
        const char* name;
        uint32_t kind;
        float radius;
        bool flag;
        size_t awayAlerts;
        size_t shortRelays;
        size_t farNotices;
    } const cases[] = {
        {"kind 0: quiet", 0, 100.0f, true, 0, 0, 0},           {"kind 7: quiet", 7, 100.0f, true, 0, 0, 0},
        {"kind 12: combat", 12, 100.0f, true, 0, 0, 0},        {"kind 3 within the radius", 3, 11.0f, false, 1, 1, 0},
        {"kind 3 beyond the radius", 3, 9.0f, false, 1, 0, 1}, {"no radius answered", 3, kNoAnswer, false, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWorld.mAnswers[kAlertManager] = [&](uint32_t id, void* data) -> uint32_t {
            if (id == AlertManager::kMsgGetValue && c.radius != kNoAnswer)
                *static_cast<float*>(data) = c.radius;
            return 1;
        };
        Rush().SetNextGhost(Target(c.kind, BXVector3(0.0f, 0.0f, 10.0f), 0x7A10), true, nullptr, true);
        EXPECT_EQ((Rush().GetStateFlag() & R::kStateFlagAlerting) != 0, c.flag);
        EXPECT_EQ(Of(AlertManager::kMsgHeroWebRushAway).size(), c.awayAlerts);
        const auto relays = Of(CombatTableManager::kMsgToBankedEnemies);
        ASSERT_EQ(relays.size(), c.shortRelays);
        if (!relays.empty()) {
            EXPECT_TRUE(relays[0].posted);
            EXPECT_EQ(FakeHeroWorld::PayloadAs<uint32_t>(relays[0]), R::kHeroShortWebRushAway);
        }
        EXPECT_EQ(Of(R::kMsgFarRushAway).size(), c.farNotices);
        EXPECT_EQ(Of(CombatTableManager::kMsgHeroWebRushAway).size(), c.farNotices);
        if (c.awayAlerts != 0) {
            EXPECT_FLOAT_EQ(AlertManager::smfSqrDistMovedInLastWRAway, 100.0f);
        }
    }
}

// The interaction offset moves the aim point along the target's axes; an
// offset still unknown (infinite) leaves it where it is.
TEST_F(VantorWebRushTest, InteractionOffsetOnlyWhenFinite)
{
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        BXVector3 offset;
        BXVector3 aim;
    } const cases[] = {
        {"finite", BXVector3(1.0f, 2.0f, 3.0f), BXVector3(1.0f, 2.0f, 13.0f)},
        {"unknown", BXVector3(inf, inf, inf), BXVector3(0.0f, 0.0f, 10.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WebRushGhost ghost = Target(3, BXVector3(0.0f, 0.0f, 10.0f), 0x7A20);
        ghost.LandOri = BXMatrix3::sIdentity;
        ghost.Register.AnimOffset = c.offset;
        Rush().SetNextGhost(ghost, true, nullptr, true);
        ASSERT_TRUE(Rush().IsNextPending());
        const BXVector3 aim = Rush().GetNextGhost().AimPos.GetPos();
        EXPECT_TRUE(std::isfinite(aim.x) && std::isfinite(aim.y) && std::isfinite(aim.z));
        EXPECT_FLOAT_EQ(aim.x, c.aim.x);
        EXPECT_FLOAT_EQ(aim.y, c.aim.y);
        EXPECT_FLOAT_EQ(aim.z, c.aim.z);
        EXPECT_EQ(Rush().GetLastGhost().AimPos.GetPos().z, 10.0f);
    }
}

// A tap rush from the ground to the ground: the selector's lock is held
// for the first fifth of the path, the states run In, Move, Out and Land,
// and the landing hands the hero to the ground move.
TEST_F(VantorWebRushTest, TapRushFromGroundToGround)
{
    const GameObjHandle target = Named(0x7A30, GAMEOBJ_3DOBJ);
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 10.0f), target), true, nullptr, true);
    EXPECT_EQ(mpHero->NextMain(), &Rush());
    EXPECT_EQ(Rush().GetNextGhost().CutMode, 1);
    EXPECT_EQ(Of(CameraWebRush::kMsgMoveData).size(), 1u);
    Start(&Hero().GetGroundMove());
    ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEIN);
    EXPECT_EQ(Rush().GetTargetGhost().Register.Object, target);
    EXPECT_FALSE(Rush().IsNextPending());
    const uint8_t released = VantorWebRushSelector::kRushBackAllowed | VantorWebRushSelector::kContextualFirst;
    Hero().GetWebRushSelector().SetRushBackAllowed(false);
    Update();
    EXPECT_EQ(Hero().GetWebRushSelector().GetConfigFlags() & released, VantorWebRushSelector::kContextualFirst);
    for (int i = 0; i < 20 && Rush().GetCurrentState(0) != R::STATE_LAND; ++i)
        Update();
    EXPECT_EQ(Hero().GetWebRushSelector().GetConfigFlags() & released, released);
    const std::vector<uint32_t> trace = {R::STATE_MOVEIN, R::STATE_MOVE, R::STATE_MOVEOUT, R::STATE_LAND};
    EXPECT_EQ(mTrace, trace);
    Update();
    EXPECT_EQ(mpHero->NextMain(), &Hero().GetGroundMove());
    EXPECT_EQ(Rush().GetLandKind(), 3u);
    Rush().SetNextState(BaseObject::kFirstSpecialState, 0);
    SwitchStates();
    EXPECT_TRUE(Rush().HasLanded());
}

// A second target handed over while the rush moves (after its In, which
// lasts as long as its channels; there are no Mids, so Move leads straight
// to the Out): the first target is told it is no longer one, the Out leads
// into a new MoveIn, whose In (a bounce out) lasts as long again.
TEST_F(VantorWebRushTest, ChainedHandOverWhileMoving)
{
    const GameObjHandle first = Named(0x7A40, GAMEOBJ_3DOBJ);
    const GameObjHandle second = Named(0x7A41, GAMEOBJ_3DOBJ);
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 10.0f), first), true, nullptr, true);
    Start(&Hero().GetGroundMove());
    for (int i = 1; i < kInUpdates; ++i) {
        Update();
        ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEIN) << "update " << i;
    }
    Update();
    ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEOUT);
    EXPECT_EQ(mTrace, (std::vector<uint32_t>{R::STATE_MOVEIN, R::STATE_MOVE, R::STATE_MOVEOUT}));
    mWorld.mMessages.clear();
    // Far enough from the first (6 m at least) and not on the ground too,
    // so that the first leg may finish before the next one starts.
    WebRushGhost next = Target(3, BXVector3(12.0f, 0.0f, 10.0f), second);
    next.Land = WEBRUSHLAND_WALL_A;
    Rush().SetNextGhost(next, true, nullptr, true);
    const auto told = Of(R::kMsgNoLongerTarget);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].to, first);
    for (int i = 0; i < 20 && Rush().GetTargetGhost().Register.Object != second; ++i)
        Update();
    EXPECT_EQ(Rush().GetTargetGhost().Register.Object, second);
    EXPECT_EQ(mTrace.back(), R::STATE_MOVEIN);
    for (int i = 1; i < kInUpdates; ++i) {
        Update();
        ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_MOVEIN) << "chained update " << i;
    }
}

// A jump cuts the rush into the fall and tells the target; a killed target
// object is neither told nor asked for its end.
TEST_F(VantorWebRushTest, JumpCutsTheRush)
{
    APIInput input{};
    input.FillNotInit();
    input.IsInputDown = [](uint32_t index, uint32_t) -> bool { return index == 53; };
    APIInput* saved = gpAPIInput;
    struct Case {
        const char* name;
        bool killed;
        size_t told;
    } const cases[] = {{"live target", false, 1}, {"killed target", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const GameObjHandle target = Named(0x7A50, GAMEOBJ_3DOBJ);
        WebRushGhost ghost = Target(3, BXVector3(0.0f, 0.0f, 10.0f), target);
        ghost.CutMode = 2;
        Rush().SetNextGhost(ghost, true, nullptr, true);
        Start(&Hero().GetGroundMove());
        if (c.killed)
            GLAPIGameObj::Kill(target, nullptr);
        mWorld.mMessages.clear();
        gpAPIInput = &input;
        Update();
        gpAPIInput = saved;
        EXPECT_EQ(mpHero->NextMain(), &Hero().GetFall());
        EXPECT_EQ(Of(R::kMsgNoLongerTarget).size(), c.told);
        if (c.killed) {
            EXPECT_TRUE(Of(R::kMsgGetMovePos).empty());
        }
    }
}

// The rush camera's set-up when a target is handed over: the step request,
// then the travel record toward a look target chosen by the land type (30 m
// beyond the ghost, walls turned off their normal, poles raised), toward a
// given camera target, or indoors toward the landing point.
TEST_F(VantorWebRushTest, CameraSetUpTable)
{
    const float pi = 3.1415927f;
    const BXVector3 none(std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
    struct Case {
        const char* name;
        uint8_t land;
        BXVector3 at;
        uint32_t context;
        BXVector3 cameraTarget;
        BXVector3 expected;
        float gain;
    } const cases[] = {
        {"ground: straight on, level", WEBRUSHLAND_GROUND, BXVector3(0.0f, 20.0f, 20.0f), 0, none,
         BXVector3(0.0f, 20.0f, 50.0f), pi},
        {"land 3: back toward the hero", 3, BXVector3(0.0f, 20.0f, 20.0f), 0, none, BXVector3(0.0f, 20.0f, -10.0f), pi},
        {"land 9: along the rush", 9, BXVector3(0.0f, 20.0f, 20.0f), 0, none,
         BXVector3(0.0f, 20.0f + 21.213203f, 20.0f + 21.213203f), pi},
        {"pole: raised", 8, BXVector3(0.0f, 0.0f, 20.0f), 0, none, BXVector3(0.0f, 10.0f, 50.0f), pi},
        {"camera target given", WEBRUSHLAND_GROUND, BXVector3(0.0f, 0.0f, 20.0f), 0, BXVector3(7.0f, 8.0f, 9.0f),
         BXVector3(7.0f, 8.0f, 9.0f), 2.0f * pi},
        {"indoors: the landing point", WEBRUSHLAND_GROUND, BXVector3(0.0f, 0.0f, 20.0f), 1, none,
         BXVector3(0.0f, 0.0f, 20.0f), 2.0f * pi},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        WebRushGhost ghost = Target(3, c.at);
        ghost.Land = c.land;
        const bool given = std::isfinite(c.cameraTarget.x);
        Rush().SetNextGhost(ghost, true, given ? &c.cameraTarget : nullptr, true);
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        ASSERT_EQ(mWorld.mMessages.size() >= 2, true);
        std::vector<FakeHeroWorld::Message> camera;
        for (const auto& message : mWorld.mMessages)
            if (message.to == mhRushCamera)
                camera.push_back(message);
        ASSERT_EQ(camera.size(), 2u);
        EXPECT_EQ(camera[0].id, CameraWebRush::kMsgStep3drAnimated);
        EXPECT_EQ(camera[1].id, CameraWebRush::kMsgMoveData);
        EXPECT_TRUE(camera[0].posted && camera[1].posted);
        const auto record = FakeHeroWorld::PayloadAs<WebRushCamMoveData>(camera[1]);
        EXPECT_NEAR(record.mTarget.x, c.expected.x, 1e-3f);
        EXPECT_NEAR(record.mTarget.y, c.expected.y, 1e-3f);
        EXPECT_NEAR(record.mTarget.z, c.expected.z, 1e-3f);
        EXPECT_FLOAT_EQ(record.mfRotationRate, c.gain);
        EXPECT_EQ(record.muiLandingKind, c.land);
        EXPECT_EQ(record.mbUnused, 0);
    }
}

// Wall targets look from 30 m off the wall: side A (flagged as side) turned
// off the normal and dipped about the axis across the normal, side B a
// quarter turn the other way and dipped about the axis across its own
// heading, which keeps that heading.
TEST_F(VantorWebRushTest, CameraSetUpOffAWall)
{
    struct Case {
        const char* name;
        uint8_t land;
        float turn;
        uint8_t side;
    } const cases[] = {
        {"side A", WEBRUSHLAND_WALL_A, 0.0f, 1},
        {"side B", WEBRUSHLAND_WALL_B, 1.5707964f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        WebRushGhost ghost = Target(3, BXVector3(0.0f, 5.0f, 20.0f));
        ghost.Land = c.land;
        // The wall faces the hero: its normal is -Z.
        ghost.LandOri.SetRow(0, BXVector3(-1.0f, 0.0f, 0.0f));
        ghost.LandOri.SetRow(1, BXVector3(0.0f, 0.0f, -1.0f));
        ghost.LandOri.SetRow(2, BXVector3(0.0f, 1.0f, 0.0f));
        Rush().SetNextGhost(ghost, true, nullptr, true);
        const auto moves = Of(CameraWebRush::kMsgMoveData);
        ASSERT_EQ(moves.size(), 1u);
        const auto record = FakeHeroWorld::PayloadAs<WebRushCamMoveData>(moves[0]);
        const BXVector3 look = record.mTarget - BXVector3(0.0f, 5.0f, 20.0f);
        EXPECT_NEAR(std::sqrt(look.SquaredLength()), 30.0f, 1e-3f);
        if (c.land == WEBRUSHLAND_WALL_B) {
            EXPECT_NEAR(std::fabs(std::atan2(look.x, -look.z)), c.turn, 1e-3f);
        }
        EXPECT_EQ(record.mbUnused, c.side);
        EXPECT_EQ(record.muiLandingKind, c.land);
    }
}

// The per-frame path of a 10 m rush from the ground: the out distance is
// 5 m, so the In covers the first 5 m along its distance ramp (linear over
// its 0.4375 s) and the Out's linear part the rest over its 0.5 s. Each
// frame the hero's physics follows the path point, the camera holder gets
// the progress curve at the share travelled, and a target that names a
// look-at point turns the rush camera toward it.
TEST_F(VantorWebRushTest, PathTracePerFrame)
{
    using webrushfixture::Row;
    mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock(
        {Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels}, Row{WebRushMoveParams::TABLE_OUT, kOutCue}},
        {CurveKey{0.0f, 0.0f}, CurveKey{1.0f, 2.0f}});
    mWorld.mSendSizes[CameraHolder::kMsgSecondAddFactor] = 24;
    const GameObjHandle target = Named(0x7A60, GAMEOBJ_3DOBJ);
    const BXVector3 lookAt(1.0f, 2.0f, 3.0f);
    mWorld.mAnswers[target] = [&](uint32_t id, void* data) -> uint32_t {
        if (id == R::kMsgGetLookAt)
            *static_cast<BXVector3*>(data) = lookAt;
        return 1;
    };
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 10.0f), target), true, nullptr, true);
    Start(&Hero().GetGroundMove());
    constexpr float kRushLength = 10.0f;
    constexpr float kInDistance = 5.0f;
    const float inTime = static_cast<float>(kInFrames - 1) / static_cast<float>(kInFrameRate);
    float elapsed = 0.0f;
    for (int frame = 1; frame <= 18; ++frame) {
        SCOPED_TRACE(frame);
        mWorld.mMessages.clear();
        mWorld.mFollows.clear();
        Update();
        elapsed += kFrame;
        const float expected = elapsed < inTime ? kInDistance * elapsed / inTime
                                                : kInDistance + (kRushLength - kInDistance) *
                                                                    std::min((elapsed - inTime) / kOutDuration, 1.0f);
        ASSERT_EQ(mWorld.mFollows.size(), 1u);
        EXPECT_NEAR(mWorld.mFollows[0].target.z, expected, 1e-3f);
        const auto factors = Of(CameraHolder::kMsgSecondAddFactor);
        ASSERT_EQ(factors.size(), 1u);
        EXPECT_EQ(factors[0].to, kCameraHolder);
        const auto payload = factors[0].payload;
        ASSERT_EQ(payload.size(), 24u);
        float value = 0.0f;
        std::memcpy(&value, payload.data() + 16, sizeof(value));
        EXPECT_NEAR(value, 2.0f * expected / kRushLength, 1e-3f);
        const auto looks = Of(CameraWebRush::kMsgMoveData);
        ASSERT_EQ(looks.size(), 1u);
        const auto record = FakeHeroWorld::PayloadAs<WebRushCamMoveData>(looks[0]);
        EXPECT_EQ(record.mTarget.z, lookAt.z);
        EXPECT_FLOAT_EQ(record.mfRotationRate, 25.132742f);
    }
}

// Golden traces of three rushes, every fifth frame until the hero lands:
// frame, state, the point his physics follows (the path point raised by
// the height offset) and the progress curve's value (here the share of the
// path travelled) sent to the camera holder. The hero follows his path point each frame. Travels: Ins of at
// most 10 m (20 m from the air), Mids of at most 10 m, each 0.4375 s with a
// 1 m bump of height; the Out 0.5 s.
//  - short: 4 m on the ground: out distance 2 m, the In covers the other 2;
//  - ground to wall: 60 m up to a wall 20 m above: out 5 m, In 10 m and five
//    Mids (10, 10, 10, 10, 5);
//  - air: 250 m down to the street from the air: out 15 m, an air In of 20 m
//    and 22 Mids (21 of 10 m, one of 5 m).
TEST_F(VantorWebRushTest, GoldenPathTraces)
{
    using webrushfixture::Row;
    constexpr uint32_t kMidCue = 0x1A04;
    constexpr uint32_t kAirCue = 0x1A05;
    constexpr uint32_t kWallOutCue = 0x1A06;
    constexpr int kEvery = 5;
    constexpr int kMostFrames = 400;
    Row in{WebRushMoveParams::TABLE_IN, kInCue, kInChannels};
    in.maxDistance = 10.0f;
    Row mid{WebRushMoveParams::TABLE_MID, kMidCue, kInChannels};
    mid.maxDistance = 10.0f;
    Row air{WebRushMoveParams::TABLE_AIRIN, kAirCue, kInChannels};
    air.maxDistance = 20.0f;
    air.yawTolerance = 180.0f;
    Row wallLeft{WebRushMoveParams::TABLE_OUT, kWallOutCue};
    wallLeft.surfaceOrYaw = WebRushMoveParams::kSurfaceWallLeft;
    Row wallRight = wallLeft;
    wallRight.surfaceOrYaw = WebRushMoveParams::kSurfaceWallRight;
    const std::vector<uint8_t> block =
        webrushfixture::MoveBlock({in, mid, air, Row{WebRushMoveParams::TABLE_OUT, kOutCue}, wallLeft, wallRight},
                                  {CurveKey{0.0f, 0.0f}, CurveKey{1.0f, 1.0f}});

    BXMatrix3 wall;
    wall.FromUpAndWantedAt(BXVector3(0.0f, 0.0f, -1.0f), BXVector3(0.0f, 1.0f, 0.0f));
    struct Case {
        const char* name;
        BXVector3 start;
        BXVector3 end;
        uint8_t land;
        uint32_t flags;
        std::vector<std::string> golden;
    } const cases[] = {
        {"short",
         BXVector3(0.0f, 0.0f, 0.0f),
         BXVector3(0.0f, 0.0f, 4.0f),
         WEBRUSHLAND_GROUND,
         0x1,
         {
             "5 0 0.000 0.890 1.143 0.286",
             "10 2 0.000 0.122 2.250 0.563",
             "15 2 0.000 0.004 3.250 0.813",
         }},
        {"ground to wall",
         BXVector3(0.0f, 0.0f, 0.0f),
         BXVector3(0.0f, 20.0f, 56.5685f),
         WEBRUSHLAND_WALL_A,
         0x1,
         {
             "5 0 0.000 2.794 5.387 0.095",
             "10 1 0.000 4.170 10.775 0.190",
             "15 1 0.000 6.551 16.162 0.286",
             "20 1 0.000 8.210 21.550 0.381",
             "25 1 0.000 10.140 26.937 0.476",
             "30 1 0.000 12.231 32.325 0.571",
             "35 1 0.000 13.610 37.712 0.667",
             "40 1 0.000 16.136 43.100 0.762",
             "45 1 0.000 17.265 47.814 0.845",
             "50 1 0.000 18.694 50.508 0.893",
             "55 2 0.000 18.803 53.033 0.937",
             "60 2 0.000 19.585 55.390 0.979",
         }},
        {"air",
         BXVector3(0.0f, 40.0f, 0.0f),
         BXVector3(0.0f, 0.0f, 246.8f),
         WEBRUSHLAND_GROUND,
         0x8,
         {
             "5 0 0.000 39.061 11.281 0.046",    "10 1 0.000 36.932 21.153 0.086",   "15 1 0.000 36.494 26.793 0.109",
             "20 1 0.000 35.334 32.434 0.131",   "25 1 0.000 34.445 38.075 0.154",   "30 1 0.000 33.717 43.715 0.177",
             "35 1 0.000 32.277 49.356 0.200",   "40 1 0.000 31.985 54.997 0.223",   "45 1 0.000 30.533 60.637 0.246",
             "50 1 0.000 30.095 66.278 0.269",   "55 1 0.000 28.935 71.919 0.291",   "60 1 0.000 28.045 77.559 0.314",
             "65 1 0.000 27.318 83.200 0.337",   "70 1 0.000 25.878 88.841 0.360",   "75 1 0.000 25.585 94.481 0.383",
             "80 1 0.000 24.133 100.122 0.406",  "85 1 0.000 23.695 105.763 0.429",  "90 1 0.000 22.536 111.403 0.451",
             "95 1 0.000 21.646 117.044 0.474",  "100 1 0.000 20.918 122.685 0.497", "105 1 0.000 19.478 128.326 0.520",
             "110 1 0.000 19.186 133.966 0.543", "115 1 0.000 17.734 139.607 0.566", "120 1 0.000 17.296 145.248 0.589",
             "125 1 0.000 16.136 150.888 0.611", "130 1 0.000 15.246 156.529 0.634", "135 1 0.000 14.519 162.170 0.657",
             "140 1 0.000 13.079 167.810 0.680", "145 1 0.000 12.786 173.451 0.703", "150 1 0.000 11.335 179.092 0.726",
             "155 1 0.000 10.896 184.733 0.749", "160 1 0.000 9.737 190.373 0.771",  "165 1 0.000 8.847 196.014 0.794",
             "170 1 0.000 8.119 201.655 0.817",  "175 1 0.000 6.679 207.295 0.840",  "180 1 0.000 6.387 212.936 0.863",
             "185 1 0.000 4.935 218.577 0.886",  "190 1 0.000 4.496 224.217 0.908",  "195 1 0.000 3.565 228.454 0.926",
             "200 1 0.000 3.130 231.285 0.937",  "205 2 0.000 1.522 237.546 0.963",  "210 2 0.000 0.301 244.950 0.993",
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWorld.mBlocks[kOutdoorMoves] = block;
        mWorld.mSendSizes[CameraHolder::kMsgSecondAddFactor] = 24;
        PlayerData::smHeroPos.SetRow(3, c.start);
        WebRushGhost ghost = Target(3, c.end);
        ghost.Land = c.land;
        if (c.land == WEBRUSHLAND_WALL_A)
            ghost.LandOri = wall;
        Rush().SetNextGhost(ghost, true, nullptr, true);
        PreviousModule previous(c.flags, 0);
        Start(&previous);
        std::vector<std::string> trace;
        for (int frame = 1; frame <= kMostFrames && Rush().GetCurrentState(0) < R::STATE_LEDGERUN; ++frame) {
            mWorld.mMessages.clear();
            mWorld.mFollows.clear();
            const uint32_t state = Rush().GetCurrentState(0);
            Update();
            if (mWorld.mFollows.empty())
                continue;
            const BXVector3 at = mWorld.mFollows.back().target;
            PlayerData::smHeroPos.SetRow(3, at);
            if (frame % kEvery != 0)
                continue;
            float curve = -1.0f;
            const auto factors = Of(CameraHolder::kMsgSecondAddFactor);
            if (!factors.empty())
                std::memcpy(&curve, factors.back().payload.data() + 16, sizeof(curve));
            char line[128];
            std::snprintf(line, sizeof(line), "%d %u %.3f %.3f %.3f %.3f", frame, state, at.x, at.y, at.z, curve);
            trace.push_back(line);
        }
        EXPECT_EQ(Rush().GetCurrentState(0), R::STATE_LAND);
        if (trace != c.golden)
            for (const std::string& line : trace)
                std::printf("             \"%s\",\n", line.c_str());
        EXPECT_EQ(trace, c.golden);
    }
}

// A long rush carries at most 30 Mids; the Out's linear part covers what
// they leave. A rush whose path beyond its out distance exceeds 400 m is
// refused: the hero falls.
TEST_F(VantorWebRushTest, MidsCappedAndTooLongRushesFall)
{
    using webrushfixture::Row;
    Row in{WebRushMoveParams::TABLE_IN, kInCue, kInChannels};
    in.maxDistance = 10.0f;
    Row mid{WebRushMoveParams::TABLE_MID, 0x1A04, kInChannels};
    mid.maxDistance = 5.0f;
    struct Case {
        const char* name;
        float length;
        bool refused;
        uint32_t mids;
    } const cases[] = {
        // 400 m: out 15, In 10, 375 m left: 30 Mids of 5 m, 225 m for the Out.
        {"400 m", 400.0f, false, R::kMaxMidMoves},
        // 100 m: out 7.14, In 10, 82.86 m left: 17 Mids (16 of 5 m).
        {"100 m", 100.0f, false, 17},
        {"415 m: 400 m beyond the out distance", 415.0f, false, R::kMaxMidMoves},
        {"420 m", 420.0f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWorld.mBlocks[kOutdoorMoves] =
            webrushfixture::MoveBlock({in, mid, Row{WebRushMoveParams::TABLE_OUT, kOutCue}});
        Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, c.length)), true, nullptr, true);
        Start(&Hero().GetGroundMove());
        EXPECT_EQ(mpHero->NextMain() == &Hero().GetFall(), c.refused);
        if (c.refused)
            continue;
        EXPECT_EQ(Rush().GetMidCount(), c.mids);
        const float inTime = static_cast<float>(kInFrames - 1) / static_cast<float>(kInFrameRate);
        EXPECT_NEAR(Rush().GetTotalTime(), inTime * static_cast<float>(c.mids + 1) + kOutDuration, 1e-3f);
    }
}

// The fall after a rush: gravity -30 unless the exit climbs so fast that
// its apex lies more than 2 s away (upward faster than 35): then half of
// -(25 + upward speed), the apex held at 2 s.
TEST_F(VantorWebRushTest, FallGravityByExitSpeedTable)
{
    struct Case {
        float up;
        float gravity;
        float apex;
    } const cases[] = {{-10.0f, -30.0f, 0.5f},
                       {0.0f, -30.0f, 25.0f / 30.0f},
                       {35.0f, -30.0f, 2.0f},
                       {40.0f, -32.5f, 2.0f},
                       {75.0f, -50.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.up);
        float apex = 0.0f;
        EXPECT_NEAR(R::ComputeFallGravity(BXVector3(3.0f, c.up, 4.0f), &apex), c.gravity, 1e-4f);
        EXPECT_NEAR(apex, c.apex, 1e-4f);
    }
}

// A wall across the way ahead: once the select lock lets go, the
// clearance ray from the hero to the target meets it and the cut ratio
// becomes the path's share at the hit; the leg is cut into a fall when the
// hero's share reaches it, before he passes the wall, and the target is
// told it is no longer one.
TEST_F(VantorWebRushTest, ClearanceHitCutsTheRushIntoAFall)
{
    constexpr float kLength = 20.0f;
    constexpr float kWallZ = 14.0f;
    constexpr int kMostFrames = 100;
    // The path runs straight along z: the nearest point's share is its z.
    gpAPIBSpline->GetNearestPoint = [](GameObjHandle, GetObjParams*, unsigned int, const BUVector3& point, BUVector3*,
                                       BUVector3*) -> float { return point.z / kLength; };
    mWorld.mRayFn = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
        const BXVector3 start = in.start;
        const BXVector3 ray = in.rayVector;
        if (ray.z <= 0.0f || start.z > kWallZ || start.z + ray.z < kWallZ)
            return false;
        out.fraction = (kWallZ - start.z) / ray.z;
        out.point = start + ray * out.fraction;
        out.normal = BXVector3(0.0f, 0.0f, -1.0f);
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return true;
    };
    const GameObjHandle target = Named(0x7A51, GAMEOBJ_3DOBJ);
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, kLength), target), true, nullptr, true);
    Start(&Hero().GetGroundMove());
    Hero().GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
    mWorld.mMessages.clear();
    float farthest = 0.0f;
    for (int frame = 0; frame < kMostFrames && mpHero->NextMain() == nullptr; ++frame) {
        mWorld.mFollows.clear();
        Update();
        if (mWorld.mFollows.empty())
            continue;
        const BXVector3 at = mWorld.mFollows.back().target;
        farthest = std::max(farthest, at.z);
        PlayerData::smHeroPos.SetRow(3, at);
    }
    ASSERT_EQ(mpHero->NextMain(), &Hero().GetFall());
    EXPECT_LT(farthest, kWallZ);
    // One more frame's travel would have carried him to the wall's share.
    EXPECT_GT(farthest, kWallZ - 2.0f);
    const auto told = Of(R::kMsgNoLongerTarget);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].to, target);
}

// A jump cuts the rush on its first update (0.05 s in): the fall takes the
// rush's speed over the 0.1 s around then, four fifths of it, capped at 60
// outdoors and 15 indoors, as its exit velocity along the hero's front and
// its air control's top speed. A rush with no travel at all has no speed
// to measure and leaves at rest.
TEST_F(VantorWebRushTest, ExitSpeedTable)
{
    constexpr uint32_t kIndoorMoves = 0x24B0CD33;
    constexpr uint32_t kJumpInput = 53;
    constexpr float kInTime = (kInFrames - 1) / static_cast<float>(kInFrameRate);
    constexpr float kShare = 0.8f;
    // 10 m: out 5 m, the In the other 5; 110 m: out 110 / 14, the In the rest.
    const float slow = 5.0f / kInTime * kShare;
    struct Case {
        const char* name;
        float distance;
        uint32_t context;
        bool rows;
        float speed;
    } const cases[] = {
        {"slow, outdoors", 10.0f, 0, true, slow},
        {"slow, indoors", 10.0f, 1, true, slow},
        {"fast, outdoors: capped at 60", 110.0f, 0, true, R::skfMaxVel},
        {"fast, indoors: capped at 15", 110.0f, 1, true, R::skfMaxIndoorVel},
        {"no travels", 10.0f, 0, false, 0.0f},
    };
    APIInput input{};
    input.FillNotInit();
    input.IsInputDown = [](uint32_t index, uint32_t) -> bool { return index == kJumpInput; };
    APIInput* saved = gpAPIInput;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::vector<uint8_t> block = c.rows ? GroundMoveBlock() : webrushfixture::MoveBlock({});
        mWorld.mBlocks[kOutdoorMoves] = block;
        mWorld.mBlocks[kIndoorMoves] = block;
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        WebRushGhost ghost = Target(3, BXVector3(0.0f, 0.0f, c.distance));
        ghost.CutMode = 2;
        Rush().SetNextGhost(ghost, true, nullptr, true);
        Start(&Hero().GetGroundMove());
        gpAPIInput = &input;
        Update();
        gpAPIInput = saved;
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        ASSERT_EQ(mpHero->NextMain(), &Hero().GetFall());
        EXPECT_NEAR(Hero().GetAirControl().mfMaxSpeed, c.speed, 1e-3f);
        EXPECT_FALSE(std::isnan(Hero().GetAirControl().mfMaxSpeed));
    }
}

// Twenty rushes of seeded random length, height and landing, each run to
// its end and released: the rush's collision flag and its two no-response
// flags are on while it runs and off after every one, each added and
// removed once per rush.
TEST_F(VantorWebRushTest, CollisionFlagsBalancedOverRandomRushes)
{
    // Per flag kind (collision, environment no-response, object
    // no-response): the flags on now and the adds and removes made.
    struct Flags {
        uint32_t on = 0;
        uint32_t adds = 0;
        uint32_t removes = 0;
    };
    static Flags sFlags[3];
    constexpr uint8_t kLands[] = {WEBRUSHLAND_GROUND, WEBRUSHLAND_WALL_A, WEBRUSHLAND_AIR};
    constexpr int kRushes = 20;
    constexpr int kMostUpdates = 400;
    RandGen draws(0x5EED);
    for (int rush = 0; rush < kRushes; ++rush) {
        SCOPED_TRACE(rush);
        TearDown();
        SetUp();
        for (Flags& flags : sFlags)
            flags = Flags{};
        gpAPIPhysic->ColPrimCollisionFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            sFlags[0].on |= f;
            ++sFlags[0].adds;
        };
        gpAPIPhysic->ColPrimCollisionFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            sFlags[0].on &= ~f;
            ++sFlags[0].removes;
        };
        gpAPIPhysic->ColPrimNoCRFlagsEnvAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            sFlags[1].on |= f;
            ++sFlags[1].adds;
        };
        gpAPIPhysic->ColPrimNoCRFlagsEnvRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            sFlags[1].on &= ~f;
            ++sFlags[1].removes;
        };
        gpAPIPhysic->ColPrimNoCRFlagsObjAdd = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            sFlags[2].on |= f;
            ++sFlags[2].adds;
        };
        gpAPIPhysic->ColPrimNoCRFlagsObjRemove = [](GameObjHandle, GetObjParams*, unsigned int, unsigned int f) {
            sFlags[2].on &= ~f;
            ++sFlags[2].removes;
        };
        const float length = draws.Randf(2.0f, 300.0f);
        const float height = draws.Randf(-20.0f, 20.0f);
        WebRushGhost ghost = Target(3, BXVector3(0.0f, height, length));
        ghost.Land = kLands[draws.Rand() % std::size(kLands)];
        Rush().SetNextGhost(ghost, true, nullptr, true);
        Start(&Hero().GetGroundMove());
        EXPECT_EQ(sFlags[0].on, 0x100u);
        EXPECT_EQ(sFlags[1].on, 0x100u);
        EXPECT_EQ(sFlags[2].on, 0x200u);
        // Running until the rush hands the hero to another module.
        const auto running = [this] { return mpHero->NextMain() == nullptr || mpHero->NextMain() == &Rush(); };
        for (int i = 0; i < kMostUpdates && running(); ++i)
            Update();
        ASSERT_FALSE(running());
        LogicModuleDisabled_MsgData disabled{mpHero->NextMain()};
        Rush().Deactivate(disabled);
        for (const Flags& flags : sFlags) {
            EXPECT_EQ(flags.on, 0u);
            EXPECT_EQ(flags.adds, 1u);
            EXPECT_EQ(flags.removes, 1u);
        }
    }
}

// The Out lasts as long as the first animation of its cue: a duration is
// an animation's, and the cue itself has none (taking it for one made the
// Out last no time, and the hero jumped over its last metres in a frame).
TEST_F(VantorWebRushTest, OutLastsAsLongAsItsCuesFirstAnimation)
{
    constexpr ResourceHandle kOutAnim = 0x5A02;
    gpAPIAnimation->AnimCueResourceGetAnimsCount = [](ResourceHandle) -> unsigned int { return 1; };
    gpAPIAnimation->AnimCueResourceGetAnims = [](ResourceHandle, unsigned int, ResourceHandle* out) -> unsigned int {
        *out = kOutAnim;
        return 1;
    };
    gpAPIAnimation->AnimationGetDuration = [](ResourceHandle anim) -> float {
        return anim == kOutAnim ? kOutDuration : 0.0f;
    };
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 10.0f)), true, nullptr, true);
    Start(&Hero().GetGroundMove());
    Update();
    const float inTime = static_cast<float>(kInFrames - 1) / static_cast<float>(kInFrameRate);
    EXPECT_NEAR(Rush().GetTotalTime(), inTime + kOutDuration, 1e-4f);
}

// A 30 m rush: 5 m of Out, an In of 10 m and two Mids for the 15 m between
// (10 m, then the last 5 m). The In plays as the rush's start, each Mid as
// it begins, the Out as MoveOut begins; the hero's main cue carries them.
TEST_F(VantorWebRushTest, TravelAnimationsPlayInOrder)
{
    using webrushfixture::Row;
    constexpr uint32_t kMidCue = 0x1A04;
    constexpr uint32_t kMainCue = 0xB37092DC;
    Row in{WebRushMoveParams::TABLE_IN, kInCue, kInChannels};
    in.maxDistance = 10.0f;
    Row mid{WebRushMoveParams::TABLE_MID, kMidCue, kInChannels};
    mid.maxDistance = 10.0f;
    mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock({in, mid, Row{WebRushMoveParams::TABLE_OUT, kOutCue}});
    Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 30.0f)), true, nullptr, true);
    Start(&Hero().GetGroundMove());
    for (int i = 0; i < 60 && Rush().GetCurrentState(0) != R::STATE_LAND; ++i)
        Update();
    const std::vector<uint32_t> states = {R::STATE_MOVEIN, R::STATE_MOVE, R::STATE_MOVEOUT, R::STATE_LAND};
    EXPECT_EQ(mTrace, states);
    struct Expected {
        uint32_t cue;
        uint32_t flags;
    } const expected[] = {{kInCue, 0x200018}, {kMidCue, 0x18}, {kMidCue, 0x18}, {kOutCue, 0x200018}};
    std::vector<FakeHeroWorld::Play> travels;
    for (const auto& play : mWorld.mPlays)
        if (play.cue == kMainCue)
            travels.push_back(play);
    ASSERT_EQ(travels.size(), std::size(expected));
    for (size_t i = 0; i < travels.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(travels[i].resource, expected[i].cue);
        EXPECT_EQ(travels[i].flags, expected[i].flags);
    }
}

// Lengthening the path in the air: the new end is appended, the old end
// keeps its place and gets a handle along the last 3 m of the old path, half
// the new leg long but at most 5 m; the added length gets Mids and a new
// Out whose distance follows the added length.
TEST_F(VantorWebRushTest, AirborneLengtheningAddsNodeMidsAndOut)
{
    using webrushfixture::Row;
    Row mid{WebRushMoveParams::TABLE_MID, 0x1A04, kInChannels};
    mid.maxDistance = 10.0f;
    mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock(
        {Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels}, mid, Row{WebRushMoveParams::TABLE_OUT, kOutCue}});
    struct Case {
        const char* name;
        BXVector3 next;
        float handle;
        float outDistance;
        uint32_t mids;
    } const cases[] = {
        // The first rush's Out started 5 m before its end, at 5 m.
        // 6 m further: handle 3; 11 m added, out 5, 6 m left for one Mid.
        {"short leg", BXVector3(6.0f, 0.0f, 10.0f), 3.0f, 5.0f, 1},
        // 200 m further: handle 5; 205 m added, out 15 x 205/210, the rest
        // 190.36 m in 20 Mids of at most 10 m.
        {"long leg", BXVector3(0.0f, 0.0f, 210.0f), 5.0f, 15.0f * 205.0f / 210.0f, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWorld.mBlocks[kOutdoorMoves] = webrushfixture::MoveBlock(
            {Row{WebRushMoveParams::TABLE_IN, kInCue, kInChannels}, mid, Row{WebRushMoveParams::TABLE_OUT, kOutCue}});
        Rush().SetNextGhost(Target(3, BXVector3(0.0f, 0.0f, 10.0f)), true, nullptr, true);
        Start(&Hero().GetGroundMove());
        ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
        EXPECT_EQ(Rush().GetMidCount(), 0u);
        Rush().AddMoveSpline(c.next);
        ASSERT_EQ(mWorld.mSplinePoints.size(), 3u);
        const BSplinePoint& oldEnd = mWorld.mSplinePoints[1];
        EXPECT_EQ(BXVector3(oldEnd.position).z, 10.0f);
        EXPECT_NEAR(BXVector3(oldEnd.outgoing).z, 10.0f + c.handle, 1e-4f);
        EXPECT_EQ(BXVector3(mWorld.mSplinePoints[2].position).x, c.next.x);
        Rush().AddTravelsAndFixeOut();
        EXPECT_NEAR(Rush().GetTargetGhost().LandDistance, c.outDistance, 1e-4f);
        EXPECT_EQ(Rush().GetMidCount(), c.mids);
    }
}

// The web attach point: a 15 m wide ray from 35 m out along 150 m toward
// the aim; its hit, or the aim itself when it hits nothing.
TEST_F(VantorWebRushTest, WebAttachPointRay)
{
    const BXVector3 from(0.0f, 0.0f, 0.0f);
    const BXVector3 to(0.0f, 0.0f, 80.0f);
    EXPECT_EQ(Rush().FindWebAttachPt(from, to).z, 80.0f);
    ASSERT_EQ(mWorld.mRays.size(), 1u);
    EXPECT_EQ(BXVector3(mWorld.mRays[0].start).z, 35.0f);
    EXPECT_EQ(BXVector3(mWorld.mRays[0].rayVector).z, 150.0f);
    EXPECT_EQ(mWorld.mRays[0].radius, 15.0f);
    mWorld.mRayFn = [](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
        out.point = BUVector3(1.0f, 2.0f, 60.0f);
        return true;
    };
    EXPECT_EQ(Rush().FindWebAttachPt(from, to).z, 60.0f);
}

// A rush started toward ghost and switched straight into its landing.
class VantorWebRushLandTest : public VantorWebRushTest {
protected:
    void Land(const WebRushGhost& ghost)
    {
        Rush().SetNextGhost(ghost, true, nullptr, true);
        Start(&Hero().GetGroundMove());
        Rush().SetNextState(R::STATE_LAND, 0);
        SwitchStates();
    }

    static WebRushGhost LandTarget(uint32_t kind, uint8_t land, GameObjHandle object = kNoGameObjHandle)
    {
        WebRushGhost ghost = Target(kind, kLandAt, object);
        ghost.Land = land;
        return ghost;
    }

    static inline const BXVector3 kLandAt{0.0f, 2.0f, 10.0f};
};

// The fixture's move block holds no landing row, so every landing hands
// over on its first update.
TEST_F(VantorWebRushLandTest, HandOverPerLandType)
{
    enum Module { GROUND, WALL_LEFT, WALL_RIGHT, CRAWL, PERCH, VERTICAL_PERCH, FALL };
    struct Case {
        uint32_t kind;
        uint8_t land;
        uint32_t endType;
        Module module;
    };
    const Case cases[] = {
        {3, 0, R::kSurfaceGround, GROUND},
        {3, 1, R::kSurfaceWallIdleLeft, WALL_LEFT},
        {3, 2, R::kSurfaceWallIdleRight, WALL_RIGHT},
        {3, 3, R::kSurfaceWallIdle, WALL_LEFT},
        {3, 5, R::kSurfacePerch, VERTICAL_PERCH},
        {3, 6, R::kSurfaceWall, CRAWL},
        {3, 7, R::kSurfaceCrawl, CRAWL},
        {3, 8, R::kSurfaceLedge, PERCH},
        {3, 9, R::kSurfaceAir, FALL},
        {3, 12, R::kSurfaceAir, FALL},
        {0, 0, R::kSurfaceAir, FALL},
        {0, 1, R::kSurfaceAir, FALL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " land " << int(c.land));
        TearDown();
        SetUp();
        Land(LandTarget(c.kind, c.land));
        ASSERT_EQ(Rush().GetCurrentState(0), R::STATE_LAND);
        EXPECT_EQ(Rush().GetEndType(), c.endType);
        Update();
        switch (c.module) {
        case GROUND:
            EXPECT_EQ(mpHero->NextMain(), &Hero().GetGroundMove());
            break;
        case WALL_LEFT:
        case WALL_RIGHT:
            EXPECT_EQ(mpHero->NextMain(), &Hero().GetWallIdle());
            EXPECT_EQ(Hero().GetWallIdle().IsWallLeft(), c.module == WALL_LEFT);
            break;
        case CRAWL:
            EXPECT_EQ(mpHero->NextMain(), &Hero().GetCrawl());
            break;
        case PERCH:
            EXPECT_EQ(mpHero->NextMain(), &Hero().GetPerch());
            EXPECT_TRUE(Hero().GetPerch().IsForced());
            EXPECT_EQ(Hero().GetPerch().GetForcedPos(), kLandAt);
            break;
        case VERTICAL_PERCH:
            EXPECT_EQ(mpHero->NextMain(), &Hero().GetVerticalPerch());
            EXPECT_EQ(Hero().GetVerticalPerch().GetPerchPoint().GetPos(), kLandAt);
            break;
        case FALL:
            EXPECT_EQ(mpHero->NextMain(), &Hero().GetFall());
            EXPECT_TRUE(std::isfinite(Hero().GetAirControl().mfMaxSpeed));
            break;
        }
    }
}

// Land type 4 perches high (9) on about three draws in four, else low (7).
TEST_F(VantorWebRushLandTest, PerchSplitFollowsTheGenerator)
{
    MathUtil::smRandGen.SetSeed(1);
    constexpr int kRushes = 200;
    int high = 0;
    for (int i = 0; i < kRushes; ++i) {
        TearDown();
        SetUp();
        Land(LandTarget(3, 4));
        const uint32_t end = Rush().GetEndType();
        EXPECT_TRUE(end == R::kSurfaceHighPerch || end == R::kSurfaceLedge);
        high += end == R::kSurfaceHighPerch ? 1 : 0;
    }
    EXPECT_GT(high, kRushes * 65 / 100);
    EXPECT_LT(high, kRushes * 85 / 100);
    MathUtil::smRandGen.SetSeed(0);
}

// The target's verdict on landing: 4 hands the hero to its module (owned by
// the hero) or, without one, to the fall; 3 makes the hero interact with it
// when the landing ends; 2 and others leave the landing alone.
TEST_F(VantorWebRushLandTest, InteractionVerdicts)
{
    PreviousModule scripted(0, 35);
    struct Case {
        uint8_t verdict;
        bool withModule;
        BaseObject* next;
        size_t describes;
    };
    const Case cases[] = {
        {WebRushInteractionData::kRunModule, true, &scripted, 0},
        {WebRushInteractionData::kRunModule, false, nullptr, 0},
        {WebRushInteractionData::kInteractAfterLand, false, nullptr, 1},
        {WebRushInteractionData::kTakenOver, false, nullptr, 0},
        {WebRushInteractionData::kNone, false, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "verdict " << int(c.verdict));
        TearDown();
        SetUp();
        const GameObjHandle target = Named(0x7A40, GAMEOBJ_3DOBJ);
        uint32_t register_word = 0;
        mWorld.mAnswers[target] = [&](uint32_t id, void* data) -> uint32_t {
            if (id != 0x89532224)
                return 0;
            auto* answer = static_cast<WebRushInteractionData*>(data);
            register_word = answer->muiRegister;
            answer->mucVerdict = c.verdict;
            answer->mpModule = c.withModule ? &scripted : nullptr;
            return 1;
        };
        Land(LandTarget(3, 0, target));
        EXPECT_EQ(register_word, target);
        BaseObject* expected = c.next;
        if (c.verdict == WebRushInteractionData::kRunModule && !c.withModule)
            expected = &Hero().GetFall();
        if (expected != nullptr) {
            EXPECT_EQ(mpHero->NextMain(), expected);
        }
        if (c.withModule) {
            EXPECT_EQ(scripted.GetOwner(), &Hero());
        }
        Rush().SetNextState(BaseObject::kFirstSpecialState, 0);
        SwitchStates();
        EXPECT_EQ(Of(InteractiveObjectModule::kMsgDescribe).size(), c.describes);
        EXPECT_TRUE(Rush().HasLanded());
        mWorld.mAnswers.erase(target);
    }
}

// A rope event whose index is beyond the rope slots is ignored, both ways;
// one inside them creates, then kills its rope.
TEST_F(VantorWebRushLandTest, RopeIndexBeyondTheSlotsIsIgnored)
{
    Land(LandTarget(3, 0));
    struct Case {
        uint32_t index;
        uint32_t created;
        uint32_t killed;
    };
    const Case cases[] = {{R::kRopeSlots, 0, 0}, {R::kRopeSlots + 1000, 0, 0}, {R::kRopeSlots - 1, 1, 1}};
    WebRopeRecorder ropes;
    ropes.Install(&WebRopeRecorder::PlainObject);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const uint32_t created = ropes.Created();
        const uint32_t killed = ropes.Killed();
        ParamDescBlocks::StartWebRopeArgs start;
        std::memset(&start, 0, sizeof(start));
        start.muiRopeIndex = c.index;
        WebRopeData data;
        Rush().CreateWebRope(&start, data);
        ParamDescBlocks::StopWebRopeArgs stop;
        std::memset(&stop, 0, sizeof(stop));
        stop.muiRopeIndex = c.index;
        Rush().DestroyWebRope(&stop);
        EXPECT_EQ(ropes.Created() - created, c.created);
        EXPECT_EQ(ropes.Killed() - killed, c.killed);
    }
}

// Where a rope event's rope ends. A rush of 75 m or less with path points
// takes the point of the rope's index (the last one past them); otherwise
// the event's own point, the target's position for kind 12, else its end
// position. That point is then looked for from the hand (the attach ray)
// and cut to 75 m from it, except on a short indoor rush: there the rope
// goes straight to the point, and for landings on the ground, walls and
// ceilings to the landing, held by the hero.
TEST_F(VantorWebRushLandTest, RopeEndTable)
{
    const BXVector3 near = kLandAt;
    const BXVector3 far(0.0f, 0.0f, 80.0f);
    const BXVector3 none(FLT_MAX, 0.0f, 0.0f);
    const BXVector3 paths[] = {BXVector3(1.0f, 5.0f, 5.0f), BXVector3(2.0f, 6.0f, 6.0f)};
    struct Case {
        const char* name;
        BXVector3 target;
        uint32_t kind;
        uint8_t land;
        uint32_t paths;
        uint32_t index;
        bool eventPoint;
        uint32_t context;
        BXVector3 hand;
        BXVector3 hit;
        BXVector3 end;
        bool heldByHero;
    } const cases[] = {
        {"the path point of its index", near, 3, 0, 2, 1, true, 0, none, none, paths[1], false},
        {"past the last path point: the last", near, 3, 0, 2, 4, false, 0, none, none, paths[1], false},
        {"paths on a rush over 75 m: the end, cut to 75", far, 3, 0, 2, 0, false, 0, none, none,
         BXVector3(0.0f, 0.0f, 75.0f), false},
        {"the event's point", near, 3, 0, 0, 0, true, 0, none, none, BXVector3(3.0f, 3.0f, 3.0f), false},
        {"kind 12: the target's position", near, 12, 0, 0, 0, false, 0, none, none, near + BXVector3(0.0f, 2.0f, 0.0f),
         false},
        {"the end position", near, 3, 0, 0, 0, false, 0, none, none, near, false},
        {"the attach ray's hit", near, 3, 0, 0, 0, false, 0, none, BXVector3(0.0f, 3.0f, 9.0f),
         BXVector3(0.0f, 3.0f, 9.0f), false},
        {"an attach point 80 m off, cut to 75", near, 3, 0, 0, 0, false, 0, none, far, BXVector3(0.0f, 0.0f, 75.0f),
         false},
        {"searched and cut from the hand", near, 3, 0, 0, 0, false, 0, BXVector3(1.0f, 1.0f, 0.0f),
         BXVector3(1.0f, 1.0f, 81.0f), BXVector3(1.0f, 1.0f, 75.0f), false},
        {"indoors, short, on the ground: held by the hero", near, 3, 0, 0, 0, true, 1, none,
         BXVector3(0.0f, 3.0f, 9.0f), near, true},
        {"indoors, short, in the air: straight to the point", near, 3, 9, 0, 0, false, 1, none,
         BXVector3(0.0f, 3.0f, 9.0f), near, false},
        {"indoors, long: searched and cut", far, 3, 0, 0, 0, false, 1, none, none, BXVector3(0.0f, 0.0f, 75.0f), false},
    };
    constexpr uint32_t kIndoorMoves = 0x24B0CD33;
    constexpr uint32_t kHandBone = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        mWorld.mBlocks[kIndoorMoves] = GroundMoveBlock();
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        WebRushGhost ghost = Target(c.kind, c.target);
        ghost.Land = c.land;
        if (c.kind == 12)
            ghost.AimPos.Init(c.target + BXVector3(0.0f, 2.0f, 0.0f));
        ghost.PathCount = c.paths;
        for (uint32_t i = 0; i < c.paths; ++i)
            ghost.Paths[i].Init(paths[i]);
        Land(ghost);
        ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);

        mWorld.mBones.clear();
        if (c.hand.x != FLT_MAX)
            mWorld.mBones[kHandBone] = c.hand;
        const BXVector3 hit = c.hit;
        mWorld.mRayFn = [hit](const PSRayIntersectionIn&, PSRayIntersectionOut& out) {
            if (hit.x == FLT_MAX)
                return false;
            out.point = hit;
            out.fraction = 0.5f;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return true;
        };
        mWorld.mRays.clear();
        struct EventRecord {
            ParamDescBlocks::StartWebRopeArgs start;
            ParamDescBlocks::PositionHelperArgs point;
        } record;
        std::memset(&record, 0, sizeof(record));
        record.start.muiSize = sizeof(record);
        record.start.muiRopeIndex = c.index;
        record.start.muiHasEnd = c.eventPoint ? 1 : 0;
        record.start.muiEndOffset = static_cast<uint16_t>(reinterpret_cast<uint8_t*>(&record.point) -
                                                          reinterpret_cast<uint8_t*>(&record.start.muiEndOffset));
        record.point.muiSize = sizeof(record.point);
        record.point.muiObjectCRC = ParamDescBlocks::PositionHelperArgs::kNone;
        record.point.muiBoneCRC = ParamDescBlocks::PositionHelperArgs::kNone;
        record.point.mafOffset[0] = record.point.mafOffset[1] = record.point.mafOffset[2] = 3.0f;
        WebRopeRecorder ropes;
        ropes.Install(&WebRopeRecorder::PlainObject);
        WebRopeData data;
        Rush().CreateWebRope(&record.start, data);
        PlayerData::smPlayerInfo.muiPlayerContext = 0;

        const std::vector<WebRopeCall> created = ropes.Calls(WebRopeCall::kCreate);
        ASSERT_EQ(created.size(), 1u);
        const PositionHelper& end = created[0].mData.mEndPt;
        EXPECT_FLOAT_EQ(created[0].mData.mfFadeTime, 0.5f);
        if (c.heldByHero) {
            EXPECT_EQ(end.GetObjHandle(), PlayerData::smPlayerInfo.mhHero);
            EXPECT_LT((end.GetOffset() - c.end).SquaredLength(), 1e-8f);
            EXPECT_TRUE(mWorld.mRays.empty());
            continue;
        }
        EXPECT_EQ(end.GetObjHandle(), kNoGameObjHandle);
        EXPECT_LT((end.GetPos() - c.end).SquaredLength(), 1e-6f);
        // The attach ray starts 35 m out from the hand toward the point.
        const bool searched = c.context == 0 || c.target.z > 75.0f;
        ASSERT_EQ(mWorld.mRays.size(), searched ? 1u : 0u);
        if (c.hand.x != FLT_MAX) {
            BXVector3 toward = c.target - c.hand;
            toward.Normalize();
            EXPECT_LT((BXVector3(mWorld.mRays[0].start) - (c.hand + toward * 35.0f)).SquaredLength(), 1e-6f);
        }
    }
}

// An end block that the event's record does not hold is never read (it
// would lie far past the record): the rope is made as one without an end.
TEST_F(VantorWebRushLandTest, AnEndBlockOutsideTheRecordIsNotRead)
{
    Land(LandTarget(3, 0));
    WebRopeRecorder ropes;
    ropes.Install(&WebRopeRecorder::PlainObject);
    ParamDescBlocks::StartWebRopeArgs start;
    std::memset(&start, 0, sizeof(start));
    start.muiSize = sizeof(start);
    start.muiHasEnd = 1;
    start.muiEndOffset = std::numeric_limits<uint16_t>::max();
    EXPECT_FALSE(start.HasEndBlock());
    WebRopeData data;
    Rush().CreateWebRope(&start, data);
    EXPECT_EQ(ropes.Created(), 1u);
}

} // namespace

} // namespace VantorWebRushTest_cpp
