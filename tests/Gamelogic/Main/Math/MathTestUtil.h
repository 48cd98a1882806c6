/*
 * Supplies the math tests with tolerance comparisons and repeatable random inputs. The Near
 * overloads return a GoogleTest result that carries the differing values, so they are used inside
 * EXPECT_TRUE; the 2D and 3x3 forms go through the 3D one, while the 4x4 and quaternion forms
 * compare their own components. TestRandom advances one integer state with each number drawn, so
 * inserting or removing a draw changes the inputs that follow it.
 */
#pragma once

#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"
#include "Gamelogic/Main/Math/BXVector2.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// Component-wise comparisons within a tolerance, reporting the whole value.
inline ::testing::AssertionResult Near(const BXVector3& a, const BXVector3& b, float tolerance)
{
    // The limit is inclusive, so a tolerance of 0 asks for equal components. A NaN fails every
    // comparison and is therefore reported as a failure.
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                         << ", " << b.z << ")";
}

inline ::testing::AssertionResult Near(const BXVector2& a, const BXVector2& b, float tolerance)
{
    // With both z components at 0 only x and y can differ; the failure text still prints three
    // numbers.
    return Near(BXVector3(a.x, a.y, 0.0f), BXVector3(b.x, b.y, 0.0f), tolerance);
}

inline ::testing::AssertionResult Near(const BXMatrix3& a, const BXMatrix3& b, float tolerance)
{
    for (int row = 0; row < 3; ++row) {
        ::testing::AssertionResult result = Near(a.GetRow(row), b.GetRow(row), tolerance);
        // The vector comparison has already written the two rows, so only the row number is added.
        if (!result)
            return result << " in row " << row;
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult Near(const BXMatrix4& a, const BXMatrix4& b, float tolerance)
{
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            // The negated form matters: a NaN difference makes <= false and is reported, while a
            // plain > would let it pass.
            if (!(std::fabs(a.m[row][col] - b.m[row][col]) <= tolerance))
                return ::testing::AssertionFailure()
                       << "m" << row << col << ": " << a.m[row][col] << " vs " << b.m[row][col];
        }
    }
    return ::testing::AssertionSuccess();
}

// Components are compared as they stand, so q and -q count as different although they describe the
// same rotation.
inline ::testing::AssertionResult Near(const BXQuaternion& a, const BXQuaternion& b, float tolerance)
{
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance && std::fabs(a.z - b.z) <= tolerance &&
        std::fabs(a.w - b.w) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

// A fixed, seeded source of test inputs, so every run checks the same cases.
class TestRandom {
public:
    explicit TestRandom(uint32_t seed) : muiState(seed) {}

    float Next(float min, float max)
    {
        // The unsigned product wraps modulo 2^32, which is well defined and gives the same
        // sequence for the same seed.
        muiState = muiState * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly and, divided by 2^24, form a fraction in [0, 1): a
        // state of 0x80000000 gives the middle of the range.
        return min + (max - min) * static_cast<float>(muiState >> 8) / static_cast<float>(1u << 24);
    }
    BXVector3 NextVector(float range)
    {
        return BXVector3(Next(-range, range), Next(-range, range), Next(-range, range));
    }
    BXVector3 NextUnit()
    {
        // The vector comes from a cube before it is normalized, so directions toward the cube's
        // corners turn up more often than those along the axes.
        BXVector3 v = NextVector(1.0f);
        v.Normalize();
        return v;
    }
    // A rotation about a random axis by an angle in [0, pi).
    BXMatrix3 NextRotation()
    {
        BXMatrix3 m;
        // Stopping at 3.1 keeps the angle short of a half turn, where an axis and its negative
        // describe the same rotation.
        m.FromAxisAngle(NextUnit(), Next(0.0f, 3.1f));
        return m;
    }

private:
    uint32_t muiState;
};
