// The crawl-out camera: it starts with the roll of the view on screen and
// turns it back to upright without overshooting.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Gamelogic/Common/Camera/CameraCrawlOut.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "OrbitCameraRig.h"

namespace CameraCrawlOutTest_cpp {

namespace {

using Cam = CameraCrawlOut;

class CameraCrawlOutTest : public OrbitCameraRig {
protected:
    void SetUp() override
    {
        OrbitCameraRig::SetUp();
        TestLogicClasses::Add("CameraCrawlOut", &GLInstanciateCameraCrawlOut);
        F(BaseCameraController::kArgBlendTime, 1.0f);
    }

    // The view on screen looking along front, rolled about it.
    void PlaceRolledHolder(const BXVector3& front, float roll)
    {
        BXMatrix3 axes;
        axes.FromAtAndWantedUp(front, BXVector3(0, 1, 0));
        axes.Rotate(front, roll);
        const BXVector3 up = axes.GetUp();
        const BXVector3 pos(0, 2, -4);
        GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &front, &pos);
    }
};

TEST_F(CameraCrawlOutTest, TheRollReturnsToZeroWithoutOvershooting)
{
    for (float roll : {0.5f, -0.5f, 2.5f, -3.0f, 0.01f}) {
        PlaceRolledHolder(BXVector3(0, 0, 1), roll);
        Cam* camera = MakeCamera<Cam>("CameraCrawlOut");
        const float start = camera->GetRoll();
        EXPECT_NEAR(std::fabs(start), std::fabs(roll), 1e-4f) << roll;
        EXPECT_FLOAT_EQ(camera->GetPitch(), 0.0f);
        float previous = std::fabs(start);
        int frames = 0;
        while (camera->GetRoll() != 0.0f && frames < 1000) {
            Update(camera);
            ++frames;
            const float now = camera->GetRoll();
            EXPECT_TRUE(now == 0.0f || (now > 0.0f) == (start > 0.0f)) << roll << " crossed zero";
            EXPECT_LT(std::fabs(now), previous) << roll;
            previous = std::fabs(now);
        }
        EXPECT_EQ(camera->GetRoll(), 0.0f) << roll;
    }
}

TEST_F(CameraCrawlOutTest, TheReturnSpeedGrowsWithTheRollLeft)
{
    // Half a radian at a blend time of 1 s: 2 deg/s plus the share of a half
    // turn per half second for what is beyond 1 degree.
    PlaceRolledHolder(BXVector3(0, 0, 1), 0.5f);
    Cam* camera = MakeCamera<Cam>("CameraCrawlOut");
    const float a = std::fabs(camera->GetRoll());
    const float full = skfPi / 0.5f;
    const float v = Cam::kMinRollSpeed + (full - Cam::kMinRollSpeed) * (a - Cam::kSmallRoll) / Cam::kRollRamp;
    Update(camera);
    EXPECT_NEAR(std::fabs(camera->GetRoll()), a - v * kDt, 1e-5f);
}

TEST_F(CameraCrawlOutTest, AViewStraightDownStartsLevelWithTheYawOfItsRight)
{
    const BXVector3 front(0, -1, 0);
    const BXVector3 up(1, 0, 0);
    const BXVector3 pos(0, 6, 0);
    GLAPIGameObj::SetPos(mHolder->GetHandle(), nullptr, &up, &front, &pos);
    BXVector3 right;
    GLAPIGameObj::GetPos(mHolder->GetHandle(), nullptr, &right, nullptr, nullptr, nullptr);
    Cam* camera = MakeCamera<Cam>("CameraCrawlOut");
    EXPECT_EQ(camera->GetRoll(), 0.0f);
    EXPECT_NEAR(camera->GetYaw(), camera->GetXAngleToVectorFromRef(right), 1e-6f);
    EXPECT_GT(std::fabs(camera->GetYaw()), 0.1f);
}

} // namespace

} // namespace CameraCrawlOutTest_cpp
