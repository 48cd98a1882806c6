// 3x3 float matrix, row-major, row vectors as for BUMatrix. The default
// constructor leaves it unset.
#pragma once

class BUMatrix3 {
public:
    BUMatrix3() = default;

    void SetIdentity();

    // out = this x other; out may be this or other.
    void Multiply(BUMatrix3& out, const BUMatrix3& other) const;
    // out = every element times factor.
    void Multiply(BUMatrix3& out, float factor) const;
    void Transpose(BUMatrix3& out) const;
    // Adjugate over determinant; a determinant of exactly 0 gives the zero
    // matrix.
    void Invert(BUMatrix3& out) const;

    float m[3][3];
};
