#include "BaseUtils/Math/BUQuaternion.h"

#include "BaseUtils/Math/BUVector3.h"

#include <cmath>

namespace {

// Below this dot product two unit vectors count as opposite.
constexpr float kOppositeDot = -0.99999988f;
// A vector whose Y component stays within this is turned onto its opposite
// by a half turn about Y.
constexpr float kPerpendicularToY = 1e-4f;
// Slerp takes -target below this dot product, and blends linearly when the
// two are closer than this.
constexpr float kSlerpEpsilon = 0.0001f;

} // namespace

BUQuaternion BUQuaternion::operator*(const BUQuaternion& o) const
{
    return BUQuaternion(w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
                        w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z);
}

void BUQuaternion::Rotate(BUVector3& out, const BUVector3& v) const
{
    const BUQuaternion conjugate(-x, -y, -z, w);
    const BUQuaternion r = *this * BUQuaternion(v.x, v.y, v.z, 0.0f) * conjugate;
    out = BUVector3(r.x, r.y, r.z);
}

void BUQuaternion::Slerp(BUQuaternion& out, const BUQuaternion& target, float t) const
{
    float d = Dot(target);
    float sign = 1.0f;
    if (d < -kSlerpEpsilon) {
        d = -d;
        sign = -1.0f;
    }
    float w0 = 1.0f - t;
    float w1 = t;
    if (1.0f - d > kSlerpEpsilon) {
        const float theta = std::acos(d);
        const float sinTheta = std::sin(theta);
        w0 = std::sin((1.0f - t) * theta) / sinTheta;
        w1 = std::sin(t * theta) / sinTheta;
    }
    w1 *= sign;
    out.x = w0 * x + w1 * target.x;
    out.y = w0 * y + w1 * target.y;
    out.z = w0 * z + w1 * target.z;
    const float outW = w0 * w + w1 * target.w;
    out.w = outW < -1.0f ? -1.0f : (outW > 1.0f ? 1.0f : outW);
}

BUQuaternion BUQuaternion::ShortestArcQuat(const BUVector3& a, const BUVector3& b)
{
    const float d = a.Dot(b);
    if (d < kOppositeDot) {
        // Half turn about an axis perpendicular to a: Y when a lies in the
        // XZ plane, else a x X, which is never degenerate when a.y is not 0.
        if (std::fabs(a.y) <= kPerpendicularToY)
            return BUQuaternion(0.0f, 1.0f, 0.0f, 0.0f);
        BUVector3 axis = a ^ BUVector3(1.0f, 0.0f, 0.0f);
        axis.SetLength(1.0f);
        return BUQuaternion(axis.x, axis.y, axis.z, 0.0f);
    }
    const float s = std::sqrt(2.0f * (1.0f + d));
    const BUVector3 c = a ^ b;
    return BUQuaternion(c.x / s, c.y / s, c.z / s, s * 0.5f);
}
