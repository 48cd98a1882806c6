/*
 * Gives the 2D vector its constants, length operations and rotation; Normalize and SetLength fall
 * back on +Y when the vector is too short to have a usable direction.
 */
#include "Gamelogic/Main/Math/BXVector2.h"

#include <cmath>

#include "Gamelogic/Main/Math/MathConstants.h"

const BXVector2 BXVector2::sZero(0.0f, 0.0f);
const BXVector2 BXVector2::sOne(1.0f, 1.0f);
const BXVector2 BXVector2::sInvalid(skfInvalidFloat, skfInvalidFloat);
const BXVector2 BXVector2::sUnitX(1.0f, 0.0f);
const BXVector2 BXVector2::sUnitY(0.0f, 1.0f);
const BXVector2 BXVector2::sUnitInvX(-1.0f, 0.0f);
const BXVector2 BXVector2::sUnitInvY(0.0f, -1.0f);

float BXVector2::Length() const
{
    return std::sqrt(SquaredLength());
}

void BXVector2::Normalize()
{
    const float length = Length();
    if (length > skfLengthEpsilon) {
        *this = *this * (1.0f / length);
        return;
    }
    *this = sUnitY;
}

void BXVector2::SetLength(float newLength)
{
    const float length = Length();
    // (3, 4) set to length 10 is scaled by 10 / 5 to (6, 8).
    if (length > skfLengthEpsilon) {
        *this = *this * (newLength / length);
        return;
    }
    if (newLength > skfLengthEpsilon)
        *this = BXVector2(0.0f, newLength);
}

void BXVector2::Rotate(float angle)
{
    // This turns +X towards +Y, the opposite way to BXVector3::RotateZ at the same angle.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    *this = BXVector2(x * c - y * s, x * s + y * c);
}
