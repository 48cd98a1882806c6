/*
 * Turns the hero onto walls and a ceiling and checks the reference frame the crawl selector camera
 * derives from the surface. On walls the frame is followed from update to update, while under a
 * ceiling it is built once and then kept. A last test checks that the camera holds on to its own
 * blend time.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Gamelogic/Common/Camera/CameraWebRushSelectorCrawl.h"
#include "OrbitCameraRig.h"

namespace CameraWebRushSelectorCrawlTest_cpp {

namespace {

class CameraWebRushSelectorCrawlTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        TestLogicClasses::Add("CameraWebRushSelectorCrawl", &GLInstanciateCameraWebRushSelectorCrawl);
    }

    // The hero's up vector doubles as the normal of the surface he clings to. Right is passed as
    // null, and the position is the origin.
    void OrientHero(const BXVector3& up, const BXVector3& at)
    {
        const BXVector3 pos(0, 0, 0);
        GLAPIGameObj::SetPos(mHero->GetHandle(), nullptr, &up, &at, &pos);
    }

    static void ExpectVector(const BXVector3& v, const BXVector3& expected, const char* what)
    {
        EXPECT_NEAR(v.x, expected.x, 1e-5f) << what;
        EXPECT_NEAR(v.y, expected.y, 1e-5f) << what;
        EXPECT_NEAR(v.z, expected.z, 1e-5f) << what;
    }
};

TEST_F(CameraWebRushSelectorCrawlTest, ReferenceForwardFollowsTheSurfaceNormalOnWalls)
{
    // On a wall facing -Z, climbing up.
    OrientHero(BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    // The frame's forward is the hero's up, the wall normal. World up and the climbing direction
    // are both +Y here, so the up check cannot tell which of them is used.
    auto* camera = MakeCamera<CameraWebRushSelectorCrawl>("CameraWebRushSelectorCrawl");
    Update(camera);
    ExpectVector(camera->GetReferenceFrame().GetAt(), BXVector3(0, 0, -1), "wall");
    ExpectVector(camera->GetReferenceFrame().GetUp(), BXVector3(0, 1, 0), "wall up");
    // Onto a wall facing +X: the reference follows.
    OrientHero(BXVector3(1, 0, 0), BXVector3(0, 1, 0));
    // The same camera is kept and gets one update, so the frame has to jump from -Z to +X without
    // easing.
    Update(camera);
    ExpectVector(camera->GetReferenceFrame().GetAt(), BXVector3(1, 0, 0), "next wall");
}

TEST_F(CameraWebRushSelectorCrawlTest, UnderACeilingTheReferenceIsBuiltOnce)
{
    OrientHero(BXVector3(0, -1, 0), BXVector3(0, 0, 1));
    PlaceHolder(BXVector3(0, 0, 1));
    auto* camera = MakeCamera<CameraWebRushSelectorCrawl>("CameraWebRushSelectorCrawl");
    Update(camera);
    ExpectVector(camera->GetReferenceFrame().GetAt(), BXVector3(0, -1, 0), "ceiling");
    // Wanted up: the holder's level forward, reversed.
    ExpectVector(camera->GetReferenceFrame().GetUp(), BXVector3(0, 0, -1), "ceiling up");
    // A frame rebuilt from this view would have its up at (-1, 0, 0), so the unchanged (0, 0, -1)
    // below shows that the first one is kept.
    PlaceHolder(BXVector3(1, 0, 0));
    Update(camera);
    ExpectVector(camera->GetReferenceFrame().GetUp(), BXVector3(0, 0, -1), "kept");
}

TEST_F(CameraWebRushSelectorCrawlTest, KeepsItsOwnBlendTime)
{
    F(BaseCameraController::kArgBlendTime, 0.4f);
    auto* camera = Build<CameraWebRushSelectorCrawl>("CameraWebRushSelectorCrawl");
    float imposed = 3.0f;
    // A return of 1 means only that the message was handled; the blend time is still the 0.4 set
    // before Build.
    EXPECT_EQ(Send(mObject, CameraMsg::kSetBlendTime, &imposed), 1u);
    EXPECT_FLOAT_EQ(camera->GetBlendTime(), 0.4f);
}

} // namespace

} // namespace CameraWebRushSelectorCrawlTest_cpp
