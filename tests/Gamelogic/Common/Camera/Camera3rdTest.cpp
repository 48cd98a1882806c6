/*
 * Drives the orbit camera through a test rig and checks its angles, distance, side offset and
 * placed frame after a known number of steps. Tests that need special parameters write them first,
 * then Make() builds and activates a camera, and input, hero motion or messages with raw payloads
 * act on it between Update calls of kDt, 1/30 s each. Angle parameters are in degrees, while the
 * camera's own angles are in radians. Pushing the stick right lowers the yaw and pushing it up
 * lowers the pitch, and a negative pitch looks down. Parameters stay set across several Make()
 * calls in one test, so loops over cases must rewrite whatever they change. A second fixture adds
 * a fake wall and a render camera for the side offset that swings with the hero's motion.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Engine/GameLogic/GLAPICurve.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/Camera3rd.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraManagerRecord.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace Camera3rdTest_cpp {

namespace {

// Shared by the plain tests and the base of the swerving fixture. Unless a test says otherwise the
// expected numbers rest on the rig's setup: distance 4, height 1, rest pitch -15 degrees, and a
// hero at the origin looking along +z.
class Camera3rdTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        // The registered name has to match the one Make() passes, since the rig builds the camera
        // by that name.
        TestLogicClasses::Add("Camera3rd", &GLInstanciateCamera3rd);
    }

    // The camera comes back already active and placed: several tests read its position or angles
    // before the first Update. Calling it again in a test gives a fresh camera that takes its view
    // from the holder anew.
    Camera3rd* Make() { return MakeCamera<Camera3rd>("Camera3rd"); }
};

// Activation copies the holder's direction into yaw and pitch, relative to the anchor's forward
// (+z), while the distance starts at the rest value 4 whatever the holder does.
TEST_F(Camera3rdTest, ActivationTakesTheHolderView)
{
    struct Case {
        BXVector3 holderFront;
        float yaw;
        float pitch;
    };
    const float s = std::sqrt(0.5f);
    // The second case faces exactly against the anchor and still expects yaw 0, not half a turn.
    // In the last, a forward with y = -0.5 has a pitch of asin(-0.5) = -0.5236, which is -30
    // degrees.
    const Case cases[] = {
        {BXVector3(0, 0, 1), 0.0f, 0.0f},
        {BXVector3(0, 0, -1), 0.0f, 0.0f},
        {BXVector3(s, 0, s), 0.0f, 0.0f}, // yaw filled below from the measured angle
        {BXVector3(0, -0.5f, std::sqrt(0.75f)), 0.0f, -0.5235988f},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        PlaceHolder(cases[i].holderFront);
        Camera3rd* camera = Make();
        float expectedYaw = cases[i].yaw;
        // Measured with the same helper and world up as axis, so the sign convention of the yaw
        // comes from the helper and not from a number typed here.
        if (i == 2)
            expectedYaw = MathUtil::Get2DVectorAngle(cases[i].holderFront, BXVector3(0, 0, 1), BXVector3(0, 1, 0));
        EXPECT_NEAR(camera->GetYaw(), expectedYaw, 1e-5f) << i;
        EXPECT_NEAR(camera->GetPitch(), cases[i].pitch, 1e-5f) << i;
        EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 4.0f);
        // The placed frame looks along the holder's forward.
        if (i != 1) {
            // Case 1 is left out because its yaw of 0 makes the camera look along +z, opposite to
            // its holder. For the others the product of the two unit vectors is 1 when they agree.
            const BXVector3 at = camera->GetCameraFrame().GetAt();
            EXPECT_NEAR(at * cases[i].holderFront, 1.0f, 1e-4f) << i;
        }
    }
}

// Pins the whole path from stick to placed camera as text, so a change in acceleration, release,
// automatic rotation or placement shows up as a differing line. Ten lines are taken: three while
// turning, three while pitching, four after release.
TEST_F(Camera3rdTest, ScriptedStickGoldenTrace)
{
    // With 0.5 s to reach the top yaw speed of pi, the speed grows by 2 pi / 30 = 0.2094 per
    // update. After 5 updates the yaw is 0.2094 * (1+2+3+4+5) / 30 = 0.1047, the size of the first
    // golden yaw.
    F(Camera3rd::kArgAccelerationTime, 0.5f);
    F(Camera3rd::kArgManualInputDelay, 0.5f);
    F(Camera3rd::kArgYawGain, 90.0f);
    F(Camera3rd::kArgPitchGain, 90.0f);
    Camera3rd* camera = Make();
    std::vector<std::string> trace;
    // The position and forward go through r, whose added 0.0f turns the -0 left by rounding into
    // +0. Yaw and pitch are printed unrounded, so a tiny negative there would show as -0.0000.
    const auto line = [&] {
        char text[160];
        // Rounded first so that a tiny negative prints as 0.
        const auto r = [](float v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; };
        const BXVector3 p = camera->GetCameraPos();
        const BXVector3 f = camera->GetCameraFrame().GetAt();
        std::snprintf(text, sizeof(text), "%.4f %.4f %.3f (%.3f %.3f %.3f) (%.3f %.3f %.3f)", camera->GetYaw(),
                      camera->GetPitch(), camera->GetDistance().mfCurrent, r(p.x), r(p.y), r(p.z), r(f.x), r(f.y),
                      r(f.z));
        trace.push_back(text);
    };
    // Full right for 0.5 s, up for 0.3 s, then hands off while the hero runs
    // along +X.
    Stick(1.0f, 0.0f);
    for (int i = 0; i < 15; ++i) {
        Update(camera);
        if (i % 5 == 4)
            line();
    }
    // The yaw does not stop when the stick leaves it: its speed falls by the same 0.2094 per
    // update, giving 14+13+12 = 39 such steps over three updates, or 0.2723 more, from -0.8378 to
    // -1.1100.
    Stick(0.0f, 1.0f);
    for (int i = 0; i < 9; ++i) {
        Update(camera);
        if (i % 3 == 2)
            line();
    }
    Stick(0.0f, 0.0f);
    mHeroVelocity = BXVector3(3, 0, 0);
    for (int i = 0; i < 60; ++i) {
        // The hero is moved by hand 0.1 per update, which matches the velocity of 3 per second
        // reported to the camera. Keep the two in step, because the camera gets position and
        // velocity separately.
        PlaceHero(BXVector3(0.1f * static_cast<float>(i + 1), 0, 0), BXVector3(1, 0, 0));
        Update(camera);
        if (i % 15 == 14)
            line();
    }
    // The yaw coasts to -1.5708, which already looks along the hero's +x run, so automatic
    // rotation has no yaw left to correct. The pitch overshoots to -0.2827 and then creeps back
    // toward the rest pitch of -15 degrees, -0.2618.
    const std::vector<std::string> golden = {
        "-0.1047 0.0000 4.000 (-0.418 1.000 -3.978) (0.105 0.000 0.995)",
        "-0.3840 0.0000 4.000 (-1.498 1.000 -3.709) (0.375 0.000 0.927)",
        "-0.8378 0.0000 4.000 (-2.973 1.000 -2.677) (0.743 0.000 0.669)",
        "-1.1100 -0.0209 4.000 (-3.563 1.084 -1.769) (0.896 -0.021 0.445)",
        "-1.3195 -0.0733 4.000 (-3.793 1.290 -0.974) (0.966 -0.073 0.248)",
        "-1.4661 -0.1571 4.000 (-3.774 1.613 -0.397) (0.982 -0.156 0.103)",
        "-1.5708 -0.2827 4.000 (-2.062 2.076 0.000) (0.960 -0.279 0.000)",
        "-1.5708 -0.2770 4.000 (-0.574 2.056 0.000) (0.962 -0.273 0.000)",
        "-1.5708 -0.2686 4.000 (0.909 2.026 0.000) (0.964 -0.265 0.000)",
        "-1.5708 -0.2648 4.000 (2.401 2.012 0.000) (0.965 -0.262 0.000)",
    };
    EXPECT_EQ(trace, golden);
}

// Covers how a stick value becomes a turning speed: the ramp from rest, the doubled rate on
// reversal and the squared response.
TEST_F(Camera3rdTest, StickSpeedsFollowTheAccelerationTime)
{
    const float maxYaw = skfPi;
    struct Case {
        float accelerationTime;
        float firstSpeed;
    };
    // A time of 0 means no ramp, so the first update already has the full speed. With 0.5 s the
    // first update has only pi / 0.5 / 30 = 0.2094 per second.
    const Case cases[] = {{0.0f, -maxYaw}, {0.5f, -maxYaw / 0.5f * kDt}};
    for (const Case& c : cases) {
        F(Camera3rd::kArgAccelerationTime, c.accelerationTime);
        Camera3rd* camera = Make();
        Stick(1.0f, 0.0f);
        Update(camera);
        EXPECT_NEAR(camera->GetYawSpeed(), c.firstSpeed, 1e-4f) << c.accelerationTime;
        EXPECT_NEAR(camera->GetYaw(), c.firstSpeed * kDt, 1e-4f);
        Stick(0.0f, 0.0f);
        Update(camera, 30);
    }
    // Reversing changes the speed twice as fast as starting.
    Camera3rd* camera = Make();
    Stick(1.0f, 0.0f);
    // The loop left the acceleration time at 0.5 s, which is 15 updates, so 20 are enough to reach
    // the top speed before reversing.
    Update(camera, 20);
    EXPECT_NEAR(camera->GetYawSpeed(), -maxYaw, 1e-4f);
    Stick(-1.0f, 0.0f);
    Update(camera);
    // One reversed update takes 2 * 0.2094 = 0.4189 off the size of the speed, from -3.1416 to
    // -2.7227.
    EXPECT_NEAR(camera->GetYawSpeed(), -maxYaw + 2.0f * (maxYaw / 0.5f) * kDt, 1e-4f);
    // A half stick asks a quarter of the speed (the stick is squared).
    Stick(0.0f, 0.5f);
    // Without a ramp the first update shows the wanted speed itself: 0.5 squared is 0.25, times
    // the top pitch speed of half pi gives 0.3927, negative for a stick pushed up.
    F(Camera3rd::kArgAccelerationTime, 0.0f);
    camera = Make();
    Update(camera);
    EXPECT_NEAR(camera->GetPitchSpeed(), -0.25f * skfHalfPi, 1e-4f);
}

// Automatic rotation must wait until the manual delay has run out after the last stick input, or
// it would pull the view away from where the player just put it.
TEST_F(Camera3rdTest, ManualInputDelaySuppressesAutoRotation)
{
    F(Camera3rd::kArgManualInputDelay, 0.5f);
    F(Camera3rd::kArgYawGain, 90.0f);
    Camera3rd* camera = Make();
    mHeroVelocity = BXVector3(3, 0, 0);
    Stick(1.0f, 0.0f);
    Update(camera, 3);
    Stick(0.0f, 0.0f);
    const float turned = camera->GetYaw();
    // The delay of 0.5 s lasts 15 updates. After 14 the yaw has to be untouched, and two more take
    // it past the end, so the hero's sideways run may turn the camera.
    Update(camera, 14);
    EXPECT_FLOAT_EQ(camera->GetYaw(), turned);
    Update(camera, 2);
    EXPECT_NE(camera->GetYaw(), turned);
}

// The button acts on release and only after a short press, so the outcome can be read only after
// the extra update with the input back at 0.
TEST_F(Camera3rdTest, CamResetTapRecentresAndLongHoldDoesNothing)
{
    struct Case {
        int frames;
        bool recentres;
    };
    // Six updates are 0.2 s and nine are 0.3 s, so the longest press that still counts as a tap
    // lies between these two.
    for (const Case& c : {Case{6, true}, Case{9, false}}) {
        Camera3rd* camera = Make();
        Look(camera, 1.0f);
        mInputs[Camera3rd::kInputCamReset] = 1.0f;
        Update(camera, c.frames);
        mInputs[Camera3rd::kInputCamReset] = 0.0f;
        Update(camera);
        EXPECT_EQ(camera->IsPanActive(), c.recentres) << c.frames;
        EXPECT_EQ(camera->IsInputLocked(), c.recentres);
        if (c.recentres) {
            // Input is locked out until the pan ends, a full turn per second.
            Stick(1.0f, 0.0f);
            Update(camera, 2);
            EXPECT_FLOAT_EQ(camera->GetYawSpeed(), 0.0f);
            Stick(0.0f, 0.0f);
            // A full turn per second is 0.2094 rad per update, so the way from yaw 1.0 back to 0
            // takes five updates. The ten here, after the two with the stick held, leave room to
            // spare.
            Update(camera, 10);
            EXPECT_FALSE(camera->IsPanActive());
            EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
            EXPECT_NEAR(camera->GetPitch(), -15.0f * skfDegToRad, 1e-5f);
        } else {
            EXPECT_NEAR(camera->GetYaw(), 1.0f, 1e-5f);
        }
    }
}

// By default the yaw is kept within half a turn either way by adding or removing a full turn. With
// the clamp switched on it stops at its limit instead and is not wrapped.
TEST_F(Camera3rdTest, YawWrapsOrClamps)
{
    F(Camera3rd::kArgAccelerationTime, 0.0f);
    Camera3rd* camera = Make();
    Look(camera, 3.1f);
    Stick(-1.0f, 0.0f);
    Update(camera);
    // 3.1 + pi / 30 = 3.2047 passes pi, so 2 pi is taken off and the yaw becomes -3.0785. The
    // correction is reported for that one update, and the next one must clear it to 0.
    EXPECT_FLOAT_EQ(camera->GetYawWrapCorrection(), -skfTwoPi);
    EXPECT_NEAR(camera->GetYaw(), 3.1f + skfPi * kDt - skfTwoPi, 1e-4f);
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetYawWrapCorrection(), 0.0f);

    U(Camera3rd::kArgYawClamp, 1);
    F(Camera3rd::kArgUpperYaw, 45.0f);
    camera = Make();
    // The stick is still held, and a second at pi per second would turn far beyond 45 degrees, so
    // the limit is what stops it.
    Update(camera, 30);
    EXPECT_NEAR(std::fabs(camera->GetYaw()), 45.0f * skfDegToRad, 1e-4f);
    EXPECT_FLOAT_EQ(camera->GetYawWrapCorrection(), 0.0f);
}

// A pan from 3.0 to -3.0 must cross the half turn, a distance of 2 pi - 6 = 0.283, rather than go
// back through 0, a distance of 6.
TEST_F(Camera3rdTest, PanGoesTheShortWayAcrossTheHalfTurn)
{
    Camera3rd* camera = Make();
    Look(camera, 3.0f);
    const float step = 0.1f;
    // Dividing the step by kDt gives the speed that moves 0.1 per update: 3.1, then 3.2 - 2 pi =
    // -3.083, then the remaining 0.083 in a last shorter step that lands on the goal.
    camera->SetWantedAt(YawDirection(-3.0f), Camera3rd::kLookKeepPitch | Camera3rd::kLookSmooth, step / kDt,
                        Requester());
    ASSERT_TRUE(camera->IsPanActive());
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), 3.1f, 1e-4f);
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), 3.2f - skfTwoPi, 1e-4f);
    EXPECT_EQ(mNotices.miArrived, 0);
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), -3.0f, 1e-4f);
    EXPECT_FALSE(camera->IsPanActive());
    EXPECT_EQ(mNotices.miArrived, 1);
}

// A look request ends in one of three ways for its requester: nothing when it is too small to
// start, an arrival notice, or an interruption notice when something else takes over.
TEST_F(Camera3rdTest, LookAtRequestsNotifyTheirRequesters)
{
    Camera3rd* camera = Make();
    // Under the minimal change: no pan, no notice.
    camera->SetWantedAt(YawDirection(0.0005f), Camera3rd::kLookKeepPitch | Camera3rd::kLookSmooth, 1.0f, Requester());
    EXPECT_FALSE(camera->IsPanActive());
    EXPECT_EQ(mNotices.miArrived + mNotices.miInterrupted, 0);
    // Instant: arrived at once.
    camera->SetWantedAt(YawDirection(0.5f), Camera3rd::kLookKeepPitch, 1.0f, Requester());
    // Without the smooth flag the turn is finished inside the call, so the notice is already there
    // before any Update.
    EXPECT_EQ(mNotices.miArrived, 1);
    EXPECT_NEAR(camera->GetYaw(), 0.5f, 1e-5f);
    // A replaced pan tells its requester.
    camera->SetWantedAt(YawDirection(1.5f), Camera3rd::kLookKeepPitch | Camera3rd::kLookSmooth, 1.0f, Requester());
    camera->SetWantedAt(YawDirection(-1.5f), Camera3rd::kLookKeepPitch | Camera3rd::kLookSmooth, 1.0f, Requester());
    // The replaced request counts as interrupted even though both have the same requester. The
    // counters are not reset in this test, so later checks build on this 1.
    EXPECT_EQ(mNotices.miInterrupted, 1);
    // The stick cancels a pan without input lock.
    Stick(1.0f, 0.0f);
    Update(camera);
    EXPECT_FALSE(camera->IsPanActive());
    EXPECT_EQ(mNotices.miInterrupted, 2);
}

// The recentre message takes an optional speed. With no payload it starts a pan at a default speed
// and locks the stick out, while a speed of 0 turns inside the message call.
TEST_F(Camera3rdTest, ManagerRecentreRequestPansBehindTheAnchor)
{
    Camera3rd* camera = Make();
    Look(camera, -2.0f);
    EXPECT_EQ(Send(mObject, Camera3rd::kMsgRecentre, nullptr), 1u);
    EXPECT_TRUE(camera->IsPanActive());
    EXPECT_TRUE(camera->IsInputLocked());
    Update(camera, 30);
    EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
    // A speed of 0 turns at once.
    Look(camera, 1.0f);
    float speed = 0.0f;
    Send(mObject, Camera3rd::kMsgRecentre, &speed);
    EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
}

// A requested distance is kept for its hold time and then given up for the rest distance, moving
// at the return speed instead of jumping.
TEST_F(Camera3rdTest, DistanceHoldsThenReturnsToRest)
{
    Camera3rd* camera = Make();
    // The message reads its values after two leading words it does not use here, so the layout of
    // this struct has to keep them. A speed of 0 takes the distance at once, before any update.
    struct {
        uint32_t skipped[2];
        float distance;
        float speed;
        float hold;
    } request{{0, 0}, 8.0f, 0.0f, 0.5f};
    Send(mObject, Camera3rd::kMsgSetDistance, &request);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 8.0f);
    Update(camera, 15);
    // The hold of 0.5 s covers exactly these 15 updates, and the 16th is the first that lets go.
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, 8.0f);
    Update(camera);
    // Hold over: back to rest at 3 per second.
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, 4.0f);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, 8.0f - 3.0f * kDt, 1e-4f);
    // The way from 8 to 4 at 3 per second takes about 1.33 s, or 40 updates. Once the hold has
    // been used up its time goes back to kNoHold, so that a later assignment is accepted again.
    Update(camera, 60);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 4.0f);
    EXPECT_EQ(camera->GetDistance().mfHoldTime, DistanceInfo::kNoHold);

    // Without a payload the reset snaps to the rest distance.
    request = {{0, 0}, 6.0f, 1.0f, 10.0f};
    Send(mObject, Camera3rd::kMsgSetDistance, &request);
    Update(camera, 3);
    Send(mObject, Camera3rd::kMsgResetDistance, nullptr);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 4.0f);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, 4.0f);
}

// Assigning a plain number to the distance is a request with rules rather than a copy. This walks
// through them on one object, each step starting from what the last one left.
TEST_F(Camera3rdTest, DistanceAssignmentRule)
{
    DistanceInfo d;
    // The first assignment on a fresh object fills in the rest and current values as well as the
    // wanted one.
    d = 5.0f;
    EXPECT_FLOAT_EQ(d.mfRest, 5.0f);
    EXPECT_FLOAT_EQ(d.mfCurrent, 5.0f);
    d.mfMinimalChange = 1.0f;
    // The change of 0.5 is below the minimal change of 1 and is dropped, so the wanted distance
    // stays 5.
    d = 5.5f;
    EXPECT_FLOAT_EQ(d.mfWanted, 5.0f);
    d.mfSpeed = 2.0f;
    // A change of 2 is large enough, but with a speed set only the wanted value moves. The current
    // one is left for later updates to bring over, and the rest value is kept.
    d = 7.0f;
    EXPECT_FLOAT_EQ(d.mfWanted, 7.0f);
    EXPECT_FLOAT_EQ(d.mfCurrent, 5.0f);
    EXPECT_FLOAT_EQ(d.mfRest, 5.0f);
    // A hold time of 0 still counts as a hold, unlike kNoHold, so the assignment of 2 is ignored.
    d.mfHoldTime = 0.0f;
    d = 2.0f;
    EXPECT_FLOAT_EQ(d.mfWanted, 7.0f);
}

// When the hero runs straight toward the camera, turning behind him would mean half a turn, so the
// yaw is left alone. Sideways motion is followed in proportion to the angle still to go.
TEST_F(Camera3rdTest, AutoRotationDoesNotSwingRoundForAnAnchorRunningAtTheCamera)
{
    F(Camera3rd::kArgYawGain, 90.0f);
    Camera3rd* camera = Make();
    mHeroVelocity = BXVector3(0, 0, -3);
    Update(camera, 30);
    EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
    // Running sideways: the yaw heads for the line of motion.
    mHeroVelocity = BXVector3(3, 0, 0);
    const float goal = MathUtil::Get2DVectorAngle(BXVector3(1, 0, 0), BXVector3(0, 0, 1), BXVector3(0, 1, 0));
    Update(camera, 1);
    const float first = camera->GetYaw();
    // The gain of 90 degrees is half pi per second, so the first step covers 1.5708 / 30, or 5.2
    // percent, of the quarter turn: 0.0822 rad.
    EXPECT_NEAR(first, goal * skfHalfPi * kDt, 1e-4f);
    Update(camera, 300);
    EXPECT_NEAR(camera->GetYaw(), goal, 1e-3f);
    // Switched off by message: stays where it is.
    uint8_t off = 0;
    Send(mObject, Camera3rd::kMsgEnableAutoRotation, &off);
    mHeroVelocity = BXVector3(-3, 0, 0);
    Update(camera, 10);
    EXPECT_NEAR(camera->GetYaw(), goal, 1e-3f);
}

// Turning leans the camera up to its maximum bank. When the turning stops the lean decays at
// double the gain, so the view levels faster than it leaned.
TEST_F(Camera3rdTest, BankingHoldsWhileTurningAndReleasesAtTwiceTheGain)
{
    F(Camera3rd::kArgAccelerationTime, 0.0f);
    F(Camera3rd::kArgMaxBank, 10.0f);
    F(Camera3rd::kArgBankGain, 90.0f);
    Camera3rd* camera = Make();
    Stick(1.0f, 0.0f);
    Update(camera, 120);
    const float bank = camera->GetBank();
    EXPECT_NEAR(bank, -10.0f * skfDegToRad, 1e-3f);
    // The frame is rolled by the bank about its forward.
    const BXVector3 up = camera->GetCameraFrame().GetUp();
    EXPECT_NEAR(std::fabs(up.y), std::cos(bank), 1e-3f);
    Stick(0.0f, 0.0f);
    Update(camera);
    // The step is the bank times 2 * half pi / 30 = 0.1047. From -0.1745 rad that leaves -0.1563
    // after one update.
    EXPECT_NEAR(camera->GetBank(), bank - kDt * bank * 2.0f * skfHalfPi, 1e-5f);
}

TEST_F(Camera3rdTest, CollisionPullsTheCameraIn)
{
    Camera3rd* camera = Make();
    // Taken right after activation, while no ray hits yet: 4 back and 1 up give a length of
    // sqrt(17) = 4.12. The check below is loose on purpose, asking only for less than 3.09.
    const float free = (camera->GetCameraPos() - BXVector3(0, 0, 0)).Length();
    mfRayHitFraction = 0.5f;
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetCollisionRatio(), 0.5f);
    EXPECT_LT((camera->GetCameraPos() - BXVector3(0, 0, 0)).Length(), free * 0.75f);
}

// Runs the small get and set messages on one camera in sequence. Order matters, since limits and
// offsets set by one step stay in force for those that follow unless a step undoes them.
TEST_F(Camera3rdTest, MemberMessages)
{
    Camera3rd* camera = Make();
    float three[3] = {};
    Send(mObject, Camera3rd::kMsgGetOffsets, three);
    EXPECT_FLOAT_EQ(three[1], 1.0f);
    EXPECT_FLOAT_EQ(three[2], 4.0f);
    float one = 0.0f;
    Send(mObject, Camera3rd::kMsgGetDistance, &one);
    EXPECT_FLOAT_EQ(one, 4.0f);
    Look(camera, 0.75f);
    Send(mObject, Camera3rd::kMsgGetAngles, three);
    EXPECT_NEAR(three[0], 0.75f, 1e-5f);
    BXMatrix3 reference;
    Send(mObject, Camera3rd::kMsgGetReferenceFrame, &reference);
    EXPECT_NEAR(reference.GetAt().z, 1.0f, 1e-5f);

    float upper = 0.1f;
    Send(mObject, Camera3rd::kMsgSetUpperPitch, &upper);
    Stick(0.0f, -1.0f);
    Update(camera, 30);
    // Pulling the stick down raises the pitch, which stops at the limit of 0.1 rad just sent. The
    // payload is in radians, unlike the matching parameter.
    EXPECT_FLOAT_EQ(camera->GetPitch(), 0.1f);
    Send(mObject, Camera3rd::kMsgRestoreUpperPitch, nullptr);
    Update(camera, 30);
    EXPECT_NEAR(camera->GetPitch(), -30.0f * skfDegToRad, 1e-5f);
    Stick(0.0f, 0.0f);

    struct {
        uint32_t skipped[2];
        float yaw;
        float pitch;
    } offsets{{0, 0}, 0.2f, 0.0f};
    Send(mObject, Camera3rd::kMsgSetLookOffsets, &offsets);
    Update(camera);
    // The view turns by the yaw offset about world up.
    BXVector3 at = camera->GetCameraFrame().GetAt();
    // Dropping the height and normalising again leaves only the heading, so the pitch does not
    // enter the angle. The min keeps a rounding error just above 1 from making acos return NaN.
    at.y = 0.0f;
    at.Normalize();
    EXPECT_NEAR(std::acos(std::min(1.0f, at * YawDirection(camera->GetYaw()))), 0.2f, 1e-3f);
    // Put back to 0 because the offset stays applied to the view, on top of the yaw, until it is
    // replaced.
    offsets.yaw = 0.0f;
    Send(mObject, Camera3rd::kMsgSetLookOffsets, &offsets);

    float lowering = 0.5f;
    Send(mObject, Camera3rd::kMsgLowerPoi, &lowering);
    Send(mObject, Camera3rd::kMsgGetPoiOffset, three);
    EXPECT_FLOAT_EQ(three[1], -0.5f);

    Send(mObject, Camera3rd::kMsgGetInputDelay, &one);
    EXPECT_LE(one, 0.0f);

    float limits[2] = {-0.3f, 0.3f};
    Send(mObject, Camera3rd::kMsgSetYawLimits, limits);
    Stick(-1.0f, 0.0f);
    Update(camera, 30);
    // The yaw was 0.75 before the limits arrived, and the stick keeps pushing it up, so it has to
    // come down to the new upper limit and stay there.
    EXPECT_NEAR(camera->GetYaw(), 0.3f, 1e-4f);
    Stick(0.0f, 0.0f);

    // Rest pitch on the next attach, cleared on leaving.
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    Send(mObject, Camera3rd::kMsgRestPitchOnAttach, nullptr);
    // The holder looks level, so taking its view would give pitch 0. The -15 degrees can only come
    // from the rest pitch requested while the camera was inactive.
    PlaceHolder(BXVector3(0, 0, 1));
    Send(mObject, CameraMsg::kActivate, &mRecord);
    EXPECT_NEAR(camera->GetPitch(), -15.0f * skfDegToRad, 1e-5f);

    // Stopping a pan's yaw leaves no pan when the pitch already arrived.
    camera->SetWantedAt(YawDirection(1.0f), Camera3rd::kLookKeepPitch | Camera3rd::kLookSmooth, 1.0f, kNoGameObjHandle);
    // The first byte stops the yaw part of the pan. The request kept the pitch, so no axis is left
    // moving and the pan ends.
    const uint8_t axes[3] = {1, 0, 0};
    Send(mObject, Camera3rd::kMsgStopPanAxes, const_cast<uint8_t*>(axes));
    EXPECT_FALSE(camera->IsPanActive());

    float roll = 1.0f;
    Send(mObject, Camera3rd::kMsgSetRoll, &roll);
    // The roll has already taken its first small step toward the requested 1.0 when the message
    // returns, without an Update.
    EXPECT_NEAR(camera->GetRoll(), (1.0f / 60.0f) * 2.0f, 1e-5f);
}

// The pan-speed curve stand-in: linear from 1 half a turn away to 2 on
// arrival (progress in degrees).
float LinearPanSpeedCurveStandIn(float progress)
{
    return 1.0f + progress / 180.0f;
}

// The curve scales the pan speed by how far the pan has come, given in degrees as 180 minus the
// yaw still to go. The factor is read from the distance before the step is taken.
TEST_F(Camera3rdTest, PanSpeedFollowsThePanSpeedCurve)
{
    mCurves[Camera3rd::kPanSpeedCurveName] = &LinearPanSpeedCurveStandIn;
    Camera3rd* camera = Make();
    camera->SetWantedAt(YawDirection(1.0f), Camera3rd::kLookKeepPitch | Camera3rd::kLookSmooth, 0.6f, kNoGameObjHandle);
    Update(camera);
    // With 1 rad to go the progress is (pi - 1) * 57.3 = 122.7 degrees and the factor 1.682, so
    // the first step is 0.6 / 30 * 1.682 = 0.0336 rad.
    const float factor = LinearPanSpeedCurveStandIn((skfPi - 1.0f) * 57.2957764f);
    EXPECT_NEAR(camera->GetYaw(), kDt * 0.6f * factor, 1e-5f);
}

// Across the half turn the pan measures the short way: the pan-speed curve
// reads the progress from it, and the pitch moves in proportion to it, so
// both arrive together.
TEST_F(Camera3rdTest, PanAcrossTheHalfTurnMeasuresTheShortWay)
{
    mCurves[Camera3rd::kPanSpeedCurveName] = &LinearPanSpeedCurveStandIn;
    Camera3rd* camera = Make();
    Look(camera, 3.0f);
    ASSERT_NEAR(camera->GetPitch(), 0.0f, 1e-6f);
    const float pitchChange = -0.2f;
    const float yawDistance = skfTwoPi - 6.0f;
    // Scaling the level direction by the cosine and adding the sine as height gives a unit vector
    // at yaw -3.0 and pitch -0.2.
    const BXVector3 wanted = YawDirection(-3.0f) * std::cos(pitchChange) + BXVector3(0, std::sin(pitchChange), 0);
    const float speed = 0.5f;
    camera->SetWantedAt(wanted, Camera3rd::kLookSmooth, speed, Requester());
    Update(camera);
    // The distance of 0.283 gives a progress of 163.8 degrees and a factor of 1.91, so the step is
    // 0.0318. Measured the long way, 6 rad, the progress would be negative and the factor only
    // 0.09.
    const float step = kDt * speed * LinearPanSpeedCurveStandIn((skfPi - yawDistance) * 57.2957764f);
    EXPECT_NEAR(camera->GetYaw(), 3.0f + step, 1e-5f);
    // The pitch covers the same share of its way as the yaw: 0.0318 / 0.283 of -0.2 is -0.0225.
    EXPECT_NEAR(camera->GetPitch(), step * pitchChange / yawDistance, 1e-5f);
    Update(camera, 30);
    EXPECT_NEAR(camera->GetYaw(), -3.0f, 1e-5f);
    EXPECT_NEAR(camera->GetPitch(), pitchChange, 1e-5f);
    EXPECT_EQ(mNotices.miArrived, 1);
}

TEST_F(Camera3rdTest, PlacementAddsTheVariableCurvesAtThePitchFraction)
{
    // The two curves are looked up by these ids and read at the pitch fraction, which is 1 at the
    // lowest pitch. They add 2 to the distance and -1 to the height, giving 6 back and no height
    // at all.
    U(Camera3rd::kArgDistanceCurve, 0xD1);
    U(Camera3rd::kArgHeightCurve, 0xD2);
    mCurves[0xD1] = [](float p) { return 2.0f * p; };
    mCurves[0xD2] = [](float p) { return -p; };
    F(Camera3rd::kArgRestPitch, 60.0f); // rest at the lower limit: fraction 1
    // Makes the camera start at its rest pitch instead of the holder's, so the fraction is 1 from
    // activation on and no update is needed.
    U(Camera3rd::kArgAttachRestPitch, 1);
    Camera3rd* camera = Make();
    EXPECT_FLOAT_EQ(camera->GetPitchPercentage(), 1.0f);
    const BXMatrix3& frame = camera->GetCameraFrame();
    const BXVector3 expected = frame.GetAt() * -(2.0f + 4.0f) + frame.GetUp() * (1.0f - 1.0f);
    EXPECT_NEAR((camera->GetCameraPos() - expected).Length(), 0.0f, 1e-4f);
}

// While the lens has another field of view than the camera asks for, the distance is changed so
// that things at the anchor keep their size on screen.
TEST_F(Camera3rdTest, DistanceAdaptsToTheFieldOfView)
{
    F(BaseCameraController::kArgFov, 60.0f);
    Camera3rd* camera = Make();
    BaseCameraController::smbAdaptDistanceToFOV = 1;
    mfFov = 1.0f;
    Update(camera);
    // The lens's 1 rad is a little narrower than 60 degrees, so the camera stands further back:
    // 0.5774 * 4 / 0.5463 = 4.23.
    const float d = std::tan(30.0f * skfDegToRad) * 4.0f / std::tan(0.5f);
    // Takes the height of 1 out again, so that only the pull back along the view is measured from
    // the hero at the origin.
    const BXVector3 offset = camera->GetCameraPos() - camera->GetCameraFrame().GetUp() * 1.0f;
    EXPECT_NEAR(offset.Length(), d, 1e-4f);
    EXPECT_EQ(BaseCameraController::smbAdaptDistanceToFOV, 1);
    // Once the lens matches, the request is done.
    mfFov = 60.0f * skfDegToRad;
    Update(camera);
    // The request is a static flag shared by the cameras. It stays set while the lens differs and
    // is cleared by the update that finds both equal.
    EXPECT_EQ(BaseCameraController::smbAdaptDistanceToFOV, 0);
}

TEST_F(Camera3rdTest, CameraButtonsAndGyroscopeButton)
{
    F(Camera3rd::kArgAccelerationTime, 0.0f);
    struct Case {
        uint32_t button;
        bool inverted;
        float speed;
    };
    const Case cases[] = {
        {Camera3rd::kInputCamMoveLeft, false, skfPi},
        {Camera3rd::kInputCamMoveRight, false, -skfPi},
        {Camera3rd::kInputCamMoveLeft, true, -skfPi},
    };
    // The buttons act like a full stick, left giving a positive yaw speed, and the inverted axis
    // swaps them. Inputs are cleared after each case so that one button does not carry over into
    // the next camera.
    for (const Case& c : cases) {
        Camera3rd* camera = Make();
        GameManager::smbCameraXAxisInverted = c.inverted;
        mInputs[c.button] = 1.0f;
        Update(camera);
        EXPECT_FLOAT_EQ(camera->GetYawSpeed(), c.speed) << c.button << " " << c.inverted;
        mInputs.clear();
    }
    GameManager::smbCameraXAxisInverted = false;
    // The gyroscope button turns the alternate input on while held, except
    // in photo mode.
    GameManager::smbGyroEnabled = true;
    Camera3rd* camera = Make();
    mInputs[Camera3rd::kInputActivateGyro] = 1.0f;
    Update(camera);
    EXPECT_TRUE(BaseCameraController::smiEnabledAlternateInputRefCount > 0);
    mInputs.clear();
    Update(camera);
    // The enabling is counted, so the release has to take back exactly what the press added. A
    // count left above 0 would keep the alternate input on.
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 0);
    Camera3rd::mbIsInPhotoMode = true;
    mInputs[Camera3rd::kInputActivateGyro] = 1.0f;
    Update(camera);
    EXPECT_EQ(BaseCameraController::smiEnabledAlternateInputRefCount, 0);
}

TEST_F(Camera3rdTest, ReferenceFrameFollowsTheAnchorUpUnlessKeepingWorldUp)
{
    BXVector3 tiltedUp(0.0f, std::sqrt(0.75f), -0.5f);
    BXVector3 tiltedFront(0.0f, 0.5f, std::sqrt(0.75f));
    for (bool keepWorldUp : {false, true}) {
        U(Camera3rd::kArgKeepWorldUp, keepWorldUp ? 1 : 0);
        PlaceHero(BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        Camera3rd* camera = Make();
        // The hero is tilted by 30 degrees only after activation, so it is the update that has to
        // pick up the new up direction. The two vectors are at right angles, as a valid frame
        // needs.
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &tiltedUp, &tiltedFront, nullptr);
        Update(camera);
        const BXVector3 up = camera->GetReferenceFrame().GetUp();
        if (keepWorldUp)
            EXPECT_NEAR(up.y, 1.0f, 1e-5f);
        else
            EXPECT_NEAR(up * tiltedUp, 1.0f, 1e-4f);
    }
}

// A camera that takes its side from the camera before it starts on the
// negative side while that camera lies on the right half of the screen;
// otherwise, and without the flag or a known previous camera, on the side
// of its parameter.
TEST_F(Camera3rdTest, StartingSideFollowsThePreviousCameraOnScreen)
{
    struct Case {
        const char* name;
        size_t flagOffset;
        bool knownPrevious;
        float previousX;
        float side;
    };
    // The middle cases separate the position from the flag and from the knowledge of the previous
    // camera. An offset of 0 in the table stands for no flag to set.
    const Case cases[] = {
        {"right of the middle", Camera3rd::kArgSideFromPrevious, true, 2.0f, -1.0f},
        {"left of the middle", Camera3rd::kArgSideFromPrevious, true, -2.0f, 1.0f},
        {"swerving sets the flag", Camera3rd::kArgSwerving, true, 2.0f, -1.0f},
        {"previous camera unknown", Camera3rd::kArgSideFromPrevious, false, 2.0f, 1.0f},
        {"flag clear", 0, true, 2.0f, 1.0f},
    };
    const float param = 0.8f;
    F(Camera3rd::kArgSideOffset, param);
    // The lens looks along +z from behind the hero: +x is the screen's right.
    const BXVector3 up(0, 1, 0), front(0, 0, 1), lensPos(0, 2, -4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both flags are cleared first, since parameters persist between cases and either one
        // alone makes the camera look at its predecessor.
        U(Camera3rd::kArgSideFromPrevious, 0);
        U(Camera3rd::kArgSwerving, 0);
        if (c.flagOffset != 0)
            U(c.flagOffset, 1);
        GLAPIGameObj::SetPos(mLens->GetHandle(), nullptr, &up, &front, &lensPos);
        GOGameObj* previous = Plain(GAMEOBJ_3DOBJ, 0);
        const BXVector3 previousPos(c.previousX, 2, 4);
        GLAPIGameObj::SetPos(previous->GetHandle(), nullptr, &up, &front, &previousPos);
        // Built without activating, because the camera must be told about its predecessor before
        // activation picks the starting side.
        Camera3rd* camera = Build<Camera3rd>("Camera3rd");
        if (c.knownPrevious) {
            ActiveCameraChangedData change{kNoGameObjHandle, previous->GetHandle(), camera->GetHandle()};
            camera->HandleCameraControllerSwitchPending(&change);
        }
        Send(mObject, CameraMsg::kActivate, &mRecord);
        EXPECT_FLOAT_EQ(camera->GetSideOffset(), c.side * param);
        // The swerve side is the bare sign, 1 or -1, while the side offset is that sign times the
        // parameter, 0.8.
        EXPECT_FLOAT_EQ(camera->GetSwerveSide(), c.side);
        EXPECT_FLOAT_EQ(camera->GetSwerveTimer(), 0.0f);
    }
}

TEST_F(Camera3rdTest, SwitchPendingKeepsThePreviousCameraAndLeavingDetaches)
{
    Camera3rd* camera = Make();
    ActiveCameraChangedData change{kNoGameObjHandle, mHero->GetHandle(), camera->GetHandle()};
    camera->HandleCameraControllerSwitchPending(&change);
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    // Filled with the identity first, so that zero axes afterwards prove that the detached camera
    // wrote an answer.
    BXMatrix3 reference = BXMatrix3::sIdentity;
    Send(mObject, Camera3rd::kMsgGetReferenceFrame, &reference);
    EXPECT_EQ(reference.GetAt().SquaredLength() + reference.GetUp().SquaredLength(), 0.0f);
    // A re-centre asked while inactive does not survive the next activation.
    EXPECT_EQ(Send(mObject, Camera3rd::kMsgRecentre, nullptr), 1u);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    EXPECT_FALSE(camera->IsPanActive());
    EXPECT_FALSE(camera->IsInputLocked());
}

} // namespace

// --- Pans to points, re-orientation, tracking, view cone ---------------------------------------

namespace {
// Value-initialised, so fields not passed here, such as the hold and the vertical framing, are 0
// unless a test sets them.
CameraPanToPointData PanPoint(const BXVector3& point, float speed, uint32_t flags, GameObjHandle requester)
{
    CameraPanToPointData data{};
    data.mPoint = point;
    data.mfPanSpeed = speed;
    data.muiFlags = flags;
    data.mhRequester = requester;
    return data;
}
} // namespace

// One message adds the smooth flag by itself and the other takes the flags as sent, so flags of 0
// pan in the first and turn at once in the second. An inactive camera answers but neither turns
// nor notifies.
TEST_F(Camera3rdTest, PanToPointMessagesTurnTowardThePointAndNotify)
{
    struct Case {
        const char* name;
        uint32_t id;
        uint32_t flags;
        bool attached;
        bool pans;
        int arrivedAtOnce;
    };
    const Case cases[] = {
        {"smooth pan message", Camera3rd::kMsgCameraPanToPoint, 0, true, true, 0},
        {"flags kept, instant", Camera3rd::kMsgPanToPointKeepFlags, 0, true, false, 1},
        {"flags kept, smooth", Camera3rd::kMsgPanToPointKeepFlags, Camera3rd::kLookSmooth, true, true, 0},
        {"unattached", Camera3rd::kMsgCameraPanToPoint, 0, false, false, 0},
    };
    for (const Case& c : cases) {
        mNotices = {};
        Camera3rd* camera = Make();
        if (!c.attached)
            camera->ExitActive();
        // A point 1 rad to the side, level with the anchor.
        CameraPanToPointData data = PanPoint(YawDirection(1.0f) * 10.0f, 2.0f, c.flags, Requester());
        EXPECT_EQ(Send(mObject, c.id, &data), 1u) << c.name;
        EXPECT_EQ(camera->IsPanActive(), c.pans) << c.name;
        EXPECT_EQ(mNotices.miArrived, c.arrivedAtOnce) << c.name;
        if (!c.attached) {
            EXPECT_FLOAT_EQ(camera->GetYaw(), 0.0f) << c.name;
            continue;
        }
        EXPECT_NEAR(camera->GetWantedYaw(), 1.0f, 1e-5f) << c.name;
        // 1 rad at 2 per second takes 15 updates, so 30 finish the pan. The instant case must
        // still show a single arrival notice after them.
        Update(camera, 30);
        EXPECT_NEAR(camera->GetYaw(), 1.0f, 1e-5f) << c.name;
        EXPECT_FALSE(camera->IsPanActive()) << c.name;
        EXPECT_EQ(mNotices.miArrived, 1) << c.name;
    }
}

TEST_F(Camera3rdTest, PanPointIsAnsweredOnlyWhileAPanRuns)
{
    Camera3rd* camera = Make();
    // Filled with recognisable values, so the checks below can tell which fields the message
    // leaves alone.
    CameraPanToPointData out = PanPoint(BXVector3(1, 2, 3), 7.0f, 9, Requester());
    Send(mObject, Camera3rd::kMsgGetPanPoint, &out);
    // Without a pan only the point is written, as infinities.
    for (float v : {out.mPoint.x, out.mPoint.y, out.mPoint.z})
        EXPECT_TRUE(std::isinf(v) && v > 0.0f);
    EXPECT_FLOAT_EQ(out.mfPanSpeed, 7.0f);
    EXPECT_EQ(out.muiFlags, 9u);
    EXPECT_EQ(out.mhRequester, Requester());

    CameraPanToPointData data = PanPoint(BXVector3(10, 0, 0), 1.5f, 0, kNoGameObjHandle);
    data.mbHold = 1;
    Send(mObject, Camera3rd::kMsgCameraPanToPoint, &data);
    ASSERT_TRUE(camera->IsPanActive());
    Send(mObject, Camera3rd::kMsgGetPanPoint, &out);
    EXPECT_FLOAT_EQ(out.mPoint.x, 10.0f);
    EXPECT_FLOAT_EQ(out.mfPanSpeed, 1.5f);
    EXPECT_EQ(out.muiFlags, Camera3rd::kLookSmooth);
    EXPECT_EQ(out.mbHold, 1);
    // The hold keeps the pan active one update past its arrival.
    int frames = 0;
    // Exact comparison works because the last step of a pan lands on the wanted yaw itself. The
    // quarter turn at 1.5 per second needs about 32 updates, and the count of 60 keeps a pan that
    // never arrives from looping forever.
    while (camera->GetYaw() != camera->GetWantedYaw() && frames < 60) {
        Update(camera);
        ++frames;
    }
    ASSERT_LT(frames, 60);
    EXPECT_TRUE(camera->IsPanActive());
    Update(camera);
    EXPECT_FALSE(camera->IsPanActive());
}

// The point is lowered by a share of the picture height at its distance, which makes the camera
// look below it and moves the point up on screen.
TEST_F(Camera3rdTest, VerticalFramingLowersThePoint)
{
    Camera3rd* camera = Make();
    mfFov = 1.0f;
    BXVector3 cameraPos;
    GLAPIGameObj::GetPos(mObject->GetHandle(), nullptr, nullptr, nullptr, nullptr, &cameraPos);
    const BXVector3 point(0, 0, 10);
    CameraPanToPointData data = PanPoint(point, 0.0f, 0, kNoGameObjHandle);
    data.mfVerticalFraming = 0.1f;
    camera->SetPanPoint(data, true);
    // The picture height is measured from the camera, but the pitch is taken from the anchor, 10
    // away. From (0, 1, -4) the distance is 14.04, the lowering 1.534 and the pitch -0.152.
    const float lowered = std::tan(0.5f) * 2.0f * (point - cameraPos).Length() * 0.1f;
    EXPECT_NEAR(camera->GetPitch(), -std::atan2(lowered, 10.0f), 1e-4f);
    EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
}

// The polar angle counts from straight down, so the pitch is polar minus half pi: half pi looks
// level and half pi - 0.4 gives -0.4. A negative polar angle or yaw offset means that this angle
// is kept.
TEST_F(Camera3rdTest, ReOrientationTakesPolarAngleAndYawOffset)
{
    struct Case {
        const char* name;
        uint8_t base;
        float polar;
        float yawOffset;
        float time;
        float yaw;
        float pitch;
        bool pans;
    };
    const float startYaw = 0.3f;
    const float startPitch = 0.2f;
    const Case cases[] = {
        {"world forward, turned", 0, skfHalfPi, 0.5f, 0.0f, 0.5f, 0.0f, false},
        {"tilted down by the polar angle", 0, skfHalfPi - 0.4f, 0.0f, 0.0f, 0.0f, -0.4f, false},
        {"tilted up", 0, skfHalfPi + 0.3f, 0.0f, 0.0f, 0.0f, 0.3f, false},
        {"negative polar keeps the pitch", 0, -1.0f, 0.7f, 0.0f, 0.7f, startPitch, false},
        {"negative yaw offset keeps the yaw", 0, skfHalfPi, -1.0f, 0.0f, startYaw, 0.0f, false},
        {"anchor forward", 1, skfHalfPi, 0.0f, 0.0f, 0.0f, 0.0f, false},
        {"a time pans", 0, skfHalfPi, 0.5f, 1.0f, startYaw, startPitch, true},
        {"unknown base is ignored", 7, skfHalfPi, 0.5f, 0.0f, startYaw, startPitch, false},
    };
    for (const Case& c : cases) {
        Camera3rd* camera = Make();
        // The level direction has length 1, so a height of tan(0.2) gives a pitch of exactly 0.2.
        // Starting away from 0 on both axes makes a kept angle differ from a reset one.
        camera->SetWantedAt(YawDirection(startYaw) + BXVector3(0, std::tan(startPitch), 0), 0, 0.0f, kNoGameObjHandle);
        ASSERT_NEAR(camera->GetPitch(), startPitch, 1e-5f);
        // The values start at byte 8: polar angle, yaw offset, time, then one byte for the base
        // direction. With a time above 0 a pan starts, so the angles are still the old ones right
        // after the message.
        uint8_t payload[24] = {};
        std::memcpy(payload + 8, &c.polar, 4);
        std::memcpy(payload + 12, &c.yawOffset, 4);
        std::memcpy(payload + 16, &c.time, 4);
        payload[20] = c.base;
        EXPECT_EQ(Send(mObject, Camera3rd::kMsgReOrient, payload), 1u) << c.name;
        EXPECT_NEAR(camera->GetYaw(), c.yaw, 1e-4f) << c.name;
        EXPECT_NEAR(camera->GetPitch(), c.pitch, 1e-4f) << c.name;
        EXPECT_EQ(camera->IsPanActive(), c.pans) << c.name;
    }
}

// A timer of 0 tracks without a time limit, and a positive one ends after that many seconds. Stick
// input ends tracking only when the payload asks for it.
TEST_F(Camera3rdTest, TrackingFollowsItsObjectUntilItEnds)
{
    struct Case {
        const char* name;
        float timer;
        uint8_t stopOnInput;
        int framesBeforeInput;
        bool tracksAfterInput;
    };
    const Case cases[] = {
        {"timer 0 until input", 0.0f, 1, 5, false},
        {"timer 0 ignores input", 0.0f, 0, 5, true},
        {"timer runs out", 0.1f, 0, 5, false},
    };
    for (const Case& c : cases) {
        Stick(0.0f, 0.0f);
        Camera3rd* camera = Make();
        GOGameObj* target = mRequester;
        const auto place = [&](float yaw) {
            const BXVector3 pos = YawDirection(yaw) * 10.0f;
            const BXVector3 up(0, 1, 0), front(0, 0, 1);
            GLAPIGameObj::SetPos(target->GetHandle(), nullptr, &up, &front, &pos);
        };
        place(0.5f);
        // The tracking fields follow eight leading bytes in this order: polar angle, yaw offset,
        // speed, timer, object and the stop byte. The speed of 0 makes the camera reach the
        // object's direction in one update.
        uint8_t payload[8 + CameraTrackingData::kPayloadSize] = {};
        const float polar = skfHalfPi, yawOffset = 0.0f, speed = 0.0f;
        const GameObjHandle object = target->GetHandle();
        std::memcpy(payload + 8, &polar, 4);
        std::memcpy(payload + 12, &yawOffset, 4);
        std::memcpy(payload + 16, &speed, 4);
        std::memcpy(payload + 20, &c.timer, 4);
        std::memcpy(payload + 24, &object, 4);
        payload[28] = c.stopOnInput;
        EXPECT_EQ(Send(mObject, Camera3rd::kMsgTrack, payload), 1u);
        Update(camera);
        EXPECT_NEAR(camera->GetYaw(), 0.5f, 1e-4f) << c.name;
        place(-0.5f);
        Update(camera, c.framesBeforeInput);
        EXPECT_NEAR(camera->GetYaw(), -0.5f, 1e-4f) << c.name;
        // Both stick axes turn the camera.
        Stick(0.5f, 0.5f);
        Update(camera);
        Stick(0.0f, 0.0f);
        place(1.0f);
        Update(camera, 3);
        // The object was moved after the input, so a yaw of 1.0 means that tracking is still
        // running.
        EXPECT_EQ(std::fabs(camera->GetYaw() - 1.0f) < 1e-4f, c.tracksAfterInput) << c.name;
        camera->ClearJITData();
        // kNone marks that nothing is tracked. It must differ from 0, which is a valid timer
        // without a limit.
        EXPECT_EQ(camera->GetTracking().mfTimer, CameraTrackingData::kNone) << c.name;
        place(-1.0f);
        const float yaw = camera->GetYaw();
        Update(camera);
        EXPECT_FLOAT_EQ(camera->GetYaw(), yaw) << c.name;
    }
}

// The camera is turned only for a point that leaves the cone after being inside on the previous
// update. Requests last one update, so they have to be sent again before each Update.
TEST_F(Camera3rdTest, ViewConeKeepsAPointAtItsEdge)
{
    Camera3rd* camera = Make();
    Update(camera);
    const auto request = [&](const BXVector3& point, float cone) {
        float payload[4] = {cone, point.x, point.y, point.z};
        EXPECT_EQ(Send(mObject, Camera3rd::kMsgConstraintOri, payload), 1u);
    };
    // This is the full opening, so a point counts as inside up to 0.5 rad from the view direction,
    // seen from the camera and not from the anchor.
    const float cone = 1.0f;
    const BXVector3 pos = camera->GetCameraPos();
    // Outside before it was ever inside: no turn.
    request(pos + YawDirection(1.2f) * 5.0f, cone);
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
    // Inside, then outside on the next request: turned to the edge.
    request(pos + YawDirection(0.3f) * 5.0f, cone);
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), 0.0f, 1e-5f);
    // Kept from before the update, since turning the orbit also moves the camera and the edge is
    // measured from where it stood when the request was handled.
    const BXVector3 before = camera->GetCameraPos();
    const BXVector3 point = before + YawDirection(0.9f) * 5.0f;
    request(point, cone);
    Update(camera);
    BXVector3 d = point - before;
    d.Normalize();
    // The point lay 0.9 rad off, 0.4 outside the cone, and the turn leaves it exactly half the
    // opening, 0.5 rad, from the view direction.
    EXPECT_NEAR(camera->GetCameraFrame().GetAt() * d, std::cos(cone * 0.5f), 1e-4f);
    EXPECT_GT(std::fabs(camera->GetYaw()), 0.3f);
    // An update without a request forgets the point was inside.
    Update(camera);
    const float yaw = camera->GetYaw();
    request(camera->GetCameraPos() + YawDirection(yaw + 1.5f) * 5.0f, cone);
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), yaw, 1e-5f);
    // Stick input drops the request, which forgets the point was inside
    // as well.
    request(camera->GetCameraPos() + YawDirection(yaw) * 5.0f, cone);
    Update(camera);
    Stick(0.5f, 0.0f);
    request(camera->GetCameraPos() + YawDirection(yaw + 1.5f) * 5.0f, cone);
    Update(camera);
    Stick(0.0f, 0.0f);
    // Only the stick turned it (a small step), not the cone (about 1 rad).
    EXPECT_LT(std::fabs(camera->GetYaw() - yaw), 0.1f);
    EXPECT_NE(camera->GetYaw(), yaw);
    const float turned = camera->GetYaw();
    request(camera->GetCameraPos() + YawDirection(turned + 1.5f) * 5.0f, cone);
    Update(camera);
    EXPECT_NEAR(camera->GetYaw(), turned, 1e-5f);
}

// --- Swerving and transitions ---------------------------------------------------------------------

class Camera3rdSwervingTest : public Camera3rdTest {
protected:
    void SetUp() override
    {
        Camera3rdTest::SetUp();
        // The hooks below capture nothing, so they reach the running test through this static
        // pointer.
        sSwerve = this;
        // The render camera is the holder, looking along world forward.
        gpAPICamera->GetRenderCam = [](uint32_t) { return sSwerve->mHolder->GetHandle(); };
        GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, &mRight, nullptr, nullptr, nullptr);
        // A wall on one side: only probe rays heading that way hit.
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            // The radius of 0.5 tells the side probes from the camera's other rays, which are
            // reported as free and not counted.
            if (in.radius != 0.5f)
                return 0;
            ++sSwerve->miProbes;
            sSwerve->mLastProbe = in;
            // The sign of the product tells on which side of the hero the ray runs. With both
            // walls a ray with any sideways part hits, while a ray at right angles to the wall
            // direction never does.
            const float side = BXVector3(in.rayVector) * sSwerve->mWall;
            if (sSwerve->mbBothWalls ? side == 0.0f : side <= 0.0f)
                return 0;
            out.fraction = 0.5f;
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * 0.5f;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
        U(Camera3rd::kArgSwerving, 1);
        F(Camera3rd::kArgSideOffset, 1.0f);
    }

    // Each test gets a new fixture object, so the static pointer must not outlive this one.
    void TearDown() override
    {
        sSwerve = nullptr;
        Camera3rdTest::TearDown();
    }

    // The velocity parameters are consecutive 4-byte floats, so the index picks one by its place
    // in the args arrays of the tests.
    void Velocity(int index, float value) { F(Camera3rd::kArgVelocitySwerving + 4 * index, value); }

public:
    // Public because a test body is a class derived from this one, and its hooks reach these
    // members through a pointer to the base, which protected access would not allow.
    static inline Camera3rdSwervingTest* sSwerve = nullptr;
    BXVector3 mRight;
    BXVector3 mWall;
    bool mbBothWalls = false;
    int miProbes = 0;
    PSRayIntersectionIn mLastProbe;
    BXVector3 mStick;
};

// The swerve side swings between 1 and -1 with the lateral motion, and the side offset starts to
// slide over only when that value changes sign. A short step aside therefore does not move the
// camera.
TEST_F(Camera3rdSwervingTest, VelocityModeCrossesToTheSideOfMotion)
{
    // Lateral speed 1 to 3; slides of 0.5 s to 1 s; side changes in 0.5 s
    // to 1 s; the ramp after a change runs over 1 s.
    const float args[8] = {1.0f, 3.0f, 0.5f, 1.0f, 0.5f, 1.0f, 0.0f, 1.0f};
    for (int i = 0; i < 8; ++i)
        Velocity(i, args[i]);
    Camera3rd* camera = Make();
    EXPECT_FLOAT_EQ(camera->GetSwerveSide(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetSideOffset(), 1.0f);
    // Full lateral speed to the left: the side drops by 2 dt / 0.5 per update.
    mHeroVelocity = mRight * -3.0f;
    Update(camera, 7);
    // The way from 1 to -1 in 0.5 s is 4 per second, or 0.133 per update. Seven updates leave
    // 0.067, still positive, and the eighth crosses 0, which restarts the timer and the slide.
    EXPECT_NEAR(camera->GetSwerveSide(), 1.0f - 7 * 4.0f * kDt, 1e-4f);
    EXPECT_FLOAT_EQ(camera->GetSideOffset(), 1.0f);
    EXPECT_GT(camera->GetSwerveTimer(), 0.0f);
    Update(camera);
    EXPECT_LT(camera->GetSwerveSide(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetSwerveTimer(), 0.0f);
    // Right after the change the slide runs at |side| / 0.5 = 2 per second.
    EXPECT_NEAR(camera->GetSideOffset(), 1.0f - 2.0f * kDt, 1e-4f);
    Update(camera, 60);
    EXPECT_FLOAT_EQ(camera->GetSideOffset(), -1.0f);
    EXPECT_FLOAT_EQ(camera->GetSwerveSide(), -1.0f);
    // Below the threshold the side holds at -1 and the offset stays.
    mHeroVelocity = mRight * 0.5f;
    Update(camera, 10);
    EXPECT_FLOAT_EQ(camera->GetSwerveSide(), -1.0f);
    EXPECT_FLOAT_EQ(camera->GetSideOffset(), -1.0f);
}

TEST_F(Camera3rdSwervingTest, VelocityModeWithZeroRangesStaysFinite)
{
    // Equal lateral speeds and zero side-change times would divide by zero.
    const float args[8] = {1.0f, 1.0f, 0.5f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 8; ++i)
        Velocity(i, args[i]);
    Camera3rd* camera = Make();
    for (float lateral : {0.0f, -2.0f, 2.0f}) {
        mHeroVelocity = mRight * lateral;
        Update(camera, 5);
        EXPECT_TRUE(std::isfinite(camera->GetSideOffset())) << lateral;
        EXPECT_TRUE(std::isfinite(camera->GetSwerveSide())) << lateral;
        EXPECT_TRUE(std::isfinite(camera->GetCameraPos().x)) << lateral;
    }
    // The last lateral speed was to the right and above the limit, so the side has to end at 1 and
    // not merely be finite.
    EXPECT_FLOAT_EQ(camera->GetSwerveSide(), 1.0f);
}

// Both modes share the rates and thresholds and differ only in the direction they look at: the
// hero's facing or the stick. A quarter turn to the left is beyond the 60 degrees for full effect.
TEST_F(Camera3rdSwervingTest, OrientationAndInputModesFollowTheirDirection)
{
    struct Case {
        const char* name;
        uint32_t mode;
    };
    const Case cases[] = {{"orientation", Camera3rd::kSwerveOrientation}, {"input", Camera3rd::kSwerveInput}};
    for (const Case& c : cases) {
        U(Camera3rd::kArgSwervingMode, c.mode);
        F(Camera3rd::kArgOriSwerveThreshold, 10.0f);
        F(Camera3rd::kArgOriSwerveFull, 60.0f);
        F(Camera3rd::kArgOriSwerveRateLow, 1.0f);
        F(Camera3rd::kArgOriSwerveRateHigh, 3.0f);
        F(Camera3rd::kArgOriSwerveSpeed, 2.0f);
        // The hero's move direction answer: the stick points left.
        mStick = -mRight;
        Logic(mHero)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == Camera3rd::kMsgGetStickDirection && data != nullptr) {
                // The camera sends a value in the first float and reads the direction back from
                // the same three floats, so the sent value has to be checked before it is
                // overwritten.
                float* move = static_cast<float*>(data);
                EXPECT_FLOAT_EQ(move[0], 0.2f);
                move[0] = sSwerve->mStick.x;
                move[1] = sSwerve->mStick.y;
                move[2] = sSwerve->mStick.z;
            }
            return 1;
        };
        // In input mode the hero faces straight ahead, so the swerve can only come from the
        // stick's answer.
        PlaceHero(BXVector3(0, 0, 0), c.mode == Camera3rd::kSwerveOrientation ? -mRight : BXVector3(0, 0, 1));
        Camera3rd* camera = Make();
        // Full effect: the side drops by 3 per second and changes after
        // about 10 updates; the offset starts sliding on the change.
        Update(camera, 9);
        EXPECT_NEAR(camera->GetSwerveSide(), 0.1f, 1e-4f) << c.name;
        EXPECT_FLOAT_EQ(camera->GetSideOffset(), 1.0f) << c.name;
        // After ten updates of 0.1 the side is 0 up to rounding, so the crossing may need one
        // more. Stopping right on it lets the next check see the first slide step, 2 / 30.
        for (int i = 0; i < 3 && camera->GetSwerveSide() >= 0.0f; ++i)
            Update(camera);
        EXPECT_LT(camera->GetSwerveSide(), 0.0f) << c.name;
        EXPECT_NEAR(camera->GetSideOffset(), 1.0f - 2.0f * kDt, 1e-4f) << c.name;
        Update(camera, 40);
        EXPECT_FLOAT_EQ(camera->GetSideOffset(), -1.0f) << c.name;
        // Within the threshold the side stays where it is.
        mStick = BXVector3(0, 0, 1);
        PlaceHero(BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        const float side = camera->GetSwerveSide();
        Update(camera, 10);
        EXPECT_FLOAT_EQ(camera->GetSwerveSide(), side) << c.name;
        EXPECT_FLOAT_EQ(camera->GetSideOffset(), -1.0f) << c.name;
    }
}

// A wall hit by only one of the two probes moves the side offset away from it at the probe speed.
// Hits on both sides or on none leave it alone.
TEST_F(Camera3rdSwervingTest, OneSideProbeHitMovesAwayFromTheWall)
{
    U(Camera3rd::kArgSideProbes, 1);
    F(Camera3rd::kArgProbeAngle, 45.0f);
    F(Camera3rd::kArgProbeLength, 3.0f);
    F(Camera3rd::kArgProbeSpeed, 0.5f);
    U(Camera3rd::kArgSwervingMode, Camera3rd::kSwerveOrientation);
    F(Camera3rd::kArgOriSwerveThreshold, 10.0f);
    F(Camera3rd::kArgOriSwerveFull, 60.0f);
    F(Camera3rd::kArgOriSwerveSpeed, 2.0f);
    // Replaces the 1.0 from SetUp. Starting at the far negative side leaves room to move only
    // toward positive, so a push from probe B shows no change.
    F(Camera3rd::kArgSideOffset, -1.0f);
    BXVector3 probeA;
    // Probe A runs 45 degrees off the forward. Building the wall from its x component makes the
    // wall face that probe whichever way RotateY turns.
    probeA.RotateY(BXVector3(0, 0, 1), 45.0f * skfDegToRad);
    struct Case {
        const char* name;
        BXVector3 wall;
        bool both;
        float offset; // after 10 updates
    };
    const Case cases[] = {
        {"wall on probe A", BXVector3(probeA.x, 0, 0), false, -1.0f + 10 * 0.5f * kDt},
        {"wall on probe B", BXVector3(-probeA.x, 0, 0), false, -1.0f},
        {"walls on both sides", BXVector3(1, 0, 0), true, -1.0f},
        {"no wall", BXVector3(0, 1, 0), false, -1.0f},
    };
    for (const Case& c : cases) {
        mWall = c.wall;
        mbBothWalls = c.both;
        Camera3rd* camera = Make();
        // Reset after Make(), so that the 20 counted rays are two for each of the ten updates.
        miProbes = 0;
        Update(camera, 10);
        EXPECT_NEAR(camera->GetSideOffset(), c.offset, 1e-4f) << c.name;
        EXPECT_EQ(miProbes, 20) << c.name;
        EXPECT_EQ(mLastProbe.environmentMask, 2u) << c.name;
        EXPECT_EQ(mLastProbe.ignoredObject, mHero->GetHandle()) << c.name;
        EXPECT_NEAR(BXVector3(mLastProbe.rayVector).Length(), 3.0f, 1e-4f) << c.name;
    }
}

// When blending in from another camera, two separate flags let this one take over the distance, or
// the height and side, of the source view. A cut ignores both.
TEST_F(Camera3rdTest, TransitionTakesDistanceHeightAndSideFromTheSource)
{
    struct Case {
        const char* name;
        uint32_t distanceFlag;
        uint32_t heightSideFlag;
        uint8_t kind;
        float distance;
        float height;
        float side;
    };
    // Source 2 to the right, 3 up, 5 behind the anchor, looking along world forward.
    const Case cases[] = {
        {"distance", 1, 0, CAMERA_TRANSITION_LINEAR, 5.0f, 1.0f, 0.0f},
        {"height and side", 0, 1, CAMERA_TRANSITION_ORBIT, 4.0f, 2.0f, 2.0f},
        {"both", 1, 1, CAMERA_TRANSITION_LINEAR, 5.0f, 2.0f, 2.0f},
        {"a cut takes nothing", 1, 1, CAMERA_TRANSITION_CUT, 4.0f, 1.0f, 0.0f},
        {"no flag", 0, 0, CAMERA_TRANSITION_LINEAR, 4.0f, 1.0f, 0.0f},
    };
    for (const Case& c : cases) {
        U(Camera3rd::kArgTransitionDistance, c.distanceFlag);
        U(Camera3rd::kArgTransitionHeightSide, c.heightSideFlag);
        Camera3rd* camera = Make();
        CamTransition t{};
        t.mSourcePos = BXVector3(2, 3, -5);
        t.mSourceRight = BXVector3(1, 0, 0);
        t.mSourceUp = BXVector3(0, 1, 0);
        t.mSourceFront = BXVector3(0, 0, 1);
        t.muiTransitionType = c.kind;
        camera->EnterTransition(&t);
        EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, c.distance) << c.name;
        EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, c.distance) << c.name;
        // The rest value changes too, otherwise the camera would drift from the taken 5 back to 4
        // after the transition.
        EXPECT_FLOAT_EQ(camera->GetDistance().mfRest, c.distance) << c.name;
        EXPECT_FLOAT_EQ(camera->GetHeight(), c.height) << c.name;
        EXPECT_FLOAT_EQ(camera->GetSideOffsetParam(), c.side) << c.name;
    }
}

} // namespace Camera3rdTest_cpp
