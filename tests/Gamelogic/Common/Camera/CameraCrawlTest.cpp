// The crawl bone camera: its start around the hero's bone, the stick's
// pitch range and yaw wrap, the swing back while the hero moves and the
// frame's roll when the hero's up turns over.
#include <gtest/gtest.h>

#include <cmath>

#include "BoneCameraRig.h"
#include "Gamelogic/Common/Camera/CameraCrawl.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"

namespace CameraCrawlTest_cpp {

namespace {

class CameraCrawlTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        mModel = Model(CameraCrawl::kHeroModelName);
        // Engine bone reads bypass the rig's bone stand-in, so the bone is
        // left unnamed: the target then rides on the model itself.
        Place(mModel, mModelPos, BXVector3(0, 0, 1));
    }

    CameraCrawl* Make()
    {
        CameraCrawl* camera = Build<CameraCrawl>("CameraCrawl");
        Send(mObject, CameraMsg::kActivate, &mRecord);
        return camera;
    }

    void Run(CameraCrawl* camera, int frames, float dt = kDt)
    {
        for (int i = 0; i < frames; ++i)
            camera->UpdateActive(dt);
    }

    // The hero bone's point the camera looks at.
    BXVector3 Target() const
    {
        const BXVector3 offset(0.15f, 0.5f, -0.4f);
        return PositionHelper(mModel->GetHandle(), PositionHelper::kuiNoBone, &offset, Enums::POSITIONOFFSET_BONE,
                              nullptr)
            .GetPos();
    }

    void ExpectLooksAtTarget()
    {
        BXVector3 to = Target() - PosOf(mObject);
        to = to * (1.0f / std::sqrt(to.SquaredLength()));
        ExpectNear(AxesOf(mObject).GetAt(), to, 1e-4f);
    }

    GOGameObj* mModel = nullptr;
    BXVector3 mModelPos = BXVector3(1, 2, 3);
};

TEST_F(CameraCrawlTest, StartsAtTheDefaultStartLookingAtTheBone)
{
    Make();
    ExpectNear(PosOf(mObject), mModelPos + BXVector3(-0.006f, 0.865f, -0.75f), 1e-4f);
    ExpectLooksAtTarget();
}

// A level whose hero model goes by another name: the camera follows the
// player's hero, found when the camera is made or, when the hero comes
// after the camera, when it starts.
TEST_F(CameraCrawlTest, FollowsThePlayersHeroWhenNoModelHasTheHerosName)
{
    mGameObjMgr->SetObjectHandle(GAMEOBJ_3DOBJ, CameraCrawl::kHeroModelName, kNoGameObjHandle);
    mModelPos = BXVector3(-6, 4, 12);
    for (const bool heroFirst : {true, false}) {
        mModel = Model(0);
        Place(mModel, mModelPos, BXVector3(0, 0, 1));
        PlayerData::smPlayerInfo.mhHero = heroFirst ? mModel->GetHandle() : kNoGameObjHandle;
        CameraCrawl* camera = Build<CameraCrawl>("CameraCrawl");
        PlayerData::smPlayerInfo.mhHero = mModel->GetHandle();
        Send(mObject, CameraMsg::kActivate, &mRecord);
        SCOPED_TRACE(heroFirst ? "hero before the camera" : "hero after the camera");
        camera->InitCamPos();
        ExpectNear(PosOf(mObject), mModelPos + BXVector3(-0.006f, 0.865f, -0.75f), 1e-4f);
        ExpectLooksAtTarget();
    }
}

TEST_F(CameraCrawlTest, StartPositionMessagesSetAndClearTheStart)
{
    CameraCrawl* camera = Build<CameraCrawl>("CameraCrawl");
    const BXVector3 start(2.0f, 3.5f, 1.0f);
    PositionHelper helper(start);
    Send(mObject, CameraCrawl::kMsgSetStartPos, &helper);
    camera->InitCamPos();
    ExpectNear(PosOf(mObject), start, 1e-4f);
    ExpectLooksAtTarget();
    Send(mObject, CameraCrawl::kMsgClearStartPos, nullptr);
    camera->InitCamPos();
    ExpectNear(PosOf(mObject), mModelPos + BXVector3(-0.006f, 0.865f, -0.75f), 1e-4f);
}

TEST_F(CameraCrawlTest, StickPitchStaysWithinItsRange)
{
    CameraCrawl* camera = Make();
    for (const float y : {1.0f, -1.0f}) {
        Stick(0.0f, y);
        Run(camera, 120);
        EXPECT_GE(camera->GetPitch(), CameraCrawl::kfPitchMin - 1e-6f);
        EXPECT_LE(camera->GetPitch(), CameraCrawl::kfPitchMax + 1e-6f);
        EXPECT_NEAR(camera->GetPitch(), y > 0 ? CameraCrawl::kfPitchMax : CameraCrawl::kfPitchMin, 1e-5f)
            << "stick " << y;
    }
    ExpectLooksAtTarget();
}

TEST_F(CameraCrawlTest, StickYawWrapsInsteadOfGrowing)
{
    CameraCrawl* camera = Make();
    Stick(1.0f, 0.0f);
    float previous = camera->GetYaw();
    bool wrapped = false;
    for (int i = 0; i < 120; ++i) {
        Run(camera, 1);
        EXPECT_LE(std::fabs(camera->GetYaw()), skfPi + 1e-5f);
        wrapped |= std::fabs(camera->GetYaw() - previous) > skfPi;
        previous = camera->GetYaw();
    }
    EXPECT_TRUE(wrapped);
}

TEST_F(CameraCrawlTest, StillHeroLeavesTheCameraWhereThePlayerPutIt)
{
    CameraCrawl* camera = Make();
    Stick(1.0f, 0.0f);
    Run(camera, 10);
    Stick(0.0f, 0.0f);
    const float yaw = camera->GetYaw();
    const BXVector3 pos = PosOf(mObject);
    // A step just under 0.1 is not a move.
    Place(mModel, mModelPos + BXVector3(0.09f, 0, 0), BXVector3(0, 0, 1));
    Run(camera, 1);
    Place(mModel, mModelPos, BXVector3(0, 0, 1));
    Run(camera, 10);
    EXPECT_FLOAT_EQ(camera->GetYaw(), yaw);
    ExpectNear(PosOf(mObject), pos, 1e-4f);
}

TEST_F(CameraCrawlTest, MovingHeroSwingsTheCameraBehindIt)
{
    CameraCrawl* camera = Make();
    Stick(1.0f, 0.0f);
    Run(camera, 20);
    Stick(0.0f, 0.0f);
    ASSERT_GT(std::fabs(camera->GetYaw()), 0.5f);
    for (int i = 1; i <= 60; ++i) {
        const BXVector3 at = mModelPos + BXVector3(0, 0, 0.2f * i);
        Place(mModel, at, BXVector3(0, 0, 1));
        Run(camera, 1);
    }
    // Behind the hero along its back axis: yaw back to the back direction, pitch down to level.
    const float wantedYaw =
        -MathUtil::Get2DVectorAngle(camera->GetLocalOri().GetAt(), BXVector3(0, 0, -1), camera->GetLocalOri().GetUp());
    EXPECT_NEAR(std::cos(camera->GetYaw()), std::cos(wantedYaw), 1e-3f);
    EXPECT_NEAR(camera->GetPitch(), 0.0f, 1e-3f);
    EXPECT_LT(PosOf(mObject).z, Target().z);
}

TEST_F(CameraCrawlTest, FrameRollsAtMostHalfATurnPerSecondWhenTheUpTurnsOver)
{
    CameraCrawl* camera = Make();
    // Onto a ceiling: the hero's up turns to point down.
    Place(mModel, mModelPos, BXVector3(0, 0, 1), BXVector3(0, -1, 0));
    Run(camera, 1, 0.25f);
    EXPECT_NEAR(MathUtil::Get3DVectorAngle(camera->GetLocalOri().GetUp(), BXVector3(0, 1, 0)), skfPi * 0.25f, 1e-4f);
    Run(camera, 4, 0.25f);
    ExpectNear(camera->GetLocalOri().GetUp(), BXVector3(0, -1, 0), 1e-4f);
    ExpectLooksAtTarget();
}

} // namespace

} // namespace CameraCrawlTest_cpp
