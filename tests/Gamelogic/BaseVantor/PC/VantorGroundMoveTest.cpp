/*
 * Exercises the hero's ground movement: how the stick becomes a speed, how an automatic walk runs
 * and ends, and what landing, activation, standing at an edge and the physics pre-update set off.
 * The speed tests call the module directly on a hero that is created but not switched on; the
 * later fixtures switch him on, replace physics entry points with small stubs and step the move
 * state by hand. Results are read from the module's getters, the next module requested on the
 * hero's main slot, the posted messages and static player data. Stubs and static data outlive a
 * single pass of a case table, so many tests reset them between cases, and the order of some rows
 * matters.
 */
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSRedirector_Base_MsgData.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PhysicSphereCast_MsgData.h"
#include "Engine/Physic/TestArcCircleCollisionInputData.h"
#include "Gamelogic/API/BaseObjectStateInfo.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorFixture.h"
#include "Gamelogic/BaseVantor/PC/VantorGroundMove.h"
#include "Gamelogic/Common/Camera/CameraHolder.h"
#include "Gamelogic/Common/Helper/FakeHeightMaps.h"
#include "Gamelogic/Common/Helper/HeightMapHelper.h"
#include "HeroServices.h"

namespace VantorGroundMoveTest_cpp {

namespace {

// The hero's ground movement; without a walk/run curve resource the curve
// is the stick magnitude.
class VantorGroundMoveTest : public VantorFixture {
protected:
    // The hero is created but not activated here, which is enough for the tests that call
    // ComputeMoveSpeed themselves; VantorGroundMoveHeroTest activates him on top of this.
    void SetUp() override
    {
        VantorFixture::SetUp();
        mpHero = CreateHero();
    }

    // Runs one step of the speed computation with the fixture's fixed velocity and facing. The
    // module keeps its turn delay and release fade between calls, so successive calls in a test
    // add up in time and their order matters.
    float Speed(float dt, const BXVector3& input, float magnitude, BXVector3* dir = nullptr)
    {
        BXVector3 out;
        const float speed = Move().ComputeMoveSpeed(dt, input, magnitude, mVelocity, mFacing, out);
        if (dir != nullptr)
            *dir = out;
        return speed;
    }

    VantorGroundMove& Move() { return mpHero->GetGroundMove(); }

    Vantor* mpHero = nullptr;
    // Zero velocity and a facing along +z are the common starting point; a test that pushes
    // another way without wanting the turn delay changes mFacing first.
    BXVector3 mVelocity{0.0f, 0.0f, 0.0f};
    BXVector3 mFacing{0.0f, 0.0f, 1.0f};
};

TEST_F(VantorGroundMoveTest, SpeedMapsTheStickBetweenWalkAndRun)
{
    struct Case {
        VantorGroundMove::VNAlternateGroundMove_e mode;
        float magnitude;
        float speed;
    };
    // The normal mode goes linearly from 1.871 to 7: a magnitude of 0.1 gives 1.871 + 0.5129 =
    // 2.3839, and 1.0 gives 1.871 + 5.129 = 7. The slow and wading rows stay at 1.871 whatever the
    // magnitude, and standing gives 0 even at full stick.
    const Case cases[] = {
        {VantorGroundMove::ALTERNATE_NORMAL, 0.1f, 1.871f + 0.1f * 5.129f},
        {VantorGroundMove::ALTERNATE_NORMAL, 1.0f, 7.0f},
        {VantorGroundMove::ALTERNATE_SLOW_INTERACTION, 1.0f, 1.871f},
        {VantorGroundMove::ALTERNATE_WAIST_WATER, 0.5f, 1.871f},
        {VantorGroundMove::ALTERNATE_STAND, 1.0f, 0.0f},
    };
    // The cases share one module, so each sets its own mode before measuring, and only the second
    // of the two calls is checked.
    for (const Case& c : cases) {
        VantorGroundMove& move = Move();
        move.ApplyAlternateGroundMove(c.mode);
        BXVector3 dir;
        // Pushing along the facing, past the turn-first delay.
        move.ComputeMoveSpeed(0.2f, mFacing, c.magnitude, mVelocity, mFacing, dir);
        EXPECT_NEAR(move.ComputeMoveSpeed(0.1f, mFacing, c.magnitude, mVelocity, mFacing, dir), c.speed, 1e-4f)
            << int(c.mode) << " " << c.magnitude;
    }
}

TEST_F(VantorGroundMoveTest, ReleaseFadesTheLastPushInItsDirection)
{
    const BXVector3 right(1.0f, 0.0f, 0.0f);
    // Facing the push direction keeps the turn-first delay out of this test, so only the fade is
    // measured.
    mFacing = right;
    Speed(0.2f, right, 1.0f);
    BXVector3 dir;
    // After a full push, 0.05 s without input leaves half the magnitude, 1.871 + 0.5 * 5.129 =
    // 4.4355, which fits a linear fade over 0.1 s. The small magnitude of 0.04 passed here counts
    // as a release, and the direction still comes from the last push although the input is zero.
    EXPECT_NEAR(Speed(0.05f, BXVector3::sZero, 0.04f, &dir), 1.871f + 0.5f * 5.129f, 1e-4f);
    EXPECT_FLOAT_EQ(dir.x, 1.0f);
    // The release now adds up to 0.05 + 0.06 = 0.11 s, past the end of the fade, so the speed is
    // exactly 0 and not the walk speed.
    EXPECT_EQ(Speed(0.06f, BXVector3::sZero, 0.0f), 0.0f);
}

TEST_F(VantorGroundMoveTest, PushBehindTurnsFirst)
{
    const BXVector3 back(0.0f, 0.0f, -1.0f);
    // The delay builds up over the calls: still 0 after 0.1 s and 0.15 s, full speed after 0.2 s.
    // The steps therefore bracket its end between 0.15 s and 0.2 s.
    EXPECT_EQ(Speed(0.1f, back, 1.0f), 0.0f);
    EXPECT_EQ(Speed(0.05f, back, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(Speed(0.05f, back, 1.0f), 7.0f);
}

TEST_F(VantorGroundMoveTest, AlternateStatesAndFastFlag)
{
    const VantorGroundMove::VNAlternateGroundMove_e modes[] = {
        VantorGroundMove::ALTERNATE_STAND,       VantorGroundMove::ALTERNATE_STAND_SPECIAL,
        VantorGroundMove::ALTERNATE_SLOW,        VantorGroundMove::ALTERNATE_SLOW_INTERACTION,
        VantorGroundMove::ALTERNATE_WAIST_WATER, VantorGroundMove::ALTERNATE_NORMAL};
    // Listed in the order of modes, not of the enum. Wading shares state 0 with normal movement,
    // so the alternate state alone cannot tell those two apart.
    const uint32_t expected[] = {1, 2, 3, 4, 0, 0};
    for (int i = 0; i < 6; ++i) {
        Move().ApplyAlternateGroundMove(modes[i]);
        EXPECT_EQ(Move().GetAlternateState(), expected[i]) << i;
    }
    // The loop ends on the normal mode with no speed asked for, so only the lowest bit is set.
    EXPECT_EQ(Move().GetStateFlag(), 1u);
}

// The hero running ground movement on the fixture's floor; the fixture
// does not integrate velocities, so a walking hero stays where it is put
// (a blocked path).
class VantorGroundMoveHeroTest : public VantorGroundMoveTest {
protected:
    // The counter is static and keeps its value from an earlier test, so it is zeroed here. The
    // stub records the request and returns without reporting a hit; tests that need a hit send the
    // message themselves.
    void SetUp() override
    {
        VantorGroundMoveTest::SetUp();
        ActivateHero();
        smuiSphereCasts = 0;
        gpAPIPhysic->SphereCast = [](const PSSphereCastIn& in) -> unsigned int {
            smLastCast = in;
            ++smuiSphereCasts;
            return 0;
        };
    }

    // Calls the update of STATE_MOVE straight from the state table, with the hero as the running
    // instance. No state transition or module switch runs here, so a module requested by the
    // update stays pending and can be read with GetNextModule.
    void UpdateMove(float dt)
    {
        AsHero([&](Vantor& hero) {
            BaseObject& move = hero.GetGroundMove();
            (move.*(move.GetStateEntry(VantorGroundMove::STATE_MOVE)->mUpdate))(dt);
        });
    }

    // Only the translation is set; the rotation stays the identity.
    static BXMatrix4 TargetAt(const BXVector3& pos)
    {
        BXMatrix4 target = BXMatrix4::sIdentity;
        target.SetTranslation(pos);
        return target;
    }

    // Static because the stub is a lambda without captures and cannot reach members of the fixture
    // object.
    static inline PSSphereCastIn smLastCast{};
    static inline uint32_t smuiSphereCasts = 0;
};

TEST_F(VantorGroundMoveHeroTest, BlockedAutoMoveEndsOnTimeWithTheHeroAtTheTarget)
{
    ASSERT_EQ(mpHero->GetCurrentModule(Vantor::kMainSlot), &Move());
    const BXVector3 goal(0.0f, 0.0f, 5.0f);
    // The jump passed here is the module the auto-move must request once it is over, which is
    // checked after the loop.
    AsHero([&](Vantor& hero) { Move().AutoMove(TargetAt(goal), false, &hero.GetJump(), 0.0f); });
    ASSERT_TRUE(Move().IsAutoMovePathReady());
    EXPECT_TRUE(Move().IsAutoMoving());
    // Controls are held and the contextual ghosts of the auto-move hidden.
    EXPECT_NE(mpHero->GetControlsMask(), Vantor::kNoIndex);
    EXPECT_EQ(HeldInputMaskBits(mpHero->GetControlsMask()) & 1024u, 1024u);
    EXPECT_FALSE(LayerShown(VantorGroundMove::kAutoMoveGhostLayer));
    // 1.5 x the time the 5 m path takes at run speed.
    const float limit = 1.5f * 5.0f / 7.0f;
    // 1.5 * 5 / 7 is about 1.071 s. The tolerance of 0.05 still keeps the limit above 1.0 s, which
    // the frame count below relies on.
    EXPECT_NEAR(Move().GetAutoMoveTimeLeft(), limit, 0.05f);

    int frames = 0;
    // The bound of 100 frames stops the loop if the auto-move never ends, so the test fails on the
    // count instead of hanging.
    while (Move().IsAutoMoving() && frames < 100) {
        UpdateMove(0.1f);
        ++frames;
        if (Move().IsAutoMoving()) {
            EXPECT_GT(Move().GetWantedVel().z, 0.0f) << frames;
        }
    }
    // Ten steps of 0.1 s make 1.0 s, short of the 1.071 s limit; the eleventh reaches 1.1 s and
    // ends the move.
    EXPECT_EQ(frames, 11);
    EXPECT_FALSE(Move().IsAutoMoving());
    // The fixture does not move the body, so the hero can only be at 5 m because the timeout
    // itself put him on the target.
    EXPECT_NEAR(HeroPos().z, 5.0f, 1e-4f);
    EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetJump());
    EXPECT_EQ(mpHero->GetControlsMask(), Vantor::kNoIndex);
    EXPECT_TRUE(LayerShown(VantorGroundMove::kAutoMoveGhostLayer));
    EXPECT_EQ(Move().GetAlternateMode(), VantorGroundMove::ALTERNATE_NORMAL);
}

TEST_F(VantorGroundMoveHeroTest, SlowAutoMoveWalks)
{
    // The second argument selects the slow walk: the mode becomes ALTERNATE_SLOW and the time
    // limit is worked out from 1.871 instead of 7, here 1.5 * 3 / 1.871, about 2.4 s.
    AsHero([&](Vantor&) { Move().AutoMove(TargetAt(BXVector3(3.0f, 0.0f, 0.0f)), true, nullptr, 0.0f); });
    EXPECT_EQ(Move().GetAlternateMode(), VantorGroundMove::ALTERNATE_SLOW);
    EXPECT_NEAR(Move().GetAutoMoveTimeLeft(), 1.5f * 3.0f / 1.871f, 0.05f);
    UpdateMove(0.1f);
    EXPECT_NEAR(Move().GetWantedVel().x, 1.871f, 1e-4f);
    EXPECT_NEAR(Move().GetWantedVel().z, 0.0f, 1e-4f);
    // Walking, the hero turns to face the way it goes (a quarter turn takes
    // less than 0.1 s).
    BUVector3 at;
    GLAPIGameObj::GetPos(HeroHandle(), nullptr, nullptr, nullptr, &at, nullptr);
    EXPECT_NEAR(at.x, 1.0f, 1e-3f);
    EXPECT_NEAR(at.y, 0.0f, 1e-3f);
}

TEST_F(VantorGroundMoveHeroTest, AutoMoveIsRefusedWhileAWebRushLandsOnABlockingKind)
{
    struct Case {
        uint32_t kind;
        bool refused;
    };
    // Kind 10 is an interaction: the rush hands it to the interaction
    // module and keeps landing on its previous target (kind 3).
    const Case cases[] = {{4, true}, {17, true}, {12, true}, {21, true}, {3, false}, {10, false}};
    // The row order matters: kind 10 leaves the rush on its previous target, so it must follow the
    // kind 3 row. Placed after 21 it would be refused.
    for (const Case& c : cases) {
        VantorWebRush& rush = mpHero->GetWebRush();
        WebRushGhost target;
        target.AimPos.Init(BXVector3(0.0f, 0.0f, 10.0f));
        target.LandPos.Init(BXVector3(0.0f, 0.0f, 10.0f));
        target.Land = WEBRUSHLAND_GROUND;
        target.Type = c.kind;
        target.Register.LinkedObject = 0x7A00 + c.kind;
        AsHero([&](Vantor&) {
            rush.SetNextGhost(target, false, nullptr, true);
            rush.SwapGhostToNext();
        });
        // Writes the landing state directly, because no transition is run for the rush; the
        // refusal depends on this state together with the kind of its target.
        rush.GetStateInfo(0)->muiCurrentState = VantorWebRush::STATE_LAND;
        AsHero([&](Vantor&) { Move().AutoMove(TargetAt(BXVector3(0.0f, 0.0f, 3.0f)), false, nullptr, 0.0f); });
        EXPECT_EQ(Move().IsAutoMoving(), !c.refused) << c.kind;
        EXPECT_EQ(mpHero->GetControlsMask() != Vantor::kNoIndex, !c.refused) << c.kind;
        // Ends an accepted auto-move before the next row. Otherwise IsAutoMoving and the held
        // controls would carry over and a refused row would look accepted.
        AsHero([&](Vantor&) { Move().EnableAutoMove(false, false); });
    }
}

TEST_F(VantorGroundMoveHeroTest, RespawnDropsAnAutoMove)
{
    AsHero([&](Vantor&) { Move().AutoMove(TargetAt(BXVector3(0.0f, 0.0f, 3.0f)), false, nullptr, 0.0f); });
    // The respawn must undo what AutoMove set up: the path, the hidden ghost layer and the hold on
    // the controls. A leftover controls mask would keep the respawned hero from being steered.
    AsHero([&](Vantor&) { Move().HandleMessage(VantorGroundMove::kMsgRespawn, nullptr); });
    EXPECT_FALSE(Move().IsAutoMoving());
    EXPECT_FALSE(Move().IsAutoMovePathReady());
    EXPECT_TRUE(LayerShown(VantorGroundMove::kAutoMoveGhostLayer));
    EXPECT_EQ(mpHero->GetControlsMask(), Vantor::kNoIndex);
}

TEST_F(VantorGroundMoveHeroTest, HardLandingShakesOutdoorsOnly)
{
    struct Case {
        uint32_t context;
        uint32_t casts;
    };
    // Context 0 casts one sphere and context 1 none, while the shake message is expected in both.
    const Case cases[] = {{0, 1}, {1, 0}};
    const BXVector3 where(1.0f, 0.0f, 2.0f);
    for (const Case& c : cases) {
        PlayerData::smPlayerInfo.muiPlayerContext = c.context;
        smuiSphereCasts = 0;
        mPosted.clear();
        AsHero([&](Vantor&) { Move().TriggerHardLanding(where); });
        EXPECT_EQ(smuiSphereCasts, c.casts) << c.context;
        // The hard-landing effect shakes the camera.
        EXPECT_NE(FindPosted(0x1D0534A4), nullptr);
    }
    // The loop leaves the static context at 1, in which no sphere is cast. Setting it back lets
    // the next landing fill smLastCast and leaves 0 behind for later tests.
    PlayerData::smPlayerInfo.muiPlayerContext = 0;
    AsHero([&](Vantor&) { Move().TriggerHardLanding(where); });
    EXPECT_EQ(smLastCast.tag, 0x4E3F000Fu);
    EXPECT_EQ(smLastCast.requester, HeroHandle());
    EXPECT_FLOAT_EQ(smLastCast.centre.x, 1.0f);
    EXPECT_FLOAT_EQ(smLastCast.centre.z, 2.0f);
    EXPECT_EQ(smLastCast.objectMask, 7u);
    // The same zero is what the hit handler looks for: a hit carrying another user word is
    // ignored, as SphereHitsTellShakenObjects shows.
    EXPECT_EQ(smLastCast.userWord, 0u);
    EXPECT_GT(smLastCast.radius, 0.0f);
}

// Of the objects the hard landing's sphere met, those of group 23 are told.
TEST_F(VantorGroundMoveHeroTest, SphereHitsTellShakenObjects)
{
    struct Case {
        uint32_t group;
        uint32_t userWord;
        bool told;
    };
    // Both conditions are needed. Group 22 with word 0 fails on the group, and group 23 with word
    // 5 fails on the word, as a hit from some other cast would.
    const Case cases[] = {{23, 0, true}, {22, 0, false}, {23, 5, false}};
    for (const Case& c : cases) {
        GOGameObj* object = Plain();
        GLAPIGameObj::SetGroupId(object->GetHandle(), nullptr, c.group);
        PhysicSphereCast_MsgData hit;
        hit.object = object->GetHandle();
        hit.userWord = c.userWord;
        mPosted.clear();
        AsHero([&](Vantor&) { Move().HandleMessage(PhysicSphereCast_MsgData::kMsgId, &hit); });
        const Posted* told = FindPosted(VantorGroundMove::kMsgShaken);
        EXPECT_EQ(told != nullptr, c.told) << c.group << " " << c.userWord;
        if (told != nullptr) {
            EXPECT_EQ(told->mhTarget, object->GetHandle());
        }
    }
}

// A module whose state flags may give the web shot back.
class RechargingModule : public VantorModule {
public:
    // The tests change the public flags and type between activations, so one object plays several
    // predecessors. The enabling message holds a plain pointer to it, so it must outlive the
    // Activate calls.
    RechargingModule() : VantorModule(1, 1) {}
    uint32_t GetModuleType() const override { return muiType; }
    uint32_t GetStateFlag() override { return muiFlags; }
    uint32_t muiFlags = 0;
    uint32_t muiType = Vantor::VNMODULE_WALLRUN;
};

TEST_F(VantorGroundMoveHeroTest, WebShotRechargesOneTimeInFourAfterAFlaggedModule)
{
    RechargingModule previous;
    LogicModuleEnabled_MsgData enabled{&previous};
    // A web shot resting long enough to recharge; each request is counted
    // and taken back.
    VantorWebShot& shot = mpHero->GetWebShot();
    // Puts the shot in its idle state by hand, then one update of the whole recharge delay makes
    // it ready. Without that a missing recharge would say nothing about the ground movement.
    shot.GetStateInfo(0)->muiCurrentState = VantorWebShot::STATE_IDLE;
    (shot.*(shot.GetStateEntry(VantorWebShot::STATE_IDLE)->mUpdate))(VantorWebShot::kfRechargeDelay);
    uint32_t recharges = 0;
    auto activate = [&] {
        AsHero([&](Vantor&) { Move().Activate(enabled); });
        recharges += shot.GetNextState(0) == VantorWebShot::STATE_RECHARGE ? 1 : 0;
        // Withdraws the request so that the next pass counts only its own; a request left pending
        // would be counted again on each later activation.
        shot.SetNextState(BaseObject::kNoState, 0);
    };
    // A fixed seed makes the sequence of rand repeatable, so the counts do not vary from run to
    // run.
    std::srand(7);
    for (int i = 0; i < 40; ++i)
        activate();
    EXPECT_EQ(recharges, 0u);
    previous.muiFlags = 0x10;
    for (int i = 0; i < 400; ++i)
        activate();
    // One in four of 400 is 100, with a standard deviation of about 8.7. The limits lie 40 away on
    // each side, wide enough for another rand sequence but narrow enough to reject one in two
    // (200) or one in ten (40).
    EXPECT_GT(recharges, 60u);
    EXPECT_LT(recharges, 140u);
}

TEST_F(VantorGroundMoveHeroTest, ActivationRemembersWhetherCombatRanBefore)
{
    RechargingModule previous;
    LogicModuleEnabled_MsgData enabled{&previous};
    for (uint32_t type : {Vantor::VNMODULE_COMBAT, Vantor::VNMODULE_WALLRUN}) {
        previous.muiType = type;
        AsHero([&](Vantor&) { Move().Activate(enabled); });
        EXPECT_EQ(Move().GetCombatEntry(), type == Vantor::VNMODULE_COMBAT) << type;
    }
    LogicModuleEnabled_MsgData fromNothing{nullptr};
    // Activating after combat first sets the flag, so the following activation without a previous
    // module has something to clear. Starting from false would prove nothing.
    previous.muiType = Vantor::VNMODULE_COMBAT;
    AsHero([&](Vantor&) { Move().Activate(enabled); });
    AsHero([&](Vantor&) { Move().Activate(fromNothing); });
    EXPECT_FALSE(Move().GetCombatEntry());
}

// A roof at a height above flat terrain at 0: rays going down through the
// roof's height meet it, and the edge search finds its edge 1 m ahead.
class VantorGroundMoveRoofTest : public VantorGroundMoveHeroTest {
protected:
    void SetUp() override
    {
        VantorGroundMoveHeroTest::SetUp();
        mpMaps = std::make_unique<FakeHeightMaps>();
        mpMap = std::make_unique<HeightMapHelper>();
        mpMap->Initialize(mpMaps->Single(20, 20, std::vector<uint8_t>(400, 0), 0.0f, 255.0f, -10.0f, -10.0f));
        PlayerData::smpHeightMapHelper = mpMap.get();
        PlayerData::smPlayerInfo.muiPlayerContext = 0;
        gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            const float endY = in.start.y + in.rayVector.y;
            out.result = PSRayIntersectionOut::kResultNone;
            // A hit needs a ray that goes down, starts at or above the roof and ends at or below
            // it. Level or rising rays are turned away here, which also keeps the division below
            // from dividing by zero.
            if (!(in.rayVector.y < 0.0f && in.start.y >= smfRoof && endY <= smfRoof))
                return 1;
            // The fraction of the ray at which it meets the roof: with the roof at 5.1, a start at
            // 6.1 and a ray of -2 in y, t is 1 / 2 = 0.5.
            const float t = (in.start.y - smfRoof) / -in.rayVector.y;
            out.point = BUVector3(in.start.x + in.rayVector.x * t, smfRoof, in.start.z + in.rayVector.z * t);
            out.normal = BUVector3(0.0f, 1.0f, 0.0f);
            out.object = PSRayIntersectionOut::kNoObject;
            out.fraction = t;
            out.collisionFlags = 0x221;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
        // The edge is a fixed world point at z = 1, not relative to the query, so it is 1 m ahead
        // only for a hero placed at x = 0, z = 0 and facing +z.
        gpAPIPhysic->TestArcCircleCollision_Deprecated = [](const TestArcCircleCollisionInputData&, float& distance,
                                                            BUVector3& point) {
            distance = 1.0f;
            point = BUVector3(0.0f, smfRoof, 1.0f);
            return true;
        };
    }

    void TearDown() override
    {
        // The static pointer is cleared before the helper it points to is destroyed, and the
        // helper goes before the maps it was initialised from.
        PlayerData::smpHeightMapHelper = nullptr;
        mpMap.reset();
        mpMaps.reset();
        VantorGroundMoveHeroTest::TearDown();
    }

    // Static so that the capture-free stubs can read it. SetUp does not reset it, so each test
    // sets the height before placing the hero.
    static inline float smfRoof = 0.0f;
    std::unique_ptr<FakeHeightMaps> mpMaps;
    std::unique_ptr<HeightMapHelper> mpMap;
};

TEST_F(VantorGroundMoveRoofTest, StandingStillAboveADeepDropPerchesAtTheEdge)
{
    struct Case {
        float roof;
        bool perches;
    };
    // The two heights bracket the drop needed for a perch, which lies between 4.9 and 5.1. The
    // perching row comes last because its request stays pending and would fail the check for no
    // early perch in a later pass.
    const Case cases[] = {{4.9f, false}, {5.1f, true}};
    for (const Case& c : cases) {
        smfRoof = c.roof;
        PlaceHero(BXVector3(0.0f, c.roof, 0.0f));
        // Seven updates make 1.75 s of standing, which must not be enough; the eighth brings it to
        // 2.0 s and triggers the perch.
        for (int frame = 0; frame < 7; ++frame)
            UpdateMove(0.25f);
        EXPECT_NE(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetPerch()) << c.roof;
        UpdateMove(0.25f);
        const bool perched = mpHero->GetNextModule(Vantor::kMainSlot) == &mpHero->GetPerch();
        EXPECT_EQ(perched, c.perches) << c.roof;
        if (!perched)
            continue;
        // The forced position is the point returned by the edge stub, at z = 1 and roof height. It
        // has no anchor because the roof ray reports no object.
        EXPECT_FLOAT_EQ(mpHero->GetPerch().GetForcedPos().z, 1.0f);
        EXPECT_FLOAT_EQ(mpHero->GetPerch().GetForcedPos().y, c.roof);
        EXPECT_EQ(mpHero->GetPerch().GetForcedAnchor(), kNoGameObjHandle);
    }
}

TEST_F(VantorGroundMoveRoofTest, NoPerchInTheSecondContextOrWhileMoving)
{
    smfRoof = 5.1f;
    PlaceHero(BXVector3(0.0f, 5.1f, 0.0f));
    PlayerData::smPlayerInfo.muiPlayerContext = 1;
    // Ten updates are 2.5 s, longer than the 2.0 s that lead to a perch in context 0. The idle
    // timer must not even start here.
    for (int frame = 0; frame < 10; ++frame)
        UpdateMove(0.25f);
    EXPECT_EQ(Move().GetIdleTimer(), 0.0f);
    PlayerData::smPlayerInfo.muiPlayerContext = 0;
    UpdateMove(0.25f);
    // The timer starts from nothing once the context is back to 0, so the time spent in the other
    // context is not credited. It also gives the pushed stick a non-zero value to reset.
    EXPECT_FLOAT_EQ(Move().GetIdleTimer(), 0.25f);
    mafStick[1] = 1.0f;
    UpdateMove(0.25f);
    UpdateMove(0.25f);
    EXPECT_EQ(Move().GetIdleTimer(), 0.0f);
    EXPECT_NE(mpHero->GetNextModule(Vantor::kMainSlot), &mpHero->GetPerch());
}

// Water at a height over the fixture's floor: rays looking for water meet
// its surface, the others the floor.
TEST_F(VantorGroundMoveHeroTest, ActivationInWaistDeepWaterWades)
{
    struct Case {
        float water;
        VantorGroundMove::VNAlternateGroundMove_e mode;
    };
    // The depth at which wading starts lies between 0.5 and 1.0 above the floor.
    const Case cases[] = {{1.0f, VantorGroundMove::ALTERNATE_WAIST_WATER}, {0.5f, VantorGroundMove::ALTERNATE_NORMAL}};
    // Static so that the lambda, which has no captures, can read the height of the current case.
    static float sfWater = 0.0f;
    gpAPIPhysic->RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
        // The environment mask tells the rays apart: one holding either of these bits meets the
        // water surface, another one the floor at 0.
        const float surface = (in.environmentMask & 0x1100000u) != 0 ? sfWater : 0.0f;
        const float endY = in.start.y + in.rayVector.y;
        out.result = PSRayIntersectionOut::kResultNone;
        if (in.rayVector.y < 0.0f && in.start.y >= surface && endY <= surface) {
            out.point = BUVector3(in.start.x, surface, in.start.z);
            out.normal = BUVector3(0.0f, 1.0f, 0.0f);
            out.result = PSRayIntersectionOut::kResultEnvironment;
        }
        return 1;
    };
    for (const Case& c : cases) {
        sfWater = c.water;
        // Drops the wading mode set by the previous row, so the second row cannot pass or fail on
        // what was left over.
        Move().ApplyAlternateGroundMove(VantorGroundMove::ALTERNATE_NORMAL);
        LogicModuleEnabled_MsgData enabled{nullptr};
        AsHero([&](Vantor&) { Move().Activate(enabled); });
        EXPECT_EQ(Move().GetAlternateMode(), c.mode) << c.water;
    }
}

// Landing out of a fall is a hard landing (its effect shakes the camera);
// out of a jump it is not.
TEST_F(VantorGroundMoveHeroTest, LandingFromAFallIsHard)
{
    struct Case {
        bool fromFall;
        bool shaken;
    };
    const Case cases[] = {{true, true}, {false, false}};
    for (const Case& c : cases) {
        AsHero([&](Vantor& hero) {
            hero.SafeSetNextMainModule(c.fromFall ? static_cast<BaseObject*>(&hero.GetFall()) : &hero.GetJump());
        });
        // Carries out the requested switch, so that the fall or the jump is the current module
        // when CheckLand runs and the landing can be told by its origin.
        Switch();
        // At 0.5 m/s the hero sinks only 0.01 in the 0.02 s step and would still be 0.04 above the
        // floor; CheckLand must already accept this as a landing.
        PlaceHero(BXVector3(0.0f, 0.05f, 0.0f));
        mBody.mVelocity = BUVector3(0.0f, -0.5f, 0.0f);
        mPosted.clear();
        ++muiFrame;
        bool landed = false;
        AsHero([&](Vantor&) { landed = Move().CheckLand(0.02f); });
        EXPECT_TRUE(landed) << c.fromFall;
        EXPECT_EQ(Move().HasLandedFromFall(), c.fromFall);
        EXPECT_EQ(FindPosted(CameraHolder::kMsgShake) != nullptr, c.shaken) << c.fromFall;
        EXPECT_EQ(mpHero->GetNextModule(Vantor::kMainSlot), &Move());
        // Completes the switch to ground movement, so the next row starts from the same module as
        // the first.
        Switch();
    }
}

} // namespace

// Standing still the pre-update reads the body's own horizontal speed:
// idle below a squared speed of 0.1, walking up to the walk speed squared,
// running above it. Vertical speed does not count.
TEST_F(VantorGroundMoveHeroTest, PreUpdateSetsIdleWalkAndRunBySquaredSpeed)
{
    struct Case {
        BUVector3 velocity;
        uint32_t state;
    };
    // Squared speeds: 0.3 gives 0.09 and stays idle, 0.32 gives 0.1024 and walks. The walk limit
    // is 1.871 squared, about 3.5006: 1.87 gives 3.4969 and walks, 1.872 gives 3.5044 and runs.
    // The diagonal 1.2, 1.4 gives 3.40 and shows that both axes are summed.
    const Case cases[] = {
        {{0.3f, 0.0f, 0.0f}, PlayerData::kAnimStateIdle},  {{0.0f, -5.0f, 0.3f}, PlayerData::kAnimStateIdle},
        {{0.0f, 0.0f, 0.32f}, PlayerData::kAnimStateWalk}, {{1.2f, 0.0f, 1.4f}, PlayerData::kAnimStateWalk},
        {{1.87f, 0.0f, 0.0f}, PlayerData::kAnimStateWalk}, {{0.0f, 0.0f, 1.872f}, PlayerData::kAnimStateRun},
        {{3.0f, 0.0f, 4.0f}, PlayerData::kAnimStateRun},
    };
    Move().ApplyAlternateGroundMove(VantorGroundMove::ALTERNATE_STAND);
    for (const Case& c : cases) {
        mBody.mVelocity = c.velocity;
        // Clearing the static state first makes each row prove that the pre-update wrote it, even
        // where two rows in a row expect the same value.
        PlayerData::muiAnimState = PlayerData::kAnimStateNone;
        // The frame counter does not advance between rows, so the cached ground detection is
        // marked with another frame number to have it done afresh.
        VantorModule::smuiCachedGroundDetectFrame = 0xFFFFFFFFu;
        PSRedirector_Base_MsgData data;
        data.step = 1.0f / 30.0f;
        AsHero([&](Vantor& hero) { hero.GetGroundMove().HandlePhysicPreUpdate(&data); });
        EXPECT_EQ(PlayerData::muiAnimState, c.state) << c.velocity.x << " " << c.velocity.z;
    }
    PlayerData::muiAnimState = PlayerData::kAnimStateNone;
}

// Running faster than 4 m/s sets the fast bit beside "on the ground"; the
// stick decides the speed, between the walk speed and 7.
TEST_F(VantorGroundMoveHeroTest, StateFlagIsFastAbove4)
{
    struct Case {
        float stick;
        bool fast;
    };
    // The speeds are 1.871 + stick * 5.129: 0.39 gives about 3.87 and 0.44 about 4.13, one on each
    // side of 4.
    const Case cases[] = {{0.3f, false}, {0.39f, false}, {0.44f, true}, {1.0f, true}};
    for (const Case& c : cases) {
        mafStick[0] = 0.0f;
        mafStick[1] = c.stick;
        // Two updates of 0.2 s outlast the turn-first delay, so the wanted velocity read
        // afterwards is the full speed for the stick.
        UpdateMove(0.2f);
        UpdateMove(0.2f);
        const BXVector3 wanted = Move().GetWantedVel();
        const float speed = std::sqrt(wanted.x * wanted.x + wanted.z * wanted.z);
        // The cases lie on their side of 4.
        EXPECT_EQ(speed > 4.0f, c.fast) << c.stick << " moves at " << speed;
        // 0x80001 is the fast bit 0x80000 together with the ground bit 1, so the ground bit must
        // stay set at speed.
        EXPECT_EQ(Move().GetStateFlag(), c.fast ? 0x80001u : 1u) << c.stick << " moves at " << speed;
    }
    mafStick[1] = 0.0f;
}

} // namespace VantorGroundMoveTest_cpp
