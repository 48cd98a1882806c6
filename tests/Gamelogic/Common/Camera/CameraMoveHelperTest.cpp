// The camera move helper: snapping, the fraction of the spherical path
// covered in a frame, the short way round in yaw and the default centre.
#include <cmath>

#include "../Helper/PositionHelperFixture.h"
#include "Gamelogic/Common/Camera/CameraMoveHelper.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace CameraMoveHelperTest_cpp {

namespace {

class CameraMoveHelperTest : public PositionHelperFixture {
protected:
    GOGameObj* PlacedAt(const BXVector3& p)
    {
        GOGameObj* object = Listed();
        SetFrame(object, BXVector3(1, 0, 0), BXVector3(0, 1, 0), BXVector3(0, 0, 1), p);
        return object;
    }

    CameraMoveHelper mHelper;
};

TEST_F(CameraMoveHelperTest, StartsWithQuarterTurnSpeedAndNoCentre)
{
    EXPECT_FLOAT_EQ(mHelper.GetMoveSpeed(), skfHalfPi);
    EXPECT_FALSE(mHelper.HasMoveCenter());
    mHelper.SetMoveCenter(BXVector3(1, 2, 3));
    EXPECT_TRUE(mHelper.HasMoveCenter());
}

TEST_F(CameraMoveHelperTest, GetAngleLengthTable)
{
    struct Case {
        float angle, r0, r1, length;
    };
    // Arc at constant radius, straight radial change, and the mixed case:
    // lo = 1, hi = 3, m = 1, h = sqrt(|4 - 1|) -> sqrt(4 + 3).
    const Case cases[] = {
        {skfHalfPi, 2.0f, 2.0f, skfPi},
        {-skfHalfPi, 2.0f, 2.0005f, skfPi},
        {0.0f, 2.0f, 5.0f, 3.0f},
        {0.0005f, 5.0f, 2.0f, 3.0f},
        {1.0f, 1.0f, 3.0f, std::sqrt(7.0f)},
        {-1.0f, 3.0f, 1.0f, std::sqrt(7.0f)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(CameraMoveHelper::GetAngleLength(c.angle, c.r0, c.r1), c.length, 1e-4f)
            << c.angle << " " << c.r0 << " " << c.r1;
}

TEST_F(CameraMoveHelperTest, ACameraVeryNearItsWantedPositionSnapsOntoIt)
{
    GOGameObj* camera = PlacedAt(BXVector3(0, 0, 5));
    mHelper.SetMoveCenter(BXVector3(0, 0, 0));
    mHelper.SetMoveSpeed(0.0f);
    mHelper.SetWantedPos(BXVector3(0, 0, 5.005f));
    mHelper.UpdateMove(1.0f / 30.0f, camera->GetHandle());
    EXPECT_TRUE(Near(Position(camera), BXVector3(0, 0, 5.005f), 1e-6f));
}

TEST_F(CameraMoveHelperTest, CoversSpeedTimesDtOverLengthOfEachDelta)
{
    // A pure radius change d counts in both yaw and pitch lengths, so
    // L = d sqrt(2): d = 10 / sqrt(2) gives L = 10, speed 90 at 1/30 s -> 30 %.
    const float d = 10.0f / std::sqrt(2.0f);
    GOGameObj* camera = PlacedAt(BXVector3(0, 0, 5));
    mHelper.SetMoveCenter(BXVector3(0, 0, 0));
    mHelper.SetMoveSpeed(90.0f);
    mHelper.SetWantedPos(BXVector3(0, 0, 5 + d));
    mHelper.UpdateMove(1.0f / 30.0f, camera->GetHandle());
    EXPECT_TRUE(Near(Position(camera), BXVector3(0, 0, 5 + 0.3f * d), 1e-3f));

    // A quarter turn at radius 10/(pi/2) has L = 10 too: 30 % of the yaw.
    const float r = 10.0f / skfHalfPi;
    GOGameObj* orbiting = PlacedAt(BXVector3(0, 0, r));
    mHelper.SetWantedPos(BXVector3(r, 0, 0));
    mHelper.UpdateMove(1.0f / 30.0f, orbiting->GetHandle());
    const float a = 0.3f * skfHalfPi;
    EXPECT_TRUE(Near(Position(orbiting), BXVector3(r * std::sin(a), 0, r * std::cos(a)), 1e-3f));

    // Fast enough to arrive in one frame, pitch, yaw and radius together.
    GOGameObj* fast = PlacedAt(BXVector3(0, 3, 4));
    mHelper.SetMoveSpeed(10000.0f);
    mHelper.SetWantedPos(BXVector3(-6, 1, -2));
    mHelper.UpdateMove(1.0f / 30.0f, fast->GetHandle());
    EXPECT_TRUE(Near(Position(fast), BXVector3(-6, 1, -2), 1e-3f));
}

TEST_F(CameraMoveHelperTest, YawTakesTheShortWayRound)
{
    // 350 degrees one way is 10 the other: the camera moves through +z side
    // only a little, never swinging through -z.
    const float from = -175.0f * skfDegToRad;
    const float to = 175.0f * skfDegToRad;
    const float r = 4.0f;
    GOGameObj* camera = PlacedAt(BXVector3(-r * std::sin(from), 0, r * std::cos(from)));
    mHelper.SetMoveCenter(BXVector3(0, 0, 0));
    mHelper.SetMoveSpeed(0.5f * r * 10.0f * skfDegToRad);
    mHelper.SetWantedPos(BXVector3(-r * std::sin(to), 0, r * std::cos(to)));
    mHelper.UpdateMove(1.0f, camera->GetHandle());
    // Halfway along the 10 degree arc: straight behind (0, 0, -r).
    EXPECT_TRUE(Near(Position(camera), BXVector3(0, 0, -r), 1e-3f));
}

TEST_F(CameraMoveHelperTest, WithoutACentreThePathTurnsAroundTheLogicObject)
{
    GOGameObj* owner = PlacedAt(BXVector3(10, 0, 0));
    GOGameObj* camera = PlacedAt(BXVector3(10, 0, 2));
    mHelper.SetLogicObject(owner->GetHandle());
    mHelper.SetMoveSpeed(0.5f * 2.0f * skfPi);
    mHelper.SetWantedPos(BXVector3(10, 0, -2));
    mHelper.UpdateMove(1.0f, camera->GetHandle());
    // Half of a half turn around the owner keeps radius 2.
    const BXVector3 p = Position(camera);
    EXPECT_NEAR((p - BXVector3(10, 0, 0)).Length(), 2.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-3f);
}

TEST_F(CameraMoveHelperTest, UpdateLookTurnsAtOnce)
{
    GOGameObj* camera = PlacedAt(BXVector3(0, 0, 0));
    mHelper.SetLookSpeed(0.0f);
    mHelper.SetWantedLookPos(BXVector3(5, 0, 0), BXVector3(0, 1, 0));
    EXPECT_TRUE(mHelper.UpdateLook(1.0f / 30.0f, camera->GetHandle()));
    EXPECT_TRUE(Near(camera->worldMatrix.GetRow(2), BXVector3(1, 0, 0)));
}

} // namespace

} // namespace CameraMoveHelperTest_cpp
