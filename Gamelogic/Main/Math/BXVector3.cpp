/*
 * Gives the 3D vector its constants, division, normalisation, a perpendicular helper and in-place
 * rotations. Normalize turns a vector too short to have a direction into +Z, while TryNormalize
 * leaves it alone and reports 0, so its caller can tell. The single-axis turns write their sums
 * out directly, whereas Rotate builds a BXMatrix3 and multiplies by it.
 */
#include "Gamelogic/Main/Math/BXVector3.h"

#include <cmath>

#include "Gamelogic/Main/Math/BXMatrix3.h"
#include "Gamelogic/Main/Math/MathConstants.h"

const BXVector3 BXVector3::sZero(0.0f, 0.0f, 0.0f);
const BXVector3 BXVector3::sOne(1.0f, 1.0f, 1.0f);
const BXVector3 BXVector3::sInvalid(skfInvalidFloat, skfInvalidFloat, skfInvalidFloat);
const BXVector3 BXVector3::sUnitX(1.0f, 0.0f, 0.0f);
const BXVector3 BXVector3::sUnitY(0.0f, 1.0f, 0.0f);
const BXVector3 BXVector3::sUnitZ(0.0f, 0.0f, 1.0f);
const BXVector3 BXVector3::sUnitInvX(-1.0f, 0.0f, 0.0f);
const BXVector3 BXVector3::sUnitInvY(0.0f, -1.0f, 0.0f);
const BXVector3 BXVector3::sUnitInvZ(0.0f, 0.0f, -1.0f);

BXVector3 BXVector3::operator/(float s) const
{
    // Without this test 1 / 0 would spread infinities, or a not-a-number from a zero component.
    if (s == 0.0f)
        return BXVector3(skfMaxFloat, skfMaxFloat, skfMaxFloat);
    return *this * (1.0f / s);
}

void BXVector3::Normalize()
{
    const float length = Length();
    if (length > skfLengthEpsilon) {
        *this = *this * (1.0f / length);
        return;
    }
    *this = sUnitZ;
}

float BXVector3::TryNormalize()
{
    const float squared = SquaredLength();
    if (squared <= skfSquaredLengthEpsilon)
        return 0.0f;
    const float length = std::sqrt(squared);
    *this = *this * (1.0f / length);
    return length;
}

void BXVector3::SetLength(float newLength)
{
    const float length = Length();
    if (length > skfLengthEpsilon) {
        *this = *this * (newLength / length);
        return;
    }
    if (newLength > skfLengthEpsilon)
        *this = BXVector3(0.0f, 0.0f, newLength);
}

BXVector3 BXVector3::UnitCross(const BXVector3& o) const
{
    BXVector3 result = *this ^ o;
    // Parallel inputs have a zero cross product, so the result is then (0, 0, 1), which need not
    // be perpendicular to them.
    result.Normalize();
    return result;
}

void BXVector3::GetPerpNormal(BXVector3& out) const
{
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float az = std::fabs(z);
    int smallest;
    if (ax < ay)
        smallest = az > ax ? 0 : 2;
    else
        smallest = az > ay ? 1 : 2;
    const float components[3] = {x, y, z};
    const BXVector3 axes[3] = {sUnitX, sUnitY, sUnitZ};
    // Removes from the axis its part along this vector. Using the smallest component keeps the
    // remainder from vanishing: (1, 2, 2) picks X and gives (8, -2, -2) / 9, whose dot product
    // with it is 0.
    out = axes[smallest] - *this * (components[smallest] / SquaredLength());
    out.Normalize();
}

bool BXVector3::IsValid() const
{
    return !IsInvalidFloat(x) && !IsInvalidFloat(y) && !IsInvalidFloat(z);
}

void BXVector3::Rotate(const BXVector3& axis, float angle)
{
    BXMatrix3 rotation;
    rotation.FromAxisAngle(axis, angle);
    *this = *this * rotation;
}

void BXVector3::Rotate(const BXVector3& v, const BXVector3& axis, float angle)
{
    *this = v;
    // v has already overwritten this vector, so axis must not refer to this vector itself.
    Rotate(axis, angle);
}

void BXVector3::RotateX(float angle)
{
    // +90 degrees takes +Y to -Z.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = BXVector3(x, y * c + z * s, -y * s + z * c);
}

void BXVector3::RotateY(float angle)
{
    // +90 degrees takes +Z to -X.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = BXVector3(x * c - z * s, y, x * s + z * c);
}

void BXVector3::RotateY(const BXVector3& v, float angle)
{
    *this = v;
    RotateY(angle);
}

void BXVector3::RotateZ(float angle)
{
    // +90 degrees takes +X to -Y.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = BXVector3(x * c + y * s, -x * s + y * c, z);
}

void BXVector3::RotateZ(const BXVector3& v, float angle)
{
    *this = v;
    RotateZ(angle);
}
