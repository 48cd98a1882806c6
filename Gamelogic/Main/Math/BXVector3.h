#pragma once

#include "BaseUtils/Math/BUVector3.h"

// The game's 3D vector: an engine BUVector3 (same three floats, so it is
// handed to the engine API as it stands) with the game's operations. It
// starts at zero.
class BXVector3 : public BUVector3 {
public:
    BXVector3() : BUVector3(0.0f, 0.0f, 0.0f) {}
    BXVector3(float inX, float inY, float inZ) : BUVector3(inX, inY, inZ) {}
    BXVector3(const BUVector3& v) : BUVector3(v) {}

    BXVector3 operator+(const BXVector3& o) const { return BXVector3(x + o.x, y + o.y, z + o.z); }
    BXVector3 operator-(const BXVector3& o) const { return BXVector3(x - o.x, y - o.y, z - o.z); }
    BXVector3 operator-() const { return BXVector3(-x, -y, -z); }
    BXVector3 operator*(float f) const { return BXVector3(x * f, y * f, z * f); }
    // Dot product.
    float operator*(const BXVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    // Cross product.
    BXVector3 operator^(const BXVector3& o) const
    {
        return BXVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }
    BXVector3 Cross(const BXVector3& o) const { return *this ^ o; }
    // Each component times 1/s; division by 0 gives the largest float in
    // every component.
    BXVector3 operator/(float s) const;

    void Negate() { *this = -*this; }
    float SquaredLength() const { return x * x + y * y + z * z; }

    // Unit length; a vector of length at most 1e-6 becomes (0, 0, 1).
    void Normalize();
    // Normalises and returns the former length; a vector of squared length
    // at most 1e-12 stays as it is and 0 is returned.
    float TryNormalize();
    // Length L (a negative L reverses it); a zero vector becomes (0, 0, L)
    // when L is positive, else stays.
    void SetLength(float length);
    // The normalised cross product.
    BXVector3 UnitCross(const BXVector3& o) const;
    // A unit vector perpendicular to this non-zero vector, leaning on the
    // axis of its smallest component.
    void GetPerpNormal(BXVector3& out) const;
    // False when a component is an infinity or a not-a-number.
    bool IsValid() const;

    // this := this turned about the unit axis (counter-clockwise seen from
    // the axis's positive end); the forms taking v turn v into this.
    void Rotate(const BXVector3& axis, float angle);
    void Rotate(const BXVector3& v, const BXVector3& axis, float angle);
    void RotateX(float angle);
    void RotateY(float angle);
    void RotateY(const BXVector3& v, float angle);
    void RotateZ(float angle);
    void RotateZ(const BXVector3& v, float angle);

    static const BXVector3 sZero;
    static const BXVector3 sOne;
    static const BXVector3 sInvalid;
    static const BXVector3 sUnitX;
    static const BXVector3 sUnitY;
    static const BXVector3 sUnitZ;
    static const BXVector3 sUnitInvX;
    static const BXVector3 sUnitInvY;
    static const BXVector3 sUnitInvZ;
};

inline BXVector3 operator*(float f, const BXVector3& v)
{
    return v * f;
}
