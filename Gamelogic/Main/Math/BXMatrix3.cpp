/*
 * Builds, combines and takes apart 3x3 rotations stored as three axis rows. The frame builders
 * normalise one axis, derive the other two with cross products and write all three through
 * SetFrame. World-axis turns build a rotation matrix and append it through PostMultiply, while the
 * local turns blend two rows directly. Slerp chains the pieces: the relative rotation from
 * TransposeMultiply goes through ToAxisAngle, and the scaled angle comes back through Rotate. The
 * transpose stands in for the inverse there, so its inputs must be orthonormal.
 */
#include "Gamelogic/Main/Math/BXMatrix3.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Math/BUMatrix.h"

namespace {

// At or below this angle ToAxisAngle keeps the X axis; from pi minus it on
// the axis comes from the diagonal.
constexpr float kfSmallAngle = 0.01f;
constexpr float kfNearPi = 3.1315927f;

BXMatrix3 MakeIdentity()
{
    BXMatrix3 result;
    result.SetIdentity();
    return result;
}

// The exact axis of a frame: normalised, or the default when exactly zero.
BXVector3 ExactAxis(const BXVector3& v, const BXVector3& fallback)
{
    const float squared = v.SquaredLength();
    // Only an exact zero takes the fallback, which avoids dividing by zero; a short but nonzero
    // vector is still scaled up to unit length. (0, 3, 4) has a squared length of 25 and becomes
    // (0, 0.6, 0.8).
    if (squared == 0.0f)
        return fallback;
    return v * (1.0f / std::sqrt(squared));
}

// The second axis: the normalised cross product, or a perpendicular of the
// exact axis when the two given axes are parallel.
BXVector3 SecondAxis(const BXVector3& cross, const BXVector3& exact)
{
    const float squared = cross.SquaredLength();
    // A wanted axis of zero length also ends up here, since its cross product is zero too. The
    // wanted axis need not be unit length, because the cross product is normalised below.
    if (squared == 0.0f) {
        BXVector3 perpendicular;
        exact.GetPerpNormal(perpendicular);
        return perpendicular;
    }
    return cross * (1.0f / std::sqrt(squared));
}

} // namespace

const BXMatrix3 BXMatrix3::sZero;
const BXMatrix3 BXMatrix3::sIdentity = MakeIdentity();

BXMatrix3::BXMatrix3()
{
    for (auto& row : m) {
        for (float& element : row)
            element = 0.0f;
    }
}

void BXMatrix3::SetRow(int row, const BXVector3& v)
{
    m[row][0] = v.x;
    m[row][1] = v.y;
    m[row][2] = v.z;
}

BXVector3 BXMatrix3::operator*(const BXVector3& v) const
{
    return BXVector3(GetRow(0) * v, GetRow(1) * v, GetRow(2) * v);
}

BXMatrix3 BXMatrix3::operator*(const BXMatrix3& o) const
{
    BXMatrix3 result;
    Multiply(result, o);
    return result;
}

// The product is complete in a temporary before the assignment, so o may be this matrix itself.
void BXMatrix3::TransposeMultiply(const BXMatrix3& o)
{
    *this = GetTranspose() * o;
}

BXMatrix3 BXMatrix3::GetTranspose() const
{
    BXMatrix3 result;
    Transpose(result);
    return result;
}

float BXMatrix3::Determinant() const
{
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) + m[0][1] * (m[1][2] * m[2][0] - m[1][0] * m[2][2]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// The axis must already be unit length, or the result is not a pure rotation. A quarter turn about
// Z has c = 0, s = 1 and t = 1, giving the rows (0, -1, 0), (1, 0, 0), (0, 0, 1).
void BXMatrix3::FromAxisAngle(const BXVector3& axis, float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float t = 1.0f - c;
    const float ax = axis.x;
    const float ay = axis.y;
    const float az = axis.z;
    m[0][0] = c + t * ax * ax;
    m[0][1] = t * ax * ay - s * az;
    m[0][2] = t * ax * az + s * ay;
    m[1][0] = t * ax * ay + s * az;
    m[1][1] = c + t * ay * ay;
    m[1][2] = t * ay * az - s * ax;
    m[2][0] = t * ax * az - s * ay;
    m[2][1] = t * ay * az + s * ax;
    m[2][2] = c + t * az * az;
}

void BXMatrix3::ToAxisAngle(BXVector3& axis, float& angle) const
{
    // The trace of a rotation is 1 + 2 cos(angle), solved here for the cosine. Rounding can push
    // the value just past 1 or -1, where acos returns NaN, hence the clamp.
    const float cosAngle = std::clamp((m[0][0] + m[1][1] + m[2][2] - 1.0f) * 0.5f, -1.0f, 1.0f);
    angle = std::acos(cosAngle);
    if (angle <= kfSmallAngle) {
        axis = BXVector3::sUnitX;
        return;
    }
    if (angle < kfNearPi) {
        // Each difference of mirrored elements is 2 sin(angle) times one axis component, so only
        // the length needs correcting. A quarter turn about Z gives (0, 0, 2), normalised to (0,
        // 0, 1).
        axis = BXVector3(m[2][1] - m[1][2], m[0][2] - m[2][0], m[1][0] - m[0][1]);
        if (axis.SquaredLength() <= 0.0f)
            angle = 0.0f;
        else
            axis.Normalize();
        return;
    }
    // Near a half turn the antisymmetric part vanishes: the axis comes from
    // the largest diagonal element.
    int largest;
    // Ties go to the lower index. The largest diagonal element belongs to the largest axis
    // component, whose square is at least 1/3 for a unit axis, so the divisions below stay away
    // from zero.
    if (m[1][1] > m[0][0])
        largest = m[1][1] < m[2][2] ? 2 : 1;
    else
        largest = m[0][0] < m[2][2] ? 2 : 0;
    if (largest == 0) {
        // At a half turn this sum is four times the squared component, and an off-diagonal element
        // is twice the product of two components. About X the diagonal is (1, -1, -1): the root of
        // 4, halved, gives x = 1, and k = 0.5 then turns m[0][1] and m[0][2] into y and z.
        axis.x = std::sqrt(m[0][0] - m[1][1] - m[2][2] + 1.0f) * 0.5f;
        const float k = 0.5f / axis.x;
        axis.y = m[0][1] * k;
        axis.z = m[0][2] * k;
    } else if (largest == 1) {
        axis.y = std::sqrt(m[1][1] - m[0][0] - m[2][2] + 1.0f) * 0.5f;
        const float k = 0.5f / axis.y;
        axis.x = m[0][1] * k;
        axis.z = m[1][2] * k;
    } else {
        axis.z = std::sqrt(m[2][2] - m[0][0] - m[1][1] + 1.0f) * 0.5f;
        const float k = 0.5f / axis.z;
        axis.x = m[0][2] * k;
        axis.y = m[1][2] * k;
    }
}

void BXMatrix3::FromYawPitchRoll(float yaw, float pitch, float roll)
{
    // The engine builds the same rotation into a transform.
    BUMatrix frame;
    frame.SetYawPitchRoll(yaw, pitch, roll);
    for (int row = 0; row < 3; ++row)
        SetRow(row, frame.GetRow(row));
}

void BXMatrix3::SetFrame(int exactRow, const BXVector3& exact, int secondRow, const BXVector3& second,
                         const BXVector3& third)
{
    SetRow(exactRow, exact);
    SetRow(secondRow, second);
    // The row indices add up to 3, so at (2) and right (0) leave 1, the up row. The two given rows
    // must differ.
    SetRow(3 - exactRow - secondRow, third);
}

void BXMatrix3::FromAtAndWantedUp(const BXVector3& at, const BXVector3& wantedUp)
{
    const BXVector3 exact = ExactAxis(at, BXVector3::sUnitZ);
    // The operand order fixes the handedness: right = up ^ at, up = at ^ right, at = right ^ up.
    // The other builders use the same cycle, so swapping operands would mirror the frame.
    const BXVector3 right = SecondAxis(wantedUp ^ exact, exact);
    SetFrame(kAtRow, exact, kRightRow, right, exact ^ right);
}

void BXMatrix3::FromUpAndWantedAt(const BXVector3& up, const BXVector3& wantedAt)
{
    const BXVector3 exact = ExactAxis(up, BXVector3::sUnitY);
    const BXVector3 right = SecondAxis(exact ^ wantedAt, exact);
    SetFrame(kUpRow, exact, kRightRow, right, right ^ exact);
}

void BXMatrix3::FromRightAndWantedUp(const BXVector3& right, const BXVector3& wantedUp)
{
    const BXVector3 exact = ExactAxis(right, BXVector3::sUnitZ);
    const BXVector3 at = SecondAxis(exact ^ wantedUp, exact);
    SetFrame(kRightRow, exact, kAtRow, at, at ^ exact);
}

void BXMatrix3::FromUpAndWantedRight(const BXVector3& up, const BXVector3& wantedRight)
{
    const BXVector3 exact = ExactAxis(up, BXVector3::sUnitY);
    const BXVector3 at = SecondAxis(wantedRight ^ exact, exact);
    SetFrame(kUpRow, exact, kAtRow, at, exact ^ at);
}

void BXMatrix3::PostMultiply(const BUMatrix3& rotation)
{
    // The matrix is both left operand and destination, so this relies on Multiply accepting that.
    Multiply(*this, rotation);
}

void BXMatrix3::Rotate(const BXVector3& axis, float angle)
{
    BXMatrix3 rotation;
    rotation.FromAxisAngle(axis, angle);
    PostMultiply(rotation);
}

void BXMatrix3::Rotate(const BXMatrix3& source, const BXVector3& axis, float angle)
{
    *this = source;
    Rotate(axis, angle);
}

void BXMatrix3::RotateY(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    BXMatrix3 rotation;
    rotation.SetRow(0, BXVector3(c, 0.0f, s));
    rotation.SetRow(1, BXVector3::sUnitY);
    rotation.SetRow(2, BXVector3(-s, 0.0f, c));
    PostMultiply(rotation);
}

void BXMatrix3::RotateY(const BXMatrix3& source, float angle)
{
    *this = source;
    RotateY(angle);
}

void BXMatrix3::RotateZ(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    BXMatrix3 rotation;
    rotation.SetRow(0, BXVector3(c, -s, 0.0f));
    rotation.SetRow(1, BXVector3(s, c, 0.0f));
    rotation.SetRow(2, BXVector3::sUnitZ);
    PostMultiply(rotation);
}

void BXMatrix3::RotateLocalXCCW(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Both rows are copied first because each new row needs both old ones. A quarter turn makes up
    // the old -at and at the old up; right stays as it is.
    const BXVector3 up = GetUp();
    const BXVector3 at = GetAt();
    SetRow(kUpRow, up * c - at * s);
    SetRow(kAtRow, up * s + at * c);
}

void BXMatrix3::RotateLocalYCCW(float angle)
{
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const BXVector3 right = GetRight();
    const BXVector3 at = GetAt();
    SetRow(kRightRow, right * c + at * s);
    SetRow(kAtRow, at * c - right * s);
}

void BXMatrix3::Slerp(const BXMatrix3& a, const BXMatrix3& b, float t)
{
    // For orthonormal inputs a x between = b, so t = 0 gives a and t = 1 gives b. The angle is at
    // most pi, so the turn takes the shorter way.
    BXMatrix3 between = a;
    between.TransposeMultiply(b);
    BXVector3 axis;
    float angle;
    between.ToAxisAngle(axis, angle);
    Rotate(a, axis, angle * t);
}

void BXMatrix3::Inverse(float threshold)
{
    if (std::fabs(Determinant()) <= threshold) {
        *this = sZero;
        return;
    }
    Invert(*this);
}

BXVector3 operator*(const BXVector3& v, const BXMatrix3& m)
{
    return m.GetRow(0) * v.x + m.GetRow(1) * v.y + m.GetRow(2) * v.z;
}
