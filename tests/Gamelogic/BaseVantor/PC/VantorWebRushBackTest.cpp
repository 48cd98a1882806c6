#include "Gamelogic/BaseVantor/PC/VantorWebRushBack.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgr.h"
#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/Vantor.h"
#include "Gamelogic/Common/Camera/CameraMsg.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "VantorTraversalFixture.h"

namespace VantorWebRushBackTest_cpp {

namespace {

using RB = VantorWebRushBack;

constexpr GameObjHandle kCameraManager = 0xCA3D;
constexpr float kFrame = 0.05f;
constexpr uint32_t kInCue = 0x3B01;
constexpr uint32_t kLandCue = 0x3B02;
constexpr uint32_t kNoTargetCue = 0x3B03;
constexpr uint32_t kMoveRecordBytes = 44;
constexpr uint32_t kMoveBlockBytes = 28;
// The hero's reference bone: where the path starts.
const BXVector3 kStart(0.0f, 1.0f, 0.0f);

// One row of a move table.
struct Move {
    uint32_t table;
    uint32_t cue;
    float angle = 0.0f;
    float tolerance = 180.0f;
    float minLength = 0.0f;
    float distance = 1000.0f;
    uint32_t landType = RB::LAND_GROUND;
};

template <class T>
void Put(std::vector<uint8_t>& bytes, size_t at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof(value));
}

// The rush-back move block: each table's rows in the order given.
std::vector<uint8_t> MoveBlock(const std::vector<Move>& moves, uint32_t noTargetCue = kNoTargetCue)
{
    const uint32_t size = kMoveBlockBytes + static_cast<uint32_t>(moves.size()) * kMoveRecordBytes;
    std::vector<uint8_t> bytes(size, 0);
    Put(bytes, 0, size);
    Put(bytes, 4, RB::kMovesBlockTypeId);
    Put(bytes, 8, 1u);
    Put(bytes, 24, noTargetCue);
    uint32_t at = kMoveBlockBytes;
    for (const uint32_t table : {RB::TABLE_INMOVES, RB::TABLE_LANDINGMOVES, RB::TABLE_CEILINGINMOVES}) {
        uint16_t count = 0;
        const uint32_t first = at;
        for (const Move& move : moves) {
            if (move.table != table)
                continue;
            Put(bytes, at, kMoveRecordBytes);
            Put(bytes, at + 12, move.cue);
            Put(bytes, at + 16, 0.1f);
            Put(bytes, at + 20, move.angle);
            Put(bytes, at + 24, move.tolerance);
            Put(bytes, at + 28, move.minLength);
            Put(bytes, at + 32, move.distance);
            Put(bytes, at + 36, 0u);
            Put(bytes, at + 40, move.landType);
            at += kMoveRecordBytes;
            ++count;
        }
        Put(bytes, table, static_cast<uint16_t>(first - table));
        Put(bytes, table + 2, count);
    }
    return bytes;
}

// A main module with the given situation bits and type.
class MainModule : public VantorModule {
public:
    MainModule(uint32_t flags, uint32_t type) : VantorModule(1, 1), muiFlags(flags), muiType(type) {}
    uint32_t GetStateFlag() override { return muiFlags; }
    uint32_t GetModuleType() const override { return muiType; }

private:
    uint32_t muiFlags;
    uint32_t muiType;
};

// The hero on a ground module with the camera at the origin looking along
// +z: the rush back without a target flies back along -z and up. Surfaces
// hit carry the test's collision flags.
class VantorWebRushBackTest : public VantorTraversalFixture {
protected:
    void SetUp() override
    {
        VantorTraversalFixture::SetUp();
        auto cast = mWorld.mRayFn;
        mWorld.mRayFn = [this, cast](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) {
            const bool hit = cast(in, out);
            out.collisionFlags = muiSurfaceFlags;
            return hit;
        };
        mhCamera = AddObject(BXVector3(0.0f, 0.0f, 0.0f), 0)->GetHandle();
        mSavedCamera = PlayerData::smPlayerInfo.mahCameras[0];
        PlayerData::smPlayerInfo.mahCameras[0] = mhCamera;
        PlayerData::smPlayerInfo.mhCameraManager = kCameraManager;
        PlayerData::smPlayerInfo.mhHero = FakeHero::kSelf;
        mWorld.mBones[mHero->GetBone(1)] = kStart;
        mWorld.mBlocks[RB::kOutdoorMovesName] = MoveBlock({});
        gpAPIAnimation->AnimCueGetTime = [](GameObjHandle, GetObjParams*, const AnimCueGetParams&) -> float {
            return Self()->mfCueTime;
        };
        mHero.Run(&mGround);
        Rush().AddFlags(BaseObject::kFlagActive);
    }

    void TearDown() override
    {
        // Main modules of a test may live on its stack.
        mHero.Run(nullptr);
        PlayerData::smPlayerInfo.mahCameras[0] = mSavedCamera;
        PlayerData::smPlayerInfo.mhCameraManager = kNoGameObjHandle;
        PlayerData::smPlayerInfo.mhHero = kNoGameObjHandle;
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        VantorTraversalFixture::TearDown();
    }

    static VantorWebRushBackTest* Self() { return static_cast<VantorWebRushBackTest*>(Current()); }

    RB& Rush() { return mHero->GetWebRushBack(); }

    static WebRushGhost Target(uint8_t land, const BXVector3& at)
    {
        WebRushGhost ghost;
        ghost.AimPos.Init(at);
        ghost.LandPos.Init(at);
        ghost.Land = land;
        ghost.Type = 3;
        return ghost;
    }

    // The runtime's switch of the requested state: exit, then enter.
    void SwitchStates()
    {
        for (int guard = 0; guard < 4; ++guard) {
            BaseObjectStateInfo* info = Rush().GetStateInfo(0);
            if (info->muiNextState == BaseObjectStateInfo::kNoState)
                return;
            const uint32_t from = info->muiCurrentState;
            const uint32_t to = info->muiNextState;
            info->muiNextState = BaseObjectStateInfo::kNoState;
            if (const BaseObjectStateEntry* entry = Rush().GetStateEntry(from); entry && entry->mExit)
                (Rush().*(entry->mExit))(to);
            info->muiCurrentState = static_cast<uint16_t>(to);
            if (const BaseObjectStateEntry* entry = Rush().GetStateEntry(to); entry && entry->mEnter)
                (Rush().*(entry->mEnter))(from);
        }
    }

    void Start(BaseObject* previous)
    {
        LogicModuleEnabled_MsgData enabled{previous};
        Rush().Activate(enabled);
        SwitchStates();
    }

    void Update(float dt = kFrame)
    {
        FakeHero::Update(Rush(), Rush().GetCurrentState(0), dt);
        SwitchStates();
    }

    MainModule mGround{0x1, Vantor::VNMODULE_GROUNDMOVE};
    GameObjHandle mhCamera = kNoGameObjHandle;
    GameObjHandle mSavedCamera = kNoGameObjHandle;
    uint32_t muiSurfaceFlags = 0;
    float mfCueTime = 0.0f;
};

// Without a target the path runs to 150 back and 50 up unless something
// is met: a floor under the top is landed on, a climbable wall clung to,
// anything else dropped from.
TEST_F(VantorWebRushBackTest, NoTargetPathTable)
{
    const BXVector3 top = kStart + BXVector3(0.0f, 50.0f, -150.0f);
    struct Case {
        const char* name;
        std::vector<Box> boxes;
        uint32_t flags;
        uint32_t land;
        BXVector3 end;
        BXVector3 normal;
    } const cases[] = {
        {"nothing", {}, 0, RB::LAND_AIR, top, {}},
        {"floor 40 below the top",
         {{{-5.0f, 0.0f, -155.0f}, {5.0f, top.y - 40.0f, -145.0f}}},
         0,
         RB::LAND_GROUND,
         top - BXVector3(0.0f, 40.0f - 0.25f, 0.0f),
         {0.0f, 1.0f, 0.0f}},
        {"floor beyond reach", {{{-5.0f, -10.0f, -155.0f}, {5.0f, top.y - 51.5f, -145.0f}}}, 0, RB::LAND_AIR, top, {}},
        {"climbable wall",
         {{{-5.0f, -100.0f, -76.0f}, {5.0f, 100.0f, -75.0f}}},
         0x4,
         RB::LAND_WALL,
         kStart + BXVector3(0.0f, 50.0f, -150.0f) * ((75.0f - 0.25f) / 150.0f),
         {0.0f, 0.0f, 1.0f}},
        {"wall without the flag",
         {{{-5.0f, -100.0f, -76.0f}, {5.0f, 100.0f, -75.0f}}},
         0,
         RB::LAND_AIR,
         kStart + BXVector3(0.0f, 50.0f, -150.0f) * ((75.0f - 0.25f) / 150.0f),
         {}},
        {"ceiling met first: dropped from there",
         {{{-5.0f, 11.0f, -40.0f}, {5.0f, 12.0f, 0.0f}}},
         0,
         RB::LAND_AIR,
         kStart + BXVector3(0.0f, 50.0f, -150.0f) * ((11.0f - 0.25f - kStart.y) / 50.0f),
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBoxes = c.boxes;
        muiSurfaceFlags = c.flags;
        Rush().SetNextGhost(WebRushGhost(), false);
        EXPECT_EQ(Rush().GetLandingMove().meLandType, c.land);
        EXPECT_NEAR((Rush().GetPathEnd() - c.end).SquaredLength(), 0.0f, 1e-4f);
        if (c.land != RB::LAND_AIR) {
            EXPECT_NEAR((Rush().GetLandNormal() - c.normal).SquaredLength(), 0.0f, 1e-6f);
        }
        ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
        EXPECT_NEAR((BXVector3(mWorld.mSplinePoints[0].position) - kStart).SquaredLength(), 0.0f, 1e-6f);
        EXPECT_EQ(mHero.NextMain(), &Rush());
    }
}

// From the air into the air the rush back needs a place to swing: below
// the height map's top (no swing zone forbids it here).
TEST_F(VantorWebRushBackTest, AirToAirNeedsASwingPlace)
{
    MainModule air(0x8, Vantor::VNMODULE_FALL);
    struct Case {
        float startY;
        bool starts;
    } const cases[] = {{1.0f, true}, {60.0f, false}};
    for (const Case& c : cases) {
        mHero.Run(&air);
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        mWorld.mBones[mHero->GetBone(1)] = BXVector3(0.0f, c.startY, 0.0f);
        Rush().SetNextGhost(WebRushGhost(), false);
        EXPECT_EQ(Rush().GetLandingMove().meLandType, RB::LAND_AIR);
        EXPECT_EQ(mHero.NextMain() == &Rush(), c.starts) << c.startY;
    }
}

// Indoors without a target only the block's no-target cue plays.
TEST_F(VantorWebRushBackTest, IndoorNoTargetPlaysTheCue)
{
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    mWorld.mBlocks[RB::kIndoorMovesName] = MoveBlock({});
    mWorld.mPlays.clear();
    Rush().SetNextGhost(WebRushGhost(), false);
    EXPECT_EQ(mHero.NextMain(), nullptr);
    ASSERT_EQ(mWorld.mPlays.size(), 1u);
    EXPECT_EQ(mWorld.mPlays[0].resource, kNoTargetCue);
    // Without the block nothing plays either.
    mWorld.mBlocks.erase(RB::kIndoorMovesName);
    mWorld.mPlays.clear();
    Rush().SetNextGhost(WebRushGhost(), false);
    EXPECT_TRUE(mWorld.mPlays.empty());
    EXPECT_EQ(mHero.NextMain(), nullptr);
}

TEST_F(VantorWebRushBackTest, LandingTypeFromTheGhost)
{
    const uint32_t expected[] = {RB::LAND_GROUND, RB::LAND_WALL, RB::LAND_WALL, RB::LAND_AIR,
                                 RB::LAND_PERCH,  RB::LAND_AIR,  RB::LAND_AIR,  RB::LAND_CEILING,
                                 RB::LAND_PERCH,  RB::LAND_AIR,  RB::LAND_AIR};
    for (uint32_t land = 0; land < std::size(expected); ++land)
        EXPECT_EQ(RB::LandingTypeOf(land), expected[land]) << land;
}

// The path to a target rises at least 2.0 at its end along the landing's
// up axis; other landings hook by 1.5.
TEST_F(VantorWebRushBackTest, TargetPathHook)
{
    struct Case {
        uint8_t land;
        BXVector3 target;
        float hook;
    } const cases[] = {
        {WEBRUSHLAND_GROUND, {0.0f, 0.5f, -10.0f}, 2.0f},
        {WEBRUSHLAND_GROUND, {0.0f, 6.0f, -10.0f}, 5.0f},
        {WEBRUSHLAND_WALL_A, {0.0f, 6.0f, -10.0f}, 1.5f},
    };
    for (const Case& c : cases) {
        Rush().SetNextGhost(Target(c.land, c.target), false);
        Start(&mGround);
        ASSERT_EQ(mWorld.mSplinePoints.size(), 2u);
        EXPECT_NEAR(
            (BXVector3(mWorld.mSplinePoints[1].incoming) - (c.target + BXVector3(0.0f, c.hook, 0.0f))).SquaredLength(),
            0.0f, 1e-6f)
            << int(c.land);
    }
}

// The landing move is drawn at random among the fitting ones, the in-move
// is the fitting one of the greatest distance (first on ties); a rise of a
// unit or more is a pitch of +90 degrees.
TEST_F(VantorWebRushBackTest, MoveChoice)
{
    mWorld.mBlocks[RB::kOutdoorMovesName] = MoveBlock({
        {RB::TABLE_INMOVES, 0x4101, 90.0f, 1.0f, 0.0f, 5.0f},
        {RB::TABLE_INMOVES, 0x4102, 90.0f, 1.0f, 0.0f, 8.0f},
        {RB::TABLE_INMOVES, 0x4103, 90.0f, 1.0f, 0.0f, 8.0f},
        {RB::TABLE_INMOVES, 0x4104, 0.0f, 1.0f, 0.0f, 20.0f},
        {RB::TABLE_LANDINGMOVES, 0x4201, 90.0f, 1.0f, 0.0f, 0.0f},
        {RB::TABLE_LANDINGMOVES, 0x4202, 90.0f, 1.0f, 0.0f, 0.0f},
        {RB::TABLE_LANDINGMOVES, 0x4203, 90.0f, 1.0f, 0.0f, 0.0f},
    });
    MathUtil::smRandGen.SetSeed(99);
    std::vector<int32_t> landings;
    for (int k = 0; k < 12; ++k) {
        Rush().SetNextGhost(Target(WEBRUSHLAND_GROUND, BXVector3(0.0f, 2.0f, -10.0f)), false);
        Start(&mGround);
        EXPECT_NEAR(Rush().GetPathPitch(), 1.5707964f, 1e-6f);
        EXPECT_EQ(Rush().GetInMove().miMove, 1);
        EXPECT_EQ(Rush().GetInMove().mhAnimCue, 0x4102u);
        landings.push_back(Rush().GetLandingMove().miMove);
    }
    MathUtil::smRandGen.SetSeed(99);
    for (const int32_t landing : landings)
        EXPECT_EQ(landing, static_cast<int32_t>(MathUtil::smRandGen.Rand() % 3));
}

// Without the move block every move stays at -1.
TEST_F(VantorWebRushBackTest, MissingMoveBlockLeavesNoMoves)
{
    mWorld.mBlocks.erase(RB::kOutdoorMovesName);
    Rush().SetNextGhost(Target(WEBRUSHLAND_GROUND, BXVector3(0.0f, 2.0f, -10.0f)), false);
    Start(&mGround);
    EXPECT_EQ(Rush().GetMoveParams(), nullptr);
    EXPECT_EQ(Rush().GetInMove().miMove, -1);
    EXPECT_EQ(Rush().GetLandingMove().miMove, -1);
}

// A move whose cue holds no animation ends at once on the path's end, and
// nothing is NaN.
TEST_F(VantorWebRushBackTest, ZeroDurationMoveEndsAtOnce)
{
    mWorld.mBlocks[RB::kOutdoorMovesName] = MoveBlock({{RB::TABLE_INMOVES, kInCue}});
    mWorld.mfAnimDuration = 0.0f;
    mfCueTime = 0.0f;
    const BXVector3 target(0.0f, 0.0f, -10.0f);
    Rush().SetNextGhost(Target(WEBRUSHLAND_GROUND, target), false);
    Start(&mGround);
    ASSERT_EQ(Rush().GetCurrentState(0), RB::STATE_MOVEIN);
    mWorld.mFollows.clear();
    Update();
    ASSERT_FALSE(mWorld.mFollows.empty());
    const BXVector3 followed = mWorld.mFollows.back().target;
    EXPECT_FALSE(std::isnan(followed.x) || std::isnan(followed.y) || std::isnan(followed.z));
    EXPECT_NEAR((followed - target).SquaredLength(), 0.0f, 1e-3f);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

// A target on a wall ends in wall idle at the path's end even with a
// landing cue: there is no MoveOut.
TEST_F(VantorWebRushBackTest, WallTargetSkipsMoveOut)
{
    mWorld.mBlocks[RB::kOutdoorMovesName] =
        MoveBlock({{RB::TABLE_LANDINGMOVES, kLandCue, 0.0f, 180.0f, 0.0f, 0.0f, RB::LAND_WALL}});
    mWorld.mfAnimDuration = 0.5f;
    mfCueTime = 1.0f;
    WebRushGhost ghost = Target(WEBRUSHLAND_WALL_A, BXVector3(0.0f, 1.0f, -10.0f));
    ghost.LandOri.FromUpAndWantedAt(BXVector3(0.0f, 0.0f, 1.0f), BXVector3(0.0f, 1.0f, 0.0f));
    Rush().SetNextGhost(ghost, false);
    Start(&mGround);
    ASSERT_EQ(Rush().GetLandingMove().mhAnimCue, kLandCue);
    Update();
    EXPECT_NE(Rush().GetCurrentState(0), RB::STATE_MOVEOUT);
    EXPECT_EQ(mHero->GetWallIdle().GetTransitionAnim(), kLandCue);
}

// The hand-over by landing type.
TEST_F(VantorWebRushBackTest, HandOverPerLandingType)
{
    struct Case {
        uint8_t land;
        BaseObject* next;
    } const cases[] = {
        {WEBRUSHLAND_GROUND, &mHero->GetGroundMove()},
        {WEBRUSHLAND_CEILING, &mHero->GetCrawl()},
        {8, &mHero->GetPerch()},
        {WEBRUSHLAND_AIR, &mHero->GetFall()},
    };
    for (const Case& c : cases) {
        const BXVector3 end(0.0f, 4.0f, -10.0f);
        Rush().SetNextGhost(Target(c.land, end), false);
        Rush().CheckLandType();
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Rush().TransitionToNextModule();
        BaseObject* next = mHero.NextMain();
        if (c.land == WEBRUSHLAND_AIR && next == &mHero->GetAerialFall())
            next = &mHero->GetFall();
        EXPECT_EQ(next, c.next) << int(c.land);
        if (c.land == 8) {
            EXPECT_TRUE(mHero->GetPerch().IsForced());
            EXPECT_NEAR((mHero->GetPerch().GetForcedPos() - end).SquaredLength(), 0.0f, 1e-6f);
        }
    }
}

// A landing on the ground lands the hero through the ground move: walking
// on when the stick is pushed, else into the landing idle.
TEST_F(VantorWebRushBackTest, GroundLandingPicksTheLandStateByTheStick)
{
    struct Case {
        float stick;
        uint16_t landState;
    } const cases[] = {{0.0f, VantorGroundMove::STATE_LANDIDLE}, {0.8f, VantorGroundMove::STATE_MOVE}};
    for (const Case& c : cases) {
        SetStick(0.0f, c.stick);
        Rush().SetNextGhost(Target(WEBRUSHLAND_GROUND, BXVector3(0.0f, 0.0f, -10.0f)), false);
        Rush().CheckLandType();
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Rush().TransitionToNextModule();
        EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove()) << c.stick;
        EXPECT_EQ(mHero->GetGroundMove().GetLandState(), c.landState) << c.stick;
    }
}

// Whichever way the rush back ends in the fall, the hero keeps facing away
// from the path instead of turning to his velocity.
TEST_F(VantorWebRushBackTest, TheFallKeepsTheHeroFacingAway)
{
    mWorld.mBlocks[RB::kOutdoorMovesName] =
        MoveBlock({{RB::TABLE_LANDINGMOVES, kLandCue, 0.0f, 180.0f, 0.0f, 0.0f, RB::LAND_AIR}});
    mWorld.mfAnimDuration = 0.5f;
    Rush().SetNextGhost(WebRushGhost(), false);
    Start(&mGround);
    ASSERT_TRUE(mHero->GetFall().IsOrientByVel());
    Update();
    ASSERT_EQ(mHero.NextMain(), &mHero->GetFall());
    EXPECT_FALSE(mHero->GetFall().IsOrientByVel());

    mHero->GetFall().SetOrientByVel(true);
    mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
    Rush().SetNextGhost(Target(WEBRUSHLAND_AIR, BXVector3(0.0f, 4.0f, -10.0f)), false);
    Rush().CheckLandType();
    Rush().TransitionToNextModule();
    if (mHero.NextMain() == &mHero->GetFall()) {
        EXPECT_FALSE(mHero->GetFall().IsOrientByVel());
    }
}

// A hero released for a scripted sequence is taken over by the rush back.
TEST_F(VantorWebRushBackTest, StartingClearsTheReleasedForCutsceneFlag)
{
    mHero->SetCutsceneSnap(true);
    Rush().SetNextGhost(WebRushGhost(), false);
    Start(&mGround);
    EXPECT_FALSE(mHero->GetCutsceneSnap());
}

// An in-move that ends in the air throws the hero back at 50 units a second
// and down at -30 + 30 T (T the landing animation's length) into the fall.
TEST_F(VantorWebRushBackTest, AirLandingLaunchVelocity)
{
    struct Case {
        float duration;
        float vertical;
    } const cases[] = {{0.0f, -30.0f}, {0.5f, -15.0f}, {1.0f, 0.0f}};
    for (const Case& c : cases) {
        mWorld.mBlocks[RB::kOutdoorMovesName] =
            MoveBlock({{RB::TABLE_LANDINGMOVES, kLandCue, 0.0f, 180.0f, 0.0f, 0.0f, RB::LAND_AIR}});
        mWorld.mfAnimDuration = c.duration;
        mfCueTime = 0.0f;
        mBoxes.clear();
        mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
        Rush().SetNextGhost(WebRushGhost(), false);
        Start(&mGround);
        Update();
        const BXVector3 v = Rush().GetLaunchVelocity();
        EXPECT_NEAR(v.x, 0.0f, 1e-5f) << c.duration;
        EXPECT_NEAR(v.y, c.vertical, 1e-4f) << c.duration;
        EXPECT_NEAR(v.z, -50.0f, 1e-4f) << c.duration;
        EXPECT_EQ(mHero.NextMain(), &mHero->GetFall());
        EXPECT_EQ(mHero->GetFall().GetEntryParams().muiEntryCue, kLandCue);
        LogicModuleDisabled_MsgData disabled{&mHero->GetFall()};
        mWorld.mVelocitySets.clear();
        Rush().Deactivate(disabled);
        ASSERT_FALSE(mWorld.mVelocitySets.empty());
        EXPECT_NEAR((BXVector3(mWorld.mVelocitySets.back()) - v).SquaredLength(), 0.0f, 1e-6f);
    }
}

// The stick cuts the landing short.
TEST_F(VantorWebRushBackTest, StickCutsTheLanding)
{
    mWorld.mBlocks[RB::kOutdoorMovesName] =
        MoveBlock({{RB::TABLE_LANDINGMOVES, kLandCue, 0.0f, 180.0f, 0.0f, 0.0f, RB::LAND_CEILING}});
    mWorld.mfAnimDuration = 2.0f;
    mfCueTime = 3.0f;
    Rush().SetNextGhost(Target(WEBRUSHLAND_CEILING, BXVector3(0.0f, 6.0f, -10.0f)), false);
    Start(&mGround);
    Update();
    ASSERT_EQ(Rush().GetCurrentState(0), RB::STATE_MOVEOUT);
    mfCueTime = 0.5f;
    mHero->GetStateInfo(Vantor::kMainSlot)->mpNextModule = nullptr;
    Update();
    EXPECT_EQ(mHero.NextMain(), nullptr);
    mPressed.clear();
    gpAPIInput->GetInput = [](uint32_t index, uint32_t) -> float { return index == 62 ? 0.6f : 0.0f; };
    Update();
    EXPECT_EQ(mHero.NextMain(), &mHero->GetCrawl());
}

// A rush back that chains into a web rush keeps its camera; any other
// hand-over releases it. The state word is 0 before the first start.
TEST_F(VantorWebRushBackTest, CameraReleaseAndStateFlag)
{
    EXPECT_EQ(Rush().GetStateFlag(), 0u);
    Rush().SetNextGhost(WebRushGhost(), false);
    Start(&mGround);
    EXPECT_EQ(Rush().GetStateFlag(), RB::kStateFlagsActive);
    struct Case {
        BaseObject* next;
        size_t releases;
    } const cases[] = {{&mHero->GetWebRush(), 0}, {&mHero->GetGroundMove(), 1}};
    for (const Case& c : cases) {
        mWorld.mMessages.clear();
        LogicModuleDisabled_MsgData disabled{c.next};
        Rush().Deactivate(disabled);
        const auto released = mWorld.Of(CameraMsg::kUnregister);
        ASSERT_EQ(released.size(), c.releases);
        if (c.releases == 0)
            continue;
        const RegisterCamData data = FakeHeroWorld::PayloadAs<RegisterCamData>(released[0]);
        EXPECT_EQ(data.muiPriority, 7u);
        EXPECT_EQ(data.muiLayer, 0u);
        EXPECT_EQ(data.mhCamera, kNoGameObjHandle);
    }
}

} // namespace

} // namespace VantorWebRushBackTest_cpp
