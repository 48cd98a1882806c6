// The duo-focus camera: the framing factor and the zoom step it drives, the
// side of the hero-to-subject line it picks (and flips from a wall), its
// registration answer and its turn about the vertical.
#include <gtest/gtest.h>

#include <cmath>

#include "BoneCameraRig.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Gamelogic/Common/Camera/CameraDuoFocus.h"
#include "Gamelogic/Common/Util/PlayerData.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraDuoFocusTest_cpp {

namespace {

TEST(CameraDuoFocusMathTest, FramingFactorDrivesTheZoomStep)
{
    struct Case {
        float k, zoomIn, zoomOut, expected;
    };
    const Case cases[] = {
        {1.5f, 0.3f, 0.1f, 10.5f}, // sticks out: zoom out by 5 %
        {0.5f, 0.2f, 0.7f, 9.0f},  // too small: zoom in by 10 %
        {1.0f, 0.2f, 0.1f, 10.0f}, // just fits: unchanged
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraDuoFocus::NextZoomDistance(10.0f, c.k, c.zoomIn, c.zoomOut), c.expected, 1e-5f) << c.k;
}

TEST(CameraDuoFocusMathTest, FramingValueTable)
{
    // 90 degrees of vertical view, twice as wide: at depth 10 half the
    // visible height is 10 and half the width 20 (whole screen).
    const BXVector3 fwd(0, 0, 1), up(0, 1, 0), right(1, 0, 0);
    const float fov = 90.0f * skfDegToRad;
    struct Case {
        BXVector3 v;
        float radius, fraction, expected;
    };
    const Case cases[] = {
        {BXVector3(0, 5, 10), 0.0f, 1.0f, 0.5f},  {BXVector3(0, 5, 10), 5.0f, 1.0f, 1.0f}, // radius counts
        {BXVector3(10, 0, 10), 0.0f, 1.0f, 0.5f},                                          // across: the width
        {BXVector3(0, 5, 10), 0.0f, 0.5f, 1.0f},                                           // half the screen
        {BXVector3(0, 5, -10), 0.0f, 1.0f, 0.5f},                                          // behind: depth taken as is
        {BXVector3(3, 4, 0), 1.0f, 1.0f, -1.0f},  // in the camera's plane: left out
        {BXVector3(0, 5, 10), 0.0f, 0.0f, -1.0f}, // nothing visible: left out
    };
    for (const Case& c : cases) {
        const float value = CameraDuoFocus::FramingValue(c.v, c.radius, fwd, up, right, fov, 2.0f, c.fraction);
        EXPECT_FALSE(std::isnan(value));
        EXPECT_NEAR(value, c.expected, 1e-5f) << c.v.x << "," << c.v.y << "," << c.v.z;
    }
}

constexpr uint32_t kSubjectName = 0x5B1EC701;
constexpr uint32_t kHeroBone = 3;

class CameraDuoFocusTest : public BoneCameraRig {
protected:
    void SetUp() override
    {
        BoneCameraRig::SetUp();
        ClearArgs();
        F(CameraDuoFocus::kArgScreenFraction, 0.8f);
        F(CameraDuoFocus::kArgMinDistance, 3.0f);
        F(CameraDuoFocus::kArgMaxDistance, 10.0f);
        F(CameraDuoFocus::kArgLookAtFraction, 0.5f);
        F(CameraDuoFocus::kArgHeroRadiusFactor, 1.0f);
        muiHeroCameraBone = kHeroBone;
        MoveBone(mHero, kHeroBone, BXVector3(0, 0, 0), BXVector3(0, 0, 1));
        mSubject = Model(kSubjectName);
        MoveBone(mSubject, 0, BXVector3(10, 0, 0), BXVector3(0, 0, 1));
        // The current view is on the -z side of the hero-to-subject line.
        Place(mHolder, BXVector3(0, 0, -5), BXVector3(0, 0, 1));
        sBlockedSide = 0;
        // Bounding spheres of half a unit for both subjects.
        m3dObjApi.GetBSphere = [](GameObjHandle, GetObjParams*, BUVector3* centre, float* radius) {
            if (centre != nullptr)
                *centre = BUVector3(0.0f, 0.0f, 0.0f);
            if (radius != nullptr)
                *radius = 0.5f;
        };
        mPhysic.RayIntersect = [](const PSRayIntersectionIn& in, PSRayIntersectionOut& out) -> unsigned int {
            const float z = BXVector3(in.rayVector).z;
            const bool blocked = (sBlockedSide < 0 && z < 0.0f) || (sBlockedSide > 0 && z > 0.0f) || sBlockedSide == 2;
            if (!blocked)
                return 0;
            out.fraction = 0.2f; // 2 units of the 10: closer than the minimum
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * 0.2f;
            out.result = PSRayIntersectionOut::kResultEnvironment;
            return 1;
        };
    }

    CameraDuoFocus* Make()
    {
        auto* camera = Build<CameraDuoFocus>("CameraDuoFocus");
        mCamera = mObject;
        return camera;
    }

    uint8_t MayRegister(CameraDuoFocus* camera)
    {
        uint8_t answer = 7;
        camera->HandleMessage(CameraMsg::kMayRegister, &answer);
        return answer;
    }

    void NameSubject(CameraDuoFocus* camera)
    {
        GameObjHandle subject = mSubject->GetHandle();
        camera->HandleMessage(CameraDuoFocus::kMsgSetSubject, &subject);
    }

    // -1 blocks rays toward -z, +1 toward +z, 2 both, 0 none.
    static inline int sBlockedSide = 0;
    GOGameObj* mSubject = nullptr;
    GOGameObj* mCamera = nullptr;
};

TEST_F(CameraDuoFocusTest, SideFollowsTheViewAndFlipsFromAWall)
{
    struct Case {
        int blocked;
        uint8_t answer;
        float zoomZ, side;
    };
    const Case cases[] = {
        {0, 1, -1.0f, -1.0f}, // the view's side
        {-1, 1, 1.0f, 1.0f},  // walled off: the other side, sign flipped
        {2, 0, 0.0f, -1.0f},  // both walled off: no view, not registered
    };
    for (const Case& c : cases) {
        sBlockedSide = c.blocked;
        auto* camera = Make();
        NameSubject(camera);
        EXPECT_EQ(MayRegister(camera), c.answer) << c.blocked;
        ExpectNear(camera->GetZoomDirection(), BXVector3(0, 0, c.zoomZ));
        if (c.answer != 0) {
            EXPECT_EQ(camera->GetSide(), c.side) << c.blocked;
        }
    }
}

TEST_F(CameraDuoFocusTest, NoSubjectIsNeverRegistered)
{
    auto* camera = Make();
    EXPECT_EQ(MayRegister(camera), 0u);
    EXPECT_EQ(camera->GetSubject(), kNoGameObjHandle);
}

TEST_F(CameraDuoFocusTest, YawSpeedTurnsAboutTheVerticalWithinTheDistanceLimits)
{
    F(CameraDuoFocus::kArgYawSpeed, 30.0f);
    // The turn per side: the same sense relative to the side sign, so the
    // two sides mirror each other.
    float turnTimesSide[2] = {0.0f, 0.0f};
    const int blocked[2] = {0, -1};
    for (int i = 0; i < 2; ++i) {
        sBlockedSide = blocked[i];
        auto* camera = Make();
        NameSubject(camera);
        ASSERT_EQ(MayRegister(camera), 1u);
        sBlockedSide = 0;
        camera->EnterActive();
        const BXVector3 z0 = camera->GetZoomDirection();
        camera->UpdateActive(1.0f);
        const BXVector3 z1 = camera->GetZoomDirection();
        EXPECT_NEAR(z1.y, 0.0f, 1e-5f);
        EXPECT_NEAR(std::acos(std::fmin(1.0f, z0 * z1)), 30.0f * skfDegToRad, 1e-3f);
        turnTimesSide[i] = (z0 ^ z1).y * camera->GetSide();
        EXPECT_LE(camera->GetZoomDistance(), 10.0f);
        EXPECT_GE(camera->GetZoomDistance(), 3.0f);
        EXPECT_NEAR(PosOf(mCamera).Length(), camera->GetZoomDistance(), 1e-3f);
    }
    EXPECT_GT(turnTimesSide[0] * turnTimesSide[1], 0.0f);
}

TEST_F(CameraDuoFocusTest, KilledSubjectStopsTheCamera)
{
    auto* camera = Make();
    NameSubject(camera);
    ASSERT_EQ(MayRegister(camera), 1u);
    camera->EnterActive();
    camera->UpdateActive(kDt);
    const BXVector3 before = PosOf(mCamera);
    mSubject->flags |= GOGameObj::kFlagKilled;
    MoveBone(mHero, kHeroBone, BXVector3(5, 0, 5), BXVector3(0, 0, 1));
    camera->UpdateActive(kDt);
    EXPECT_EQ(camera->GetSubject(), kNoGameObjHandle);
    ExpectNear(PosOf(mCamera), before);
    mSubject->flags &= ~GOGameObj::kFlagKilled;
}

} // namespace

} // namespace CameraDuoFocusTest_cpp
