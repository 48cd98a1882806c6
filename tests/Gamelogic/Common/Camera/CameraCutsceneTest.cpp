// The cutscene cameras: the end-of-cutscene camera that takes the rig's
// camera bone once, and the orbit camera of cutscenes the player may look
// around in.
#include <gtest/gtest.h>

#include <cmath>

#include "BoneCameraRig.h"
#include "Engine/GameLogic/GLPostedMessage.h"
#include "Gamelogic/Common/Camera/CameraCutsceneWithControl.h"
#include "Gamelogic/Common/Camera/CameraEndCutscene.h"
#include "Gamelogic/Common/Camera/RegisterCamData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraCutsceneTest_cpp {

namespace {

// Two fixtures build on BoneCameraRig, one for each cutscene camera. The end-camera tests create
// any rig first, build the camera with Make, then send it activation, update and deactivation
// messages and read back its placement. The control-camera tests set the yaw arguments, build a
// probe subclass and check its clamp, its answer to a pan request and its reference frame. The
// hero's message hook reaches the running end-camera test through the static sEnd, which SetUp
// sets and TearDown clears.
class CameraEndCutsceneTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        F(BaseCameraController::kArgBlendTime, 1.5f);
        // The capture copies the hero's current handler before the assignment replaces it. The new
        // handler passes each message on to that copy, so the hero still answers as the base rig
        // set it up.
        Logic(mHero)->mOnMessage = [previous = Logic(mHero)->mOnMessage](TestLogic& logic, uint32_t id,
                                                                         void* data) -> uint32_t {
            if (id == CameraEndCutscene::kMsgHeroCameraActive && data != nullptr)
                sEnd->mhToldCamera = *static_cast<const GameObjHandle*>(data);
            return previous(logic, id, data);
        };
        sEnd = this;
    }

    void TearDown() override
    {
        sEnd = nullptr;
        BoneCameraRig::TearDown();
    }

    // Activate and UpdateCamera send to mCamera, so this has to run before either. The pose at (5,
    // 5, 5) facing +X differs from every pose the tests expect, so a camera that activation failed
    // to move would show up.
    CameraEndCutscene* Make()
    {
        auto* camera = Build<CameraEndCutscene>("CameraEndCutscene");
        mCamera = mObject;
        Place(mCamera, BXVector3(5, 5, 5), BXVector3(1, 0, 0));
        return camera;
    }

    void Activate() { Send(mCamera, CameraMsg::kActivate, &mRecord); }
    void UpdateCamera(float dt = kDt) { Send(mCamera, CameraMsg::kUpdateActive, &dt); }

    static inline CameraEndCutsceneTest* sEnd = nullptr;
    GOGameObj* mCamera = nullptr;
    GameObjHandle mhToldCamera = kNoGameObjHandle;
};

TEST_F(CameraEndCutsceneTest, WithoutARigTheCameraStandsAtTheOriginLookingAlongZ)
{
    auto* camera = Make();
    EXPECT_EQ(camera->GetRig(), kNoGameObjHandle);
    // SetUp passes a blend time of 1.5, yet zero is expected both here and after activation: this
    // camera doesn't take the argument over.
    EXPECT_FLOAT_EQ(camera->GetBlendTime(), 0.0f);
    Activate();
    ExpectNear(PosOf(mCamera), BXVector3(0, 0, 0));
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(0, 0, 1));
    ExpectNear(AxesOf(mCamera).GetUp(), BXVector3(0, 1, 0));
    EXPECT_EQ(camera->GetAnchor(), mHero->GetHandle());
    EXPECT_FLOAT_EQ(camera->GetBlendTime(), 0.0f);
}

// The frame taken at activation stays whatever the rig does afterwards;
// the hero is told which camera took over.
TEST_F(CameraEndCutsceneTest, KeepsTheFrameOfTheCameraBoneAtActivation)
{
    GOGameObj* rig = CutsceneRig();
    MoveBone(rig, kRigCameraBone, BXVector3(1, 2, 3), BXVector3(-1, 0, 0));
    auto* camera = Make();
    EXPECT_EQ(camera->GetRig(), rig->GetHandle());
    Activate();
    EXPECT_EQ(mhToldCamera, mCamera->GetHandle());
    // Moves the bone only after activation. A camera that read the bone on each update would jump
    // to (7, 7, 7) and turn to +Z.
    MoveBone(rig, kRigCameraBone, BXVector3(7, 7, 7), BXVector3(0, 0, 1));
    for (int i = 0; i < 3; ++i) {
        UpdateCamera();
        ExpectNear(PosOf(mCamera), BXVector3(1, 2, 3));
        ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(-1, 0, 0));
    }
    BXVector3 poi;
    camera->GetPointOfInterestPos(poi);
    ExpectNear(poi, BXVector3(0, 1, 0));
}

// The bone index comes from the rig found by name, the frame from the rig
// given; leaving the active state restores the rig found by name.
TEST_F(CameraEndCutsceneTest, RigGivenByMessageLastsUntilExit)
{
    GOGameObj* named = CutsceneRig();
    GOGameObj* given = Model(0);
    // The two bones stand apart so that the final position tells which rig supplied the frame: (1,
    // 0, 0) for the named one, (0, 3, 0) for the given one.
    MoveBone(named, kRigCameraBone, BXVector3(1, 0, 0), BXVector3(0, 0, 1));
    MoveBone(given, kRigCameraBone, BXVector3(0, 3, 0), BXVector3(1, 0, 0));
    auto* camera = Make();
    GameObjHandle handle = given->GetHandle();
    EXPECT_EQ(Send(mCamera, CameraEndCutscene::kMsgSetRig, &handle), 1u);
    EXPECT_EQ(camera->GetRig(), handle);
    Activate();
    ExpectNear(PosOf(mCamera), BXVector3(0, 3, 0));
    ExpectNear(AxesOf(mCamera).GetAt(), BXVector3(1, 0, 0));
    Send(mCamera, CameraMsg::kDeactivate, nullptr);
    EXPECT_EQ(camera->GetRig(), named->GetHandle());
}

TEST_F(CameraEndCutsceneTest, UnregisterPostsTheReleaseFromEverySlot)
{
    Make();
    EXPECT_EQ(Send(mCamera, CameraEndCutscene::kMsgUnregister, nullptr), 1u);
    // The request is still queued at this point, since no step here processes posted messages, so
    // the test can inspect its target and payload.
    const std::vector<GLPostedMessage*> posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0]->mhTarget, mManagerStandIn->GetHandle());
    EXPECT_EQ(posted[0]->muiId, CameraMsg::kUnregister);
    // Asserted rather than expected, because the cast below reads a whole RegisterCamData from the
    // payload.
    ASSERT_EQ(posted[0]->muiLength, sizeof(RegisterCamData));
    const RegisterCamData request = *static_cast<const RegisterCamData*>(posted[0]->mpPayload);
    EXPECT_EQ(request.muiPriority, 14u);
    EXPECT_EQ(request.muiLayer, 3u);
    EXPECT_EQ(request.mhCamera, mCamera->GetHandle());
    EXPECT_EQ(request.muiTransition, CAMERA_TRANSITION_NEGOTIATE);
}

TEST_F(CameraEndCutsceneTest, BlendsAreNotPushedOutOfObstacles)
{
    auto* camera = Make();
    Activate();
    // Sets up an early ray hit that would shorten the blend if the camera tested for obstacles.
    // The position must stay at (0, 0, 10) without a single ray being cast.
    mfRayHitFraction = 0.1f;
    BXVector3 pos(0, 0, 10);
    EXPECT_FALSE(camera->HandleTransitionPhysicCollision(kDt, BXVector3(), pos));
    ExpectNear(pos, BXVector3(0, 0, 10));
    EXPECT_EQ(muiRayQueries, 0u);
}

// --- Cutscene with control -----------------------------------------------------

// The camera with its angles reachable by the test.
class CutsceneProbe : public CameraCutsceneWithControl {
public:
    using CameraCutsceneWithControl::CameraCutsceneWithControl;
    // Writes the inherited fields directly. The speed is set along with the yaw so that a test can
    // see whether clamping stops the motion.
    void SetYaw(float yaw, float speed)
    {
        mfYaw = yaw;
        mfYawSpeed = speed;
    }
};

class CameraCutsceneWithControlTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        TestLogicClasses::Add("CutsceneProbe", &GLInstanciate<CutsceneProbe>);
    }

    // The limits are given in degrees, while the camera's yaw is in radians. They must be set
    // before MakeCamera, and their different sizes would expose swapped or mirrored limits.
    CutsceneProbe* Make(bool clamp)
    {
        U(Camera3rd::kArgYawClamp, clamp ? 1 : 0);
        F(Camera3rd::kArgLowerYaw, -30.0f);
        F(Camera3rd::kArgUpperYaw, 45.0f);
        return MakeCamera<CutsceneProbe>("CutsceneProbe");
    }
};

TEST_F(CameraCutsceneWithControlTest, YawClampBetweenAbsoluteLimits)
{
    struct Case {
        bool clamp;
        float yaw;
        float expected;
        bool clamped;
    };
    const float deg = skfDegToRad;
    // A yaw exactly on a limit doesn't count as clamped and keeps its speed of 0.7, while 50
    // degrees is cut to 45 and its speed drops to 0. Without clamping, 4.0 becomes about -2.283,
    // and the result is still false because wrapping isn't clamping.
    const Case cases[] = {
        {true, 45.0f * deg, 45.0f * deg, false},
        {true, -30.0f * deg, -30.0f * deg, false},
        {true, 50.0f * deg, 45.0f * deg, true},
        {true, -31.0f * deg, -30.0f * deg, true},
        {true, 10.0f * deg, 10.0f * deg, false},
        // Without the flag the yaw wraps once.
        {false, 4.0f, 4.0f - skfTwoPi, false},
        {false, -4.0f, -4.0f + skfTwoPi, false},
    };
    for (const Case& c : cases) {
        CutsceneProbe* camera = Make(c.clamp);
        camera->SetYaw(c.yaw, 0.7f);
        EXPECT_EQ(camera->ClampAngleX(), c.clamped) << c.yaw;
        EXPECT_NEAR(camera->GetYaw(), c.expected, kEps) << c.yaw;
        EXPECT_FLOAT_EQ(camera->GetYawSpeed(), c.clamped ? 0.0f : 0.7f) << c.yaw;
    }
}

TEST_F(CameraCutsceneWithControlTest, PanRequestIsAnsweredAndIgnored)
{
    CutsceneProbe* camera = Make(false);
    // One update runs before the yaw is read, so that the later comparison shows only what the pan
    // request changed.
    Update(camera);
    const float yaw = camera->GetYaw();
    CameraPanToPointData pan{};
    pan.mPoint = BXVector3(10, 0, 0);
    pan.mfPanSpeed = 0.0f;
    pan.mhRequester = Requester();
    EXPECT_EQ(Send(mObject, Camera3rd::kMsgCameraPanToPoint, &pan), 1u);
    EXPECT_FALSE(camera->IsPanActive());
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetYaw(), yaw);
    // Neither count can be negative, so a zero sum means the requester heard of no arrival and no
    // interruption.
    EXPECT_EQ(mNotices.miArrived + mNotices.miInterrupted, 0);
}

// Yaw and pitch are measured in the anchor's own frame, tilt included.
TEST_F(CameraCutsceneWithControlTest, ReferenceFrameIsTheAnchorsFrame)
{
    CutsceneProbe* camera = Make(false);
    // Up and front are unit vectors at right angles (0.64 + 0.36 = 1, -0.48 + 0.48 = 0), tilted
    // about 37 degrees around X. A frame kept upright would have (0, 1, 0) as its up and fail.
    const BXVector3 up(0, 0.8f, 0.6f);
    const BXVector3 front(0, -0.6f, 0.8f);
    const BXVector3 pos(1, 2, 3);
    GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &front, &pos);
    Update(camera);
    ExpectNear(camera->GetReferenceFrame().GetUp(), up);
    ExpectNear(camera->GetReferenceFrame().GetAt(), front);
}

} // namespace

} // namespace CameraCutsceneTest_cpp
