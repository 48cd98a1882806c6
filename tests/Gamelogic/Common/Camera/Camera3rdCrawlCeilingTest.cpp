// The ceiling crawl camera: its distance at corners, its lowest pitch
// narrowed by the yaw curve, the pitch blend value it tells the hero, and
// its upright anchor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "CrawlCameraRig.h"
#include "Gamelogic/Common/Camera/Camera3rdCrawlCeiling.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace Camera3rdCrawlCeilingTest_cpp {

namespace {

using Cam = Camera3rdCrawlCeiling;

void ExpectNear(const BXVector3& a, const BXVector3& b, float tolerance, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tolerance) << what;
    EXPECT_NEAR(a.y, b.y, tolerance) << what;
    EXPECT_NEAR(a.z, b.z, tolerance) << what;
}
constexpr float kDeg = skfDegToRad;
constexpr float kRest = 4.0f;

class Camera3rdCrawlCeilingTest : public CrawlCameraRig {
protected:
    void SetUp() override
    {
        CrawlCameraRig::SetUp();
        TestLogicClasses::Add("Camera3rdCrawlCeiling", &GLInstanciateCamera3rdCrawlCeiling);
        // Under a ceiling, a metre in front of the wall face (z = 0), facing
        // it.
        PlaceHeroFrame(BXVector3(0, 5, -1), BXVector3(0, -1, 0), BXVector3(0, 0, 1));
        mCrawlNormal = BXVector3(0, -1, 0);
    }

    void Moving(uint8_t moving)
    {
        uint8_t payload[2] = {moving, 0};
        Send(mObject, kMsgIsMoving, payload);
    }
};

TEST_F(Camera3rdCrawlCeilingTest, AStationaryHeroHoldsTheDistanceEvenFacingAWall)
{
    Cam* camera = MakeCamera<Cam>("Camera3rdCrawlCeiling");
    EXPECT_FLOAT_EQ(camera->GetSavedDistance(), kRest);
    Moving(0);
    Update(camera, 10);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, kRest);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, kRest);
    EXPECT_EQ(RaysWithMask(Cam::kCornerProbeEnvironmentMask), 0u);
}

TEST_F(Camera3rdCrawlCeilingTest, MovingTowardAWallClosesInAndAwayGoesBack)
{
    Cam* camera = MakeCamera<Cam>("Camera3rdCrawlCeiling");
    Moving(1);
    Update(camera);
    ASSERT_EQ(RaysWithMask(Cam::kCornerProbeEnvironmentMask), 1u);
    const PSRayIntersectionIn& ray = *std::find_if(mRays.begin(), mRays.end(), [](const PSRayIntersectionIn& in) {
        return in.environmentMask == Cam::kCornerProbeEnvironmentMask;
    });
    EXPECT_FLOAT_EQ(ray.start.y, 5.0f - Cam::kCornerProbeHeight);
    EXPECT_FLOAT_EQ(ray.rayVector.z, Cam::kCornerProbeLength);
    EXPECT_EQ(ray.objectMask, 0u);
    EXPECT_EQ(ray.ignoredObject, mHero->GetHandle());
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, Cam::kCornerDistance);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfSpeed, Cam::kCornerSpeed);
    EXPECT_NEAR(camera->GetDistance().mfCurrent, kRest - Cam::kCornerSpeed * kDt, 1e-5f);

    // Stopping holds the distance where it got to.
    Update(camera, 5);
    Moving(0);
    const float reached = camera->GetDistance().mfCurrent;
    Update(camera, 5);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfCurrent, reached);

    // Turned away from the wall and moving: back toward the saved distance.
    PlaceHeroFrame(BXVector3(0, 5, -1), BXVector3(0, -1, 0), BXVector3(0, 0, -1));
    Moving(1);
    Update(camera);
    EXPECT_FLOAT_EQ(camera->GetDistance().mfWanted, kRest);
    EXPECT_GT(camera->GetDistance().mfCurrent, reached);
}

TEST_F(Camera3rdCrawlCeilingTest, TheHeroIsToldThePitchBlendAndZeroOnLeaving)
{
    mCurves[Cam::kPitchCurveName] = [](float x) { return 0.5f + x; };
    Cam* camera = MakeCamera<Cam>("Camera3rdCrawlCeiling");
    Update(camera);
    ASSERT_FALSE(mPitchBlends.empty());
    EXPECT_FLOAT_EQ(mPitchBlends.back(), 0.5f + camera->GetPitchPercentage());
    camera->UpdateActiveOut(kDt);
    EXPECT_FLOAT_EQ(mPitchBlends.back(), 0.0f);
    mPitchBlends.clear();
    camera->ExitActive();
    ASSERT_EQ(mPitchBlends.size(), 1u);
    EXPECT_FLOAT_EQ(mPitchBlends.back(), 0.0f);
}

TEST_F(Camera3rdCrawlCeilingTest, TheYawCurveNarrowsTheLowestPitch)
{
    float scale = 0.5f;
    static float* sScale = nullptr;
    sScale = &scale;
    mCurves[Cam::kYawCurveName] = [](float) { return *sScale; };
    Cam* camera = MakeCamera<Cam>("Camera3rdCrawlCeiling");
    // The anchor stands upright under the ceiling.
    EXPECT_NEAR(camera->GetReferenceFrame().GetUp().y, 1.0f, 1e-5f);
    // Looking 50 degrees down: below the narrowed lowest pitch (-30).
    BXVector3 down(0.0f, -std::sin(50.0f * kDeg), std::cos(50.0f * kDeg));
    camera->SetWantedAt(down, 0, 0.0f, kNoGameObjHandle);
    EXPECT_TRUE(camera->ClampAngleY());
    EXPECT_NEAR(camera->GetPitch(), -30.0f * kDeg, 1e-5f);
    EXPECT_EQ(camera->GetPitchSpeed(), 0.0f);
    // With the full share the Args limit (-60) holds.
    scale = 1.0f;
    camera->SetWantedAt(down, 0, 0.0f, kNoGameObjHandle);
    EXPECT_NEAR(camera->GetPitch(), -50.0f * kDeg, 1e-5f);
    EXPECT_FALSE(camera->ClampAngleY());
    sScale = nullptr;
}

TEST_F(Camera3rdCrawlCeilingTest, ThePointOfInterestRidesWithTheCameraBoneAndTheLevelView)
{
    // The hero's camera bone, half a metre below and 0.3 ahead of him.
    static const BXVector3 sBone(0.0f, 4.5f, -0.7f);
    API3dObj bones = *gpAPI3dObj;
    API3dObj* previous = gpAPI3dObj;
    bones.BoneGetWorldPos = [](GameObjHandle, GetObjParams*, uint32_t bone, BUVector3*, BUVector3*, BUVector3*,
                               BUVector3* pos) {
        if (pos != nullptr)
            *pos = bone == kWallCameraBone ? sBone : BXVector3();
    };
    gpAPI3dObj = &bones;
    F(Camera3rd::kArgPoiOffset, 0.1f);
    F(Camera3rd::kArgPoiOffset + 4, 0.2f);
    F(Camera3rd::kArgPoiOffset + 8, 0.5f);
    PlaceLens(BXVector3(-3, 6, -1), BXVector3(1.0f, -0.5f, 0.0f));
    Cam* camera = MakeCamera<Cam>("Camera3rdCrawlCeiling");
    Update(camera);
    gpAPI3dObj = previous;

    ExpectNear(camera->GetPoiOffsetParam(), BXVector3(0.1f, -0.5f + 0.2f, 0.3f), 1e-5f, "parameters");
    // Upright anchor frame facing the wall; pulled back along the level
    // view (+x) by the saved forward offset.
    const BXMatrix3& frame = camera->GetReferenceFrame();
    const BXVector3 expected =
        frame.GetRight() * 0.1f + frame.GetUp() * -0.3f + frame.GetAt() * 0.3f - BXVector3(1, 0, 0) * 0.5f;
    BXVector3 poi;
    camera->GetPointOfInterestPos(poi);
    ExpectNear(poi - BXVector3(0, 5, -1), expected, 1e-4f, "point of interest");
}

} // namespace

} // namespace Camera3rdCrawlCeilingTest_cpp
