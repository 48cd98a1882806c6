/*
 * Checks two collision math helpers on small inputs: the normal between two points with its
 * fallback for points that nearly coincide, and the product of a transposed matrix with another,
 * including output into an input.
 */
#include "Engine/Physic/PSColMath.h"

#include <gtest/gtest.h>

#include "BaseUtils/Math/BUMatrix3.h"
#include "BaseUtils/Math/BUVector3.h"

namespace PSColMathTest_cpp {

namespace {

TEST(PSColMathTest, NormalFromTwoPointsOrTheReversedDirection)
{
    struct Case {
        const char* name;
        BUVector3 a, b, direction, normal;
    };
    // The normal points from b to a: (0, 3, 0) and (0, 1, 0) give (0, 1, 0). A gap of 0.011 is
    // still used, 0.009 is not; then the direction is reversed and normalised, so (0, 0, 4) gives
    // (0, 0, -1).
    const Case cases[] = {
        {"apart", BUVector3(0, 3, 0), BUVector3(0, 1, 0), BUVector3(1, 0, 0), BUVector3(0, 1, 0)},
        {"same point", BUVector3(1, 1, 1), BUVector3(1, 1, 1), BUVector3(0, 0, 4), BUVector3(0, 0, -1)},
        {"far enough", BUVector3(0.011f, 0, 0), BUVector3(0, 0, 0), BUVector3(0, 5, 0), BUVector3(1, 0, 0)},
        {"too close", BUVector3(0.009f, 0, 0), BUVector3(0, 0, 0), BUVector3(0, 5, 0), BUVector3(0, -1, 0)},
    };
    for (const Case& c : cases) {
        BUVector3 out;
        CalculateNormalFromIntersectionAndWorldPos(c.a, c.b, c.direction, out);
        EXPECT_NEAR(out.x, c.normal.x, 1e-6f) << c.name;
        EXPECT_NEAR(out.y, c.normal.y, 1e-6f) << c.name;
        EXPECT_NEAR(out.z, c.normal.z, 1e-6f) << c.name;
    }
}

TEST(PSColMathTest, TransposeTimesIsTheTransposeOfTheFirstTimesTheSecond)
{
    BUMatrix3 a;
    BUMatrix3 b;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Neither matrix is symmetric, so a missing transpose shows.
            a.m[i][j] = static_cast<float>(1 + i * 3 + j);
            b.m[i][j] = static_cast<float>((i + 2 * j) % 4) - 1.0f;
        }
    }
    BUMatrix3 transposed;
    a.Transpose(transposed);
    BUMatrix3 expected;
    transposed.Multiply(expected, b);
    BUMatrix3 out;
    TransposeTimes(a, b, out);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            EXPECT_FLOAT_EQ(out.m[i][j], expected.m[i][j]) << i << j;
    }
    // out may be one of the inputs.
    TransposeTimes(a, b, a);
    EXPECT_FLOAT_EQ(a.m[1][2], expected.m[1][2]);
}

} // namespace

} // namespace PSColMathTest_cpp
