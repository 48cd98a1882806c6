/*
 * Checks how MathUtil moves values toward a target over a time step: numbers, angles, vectors,
 * directions and orientations, followed by rounding, splitting and colour blending. The approach
 * functions share a pattern: a speed, fixed or derived from the remaining distance, is multiplied
 * by the time step, and a step that would pass the target returns the target. Exact comparisons
 * mark the places where the target itself must come back, while tolerances cover computed steps.
 * Random cases check the limits that tables cannot cover, such as staying in the angle range.
 */
#include <climits>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/MathUtil.h"
#include "MathTestUtil.h"

namespace MathUtilInterpolationTest_cpp {

namespace {

constexpr float kTol = 1e-5f;
constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;

TEST(MathUtilInterpolationTest, ScalarApproach)
{
    struct Case {
        const char* name;
        float result;
        float expected;
    };
    // Time, current value and target come first. The proportional form multiplies the distance by
    // a factor and holds the speed between a minimum and a maximum: 10 * 2 = 20, times 0.1, is 2.
    // The zone form picks a speed by distance: 2 lies halfway between the limits 1 and 3, so the
    // speed is halfway from 2 to 10, which is 6, and the step 0.6. Where two linear speeds are
    // given, the first applies upward and the second downward.
    const std::vector<Case> cases = {
        {"linear step", MathUtil::DoLinearInterpolation(0.1f, 0.0f, 1.0f, 5.0f), 0.5f},
        {"linear no overshoot", MathUtil::DoLinearInterpolation(0.5f, 0.0f, 1.0f, 5.0f), 1.0f},
        {"linear down no overshoot", MathUtil::DoLinearInterpolation(0.5f, 1.0f, -1.0f, 5.0f), -1.0f},
        {"linear at target", MathUtil::DoLinearInterpolation(0.5f, 2.0f, 2.0f, 5.0f), 2.0f},
        {"linear up speed", MathUtil::DoLinearInterpolation(0.1f, 0.0f, 10.0f, 2.0f, 7.0f), 0.2f},
        {"linear down speed", MathUtil::DoLinearInterpolation(0.1f, 0.0f, -10.0f, 2.0f, 7.0f), -0.7f},
        {"proportional", MathUtil::DoProportionalInterpolation(0.1f, 0.0f, 10.0f, 2.0f, 0.0f, 100.0f), 2.0f},
        {"proportional factor 0 moves at min",
         MathUtil::DoProportionalInterpolation(0.1f, 0.0f, 10.0f, 0.0f, 3.0f, 100.0f), 0.3f},
        {"proportional capped", MathUtil::DoProportionalInterpolation(0.1f, 0.0f, 10.0f, 2.0f, 0.0f, 5.0f), 0.5f},
        {"zone inner", MathUtil::DoZoneInterpolation(0.1f, 0.0f, 0.5f, 1.0f, 3.0f, 2.0f, 10.0f), 0.2f},
        {"zone between", MathUtil::DoZoneInterpolation(0.1f, 0.0f, -2.0f, 1.0f, 3.0f, 2.0f, 10.0f), -0.6f},
        {"zone outer", MathUtil::DoZoneInterpolation(0.1f, 0.0f, 5.0f, 1.0f, 3.0f, 2.0f, 10.0f), 1.0f},
        {"zone step past target", MathUtil::DoZoneInterpolation(1.0f, 0.0f, 0.5f, 1.0f, 3.0f, 2.0f, 10.0f), 0.5f},
        {"cubic smoothing ends", MathUtil::DoCubicSmoothing(1.0f, 5.0f, 6.0f, 1.0f, 2.0f), 2.0f},
        {"cubic smoothing middle", MathUtil::DoCubicSmoothing(0.5f, 1.0f, 1.0f, 0.0f, 0.0f), 0.75f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.result, c.expected, kTol) << c.name;
}

TEST(MathUtilInterpolationTest, VectorZoneStepsAlongTheLineAndStopsAtTheTarget)
{
    const BXVector3 from(0.0f, 0.0f, 0.0f);
    const BXVector3 to(3.0f, 4.0f, 0.0f);
    // The distance of 5 is at the outer limit, so the speed is 10 and the step 1, taken along
    // (0.6, 0.8).
    EXPECT_TRUE(Near(MathUtil::DoZoneInterpolation(0.1f, from, to, 1.0f, 5.0f, 2.0f, 10.0f),
                     BXVector3(0.6f, 0.8f, 0.0f), kTol));
    EXPECT_EQ(MathUtil::DoZoneInterpolation(1.0f, from, to, 1.0f, 5.0f, 2.0f, 10.0f), to);
    // With no distance left there is no direction to normalize, and the target must come back
    // unharmed.
    EXPECT_EQ(MathUtil::DoZoneInterpolation(1.0f, to, to, 1.0f, 5.0f, 2.0f, 10.0f), to);
}

TEST(MathUtilInterpolationTest, AngleApproachGoesTheShortWay)
{
    // From 3 to -3 the short way leads over pi and is only 2 pi - 6, about 0.283, so the angle
    // increases to 3.1.
    EXPECT_NEAR(MathUtil::DoLinearAngleInterpolation(1.0f, 3.0f, -3.0f, 0.1f), 3.1f, 1e-4f);
    // -3.2 comes back in range as 2 pi - 3.2.
    EXPECT_NEAR(MathUtil::DoLinearAngleInterpolation(1.0f, -3.0f, 3.0f, 0.2f), 2.0f * kPi - 3.2f, 1e-4f);
    // A step of 1 is longer than the 0.283 left, so it ends on the target.
    EXPECT_NEAR(MathUtil::DoLinearAngleInterpolation(1.0f, 3.0f, -3.0f, 1.0f), -3.0f, 1e-4f);
    EXPECT_NEAR(MathUtil::DoLinearAngleInterpolation(1.0f, 0.5f, 1.0f, 0.2f), 0.7f, 1e-6f);
    EXPECT_NEAR(MathUtil::DoProportionalAngleInterpolation(1.0f, 3.0f, -3.0f, 1.0f, 0.0f, 10.0f), -3.0f, 1e-4f);
    // A quarter of the 2 pi - 6 left, the short way.
    EXPECT_NEAR(MathUtil::DoProportionalAngleInterpolation(1.0f, 3.0f, -3.0f, 0.25f, 0.0f, 10.0f),
                3.0f + 0.25f * (2.0f * kPi - 6.0f), 1e-4f);
}

TEST(MathUtilInterpolationTest, WrapAngle)
{
    // The range is open at -pi and closed at pi, so -pi comes back as pi. An input may be several
    // turns away: 20 loses three of them.
    const std::vector<std::pair<float, float>> cases = {
        {0.0f, 0.0f},
        {kPi, kPi},
        {-kPi, kPi},
        {4.0f, 4.0f - 2.0f * kPi},
        {-4.0f, 2.0f * kPi - 4.0f},
        {20.0f, 20.0f - 6.0f * kPi},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_NEAR(MathUtil::WrapAngle(input), expected, 1e-5f) << input;
}

TEST(MathUtilInterpolationTest, AngleResultsStayInRange)
{
    TestRandom random(43);
    for (int i = 0; i < 500; ++i) {
        const float current = random.Next(-kPi, kPi);
        const float target = random.Next(-kPi, kPi);
        const float dt = random.Next(0.0f, 0.5f);
        const float linear = MathUtil::DoLinearAngleInterpolation(dt, current, target, random.Next(0.0f, 20.0f));
        const float proportional =
            MathUtil::DoProportionalAngleInterpolation(dt, current, target, random.Next(0.0f, 10.0f), 0.1f, 8.0f);
        const float wrapped = MathUtil::WrapAngle(random.Next(-100.0f, 100.0f));
        for (float angle : {linear, proportional, wrapped}) {
            // The open lower end is given a little slack for rounding, while the upper limit is
            // strict.
            EXPECT_GT(angle, -kPi - 1e-6f);
            EXPECT_LE(angle, kPi);
        }
    }
}

TEST(MathUtilInterpolationTest, VectorFormsNeverOvershoot)
{
    TestRandom random(47);
    for (int i = 0; i < 200; ++i) {
        const BXVector3 current = random.NextVector(10.0f);
        const BXVector3 target = random.NextVector(10.0f);
        const float dt = random.Next(0.0f, 1.0f);
        const float distance = (target - current).Length();
        const BXVector3 linear = MathUtil::DoLinearVector3Interpolation(dt, current, target, random.Next(0.0f, 20.0f));
        const BXVector3 proportional =
            MathUtil::DoProportionalVector3Interpolation(dt, current, target, random.Next(0.0f, 5.0f));
        const BXVector3 zone = MathUtil::DoZoneInterpolation(dt, current, target, 1.0f, 5.0f, 2.0f, 30.0f);
        for (const BXVector3& v : {linear, proportional, zone}) {
            // The two distance checks work together: this one stops a step that is too long, and
            // the next one stops a step that leads away from the target.
            EXPECT_LE((v - current).Length(), distance + 1e-4f);
            EXPECT_LE((target - v).Length(), distance + 1e-4f);
            // Each moves along the line from current to target.
            EXPECT_LT(((v - current) ^ (target - current)).Length(), 1e-3f * (1.0f + distance * distance));
        }
    }
    // The linear form moves all components so they arrive together.
    const BXVector3 step =
        MathUtil::DoLinearVector3Interpolation(0.5f, BXVector3::sZero, BXVector3(3.0f, 4.0f, 0.0f), 2.0f);
    // Speed 2 for a time of 0.5 moves 1 of the distance of 5, so each component covers a fifth of
    // its way.
    EXPECT_TRUE(Near(step, BXVector3(0.6f, 0.8f, 0.0f), kTol));
    // Factor 1 over a time of 2 would cover twice the distance; the result stops exactly at the
    // target.
    EXPECT_TRUE(Near(MathUtil::DoProportionalVector3Interpolation(2.0f, BXVector3::sZero, BXVector3::sOne, 1.0f),
                     BXVector3::sOne, 0.0f));
}

TEST(MathUtilInterpolationTest, DirectionTurns)
{
    const BXVector3 x = BXVector3::sUnitX;
    const BXVector3 z = BXVector3::sUnitZ;
    // A turn of 0.1 from +X toward +Z.
    const BXVector3 turned(std::cos(0.1f), 0.0f, std::sin(0.1f));
    // Equal speeds of 1 make the zone limits irrelevant here, and in the next call a factor of 0
    // leaves the minimum speed of 1, so both turn by 0.1. The third call also keeps the length 3
    // of its start vector.
    EXPECT_TRUE(Near(MathUtil::DoZoneAngleInterpolation(0.1f, x, z, 0.0f, 1.0f, 1.0f, 1.0f), turned, kTol));
    EXPECT_TRUE(Near(MathUtil::DoProportionalInterpolationNormal(0.1f, x, z, 0.0f, 1.0f, 1.0f), turned, kTol));
    EXPECT_TRUE(Near(MathUtil::InterpolateVectorByRotation(0.1f, 1.0f, x * 3.0f, z), turned * 3.0f, kTol));
    // Past the remaining angle: the target (keeping from's length).
    EXPECT_TRUE(Near(MathUtil::InterpolateVectorByRotation(1.0f, 5.0f, x * 3.0f, z), z * 3.0f, kTol));
    EXPECT_EQ(MathUtil::DoZoneAngleInterpolation(1.0f, x, z, 0.0f, 1.0f, 5.0f, 5.0f), z);
    // Less than a degree apart: the target.
    const BXVector3 close(std::cos(0.01f), 0.0f, std::sin(0.01f));
    // The directions are 0.01 radians apart, about 0.57 degrees. A normal step would turn by only
    // 0.001, so an exact match shows the snap to the target.
    EXPECT_EQ(MathUtil::DoZoneAngleInterpolation(0.001f, x, close, 0.0f, 1.0f, 1.0f, 1.0f), close);
    EXPECT_EQ(MathUtil::DoProportionalInterpolationNormal(0.001f, x, close, 0.0f, 1.0f, 1.0f), close);
}

TEST(MathUtilInterpolationTest, ZoneTurnWithEqualLimitsStepsBetweenTheSpeeds)
{
    const BXVector3 x = BXVector3::sUnitX;
    const BXVector3 z = BXVector3::sUnitZ;
    // 90 degrees apart, at or beyond the limit: the outer speed.
    const BXVector3 beyond = MathUtil::DoZoneAngleInterpolation(0.1f, x, z, kHalfPi, kHalfPi, 1.0f, 2.0f);
    // Equal limits leave no width to blend over, and dividing by it would be a division by zero.
    // The outer speed of 2 turns by 0.2.
    EXPECT_TRUE(Near(beyond, BXVector3(std::cos(0.2f), 0.0f, std::sin(0.2f)), kTol));
    // 45 degrees apart, inside it: the inner speed.
    const BXVector3 between = BXVector3(1.0f, 0.0f, 1.0f) * 0.70710677f;
    const BXVector3 inside = MathUtil::DoZoneAngleInterpolation(0.1f, x, between, 1.0f, 1.0f, 1.0f, 2.0f);
    // 45 degrees is 0.785 radians, below the limit of 1, so the turn is 0.1.
    EXPECT_TRUE(Near(inside, BXVector3(std::cos(0.1f), 0.0f, std::sin(0.1f)), kTol));
}

TEST(MathUtilInterpolationTest, OppositeDirectionsTurnThroughAReferencePlane)
{
    struct Case {
        BXVector3 current;
        // The turn axis: the direction keeps square to it.
        BXVector3 axis;
    };
    const std::vector<Case> cases = {
        {BXVector3::sUnitX, BXVector3::sUnitY}, // about the vertical
        {BXVector3::sUnitY, BXVector3::sUnitX}, // straight up: about X
    };
    for (const Case& c : cases) {
        // Opposite vectors have a zero cross product, so they do not determine a turn axis
        // themselves.
        const BXVector3 target = -c.current;
        const BXVector3 zone = MathUtil::DoZoneAngleInterpolation(0.1f, c.current, target, 0.0f, 1.0f, 1.0f, 1.0f);
        const BXVector3 normal = MathUtil::DoProportionalInterpolationNormal(0.1f, c.current, target, 0.0f, 1.0f, 1.0f);
        for (const BXVector3& v : {zone, normal}) {
            // The * between vectors is the dot product: the first check fixes the size of the
            // turn, the second its plane. The size alone would accept a turn about a wrong axis.
            EXPECT_NEAR(v * c.current, std::cos(0.1f), kTol);
            EXPECT_NEAR(v * c.axis, 0.0f, kTol);
        }
    }
}

TEST(MathUtilInterpolationTest, OrientationApproach)
{
    BXMatrix3 target;
    target.FromAxisAngle(BXVector3::sUnitY, 1.0f);
    const BXMatrix3& start = BXMatrix3::sIdentity;
    // Speed 2 for a time of 0.1 turns by 0.2 of the 1 radian that separates the orientations.
    BXMatrix3 step = MathUtil::DoLinearInterpolationOri(0.1f, start, target, 2.0f);
    BXMatrix3 expected;
    expected.FromAxisAngle(BXVector3::sUnitY, 0.2f);
    EXPECT_TRUE(Near(step, expected, kTol));
    // Arriving returns the target exactly, however close the rotation got.
    BXMatrix3 current = start;
    // Five steps of 0.2 make up the turn of 1; the sixth covers a remainder that rounding may
    // leave.
    for (int frame = 0; frame < 6; ++frame)
        current = MathUtil::DoLinearInterpolationOri(0.1f, current, target, 2.0f);
    EXPECT_TRUE(Near(current, target, 0.0f));

    // Factor 5 times 0.1 covers half of the remaining turn.
    step = MathUtil::DoProportionalInterpolationOri(0.1f, start, target, 5.0f);
    expected.FromAxisAngle(BXVector3::sUnitY, 0.5f);
    EXPECT_TRUE(Near(step, expected, kTol));
    BXMatrix3 near;
    near.FromAxisAngle(BXVector3::sUnitY, 1.0005f);
    // Only 0.0005 radians remain. Halving that again and again would never arrive, so the target
    // is returned exactly.
    EXPECT_TRUE(Near(MathUtil::DoProportionalInterpolationOri(0.1f, near, target, 5.0f), target, 0.0f));
}

TEST(MathUtilInterpolationTest, InterpolateMatrixIsElementWise)
{
    BXMatrix3 quarter;
    quarter.FromAxisAngle(BXVector3::sUnitZ, kHalfPi);
    // Blending the elements does not give a rotation: the first row becomes (0.5, -0.5, 0), whose
    // length is 0.707 instead of 1.
    const BXMatrix3 mid = MathUtil::Interpolate(BXMatrix3::sIdentity, quarter, 0.5f);
    EXPECT_NEAR(mid.m[0][0], 0.5f, kTol);
    EXPECT_NEAR(mid.m[0][1], -0.5f, kTol);
    EXPECT_NEAR(mid.m[2][2], 1.0f, kTol);
    BXVector3 out;
    // The vector form does not limit the factor: 1.5 goes half the distance past the end.
    MathUtil::Interpolate(BXVector3::sZero, BXVector3(2.0f, 4.0f, 6.0f), 1.5f, out);
    EXPECT_EQ(out, BXVector3(3.0f, 6.0f, 9.0f));
}

TEST(MathUtilInterpolationTest, NumericHelpers)
{
    EXPECT_EQ(MathUtil::CycleValue(370.0f, 0.0f, 360.0f), 10.0f);
    EXPECT_EQ(MathUtil::CycleValue(-10.0f, 0.0f, 360.0f), 350.0f);
    // At most one span is added or removed, so 730 ends at 370, still above the range.
    EXPECT_EQ(MathUtil::CycleValue(730.0f, 0.0f, 360.0f), 370.0f);
    EXPECT_EQ(MathUtil::Clamp(5.0f, 0.0f, 1.0f), 1.0f);
    EXPECT_EQ(MathUtil::Clamp(-5.0f, 0.0f, 1.0f), 0.0f);
    // The maximum is tested first.
    EXPECT_EQ(MathUtil::Clamp(0.5f, 1.0f, 0.0f), 0.0f);
    const BXVector2 bezier =
        MathUtil::CalculatePosOnCubicBezier(0.5f, BXVector2(0, 0), BXVector2(0, 4), BXVector2(4, 4), BXVector2(4, 0));
    // At 0.5 the four points weigh 1, 3, 3 and 1 eighths: x is (12 + 4) / 8 = 2 and y is (12 + 12)
    // / 8 = 3.
    EXPECT_TRUE(Near(bezier, BXVector2(2.0f, 3.0f), kTol));
    int a = 1;
    int b = 2;
    MathUtil::Swap(a, b);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(MathUtilInterpolationTest, RoundSaturates)
{
    // Halves round away from zero. Converting a float that an int cannot hold is undefined in C++,
    // so large and infinite inputs must stop at the limits and NaN gives 0. 2147483520 is the
    // largest float below 2^31 and still converts exactly.
    const std::vector<std::pair<float, int>> cases = {
        {2.5f, 3},
        {-2.5f, -3},
        {-0.4f, 0},
        {0.4f, 0},
        {1.49f, 1},
        {-1.5f, -2},
        {1e20f, INT_MAX},
        {-1e20f, INT_MIN},
        {INFINITY, INT_MAX},
        {-INFINITY, INT_MIN},
        {std::nanf(""), 0},
        {2147483520.0f, 2147483520},
        {-2147483648.0f, INT_MIN},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(MathUtil::Round(input), expected) << input;
}

TEST(MathUtilInterpolationTest, ModF)
{
    struct Case {
        float input;
        float fraction;
        float integer;
    };
    // The fraction keeps the sign of the input. Floats of this size have no fraction and exceed a
    // 32-bit integer, so the whole part must survive without passing through one. Infinity and NaN
    // give 0 for both parts.
    const std::vector<Case> cases = {
        {3.75f, 0.75f, 3.0f},   {-3.75f, -0.75f, -3.0f}, {0.25f, 0.25f, 0.0f},
        {1e12f, 0.0f, 1e12f},   {-3e10f, 0.0f, -3e10f},  {1e20f, 0.0f, 1e20f},
        {INFINITY, 0.0f, 0.0f}, {-INFINITY, 0.0f, 0.0f}, {std::nanf(""), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        // The preset matches no expected value, so an output left unwritten would fail.
        float integer = -7.0f;
        const float fraction = MathUtil::ModF(c.input, &integer);
        EXPECT_EQ(fraction, c.fraction) << c.input;
        EXPECT_EQ(integer, c.integer) << c.input;
    }
}

TEST(MathUtilInterpolationTest, InterpolateColorSaturates)
{
    struct Case {
        RGBA a;
        RGBA b;
        float t;
        RGBA expected;
    };
    const RGBA black(0, 0, 0, 0);
    const RGBA white(255, 255, 255, 255);
    // Channels are cut, not rounded: half of 255 is 127.5 and gives 127. Factors outside 0 to 1 go
    // past the end colours, and each channel is held within 0 to 255 instead of wrapping, so 510
    // becomes 255 and -255 becomes 0.
    const std::vector<Case> cases = {
        {black, white, 0.5f, RGBA(127, 127, 127, 127)},
        {RGBA(10, 200, 0, 255), RGBA(20, 100, 255, 0), 0.5f, RGBA(15, 150, 127, 127)},
        {black, white, 1.0f, white},
        {black, white, 2.0f, white},
        {white, black, 2.0f, black},
        {black, white, -1.0f, black},
        {black, white, 1e20f, white},
        {black, white, INFINITY, white},
        {black, white, std::nanf(""), black},
    };
    for (const Case& c : cases) {
        // The start colour equals none of the expected ones, so a call that writes nothing is
        // noticed.
        RGBA out(1, 2, 3, 4);
        MathUtil::InterpolateColor(c.a, c.b, c.t, out);
        EXPECT_EQ(out, c.expected) << c.t;
    }
}

} // namespace

} // namespace MathUtilInterpolationTest_cpp
