#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/ApplyPlayAndMove_MsgData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Common/Camera/CameraWallRun.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "WallCameraRig.h"

namespace CameraWallRunTest_cpp {

namespace {

constexpr float kDeg = skfDegToRad;
constexpr float kPoiDepth = 0.5f;
constexpr float kUpperYaw = 30.0f;
const BXVector3 kOnWall(0, 5, -0.3f);
const BXVector3 kOutOfWall(0, 0, -1);
const BXVector3 kUpTheWall(0, 1, 0);

void ExpectNear(const BXVector3& a, const BXVector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

void ExpectFrame(const BXMatrix3& a, const BXMatrix3& b, float tolerance, const char* what)
{
    for (int row = 0; row < 3; ++row)
        ExpectNear(a.GetRow(row), b.GetRow(row), tolerance, what);
}

class CameraWallRunTest : public WallCameraRig {
protected:
    void SetUp() override
    {
        WallCameraRig::SetUp();
        TestLogicClasses::Add("CameraWallRun", &GLInstanciateCameraWallRun);
        TestLogicClasses::Add("CameraWallRunDestroyer", &GLInstanciateCameraWallRunDestroyer);
        TestLogicClasses::Add("CameraLedgeRun", &GLInstanciateCameraLedgeRun);
        TestLogicClasses::Add("Camera3rd", &GLInstanciateCamera3rd);
        F(BaseCameraController::kArgBlendTime, 0.3f);
        // A linear blend curve.
        F(BaseCameraController::kArgCurveControl1, 1.0f / 3.0f);
        F(BaseCameraController::kArgCurveControl2, 2.0f / 3.0f);
        F(Camera3rd::kArgPoiOffset + 8, kPoiDepth);
        F(Camera3rd::kArgUpperYaw, kUpperYaw);
        mCrawlCamera = Plain(GAMEOBJ_3DOBJ, CameraWallRun::kWallCrawlCameraName);
        mOtherCamera = Plain(GAMEOBJ_3DOBJ, 0x0BEEF000);
    }

    // Built, told which camera was active before, activated.
    template <class T>
    T* MakeAfter(const char* className, GOGameObj* previous)
    {
        T* camera = Build<T>(className);
        ActiveCameraChangedData change{kNoGameObjHandle, previous->GetHandle(), mObject->GetHandle()};
        Send(mObject, CameraMsg::kSwitchPending, &change);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    void TopOut(uint8_t on) { Send(mObject, CameraWallRun::kMsgTopOut, &on); }

    // The step of the reference frame toward a target frame at gain 3.
    BXMatrix3 Toward(const BXMatrix3& from, const BXMatrix3& to, bool upExact) const
    {
        const float k = std::min(CameraWallRun::kFrameGain * mafDelta[DELTA_STEP], 1.0f);
        const BXVector3 u = from.GetUp() + (to.GetUp() - from.GetUp()) * k;
        const BXVector3 f = from.GetAt() + (to.GetAt() - from.GetAt()) * k;
        BXMatrix3 out;
        if (upExact)
            out.FromUpAndWantedAt(u, f);
        else
            out.FromAtAndWantedUp(f, u);
        return out;
    }

    static BXMatrix3 WallFrame()
    {
        BXMatrix3 m;
        m.FromAtAndWantedUp(kUpTheWall, kOutOfWall);
        return m;
    }

    static BXMatrix3 UprightFrame()
    {
        BXMatrix3 m;
        m.FromUpAndWantedAt(BXVector3(0, 1, 0), -kOutOfWall);
        return m;
    }

    GOGameObj* mCrawlCamera = nullptr;
    GOGameObj* mOtherCamera = nullptr;
};

// After the wall-crawl camera the reference frame starts on the wall; after
// any other camera it starts upright, looking into the wall, and turns to
// the wall frame by min(3 dt, 1) of the difference per update. The pitch
// starts at the rest pitch, looking up at the hero.
TEST_F(CameraWallRunTest, ActivationFrameDependsOnThePreviousCamera)
{
    BXMatrix3 onWall;
    onWall.FromUpAndWantedAt(kOutOfWall, BXVector3(0, 1, 0));
    const struct {
        const char* name;
        bool afterCrawl;
        BXMatrix3 start;
    } cases[] = {{"after the wall-crawl camera", true, onWall}, {"after another camera", false, UprightFrame()}};
    for (const auto& c : cases) {
        CameraWallRun* camera = MakeAfter<CameraWallRun>("CameraWallRun", c.afterCrawl ? mCrawlCamera : mOtherCamera);
        ExpectFrame(camera->GetReferenceFrame(), c.start, 1e-6f, c.name);
        EXPECT_NEAR(camera->GetPitch(), 15.0f * kDeg, 1e-6f) << c.name;
        BXMatrix3 expected = c.start;
        for (int frame = 0; frame < 3; ++frame) {
            expected = Toward(expected, WallFrame(), false);
            Update(camera);
            ExpectFrame(camera->GetReferenceFrame(), expected, 1e-5f, c.name);
        }
        if (!c.afterCrawl) {
            EXPECT_GT(camera->GetReferenceFrame().GetUp().y, 0.5f) << c.name;
        }
        Update(camera, 300);
        ExpectFrame(camera->GetReferenceFrame(), WallFrame(), 1e-3f, c.name);
    }
}

// A top-out with the wall still behind the hero keeps the wall frame; the
// first probe that misses switches to the upright frame, moves the point of
// interest 2 units further ahead, lifts the yaw limit and aims the
// automatic yaw along the reference forward. The probe stops once missed
// and runs again when the top-out is sent anew.
TEST_F(CameraWallRunTest, TopOutSwitchesFrameWhenTheWallIsGone)
{
    CameraWallRun* camera = MakeAfter<CameraWallRun>("CameraWallRun", mCrawlCamera);
    // Running on the wall the yaw stays within the limit around the
    // anchor's facing.
    Stick(1.0f, 0.0f);
    Update(camera, 10);
    EXPECT_NEAR(std::fabs(camera->GetYaw()), kUpperYaw * kDeg, 1e-4f);
    Stick(0.0f, 0.0f);
    EXPECT_EQ(RaysWithMask(CameraWallRun::kProbeEnvironmentMask), 0u);
    TopOut(1);
    Update(camera, 5);
    EXPECT_EQ(RaysWithMask(CameraWallRun::kProbeEnvironmentMask), 5u);
    const PSRayIntersectionIn probe = mRays.back().environmentMask == CameraWallRun::kProbeEnvironmentMask
                                          ? mRays.back()
                                          : mRays[mRays.size() - 2];
    ExpectNear(probe.rayVector, kOutOfWall * -CameraWallRun::kProbeLength, 1e-6f, "probe");
    EXPECT_EQ(probe.ignoredObject, mHero->GetHandle());
    EXPECT_EQ(probe.requester, mObject->GetHandle());
    EXPECT_FALSE(camera->IsWallLost());
    ExpectFrame(camera->GetReferenceFrame(), WallFrame(), 1e-5f, "wall still behind");
    ExpectNear(camera->GetTopOutFrame().GetUp(), BXVector3(), 0.0f, "no top-out frame");
    EXPECT_NEAR(camera->GetPoiOffsetParam().z, kPoiDepth, 1e-6f);

    // Over the top edge: the probe misses.
    PlaceHeroFrame(BXVector3(0, kWallTop + 1.0f, -0.3f), kOutOfWall, kUpTheWall);
    const size_t probes = RaysWithMask(CameraWallRun::kProbeEnvironmentMask);
    const BXMatrix3 before = camera->GetReferenceFrame();
    const float depth = camera->GetPoiOffsetParam().z;
    Update(camera);
    EXPECT_TRUE(camera->IsWallLost());
    EXPECT_EQ(RaysWithMask(CameraWallRun::kProbeEnvironmentMask), probes + 1);
    ExpectFrame(camera->GetTopOutFrame(), UprightFrame(), 1e-6f, "top-out frame");
    ExpectFrame(camera->GetReferenceFrame(), Toward(before, UprightFrame(), true), 1e-5f, "turning upright");
    const float dt0 = mafDelta[DELTA_STEP];
    EXPECT_NEAR(camera->GetPoiOffsetParam().z,
                MathUtil::DoProportionalInterpolation(dt0, depth, kPoiDepth + CameraWallRun::kTopOutDepth,
                                                      CameraWallRun::kDepthGain, -FLT_MAX, FLT_MAX),
                1e-6f);
    BXVector3 aim;
    camera->ComputeRefVectorForAutoRotationX(aim);
    ExpectNear(aim, camera->GetReferenceFrame().GetAt(), 0.0f, "automatic yaw");

    // The yaw limit is lifted.
    const float yaw = camera->GetYaw();
    Stick(1.0f, 0.0f);
    Update(camera, 10);
    EXPECT_GT(std::fabs(camera->GetYaw() - yaw), kUpperYaw * kDeg + 0.1f);
    Stick(0.0f, 0.0f);
    EXPECT_EQ(RaysWithMask(CameraWallRun::kProbeEnvironmentMask), probes + 1);

    Update(camera, 300);
    ExpectFrame(camera->GetReferenceFrame(), UprightFrame(), 1e-3f, "upright");
    EXPECT_NEAR(camera->GetPoiOffsetParam().z, kPoiDepth + CameraWallRun::kTopOutDepth, 1e-3f);

    // A new top-out re-arms the probe.
    TopOut(1);
    Update(camera);
    EXPECT_EQ(RaysWithMask(CameraWallRun::kProbeEnvironmentMask), probes + 2);
    TopOut(0);
    Update(camera);
    EXPECT_EQ(RaysWithMask(CameraWallRun::kProbeEnvironmentMask), probes + 2);
    EXPECT_NEAR(camera->GetTopOutFrame().GetUp().Length(), 0.0f, 0.0f);
}

// Being replaced, the first outgoing update does not move; later ones keep
// the offset to the incoming camera and the camera's own axes. The freeze
// flag holds the wall-run camera still; without an active camera named the
// camera holds still as well.
TEST_F(CameraWallRunTest, GoingOutRidesWithTheIncomingCamera)
{
    ManagerStandIn();
    GOGameObj* incoming = Plain(GAMEOBJ_3DOBJ, 0);
    const BXVector3 start(3, 4, -6);
    GLAPIGameObj::SetPos(incoming->GetHandle(), nullptr, nullptr, nullptr, &start);
    const struct {
        const char* className;
        bool freeze;
        bool activeNamed;
    } cases[] = {
        {"CameraWallRun", false, true},
        {"CameraWallRun", true, true},
        {"CameraWallRun", false, false},
        {"CameraWallRunDestroyer", false, true},
    };
    for (const auto& c : cases) {
        GLAPIGameObj::SetPos(incoming->GetHandle(), nullptr, nullptr, nullptr, &start);
        mhActiveCamera = c.activeNamed ? incoming->GetHandle() : kNoGameObjHandle;
        Camera3rd* camera = MakeAfter<Camera3rd>(c.className, mOtherCamera);
        Update(camera, 3);
        if (c.freeze) {
            const uint8_t on = 1;
            Send(mObject, CameraWallRun::kMsgFreezeOut, const_cast<uint8_t*>(&on));
        }
        const BXVector3 own = PosOf(mObject->GetHandle());
        const BXMatrix3 axes = AxesOf(mObject->GetHandle());
        Send(mObject, CameraMsg::kUpdateActiveOut, nullptr);
        ExpectNear(PosOf(mObject->GetHandle()), own, 0.0f, c.className);
        const BXVector3 moved(1, -2, 0.5f);
        const BXVector3 next = start + moved;
        GLAPIGameObj::SetPos(incoming->GetHandle(), nullptr, nullptr, nullptr, &next);
        for (int frame = 0; frame < 2; ++frame)
            Send(mObject, CameraMsg::kUpdateActiveOut, nullptr);
        const bool rides = !c.freeze && c.activeNamed;
        ExpectNear(PosOf(mObject->GetHandle()), rides ? own + moved : own, 1e-5f, c.className);
        ExpectFrame(AxesOf(mObject->GetHandle()), axes, 1e-6f, c.className);
    }
}

// A play-and-move moves the anchor at once; the view glides from where it
// was to the new orbit view along the blend curve in 0.8 s.
TEST_F(CameraWallRunTest, PlayAndMoveGlidesTheView)
{
    CameraWallRun* camera = MakeAfter<CameraWallRun>("CameraWallRun", mCrawlCamera);
    Update(camera, 5);
    const BXVector3 from = PosOf(mObject->GetHandle());
    const BXVector3 jump(0, 3, 0);
    ApplyPlayAndMove_MsgData move{WallFrame(), kOnWall + jump};
    PlaceHeroFrame(kOnWall + jump, kOutOfWall, kUpTheWall);
    Send(mObject, CameraMsg::kApplyPlayAndMove, &move);
    EXPECT_TRUE(camera->IsPlayAndMoveBlending());
    float timer = 0.0f;
    int frames = 0;
    while (camera->IsPlayAndMoveBlending() && frames < 60) {
        Update(camera);
        ++frames;
        timer += kDt;
        const float f = std::min(CameraWallRun::kPlayAndMoveRate * timer, 1.0f);
        // The orbit view has jumped with the anchor at once.
        EXPECT_NEAR(camera->GetCameraPos().y - from.y, jump.y, 0.05f) << frames;
        ExpectNear(PosOf(mObject->GetHandle()), from + (camera->GetCameraPos() - from) * f, 1e-4f, "glide");
    }
    EXPECT_EQ(frames, 24);
    EXPECT_FLOAT_EQ(camera->GetPlayAndMoveTimer(), 0.0f);
    ExpectNear(PosOf(mObject->GetHandle()), camera->GetCameraPos(), 1e-5f, "arrived");
}

// Blending in while the hero runs up the wall the view never sinks below
// the height it starts from; when the point ahead of the hero, lowered by
// the distance, lies below that height the floor does not apply.
TEST_F(CameraWallRunTest, TransitionKeepsAboveTheSourceUnlessTheTargetIsLow)
{
    // Running up the view starts below the hero, running down above him.
    const struct {
        const char* name;
        BXVector3 heroForward;
        float sourceHeight;
        bool low;
    } cases[] = {{"running up", kUpTheWall, 7.0f, false}, {"running down", -kUpTheWall, 9.0f, true}};
    for (const auto& c : cases) {
        const BXVector3 source(0, c.sourceHeight, -4);
        PlaceHeroFrame(kOnWall, kOutOfWall, c.heroForward);
        CameraWallRun* camera = MakeAfter<CameraWallRun>("CameraWallRun", mCrawlCamera);
        CamTransition transition{};
        transition.mhSource = mOtherCamera->GetHandle();
        transition.mSourcePos = source;
        transition.mSourceRight = BXVector3(1, 0, 0);
        transition.mSourceUp = BXVector3(0, 1, 0);
        transition.mSourceFront = BXVector3(0, 0, 1);
        transition.muiTransitionType = CAMERA_TRANSITION_NEGOTIATE;
        Send(mObject, CameraMsg::kEnterTransition, &transition);
        EXPECT_EQ(transition.muiTransitionType, CAMERA_TRANSITION_LINEAR) << c.name;
        EXPECT_EQ(camera->IsLowTarget(), c.low) << c.name;
        bool going = true;
        int frames = 0;
        while (going && frames < 30) {
            Update(camera);
            going = Send(mObject, CameraMsg::kUpdateTransition, &transition) != 0;
            ++frames;
            if (!c.low) {
                EXPECT_GE(transition.mOutputPos.y, source.y - 1e-5f) << c.name << " " << frames;
            }
        }
        EXPECT_FALSE(going) << c.name;
        BXVector3 own = PosOf(mObject->GetHandle());
        ASSERT_LT(own.y, source.y) << c.name;
        if (!c.low)
            own.y = source.y;
        ExpectNear(transition.mOutputPos, own, 1e-4f, c.name);
    }
}

// With a standing anchor and the behaviour flag that holds the automatic yaw
// back while standing, the ledge-run camera still swings toward the
// anchor's facing; the orbit camera does not.
TEST_F(CameraWallRunTest, LedgeRunSwingsTowardTheFacingWhileStanding)
{
    U(Camera3rd::kArgAutoYawWhileMoving, 1);
    F(Camera3rd::kArgYawGain, 90.0f);
    PlaceHeroFrame(BXVector3(0, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1));
    PlaceHolder(BXVector3(0.5f, 0, 1));
    for (const char* className : {"CameraLedgeRun", "Camera3rd"}) {
        Camera3rd* camera = MakeCamera<Camera3rd>(className);
        const float start = camera->GetYaw();
        ASSERT_GT(std::fabs(start), 0.3f) << className;
        Update(camera, 60);
        if (std::string(className) == "CameraLedgeRun") {
            EXPECT_LT(std::fabs(camera->GetYaw()), 0.05f) << className;
            BXVector3 out;
            EXPECT_FLOAT_EQ(camera->ComputeRefVectorForRotationX(out), 1.0f);
            ExpectNear(out, BXVector3(0, 0, 1), 1e-6f, className);
        } else {
            EXPECT_NEAR(camera->GetYaw(), start, 1e-5f) << className;
        }
    }
}

} // namespace

} // namespace CameraWallRunTest_cpp
