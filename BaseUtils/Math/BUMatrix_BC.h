// Portable part of the engine's 4x4 transform. Row vectors: a point p
// transforms to p * M. Rows 0, 1 and 2 are the X, Y and Z axes (their
// lengths the scales), row 3 the translation; the fourth column is
// (0, 0, 0, 1) for an affine transform. The default constructor leaves it
// unset.
#pragma once

#include "BaseUtils/Math/BUVector3.h"

class BUQuaternion;

class BUMatrix_BC {
public:
    // GetFaceCameraMat flags: take the kept axis from the source even when
    // a reference is given; keep X, Y or Z (all three: face the camera fully).
    static constexpr unsigned kFaceCameraAxisFromSource = 0x10000;
    static constexpr unsigned kFaceCameraKeepX = 0x100000;
    static constexpr unsigned kFaceCameraKeepY = 0x200000;
    static constexpr unsigned kFaceCameraKeepZ = 0x400000;

    // Rows of the X (right), Y (up) and Z (forward) axes and of the translation.
    static constexpr int kRightRow = 0;
    static constexpr int kUpRow = 1;
    static constexpr int kForwardRow = 2;
    static constexpr int kTranslationRow = 3;

    BUMatrix_BC() = default;

    void SetIdentity();
    BUVector3 GetRow(int row) const { return BUVector3(m[row][0], m[row][1], m[row][2]); }
    // Sets the first three floats of a row.
    void SetRow(int row, const BUVector3& v);
    // A direction through the 3x3 part (row vector times matrix), no translation.
    BUVector3 RotateVector(const BUVector3& v) const { return GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z; }

    // Re-orthonormalises the axes, keeping the direction of Z.
    void Normalize();

    // Builds the axes from an up (Y) and a forward (Z) direction, forward
    // being straightened against up; position, when given, becomes the
    // translation. With no up only the position changes.
    void MakeOrthoNormal(const BUVector3* up, const BUVector3* forward, const BUVector3* position);

    // Axes compared by dot products, translations by squared distance.
    bool IsIdentical(const BUMatrix_BC& other, float tolerance) const;

    // Unit quaternion of the rotation part (w >= 0).
    void ToQuat(BUQuaternion& out) const;

    // Billboard: turns this matrix toward the camera, keeping the axes the
    // flags name.
    void GetFaceCameraMat(BUMatrix_BC& out, const BUMatrix_BC& camera, const BUMatrix_BC* reference,
                          unsigned flags) const;

    float m[4][4];

private:
    void FaceCameraAxes(BUMatrix_BC& out, const BUMatrix_BC& camera, const BUMatrix_BC* reference,
                        unsigned flags) const;
};
