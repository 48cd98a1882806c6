/*
 * Drives a ground camera through messages and frame updates and checks its framing, pitch, side
 * offset, motion history and point of interest against values worked out by hand. The fixture sets
 * the Args first and a camera is built afterwards, so a test that needs another value overrides it
 * before building. The player's state comes in through static PlayerData fields and the rig's hero
 * and stick values, which outlive a single camera. Table-driven tests therefore build a fresh
 * camera for each row, and set that shared state again where it matters. Expected values mostly
 * follow one rule: a frame moves a value by rate times kDt of its remaining distance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "Gamelogic/Common/Camera/CameraGround.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "OrbitCameraRig.h"

namespace CameraGroundTest_cpp {

namespace {

// The standard, alternate and landing framings differ in distance, height and side alike, so a
// camera that picks the wrong one fails on all three values. The default and alternate rates, 2
// and 3, differ for the same reason.
class CameraGroundTest : public OrbitCameraRig {
protected:
    static constexpr float kLandingPitchDeg = -20.0f;

    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        // Build finds the camera by this class name, so the factory has to be registered before a
        // test makes one.
        TestLogicClasses::Add("CameraGround", &GLInstanciateCameraGround);
        // The ground camera's own updates read the logic delta.
        mafDelta[DELTA_STEP] = kDt;
        // A linear landing blend: the Bezier controls 1/3 and 2/3.
        F(BaseCameraController::kArgCurveControl1, 1.0f / 3.0f);
        // With controls at one and two thirds the cubic Bezier returns its own parameter: at 0.5
        // it gives 0.125 + 0.25 + 0.125 = 0.5. The landing test relies on this when it expects a
        // plain linear mix.
        F(BaseCameraController::kArgCurveControl2, 2.0f / 3.0f);
        F(CameraGround::kArgRestDistance, 4.0f);
        F(CameraGround::kArgHeight, 1.0f);
        F(CameraGround::kArgSideOffset, 0.5f);
        F(CameraGround::kArgAlternateDistance, 5.0f);
        F(CameraGround::kArgAlternateHeight, 1.5f);
        F(CameraGround::kArgAlternateSide, 0.8f);
        F(CameraGround::kArgDefaultRate, 2.0f);
        // Three frames of 1/30 s. Ten standing frames outlast this hold, and a single frame stays
        // inside it.
        F(CameraGround::kArgAfterRunHold, 0.1f);
        F(CameraGround::kArgLandingPitch, kLandingPitchDeg);
        F(CameraGround::kArgAlternateRate, 3.0f);
        F(CameraGround::kArgLandingDistance, 3.0f);
        F(CameraGround::kArgLandingHeight, 0.5f);
        F(CameraGround::kArgLandingSide, 0.4f);
    }

    // The animation state is static and would otherwise carry over into the next test.
    void TearDown() override
    {
        PlayerData::muiAnimState = PlayerData::kAnimStateNone;
        OrbitCameraRig::TearDown();
    }

    CameraGround* Make() { return MakeCamera<CameraGround>("CameraGround"); }

    // The message data is the address of the parameter, so it is valid only until Send returns.
    void SendByte(uint32_t id, uint8_t value) { Send(mObject, id, &value); }

    // The tables and Current fill this by position: distance, height, side. Reordering the fields
    // would silently swap the expected values.
    struct Values {
        float mfDistance;
        float mfHeight;
        float mfSide;
    };

    // Takes the distance as it stands this frame, so the result can be compared before and after
    // an update.
    static Values Current(const CameraGround* camera)
    {
        return {camera->GetDistance().mfCurrent, camera->GetHeight(), camera->GetSideOffset()};
    }
};

// The camera is built and activated in separate steps so that the land message can arrive in
// between. The message alone leaves the mode at ground; activation then enters the landing and
// puts the framing on the landing values at once, without a blend.
TEST_F(CameraGroundTest, LandSentWhileInactiveStartsTheLandingOnActivation)
{
    CameraGround* camera = Build<CameraGround>("CameraGround");
    SendByte(CameraGround::kMsgLand, 1);
    EXPECT_EQ(camera->GetCurrentMode(), CameraGround::kModeGround);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    EXPECT_EQ(camera->GetCurrentMode(), CameraGround::kModeLand);
    const Values v = Current(camera);
    EXPECT_FLOAT_EQ(v.mfDistance, 3.0f);
    EXPECT_FLOAT_EQ(v.mfHeight, 0.5f);
    EXPECT_FLOAT_EQ(v.mfSide, 0.4f);
}

// Follows the framing through the whole landing and checks who owns the pitch. Without stick input
// the pitch stays put during the hold and ends on the landing pitch; after early input it ends
// where the player left it.
TEST_F(CameraGroundTest, LandingHoldsOneSecondThenBlendsForOneSecond)
{
    struct Case {
        const char* name;
        // Frames at the start with the camera stick pushed up.
        int inputFrames;
    };
    const Case cases[] = {{"no input", 0}, {"input first", 3}};
    const float landingPitch = kLandingPitchDeg * skfDegToRad;
    for (const Case& c : cases) {
        CameraGround* camera = Build<CameraGround>("CameraGround");
        SendByte(CameraGround::kMsgLand, 1);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        Stick(0.0f, 1.0f);
        Update(camera, c.inputFrames);
        Stick(0.0f, 0.0f);
        // Taken after the input frames, so it is the player's chosen pitch in the second case and
        // the untouched starting pitch in the first.
        const float playerPitch = camera->GetPitch();
        int frames = c.inputFrames;
        // A landing takes about 60 frames; the limit of 200 ends the loop if the camera never asks
        // to leave. The loop watches the requested mode because the current mode is checked one
        // update later, below.
        while (camera->GetRequestedMode() == CameraGround::kModeLand && frames < 200) {
            Update(camera);
            ++frames;
            const float timer = camera->GetLandingTimer();
            // Zero during the hold, then rising to one over the next second. At a timer of 1.5 it
            // is 0.5, which gives distance 4.0, height 1.0 and side 0.6.
            const float f = std::fmin(std::fmax(timer - 1.0f, 0.0f), 1.0f);
            const Values v = Current(camera);
            // Linear blend from the landing framing to the alternate one.
            EXPECT_NEAR(v.mfDistance, 3.0f + 2.0f * f, 1e-4f) << c.name << " " << timer;
            EXPECT_NEAR(v.mfHeight, 0.5f + 1.0f * f, 1e-4f) << c.name << " " << timer;
            EXPECT_NEAR(v.mfSide, 0.4f + 0.4f * f, 1e-4f) << c.name << " " << timer;
            if (timer < 1.0f) {
                EXPECT_FLOAT_EQ(camera->GetPitch(), playerPitch) << c.name << " " << timer;
            }
        }
        // Two seconds in all.
        EXPECT_GE(camera->GetLandingTimer(), 2.0f - 1e-5f) << c.name;
        // The timer may pass two seconds by less than one frame; the small allowance on the lower
        // bound covers rounding from the repeated additions.
        EXPECT_LT(camera->GetLandingTimer(), 2.0f + kDt) << c.name;
        if (c.inputFrames == 0) {
            EXPECT_NEAR(camera->GetPitch(), landingPitch, 1e-6f) << c.name;
        } else {
            EXPECT_FLOAT_EQ(camera->GetPitch(), playerPitch) << c.name;
        }
        // If both pitches were equal, the two branches above could not tell a kept pitch from a
        // blended one.
        EXPECT_NE(playerPitch, landingPitch);
        Update(camera);
        EXPECT_EQ(camera->GetCurrentMode(), CameraGround::kModeGround) << c.name;
    }
}

// Sets up competing conditions and checks which framing wins after exactly one update. Dodge beats
// running, the alternate move and combat; running, the alternate move and the after-run hold use
// the alternate framing at rate 3; combat uses the same framing at rate 2; the standard framing is
// left for when none applies.
TEST_F(CameraGroundTest, FramingPriority)
{
    struct Case {
        const char* name;
        // Frames standing before the case, so that the after-run state ends.
        int standFrames;
        uint8_t dodge;
        uint8_t animState;
        uint32_t alternateState;
        float cameraStick;
        uint8_t combatFraming;
        uint8_t combatStarted;
        Values target;
        float rate;
        // During the after-run hold the camera keeps remembering state 3 although the hero is
        // already in state 1. A newly built camera starts out this way, which is why the after-run
        // rows need no running frames.
        uint8_t rememberedAfter;
    };
    // The dodge framing and its rate of 1.8 match none of the Args set by the fixture.
    const Values dodge{3.0f, -0.3f, 0.6f};
    const Values alternate{5.0f, 1.5f, 0.8f};
    const Values standard{4.0f, 1.0f, 0.5f};
    const Case cases[] = {
        {"dodge while running", 0, 1, 3, 3, 0.0f, 1, 1, dodge, 1.8f, 3},
        {"running", 10, 0, 3, 0, 0.0f, 1, 0, alternate, 3.0f, 3},
        {"alternate move", 10, 0, 1, 3, 0.0f, 0, 0, alternate, 3.0f, 1},
        {"after run", 0, 0, 1, 0, 0.0f, 1, 0, alternate, 3.0f, 3},
        {"after run, camera input", 0, 0, 1, 0, 0.5f, 0, 0, alternate, 3.0f, 3},
        {"combat framing", 10, 0, 1, 0, 0.0f, 1, 0, alternate, 2.0f, 1},
        {"combat started", 10, 0, 2, 0, 0.0f, 0, 1, alternate, 2.0f, 2},
        {"default", 10, 0, 2, 0, 0.0f, 0, 0, standard, 2.0f, 2},
    };
    for (const Case& c : cases) {
        // The previous row left its own values in these statics, and they would affect the
        // standing frames below.
        PlayerData::muiAnimState = PlayerData::kAnimStateIdle;
        muiHeroAlternateState = 0;
        PlayerData::smPlayerInfo.mbCombatStarted = 0;
        CameraGround* camera = Make();
        Update(camera, c.standFrames);
        if (c.standFrames > 0) {
            ASSERT_EQ(camera->GetRememberedState(), PlayerData::kAnimStateIdle) << c.name;
        }
        SendByte(CameraGround::kMsgDodge, c.dodge);
        SendByte(CameraGround::kMsgCombatFraming, c.combatFraming);
        PlayerData::muiAnimState = c.animState;
        PlayerData::smPlayerInfo.mbCombatStarted = c.combatStarted;
        muiHeroAlternateState = c.alternateState;
        Stick(c.cameraStick, 0.0f);
        // Taken after the messages and right before the single update, so the difference is that
        // one frame's step.
        const Values before = Current(camera);
        const uint32_t queries = muiAlternateStateQueries;
        Update(camera);
        Stick(0.0f, 0.0f);
        // At rate 3 this is 0.1, so a distance of 4.0 heading for 5.0 becomes 4.1. For the combat
        // rows the rate is what separates them from the running rows, since the target is the
        // same.
        const float k = c.rate * kDt;
        const Values after = Current(camera);
        EXPECT_NEAR(after.mfDistance, before.mfDistance + (c.target.mfDistance - before.mfDistance) * k, 1e-5f)
            << c.name;
        EXPECT_NEAR(after.mfHeight, before.mfHeight + (c.target.mfHeight - before.mfHeight) * k, 1e-5f) << c.name;
        EXPECT_NEAR(after.mfSide, before.mfSide + (c.target.mfSide - before.mfSide) * k, 1e-5f) << c.name;
        // This is the chosen target itself, which switches at once while the side offset eases
        // toward it.
        EXPECT_FLOAT_EQ(camera->GetSideOffsetParam(), c.target.mfSide) << c.name;
        EXPECT_EQ(camera->GetRememberedState(), c.rememberedAfter) << c.name;
        // The dodge needs no question to the hero.
        EXPECT_EQ(muiAlternateStateQueries - queries, c.dodge ? 0u : 1u) << c.name;
        if (std::string(c.name) == "after run") {
            EXPECT_FLOAT_EQ(camera->GetAfterRunTimer(), kDt) << c.name;
        }
        // Camera input holds the after-run timer at zero, whereas the row without input has
        // counted one frame.
        if (std::string(c.name) == "after run, camera input") {
            EXPECT_FLOAT_EQ(camera->GetAfterRunTimer(), 0.0f) << c.name;
        }
    }
}

TEST_F(CameraGroundTest, SwervesOnlyWhileTheHeroMovesAndStopsAfterRunning)
{
    U(Camera3rd::kArgSwerving, 1);
    // Four and a half frames, so the hold ends between two frames and rounding cannot shift the
    // result: three standing frames (0.1 s) are inside it, five (0.167 s) are past it.
    F(CameraGround::kArgAfterRunHold, 0.15f);
    PlayerData::muiAnimState = PlayerData::kAnimStateRun;
    CameraGround* camera = Make();
    Update(camera);
    EXPECT_FALSE(camera->IsSwerving());
    MoveStick(0.5f, 0.0f);
    Update(camera);
    EXPECT_TRUE(camera->IsSwerving());
    // Standing after running: the swerving ends with the after-run hold.
    MoveStick(0.0f, 0.0f);
    PlayerData::muiAnimState = PlayerData::kAnimStateIdle;
    Update(camera, 3);
    EXPECT_TRUE(camera->IsSwerving());
    Update(camera, 2);
    EXPECT_FALSE(camera->IsSwerving());
    EXPECT_EQ(camera->GetRememberedState(), PlayerData::kAnimStateIdle);
}

// The steered side offset: relaxes toward Args 360 (here on the left, so
// that steering right is told apart from relaxing), steers to +-|Args 360|
// with the stick pushed sideways.
TEST_F(CameraGroundTest, SteeredSideOffsetFollowsASidewaysStick)
{
    F(CameraGround::kArgAlternateSide, -0.8f);
    struct Case {
        const char* name;
        float x;
        float y;
        // 0, 1 or 2 relaxations toward -0.8, or none and a steer toward
        // steerTarget.
        int relaxations;
        float steerTarget;
    };
    // The 30 degrees are measured from the forward or backward axis: 0.3 against 0.95 is about 17
    // degrees and 0.4 against 0.9 about 24, so both only relax. Full right and the 45 degree
    // diagonal steer.
    const Case cases[] = {
        {"centred", 0.0f, 0.0f, 2, 0.0f},
        {"slightly right", 0.2f, 0.0f, 1, 0.0f},
        {"within 30 degrees", 0.3f, 0.95f, 1, 0.0f},
        {"backward within 30 degrees", -0.4f, -0.9f, 1, 0.0f},
        {"right", 1.0f, 0.0f, 0, 0.8f},
        {"left and forward", -0.7f, 0.7f, 0, -0.8f},
    };
    mHeroVelocity = BXVector3(3, 0, 0);
    for (const Case& c : cases) {
        CameraGround* camera = Make();
        // Steer right first, so that every case starts away from rest.
        MoveStick(1.0f, 0.0f);
        BXVector3 out;
        // The side starts at -0.8, and ten steps toward 0.8 leave 0.867 to the tenth power of the
        // 1.6 between them, ending near 0.42.
        for (int i = 0; i < 10; ++i)
            camera->ComputeRefVectorForAutoRotationX(out);
        const float start = camera->GetSteeredSide();
        ASSERT_GT(start, 0.0f) << c.name;
        MoveStick(c.x, c.y);
        camera->ComputeRefVectorForAutoRotationX(out);
        float expected = start;
        // About 0.133. Two relaxations run one after the other: from 0.42 one gives about 0.26 and
        // two about 0.11, so the rows can be told apart.
        const float k = 4.0f * kDt;
        if (c.relaxations == 0)
            expected += (c.steerTarget - expected) * k;
        for (int i = 0; i < c.relaxations; ++i)
            expected += (-0.8f - expected) * k;
        EXPECT_NEAR(camera->GetSteeredSide(), expected, 1e-5f) << c.name;
    }
    // The orbit camera refusing (a standing hero while auto-rotation needs
    // motion): one relaxation and no reference.
    U(Camera3rd::kArgAutoYawWhileMoving, 1);
    CameraGround* camera = Make();
    mHeroVelocity = BXVector3(0, 0, 0);
    MoveStick(1.0f, 0.0f);
    // The filler value shows that a refused call leaves the caller's vector untouched.
    BXVector3 out(9, 9, 9);
    EXPECT_FALSE(camera->ComputeRefVectorForAutoRotationX(out));
    // The side was already at its rest value, so relaxing changes nothing; steering right would
    // have moved it to about -0.59.
    EXPECT_NEAR(camera->GetSteeredSide(), -0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(out.x, 9.0f);
}

// The reference is offered only when the stick points to the screen side
// the smoothed motion points to (a centred stick counts as left).
TEST_F(CameraGroundTest, ReferenceOfferedOnlyOnTheSteeredSide)
{
    struct Case {
        const char* name;
        float velocityX;
        float stickX;
        bool offered;
    };
    const Case cases[] = {
        {"right, steered right", 3.0f, 1.0f, true},  {"right, steered left", 3.0f, -1.0f, false},
        {"right, centred", 3.0f, 0.0f, false},       {"left, centred", -3.0f, 0.0f, true},
        {"left, steered right", -3.0f, 1.0f, false}, {"left, steered left", -3.0f, -1.0f, true},
    };
    for (const Case& c : cases) {
        // Set before the camera is built, because a new camera fills its motion history from the
        // hero's present velocity.
        mHeroVelocity = BXVector3(c.velocityX, 0, 0);
        // The hero moves the way the stick points.
        mHeroStickDirection = BXVector3(c.stickX, 0, 0);
        CameraGround* camera = Make();
        MoveStick(c.stickX, 0.0f);
        ++muiEngineFrame;
        BXVector3 out;
        EXPECT_EQ(camera->ComputeRefVectorForAutoRotationX(out), c.offered) << c.name;
        if (c.offered) {
            // The offered vector is the smoothed motion, not the stick: a full stick of 1.0 still
            // gives 3.0.
            EXPECT_NEAR(out.x, c.velocityX, 1e-4f) << c.name;
            EXPECT_NEAR(out.z, 0.0f, 1e-4f) << c.name;
        }
    }
}

// The history lags the motion by about half its length, unless the player
// turns the camera: then it restarts from the present motion every frame.
TEST_F(CameraGroundTest, HistoryIsRefilledWhileThePlayerTurnsTheCamera)
{
    F(Camera3rd::kArgYawGain, 30.0f);
    F(Camera3rd::kArgManualInputDelay, 0.5f);
    for (const bool turning : {false, true}) {
        mHeroVelocity = BXVector3(3, 0, 0);
        CameraGround* camera = Make();
        // The history is full from the start, so its output is the hero's velocity at once instead
        // of building up from zero.
        EXPECT_EQ(camera->GetHistoryCount(), CameraGround::kHistoryTaps);
        EXPECT_NEAR(camera->GetHistoryOutput().x, 3.0f, 1e-4f);
        // The hero turns to +Z.
        mHeroVelocity = BXVector3(0, 0, 3);
        Stick(turning ? 1.0f : 0.0f, 0.0f);
        Update(camera, 4);
        const BXVector3 r = camera->GetHistoryOutput();
        if (turning) {
            EXPECT_NEAR(r.x, 0.0f, 1e-4f);
            EXPECT_NEAR(r.z, 3.0f, 1e-4f);
        } else {
            // The newest samples weigh almost nothing yet.
            EXPECT_GT(r.x, 2.9f);
            EXPECT_LT(r.z, 0.1f);
            // A small positive value proves that the new samples do enter the history, even though
            // they hardly count yet.
            EXPECT_GT(r.z, 0.0f);
        }
        Stick(0.0f, 0.0f);
    }
}

TEST_F(CameraGroundTest, PointOfInterestRisesInCombatAndFollowsSmoothly)
{
    F(Camera3rd::kArgPoiHeight, 1.0f);
    struct Case {
        const char* name;
        uint8_t combatFraming;
        uint8_t combatStarted;
        uint8_t animState;
        float lowering;
        float height;
    };
    // The height is the Args height of 1.0, plus 0.3 under combat framing or when standing in
    // started combat, minus the lowering. The last row combines them: 1.0 + 0.3 - 0.25 = 1.05.
    const Case cases[] = {
        {"combat framing", 1, 0, 3, 0.0f, 1.3f},
        {"standing in combat", 0, 1, 1, 0.0f, 1.3f},
        {"running in combat", 0, 1, 3, 0.0f, 1.0f},
        {"lowered", 0, 0, 1, 0.25f, 0.75f},
        {"lowered in combat framing", 1, 0, 1, 0.25f, 1.05f},
    };
    for (const Case& c : cases) {
        PlayerData::muiAnimState = c.animState;
        PlayerData::smPlayerInfo.mbCombatStarted = c.combatStarted;
        CameraGround* camera = Make();
        Update(camera, 60);
        // Sixty frames leave (5/6)^60 of any gap, about 0.00002, so the height has settled.
        // Started combat is already in effect here, so its standing row settles at 1.3 before the
        // messages are sent.
        ASSERT_NEAR(camera->GetPointOfInterestOffset().y, c.combatStarted && c.animState == 1 ? 1.3f : 1.0f, 1e-3f)
            << c.name;
        SendByte(CameraGround::kMsgCombatFraming, c.combatFraming);
        float lowering = c.lowering;
        Send(mObject, CameraGround::kMsgLowerPoi, &lowering);
        const float before = camera->GetPointOfInterestOffset().y;
        Update(camera);
        // One sixth of the way each frame (5 x 1/30 s).
        const float k = 5.0f * kDt;
        EXPECT_NEAR(camera->GetPointOfInterestOffset().y, before + (c.height - before) * k, 1e-5f) << c.name;
        // The lowering was sent once, yet the height must still include it after all these frames.
        Update(camera, 90);
        EXPECT_NEAR(camera->GetPointOfInterestOffset().y, c.height, 1e-4f) << c.name;
    }
}

// The hero's input reference is turned against the view's constant yaw
// offset.
TEST_F(CameraGroundTest, InputReferenceIsTurnedByMinusTheYawOffset)
{
    for (const float degrees : {0.0f, 30.0f}) {
        F(Camera3rd::kArgYawOffset, degrees);
        CameraGround* camera = Make();
        Update(camera);
        const BXVector3 view = camera->GetCameraFrame().GetAt();
        EXPECT_NEAR(view.y, 0.0f, 1e-6f) << degrees;
        // The message turns this matrix in place, so starting from the identity makes the result
        // the applied rotation itself.
        BXMatrix3 reference = BXMatrix3::sIdentity;
        EXPECT_EQ(Send(mObject, CameraGround::kMsgRotateInputReference, &reference), 1u);
        EXPECT_NEAR(reference.GetAt().x, -view.x, 1e-6f) << degrees;
        EXPECT_NEAR(reference.GetAt().z, view.z, 1e-6f) << degrees;
        // The sign is covered by the mirrored x above; this fixes the amount, 0.5 at 30 degrees,
        // so a view and a reference that both ignored the offset would fail.
        EXPECT_NEAR(std::fabs(reference.GetAt().x), std::sin(degrees * skfDegToRad), 1e-6f) << degrees;
        EXPECT_NEAR(reference.GetUp().y, 1.0f, 1e-6f) << degrees;
    }
}

} // namespace

} // namespace CameraGroundTest_cpp
