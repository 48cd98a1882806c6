#pragma once

#include "BaseUtils/Math/BUMatrix.h"
#include "Gamelogic/Main/Math/BXVector3.h"

class BXMatrix3;

// The game's transform: an engine BUMatrix (sixteen floats, same row order,
// copied word for word from engine transforms). Rows 0-2 are right, up and
// at with a fourth column of 0, row 3 the translation and 1. It starts at
// zero with m33 = 1, which is not the identity.
class BXMatrix4 : public BUMatrix {
public:
    BXMatrix4();
    BXMatrix4(const BUMatrix& m) : BUMatrix(m) {}
    // The transform of to relative to from (see GetTransformFromTo).
    BXMatrix4(const BXMatrix4& from, const BXMatrix4& to);

    BXVector3 GetRow(int row) const { return BUMatrix::GetRow(row); }
    BXVector3 GetTranslation() const { return GetRow(3); }
    void SetTranslation(const BXVector3& t) { SetRow(3, t); }
    // The 3x3 part, and setting it with a fourth column of 0.
    void GetRotation(BXMatrix3& out) const;
    void SetRotation(const BXMatrix3& rotation);

    // this x o: this transform first, then o.
    BXMatrix4 operator*(const BXMatrix4& o) const;
    // (p, 1) x M divided by the resulting w (not tested for 0).
    BXVector3 TransformPoint(const BXVector3& p) const;
    // Into the frame of an orthonormal transform.
    BXVector3 GlobalToLocalPoint(const BXVector3& p) const;
    BXVector3 GlobalToLocalVector(const BXVector3& v) const;

    // Inverse of a rigid transform.
    void InverseOrthogonal();
    // General inverse by cofactors; a determinant of at most threshold (in
    // size) gives the zero matrix.
    void Inverse(float threshold);
    // this := to x inverse(from) for a rigid from: to in from's frame.
    void GetTransformFromTo(const BXMatrix4& from, const BXMatrix4& to);
    // this := the blend of a and b at t: the rotation through quaternions
    // (the short way) or by BXMatrix3::Slerp, the translation linearly.
    void Lerp(const BXMatrix4& a, const BXMatrix4& b, float t);
    void Slerp(const BXMatrix4& a, const BXMatrix4& b, float t);
    // Turns the rotation through a quaternion, the opposite way to
    // BXMatrix3::Rotate: +90 degrees about +Z takes +X to +Y. The
    // translation is kept.
    void Rotate(const BXVector3& axis, float angle);
    // Left-handed projection looking down +Z, depth to [0, 1]; fov vertical.
    void ComputePerspectiveProjection(float fov, float aspect, float zNear, float zFar);

    // The frame with these axes and position (last column 0, 0, 0, 1).
    static BXMatrix4 FromRows(const BXVector3& right, const BXVector3& up, const BXVector3& at,
                              const BXVector3& position);

    static const BXMatrix4 sZero;
    static const BXMatrix4 sIdentity;
};
