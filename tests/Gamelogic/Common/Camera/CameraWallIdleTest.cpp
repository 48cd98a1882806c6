#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraWallIdle.h"
#include "Gamelogic/Common/Manager/GameManager.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "WallCameraRig.h"

namespace CameraWallIdleTest_cpp {

namespace {

constexpr float kDeg = skfDegToRad;
const BXVector3 kWallPos(0, 5, -0.3f);

bool Finite(const BXMatrix4& m)
{
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 4; ++col)
            if (!std::isfinite(m.m[row][col]))
                return false;
    return true;
}

void ExpectNear(const BXVector3& a, const BXVector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class CameraWallIdleTest : public WallCameraRig {
protected:
    void SetUp() override
    {
        WallCameraRig::SetUp();
        TestLogicClasses::Add("CameraWallIdle", &GLInstanciateCameraWallIdle);
        // The view on screen before the wall camera: behind and above the
        // hero, looking a little down and to the side.
        PlaceLens(BXVector3(0.5f, 6.0f, -3.0f), BXVector3(0.3f, -0.2f, 1.0f));
    }

    // The camera built, prepared by the wall-idle module stand-in (wall
    // frame upright, facing the wall) and activated when asked.
    CameraWallIdle* Make(bool limits, uint8_t startAtWallView, bool activate = true)
    {
        CameraWallIdle* camera = Build<CameraWallIdle>("CameraWallIdle");
        PrepareWallIdle(mObject, Record(BXMatrix3::sIdentity, mWallPos), limits, startAtWallView);
        if (activate)
            Activate();
        return camera;
    }

    void Activate() { Send(mObject, CameraMsg::kActivate, &mRecord); }

    void Run(CameraWallIdle* camera, int frames = 1)
    {
        for (int i = 0; i < frames; ++i)
            camera->UpdateActive(kDt);
    }

    void StartCentred() { Send(mObject, CameraWallIdle::kMsgStartCentred, nullptr); }

    BXVector3 mWallPos = kWallPos;
};

// Left alone, the camera keeps showing exactly the view that was on screen;
// it reports that view with a blend ratio of 0 every frame.
TEST_F(CameraWallIdleTest, NoInputKeepsTheEntryView)
{
    BXVector3 lensPos, lensFront;
    GLAPIGameObj::GetPos(mLens->GetHandle(), nullptr, nullptr, nullptr, &lensFront, &lensPos);
    CameraWallIdle* camera = Make(true, 0);
    for (int frame = 1; frame <= 30; ++frame) {
        Run(camera);
        BXVector3 front;
        GLAPIGameObj::GetPos(mObject->GetHandle(), nullptr, nullptr, nullptr, &front, nullptr);
        ExpectNear(PosOf(mObject->GetHandle()), lensPos, 1e-5f, "position");
        ExpectNear(front, lensFront, 1e-5f, "forward");
        EXPECT_EQ(muiViewReports, static_cast<uint32_t>(frame));
        EXPECT_FLOAT_EQ(mLastReport.mfBlendRatio, 0.0f);
        ExpectNear(mLastReport.mView.GetTranslation(), lensPos, 1e-5f, "reported position");
    }
    EXPECT_FLOAT_EQ(camera->GetBlendTimer(), 0.0f);
}

// Asked to start at the wall view, the first frame is already the full wall
// view: above the hero's wall position, half a unit back from the wall,
// looking along the wall frame's forward axis.
TEST_F(CameraWallIdleTest, StartAtWallViewIsTheFullViewAtOnce)
{
    CameraWallIdle* camera = Make(true, 1);
    Run(camera);
    EXPECT_FLOAT_EQ(mLastReport.mfBlendRatio, 1.0f);
    BXVector3 u(CameraWallIdle::kWallViewRight, CameraWallIdle::kWallViewUp, CameraWallIdle::kWallViewForward);
    u.Normalize();
    const BXVector3 expected = kWallPos + BXVector3(0, 0, -0.5f) + u * CameraWallIdle::kLocalOffsetLength;
    ExpectNear(PosOf(mObject->GetHandle()), expected, 1e-5f, "position");
    ExpectNear(mLastReport.mView.GetRow(2), BXVector3(0, 0, 1), 1e-5f, "forward");
    EXPECT_FLOAT_EQ(camera->GetLook().x, 0.0f);
    EXPECT_FLOAT_EQ(camera->GetLook().y, 0.0f);
}

TEST_F(CameraWallIdleTest, LookSpeedSlowsNearTheEndsOfItsRange)
{
    struct Case {
        const char* name;
        float value;
        float input;
        float edge;
    };
    // A range of 0 to 1: the slow zones are 0 to 0.12 and 0.88 to 1.
    const Case cases[] = {
        {"at the minimum, toward it", 0.0f, -1.0f, 0.0f},
        {"at the maximum, toward it", 1.0f, 1.0f, 0.0f},
        {"in the lower zone, toward the minimum", 0.06f, -1.0f, 0.5f},
        {"in the lower zone, away from it", 0.06f, 1.0f, 1.0f},
        {"in the upper zone, toward the maximum", 0.94f, 1.0f, 0.5f},
        {"in the upper zone, away from it", 0.94f, -1.0f, 1.0f},
        {"mid-range", 0.5f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        float edge = -1.0f;
        const float speed = CameraWallIdle::GetLookSpeed(c.value, c.input, 0.0f, 1.0f, &edge);
        EXPECT_NEAR(edge, c.edge, 1e-5f) << c.name;
        EXPECT_NEAR(speed, (11.25f + c.edge * 108.75f) * kDeg, 1e-5f) << c.name;
    }
    // An empty range has no slow zone.
    float edge = -1.0f;
    EXPECT_NEAR(CameraWallIdle::GetLookSpeed(0.0f, -1.0f, 0.0f, 0.0f, &edge), 120.0f * kDeg, 1e-5f);
    EXPECT_FLOAT_EQ(edge, 1.0f);
}

TEST_F(CameraWallIdleTest, ClampLookAngleKeepsTheLookInsideTheEllipse)
{
    CameraWallIdle* camera = Make(true, 0, false);
    struct Case {
        const char* name;
        BXVector2 look;
        BXVector2 clamped;
        float q;
    };
    const float h = 89.5f * kDeg;
    const Case cases[] = {
        {"centre", BXVector2(-h, 0.0f), BXVector2(-h, 0.0f), 0.0f},
        {"inside", BXVector2(-h, 40.0f * kDeg), BXVector2(-h, 40.0f * kDeg), 0.5f},
        {"past the pitch limit", BXVector2(-h, 90.0f * kDeg), BXVector2(-h, 80.0f * kDeg), 1.125f},
        {"past yaw 0", BXVector2(10.0f * kDeg, 0.0f), BXVector2(0.0f, 0.0f), 99.5f / 89.5f},
        {"past yaw -179", BXVector2(-185.0f * kDeg, 0.0f), BXVector2(-179.0f * kDeg, 0.0f), 95.5f / 89.5f},
    };
    for (const Case& c : cases) {
        BXVector2 look = c.look;
        EXPECT_NEAR(camera->ClampLookAngle(look), c.q, 1e-4f) << c.name;
        EXPECT_NEAR(look.x, c.clamped.x, 1e-5f) << c.name;
        EXPECT_NEAR(look.y, c.clamped.y, 1e-5f) << c.name;
    }
}

// Starting centred the first update reports the target reached; the stick
// then raises the pitch until 80 degrees, the vertical edge factor falling
// from 1 to 0 on the way.
TEST_F(CameraWallIdleTest, EdgeFactorsFallTowardTheLimit)
{
    CameraWallIdle* camera = Build<CameraWallIdle>("CameraWallIdle");
    PrepareWallIdle(mObject, Record(BXMatrix3::sIdentity, kWallPos), true, 0);
    StartCentred();
    Activate();
    EXPECT_NEAR(camera->GetLook().x, -90.0f * kDeg, 1e-6f);
    Run(camera);
    EXPECT_EQ(muiTargetsReached, 1u);
    EXPECT_FALSE(camera->IsMovingToTarget());

    Stick(0.0f, -1.0f);
    float previous = 1.0f;
    for (int frame = 0; frame < 120; ++frame) {
        Run(camera);
        // Just off the centre yaw the ellipse reaches a little past 80 degrees.
        EXPECT_LE(camera->GetLook().y, 80.1f * kDeg);
        EXPECT_LE(mLastReport.mfVerticalEdge, previous + 1e-6f) << frame;
        if (camera->GetLook().y < 55.0f * kDeg) {
            EXPECT_FLOAT_EQ(mLastReport.mfVerticalEdge, 1.0f) << frame;
        }
        previous = mLastReport.mfVerticalEdge;
    }
    EXPECT_LT(mLastReport.mfVerticalEdge, 0.05f);
    EXPECT_GT(camera->GetLook().y, 79.0f * kDeg);
    EXPECT_TRUE(Finite(mLastReport.mView));
}

// Looking along the wall from the centred view, the camera's right axis
// points away from the wall: the probe beside the hero's camera bone meets
// the wall the hero clings to, and a close wall stops the horizontal look.
TEST_F(CameraWallIdleTest, SideClearanceSlowsTheHorizontalLook)
{
    struct Case {
        const char* name;
        float heroZ;
        float stickX;
        float ratio;
    };
    const Case cases[] = {
        {"wall close on the probed side", -0.1f, -1.0f, 0.0f},
        {"wall at three quarters of the probe", -0.3f, -1.0f, 0.25f},
        {"wall out of reach", -1.0f, -1.0f, 1.0f},
        {"probe toward open space", -0.3f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        mWallPos = BXVector3(0, 5, c.heroZ);
        PlaceHeroFrame(mWallPos, BXVector3(0, 0, -1), BXVector3(0, 1, 0));
        CameraWallIdle* camera = Build<CameraWallIdle>("CameraWallIdle");
        PrepareWallIdle(mObject, Record(BXMatrix3::sIdentity, mWallPos), true, 0);
        StartCentred();
        Activate();
        Stick(0.0f, 0.0f);
        // Past the blend from the entry view: the camera looks along +X.
        Run(camera, 15);
        const float x = -std::fabs(c.stickX) * c.stickX;
        mRays.clear();
        EXPECT_NEAR(camera->GetHoriHeroWallDistRatio(x), c.ratio, 1e-4f) << c.name;
        ASSERT_EQ(mRays.size(), 1u) << c.name;
        EXPECT_EQ(mRays[0].environmentMask, CameraWallIdle::kSideRayEnvironmentMask) << c.name;
        EXPECT_EQ(mRays[0].objectMask, 0u) << c.name;
        EXPECT_FLOAT_EQ(mRays[0].radius, 0.0f) << c.name;

        const float yaw = camera->GetLook().x;
        Stick(c.stickX, 0.0f);
        Run(camera);
        const float speed = camera->GetLookSpeed(BXVector2(yaw, 0.0f), BXVector2(x, 0.0f), nullptr).x;
        EXPECT_NEAR(camera->GetLook().x - yaw, kDt * x * speed * c.ratio, 1e-5f) << c.name;
    }
}

// A tap of the reset input (0.25 s or less) turns to the centred view; a
// longer hold does nothing.
TEST_F(CameraWallIdleTest, ResetTapRecentresAndLongHoldDoesNot)
{
    for (const int heldFrames : {12, 3}) {
        CameraWallIdle* camera = Make(true, 0);
        const BXVector2 start = camera->GetLook();
        mInputs[CameraWallIdle::kInputCamReset] = 1.0f;
        Run(camera, heldFrames);
        mInputs[CameraWallIdle::kInputCamReset] = 0.0f;
        Run(camera);
        const bool tap = heldFrames * kDt <= CameraWallIdle::kResetTapTime;
        EXPECT_EQ(camera->IsMovingToTarget(), tap) << heldFrames;
        if (!tap) {
            EXPECT_FLOAT_EQ(camera->GetLookTarget().x, start.x);
            continue;
        }
        EXPECT_NEAR(camera->GetLookTarget().x, -90.0f * kDeg, 1e-6f);
        EXPECT_FLOAT_EQ(camera->GetLookTarget().y, 0.0f);
        const uint32_t reached = muiTargetsReached;
        Run(camera, 120);
        EXPECT_EQ(muiTargetsReached, reached + 1);
        EXPECT_NEAR(camera->GetLook().x, -90.0f * kDeg, 1e-2f);
        EXPECT_GT(camera->GetBlendTimer(), camera->GetWallBlendTime());
    }
}

// Look-at requests: a cancellable one is dropped once the stick passes a
// squared 0.3; any pending one waits while the squared stick is above 0.1.
// A point on the negative side of the wall's right axis sets the target
// without turning toward it.
TEST_F(CameraWallIdleTest, LookAtRequestsWaitForTheStickOrGiveWay)
{
    struct Case {
        const char* name;
        BXVector3 vector;
        uint8_t cancellable;
        float stick;
        bool pending;
        bool moving;
    };
    const Case cases[] = {
        {"cancellable, stick pushed far", BXVector3(1, 0, 0.2f), 1, 0.8f, false, false},
        {"cancellable, stick pushed a little", BXVector3(1, 0, 0.2f), 1, 0.65f, true, false},
        {"not cancellable, stick pushed far", BXVector3(1, 0, 0.2f), 0, 0.8f, true, false},
        {"stick nearly released", BXVector3(1, 0, 0.2f), 1, 0.5f, false, true},
        {"negative right side", BXVector3(-1, 0, 0.2f), 0, 0.0f, false, false},
        {"positive right side", BXVector3(1, 0.3f, 0.2f), 0, 0.0f, false, true},
    };
    for (const Case& c : cases) {
        CameraWallIdle* camera = Make(true, 0);
        Run(camera);
        struct {
            BXVector3 vector;
            uint8_t cancellable;
        } request{c.vector, c.cancellable};
        Send(mObject, CameraWallIdle::kMsgLookAt, &request);
        EXPECT_TRUE(camera->IsLookAtPending()) << c.name;
        Stick(c.stick, 0.0f);
        Run(camera);
        EXPECT_EQ(camera->IsLookAtPending(), c.pending) << c.name;
        EXPECT_EQ(camera->IsMovingToTarget(), c.moving) << c.name;
        Stick(0.0f, 0.0f);
        if (c.pending) {
            Run(camera);
            EXPECT_FALSE(camera->IsLookAtPending()) << c.name;
        }
        if (!c.pending && !c.moving && c.stick == 0.0f) {
            // The target is set, the look stays.
            EXPECT_GT(std::fabs(camera->GetLookTarget().x - camera->GetLook().x), 0.1f) << c.name;
        }
    }
}

// The immediate look-at sent before activation starts at the target.
TEST_F(CameraWallIdleTest, ImmediateLookAtStartsAtTheTarget)
{
    CameraWallIdle* camera = Make(true, 0, false);
    BXVector3 along(1, 0, 0);
    Send(mObject, CameraWallIdle::kMsgLookAtImmediate, &along);
    Activate();
    EXPECT_NEAR(camera->GetLook().x, -90.0f * kDeg, 1e-5f);
    EXPECT_NEAR(camera->GetLook().y, 0.0f, 1e-5f);
    EXPECT_FALSE(camera->IsMovingToTarget());
    EXPECT_FALSE(camera->IsLookAtPending());
    EXPECT_FLOAT_EQ(camera->GetLocalOffset().y, CameraWallIdle::kCentredUp);
}

// The X inversion option reaches the stick once (through the camera input)
// and the camera buttons once.
TEST_F(CameraWallIdleTest, XInversionInvertsStickAndButtonsOnce)
{
    struct Case {
        const char* name;
        bool inverted;
        float stick;
        uint32_t button;
        float sign;
    };
    const Case cases[] = {
        {"stick", false, 0.5f, 0, -1.0f},
        {"stick inverted", true, 0.5f, 0, 1.0f},
        {"left button", false, 0.0f, CameraWallIdle::kInputCamMoveLeft, 1.0f},
        {"left button inverted", true, 0.0f, CameraWallIdle::kInputCamMoveLeft, -1.0f},
        {"right button", false, 0.0f, CameraWallIdle::kInputCamMoveRight, -1.0f},
        {"right button inverted", true, 0.0f, CameraWallIdle::kInputCamMoveRight, 1.0f},
    };
    for (const Case& c : cases) {
        GameManager::smbCameraXAxisInverted = c.inverted;
        CameraWallIdle* camera = Build<CameraWallIdle>("CameraWallIdle");
        PrepareWallIdle(mObject, Record(BXMatrix3::sIdentity, kWallPos), true, 0);
        StartCentred();
        Activate();
        Stick(0.0f, 0.0f);
        Run(camera);
        const float yaw = camera->GetLook().x;
        Stick(c.stick, 0.0f);
        if (c.button != 0)
            mInputs[c.button] = 1.0f;
        Run(camera);
        if (c.button != 0)
            mInputs[c.button] = 0.0f;
        const float turned = camera->GetLook().x - yaw;
        EXPECT_GT(turned * c.sign, 0.0f) << c.name;
    }
    GameManager::smbCameraXAxisInverted = false;
}

// Before the hero sends the yaw limits they are 0 and 0: the look and the
// view stay finite under input.
TEST_F(CameraWallIdleTest, InputBeforeTheYawLimitsStaysFinite)
{
    CameraWallIdle* camera = Make(false, 0);
    EXPECT_FLOAT_EQ(camera->GetMinYawDeg(), 0.0f);
    Stick(0.7f, -0.4f);
    for (int frame = 0; frame < 30; ++frame) {
        Run(camera);
        ASSERT_TRUE(std::isfinite(camera->GetLook().x)) << frame;
        ASSERT_TRUE(std::isfinite(camera->GetLook().y)) << frame;
        ASSERT_TRUE(Finite(mLastReport.mView)) << frame;
        ASSERT_TRUE(std::isfinite(mLastReport.mfHorizontalEdge)) << frame;
    }
    EXPECT_TRUE(std::isfinite(PosOf(mObject->GetHandle()).x));
}

// Going out, the camera keeps its offset to the hero's camera bone and its
// orientation.
TEST_F(CameraWallIdleTest, GoingOutFollowsTheCameraBone)
{
    CameraWallIdle* camera = Make(true, 1);
    Run(camera);
    const BXVector3 pos = PosOf(mObject->GetHandle());
    const BXMatrix3 axes = AxesOf(mObject->GetHandle());
    const BXVector3 moved(1.0f, 2.0f, -0.5f);
    PlaceHeroFrame(kWallPos + moved, BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    Send(mObject, CameraMsg::kUpdateActiveOut, nullptr);
    ExpectNear(PosOf(mObject->GetHandle()), pos + moved, 1e-5f, "position");
    ExpectNear(AxesOf(mObject->GetHandle()).GetAt(), axes.GetAt(), 1e-6f, "forward");
    Send(mObject, CameraMsg::kDeactivate, nullptr);
    EXPECT_TRUE(GLAPIGameObj::IsActive(mObject->GetHandle(), nullptr));
}

TEST_F(CameraWallIdleTest, TransitionsAreImmediateAndUnregistrationResets)
{
    CameraWallIdle* camera = Make(true, 0);
    Run(camera);
    CamTransition transition{};
    transition.muiTransitionType = CAMERA_TRANSITION_LINEAR;
    Send(mObject, CameraMsg::kEnterTransition, &transition);
    EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_NEGOTIATE);
    EXPECT_EQ(Send(mObject, CameraMsg::kUpdateTransition, &transition), 0u);
    ExpectNear(transition.mOutputPos, PosOf(mObject->GetHandle()), 1e-6f, "output");

    float blend = 1.5f;
    Send(mObject, CameraWallIdle::kMsgSetBlendTime, &blend);
    EXPECT_FLOAT_EQ(camera->GetWallBlendTime(), 1.5f);
    blend = 0.0f;
    Send(mObject, CameraWallIdle::kMsgSetBlendTime, &blend);
    EXPECT_FLOAT_EQ(camera->GetWallBlendTime(), CameraWallIdle::kDefaultBlendTime);
    blend = 2.0f;
    Send(mObject, CameraWallIdle::kMsgSetBlendTime, &blend);
    Send(mObject, CameraMsg::kEvicted, nullptr);
    EXPECT_FLOAT_EQ(camera->GetWallBlendTime(), CameraWallIdle::kDefaultBlendTime);
}

// Other cameras ask for the reference frame: the hero's wall frame.
TEST_F(CameraWallIdleTest, AnswersTheWallFrame)
{
    Make(true, 0, false);
    BXMatrix3 turned;
    turned.FromUpAndWantedAt(BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    const BXMatrix4 record = Record(turned, kWallPos);
    Send(mObject, CameraWallIdle::kMsgWallRecord, const_cast<BXMatrix4*>(&record));
    BXMatrix3 answer;
    EXPECT_EQ(Send(mObject, CameraWallIdle::kMsgGetReferenceFrame, &answer), 1u);
    for (int row = 0; row < 3; ++row)
        ExpectNear(answer.GetRow(row), turned.GetRow(row), 0.0f, "row");
}

// Under the real camera manager: the hero clings to the wall while a
// scripted camera shows him; the wall-idle camera registered over it takes
// the view without a jump, and stays there until the stick moves.
TEST_F(CameraWallIdleTest, ManagerSwitchKeepsTheViewOnScreen)
{
    GOGameObj* manager = Manager();
    GOGameObj* before = Camera("Before", BXVector3(0.5f, 6.0f, -3.0f));
    BXMatrix3 axes;
    axes.FromAtAndWantedUp(BXVector3(0.3f, -0.2f, 1.0f), BXVector3(0, 1, 0));
    Rig(before)->mAxes = axes;
    Register(before, 2, 0, CAMERA_TRANSITION_CUT);
    for (int i = 0; i < 3; ++i)
        RunFrame(manager);
    const BXVector3 shown = HolderPos(mHolder);
    const BXVector3 shownFront = AxesOf(mHolder->GetHandle()).GetAt();

    CameraWallIdle* camera = Make(true, 0, false);
    GOGameObj* wall = mObject;
    Register(wall, 5, 0, CAMERA_TRANSITION_NEGOTIATE);
    for (int i = 0; i < 10; ++i) {
        RunFrame(manager);
        ExpectNear(HolderPos(mHolder), shown, 1e-4f, "holder position");
        ExpectNear(AxesOf(mHolder->GetHandle()).GetAt(), shownFront, 1e-4f, "holder forward");
    }
    EXPECT_EQ(TheManager(manager)->GetActiveCamera(), wall->GetHandle());
    EXPECT_GE(muiViewReports, 9u);
    EXPECT_FLOAT_EQ(camera->GetBlendTimer(), 0.0f);

    Stick(0.6f, 0.0f);
    for (int i = 0; i < 5; ++i)
        RunFrame(manager);
    EXPECT_GT((HolderPos(mHolder) - shown).Length(), 1e-3f);
}

} // namespace

} // namespace CameraWallIdleTest_cpp
