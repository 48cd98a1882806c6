// The wall-crawl spline camera: the limits it blends to and the free look
// they allow, the limits opening after a point of interest, the facing flip
// waiting for a freeze, the point-of-interest swing and the wall frame of
// its anchor.
#include <gtest/gtest.h>

#include <cmath>

#include "CrawlCameraRig.h"
#include "Gamelogic/BaseGameplay/Helper/WallCrawlSpline.h"
#include "Gamelogic/Common/Camera/CameraWallCrawlSpline.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraWallCrawlSplineTest_cpp {

namespace {

using Cam = CameraWallCrawlSpline;
using LimitsData = WallCrawlSpline::CameraSettings_MsgData;
constexpr float kDeg = skfDegToRad;
// Besides allowing for rounding, this is the margin the strict comparisons below use to show that
// a limit has really left one end of its blend.
constexpr float kTolerance = 1e-5f;
// SetUp stores 1.0 at this argument, and the facing test reads it back through
// GetSavedForwardPoiOffset.
constexpr size_t kArgForwardPoi = Camera3rd::kArgPoiOffset + 8;

// The braced limits in the tests follow this same order: upper pitch, lower pitch, lower yaw,
// upper yaw, all in radians. The label tells apart the several checks made within one test.
void ExpectLimits(const Cam::Limits& a, const Cam::Limits& b, const char* what)
{
    EXPECT_NEAR(a.mfUpperPitch, b.mfUpperPitch, kTolerance) << what;
    EXPECT_NEAR(a.mfLowerPitch, b.mfLowerPitch, kTolerance) << what;
    EXPECT_NEAR(a.mfLowerYaw, b.mfLowerYaw, kTolerance) << what;
    EXPECT_NEAR(a.mfUpperYaw, b.mfUpperYaw, kTolerance) << what;
}

void ExpectNear(const BXVector3& a, const BXVector3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << what;
}

class CameraWallCrawlSplineTest : public CrawlCameraRig {
protected:
    void SetUp() override
    {
        CrawlCameraRig::SetUp();
        TestLogicClasses::Add("CameraWallCrawlSpline", &GLInstanciateCameraWallCrawlSpline);
        // Forward 1 and backward -2 put the two offsets 3 apart, the range on which the facing
        // test bases its swing speed. A test that needs other values must set them before
        // MakeCamera, as the camera already holds them when that returns.
        F(kArgForwardPoi, 1.0f);
        F(Cam::kArgBackwardPoiOffset, -2.0f);
        F(Cam::kArgSwingTime, 1.0f);
        mCrawlUp = BXVector3(0, 0, -1);
    }

    // Angles go in as degrees and the blend as seconds. Pitches come out with their sign turned,
    // yaws do not: 10, 40, -30, 30 becomes upper pitch -10, lower pitch -40, yaw -30 to 30. With
    // flag 0 the camera takes the limits from its arguments instead of the four angles.
    void Limits(uint32_t flag, float p1, float p2, float y1, float y2, float blend)
    {
        LimitsData data{flag, {p1, p2, y1, y2, blend}};
        EXPECT_EQ(Send(mObject, Cam::kMsgLimits, &data), 1u);
    }

    void Byte(uint32_t id, uint8_t value) { EXPECT_EQ(Send(mObject, id, &value), 1u); }
};

TEST_F(CameraWallCrawlSplineTest, ALimitsMessageWithoutFreeLookRestoresTheArgsLimitsThenTurnsInputOff)
{
    Cam* camera = MakeCamera<Cam>("CameraWallCrawlSpline");
    // Before any message: the constructed limits, in radians.
    ExpectLimits(camera->GetLimits(), {-5.0f * kDeg, -60.0f * kDeg, -80.0f * kDeg, 80.0f * kDeg}, "constructed");
    // The constructed yaw range is 160 degrees wide, yet free look stays off until a message asks
    // for it.
    EXPECT_FALSE(camera->HasState(Cam::kStateFreeLook));

    Limits(1, 10.0f, 40.0f, -30.0f, 30.0f, 0.5f);
    EXPECT_TRUE(camera->HasState(Cam::kStateFreeLook));
    // At about 1/30 s a frame, 16 frames last 0.53 s, just past the 0.5 s blend.
    Update(camera, 16);
    ExpectLimits(camera->GetLimits(), {-10.0f * kDeg, -40.0f * kDeg, -30.0f * kDeg, 30.0f * kDeg}, "free look");
    Stick(1.0f, 0.0f);
    const float yaw = camera->GetYaw();
    Update(camera);
    EXPECT_NE(camera->GetYaw(), yaw);
    Stick(0.0f, 0.0f);

    Limits(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.3f);
    // The argument limits differ from the constructed ones (upper pitch 30, not -5), so this also
    // shows that the camera does not simply go back to its starting state.
    const Cam::Limits args{30.0f * kDeg, -60.0f * kDeg, 0.0f, 0.0f};
    ExpectLimits(camera->GetTargetLimits(), args, "target");
    Update(camera, 5);
    EXPECT_TRUE(camera->HasState(Cam::kStateFreeLook)) << "input stays on during the blend";
    // Five frames are about 0.17 s of the 0.3 s blend, so the lower yaw must lie strictly between
    // -30 and 0 degrees.
    EXPECT_GT(camera->GetLimits().mfLowerYaw, -30.0f * kDeg + kTolerance);
    EXPECT_LT(camera->GetLimits().mfLowerYaw, -kTolerance);
    // Ten frames in all, about 0.33 s, complete the blend, and only then does free look end.
    Update(camera, 5);
    ExpectLimits(camera->GetLimits(), args, "restored");
    EXPECT_FALSE(camera->HasState(Cam::kStateFreeLook));
    Stick(1.0f, 0.0f);
    const float still = camera->GetYaw();
    Update(camera);
    // Exact equality is meant: with input off the stick must not change the yaw at all.
    EXPECT_EQ(camera->GetYaw(), still);
}

TEST_F(CameraWallCrawlSplineTest, LimitsWithoutBlendTimeApplyAtTheNextUpdate)
{
    Cam* camera = MakeCamera<Cam>("CameraWallCrawlSpline");
    Limits(1, 10.0f, 40.0f, -30.0f, 30.0f, 0.0f);
    Update(camera);
    ExpectLimits(camera->GetLimits(), {-10.0f * kDeg, -40.0f * kDeg, -30.0f * kDeg, 30.0f * kDeg}, "free look");
    Limits(0, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    // The message alone does not end free look, even with no blend time; the next update does.
    EXPECT_TRUE(camera->HasState(Cam::kStateFreeLook));
    Update(camera);
    EXPECT_FALSE(camera->HasState(Cam::kStateFreeLook)) << "input does not stay on for good";
    ExpectLimits(camera->GetLimits(), {30.0f * kDeg, -60.0f * kDeg, 0.0f, 0.0f}, "restored");
}

TEST_F(CameraWallCrawlSplineTest, AnEndedPointOfInterestOpensTheLimitsAndClosesThemOverAtLeast0_6s)
{
    Cam* camera = MakeCamera<Cam>("CameraWallCrawlSpline");
    const Cam::Limits target = camera->GetTargetLimits();
    // The hero's own handle serves as the point of interest, since the test needs only a valid
    // one.
    mhPoi = mHero->GetHandle();
    Update(camera);
    EXPECT_TRUE(camera->HasState(Cam::kStatePointOfInterest));
    ExpectLimits(camera->GetLimits(), target, "unchanged while it lasts");

    mhPoi = kNoGameObjHandle;
    Update(camera);
    EXPECT_FALSE(camera->HasState(Cam::kStatePointOfInterest));
    // The share of the closing done in one frame, about 0.056. The limits start from a half turn
    // either way, so an upper pitch closing to -5 degrees stands at about 180 - 185 * 0.056 =
    // 169.7 after this first update.
    const float d = kDt / 0.6f;
    EXPECT_NEAR(camera->GetLimits().mfUpperPitch, skfPi + (target.mfUpperPitch - skfPi) * d, kTolerance);
    EXPECT_NEAR(camera->GetLimits().mfLowerYaw, -skfPi + (target.mfLowerYaw + skfPi) * d, kTolerance);
    Update(camera, 16);
    EXPECT_GT(camera->GetLimits().mfUpperYaw, target.mfUpperYaw + kTolerance) << "still closing at 0.57 s";
    // Now 19 frames, about 0.63 s, have passed since the point of interest ended.
    Update(camera, 2);
    ExpectLimits(camera->GetLimits(), target, "closed");
}

TEST_F(CameraWallCrawlSplineTest, AFacingChangeWaitsForTheNextFreeze)
{
    Cam* camera = MakeCamera<Cam>("CameraWallCrawlSpline");
    EXPECT_FLOAT_EQ(camera->GetSavedForwardPoiOffset(), 1.0f);
    Byte(Cam::kMsgFacing, 0);
    EXPECT_TRUE(camera->HasState(Cam::kStateFacing));
    EXPECT_TRUE(camera->HasState(Cam::kStateFlipPending));
    // Time alone must not carry out the pending flip: the offset keeps its forward value through
    // these updates.
    Update(camera, 3);
    EXPECT_TRUE(camera->HasState(Cam::kStateFacing));
    EXPECT_FLOAT_EQ(camera->GetForwardPoiOffset(), 1.0f);

    // The freeze message itself carries out the flip, so the states are checked before another
    // update runs.
    Byte(Cam::kMsgFreeze, 1);
    EXPECT_TRUE(camera->HasState(Cam::kStateFrozen));
    EXPECT_FALSE(camera->HasState(Cam::kStateFacing));
    EXPECT_FALSE(camera->HasState(Cam::kStateFlipPending));
    // The point of interest swings toward the backward offset: the gap is
    // the whole range (3), so at 1.6667 times the range per second.
    Update(camera);
    // One frame covers 5 units per second for 1/30 s, about 0.167, which leaves the offset near
    // 0.833.
    EXPECT_NEAR(camera->GetForwardPoiOffset(), 1.0f - 1.6667f * 3.0f * kDt, 1e-5f);

    // Frozen, the anchor stays where it was while the hero crawls on.
    const BXVector3 anchor = camera->GetAnchorPosition();
    PlaceHeroFrame(BXVector3(2, 7, -0.3f), BXVector3(0, 0, -1), BXVector3(0, 1, 0));
    Update(camera);
    ExpectNear(camera->GetAnchorPosition(), anchor, "frozen");
    // While frozen a facing change is at once.
    Byte(Cam::kMsgFacing, 1);
    EXPECT_TRUE(camera->HasState(Cam::kStateFacing));
}

TEST_F(CameraWallCrawlSplineTest, TheAnchorFrameLiesOnTheWallAndFacingTheNormalUsesTheRightAxis)
{
    // With both offsets at 0 nothing shifts the anchor along the wall, so its distance from the
    // hero is the lift alone.
    F(kArgForwardPoi, 0.0f);
    F(Cam::kArgBackwardPoiOffset, 0.0f);
    const BXVector3 heroPos(0, 5, -0.3f);
    Cam* camera = MakeCamera<Cam>("CameraWallCrawlSpline");
    Update(camera);
    // Climbing the wall: forward up the wall, up out of it, lifted 0.2.
    ExpectNear(camera->GetAnchorFrame().GetAt(), BXVector3(0, 1, 0), "forward");
    ExpectNear(camera->GetAnchorFrame().GetUp(), mCrawlNormal, "up");
    ExpectNear(camera->GetAnchorPosition(), heroPos + mCrawlNormal * 0.2f, "lift");
    ExpectNear(camera->GetReferenceFrame().GetAt(), camera->GetAnchorFrame().GetAt(), "reference");

    // The hero turned to face along the wall normal: his right axis gives
    // the frame, and the lift grows to 0.45.
    PlaceHeroFrame(heroPos, BXVector3(0, 1, 0), BXVector3(0, 0, -1));
    // Read after the hero is placed, so that it is the right axis of the new pose.
    const BXVector3 heroRight = PlayerData::GetHeroPos().GetRow(BXMatrix3::kRightRow);
    Update(camera);
    ExpectNear(camera->GetAnchorFrame().GetRight(), heroRight, "right");
    ExpectNear(camera->GetAnchorFrame().GetUp(), mCrawlNormal, "up facing the normal");
    ExpectNear(camera->GetAnchorPosition(), heroPos + mCrawlNormal * 0.45f, "lift facing the normal");
}

} // namespace

} // namespace CameraWallCrawlSplineTest_cpp
