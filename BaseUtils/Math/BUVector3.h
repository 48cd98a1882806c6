// Three-component float vector, the engine's point and direction type.
// The default constructor leaves it unset. The small operations are inline:
// they sit in the engine's per-vertex and per-object loops.
#pragma once

#include <cmath>

class BUVector3 {
public:
    BUVector3() = default;
    constexpr BUVector3(float inX, float inY, float inZ) : x(inX), y(inY), z(inZ) {}

    BUVector3 operator+(const BUVector3& o) const { return BUVector3(x + o.x, y + o.y, z + o.z); }
    BUVector3 operator-(const BUVector3& o) const { return BUVector3(x - o.x, y - o.y, z - o.z); }
    BUVector3 operator-() const { return BUVector3(-x, -y, -z); }
    BUVector3 operator*(float f) const { return BUVector3(x * f, y * f, z * f); }
    BUVector3& operator+=(const BUVector3& o)
    {
        x += o.x;
        y += o.y;
        z += o.z;
        return *this;
    }
    BUVector3& operator-=(const BUVector3& o)
    {
        x -= o.x;
        y -= o.y;
        z -= o.z;
        return *this;
    }
    BUVector3& operator*=(float f)
    {
        x *= f;
        y *= f;
        z *= f;
        return *this;
    }
    bool operator==(const BUVector3& o) const = default;

    // Cross product.
    BUVector3 operator^(const BUVector3& o) const
    {
        return BUVector3(y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x);
    }

    float Dot(const BUVector3& o) const { return x * o.x + y * o.y + z * o.z; }
    float LengthSq() const { return Dot(*this); }
    float Length() const { return std::sqrt(LengthSq()); }

    // Component-wise minimum and maximum, in place.
    void Min(const BUVector3& o)
    {
        if (o.x < x)
            x = o.x;
        if (o.y < y)
            y = o.y;
        if (o.z < z)
            z = o.z;
    }
    void Max(const BUVector3& o)
    {
        if (o.x > x)
            x = o.x;
        if (o.y > y)
            y = o.y;
        if (o.z > z)
            z = o.z;
    }

    // Scales to the given length; the current length must not be 0.
    void SetLength(float length) { *this *= length / Length(); }

    // Replaces the vector by the nearest point of the segment from start
    // to start + segment.
    void ProjectClamped(const BUVector3& start, const BUVector3& segment);

    float x;
    float y;
    float z;
};
