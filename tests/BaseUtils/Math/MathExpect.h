// Tolerant comparisons of math values for the tests.
#pragma once

#include "BaseUtils/Math/BUMatrix_BC.h"
#include "BaseUtils/Math/BUQuaternion.h"
#include "BaseUtils/Math/BUVector3.h"

#include <gtest/gtest.h>

#include <cmath>

// The tolerance is absolute and applies to each component on its own, so it suits values around
// one; pass a larger tol for big coordinates. A NaN component fails the check, since its
// comparison is false.
inline ::testing::AssertionResult VecNear(const BUVector3& actual, const BUVector3& expected, float tol = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") != ("
                                         << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Components are compared with their signs, so q and -q count as different although they stand for
// the same rotation. The expected value must have the sign that the tested code produces.
inline ::testing::AssertionResult QuatNear(const BUQuaternion& actual, const BUQuaternion& expected, float tol = 1e-5f)
{
    if (std::fabs(actual.x - expected.x) <= tol && std::fabs(actual.y - expected.y) <= tol &&
        std::fabs(actual.z - expected.z) <= tol && std::fabs(actual.w - expected.w) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << actual.x << ", " << actual.y << ", " << actual.z << ", " << actual.w
                                         << ") != (" << expected.x << ", " << expected.y << ", " << expected.z << ", "
                                         << expected.w << ")";
}

inline ::testing::AssertionResult MatNear(const BUMatrix_BC& actual, const BUMatrix_BC& expected, float tol = 1e-5f)
{
    // Stops at the first element outside the tolerance, going row by row, so the message names
    // that element alone.
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            if (std::fabs(actual.m[row][col] - expected.m[row][col]) > tol)
                return ::testing::AssertionFailure() << "m[" << row << "][" << col << "] = " << actual.m[row][col]
                                                     << ", expected " << expected.m[row][col];
        }
    }
    return ::testing::AssertionSuccess();
}

// Builds a matrix from 16 values, row by row.
template <class M>
M MatrixFromRows(std::initializer_list<float> values)
{
    // M needs a float member m[4][4]. The list must hold at least 16 values, because the loop
    // takes 16 without asking for its size; value 6, counted from zero, lands in m[1][2].
    M result;
    const float* v = values.begin();
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            result.m[row][col] = *v++;
    }
    return result;
}
