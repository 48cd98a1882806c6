// Main cameras on the host GPU: the stereo pair of the upper screen, the
// register viewport of the portrait frame buffer and the fragment-lighting
// view.
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "../GraphicsTestFixture.h"
#include "Engine/Graphics/3ds/Device/GRCmdBuffer.h"
#include "host/host.h"

namespace GRMainCameraTest_cpp {

namespace {

class GRMainCameraTest : public GraphicsTest {
protected:
    // The camera of a game camera at (1, 2, -10) looking down +z.
    GRMainCamera* Looking(Screens_e screen)
    {
        GRMainCamera* camera = AddCamera(screen);
        camera->mpOwner->worldMatrix.SetRow(3, BUVector3(1, 2, -10));
        camera->Update();
        return camera;
    }

    void StereoOn(float slider)
    {
        host::Config().slider = slider;
        GRDeviceMgr& device = gpGraphicsMgrPtr->GetDevice();
        device.SetStereoWanted(true);
        device.UpdateStereoDisplay();
    }

    void TearDown() override
    {
        host::Config().slider = 0.0f;
        GraphicsTest::TearDown();
    }

    // x / w of an eye's combined matrix for a world point.
    static float ScreenX(const BUMatrix& eye, const BUVector3& p)
    {
        float clip[4];
        for (int r = 0; r < 4; ++r)
            clip[r] = eye.m[r][0] * p.x + eye.m[r][1] * p.y + eye.m[r][2] * p.z + eye.m[r][3];
        return clip[1] / clip[3];
    }
};

TEST_F(GRMainCameraTest, WithTheSliderDownBothEyesAreTheSame)
{
    GRMainCamera* camera = Looking(SCREEN_TOP);
    EXPECT_EQ(std::memcmp(&camera->mLeftEye, &camera->mRightEye, sizeof(BUMatrix)), 0);
    EXPECT_EQ(std::memcmp(&camera->GetEyeProjection(0), &camera->GetEyeProjection(1), sizeof(nn::math::MTX44)), 0);
}

// The eyes see a point at the depth level in the same place, and points
// nearer or farther shifted the opposite ways by the same amounts.
TEST_F(GRMainCameraTest, WithStereoOnTheEyesPartSymmetricallyAndMeetAtTheDepthLevel)
{
    StereoOn(1.0f);
    GRMainCamera* camera = Looking(SCREEN_TOP);
    float depth = 0.0f, limit = 0.0f;
    gpGraphicsMgrPtr->Get3DSParallax(depth, limit);
    const BUVector3 atLevel(1.5f, 2.0f, -10.0f + depth), far(1.5f, 2.0f, 10.0f), mono(1, 2, 5);
    EXPECT_NEAR(ScreenX(camera->mLeftEye, atLevel), ScreenX(camera->mRightEye, atLevel), 1e-5f);
    const float left = ScreenX(camera->mLeftEye, far), right = ScreenX(camera->mRightEye, far);
    EXPECT_GT(std::fabs(left - right), 1e-3f);
    // On the axis the eyes are mirror images.
    EXPECT_NEAR(ScreenX(camera->mLeftEye, mono), -ScreenX(camera->mRightEye, mono), 1e-5f);
}

TEST_F(GRMainCameraTest, TheLowerScreensViewportBecomesAPortraitRegisterViewport)
{
    GRMainCamera* camera = Looking(SCREEN_BOTTOM);
    ASSERT_EQ(camera->mViewport.mWidth, 320.0f);
    ASSERT_EQ(camera->mViewport.mHeight, 240.0f);
    gpGraphicsMgrPtr->SetCurrentScreen(SCREEN_BOTTOM);
    camera->ResetViewport(gpGraphicsMgrPtr->GetDevice().GetColorTarget());
    const GRCmdCache& cache = camera->GetCmdBuffer()->mCache;
    EXPECT_EQ(cache.mCommon.viewportWidth, 240u);
    EXPECT_EQ(cache.mCommon.viewportHeight, 320u);
    EXPECT_EQ(cache.mCommon.viewportX, 16u);  // 256 - 0 - 240
    EXPECT_EQ(cache.mCommon.viewportY, 192u); // 512 - 0 - 320
    EXPECT_TRUE(cache.mCommon.scissor);
    EXPECT_EQ(cache.mCommon.scissorWidth, 240u);
    EXPECT_EQ(cache.mCommon.scissorHeight, 320u);
}

// A camera at (1, 2, 3) looking down +z: backward b = (0, 0, -1), r = up x b
// = (-1, 0, 0), u = b x r = (0, 1, 0).
TEST_F(GRMainCameraTest, TheFragmentLightingViewIsTurnedPerScreen)
{
    GRMainCamera* camera = AddCamera(SCREEN_TOP);
    BUMatrix world;
    world.SetIdentity();
    world.SetRow(3, BUVector3(1, 2, 3));
    camera->SetViewMatrix(world, true);
    const struct {
        Screens_e screen;
        float rows[3][4];
    } cases[] = {
        {SCREEN_TOP, {{1, 0, 0, -1}, {0, 1, 0, -2}, {0, 0, -1, 3}}},
        {SCREEN_BOTTOM, {{0, 1, 0, -2}, {-1, 0, 0, 1}, {0, 0, -1, 3}}},
    };
    for (const auto& c : cases) {
        gpGraphicsMgrPtr->SetCurrentScreen(c.screen);
        camera->SetupFragLightMtx();
        const nn::math::MTX34& view = gpGraphicsMgrPtr->GetFragLightMtx();
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(view.m[r][k], c.rows[r][k]) << c.screen << " " << r << " " << k;
    }
}

} // namespace

} // namespace GRMainCameraTest_cpp
