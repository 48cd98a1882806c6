/*
 * Multiplies, scales, transposes and inverts small matrices; Invert finishes by scaling its
 * adjugate with the second Multiply.
 */
#include "BaseUtils/Math/BUMatrix3.h"

void BUMatrix3::SetIdentity()
{
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            m[row][col] = row == col ? 1.0f : 0.0f;
    }
}

void BUMatrix3::Multiply(BUMatrix3& out, const BUMatrix3& other) const
{
    // Writing straight to out would overwrite elements still to be read when out is this or other.
    BUMatrix3 result;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            result.m[row][col] =
                m[row][0] * other.m[0][col] + m[row][1] * other.m[1][col] + m[row][2] * other.m[2][col];
        }
    }
    out = result;
}

void BUMatrix3::Multiply(BUMatrix3& out, float factor) const
{
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            out.m[row][col] = m[row][col] * factor;
    }
}

void BUMatrix3::Transpose(BUMatrix3& out) const
{
    BUMatrix3 result;
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col)
            result.m[col][row] = m[row][col];
    }
    out = result;
}

void BUMatrix3::Invert(BUMatrix3& out) const
{
    BUMatrix3 adjugate;
    // The cofactors are stored already transposed, so the first column holds those of row 0, which
    // the determinant reuses. For a diagonal of 2, 4, 5 the adjugate is 20, 10, 8 and the
    // determinant 40, giving 0.5, 0.25, 0.2.
    adjugate.m[0][0] = m[1][1] * m[2][2] - m[1][2] * m[2][1];
    adjugate.m[0][1] = m[0][2] * m[2][1] - m[0][1] * m[2][2];
    adjugate.m[0][2] = m[0][1] * m[1][2] - m[0][2] * m[1][1];
    adjugate.m[1][0] = m[1][2] * m[2][0] - m[1][0] * m[2][2];
    adjugate.m[1][1] = m[0][0] * m[2][2] - m[0][2] * m[2][0];
    adjugate.m[1][2] = m[0][2] * m[1][0] - m[0][0] * m[1][2];
    adjugate.m[2][0] = m[1][0] * m[2][1] - m[1][1] * m[2][0];
    adjugate.m[2][1] = m[0][1] * m[2][0] - m[0][0] * m[2][1];
    adjugate.m[2][2] = m[0][0] * m[1][1] - m[0][1] * m[1][0];
    const float determinant = m[0][0] * adjugate.m[0][0] + m[0][1] * adjugate.m[1][0] + m[0][2] * adjugate.m[2][0];
    // The test is exact: a tiny non-zero determinant is still divided by.
    if (determinant == 0.0f) {
        adjugate.Multiply(out, 0.0f);
        return;
    }
    adjugate.Multiply(out, 1.0f / determinant);
}
