/*
 * Pins down the memory layout and the edge-case behaviour of the vector, plane and colour types.
 * Static assertions check sizes, bases and offsets while compiling, and the tests then run tables
 * of inputs with worked results. Much of it concerns inputs without an ordinary answer, such as
 * zero vectors, division by zero and parallel segments, where the types return a fixed fallback.
 * No test depends on another.
 */
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUMatrix.h"
#include "BaseUtils/Math/BUPlane.h"
#include "Gamelogic/Main/Math/BXPlane.h"
#include "Gamelogic/Main/Math/BXVector4.h"
#include "Gamelogic/Main/Math/RGBA.h"
#include "MathTestUtil.h"

namespace BXVectorTest_cpp {

namespace {

constexpr float kTol = 1e-6f;
constexpr float kHalfPi = 1.5707964f;

// The game's types are handed to the engine as they stand.
static_assert(sizeof(BXVector2) == 8);
static_assert(sizeof(BXVector3) == 12);
static_assert(sizeof(BXVector4) == 16);
// Nine packed floats, so the rows are not padded to four.
static_assert(sizeof(BXMatrix3) == 36);
static_assert(sizeof(BXMatrix4) == 64);
static_assert(sizeof(BXQuaternion) == 16);
static_assert(sizeof(BXPlane) == 16);
static_assert(sizeof(RGBA) == 4);
// Equal size plus inheritance means the game type adds no data of its own, so arrays of it have
// the same stride as the engine's.
static_assert(sizeof(BXVector3) == sizeof(BUVector3) && std::is_base_of_v<BUVector3, BXVector3>);
static_assert(sizeof(BXMatrix4) == sizeof(BUMatrix) && std::is_base_of_v<BUMatrix, BXMatrix4>);
// Standard layout rules out virtual functions and data split between base and derived class,
// either of which could move the floats.
static_assert(std::is_standard_layout_v<BXVector3> && std::is_standard_layout_v<BXMatrix4>);
static_assert(offsetof(BXPlane, mD) == 12 && offsetof(RGBA, a) == 3);

TEST(BXVectorTest, DefaultsAndConstants)
{
    EXPECT_EQ(BXVector2(), BXVector2(0.0f, 0.0f));
    EXPECT_EQ(BXVector3(), BXVector3(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(BXVector4(), BXVector4(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(BXPlane().GetNormal(), BXVector3::sZero);
    EXPECT_EQ(BXVector3::sUnitInvY, BXVector3(0.0f, -1.0f, 0.0f));
    EXPECT_EQ(BXVector4::sUnitW, BXVector4(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(BXVector2::sUnitInvX, BXVector2(-1.0f, 0.0f));
    // The invalid marker is positive infinity, which IsValid recognises without a special case.
    EXPECT_TRUE(std::isinf(BXVector3::sInvalid.x) && BXVector3::sInvalid.x > 0.0f);
    EXPECT_FALSE(BXVector3::sInvalid.IsValid());
    EXPECT_TRUE(BXVector3::sOne.IsValid());
}

TEST(BXVectorTest, IsValidTestsEveryComponentForAllExponentBits)
{
    const float nan = std::nanf("");
    // The bad component is y here and z in the next check, so testing x alone would not do.
    EXPECT_FALSE(BXVector3(1.0f, nan, 0.0f).IsValid());
    EXPECT_FALSE(BXVector3(0.0f, 0.0f, -INFINITY).IsValid());
    // The largest finite float still has one exponent bit clear, so extreme but finite values
    // count as valid.
    EXPECT_TRUE(BXVector3(FLT_MAX, -FLT_MAX, FLT_MIN).IsValid());
}

TEST(BXVectorTest, NormalizeFamilyOnSmallAndZeroVectors)
{
    // Normalize always yields a unit vector and falls back to +Z for input that is too short.
    // TryNormalize leaves such input as it was and reports length 0, so its caller can tell.
    struct Case {
        BXVector3 input;
        BXVector3 normalized;
        BXVector3 tried;
        float triedLength;
    };
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}, 0.0f},
        {{1e-7f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1e-7f, 0.0f, 0.0f}, 0.0f},
        {{3.0f, 4.0f, 0.0f}, {0.6f, 0.8f, 0.0f}, {0.6f, 0.8f, 0.0f}, 5.0f},
        {{0.0f, -2.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, {0.0f, -1.0f, 0.0f}, 2.0f},
    };
    for (const Case& c : cases) {
        BXVector3 normalized = c.input;
        normalized.Normalize();
        EXPECT_TRUE(Near(normalized, c.normalized, kTol));
        // Both calls work in place, so each gets its own copy of the input.
        BXVector3 tried = c.input;
        EXPECT_FLOAT_EQ(tried.TryNormalize(), c.triedLength);
        EXPECT_TRUE(Near(tried, c.tried, kTol));
    }
    // The two-dimensional fallback is +Y, again the last axis.
    BXVector2 small(1e-7f, 0.0f);
    small.Normalize();
    EXPECT_EQ(small, BXVector2(0.0f, 1.0f));
}

TEST(BXVectorTest, SetLength)
{
    struct Case {
        BXVector3 input;
        float length;
        BXVector3 expected;
    };
    // A zero vector takes the +Z fallback for a positive length but stays zero for a negative one.
    // A vector with a direction accepts a negative length and flips: (3, 0, 0) at -2 becomes (-2,
    // 0, 0). The last row scales by 10 / 5.
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 0.0f}, 5.0f, {0.0f, 0.0f, 5.0f}},
        {{0.0f, 0.0f, 0.0f}, -2.0f, {0.0f, 0.0f, 0.0f}},
        {{3.0f, 0.0f, 0.0f}, -2.0f, {-2.0f, 0.0f, 0.0f}},
        {{0.0f, 3.0f, 4.0f}, 10.0f, {0.0f, 6.0f, 8.0f}},
    };
    for (const Case& c : cases) {
        BXVector3 v = c.input;
        v.SetLength(c.length);
        EXPECT_TRUE(Near(v, c.expected, kTol));
    }
    BXVector2 zero;
    zero.SetLength(3.0f);
    EXPECT_EQ(zero, BXVector2(0.0f, 3.0f));
}

TEST(BXVectorTest, DivisionByZeroGivesTheLargestFloat)
{
    // Every component becomes FLT_MAX whatever its size, and the sign of the zero doesn't matter.
    // The result stays finite, so it would still pass IsValid.
    EXPECT_EQ(BXVector3(1.0f, 2.0f, 3.0f) / 0.0f, BXVector3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_EQ(BXVector3(1.0f, 2.0f, 3.0f) / -0.0f, BXVector3(FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_TRUE(Near(BXVector3(1.0f, 2.0f, 4.0f) / 2.0f, BXVector3(0.5f, 1.0f, 2.0f), kTol));
}

TEST(BXVectorTest, ProductsAndCross)
{
    const BXVector3 a(1.0f, 2.0f, 3.0f);
    const BXVector3 b(-2.0f, 0.5f, 4.0f);
    // Between two vectors * is the dot product: -2 + 1 + 12 = 11.
    EXPECT_FLOAT_EQ(a * b, 11.0f);
    // Worked by component: 2*4 - 3*0.5, 3*(-2) - 1*4 and 1*0.5 - 2*(-2).
    EXPECT_EQ(a ^ b, BXVector3(6.5f, -10.0f, 4.5f));
    EXPECT_EQ(a.Cross(b), a ^ b);
    EXPECT_EQ(BXVector3::sUnitY ^ BXVector3::sUnitZ, BXVector3::sUnitX);
    EXPECT_EQ(2.0f * a, a * 2.0f);
    // The overloaded ^ keeps its low C++ precedence, below * and ==, so a cross product inside a
    // larger expression needs parentheses.
    EXPECT_TRUE(Near(a.UnitCross(b), (a ^ b) * (1.0f / (a ^ b).Length()), kTol));
}

TEST(BXVectorTest, GetPerpNormal)
{
    struct Case {
        BXVector3 input;
        BXVector3 expected;
    };
    const float k = 1.0f / std::sqrt(6.0f);
    // Each expected vector is the axis of the input's smallest component, made perpendicular to
    // the input and normalised, with ties going to the later axis. For (1, 1, 1) that is Z minus a
    // third of the input, which points along (-1, -1, 2) with length 1 / k before scaling.
    const std::vector<Case> cases = {
        {{0.0f, 0.0f, 5.0f}, {0.0f, 1.0f, 0.0f}}, {{1.0f, 1.0f, 1.0f}, {-k, -k, 2.0f * k}},
        {{0.0f, 3.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}, {{2.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}},
        {{0.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases) {
        BXVector3 out;
        c.input.GetPerpNormal(out);
        EXPECT_TRUE(Near(out, c.expected, kTol));
        // The input keeps its own length, so this shows that only its direction matters.
        EXPECT_NEAR(out * c.input, 0.0f, kTol);
    }
}

TEST(BXVectorTest, RotationsTurnCounterClockwiseSeenFromTheAxis)
{
    struct Case {
        const char* name;
        BXVector3 result;
        BXVector3 expected;
    };
    BXVector3 z;
    // With a source argument the turned copy is written to the object. The form with only an angle
    // turns the object itself.
    z.RotateZ(BXVector3::sUnitX, kHalfPi);
    BXVector3 y;
    y.RotateY(BXVector3::sUnitZ, kHalfPi);
    BXVector3 yx = BXVector3::sUnitX;
    yx.RotateY(kHalfPi);
    BXVector3 x = BXVector3::sUnitY;
    x.RotateX(kHalfPi);
    BXVector3 axis;
    axis.Rotate(BXVector3::sUnitZ, BXVector3::sUnitX, kHalfPi);
    BXVector3 same = BXVector3(1.0f, 2.0f, 3.0f);
    // Source and destination are the same object. The turn gives (-3, 2, 1), and overwriting x
    // before z is computed would put the wrong value in z.
    same.Rotate(same, BXVector3::sUnitY, kHalfPi);
    BXVector3 sameY = BXVector3(1.0f, 2.0f, 3.0f);
    sameY.RotateY(kHalfPi);
    const std::vector<Case> cases = {
        {"RotateZ +X", z, {0.0f, -1.0f, 0.0f}},           {"RotateY +Z", y, {-1.0f, 0.0f, 0.0f}},
        {"RotateY +X", yx, {0.0f, 0.0f, 1.0f}},           {"RotateX +Y", x, {0.0f, 0.0f, -1.0f}},
        {"Rotate about X, +Z", axis, {0.0f, 1.0f, 0.0f}}, {"Rotate in place = RotateY", same, sameY},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Near(c.result, c.expected, kTol)) << c.name;

    BXVector2 v(1.0f, 0.0f);
    // In two dimensions a positive angle takes +X to +Y, opposite to RotateZ above, which takes it
    // to -Y.
    v.Rotate(kHalfPi);
    EXPECT_TRUE(Near(v, BXVector2(0.0f, 1.0f), kTol));
}

TEST(BXVectorTest, RGBAFromWordAndToVector)
{
    // The highest byte of the word is the first component and the lowest is alpha. Alpha sits at
    // byte 3 in memory, so on a little-endian machine the word is not a plain copy of the struct.
    const RGBA c(0x11223344u);
    EXPECT_EQ(c, RGBA(0x11, 0x22, 0x33, 0x44));
    const BXVector4 v = RGBA(255, 0, 51, 255).ToVector4();
    EXPECT_FLOAT_EQ(v.x, 1.0f);
    EXPECT_FLOAT_EQ(v.y, 0.0f);
    // Components are divided by 255, so 51 becomes 0.2.
    EXPECT_FLOAT_EQ(v.z, 0.2f);
    EXPECT_FLOAT_EQ(v.w, 1.0f);
}

TEST(BXVectorTest, PlaneFromPointNormalKeepsTheNormal)
{
    BXPlane plane;
    plane.FromPointNormal(BXVector3(0.0f, 2.0f, 0.0f), BXVector3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(plane.GetNormal(), BXVector3(0.0f, 3.0f, 0.0f));
    // mD is minus the dot product of normal and point, -(3 * 2). It scales with the normal, which
    // is stored without normalising, so the plane equation gives true distances only for a unit
    // normal.
    EXPECT_FLOAT_EQ(plane.mD, -6.0f);
}

TEST(BXVectorTest, PlaneIntersectSegment)
{
    BXPlane plane;
    plane.FromPointNormal(BXVector3(0.0f, 1.0f, 0.0f), BXVector3::sUnitY);
    struct Case {
        BXVector3 a;
        BXVector3 b;
        bool hits;
        BXVector3 point;
    };
    // In the first row the ends lie 2 above and 2 below the plane y = 1, so the hit is the
    // midpoint. An end touching the plane counts as a hit, while a segment lying in the plane does
    // not.
    const std::vector<Case> cases = {
        {{0.0f, 3.0f, 0.0f}, {2.0f, -1.0f, 0.0f}, true, {1.0f, 1.0f, 0.0f}},
        {{5.0f, 2.0f, 0.0f}, {5.0f, 1.0f, 0.0f}, true, {5.0f, 1.0f, 0.0f}}, // ends on the plane
        {{0.0f, 1.0f, 0.0f}, {4.0f, 1.0f, 0.0f}, false, {}},                // lies in it
        {{0.0f, 3.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, false, {}},                // stops short
        {{0.0f, 2.0f, 0.0f}, {1.0f, 2.00005f, 0.0f}, false, {}},            // nearly parallel
    };
    for (const Case& c : cases) {
        // A marker value that shows the output is left untouched on a miss.
        BXVector3 out(9.0f, 9.0f, 9.0f);
        EXPECT_EQ(plane.IntersectSegment(c.a, c.b, &out), c.hits);
        if (c.hits)
            EXPECT_TRUE(Near(out, c.point, kTol));
        else
            EXPECT_EQ(out, BXVector3(9.0f, 9.0f, 9.0f));
    }
    // The output pointer may be null when only the yes or no answer is wanted.
    EXPECT_TRUE(plane.IntersectSegment(BXVector3(0.0f, 3.0f, 0.0f), BXVector3(0.0f, 0.0f, 0.0f), nullptr));
}

} // namespace

} // namespace BXVectorTest_cpp
