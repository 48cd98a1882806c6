/*
 * Converts between quaternions and rotation matrices and builds the rotation that takes one
 * direction or orientation to another. The matrix constructor extracts the 3x3 part and hands it
 * to FromRotationMatrix, which ends in Normalize, as SetAsTransform does once it has found an
 * axis. ToRotationMatrix does not normalise, so it needs a unit quaternion; it shares the row
 * convention of FromRotationMatrix, and the two must be changed together.
 */
#include "Gamelogic/Main/Math/BXQuaternion.h"

#include <algorithm>
#include <cmath>

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// SetAsTransform's limits: arcs this close to no turn or a half turn take
// the exact angle.
constexpr float kfArcLimit = 0.999999f;

} // namespace

const BXQuaternion BXQuaternion::sIdentity(0.0f, 0.0f, 0.0f, 1.0f);
const BXQuaternion BXQuaternion::sZero(0.0f, 0.0f, 0.0f, 0.0f);

BXQuaternion::BXQuaternion(const BXMatrix4& m)
{
    BXMatrix3 rotation;
    m.GetRotation(rotation);
    FromRotationMatrix(rotation);
}

// Undoes a, then applies b; the conjugate is the inverse only when a has unit length.
BXQuaternion::BXQuaternion(const BXQuaternion& a, const BXQuaternion& b) : BXQuaternion(b * a.Conjugate()) {}

void BXQuaternion::Normalize()
{
    const float length = std::sqrt(Dot(*this));
    if (length > skfLengthEpsilon) {
        *this = *this * (1.0f / length);
        return;
    }
    *this = BXQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
}

void BXQuaternion::FromRotationMatrix(const BXMatrix3& r)
{
    const auto& m = r.m;
    // The squares of w, x, y and z; the largest gives the stable root.
    const float sw = (1.0f + m[0][0] + m[1][1] + m[2][2]) * 0.25f;
    // The four squares sum to 1, so the largest is at least 0.25 and the root divided by below is
    // at least 0.5. A half turn about Z (diagonal -1, -1, 1) gives 0, 0, 0 and 1, so z is the
    // root.
    const float sx = sw - (m[1][1] + m[2][2]) * 0.5f;
    const float sy = sw - (m[2][2] + m[0][0]) * 0.5f;
    const float sz = sw - (m[0][0] + m[1][1]) * 0.5f;
    enum Root { kRootW, kRootX, kRootY, kRootZ };
    Root largest;
    if (sw >= sx)
        largest = sw <= sy ? (sy > sz ? kRootY : kRootZ) : (sw <= sz ? kRootZ : kRootW);
    else
        largest = sy >= sx ? (sy > sz ? kRootY : kRootZ) : (sx <= sz ? kRootZ : kRootX);
    switch (largest) {
    case kRootW: {
        w = std::sqrt(sw);
        const float k = 0.25f / w;
        x = (m[1][2] - m[2][1]) * k;
        y = (m[2][0] - m[0][2]) * k;
        z = (m[0][1] - m[1][0]) * k;
        break;
    }
    case kRootX: {
        x = std::sqrt(sx);
        const float k = 0.25f / x;
        w = (m[1][2] - m[2][1]) * k;
        y = (m[1][0] + m[0][1]) * k;
        z = (m[2][0] + m[0][2]) * k;
        break;
    }
    case kRootY: {
        y = std::sqrt(sy);
        const float k = 0.25f / y;
        w = (m[2][0] - m[0][2]) * k;
        z = (m[2][1] + m[1][2]) * k;
        x = (m[0][1] + m[1][0]) * k;
        break;
    }
    case kRootZ: {
        z = std::sqrt(sz);
        const float k = 0.25f / z;
        w = (m[0][1] - m[1][0]) * k;
        x = (m[0][2] + m[2][0]) * k;
        y = (m[1][2] + m[2][1]) * k;
        break;
    }
    }
    // q and -q are the same rotation; the one whose w is not negative is kept.
    if (w < 0.0f)
        *this = -*this;
    Normalize();
}

void BXQuaternion::ToRotationMatrix(BXMatrix4& out) const
{
    // Each row is the image of an axis: (0, 0, 0.7071, 0.7071) gives row 0 = (0, 1, 0), so +X goes
    // to +Y.
    auto& m = out.m;
    m[0][0] = 1.0f - 2.0f * (y * y + z * z);
    m[0][1] = 2.0f * (x * y + z * w);
    m[0][2] = 2.0f * (x * z - y * w);
    m[1][0] = 2.0f * (x * y - z * w);
    m[1][1] = 1.0f - 2.0f * (x * x + z * z);
    m[1][2] = 2.0f * (y * z + x * w);
    m[2][0] = 2.0f * (x * z + y * w);
    m[2][1] = 2.0f * (y * z - x * w);
    m[2][2] = 1.0f - 2.0f * (x * x + y * y);
    for (int row = 0; row < 3; ++row) {
        m[row][3] = 0.0f;
        m[3][row] = 0.0f;
    }
    m[3][3] = 1.0f;
}

void BXQuaternion::SetAsTransform(const BXVector3& from, const BXVector3& to)
{
    *this = sIdentity;
    const float lengths = from.Length() * to.Length();
    if (lengths < skfLengthEpsilon)
        return;
    const float cosAngle = std::clamp((from * to) / lengths, -1.0f, 1.0f);
    if (std::fabs(1.0f - cosAngle) < skfLengthEpsilon)
        return;
    BXVector3 axis = from ^ to;
    // Opposite directions have a zero cross product and no unique axis, so they leave with the
    // identity set at the start.
    if (axis.Length() <= skfLengthEpsilon)
        return;
    axis.Normalize();
    float angle = std::acos(cosAngle);
    if (cosAngle >= kfArcLimit)
        angle = 0.0f;
    else if (cosAngle <= -kfArcLimit)
        angle = skfPi;
    // +X to +Y has the axis +Z and an angle of 90 degrees, which gives (0, 0, 0.7071, 0.7071).
    const float s = std::sin(angle * 0.5f);
    *this = BXQuaternion(axis.x * s, axis.y * s, axis.z * s, std::cos(angle * 0.5f));
    Normalize();
}
