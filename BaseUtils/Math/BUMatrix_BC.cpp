/*
 * Builds, straightens, compares and converts the axes of a transform. The axis builders share one
 * scheme: start from a leading direction, make a second one perpendicular to it, and get the last
 * from a cross product ordered to keep the basis right-handed. ToQuat recovers a quaternion from
 * the largest of four estimates. GetFaceCameraMat deals with the translation and the fourth
 * column, and leaves the three axes to FaceCameraAxes.
 */
#include "BaseUtils/Math/BUMatrix_BC.h"

#include "BaseUtils/Math/BUQuaternion.h"

#include <cmath>

namespace {

// Below this squared length the straightened forward direction is unusable.
constexpr float kDegenerateForwardSq = 1e-10f;

// The unit coordinate axis least aligned with v.
BUVector3 LeastAlignedAxis(const BUVector3& v)
{
    const float ax = std::fabs(v.x);
    const float ay = std::fabs(v.y);
    const float az = std::fabs(v.z);
    // Ties go to Z first, then Y. The smallest component of a unit vector is at most about 0.577,
    // so the chosen axis is far from parallel to it.
    if (az <= std::fmin(ax, ay))
        return BUVector3(0.0f, 0.0f, 1.0f);
    if (ax < ay)
        return BUVector3(1.0f, 0.0f, 0.0f);
    return BUVector3(0.0f, 1.0f, 0.0f);
}

} // namespace

void BUMatrix_BC::SetIdentity()
{
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col)
            m[row][col] = row == col ? 1.0f : 0.0f;
    }
}

void BUMatrix_BC::SetRow(int row, const BUVector3& v)
{
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

void BUMatrix_BC::Normalize()
{
    BUVector3 z = GetRow(2);
    z.SetLength(1.0f);
    BUVector3 y = GetRow(1);
    // Removes the part of Y that lies along Z. The old X row is not read, so a mirrored basis
    // comes out right-handed.
    y -= z * y.Dot(z);
    y.SetLength(1.0f);
    SetRow(0, y ^ z);
    SetRow(1, y);
    SetRow(2, z);
    m[3][3] = 1.0f;
}

void BUMatrix_BC::MakeOrthoNormal(const BUVector3* up, const BUVector3* forward, const BUVector3* position)
{
    if (position)
        SetRow(3, *position);
    if (!up)
        return;
    BUVector3 y = *up;
    y.SetLength(1.0f);
    BUVector3 z = forward ? *forward : BUVector3(0.0f, 0.0f, 0.0f);
    z -= y * z.Dot(y);
    // Reached when no forward is given or when it is nearly parallel to up, which leaves too short
    // a remainder to give a direction.
    if (z.LengthSq() < kDegenerateForwardSq) {
        z = LeastAlignedAxis(y);
        z -= y * z.Dot(y);
    }
    z.SetLength(1.0f);
    SetRow(0, y ^ z);
    SetRow(1, y);
    SetRow(2, z);
}

bool BUMatrix_BC::IsIdentical(const BUMatrix_BC& other, float tolerance) const
{
    const float axes = std::fabs(GetRow(0).Dot(other.GetRow(0)) - 1.0f) +
                       std::fabs(GetRow(1).Dot(other.GetRow(1)) - 1.0f) +
                       std::fabs(GetRow(2).Dot(other.GetRow(2)) - 1.0f);
    // Equal unit axes add 0, but equal axes of length 2 add 3 each, so this suits unscaled
    // matrices. The comparison is strict: a tolerance of 0 fails even for equal ones.
    return axes + (GetRow(3) - other.GetRow(3)).LengthSq() < tolerance;
}

void BUMatrix_BC::ToQuat(BUQuaternion& out) const
{
    // For a rotation the estimates are the squared components and sum to 1, so the largest is at
    // least 0.25 and its root can be divided by. A half turn about Z, with diagonal -1, -1, 1,
    // gives 0 for W, X and Y and 1 for Z.
    const float estW = (m[0][0] + m[1][1] + m[2][2] + 1.0f) * 0.25f;
    const float estX = estW - (m[1][1] + m[2][2]) * 0.5f;
    const float estY = estW - (m[0][0] + m[2][2]) * 0.5f;
    const float estZ = estW - (m[0][0] + m[1][1]) * 0.5f;

    // The largest estimate is the pivot; ties go to Z, then Y, then W, then X.
    enum { kZ, kY, kW, kX } pivot = kZ;
    float best = estZ;
    if (estY > best) {
        pivot = kY;
        best = estY;
    }
    if (estW > best) {
        pivot = kW;
        best = estW;
    }
    if (estX > best) {
        pivot = kX;
        best = estX;
    }

    const float k = 0.25f / std::sqrt(best);
    switch (pivot) {
    case kW:
        out = BUQuaternion((m[1][2] - m[2][1]) * k, (m[2][0] - m[0][2]) * k, (m[0][1] - m[1][0]) * k, std::sqrt(estW));
        break;
    case kX:
        out = BUQuaternion(std::sqrt(estX), (m[1][0] + m[0][1]) * k, (m[2][0] + m[0][2]) * k, (m[1][2] - m[2][1]) * k);
        break;
    case kY:
        out = BUQuaternion((m[0][1] + m[1][0]) * k, std::sqrt(estY), (m[2][1] + m[1][2]) * k, (m[2][0] - m[0][2]) * k);
        break;
    case kZ:
        out = BUQuaternion((m[0][2] + m[2][0]) * k, (m[1][2] + m[2][1]) * k, std::sqrt(estZ), (m[0][1] - m[1][0]) * k);
        break;
    }

    // q and -q are the same rotation, so the sign can be chosen freely.
    const float sign = out.w < 0.0f ? -1.0f : 1.0f;
    const float scale = sign / std::sqrt(out.Dot(out));
    out = BUQuaternion(out.x * scale, out.y * scale, out.z * scale, out.w * scale);
}

void BUMatrix_BC::GetFaceCameraMat(BUMatrix_BC& out, const BUMatrix_BC& camera, const BUMatrix_BC* reference,
                                   unsigned flags) const
{
    if (!(flags & (kFaceCameraKeepX | kFaceCameraKeepY | kFaceCameraKeepZ))) {
        out = *this;
        return;
    }
    BUMatrix_BC result;
    FaceCameraAxes(result, camera, reference, flags);
    // SetRow leaves the fourth column alone, and result starts unset.
    for (int row = 0; row < 3; ++row)
        result.m[row][3] = 0.0f;
    result.SetRow(3, GetRow(3));
    result.m[3][3] = 1.0f;
    out = result;
}

void BUMatrix_BC::FaceCameraAxes(BUMatrix_BC& out, const BUMatrix_BC& camera, const BUMatrix_BC* reference,
                                 unsigned flags) const
{
    const BUVector3 f = -camera.GetRow(2);
    const BUVector3 u = camera.GetRow(1);
    const float l0 = GetRow(0).Length();
    const float l1 = GetRow(1).Length();
    const float l2 = GetRow(2).Length();
    const BUMatrix_BC& axisSource = (reference && !(flags & kFaceCameraAxisFromSource)) ? *reference : *this;
    const unsigned keep = flags & (kFaceCameraKeepX | kFaceCameraKeepY | kFaceCameraKeepZ);

    BUVector3 r0, r1, r2;
    if (keep == (kFaceCameraKeepX | kFaceCameraKeepY | kFaceCameraKeepZ)) {
        r0 = u ^ f;
        r0.SetLength(l0);
        r1 = u;
        r1.SetLength(l1);
        r2 = f;
        r2.SetLength(l2);
    } else if (keep & kFaceCameraKeepX) {
        // X is tested before Y and Y before Z, so two keep flags act as the first alone. The kept
        // row is copied with its own length, so a reference also brings its scale. With X or Y
        // kept, Z ends up along -f, straightened against the kept axis; the full case gives f.
        r0 = axisSource.GetRow(0);
        r1 = r0 ^ f;
        r1.SetLength(l1);
        r2 = r0 ^ r1;
        r2.SetLength(l2);
    } else if (keep & kFaceCameraKeepY) {
        r1 = axisSource.GetRow(1);
        r0 = f ^ r1;
        r0.SetLength(l0);
        r2 = r0 ^ r1;
        r2.SetLength(l2);
    } else {
        r2 = axisSource.GetRow(2);
        r0 = f ^ r2;
        r0.SetLength(l0);
        r1 = r2 ^ r0;
        r1.SetLength(l1);
    }
    out.SetRow(0, r0);
    out.SetRow(1, r1);
    out.SetRow(2, r2);
}
