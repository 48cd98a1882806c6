/*
 * Checks the 3x3 matrix product, scaling, transpose and inverse against results worked out by
 * hand. Make builds the inputs and expected values row by row, and Near compares them element by
 * element and reports the first mismatch. Several calls pass the same matrix as input and output,
 * because the operations have to work in place.
 */
#include "BaseUtils/Math/BUMatrix3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace BUMatrix3Test_cpp {

namespace {

// Needs nine values in row order; the list's length is not checked.
BUMatrix3 Make(std::initializer_list<float> values)
{
    BUMatrix3 m;
    const float* v = values.begin();
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m.m[row][col] = *v++;
    }
    return m;
}

::testing::AssertionResult Near(const BUMatrix3& actual, const BUMatrix3& expected, float tol = 1e-5f)
{
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (std::fabs(actual.m[row][col] - expected.m[row][col]) > tol)
                return ::testing::AssertionFailure() << "m[" << row << "][" << col << "] = " << actual.m[row][col]
                                                     << ", expected " << expected.m[row][col];
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(BUMatrix3Test, MultiplyIsRowByColumn)
{
    const BUMatrix3 a = Make({1, 2, 3, 4, 5, 6, 7, 8, 10});
    const BUMatrix3 b = Make({0, 1, 0, -1, 0, 0, 0, 0, 2});
    BUMatrix3 out;
    a.Multiply(out, b);
    // Row 0 is 1 * (0, 1, 0) + 2 * (-1, 0, 0) + 3 * (0, 0, 2) = (-2, 1, 6).
    EXPECT_TRUE(Near(out, Make({-2, 1, 6, -5, 4, 12, -8, 7, 20})));
    BUMatrix3 inPlace = a;
    // The output is also the left operand, so writing results before all inputs are read would
    // spoil later elements.
    inPlace.Multiply(inPlace, b);
    EXPECT_TRUE(Near(inPlace, out));

    a.Multiply(out, 0.5f);
    EXPECT_TRUE(Near(out, Make({0.5f, 1, 1.5f, 2, 2.5f, 3, 3.5f, 4, 5})));
}

TEST(BUMatrix3Test, TransposeSwapsRowsAndColumns)
{
    BUMatrix3 m = Make({1, 2, 3, 4, 5, 6, 7, 8, 9});
    m.Transpose(m);
    EXPECT_TRUE(Near(m, Make({1, 4, 7, 2, 5, 8, 3, 6, 9}), 0.0f));
}

TEST(BUMatrix3Test, InvertGivesTheInverse)
{
    const BUMatrix3 m = Make({2, 0, 1, 1, 3, 0, 0, 1, 4}); // determinant 25
    BUMatrix3 inverse;
    m.Invert(inverse);
    EXPECT_TRUE(Near(
        inverse, Make({12 / 25.f, 1 / 25.f, -3 / 25.f, -4 / 25.f, 8 / 25.f, 1 / 25.f, 1 / 25.f, -2 / 25.f, 6 / 25.f})));
    BUMatrix3 product;
    m.Multiply(product, inverse);
    BUMatrix3 identity;
    identity.SetIdentity();
    EXPECT_TRUE(Near(product, identity));
}

TEST(BUMatrix3Test, InvertOfSingularMatrixIsZero)
{
    const BUMatrix3 cases[] = {
        Make({1, 2, 3, 2, 4, 6, 0, 1, 1}), // two proportional rows
        Make({0, 0, 0, 0, 0, 0, 0, 0, 0}),
        Make({1, 0, 0, 0, 1, 0, 0, 0, 0}),
    };
    for (const BUMatrix3& m : cases) {
        // The sevens show that Invert really writes the zeros instead of leaving the output alone.
        BUMatrix3 out = Make({7, 7, 7, 7, 7, 7, 7, 7, 7});
        m.Invert(out);
        EXPECT_TRUE(Near(out, Make({0, 0, 0, 0, 0, 0, 0, 0, 0}), 0.0f));
    }
}

} // namespace BUMatrix3Test_cpp
