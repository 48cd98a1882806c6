// Three-component float vector, the engine's point and direction type.
// The default constructor leaves it unset.
#pragma once

class BUVector3 {
public:
    BUVector3() = default;
    constexpr BUVector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    BUVector3 operator+(const BUVector3& o) const { return BUVector3(x + o.x, y + o.y, z + o.z); }
    BUVector3 operator-(const BUVector3& o) const { return BUVector3(x - o.x, y - o.y, z - o.z); }
    BUVector3 operator-() const { return BUVector3(-x, -y, -z); }
    BUVector3 operator*(float f) const { return BUVector3(x * f, y * f, z * f); }
    BUVector3& operator+=(const BUVector3& o);
    BUVector3& operator-=(const BUVector3& o);
    BUVector3& operator*=(float f);
    bool operator==(const BUVector3& o) const = default;

    // Cross product.
    BUVector3 operator^(const BUVector3& o) const
    {
        return BUVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    float Dot(const BUVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    float LengthSq() const { return Dot(*this); }
    float Length() const;

    // Component-wise minimum and maximum, in place.
    void Min(const BUVector3& o);
    void Max(const BUVector3& o);

    // Scales to the given length; the current length must not be 0.
    void SetLength(float length);

    // Replaces the vector by the nearest point of the segment from start
    // to start + segment.
    void ProjectClamped(const BUVector3& start, const BUVector3& segment);

    float x;
    float y;
    float z;
};
