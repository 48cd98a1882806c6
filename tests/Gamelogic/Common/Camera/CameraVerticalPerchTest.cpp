#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraVerticalPerch.h"

namespace CameraVerticalPerchTest_cpp {

namespace {

constexpr uint32_t kHeroCameraBone = 4;

// The perch-module stand-in on the hero: keeps the last view report of each
// kind and counts them.
class PerchCameraTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        sPerch = this;
        TestLogicClasses::Add("CameraVerticalPerch", &GLInstanciateCameraVerticalPerch);
        TestLogicClasses::Add("CameraMovingPerch", &GLInstanciateCameraMovingPerch);
        mRigPerchHero = Logic(mHero)->mOnMessage;
        Logic(mHero)->mOnMessage = [](TestLogic& logic, uint32_t id, void* data) -> uint32_t {
            if (id == CameraVerticalPerch::kMsgHeroVerticalPerchView && data != nullptr) {
                ++sPerch->muiVerticalReports;
                std::memcpy(&sPerch->mVerticalReport, data, sizeof(VerticalPerchViewData));
            }
            if (id == CameraMovingPerch::kMsgHeroMovingPerchView && data != nullptr) {
                ++sPerch->muiMovingReports;
                std::memcpy(&sPerch->mMovingReport, data, sizeof(PerchViewData));
            }
            return sPerch->mRigPerchHero(logic, id, data);
        };
        Bone(mHero, CameraVerticalPerch::kCameraBoneName, kHeroCameraBone);
        MoveBone(mHero, kHeroCameraBone, BXVector3(0, 1, 0), BXVector3(0, 0, 1));
    }

    void TearDown() override
    {
        sPerch = nullptr;
        BoneCameraRig::TearDown();
    }

    static void ExpectAxes(const float* axes, const BXMatrix3& m, float eps)
    {
        for (int row = 0; row < 3; ++row) {
            EXPECT_NEAR(axes[row * 3 + 0], m.GetRow(row).x, eps) << row;
            EXPECT_NEAR(axes[row * 3 + 1], m.GetRow(row).y, eps) << row;
            EXPECT_NEAR(axes[row * 3 + 2], m.GetRow(row).z, eps) << row;
        }
    }

    static inline PerchCameraTest* sPerch = nullptr;
    std::function<uint32_t(TestLogic&, uint32_t, void*)> mRigPerchHero;
    uint32_t muiVerticalReports = 0;
    uint32_t muiMovingReports = 0;
    VerticalPerchViewData mVerticalReport{};
    PerchViewData mMovingReport{};
};

// Any incoming kind becomes the immediate switch, the object stands at the
// old view's frame, and the controller ends the transition on its first
// update.
TEST_F(PerchCameraTest, VerticalPerchCutsInAtTheOldView)
{
    CameraVerticalPerch* camera = MakeCamera<CameraVerticalPerch>("CameraVerticalPerch");
    EXPECT_EQ(camera->GetCameraBone(), kHeroCameraBone);
    for (uint8_t kind : {uint8_t(CAMERA_TRANSITION_LINEAR), uint8_t(CAMERA_TRANSITION_ORBIT)}) {
        const BXVector3 from(3, 4, -5);
        const BXVector3 front(1, 0, 1);
        CamTransition transition = Transition(from, front, kind);
        camera->EnterTransition(&transition);
        EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_NEGOTIATE);
        ExpectNear(PosOf(mObject), from);
        BXMatrix3 expected;
        expected.FromAtAndWantedUp(front, BXVector3(0, 1, 0));
        const BXMatrix3 axes = AxesOf(mObject);
        for (int row = 0; row < 3; ++row)
            ExpectNear(axes.GetRow(row), expected.GetRow(row));
        EXPECT_FALSE(camera->UpdateTransition(kDt, &transition));
    }
}

// Entered 6 units from the bone, the camera travels straight to it at 3
// units per second and arrives after 2 s, turning with the stick meanwhile;
// a wall cutting the orbit position short does not move it.
TEST_F(PerchCameraTest, VerticalPerchTravelsToTheBoneAtFixedSpeed)
{
    mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
        out.fraction = 0.25f;
        out.point = in.start + in.rayVector * 0.25f;
        out.result = PSRayIntersectionOut::kResultEnvironment;
        return 1u;
    };
    CameraVerticalPerch* camera = MakeCamera<CameraVerticalPerch>("CameraVerticalPerch");
    const BXVector3 bone(0, 1, 0);
    const BXVector3 from(0, 1, -6);
    CamTransition transition = Transition(from, BXVector3(0, 0, 1), CAMERA_TRANSITION_LINEAR);
    camera->EnterTransition(&transition);
    // A half stick: a quarter of the 180 deg/s, a quarter turn in the 2 s.
    Stick(0.5f, 0.0f);
    const float startYaw = camera->GetYaw();
    const int arrival = static_cast<int>(std::lround(2.0f / kDt));
    for (int frame = 1; frame <= arrival; ++frame) {
        Update(camera);
        const float travelled = CameraVerticalPerch::kTravelSpeed * kDt * static_cast<float>(frame);
        const BXVector3 pos = PosOf(mObject);
        if (frame < arrival - 1) {
            ExpectNear(pos, BXVector3(0, 1, -6.0f + travelled), 1e-4f);
        }
        ASSERT_EQ(muiVerticalReports, static_cast<uint32_t>(frame));
    }
    ExpectNear(PosOf(mObject), bone, 1e-4f);
    EXPECT_NEAR(std::fabs(camera->GetYaw() - startYaw), 1.5707963f, 0.05f);
    // The report: the object's axes (the orbit orientation), speeds, pitch.
    ExpectAxes(mVerticalReport.mafAxes, AxesOf(mObject), 1e-5f);
    ExpectAxes(mVerticalReport.mafAxes, camera->GetCameraFrame(), 1e-5f);
    EXPECT_FLOAT_EQ(mVerticalReport.mfYawSpeed, camera->GetYawSpeed());
    EXPECT_FLOAT_EQ(mVerticalReport.mfPitchSpeed, camera->GetPitchSpeed());
    EXPECT_FLOAT_EQ(mVerticalReport.mfPitch, camera->GetPitch());
    EXPECT_NE(mVerticalReport.mfYawSpeed, 0.0f);
    // It stays on the bone and follows it.
    MoveBone(mHero, kHeroCameraBone, BXVector3(0, 1, 0.05f), BXVector3(0, 0, 1));
    Update(camera);
    ExpectNear(PosOf(mObject), BXVector3(0, 1, 0.05f), 1e-5f);
}

// The reference frame is the anchor's frame in every update: a turning
// perch turns the view at once.
TEST_F(PerchCameraTest, MovingPerchTurnsWithTheAnchorAtOnce)
{
    CameraMovingPerch* camera = MakeCamera<CameraMovingPerch>("CameraMovingPerch");
    Update(camera);
    EXPECT_EQ(muiMovingReports, 1u);
    for (float angle : {0.5f, 1.5f, -2.5f}) {
        BXVector3 front;
        front.Rotate(BXVector3(0, 0, 1), BXVector3(0, 1, 0), angle);
        PlaceHero(BXVector3(0, 0, 0), front);
        Update(camera);
        const BXMatrix3 hero = AxesOf(mHero);
        for (int row = 0; row < 3; ++row)
            ExpectNear(camera->GetReferenceFrame().GetRow(row), hero.GetRow(row));
        // The view looks along the reference frame turned by the yaw.
        BXVector3 expected;
        expected.Rotate(hero.GetAt(), hero.GetUp(), camera->GetYaw());
        BXVector3 at = camera->GetCameraFrame().GetAt();
        at.y = 0.0f;
        at.Normalize();
        ExpectNear(at, expected, 1e-3f);
        ExpectAxes(mMovingReport.mafAxes, camera->GetCameraFrame(), 0.0f);
        EXPECT_EQ(mMovingReport.mfYaw, camera->GetYaw());
        EXPECT_EQ(mMovingReport.mfPitch, camera->GetPitch());
    }
    EXPECT_EQ(muiMovingReports, 4u);
}

// The perch module's logic-step and input messages are answered and
// ignored; while being replaced the camera does not move at all.
TEST_F(PerchCameraTest, MovingPerchIgnoresPerchMessagesAndHoldsWhileReplaced)
{
    CameraMovingPerch* camera = MakeCamera<CameraMovingPerch>("CameraMovingPerch");
    Update(camera, 3);
    uint8_t off = 0;
    EXPECT_EQ(Send(mObject, CameraMovingPerch::kMsgInputAllowed, &off), 1u);
    EXPECT_EQ(Send(mObject, CameraMovingPerch::kMsgLogicStep, nullptr), 1u);
    const uint32_t reports = muiMovingReports;
    const BXVector3 pos = PosOf(mObject);
    const BXMatrix3 axes = AxesOf(mObject);
    PlaceHero(BXVector3(5, 0, 5), BXVector3(1, 0, 0));
    for (int frame = 0; frame < 5; ++frame)
        camera->UpdateActiveOut(kDt);
    ExpectNear(PosOf(mObject), pos, 0.0f);
    for (int row = 0; row < 3; ++row)
        ExpectNear(AxesOf(mObject).GetRow(row), axes.GetRow(row), 0.0f);
    EXPECT_EQ(muiMovingReports, reports);
    CameraTransitions_e kind = CAMERA_TRANSITION_NEGOTIATE;
    camera->NegociateTransitionType(kind);
    EXPECT_EQ(kind, CAMERA_TRANSITION_ORBIT);
}

} // namespace

} // namespace CameraVerticalPerchTest_cpp
