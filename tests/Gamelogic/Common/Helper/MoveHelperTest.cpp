// The movement helper turning objects of a game-object manager of the test
// and orientations held by the test: the speed ramp, the setters and each
// update type.
#include <cmath>

#include "Gamelogic/Common/Helper/MoveHelper.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "PositionHelperFixture.h"

namespace MoveHelperTest_cpp {

namespace {

// Angles below are written in degrees and multiplied by this, because the helper takes and returns
// radians.
constexpr float kDeg = skfDegToRad;

class MoveHelperTest : public PositionHelperFixture {
protected:
    // Builds an orientation whose third row is the given direction, with y as wanted up. The
    // callers pass horizontal directions, so the direction and the up are never parallel.
    static BXMatrix3 Facing(const BXVector3& at)
    {
        BXMatrix3 m;
        m.FromAtAndWantedUp(at, BXVector3(0, 1, 0));
        return m;
    }

    MoveHelper mHelper;
};

TEST_F(MoveHelperTest, TheSpeedRampsFromTheLowToTheHighSpeedAndNeverPassesTheTarget)
{
    struct Case {
        float angle;
        float dt;
        float step;
    };
    // The expected steps follow a ramp of 5 degrees a second up to 20 degrees left, 180 from 50
    // degrees on, and linear in between. For 35 degrees that is 5 + 15/30 * 175 = 92.5 a second,
    // so 9.25 in 0.1 s. The step takes the sign of the angle and is cut to the angle itself: 1
    // degree over a whole second gives 1, not 5.
    const Case cases[] = {
        {10 * kDeg, 0.1f, 0.5f * kDeg},   {35 * kDeg, 0.1f, 9.25f * kDeg},  {60 * kDeg, 0.1f, 18 * kDeg},
        {1 * kDeg, 1.0f, 1 * kDeg},       {-35 * kDeg, 0.1f, -9.25f * kDeg}, {120 * kDeg, 1.0f, 120 * kDeg},
        {20 * kDeg, 0.1f, 0.5f * kDeg},  {50 * kDeg, 0.1f, 18 * kDeg},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(mHelper.GetRotateSpeed(c.dt, c.angle), c.step, 1e-5f) << c.angle / kDeg;
}

TEST_F(MoveHelperTest, SettersKeepTheirRules)
{
    // The bounds are passed in reverse; the setter sorts them, so the minimum reads back as 1.
    mHelper.SetLookZone(2.0f, 1.0f);
    EXPECT_EQ(mHelper.GetLookZoneMin(), 1.0f);
    EXPECT_EQ(mHelper.GetLookZoneMax(), 2.0f);

    mHelper.SetLookUpdate(MoveHelper::LOOKUPDATE_NONE);
    EXPECT_EQ(mHelper.GetLookUpdate(), MoveHelper::LOOKUPDATE_NONE) << "wanted up is (0, 1, 0)";
    // An up other than (0, 1, 0) moves the helper out of the NONE type by itself. While that up is
    // set, asking for NONE again gives ROTATE, whereas AXIS is taken as asked.
    mHelper.SetLookPos(BXVector3(1, 0, 0), BXVector3(0, 0, 1));
    EXPECT_EQ(mHelper.GetLookUpdate(), MoveHelper::LOOKUPDATE_ROTATE) << "another up leaves type 0";
    mHelper.SetLookUpdate(MoveHelper::LOOKUPDATE_NONE);
    EXPECT_EQ(mHelper.GetLookUpdate(), MoveHelper::LOOKUPDATE_ROTATE);
    mHelper.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
    EXPECT_EQ(mHelper.GetLookUpdate(), MoveHelper::LOOKUPDATE_AXIS);

    // A zero axis has no direction and is replaced by +z; an axis of length 2 is stored with
    // length 1.
    mHelper.SetLookAxis(BXVector3(0, 0, 0));
    EXPECT_TRUE(Near(mHelper.GetLookAxis(), BXVector3(0, 0, 1)));
    mHelper.SetLookAxis(BXVector3(0, 2, 0));
    EXPECT_TRUE(Near(mHelper.GetLookAxis(), BXVector3(0, 1, 0)));

    BXMatrix3 frame = Facing(BXVector3(1, 0, 0));
    mHelper.SetLookOri(frame);
    BXMatrix3 back;
    mHelper.GetLookOri(back);
    EXPECT_TRUE(Near(back, frame));
}

TEST_F(MoveHelperTest, RotateModeTurnsAnObjectStepByStepOntoItsTarget)
{
    GOGameObj* object = Listed();
    Place(object, 0, 0, 0);
    mHelper.SetLookPos(BXVector3(10, 0, 0), BXVector3(0, 1, 0));
    // The return value is the angle found before the step, so the first call reports the full 90
    // degrees although it has already turned the object by 18.
    float left = mHelper.UpdateLook(0.1f, object->GetHandle(), false, false);
    EXPECT_NEAR(left, 90 * kDeg, 1e-4f);
    BXVector3 at = object->worldMatrix.GetRow(2);
    EXPECT_NEAR(std::acos(at.z), 18 * kDeg, 1e-4f) << "180 degrees a second";
    EXPECT_GT(at.x, 0.0f) << "toward the target";
    EXPECT_FALSE(mHelper.IsLookDirty());
    float previous = left;
    // The frame limit turns a helper that never arrives into a failure instead of a hang. Below 20
    // degrees a frame turns only 0.5 degrees, so that last stretch alone takes about 40 of the 200
    // frames.
    for (int frame = 0; frame < 200 && left > 0.0f; ++frame) {
        left = mHelper.UpdateLook(0.1f, object->GetHandle(), false, true);
        EXPECT_LE(left, previous);
        previous = left;
    }
    EXPECT_EQ(left, 0.0f);
    EXPECT_TRUE(Near(object->worldMatrix.GetRow(2), BXVector3(1, 0, 0)));
    EXPECT_TRUE(Near(object->worldMatrix.GetRow(1), BXVector3(0, 1, 0)));
}

TEST_F(MoveHelperTest, ALookPositionOnTheObjectLooksAlongZ)
{
    GOGameObj* object = Listed();
    Place(object, 1, 2, 3);
    // The target equals the object's position, so the difference is a zero vector with no
    // direction to normalise; the helper must fall back to +z.
    mHelper.SetLookPos(BXVector3(1, 2, 3), BXVector3(0, 1, 0));
    mHelper.UpdateLook(0.1f, object->GetHandle(), false, false);
    EXPECT_TRUE(Near(mHelper.GetLookDirection(), BXVector3(0, 0, 1)));
}

TEST_F(MoveHelperTest, TheRollStepTurnsUpAboutAFixedAt)
{
    // The frame is rolled 30 degrees about z while its at row already matches the target, so the
    // whole angle left is roll.
    const float roll = 30 * kDeg;
    BXMatrix3 orientation;
    orientation.SetRow(0, BXVector3(std::cos(roll), std::sin(roll), 0));
    orientation.SetRow(1, BXVector3(-std::sin(roll), std::cos(roll), 0));
    orientation.SetRow(2, BXVector3(0, 0, 1));
    mHelper.SetLookAt(BXVector3(0, 0, 1), BXVector3(0, 1, 0));
    const float left = mHelper.UpdateLook(0.1f, orientation, nullptr);
    EXPECT_NEAR(left, roll, 1e-4f);
    EXPECT_TRUE(Near(orientation.GetAt(), BXVector3(0, 0, 1)));
    const float rollLeft = MathUtil::Get3DVectorAngle(orientation.GetUp(), BXVector3(0, 1, 0));
    // At 30 degrees the ramp gives 5 + 10/30 * 175 = 63.3 degrees a second, so one step of 0.1 s
    // leaves about 23.7 degrees.
    EXPECT_NEAR(rollLeft, roll - mHelper.GetRotateSpeed(0.1f, roll), 1e-4f);
}

TEST_F(MoveHelperTest, QuaternionModeClosesInWithoutTurningBack)
{
    mHelper.SetLookUpdate(MoveHelper::LOOKUPDATE_QUATERNION);
    // The target lies about 101 degrees from the starting +z, slightly behind, so the path is long
    // enough to show a turn that swings back.
    const BXVector3 target(-1, 0, -0.2f);
    mHelper.SetLookAt(target, BXVector3(0, 1, 0));
    BXMatrix3 orientation = Facing(BXVector3(0, 0, 1));
    const BXVector3 goal = mHelper.GetLookDirection();
    float previous = MathUtil::Get3DVectorAngle(orientation.GetAt(), goal);
    // Any positive start value will do; it only lets the loop begin.
    float left = 1.0f;
    for (int frame = 0; frame < 300 && left > 0.0f; ++frame) {
        left = mHelper.UpdateLook(0.05f, orientation, nullptr);
        const float angle = MathUtil::Get3DVectorAngle(orientation.GetAt(), goal);
        EXPECT_LE(angle, previous + 1e-5f) << frame;
        previous = angle;
    }
    EXPECT_EQ(left, 0.0f);
    EXPECT_LT(previous, 0.01f);
}

TEST_F(MoveHelperTest, AxisModeTurnsOnlyAboutItsAxisEitherWay)
{
    // Both signs are run with a fresh helper, so the turn is checked clockwise and
    // counterclockwise from the same start.
    for (const float side : {1.0f, -1.0f}) {
        MoveHelper helper;
        helper.SetLookUpdate(MoveHelper::LOOKUPDATE_AXIS);
        helper.SetLookAxis(BXVector3(0, 1, 0));
        // The target is raised by 0.5, but a turn about y cannot lift the at row. The closest
        // reachable direction is (side, 0, 0), and the angle left must reach zero there.
        helper.SetLookAt(BXVector3(side, 0.5f, 0), BXVector3(0, 1, 0));
        BXMatrix3 orientation = Facing(BXVector3(0, 0, 1));
        float previous = helper.UpdateLook(0.1f, orientation, nullptr);
        EXPECT_NEAR(previous, 90 * kDeg, 1e-4f);
        for (int frame = 0; frame < 100 && previous > 0.0f; ++frame) {
            EXPECT_NEAR(orientation.GetAt().y, 0.0f, 1e-5f) << "the at axis keeps its height on the axis";
            const float left = helper.UpdateLook(0.1f, orientation, nullptr);
            EXPECT_LT(left, previous) << side;
            previous = left;
        }
        EXPECT_EQ(previous, 0.0f);
        EXPECT_TRUE(Near(orientation.GetAt(), BXVector3(side, 0, 0), 2e-3f)) << side;
    }
}

TEST_F(MoveHelperTest, TeleportTurnsAtOnce)
{
    GOGameObj* object = Listed();
    Place(object, 1, 0, 1);
    // From (1, 0, 1) to (1, 0, -5) the direction is (0, 0, -6), so at must be (0, 0, -1) after one
    // call without a time step. The translation row must survive the turn.
    mHelper.SetLookPos(BXVector3(1, 0, -5), BXVector3(0, 1, 0));
    mHelper.TeleportLook(object->GetHandle(), false);
    EXPECT_TRUE(Near(object->worldMatrix.GetRow(2), BXVector3(0, 0, -1)));
    EXPECT_TRUE(Near(Position(object), BXVector3(1, 0, 1)));
}

} // namespace

} // namespace MoveHelperTest_cpp
