#pragma once

#include "BaseUtils/Math/BUQuaternion.h"

class BXMatrix3;
class BXMatrix4;
class BXVector3;

// The game's rotation quaternion: an engine BUQuaternion. A rotation by
// angle a about unit axis n is (n sin(a/2), cos(a/2)); rotations built
// through it turn the opposite way to BXMatrix3's. The default constructor
// leaves it unset.
class BXQuaternion : public BUQuaternion {
public:
    BXQuaternion() = default;
    BXQuaternion(float inX, float inY, float inZ, float inW) : BUQuaternion(inX, inY, inZ, inW) {}
    BXQuaternion(const BUQuaternion& q) : BUQuaternion(q) {}
    // The rotation of the matrix's 3x3 part.
    explicit BXQuaternion(const BXMatrix4& m);
    // The rotation from a to b: b x conjugate(a).
    BXQuaternion(const BXQuaternion& a, const BXQuaternion& b);

    BXQuaternion operator+(const BXQuaternion& o) const { return BXQuaternion(x + o.x, y + o.y, z + o.z, w + o.w); }
    BXQuaternion operator-(const BXQuaternion& o) const { return BXQuaternion(x - o.x, y - o.y, z - o.z, w - o.w); }
    BXQuaternion operator-() const { return BXQuaternion(-x, -y, -z, -w); }
    BXQuaternion operator*(float f) const { return BXQuaternion(x * f, y * f, z * f, w * f); }
    // Hamilton product: o applies first, then this.
    BXQuaternion operator*(const BXQuaternion& o) const { return BUQuaternion::operator*(o); }
    BXQuaternion Conjugate() const { return BXQuaternion(-x, -y, -z, w); }

    // Unit length; a quaternion of length at most 1e-6 becomes (0, 1, 0, 0).
    void Normalize();
    void FromRotationMatrix(const BXMatrix3& m);
    // The rotation into m's 3x3 part; the rest of m becomes (0, 0, 0, 1).
    void ToRotationMatrix(BXMatrix4& m) const;
    // The shortest-arc rotation turning from onto to; degenerate and
    // opposite directions give the identity.
    void SetAsTransform(const BXVector3& from, const BXVector3& to);

    static const BXQuaternion sIdentity;
    static const BXQuaternion sZero;
};
