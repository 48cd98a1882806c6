/*
 * Drives the ground, jump and fall cameras through a real camera manager while a scripted hero
 * runs, jumps, falls and lands. The fixture fills one argument record that all three cameras are
 * built from, and each step moves the hero, runs one manager frame and checks the view. Every
 * fifteenth frame also adds a text line to a trace, which the test finally compares with a stored
 * one. Hero position, trace and frame count carry over from phase to phase, so the phases depend
 * on their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "Gamelogic/Common/Camera/CameraFall.h"
#include "Gamelogic/Common/Camera/CameraGround.h"
#include "Gamelogic/Common/Camera/CameraJump.h"
#include "Gamelogic/Common/Camera/CameraManager.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "OrbitCameraRig.h"

namespace HeroCamerasTraceTest_cpp {

namespace {

// The hero's everyday cameras under the real camera manager, following a
// scripted hero that runs, makes a high jump, falls and lands.
class HeroCamerasTraceTest : public OrbitCameraRig {
protected:
    // Takeoff speed and gravity put the apex at 10 / 20 = 0.5 seconds, which is 30 frames of 1/60
    // second.
    static constexpr float kRunSpeed = 6.0f;
    static constexpr float kTakeoffSpeed = 10.0f;
    static constexpr float kGravity = -20.0f;

    void SetUp() override
    {
        // The rig's SetUp clears the argument record and writes its own defaults, so the values
        // below must come after it or they would be lost.
        OrbitCameraRig::SetUp();
        TestLogicClasses::Add("CameraGround", &GLInstanciateCameraGround);
        TestLogicClasses::Add("CameraJump", &GLInstanciateCameraJump);
        TestLogicClasses::Add("CameraFall", &GLInstanciateCameraFall);
        // The gravity the cameras can query is made equal to the one the script integrates with;
        // the rig's default is -10.
        mfHeroGravity = kGravity;
        F(BaseCameraController::kArgBlendTime, 0.3f);
        F(BaseCameraController::kArgCurveControl1, 1.0f / 3.0f);
        F(BaseCameraController::kArgCurveControl2, 2.0f / 3.0f);
        F(BaseCameraController::kArgRegisterProbability, 1.0f);
        U(Camera3rd::kArgAttachRestPitch, 1);
        F(Camera3rd::kArgPoiHeight, 1.0f);
        // Widens the rig's lower pitch limit from -60 to -80 degrees.
        F(Camera3rd::kArgLowerPitch, 80.0f);
        F(CameraGround::kArgAlternateDistance, 5.0f);
        F(CameraGround::kArgAlternateHeight, 1.5f);
        F(CameraGround::kArgAlternateSide, 0.0f);
        F(CameraGround::kArgDefaultRate, 2.0f);
        F(CameraGround::kArgAfterRunHold, 0.5f);
        // Signed the other way from the rest pitch: the rig's rest pitch of 15 shows in the trace
        // as a front y of -0.259, while this -30 shows as -0.500.
        F(CameraGround::kArgLandingPitch, -30.0f);
        F(CameraGround::kArgAlternateRate, 3.0f);
        F(CameraGround::kArgLandingDistance, 3.0f);
        F(CameraGround::kArgLandingHeight, 0.5f);
    }

    void TearDown() override
    {
        // The animation state is static and outlives the fixture, so the value left by the test is
        // put back here.
        PlayerData::muiAnimState = PlayerData::kAnimStateNone;
        OrbitCameraRig::TearDown();
    }

    // One frame of the hero's script, then the manager's frame.
    void Step(GOGameObj* manager, const BXVector3& velocity)
    {
        // Velocity, position and engine frame are all updated before the manager runs, so the
        // cameras read the hero of this frame and not of the last one.
        mHeroVelocity = velocity;
        mHeroPos = mHeroPos + velocity * kFrameTime;
        PlaceHero(mHeroPos, BXVector3(0, 0, 1));
        ++muiEngineFrame;
        RunFrame(manager);
        Check(manager);
    }

    // The view stays behind the hero and looks at him.
    void Check(GOGameObj* manager)
    {
        BXVector3 front, pos;
        GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, nullptr, nullptr, &front, &pos);
        // The target is one unit above the hero's origin. The z distance is tested before
        // normalizing, while it is still a length.
        BXVector3 toHero = mHeroPos + BXVector3(0, 1, 0) - pos;
        EXPECT_GT(toHero.z, 2.0f) << muiFrame;
        toHero.Normalize();
        // A dot product of 0.9 allows about 26 degrees between the view and the hero.
        EXPECT_GT(front * toHero, 0.9f) << muiFrame;
        if (muiFrame % 15 == 0)
            mTrace.push_back(Line(manager, pos, front));
    }

    std::string Line(GOGameObj* manager, const BXVector3& pos, const BXVector3& front) const
    {
        // The active camera is named by its handle, so a wrong camera taking over changes the
        // trace even if the view stays the same.
        const GameObjHandle active = TheManagerOf(manager)->GetActiveCamera();
        const char* name = active == mGround->GetHandle() ? "ground"
                           : active == mJump->GetHandle() ? "jump"
                           : active == mFall->GetHandle() ? "fall"
                                                          : "other";
        // Adding 0.0f turns a negative zero into a positive one; otherwise a tiny negative value
        // would print as "-0.000" and break the text comparison.
        const auto r = [](float v) { return std::round(v * 1000.0f) / 1000.0f + 0.0f; };
        char text[160];
        std::snprintf(text, sizeof(text), "%u %s hero(%.2f %.2f) pos(%.3f %.3f %.3f) front(%.3f %.3f %.3f)", muiFrame,
                      name, r(mHeroPos.y), r(mHeroPos.z), r(pos.x), r(pos.y), r(pos.z), r(front.x), r(front.y),
                      r(front.z));
        return text;
    }

    static CameraManager* TheManagerOf(GOGameObj* manager) { return As<CameraManager>(manager); }

    GOGameObj* mGround = nullptr;
    GOGameObj* mJump = nullptr;
    GOGameObj* mFall = nullptr;
    BXVector3 mHeroPos;
    std::vector<std::string> mTrace;
};

// Frames 1 to 60 are the run, 61 to 90 the jump, 91 to 120 the fall, 121 the landing and 122 to
// 271 the rest, which gives 18 trace lines.
TEST_F(HeroCamerasTraceTest, RunJumpFallAndLand)
{
    Build<CameraGround>("CameraGround");
    // Each Build overwrites mObject, so the object is kept before the next camera is built.
    mGround = mObject;
    Build<CameraJump>("CameraJump");
    mJump = mObject;
    Build<CameraFall>("CameraFall");
    mFall = mObject;
    auto* ground = As<CameraGround>(mGround);
    auto* jump = As<CameraJump>(mJump);
    GOGameObj* manager = Manager();

    // Run along +Z for a second.
    PlayerData::muiAnimState = PlayerData::kAnimStateRun;
    // This registration stays in place throughout; the cameras registered later at 5 take over
    // from it, and it returns once they are gone.
    Register(mGround, 2, 0, CAMERA_TRANSITION_CUT);
    for (int i = 0; i < 60; ++i)
        Step(manager, BXVector3(0, 0, kRunSpeed));
    EXPECT_EQ(TheManagerOf(manager)->GetActiveCamera(), mGround->GetHandle());
    const float runPitch = ground->GetPitch();

    // The high jump: its camera comes in, then the takeoff.
    PlayerData::muiAnimState = PlayerData::kAnimStateNone;
    Register(mJump, 5, 0, CAMERA_TRANSITION_NEGOTIATE);
    float t = 0.0f;
    Step(manager, BXVector3(0, kTakeoffSpeed, kRunSpeed));
    uint8_t takeoff = 1;
    Send(mJump, CameraJump::kMsgTakeoff, &takeoff);
    // Runs 29 times after the takeoff frame. The last speed is 10 - 20 * 29/60 = 0.33, still
    // upward, and the hero ends at a height of 2.58.
    while (t + kFrameTime < -kTakeoffSpeed / kGravity) {
        t += kFrameTime;
        Step(manager, BXVector3(0, kTakeoffSpeed + kGravity * t, kRunSpeed));
    }
    EXPECT_EQ(TheManagerOf(manager)->GetActiveCamera(), mJump->GetHandle());
    // Near the apex the tilt is almost the full 45 degrees below the rest
    // pitch, and the camera has moved back and down.
    EXPECT_LT(jump->GetPitch(), runPitch - 0.15f);
    // The rig's rest distance is 4, so more than 4.5 shows the retreat.
    EXPECT_GT(jump->GetDistance().mfCurrent, 4.5f);

    // The fall, then the landing.
    Unregister(5, 0, mJump->GetHandle());
    Register(mFall, 5, 0, CAMERA_TRANSITION_NEGOTIATE);
    // Time restarts so that the fall begins from rest: the first frame's speed is -20/60 = -0.33,
    // and the 2.58 units are used up in 30 frames.
    t = 0.0f;
    while (mHeroPos.y > 0.0f) {
        t += kFrameTime;
        Step(manager, BXVector3(0, kGravity * t, kRunSpeed));
    }
    EXPECT_EQ(TheManagerOf(manager)->GetActiveCamera(), mFall->GetHandle());
    uint8_t land = 1;
    // The landing is announced while the fall camera is still registered, so the ground camera
    // already knows of it when it takes over in the next step and shows the landing mode there.
    Send(mGround, CameraGround::kMsgLand, &land);
    Unregister(5, 0, mFall->GetHandle());
    PlayerData::muiAnimState = PlayerData::kAnimStateIdle;
    // The last fall frame can end slightly below the ground, so the height is set exactly.
    mHeroPos.y = 0.0f;
    Step(manager, BXVector3(0, 0, 0));
    EXPECT_EQ(TheManagerOf(manager)->GetActiveCamera(), mGround->GetHandle());
    EXPECT_EQ(ground->GetCurrentMode(), CameraGround::kModeLand);
    // 150 frames are 2.5 seconds, enough for the landing hold and the blend after it; the trace no
    // longer changes from frame 240 on.
    for (int i = 0; i < 150; ++i)
        Step(manager, BXVector3(0, 0, 0));
    EXPECT_EQ(ground->GetCurrentMode(), CameraGround::kModeGround);
    EXPECT_NEAR(ground->GetPitch(), -30.0f * skfDegToRad, 1e-5f);

    // Every 15 frames: the blend into the jump camera, its tilt and retreat
    // toward the apex, the fall camera's blend, the landing framing held
    // for a second, then the blend to the alternate framing with the pitch
    // reaching the landing pitch.
    const std::vector<std::string> golden = {
        "15 ground hero(0.00 1.50) pos(0.000 3.743 -2.941) front(0.000 -0.259 0.966)",
        "30 ground hero(0.00 3.00) pos(0.000 3.743 -1.441) front(0.000 -0.259 0.966)",
        "45 ground hero(0.00 4.50) pos(0.000 3.743 0.059) front(0.000 -0.259 0.966)",
        "60 ground hero(0.00 6.00) pos(0.000 3.743 1.559) front(0.000 -0.259 0.966)",
        "75 jump hero(1.92 7.50) pos(0.000 4.928 3.644) front(0.000 -0.312 0.950)",
        "90 jump hero(2.58 9.00) pos(0.000 5.982 5.075) front(0.000 -0.442 0.897)",
        "105 fall hero(1.92 10.50) pos(0.000 4.886 7.016) front(0.000 -0.259 0.966)",
        "120 fall hero(0.00 12.00) pos(0.000 2.936 8.637) front(0.000 -0.259 0.966)",
        "135 ground hero(0.00 12.00) pos(0.000 2.259 9.232) front(0.000 -0.259 0.966)",
        "150 ground hero(0.00 12.00) pos(0.000 2.259 9.232) front(0.000 -0.259 0.966)",
        "165 ground hero(0.00 12.00) pos(0.000 2.259 9.232) front(0.000 -0.259 0.966)",
        "180 ground hero(0.00 12.00) pos(0.000 2.259 9.232) front(0.000 -0.259 0.966)",
        "195 ground hero(0.00 12.00) pos(0.000 3.321 9.275) front(0.000 -0.475 0.880)",
        "210 ground hero(0.00 12.00) pos(0.000 3.866 9.036) front(0.000 -0.500 0.866)",
        "225 ground hero(0.00 12.00) pos(0.000 4.333 8.728) front(0.000 -0.500 0.866)",
        "240 ground hero(0.00 12.00) pos(0.000 4.799 8.420) front(0.000 -0.500 0.866)",
        "255 ground hero(0.00 12.00) pos(0.000 4.799 8.420) front(0.000 -0.500 0.866)",
        "270 ground hero(0.00 12.00) pos(0.000 4.799 8.420) front(0.000 -0.500 0.866)"};
    // Compared as exact text, so a change in the third decimal of a camera position or front fails
    // the test.
    EXPECT_EQ(mTrace, golden);
}

} // namespace

} // namespace HeroCamerasTraceTest_cpp
