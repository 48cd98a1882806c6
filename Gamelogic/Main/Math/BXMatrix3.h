#pragma once

#include "BaseUtils/Math/BUMatrix3.h"
#include "Gamelogic/Main/Math/BXVector3.h"

// The game's rotation matrix: an engine BUMatrix3 (nine floats, row-major)
// whose rows are the frame's right, up and at axes. It starts at zero.
// Rotations turn counter-clockwise seen from the positive end of the axis,
// except FromYawPitchRoll.
class BXMatrix3 : public BUMatrix3 {
public:
    static constexpr int kRightRow = 0;
    static constexpr int kUpRow = 1;
    static constexpr int kAtRow = 2;

    BXMatrix3();

    BXVector3 GetRow(int row) const { return BXVector3(m[row][0], m[row][1], m[row][2]); }
    void SetRow(int row, const BXVector3& v);
    BXVector3 GetRight() const { return GetRow(kRightRow); }
    BXVector3 GetUp() const { return GetRow(kUpRow); }
    BXVector3 GetAt() const { return GetRow(kAtRow); }

    // (row0 . v, row1 . v, row2 . v): world to local for a rotation.
    BXVector3 operator*(const BXVector3& v) const;
    BXMatrix3 operator*(const BXMatrix3& o) const;
    // this := transpose(this) x o.
    void TransposeMultiply(const BXMatrix3& o);
    BXMatrix3 GetTranspose() const;
    float Determinant() const;

    void FromAxisAngle(const BXVector3& axis, float angle);
    // The inverse of FromAxisAngle: the angle in [0, pi], the axis unit.
    void ToAxisAngle(BXVector3& axis, float& angle) const;
    // Roll about Z, then pitch about X, then yaw about Y, each turning the
    // other way: a positive yaw turns at from +Z toward +X.
    void FromYawPitchRoll(float yaw, float pitch, float roll);

    // Frames from one exact axis and one wanted axis, straightened against
    // the exact one.
    void FromAtAndWantedUp(const BXVector3& at, const BXVector3& wantedUp);
    void FromUpAndWantedAt(const BXVector3& up, const BXVector3& wantedAt);
    void FromRightAndWantedUp(const BXVector3& right, const BXVector3& wantedUp);
    void FromUpAndWantedRight(const BXVector3& up, const BXVector3& wantedRight);

    // this := this x rotation about the world axis; the forms taking a
    // matrix rotate a copy of it into this.
    void Rotate(const BXVector3& axis, float angle);
    void Rotate(const BXMatrix3& source, const BXVector3& axis, float angle);
    void RotateY(float angle);
    void RotateY(const BXMatrix3& source, float angle);
    void RotateZ(float angle);
    // Rotations about the frame's own right and up axes.
    void RotateLocalXCCW(float angle);
    void RotateLocalYCCW(float angle);

    // this := a turned toward b by the fraction t of the rotation between
    // them (t not clamped).
    void Slerp(const BXMatrix3& a, const BXMatrix3& b, float t);
    // Adjugate over determinant; a determinant of at most threshold (in
    // size) gives the zero matrix.
    void Inverse(float threshold);

    static const BXMatrix3 sZero;
    static const BXMatrix3 sIdentity;

private:
    void PostMultiply(const BUMatrix3& rotation);
    // Writes the three rows of a frame; the third goes to the row left.
    void SetFrame(int exactRow, const BXVector3& exact, int secondRow, const BXVector3& second, const BXVector3& third);
};

// v x M = v.x row0 + v.y row1 + v.z row2: local to world.
BXVector3 operator*(const BXVector3& v, const BXMatrix3& m);
