#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraFall.h"
#include "Gamelogic/Common/Camera/CameraJump.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraJumpFallTest_cpp {

namespace {

constexpr float kBasePitch = -15.0f * skfDegToRad;
constexpr float kQuarterTurnHalf = 0.7853982f;

class CameraJumpFallTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        TestLogicClasses::Add("CameraJump", &GLInstanciateCameraJump);
        TestLogicClasses::Add("CameraFall", &GLInstanciateCameraFall);
        // Room below the apex tilt: lower pitch limit -80 degrees.
        F(Camera3rd::kArgLowerPitch, 80.0f);
    }

    CameraJump* MakeJump() { return MakeCamera<CameraJump>("CameraJump"); }
    CameraFall* MakeFall() { return MakeCamera<CameraFall>("CameraFall"); }

    void Takeoff(uint8_t value = 1) { Send(mObject, CameraJump::kMsgTakeoff, &value); }

    // The pitch step of the jump camera toward a target.
    static float Toward(float pitch, float target)
    {
        return MathUtil::DoProportionalInterpolation(kDt, pitch, target, CameraJump::kPitchGain, -FLT_MAX, FLT_MAX);
    }
};

TEST_F(CameraJumpFallTest, JumpTakeoffBeforeActivationNeverTilts)
{
    CameraJump* camera = Build<CameraJump>("CameraJump");
    Takeoff();
    Send(mObject, CameraMsg::kActivate, &mRecord);
    EXPECT_FALSE(camera->HasTakenOff());
    mHeroVelocity = BXVector3(0, 5, 0);
    const float pitch = camera->GetPitch();
    Update(camera, 20);
    EXPECT_FLOAT_EQ(camera->GetPitch(), pitch);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 4.0f);
    EXPECT_FLOAT_EQ(camera->GetHeight(), 1.0f);
}

TEST_F(CameraJumpFallTest, JumpApexProgress)
{
    struct Case {
        const char* name;
        float timer;
        float speed;
        float gravity;
        float progress;
    };
    const Case cases[] = {
        {"half way", 0.5f, 5.0f, -10.0f, 0.5f},           {"near the apex", 1.0f, 1e-6f, -10.0f, 1.0f},
        {"no gravity", 0.5f, 5.0f, 0.0f, 0.0f},           {"gravity upward", 0.5f, 5.0f, 10.0f, 0.0f},
        {"level at the start", 0.0f, 0.0f, -10.0f, 1.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraJump::ApexProgress(c.timer, c.speed, c.gravity), c.progress, 1e-5f) << c.name;
}

// A high jump with takeoff speed 10 under gravity -10: the progress grows
// with the time in the air and reaches 1 at the apex; falling afterwards
// keeps distance and height while the pitch still aims 45 degrees below the
// rest pitch.
TEST_F(CameraJumpFallTest, JumpTiltsTowardTheApex)
{
    for (const bool body : {true, false}) {
        mbHeroHasBody = body;
        mfHeroGravity = -20.0f;
        CameraJump* camera = MakeJump();
        EXPECT_FLOAT_EQ(camera->GetBasePitch(), kBasePitch);
        Takeoff();
        // Without a body the default gravity, -10, applies.
        const float g = body ? -20.0f : -10.0f;
        float pitch = camera->GetPitch();
        float timer = 0.0f;
        for (int i = 0; i < 12; ++i) {
            timer += kDt;
            const float speed = 6.0f + g * timer;
            mHeroVelocity = BXVector3(1, speed, 0);
            Update(camera);
            const float p = speed > 0.0f ? std::fmin(timer / (timer - speed / g), 1.0f) : 1.0f;
            pitch = Toward(pitch, kBasePitch - p * kQuarterTurnHalf);
            EXPECT_NEAR(camera->GetPitch(), pitch, 1e-5f) << body << " " << i;
            if (speed > 0.0f) {
                EXPECT_NEAR(camera->GetDistance().mfCurrent, 4.0f + 0.6f * p, 1e-5f) << body << " " << i;
                EXPECT_NEAR(camera->GetHeight(), 1.0f - 0.6f * p, 1e-5f) << body << " " << i;
            }
        }
        // At the apex.
        mHeroVelocity = BXVector3(1, 1e-6f, 0);
        Update(camera);
        EXPECT_NEAR(camera->GetDistance().mfCurrent, 4.6f, 1e-4f) << body;
        EXPECT_NEAR(camera->GetHeight(), 0.4f, 1e-4f) << body;
        // Falling: distance and height stay, the pitch settles at the tilt.
        mHeroVelocity = BXVector3(1, -5, 0);
        Update(camera, 200);
        EXPECT_NEAR(camera->GetDistance().mfCurrent, 4.6f, 1e-4f) << body;
        EXPECT_NEAR(camera->GetHeight(), 0.4f, 1e-4f) << body;
        EXPECT_NEAR(camera->GetPitch(), kBasePitch - kQuarterTurnHalf, 1e-3f) << body;
    }
}

// Horizontal camera input alone keeps the steering; vertical input above
// 0.1 (after squaring) ends it for the activation.
TEST_F(CameraJumpFallTest, JumpSteeringEndsOnVerticalInput)
{
    struct Case {
        const char* name;
        float x;
        float y;
        bool steers;
    };
    const Case cases[] = {
        {"none", 0.0f, 0.0f, true},      {"horizontal", 1.0f, 0.0f, true},      {"slightly vertical", 0.5f, 0.3f, true},
        {"vertical", 0.0f, 0.5f, false}, {"vertical down", 0.2f, -0.4f, false},
    };
    mfHeroGravity = -10.0f;
    for (const Case& c : cases) {
        CameraJump* camera = MakeJump();
        Takeoff();
        mHeroVelocity = BXVector3(0, 5, 0);
        Stick(c.x, c.y);
        Update(camera, 2);
        Stick(0.0f, 0.0f);
        EXPECT_EQ(camera->HasVerticalInput(), !c.steers) << c.name;
        const float distance = camera->GetDistance().mfCurrent;
        Update(camera, 5);
        if (c.steers) {
            EXPECT_GT(camera->GetDistance().mfCurrent, distance) << c.name;
        } else {
            EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, distance) << c.name;
            EXPECT_FLOAT_EQ(distance, 4.0f) << c.name;
        }
        // A new activation starts afresh.
        Send(mObject, CameraMsg::kDeactivate, nullptr);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        EXPECT_FALSE(camera->HasVerticalInput()) << c.name;
        EXPECT_FALSE(camera->HasTakenOff()) << c.name;
    }
}

// In curve mode the pitch moves toward 55 degrees down at 2 rad/s times the
// curve's value; without a curve the value is 0 and the pitch stays.
TEST_F(CameraJumpFallTest, FallCurveMode)
{
    constexpr uint32_t kCurveName = 0xC0DE0001;
    mCurves[kCurveName] = [](float) { return 1.0f; };
    struct Case {
        const char* name;
        uint32_t curve;
        bool found;
    };
    const Case cases[] = {
        {"no name", 0, false},
        {"name -1", 0xFFFFFFFF, false},
        {"unknown name", 0xC0DE0002, false},
        {"curve", kCurveName, true},
    };
    for (const Case& c : cases) {
        U(CameraFall::kArgPitchCurve, c.curve);
        CameraFall* camera = MakeFall();
        EXPECT_EQ(camera->GetPitchCurve() != kNoResourceHandle, c.found) << c.name;
        const float pitch = camera->GetPitch();
        Update(camera, 6);
        EXPECT_NEAR(camera->GetFallTimer(), 6 * kDt, 1e-6f) << c.name;
        EXPECT_NEAR(camera->GetPitch(), c.found ? pitch - 2.0f * 6 * kDt : pitch, 1e-5f) << c.name;
        Update(camera, 60);
        EXPECT_NEAR(camera->GetPitch(), c.found ? CameraFall::skfWantedPitch : pitch, 1e-6f) << c.name;
    }
}

// In velocity mode the pitch only ever goes down, toward the direction of
// the fall; the orbit camera's pitch limits still apply.
TEST_F(CameraJumpFallTest, FallVelocityModeNeverRaisesTheCamera)
{
    struct Case {
        const char* name;
        BXVector3 velocity;
        float pitch;
    };
    const Case cases[] = {
        {"straight down", BXVector3(0, -10, 0), -80.0f * skfDegToRad},
        {"down at 45 degrees", BXVector3(3, -3, 0), -kQuarterTurnHalf},
        {"upward", BXVector3(0, 5, 0), 0.0f},
        {"standing", BXVector3(0, 0, 0), 0.0f},
    };
    for (const Case& c : cases) {
        CameraFall* camera = MakeFall();
        ASSERT_FLOAT_EQ(camera->GetPitch(), 0.0f) << c.name;
        Send(mObject, CameraFall::kMsgFollowFallDirection, nullptr);
        EXPECT_TRUE(camera->IsVelocityMode()) << c.name;
        mHeroVelocity = c.velocity;
        Update(camera, 3);
        EXPECT_NEAR(camera->GetPitch(), c.pitch, 1e-5f) << c.name;
        // The curve's timer does not run in velocity mode.
        EXPECT_FLOAT_EQ(camera->GetFallTimer(), 0.0f) << c.name;
        Send(mObject, CameraMsg::kDeactivate, nullptr);
        EXPECT_FALSE(camera->IsVelocityMode()) << c.name;
    }
}

TEST_F(CameraJumpFallTest, FallSteeringEndsAtTheFirstCameraInput)
{
    CameraFall* camera = MakeFall();
    Send(mObject, CameraFall::kMsgFollowFallDirection, nullptr);
    mHeroVelocity = BXVector3(3, -3, 0);
    Stick(1.0f, 0.0f);
    Update(camera);
    // Steered in the frame the input came.
    EXPECT_TRUE(camera->IsInputSeen());
    EXPECT_NEAR(camera->GetPitch(), -kQuarterTurnHalf, 1e-5f);
    Stick(0.0f, 0.0f);
    mHeroVelocity = BXVector3(0, -10, 0);
    Update(camera, 3);
    EXPECT_NEAR(camera->GetPitch(), -kQuarterTurnHalf, 1e-5f);
}

// On a blend in, the fall camera takes over the pan point of the camera it
// comes from when that one is panning, then starts close behind.
TEST_F(CameraJumpFallTest, FallTransitionTakesThePreviousPanPoint)
{
    struct Case {
        const char* name;
        bool answers;
        float x;
        bool pans;
    };
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"finite point", true, 10.0f, true},
        {"not panning", true, inf, false},
        {"no answer", false, 0.0f, false},
    };
    GOGameObj* source = Traced("Source", GAMEOBJ_3DOBJ, 0);
    for (const Case& c : cases) {
        static float sPointX;
        static bool sAnswers;
        sPointX = c.x;
        sAnswers = c.answers;
        Logic(source)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id != Camera3rd::kMsgGetPanPoint || !sAnswers)
                return 0;
            auto* pan = static_cast<CameraPanToPointData*>(data);
            EXPECT_FLOAT_EQ(pan->mfPanSpeed, skfPi);
            EXPECT_EQ(pan->mhRequester, kNoGameObjHandle);
            pan->mPoint = BXVector3(sPointX, 1.0f, 0.0f);
            pan->mfPanSpeed = 2.0f;
            return 1;
        };
        CameraFall* camera = MakeFall();
        CamTransition transition{};
        transition.mhSource = source->GetHandle();
        transition.muiTransitionType = CAMERA_TRANSITION_LINEAR;
        Send(mObject, CameraMsg::kEnterTransition, &transition);
        EXPECT_EQ(camera->IsPanActive(), c.pans) << c.name;
        if (c.pans) {
            // The point lies to the anchor's side: the wanted yaw turns to it.
            EXPECT_GT(std::fabs(camera->GetWantedYaw()), 1.0f) << c.name;
        }
        EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, CameraFall::skfWantedDistance) << c.name;
        EXPECT_FLOAT_EQ(camera->GetDistance().mfSpeed, CameraFall::skfDistanceInterpolationSpeed) << c.name;
        EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, 4.0f) << c.name;
        // The pitch is not steered while the pan runs.
        Update(camera);
        EXPECT_EQ(camera->IsPanActive(), c.pans) << c.name;
        EXPECT_FLOAT_EQ(camera->GetFallTimer(), c.pans ? 0.0f : kDt) << c.name;
    }
}

// Asked to choose, both propose the linear blend.
TEST_F(CameraJumpFallTest, BothProposeALinearBlend)
{
    for (const char* name : {"CameraJump", "CameraFall"}) {
        MakeCamera<Camera3rd>(name);
        CamTransition transition{};
        transition.mhSource = kNoGameObjHandle;
        transition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
        Send(mObject, CameraMsg::kEnterTransition, &transition);
        EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_LINEAR) << name;
    }
}

} // namespace

} // namespace CameraJumpFallTest_cpp
