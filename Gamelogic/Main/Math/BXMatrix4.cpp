/*
 * Handles 4x4 transforms whose first three rows are axes, together with a translation, and also
 * builds projections. Moving into a frame is done with dot products against its axes, which
 * GetTransformFromTo uses to express one frame inside another; this and InverseOrthogonal hold
 * only for orthonormal axes, while Inverse takes a general matrix. Blending treats rotation and
 * translation separately, through quaternions in Lerp and through BXMatrix3 in Slerp.
 */
#include "Gamelogic/Main/Math/BXMatrix4.h"

#include <cmath>

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXQuaternion.h"

namespace {

BXMatrix4 MakeZero()
{
    BXMatrix4 result;
    // The constructor leaves a 1 in this corner, so a true zero matrix has to clear it.
    result.m[3][3] = 0.0f;
    return result;
}

BXMatrix4 MakeIdentity()
{
    BXMatrix4 result;
    result.SetIdentity();
    return result;
}

} // namespace

const BXMatrix4 BXMatrix4::sZero = MakeZero();
const BXMatrix4 BXMatrix4::sIdentity = MakeIdentity();

BXMatrix4::BXMatrix4()
{
    for (auto& row : m) {
        for (float& element : row)
            element = 0.0f;
    }
    m[3][3] = 1.0f;
}

BXMatrix4::BXMatrix4(const BXMatrix4& from, const BXMatrix4& to)
{
    GetTransformFromTo(from, to);
}

BXMatrix4 BXMatrix4::FromRows(const BXVector3& right, const BXVector3& up, const BXVector3& at,
                              const BXVector3& position)
{
    // Starting from the identity supplies the fourth column, which the three-component rows do not
    // carry.
    BXMatrix4 frame = sIdentity;
    frame.SetRow(0, right);
    frame.SetRow(1, up);
    frame.SetRow(2, at);
    frame.SetTranslation(position);
    return frame;
}

void BXMatrix4::GetRotation(BXMatrix3& out) const
{
    for (int row = 0; row < 3; ++row)
        out.SetRow(row, GetRow(row));
}

void BXMatrix4::SetRotation(const BXMatrix3& rotation)
{
    for (int row = 0; row < 3; ++row) {
        SetRow(row, rotation.GetRow(row));
        // Clearing the fourth element keeps the axis rows affine, even if the matrix held a
        // projection before.
        m[row][3] = 0.0f;
    }
}

BXMatrix4 BXMatrix4::operator*(const BXMatrix4& o) const
{
    BXMatrix4 result;
    Multiply(result, o);
    return result;
}

BXVector3 BXMatrix4::TransformPoint(const BXVector3& p) const
{
    BXVector3 result;
    BUMatrix::TransformPoint(result, p);
    return result;
}

BXVector3 BXMatrix4::GlobalToLocalPoint(const BXVector3& p) const
{
    // The offset is removed before projecting onto the axes. With unrotated axes and a translation
    // of (10, 0, 0), the point (12, 0, 0) becomes (2, 0, 0).
    return GlobalToLocalVector(p - GetTranslation());
}

BXVector3 BXMatrix4::GlobalToLocalVector(const BXVector3& v) const
{
    return BXVector3(v * GetRow(0), v * GetRow(1), v * GetRow(2));
}

void BXMatrix4::InverseOrthogonal()
{
    // Translation and axes are copied first, since the new translation needs the old axes after
    // SetRotation has replaced them. With right (0, 1, 0), up (-1, 0, 0) and translation (5, 0,
    // 0), the new translation is (0, 5, 0).
    const BXVector3 translation = GetTranslation();
    BXMatrix3 rotation;
    GetRotation(rotation);
    SetRotation(rotation.GetTranspose());
    SetTranslation(BXVector3(-(translation * rotation.GetRow(0)), -(translation * rotation.GetRow(1)),
                             -(translation * rotation.GetRow(2))));
    m[3][3] = 1.0f;
}

void BXMatrix4::Inverse(float threshold)
{
    const auto& a = m;
    // The 2x2 minors of rows 0-1 (s) and of rows 2-3 (c).
    const float s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    const float s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    const float s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    const float s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    const float s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    const float s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    const float c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    const float c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    const float c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    const float c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    const float c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    const float c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
    // Expands the determinant by pairing each minor of the upper two rows with the complementary
    // minor of the lower two; the same twelve minors serve the adjugate below.
    const float det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    if (std::fabs(det) <= threshold) {
        *this = sZero;
        return;
    }
    const float k = 1.0f / det;
    // The whole inverse is gathered here before m is written, because a refers to m itself.
    const float b[4][4] = {
        {(a[1][1] * c5 - a[1][2] * c4 + a[1][3] * c3) * k, (-a[0][1] * c5 + a[0][2] * c4 - a[0][3] * c3) * k,
         (a[3][1] * s5 - a[3][2] * s4 + a[3][3] * s3) * k, (-a[2][1] * s5 + a[2][2] * s4 - a[2][3] * s3) * k},
        {(-a[1][0] * c5 + a[1][2] * c2 - a[1][3] * c1) * k, (a[0][0] * c5 - a[0][2] * c2 + a[0][3] * c1) * k,
         (-a[3][0] * s5 + a[3][2] * s2 - a[3][3] * s1) * k, (a[2][0] * s5 - a[2][2] * s2 + a[2][3] * s1) * k},
        {(a[1][0] * c4 - a[1][1] * c2 + a[1][3] * c0) * k, (-a[0][0] * c4 + a[0][1] * c2 - a[0][3] * c0) * k,
         (a[3][0] * s4 - a[3][1] * s2 + a[3][3] * s0) * k, (-a[2][0] * s4 + a[2][1] * s2 - a[2][3] * s0) * k},
        {(-a[1][0] * c3 + a[1][1] * c1 - a[1][2] * c0) * k, (a[0][0] * c3 - a[0][1] * c1 + a[0][2] * c0) * k,
         (-a[3][0] * s3 + a[3][1] * s1 - a[3][2] * s0) * k, (a[2][0] * s3 - a[2][1] * s1 + a[2][2] * s0) * k},
    };
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            m[row][column] = b[row][column];
}

void BXMatrix4::GetTransformFromTo(const BXMatrix4& from, const BXMatrix4& to)
{
    // Building in a local lets from or to be this matrix. Equal orthonormal frames give the
    // identity.
    BXMatrix4 result;
    for (int row = 0; row < 3; ++row)
        result.SetRow(row, from.GlobalToLocalVector(to.GetRow(row)));
    result.SetTranslation(from.GlobalToLocalPoint(to.GetTranslation()));
    *this = result;
}

void BXMatrix4::Lerp(const BXMatrix4& a, const BXMatrix4& b, float t)
{
    BXQuaternion qa(a);
    const BXQuaternion qb(b);
    // A quaternion and its negative are the same rotation; flipping one when the dot product is
    // negative makes the blend take the shorter way.
    if (qa.Dot(qb) < 0.0f)
        qa = -qa;
    BXQuaternion q = qa + (qb - qa) * t;
    // Blending unit quaternions shortens them: halfway between rotations 90 degrees apart the
    // length is about 0.92.
    q.Normalize();
    BXMatrix4 result;
    q.ToRotationMatrix(result);
    result.SetTranslation(a.GetTranslation() + (b.GetTranslation() - a.GetTranslation()) * t);
    *this = result;
}

void BXMatrix4::Slerp(const BXMatrix4& a, const BXMatrix4& b, float t)
{
    BXMatrix3 ra;
    BXMatrix3 rb;
    a.GetRotation(ra);
    b.GetRotation(rb);
    BXMatrix3 rotation;
    // Turns by an angle proportional to t, unlike the normalised blend in Lerp.
    rotation.Slerp(ra, rb, t);
    BXMatrix4 result;
    result.SetRotation(rotation);
    result.SetTranslation(a.GetTranslation() + (b.GetTranslation() - a.GetTranslation()) * t);
    *this = result;
}

void BXMatrix4::Rotate(const BXVector3& axis, float angle)
{
    // A quaternion holds the half angle, so a quarter turn uses sine and cosine of 45 degrees. The
    // axis must be unit length: normalising afterwards restores a rotation but not the requested
    // angle.
    const float s = std::sin(angle * 0.5f);
    BXQuaternion turn(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    turn.Normalize();
    const BXQuaternion current(*this);
    // Saved and put back so that the frame turns in place instead of moving around the origin.
    const BXVector3 translation = GetTranslation();
    (turn * current).ToRotationMatrix(*this);
    SetTranslation(translation);
}

void BXMatrix4::ComputePerspectiveProjection(float fov, float aspect, float zNear, float zFar)
{
    const float cot = 1.0f / std::tan(fov * 0.5f);
    *this = sZero;
    m[0][0] = cot / aspect;
    m[1][1] = cot;
    // Depth runs from 0 at zNear to 1 at zFar after the division by w, which m[2][3] sets to the
    // view depth. With planes at 1 and 101 the terms are 1.01 and -1.01: depth 1 gives 0, and
    // depth 101 gives 101 / 101 = 1. The planes must differ.
    m[2][2] = zFar / (zFar - zNear);
    m[2][3] = 1.0f;
    m[3][2] = -zNear * zFar / (zFar - zNear);
}
