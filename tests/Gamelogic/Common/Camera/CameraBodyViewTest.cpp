// The cameras at or near a body: first person at the hero's view bone, the
// shoulder camera behind the hero's heading, and the subjective view at an
// eye bone of another object.
#include <gtest/gtest.h>

#include <cmath>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/Camera1st.h"
#include "Gamelogic/Common/Camera/CameraShoulder.h"
#include "Gamelogic/Common/Camera/CameraSubjectiveView.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraBodyViewTest_cpp {

namespace {

constexpr uint32_t kViewBone = 6;

// --- First person ------------------------------------------------------------

class Camera1stTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        F(BaseCameraController::kArgBlendTime, 1.0f);
        F(BaseCameraController::kArgFov, 50.0f);
        PlayerData::smPlayerInfo.mauiBoneIndices[Camera1st::kViewBoneEntry] = kViewBone;
        MoveBone(mHero, kViewBone, BXVector3(1, 1.7f, 0), BXVector3(0, 0, -1));
    }

    Camera1st* Make()
    {
        auto* camera = Build<Camera1st>("Camera1st");
        mCamera = mObject;
        return camera;
    }

    GOGameObj* mCamera = nullptr;
};

TEST_F(Camera1stTest, SitsAtTheHerosViewBone)
{
    auto* camera = Make();
    float dt = kDt;
    Send(mCamera, CameraMsg::kUpdateActive, &dt);
    ExpectNear(PosOf(mCamera), BXVector3(1, 1.7f, 0));
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, -1));
    BXVector3 poi;
    camera->GetPointOfInterestPos(poi);
    ExpectNear(poi, BXVector3(1, 1.7f, 0.25f));
}

// No activation steps: no slot query, no lens request, no switching of
// its object.
TEST_F(Camera1stTest, ActivationSendsNoLensRequests)
{
    Make();
    const unsigned requests = mGameObjMgr->GetActivationRequestCount();
    Send(mCamera, CameraMsg::kActivate, &mRecord);
    Send(mCamera, CameraMsg::kDeactivate, nullptr);
    EXPECT_EQ(Received("Manager", CameraMsg::kGetCameraSlot), 0u);
    EXPECT_EQ(Received("Manager", CameraMsg::kPropertySet), 0u);
    EXPECT_EQ(mGameObjMgr->GetActivationRequestCount(), requests);
}

// The blend begins from the view at its start even when the outgoing
// camera moves on and the source is rewritten.
TEST_F(Camera1stTest, BlendStartsFromTheFrozenSource)
{
    auto* camera = Make();
    Place(mCamera, BXVector3(0, 0, 4), BXVector3(0, 0, 1));
    const BXVector3 start(0, 0, -4);
    CamTransition transition = Transition(start, BXVector3(0, 0, 1), CAMERA_TRANSITION_LINEAR);
    camera->EnterTransition(&transition);
    const float dt = 0.5f;
    for (int frame = 1; frame <= 2; ++frame) {
        transition.mSourcePos = BXVector3(10.0f * frame, 0, 0);
        transition.mSourceFront = BXVector3(1, 0, 0);
        const bool going = camera->UpdateTransition(dt, &transition);
        const float u = dt * frame;
        ExpectNear(transition.mSourcePos, start);
        ExpectNear(transition.mOutputPos, start + (BXVector3(0, 0, 4) - start) * (u * u * u));
        ExpectNear(transition.mOutputFront, BXVector3(0, 0, 1));
        EXPECT_EQ(going, frame == 1);
    }
}

TEST_F(Camera1stTest, PrefersTheOrbitBlend)
{
    auto* camera = Make();
    CamTransition transition = Transition(BXVector3(0, 2, -4), BXVector3(0, 0, 1), CAMERA_TRANSITION_NEGOTIATE);
    camera->EnterTransition(&transition);
    EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_ORBIT);
}

// --- Shoulder ------------------------------------------------------------------

class CameraShoulderTest : public BoneCameraRig {};

// Placement ignores the stick: the camera stays behind the hero's heading,
// pitched by the rest pitch, at the orbit distance and height.
TEST_F(CameraShoulderTest, StaysBehindTheHeadingWhateverTheStick)
{
    PlaceHero(BXVector3(2, 0, 3), BXVector3(1, 0, 0));
    auto* camera = MakeCamera<CameraShoulder>("CameraShoulder");
    Update(camera);
    const BXVector3 pos = PosOf(mObject);
    const BXMatrix3 axes = AxesOf(mObject);
    Stick(1.0f, 1.0f);
    Update(camera, 10);
    EXPECT_NE(camera->GetYaw(), 0.0f);
    ExpectNear(PosOf(mObject), pos);
    ExpectNear(AxesOf(mObject).GetAt(), axes.GetAt());

    const BXVector3 front = axes.GetAt();
    EXPECT_NEAR(front.z, 0.0f, kEps);
    EXPECT_GT(front.x, 0.0f);
    EXPECT_NEAR(std::fabs(front.y), std::sin(15.0f * skfDegToRad), kEps);
    const BXVector3 fromHero = pos - BXVector3(2, 0, 3);
    EXPECT_GT(camera->GetDistance().mfCurrent, 0.0f);
    EXPECT_NEAR(fromHero * front, -camera->GetDistance().mfCurrent, 1e-4f);
    EXPECT_NEAR(fromHero * axes.GetUp(), 1.0f, 1e-4f);
}

// --- Subjective view -------------------------------------------------------------

constexpr uint32_t kViewedName = 0x71E3ED;
constexpr uint32_t kEyeName = 0xE7E;
constexpr uint32_t kEyeBone = 3;

class SubjectiveProbe : public CameraSubjectiveView {
public:
    using CameraSubjectiveView::CameraSubjectiveView;
    void SetAngles(float yaw, float pitch)
    {
        mfYaw = yaw;
        mfPitch = pitch;
    }
};

class CameraSubjectiveViewTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        TestLogicClasses::Add("SubjectiveProbe", &GLInstanciate<SubjectiveProbe>);
        sView = this;
        mViewed = Traced("Viewed", GAMEOBJ_3DOBJ, kViewedName);
        Logic(mViewed)->mOnMessage = [](TestLogic&, uint32_t id, void* data) -> uint32_t {
            if (id == CameraSubjectiveView::kMsgViewAngles && data != nullptr)
                sView->mAngles = *static_cast<const CameraSubjectiveView::ViewAnglesData*>(data);
            return 1;
        };
        Bone(mViewed, kEyeName, kEyeBone);
        MoveBone(mViewed, kEyeBone, BXVector3(0, 1.5f, 2), BXVector3(0, 0, 1));
        U(CameraSubjectiveView::kArgViewedObjectName, kViewedName);
        U(CameraSubjectiveView::kArgEyeBoneName, kEyeName);
        F(Camera3rd::kArgPoiOffset + 4, 0.5f);
        Limits(40.0f, 20.0f);
    }

    void TearDown() override
    {
        sView = nullptr;
        BoneCameraRig::TearDown();
    }

    // Symmetric limits, in degrees.
    void Limits(float yaw, float pitch)
    {
        F(Camera3rd::kArgLowerYaw, -yaw);
        F(Camera3rd::kArgUpperYaw, yaw);
        F(Camera3rd::kArgUpperPitch, -pitch);
        F(Camera3rd::kArgLowerPitch, pitch);
    }

    static inline CameraSubjectiveViewTest* sView = nullptr;
    GOGameObj* mViewed = nullptr;
    CameraSubjectiveView::ViewAnglesData mAngles{-1.0f, -1.0f};
};

// Angles outside the ellipse through the four limits are pulled back onto
// it; inside, or both nearly zero, they stay.
TEST_F(CameraSubjectiveViewTest, OvalClampPullsAnglesOntoTheEllipse)
{
    struct Case {
        float yaw;
        float pitch;
        float expectedYaw;
        float expectedPitch;
    };
    const float k = 1.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {40, 20, 40 * k, 20 * k},
        {-40, -20, -40 * k, -20 * k},
        {40, -20, 40 * k, -20 * k},
        {40, 0, 40, 0},
        {60, 0, 40, 0},
        {0, -30, 0, -20},
        {20, 10, 20, 10},
    };
    auto* camera = MakeCamera<SubjectiveProbe>("SubjectiveProbe");
    for (const Case& c : cases) {
        camera->SetAngles(c.yaw * skfDegToRad, c.pitch * skfDegToRad);
        camera->ClampAnglesOval();
        EXPECT_NEAR(camera->GetYaw(), c.expectedYaw * skfDegToRad, kEps) << c.yaw << " " << c.pitch;
        EXPECT_NEAR(camera->GetPitch(), c.expectedPitch * skfDegToRad, kEps) << c.yaw << " " << c.pitch;
    }
}

// A side without room holds its angle at 0; nearly zero angles are left
// alone and nothing turns into NaN.
TEST_F(CameraSubjectiveViewTest, OvalClampWithZeroLimits)
{
    Limits(0.0f, 0.0f);
    auto* camera = MakeCamera<SubjectiveProbe>("SubjectiveProbe");
    camera->SetAngles(0.0005f, -0.0005f);
    camera->ClampAnglesOval();
    EXPECT_FLOAT_EQ(camera->GetYaw(), 0.0005f);
    EXPECT_FLOAT_EQ(camera->GetPitch(), -0.0005f);
    camera->SetAngles(0.2f, 0.0f);
    camera->ClampAnglesOval();
    EXPECT_FLOAT_EQ(camera->GetYaw(), 0.0f);
    EXPECT_FLOAT_EQ(camera->GetPitch(), 0.0f);
}

// Told when the view starts, where it looks every frame, and when it ends;
// the view sits at the eye plus the point-of-interest offset.
TEST_F(CameraSubjectiveViewTest, TellsTheViewedObjectAndSitsAtItsEye)
{
    auto* camera = MakeCamera<SubjectiveProbe>("SubjectiveProbe");
    EXPECT_EQ(camera->GetViewedObject(), mViewed->GetHandle());
    EXPECT_EQ(Received("Viewed", CameraSubjectiveView::kMsgViewStarted), 1u);
    Stick(0.5f, 0.0f);
    Update(camera, 3);
    EXPECT_EQ(Received("Viewed", CameraSubjectiveView::kMsgViewAngles), 3u);
    EXPECT_NE(camera->GetYaw(), 0.0f);
    EXPECT_FLOAT_EQ(mAngles.mfYaw, camera->GetYaw());
    EXPECT_FLOAT_EQ(mAngles.mfPitch, camera->GetPitch());
    ExpectNear(PosOf(mObject), BXVector3(0, 2.0f, 2));
    EXPECT_EQ(Received("Viewed", CameraSubjectiveView::kMsgViewEnded), 0u);
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    EXPECT_EQ(Received("Viewed", CameraSubjectiveView::kMsgViewEnded), 1u);
}

TEST_F(CameraSubjectiveViewTest, MissingViewedObjectLeavesTheViewAtTheOffset)
{
    U(CameraSubjectiveView::kArgViewedObjectName, 0xDEAD);
    auto* camera = MakeCamera<SubjectiveProbe>("SubjectiveProbe");
    EXPECT_EQ(camera->GetViewedObject(), kNoGameObjHandle);
    Update(camera);
    ExpectNear(PosOf(mObject), BXVector3(0, 0.5f, 0));
}

// The reference stays upright, facing the anchor's heading, even when the
// anchor leans.
TEST_F(CameraSubjectiveViewTest, ReferenceFrameStaysUpright)
{
    auto* camera = MakeCamera<SubjectiveProbe>("SubjectiveProbe");
    const BXVector3 up(0.6f, 0.8f, 0);
    const BXVector3 front(0, 0, 1);
    const BXVector3 pos;
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &front, &pos);
    Update(camera);
    ExpectNear(camera->GetReferenceFrame().GetUp(), BXVector3(0, 1, 0));
    ExpectNear(camera->GetReferenceFrame().GetAt(), BXVector3(0, 0, 1));
}

} // namespace

} // namespace CameraBodyViewTest_cpp
