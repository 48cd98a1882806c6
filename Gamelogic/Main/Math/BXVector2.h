#pragma once

#include "BaseUtils/Math/BUVector2.h"

// The game's 2D vector: an engine BUVector2 with the game's operations. It
// starts at zero.
class BXVector2 : public BUVector2 {
public:
    BXVector2() : BUVector2(0.0f, 0.0f) {}
    BXVector2(float inX, float inY) : BUVector2(inX, inY) {}
    BXVector2(const BUVector2& v) : BUVector2(v) {}

    BXVector2 operator+(const BXVector2& o) const { return BXVector2(x + o.x, y + o.y); }
    BXVector2 operator-(const BXVector2& o) const { return BXVector2(x - o.x, y - o.y); }
    BXVector2 operator-() const { return BXVector2(-x, -y); }
    BXVector2 operator*(float f) const { return BXVector2(x * f, y * f); }
    // Dot product.
    float operator*(const BXVector2& o) const { return x * o.x + y * o.y; }

    float SquaredLength() const { return x * x + y * y; }
    float Length() const;

    // Unit length; a vector of length at most 1e-6 becomes (0, 1).
    void Normalize();
    // Length L (a negative L reverses it); a zero vector becomes (0, L) when
    // L is positive, else stays.
    void SetLength(float length);
    // Turns by the angle; +90 degrees takes +X to +Y.
    void Rotate(float angle);

    static const BXVector2 sZero;
    static const BXVector2 sOne;
    static const BXVector2 sInvalid;
    static const BXVector2 sUnitX;
    static const BXVector2 sUnitY;
    static const BXVector2 sUnitInvX;
    static const BXVector2 sUnitInvY;
};
