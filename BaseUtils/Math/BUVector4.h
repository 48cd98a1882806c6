// Four-component float vector. The default constructor leaves it unset.
#pragma once

// Four floats treated alike: sums, differences and scaling run over w just as over x, y and z,
// with no division by w, and equality compares all four exactly, without a tolerance.
class BUVector4 {
public:
    BUVector4() = default;
    BUVector4(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    BUVector4 operator+(const BUVector4& o) const { return BUVector4(x + o.x, y + o.y, z + o.z, w + o.w); }
    BUVector4 operator-(const BUVector4& o) const { return BUVector4(x - o.x, y - o.y, z - o.z, w - o.w); }
    BUVector4 operator*(float f) const { return BUVector4(x * f, y * f, z * f, w * f); }
    bool operator==(const BUVector4& o) const = default;

    float x;
    float y;
    float z;
    float w;
};
