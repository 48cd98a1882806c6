// Clipping distance of a game object: the nearest render camera, scaled by
// its field of view; no camera leaves the value alone.
#include <cmath>

#include "../Graphics/Cameras/TestRenderCameras.h"
#include "GOGameObjTestFixture.h"

namespace GOGameObjClippingTest_cpp {

namespace {

class GOGameObjClippingTest : public GOGameObjTestFixture {
protected:
    void SetUp() override
    {
        GOGameObjTestFixture::SetUp();
        mpCameras = std::make_unique<TestRenderCameras>();
    }
    void TearDown() override
    {
        mpCameras.reset();
        GOGameObjTestFixture::TearDown();
    }

    std::unique_ptr<TestRenderCameras> mpCameras;
};

TEST_F(GOGameObjClippingTest, NearestCameraScaledByItsFieldOfViewWins)
{
    GOGameObj* object = Loose();
    Place(object, 10.0f, 0.0f, 0.0f);
    const float halfPi = 1.5707964f;
    // 10 away with tan(45 deg) = 1, against 4 away with tan(30 deg): the second wins.
    mpCameras->Place(0, BUVector3(0.0f, 0.0f, 0.0f), halfPi);
    mpCameras->Place(1, BUVector3(10.0f, 4.0f, 0.0f), halfPi / 1.5f);
    float out = -1.0f;
    object->ComputeClippingDistance(out);
    EXPECT_NEAR(out, 4.0f * std::tan(halfPi / 3.0f), 1e-4f);
}

TEST_F(GOGameObjClippingTest, TheFirstEmptyScreenSlotEndsTheCameraList)
{
    GOGameObj* object = Loose();
    float out = -1.0f;
    object->ComputeClippingDistance(out);
    EXPECT_EQ(out, -1.0f);
    mpCameras->Place(1, BUVector3(1.0f, 0.0f, 0.0f), 1.0f);
    object->ComputeClippingDistance(out);
    EXPECT_EQ(out, -1.0f);
}

} // namespace

} // namespace GOGameObjClippingTest_cpp
