// Rotation quaternion: x, y, z the vector part, w the scalar part. The
// default constructor leaves it unset.
#pragma once

class BUVector3;

class BUQuaternion {
public:
    BUQuaternion() = default;
    BUQuaternion(float inX, float inY, float inZ, float inW) : x(inX), y(inY), z(inZ), w(inW) {}

    // Hamilton product this * other.
    BUQuaternion operator*(const BUQuaternion& other) const;
    bool operator==(const BUQuaternion& o) const = default;

    float Dot(const BUQuaternion& o) const { return x * o.x + y * o.y + z * o.z + w * o.w; }

    // out = q v q* for a unit quaternion q.
    void Rotate(BUVector3& out, const BUVector3& v) const;

    // Spherical blend toward target along the shorter arc; t = 0 gives this.
    // The result is not renormalised.
    void Slerp(BUQuaternion& out, const BUQuaternion& target, float t) const;

    // The smallest rotation turning unit vector a onto unit vector b.
    static BUQuaternion ShortestArcQuat(const BUVector3& a, const BUVector3& b);

    float x;
    float y;
    float z;
    float w;
};
