// The crawl camera: its up following the crawl, its first angles chosen by
// the camera before it, its placement from the crawl's camera animation and
// its blend from the view on screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "CrawlCameraRig.h"
#include "Gamelogic/Common/Camera/ActiveCameraChangedData.h"
#include "Gamelogic/Common/Camera/CamTransition.h"
#include "Gamelogic/Common/Camera/CameraEnums.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace Camera3rdCrawlTest_cpp {

namespace {

using Cam = Camera3rdCrawl;
constexpr float kDeg = skfDegToRad;

void ExpectNear(const BXVector3& a, const BXVector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}

class Camera3rdCrawlTest : public CrawlCameraRig {
protected:
    void SetUp() override
    {
        CrawlCameraRig::SetUp();
        TestLogicClasses::Add("Camera3rdCrawl", &GLInstanciateCamera3rdCrawl);
        // The view on screen: behind the hero climbing the wall, looking up
        // the wall and a little to the side.
        const BXVector3 holderFront = Unit(BXVector3(0.0f, 1.0f, 0.5f));
        BXVector3 up = BXVector3(0, 1, 0) - holderFront * holderFront.y;
        up.Normalize();
        const BXVector3 holderPos(0, 2, -3);
        GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &holderFront, &holderPos);
        PlaceLens(BXVector3(0, 2, -3), BXVector3(0.6f, 1.0f, 0.0f));
    }

    static BXVector3 Unit(BXVector3 v)
    {
        v.Normalize();
        return v;
    }

    // Built, told which camera was active before, then activated.
    Cam* Make(GameObjHandle previous, bool airEntry = false)
    {
        Cam* camera = Build<Cam>("Camera3rdCrawl");
        if (airEntry)
            Send(mObject, kMsgAirEntry, nullptr);
        Switch(camera, previous);
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    void Switch(Cam* camera, GameObjHandle previous)
    {
        ActiveCameraChangedData data{mRecord.mhManager, previous, camera->GetHandle()};
        Send(mObject, CameraMsg::kSwitchPending, &data);
    }

    GameObjHandle PreviousCamera(uint32_t name) { return Traced("Previous", GAMEOBJ_3DOBJ, name)->GetHandle(); }

    static float AngleBetween(const BXVector3& a, const BXVector3& b) { return MathUtil::Get3DVectorAngle(a, b); }
};

TEST_F(Camera3rdCrawlTest, TheFirstUpdateTakesTheWantedUpAtOnceThenItTurns)
{
    Cam* camera = Make(kNoGameObjHandle);
    ExpectNear(camera->GetCurrentUp(), mCrawlNormal, 1e-6f, "taken at activation");
    ExpectNear(camera->GetReferenceFrame().GetUp(), mCrawlNormal, 1e-5f, "reference up");

    // The crawl turns its camera up a quarter turn: the proportional step
    // at gain 25 leaves a sixth of the angle after one 1/30 s step.
    mCrawlNormal = BXVector3(1, 0, 0);
    Update(camera);
    EXPECT_NEAR(AngleBetween(camera->GetCurrentUp(), mCrawlNormal), 90.0f * kDeg / 6.0f, 0.5f * kDeg);
    Update(camera, 30);
    EXPECT_LT(AngleBetween(camera->GetCurrentUp(), mCrawlNormal), 0.01f * kDeg);

    // A new activation takes the wanted up at once again.
    camera->ExitActive();
    mCrawlNormal = BXVector3(0, 0, -1);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    ExpectNear(camera->GetCurrentUp(), mCrawlNormal, 1e-6f, "taken at the next activation");
}

TEST_F(Camera3rdCrawlTest, AnUpAlongTheHerosForwardGivesWayToTheHerosUp)
{
    // About to climb over the top edge: the crawl's camera up points along
    // the hero's forward (up the wall).
    mCrawlNormal = BXVector3(0, 0.6f, -0.8f);
    Cam* camera = Make(kNoGameObjHandle);
    ExpectNear(camera->GetCurrentUp(), BXVector3(0, 0, -1), 1e-5f, "hero up");
}

TEST_F(Camera3rdCrawlTest, TheFirstAnglesDependOnThePreviousCamera)
{
    F(Camera3rd::kArgRestPitch, 70.0f); // rest pitch -70 deg, below the lower limit -60 deg
    BXVector3 lensFront;
    GLAPIGameObj::GetPos(mLens->GetHandle(), nullptr, nullptr, nullptr, &lensFront, nullptr);
    const BXVector3 heroFront(0, 1, 0);
    enum Pitch { kElevation, kRest, kUpper };
    struct Case {
        uint32_t muiPrevious;
        bool mbAirEntry;
        BXVector3 mYawFrom;
        Pitch mePitch;
    };
    const std::vector<Case> cases = {
        {0x12345678, false, heroFront, kElevation},         {0x12345678, true, heroFront, kElevation},
        {Cam::kPrevLensYaw1, false, lensFront, kElevation}, {Cam::kPrevLensYaw2, false, lensFront, kElevation},
        {Cam::kPrevAirEntry, false, lensFront, kElevation}, {Cam::kPrevAirEntry, true, heroFront, kElevation},
        {Cam::kPrevRestPitch[0], false, heroFront, kRest},  {Cam::kPrevRestPitch[4], false, heroFront, kRest},
        {Cam::kPrevUpperPitch, false, heroFront, kUpper},
    };
    for (const Case& c : cases) {
        Cam* camera = Make(PreviousCamera(c.muiPrevious), c.mbAirEntry);
        const BXVector3 refUp = camera->GetReferenceFrame().GetUp();
        EXPECT_NEAR(camera->GetYaw(), camera->GetXAngleToVectorFromRef(c.mYawFrom), 1e-5f)
            << std::hex << c.muiPrevious << " air " << c.mbAirEntry;
        float pitch = 0.0f;
        switch (c.mePitch) {
        case kElevation: {
            BXVector3 holderFront;
            GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, nullptr, nullptr, &holderFront, nullptr);
            pitch = std::max(-60.0f * kDeg, std::min(30.0f * kDeg, skfHalfPi - AngleBetween(holderFront, refUp)));
            break;
        }
        case kRest:
            pitch = -70.0f * kDeg;
            break;
        case kUpper:
            pitch = 30.0f * kDeg;
            break;
        }
        EXPECT_NEAR(camera->GetPitch(), pitch, 1e-5f) << std::hex << c.muiPrevious;
        EXPECT_FALSE(camera->HasAirEntry());
    }
}

TEST_F(Camera3rdCrawlTest, TheAirEntryCountsForOneActivationOnly)
{
    const GameObjHandle other = PreviousCamera(0x12345678);
    const GameObjHandle jump = PreviousCamera(Cam::kPrevAirEntry);
    Cam* camera = Make(other, true);
    camera->ExitActive();
    // From the jump camera now, without a new air entry: the view's yaw.
    Switch(camera, jump);
    Send(mObject, CameraMsg::kActivate, &mRecord);
    BXVector3 lensFront;
    GLAPIGameObj::GetPos(mLens->GetHandle(), nullptr, nullptr, nullptr, &lensFront, nullptr);
    EXPECT_NEAR(camera->GetYaw(), camera->GetXAngleToVectorFromRef(lensFront), 1e-5f);
    EXPECT_GT(std::fabs(camera->GetYaw()), 10.0f * kDeg);
}

TEST_F(Camera3rdCrawlTest, ThePlacementComesFromTheCrawlsCameraAnimation)
{
    // The pose's orientation looks down the wall's up axis, tilted.
    BXMatrix3 pose;
    pose.FromAtAndWantedUp(Unit(BXVector3(0, 0.5f, 1)), BXVector3(0, 1, 0));
    mPoseOri = pose;
    Cam* camera = Make(kNoGameObjHandle);
    Update(camera);
    EXPECT_FLOAT_EQ(mLastPoseRequest.mfPitch, camera->GetPitch());
    // The hero faces along the reference forward: the yaw goes as it is.
    EXPECT_NEAR(mLastPoseRequest.mfYaw, camera->GetYaw(), 1e-6f);

    // In the frame built on the reference up (the wall normal) and the
    // hero's forward (up the wall): the offset's up goes out of the wall,
    // its forward up the wall.
    const BXVector3 heroPos(0, 5, -0.3f);
    ExpectNear(PosOf(mObject->GetHandle()), heroPos + BXVector3(0, -3, -1), 1e-4f, "position");
    BXMatrix3 m;
    m.FromUpAndWantedAt(BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    BXMatrix3 expected;
    expected.FromAtAndWantedUp(pose.GetAt() * m, pose.GetUp() * m);
    const BXMatrix3 axes = AxesOf(mObject->GetHandle());
    ExpectNear(axes.GetAt(), expected.GetAt(), 1e-4f, "forward");
    ExpectNear(axes.GetUp(), expected.GetUp(), 1e-4f, "up");
}

TEST_F(Camera3rdCrawlTest, StartingToMoveRestartsTheManualInputDelay)
{
    F(Camera3rd::kArgManualInputDelay, 2.0f);
    Cam* camera = Make(kNoGameObjHandle);
    uint8_t moving[2] = {1, 0};
    Send(mObject, kMsgIsMoving, moving);
    EXPECT_TRUE(camera->IsMoving());
    EXPECT_FLOAT_EQ(camera->GetManualInputTimer(), 2.0f);
    Update(camera, 3);
    const float running = camera->GetManualInputTimer();
    EXPECT_LT(running, 2.0f);
    // Still moving: no restart.
    Send(mObject, kMsgIsMoving, moving);
    EXPECT_FLOAT_EQ(camera->GetManualInputTimer(), running);
    moving[0] = 0;
    Send(mObject, kMsgIsMoving, moving);
    EXPECT_FALSE(camera->IsMoving());
    moving[0] = 1;
    Send(mObject, kMsgIsMoving, moving);
    EXPECT_FLOAT_EQ(camera->GetManualInputTimer(), 2.0f);
}

TEST_F(Camera3rdCrawlTest, TheBlendStartsFromTheViewOnScreenWhenChosen)
{
    F(BaseCameraController::kArgBlendTime, 1.0f);
    F(BaseCameraController::kArgCurveControl1, 1.0f / 3.0f);
    F(BaseCameraController::kArgCurveControl2, 2.0f / 3.0f);
    Cam* camera = Make(kNoGameObjHandle);
    Update(camera);
    BXVector3 entryPos, entryFront;
    GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, nullptr, nullptr, &entryFront, &entryPos);
    ExpectNear(camera->GetEntryPos(), entryPos, 1e-6f, "entry");
    // The holder moves on meanwhile; the blend keeps the view it was chosen
    // from.
    PlaceHolder(BXVector3(1, 0, 0));
    CamTransition transition{};
    transition.mhSource = kNoGameObjHandle;
    transition.mSourcePos = BXVector3(9, 9, 9);
    transition.mSourceRight = BXVector3(1, 0, 0);
    transition.mSourceUp = BXVector3(0, 1, 0);
    transition.mSourceFront = BXVector3(0, 0, 1);
    transition.muiTransitionType = CAMERA_TRANSITION_LINEAR;
    camera->EnterTransition(&transition);
    const BXVector3 ownPos = PosOf(mObject->GetHandle());
    EXPECT_TRUE(camera->UpdateTransition(0.5f, &transition));
    ExpectNear(transition.mOutputPos, entryPos + (ownPos - entryPos) * 0.5f, 1e-4f, "half way");
    EXPECT_FALSE(camera->UpdateTransition(0.5f, &transition));
    ExpectNear(transition.mOutputPos, ownPos, 1e-4f, "arrived");
    ExpectNear(transition.mOutputFront, AxesOf(mObject->GetHandle()).GetAt(), 1e-4f, "arrived forward");
}

} // namespace

} // namespace Camera3rdCrawlTest_cpp
