/*
 * Exercises the stagger module through a fake hero and a world that records the animations,
 * movement parameters and messages it causes. Entry plays a body animation whose end message leads
 * to the idle; from there the stick selects a step, and each step's end either chains another or
 * falls back to the idle. The last tests cover the ways in and out: the end message back to ground
 * movement, and the ground module's request that hands over the entry settings. Tests that need a
 * facing set the stick first, because the hero is turned relative to it.
 */
#include "Gamelogic/BaseVantor/PC/VantorStumble.h"

#include <cmath>

#include <gtest/gtest.h>

#include "Gamelogic/API/LogicModuleDisabled_MsgData.h"
#include "Gamelogic/API/LogicModuleEnabled_MsgData.h"
#include "Gamelogic/BaseVantor/PC/VantorModuleCamera.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "VantorTraversalFixture.h"

namespace VantorStumbleTest_cpp {

namespace {

constexpr uint32_t kMainLayer = 0xB37092DC;
// An arbitrary handle that lets the tests recognize messages addressed to the camera.
constexpr GameObjHandle kCameraRig = 0x5A5A;

class VantorStumbleTest : public VantorTraversalFixture {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below add to the world and hero it
        // prepares.
        VantorTraversalFixture::SetUp();
        PlayerData::smPlayerInfo.mhCameraHolder = kCameraRig;
        // Payload sizes are registered by message id before anything is sent; the entry test later
        // reads both payloads back with PayloadAs, as a float and as a camera record.
        mWorld.mSendSizes[VantorStumble::kMsgCameraRelease] = sizeof(float);
        mWorld.mSendSizes[VantorModuleCamera::kMsgPlayCameraAnim] = sizeof(VantorModuleCamera::CameraAnim_MsgData);
        Stumble().InitAnimHandle();
    }
    void TearDown() override
    {
        // The player info is static and outlives the fixture, so the camera handle is cleared
        // before the base tears down.
        PlayerData::smPlayerInfo.mhCameraHolder = kNoGameObjHandle;
        VantorTraversalFixture::TearDown();
    }

    VantorStumble& Stumble() { return mHero->GetStumble(); }

    // The hero faces away from the stick by the angle (radians), as the
    // horizontal angle from his forward axis to the stick measures it.
    void FaceStickAt(float angle)
    {
        // The facing is derived from the current stick, so SetStick has to be called before this
        // helper.
        const BXVector3 stick = StickDirection(Stumble());
        // Both turning directions are tried and the one that GetHorizontalAngle reports with the
        // requested sign is kept, so the helper need not know that function's sign convention. For
        // a stick along +z, a turn of 45 degrees gives a forward of about (0.71, 0, 0.71) and the
        // opposite turn gives (-0.71, 0, 0.71).
        for (float turn : {angle, -angle}) {
            const float c = std::cos(turn);
            const float s = std::sin(turn);
            const BXVector3 forward(stick.x * c + stick.z * s, 0.0f, -stick.x * s + stick.z * c);
            if (std::fabs(MathUtil::GetHorizontalAngle(forward, stick) - angle) < 1e-3f) {
                PlaceHero(mHeroPos, forward);
                return;
            }
        }
        // FAIL leaves only this helper; the calling test carries on with the old facing and
        // reports its own failures as well.
        FAIL() << "no facing gives " << angle;
    }

    // What the stagger plays on its own layer.
    std::vector<ResourceHandle> OwnLayerPlays() const
    {
        std::vector<ResourceHandle> plays;
        for (const FakeHeroWorld::Play& play : mWorld.mPlays)
            if (play.cue == VantorStumble::kOwnLayer)
                plays.push_back(play.resource);
        return plays;
    }
};

TEST_F(VantorStumbleTest, StickPicksIdleOrTheStepOfItsSide)
{
    struct Case {
        const char* name;
        float magnitude;
        float degrees;
        ResourceHandle step;
    };
    // The weak stick is given an angle that would otherwise select a turn, so only its magnitude
    // can explain the idle. The 20 and 45 degree cases bracket the angle at which a straight step
    // becomes a turn.
    const Case cases[] = {
        {"weak stick", 0.2f, 45.0f, kNoResourceHandle},
        {"+45 degrees", 0.5f, 45.0f, VantorStumble::kCueStepTurnA},
        {"-45 degrees", 0.5f, -45.0f, VantorStumble::kCueStepTurnB},
        {"straight", 0.5f, 0.0f, VantorStumble::kCueStepStraight},
        {"+20 degrees", 0.5f, 20.0f, VantorStumble::kCueStepStraight},
    };
    // The first argument permits stepping. Without it the idle ignores even a full stick, as the
    // next test shows.
    Stumble().SetEntrySettings(true, false, BXVector3(), BXVector3(), BXVector3());
    for (const Case& c : cases) {
        mWorld.mPlays.clear();
        FakeHero::SetState(Stumble(), VantorStumble::STATE_STUMBLEIDLE);
        // The previous case may have left STEPPING as the next state, which would satisfy the
        // check below without any new decision.
        Stumble().GetStateInfo(0)->muiNextState = VantorStumble::STATE_STUMBLEIDLE;
        SetStick(0.0f, c.magnitude);
        FaceStickAt(c.degrees * 0.017453292f);
        FakeHero::Update(Stumble(), VantorStumble::STATE_STUMBLEIDLE, 0.1f);
        const std::vector<ResourceHandle> plays = OwnLayerPlays();
        if (c.step == kNoResourceHandle) {
            EXPECT_TRUE(plays.empty()) << c.name;
            EXPECT_EQ(Stumble().GetNextState(0), static_cast<uint32_t>(VantorStumble::STATE_STUMBLEIDLE)) << c.name;
            continue;
        }
        ASSERT_EQ(plays.size(), 1u) << c.name;
        EXPECT_EQ(plays[0], c.step) << c.name;
        EXPECT_EQ(Stumble().GetNextState(0), static_cast<uint32_t>(VantorStumble::STATE_STEPPING)) << c.name;
    }
}

TEST_F(VantorStumbleTest, WithoutMoveAllowedTheIdleStaysPut)
{
    // No entry settings are given, so a full stick must still produce no step.
    FakeHero::SetState(Stumble(), VantorStumble::STATE_STUMBLEIDLE);
    SetStick(0.0f, 1.0f);
    FakeHero::Update(Stumble(), VantorStumble::STATE_STUMBLEIDLE, 0.1f);
    EXPECT_TRUE(OwnLayerPlays().empty());
}

// A step that ends chains the next one through the end message, or the idle
// when the stick is released.
TEST_F(VantorStumbleTest, StepEndsChainTheNextStepOrFallBackToIdle)
{
    FakeHero::SetState(Stumble(), VantorStumble::STATE_STEPPING);
    SetStick(0.0f, 1.0f);
    FaceStickAt(0.0f);
    AnimCueEnd_MsgData end;
    end.muiCue = VantorStumble::kCueStepStraight;
    // A return of 1 means the message was handled. The next step travels back in the message
    // itself, in muiNextCue and muiFlags, which is why no separate play may appear on the layer.
    EXPECT_EQ(Stumble().HandleAnimEnd(&end), 1u);
    EXPECT_EQ(end.muiNextCue, VantorStumble::kCueStepStraight);
    EXPECT_EQ(end.muiFlags, 0x18u);
    EXPECT_TRUE(OwnLayerPlays().empty());

    SetStick(0.0f, 0.0f);
    AnimCueEnd_MsgData released;
    released.muiCue = VantorStumble::kCueStepTurnA;
    EXPECT_EQ(Stumble().HandleAnimEnd(&released), 1u);
    // The fallback works the other way round: the message names no successor and the idle is
    // started by a play of its own, together with the change of state.
    EXPECT_EQ(released.muiNextCue, kNoResourceHandle);
    EXPECT_EQ(OwnLayerPlays(), std::vector<ResourceHandle>{VantorStumble::kCueIdle});
    EXPECT_EQ(Stumble().GetNextState(0), static_cast<uint32_t>(VantorStumble::STATE_STUMBLEIDLE));

    AnimCueEnd_MsgData silent;
    silent.muiCue = VantorStumble::kCueSilentEndB;
    // This cue is accepted as the module's own although nothing is checked to follow from it; the
    // unknown cue below returns 0 and is left to others.
    EXPECT_EQ(Stumble().HandleAnimEnd(&silent), 1u);
    AnimCueEnd_MsgData other;
    other.muiCue = 0x1234;
    EXPECT_EQ(Stumble().HandleAnimEnd(&other), 0u);
}

TEST_F(VantorStumbleTest, EntryStaggersOnRootMotionAndDeactivationGivesFrictionBack)
{
    // A distinctive friction is set before activation, so that the zero during the stagger and the
    // restored 0.8 afterwards can be told apart.
    mWorld.mParams.friction = 0.8f;
    mHero.Run(&Stumble());
    LogicModuleEnabled_MsgData enabled{nullptr};
    Stumble().Activate(enabled);
    FakeHero::Enter(Stumble(), VantorStumble::STATE_STUMBLEIN);
    EXPECT_EQ(mWorld.mMoveByAnim.modeFlags, 0x91u);
    EXPECT_EQ(mWorld.mParams.friction, 0.0f);
    EXPECT_FLOAT_EQ(mWorld.mParams.gravity.y, -30.0f);
    EXPECT_EQ(mWorld.muiContext, 7u);
    ASSERT_GE(mWorld.mPlays.size(), 2u);
    // The order matters here: the main layer is started first and the module's own layer second.
    EXPECT_EQ(mWorld.mPlays[0].cue, kMainLayer);
    EXPECT_EQ(mWorld.mPlays[0].resource, VantorStumble::kCueStumbleIn);
    EXPECT_EQ(mWorld.mPlays[1].cue, VantorStumble::kOwnLayer);
    EXPECT_EQ(mWorld.mPlays[1].resource, VantorStumble::kCueBodyIn);
    EXPECT_EQ(mWorld.mPlays[1].flags, 0x18u);
    const std::vector<FakeHeroWorld::Message> camera = mWorld.Of(VantorModuleCamera::kMsgPlayCameraAnim);
    ASSERT_EQ(camera.size(), 1u);
    EXPECT_EQ(camera[0].to, kCameraRig);
    const auto record = FakeHeroWorld::PayloadAs<VantorModuleCamera::CameraAnim_MsgData>(camera[0]);
    EXPECT_EQ(record.maPlays[0].muiCue, VantorStumble::kCueCamera);
    EXPECT_EQ(record.maPlays[0].muiFlags, 0x101u);

    AnimCueEnd_MsgData bodyEnd;
    bodyEnd.muiCue = VantorStumble::kCueBodyIn;
    EXPECT_EQ(Stumble().HandleAnimEnd(&bodyEnd), 1u);
    // The entry animation passes to the idle through its end message, unlike a step with a
    // released stick, which starts the idle with a separate play.
    EXPECT_EQ(bodyEnd.muiNextCue, VantorStumble::kCueIdle);
    EXPECT_EQ(Stumble().GetNextState(0), static_cast<uint32_t>(VantorStumble::STATE_STUMBLEIDLE));

    // Both settings are switched on first, so that finding them off after Deactivate proves that
    // they were cleared and not merely never set.
    Stumble().SetEntrySettings(true, true, BXVector3(), BXVector3(0.0f, 1.0f, 0.0f), BXVector3(1.0f, 0.0f, 0.0f));
    LogicModuleDisabled_MsgData disabled{nullptr};
    Stumble().Deactivate(disabled);
    EXPECT_FLOAT_EQ(mWorld.mParams.friction, 0.8f);
    EXPECT_FALSE(Stumble().IsMoveAllowed());
    EXPECT_FALSE(Stumble().IsAligning());
    const std::vector<FakeHeroWorld::Message> release = mWorld.Of(VantorStumble::kMsgCameraRelease);
    ASSERT_EQ(release.size(), 1u);
    EXPECT_EQ(release[0].to, kCameraRig);
    // The release message carries a bare float instead of a record.
    EXPECT_FLOAT_EQ(FakeHeroWorld::PayloadAs<float>(release[0]), 0.5f);
}

TEST_F(VantorStumbleTest, EndMessageReturnsToGroundMovementOnlyWhenRunning)
{
    // The message counts as handled even while the module is not running, but it must not request
    // a switch, since that would interrupt whichever module is active.
    EXPECT_EQ(Stumble().HandleMessage(VantorStumble::kMsgEndStumble, nullptr), 1u);
    EXPECT_EQ(mHero.NextMain(), nullptr);

    mHero.Run(&Stumble());
    EXPECT_EQ(Stumble().HandleMessage(VantorStumble::kMsgEndStumble, nullptr), 1u);
    EXPECT_EQ(mHero.NextMain(), &mHero->GetGroundMove());
}

TEST_F(VantorStumbleTest, AGroundMoveRequestInTheAirHandsOverTheNamedObjectAndWaits)
{
    constexpr uint32_t kRailName = 0x7A11;
    GOGameObj* rail = AddObject(BXVector3(2.0f, 0.0f, 5.0f), 0);
    rail->registeredNameCrc = kRailName;
    // The request names its object by checksum, so the object has to be registered under that name
    // before the request is made.
    gpGameObjMgrPtr->SetObjectHandle(rail->type, kRailName, rail->handle);

    // The settings reach the stagger module at once although the switch is held back, so they are
    // already in place when it finally starts.
    mHero->GetGroundMove().InitStumbleRequested(true, kRailName);
    EXPECT_EQ(mHero.NextMain(), nullptr) << "off the ground the request waits";
    EXPECT_TRUE(Stumble().IsMoveAllowed());
    EXPECT_TRUE(Stumble().IsAligning());
}

TEST_F(VantorStumbleTest, AGroundMoveRequestOnTheGroundSwitchesAtOnce)
{
    VantorGroundMove& ground = mHero->GetGroundMove();
    // Making ground movement the running module is what lets the request switch immediately; the
    // previous test leaves this out.
    mHero.Run(&ground);
    ground.InitStumbleRequested(false, 0xDEAD); // no such object: nothing to align with
    EXPECT_EQ(mHero.NextMain(), &Stumble());
    EXPECT_FALSE(Stumble().IsMoveAllowed());
    EXPECT_FALSE(Stumble().IsAligning());
}

} // namespace

} // namespace VantorStumbleTest_cpp
