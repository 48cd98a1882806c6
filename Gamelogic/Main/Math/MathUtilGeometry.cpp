// MathUtil: angles, containment tests, intersections, distances, and the
// screen and stick conversions.
#include <algorithm>
#include <cmath>

#include "Engine/GameLogic/GLAPI3dObj.h"
#include "Engine/GameLogic/GLAPICamera.h"
#include "Engine/GameLogic/GLAPIGameObj.h"
#include "Gamelogic/Main/Math/BXMatrix4.h"
#include "Gamelogic/Main/Math/CircleIntersectInfo.h"
#include "Gamelogic/Main/Math/MathConstants.h"
#include "Gamelogic/Main/Math/MathUtil.h"
#include "Gamelogic/Main/Math/VirtualCamData.h"

namespace {

// A frustum direction shorter than this (squared) is not normalised.
constexpr float kfFrustumDirectionEpsilon = 1e-6f;
// Below this |normal . segment| a segment is parallel to a triangle; below
// it too a parallel segment lies in the triangle's plane.
constexpr float kfParallelEpsilon = 1e-6f;
// Stick input below this (|x| + |y|) is no input.
constexpr float kfNoInput = 1e-5f;
// A camera's field of view and aspect ratio when no camera answers.
constexpr float kfNoCamera = -1.0f;

float ClampedAcos(float cosine)
{
    // Rounding can push the cosine of nearly parallel vectors just past 1 or -1, where acos gives
    // NaN.
    return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

// v normalised when longer than the frustum threshold, else as it is.
BXVector3 FrustumDirection(const BXVector3& v)
{
    BXVector3 result = v;
    if (result.SquaredLength() > kfFrustumDirectionEpsilon)
        result.Normalize();
    return result;
}

BXVector3 ProjectOnPlane(const BXVector3& v, const BXVector3& normal)
{
    // Removes the part of v along the normal. The normal must be unit length, or the wrong amount
    // is taken away.
    return v - normal * (v * normal);
}

} // namespace

float MathUtil::Get3DVectorAngle(const BXVector3& a, const BXVector3& b)
{
    const float product = a.SquaredLength() * b.SquaredLength();
    if (product == 0.0f)
        return 0.0f;
    // One root of the product of squared lengths replaces two separate roots, and the zero test
    // above keeps it from dividing by zero.
    return ClampedAcos((a * b) / std::sqrt(product));
}

float MathUtil::Get2DVectorAngle(const BXVector3& a, const BXVector3& b, const BXVector3& axis)
{
    const BXVector3 pa = ProjectOnPlane(a, axis);
    const BXVector3 pb = ProjectOnPlane(b, axis);
    const float product = pa.SquaredLength() * pb.SquaredLength();
    // A vector along the axis projects to almost nothing and has no angle around it, so the result
    // is 0.
    if (product <= skfSquaredLengthEpsilon)
        return 0.0f;
    const float angle = ClampedAcos((pa * pb) / std::sqrt(product));
    // The unprojected vectors serve for the sign: a ^ axis is perpendicular to the axis, so parts
    // of a or b along the axis add nothing.
    return ((a ^ axis) * b) > 0.0f ? -angle : angle;
}

float MathUtil::GetHorizontalAngle(const BXVector3& a, const BXVector3& b)
{
    const float product = (a.x * a.x + a.z * a.z) * (b.x * b.x + b.z * b.z);
    if (product <= skfSquaredLengthEpsilon)
        return 0.0f;
    const float angle = ClampedAcos((a.x * b.x + a.z * b.z) / std::sqrt(product));
    // The acos gives only the size, and this cross term gives the side. From (0, 0, 1) to (1, 0,
    // 0) the term is -1, so the angle stays +pi/2.
    return a.x * b.z - a.z * b.x > 0.0f ? -angle : angle;
}

bool MathUtil::IsInBox(const BXVector3& center, const BXVector3& point, const BXVector3& halfExtents,
                       const BXVector3& axisX, const BXVector3& axisY, const BXVector3& axisZ)
{
    const BXVector3 d = point - center;
    // The dot products are distances along the box's axes only when those axes are unit length.
    if (std::fabs(d * axisX) > halfExtents.x)
        return false;
    if (std::fabs(d * axisZ) > halfExtents.z)
        return false;
    return std::fabs(d * axisY) <= halfExtents.y;
}

bool MathUtil::IsInEllipticCylinder(const BXVector3& base, const BXVector3& point, float radiusA, float radiusB,
                                    float halfHeight, const BXVector3& axisA, const BXVector3& axisB,
                                    const BXVector3& axisH)
{
    const BXVector3 d = point - base;
    const float h = d * axisH;
    if (h <= -halfHeight || h >= halfHeight)
        return false;
    const float a = d * axisA;
    const float b = d * axisB;
    // Scaling each coordinate by its radius turns the ellipse into a unit circle. With radii 2 and
    // 1, the offset (1, 0.5) gives 0.25 + 0.25 = 0.5, which is inside.
    return a * a / (radiusA * radiusA) + b * b / (radiusB * radiusB) < 1.0f;
}

bool MathUtil::IsInPoly(const BXVector2& point, const BXVector2* vertices, unsigned int count)
{
    bool inside = false;
    for (unsigned int i = 0; i < count; ++i) {
        const BXVector2& vi = vertices[i];
        const BXVector2& vj = vertices[(i + 1) % count];
        // One end must be strictly below the point's height and the other at or above it. A vertex
        // exactly at that height is therefore not counted twice where an edge passes through it,
        // and a horizontal edge never counts, which keeps the division below away from zero.
        const bool crosses = (vi.y < point.y && vj.y >= point.y) || (vj.y < point.y && vi.y >= point.y);
        if (!crosses)
            continue;
        const float crossing = vi.x + (point.y - vi.y) / (vj.y - vi.y) * (vj.x - vi.x);
        // Only crossings to the left of the point toggle the result. For the square from (0, 0) to
        // (2, 2) and the point (1, 1), the edge at x = 0 toggles and the edge at x = 2 does not,
        // so the point is inside.
        if (crossing < point.x)
            inside = !inside;
    }
    return inside;
}

bool MathUtil::IsInFrustumOptimize(const BXVector3& right, const BXVector3& up, const BXVector3& at,
                                   const BXVector3& position, const BXVector3& point, float cosVertical,
                                   float cosHorizontal)
{
    const BXVector3 d = point - position;
    // Points behind the viewer are dropped before any normalising.
    if (d * at < 0.0f)
        return false;
    // Without its sideways part, the direction lies in the viewer's vertical plane, and its dot
    // product with at is the cosine of the vertical angle. A larger angle has a smaller cosine, so
    // falling below the limit means outside. A point at the viewer's own position gives 0, which
    // fails any positive limit.
    const BXVector3 vertical = FrustumDirection(d - right * (d * right));
    if (vertical * at < cosVertical)
        return false;
    const BXVector3 horizontal = FrustumDirection(d - up * (d * up));
    return horizontal * at >= cosHorizontal;
}

bool MathUtil::IsInFrustumOptimize(GameObjHandle viewer, const BXVector3& point, float cosVertical, float cosHorizontal,
                                   unsigned int bone)
{
    BXVector3 right;
    BXVector3 up;
    BXVector3 at;
    BXVector3 position;
    if (bone == kuiNoBone)
        GLAPIGameObj::GetPos(viewer, nullptr, &right, &up, &at, &position);
    else
        GLAPI3dObj::BoneGetWorldPos(viewer, nullptr, bone, &right, &up, &at, &position);
    return IsInFrustumOptimize(right, up, at, position, point, cosVertical, cosHorizontal);
}

bool MathUtil::IsInFrustum(GameObjHandle viewer, GameObjHandle camera, const BXVector3& point)
{
    const float halfFov = (gpAPICamera != nullptr ? gpAPICamera->GetFOVAngle(camera, nullptr) : kfNoCamera) * 0.5f;
    const float aspect = gpAPICamera != nullptr ? gpAPICamera->GetAspectRatio(camera, nullptr) : kfNoCamera;
    const float cosVertical = std::cos(halfFov);
    // The half-width at unit depth is the half-height times the aspect ratio. If tan(halfFov) is
    // 0.5 and the aspect is 2, the horizontal half-angle has tangent 1, or 45 degrees.
    const float cosHorizontal = std::cos(std::atan(std::tan(halfFov) * aspect));
    return IsInFrustumOptimize(viewer, point, cosVertical, cosHorizontal, kuiNoBone);
}

BXVector3 MathUtil::ClampPosInCone(const BXVector3& position, const BXVector3& apex, const BXVector3& axis,
                                   float cosHalfAngle, float sinHalfAngle)
{
    const BXVector3 d = position - apex;
    const float distance = d.Length();
    // At the apex there is no direction to test or clamp.
    if (distance < skfLengthEpsilon)
        return position;
    const BXVector3 n = d * (1.0f / distance);
    // The cosine of the angle to the axis exceeds the cone's own cosine only inside the cone.
    if (n * axis > cosHalfAngle)
        return position;
    // The side direction points from the axis toward the position. It vanishes when the position
    // lies straight behind the apex, and a perpendicular to n is used instead: first from the Y
    // axis, then from the X axis if n is itself vertical.
    BXVector3 side = UnitOrZero(n - axis * (n * axis));
    if (side == BXVector3::sZero)
        side = UnitOrZero(n ^ BXVector3::sUnitY);
    if (side == BXVector3::sZero) {
        side = n ^ BXVector3::sUnitX;
        side.Normalize();
    }
    // With matching sine and cosine the bracket is a unit vector, so the distance is kept. For an
    // apex at the origin, axis (0, 0, 1) and a 45 degree half-angle, (2, 0, 0) becomes about
    // (1.41, 0, 1.41).
    return apex + (side * sinHalfAngle + axis * cosHalfAngle) * distance;
}

bool MathUtil::RayCastBox(const BXVector3& origin, const BXVector3& direction, const BXMatrix4& boxFrame,
                          const BXVector3& boxMin, const BXVector3& boxMax, BXVector3& hit)
{
    const BXVector3 localOrigin = boxFrame.GlobalToLocalPoint(origin);
    const BXVector3 localDirection = boxFrame.GlobalToLocalVector(direction);
    const float o[3] = {localOrigin.x, localOrigin.y, localOrigin.z};
    const float d[3] = {localDirection.x, localDirection.y, localDirection.z};
    const float lo[3] = {boxMin.x, boxMin.y, boxMin.z};
    const float hi[3] = {boxMax.x, boxMax.y, boxMax.z};
    int insideCount = 0;
    for (int axis = 0; axis < 3; ++axis) {
        // An origin between the two planes of this axis cannot enter through either of them. Being
        // between them on all three axes means it starts inside.
        if (lo[axis] <= o[axis] && o[axis] <= hi[axis]) {
            ++insideCount;
            continue;
        }
        // Only the plane on the origin's side can be the entry face.
        const float plane = o[axis] < lo[axis] ? lo[axis] : hi[axis];
        const float t = (plane - o[axis]) / d[axis];
        // A direction of 0 on this axis makes t infinite. Negative infinity is rejected here, and
        // positive infinity fails the face test below, since infinity and NaN lie in no finite
        // range. There is no upper limit on t, so a hit can lie beyond origin + direction.
        if (!(t >= 0.0f))
            continue;
        bool within = true;
        for (int other = 0; other < 3; ++other) {
            if (other == axis)
                continue;
            const float c = o[other] + d[other] * t;
            within = within && lo[other] <= c && c <= hi[other];
        }
        if (within) {
            // The t found in local space is applied to the world-space ray, so the hit needs no
            // transform back.
            hit = origin + direction * t;
            return true;
        }
    }
    if (insideCount == 3) {
        hit = origin;
        return true;
    }
    hit = origin + direction;
    return false;
}

int MathUtil::RayCastTriangle(const BXVector3& start, const BXVector3& segment, const BXVector3& corner0,
                              const BXVector3& corner1, const BXVector3& corner2, BXVector3& hit)
{
    // Set first, so that each early return leaves the end of the segment in hit.
    hit = start + segment;
    const BXVector3 u = corner1 - corner0;
    const BXVector3 w = corner2 - corner0;
    const BXVector3 n = u ^ w;
    if (n.SquaredLength() < skfSquaredLengthEpsilon)
        return kRayTriangleDegenerate;
    const float den = n * segment;
    // Solves n * (start + segment * t - corner0) = 0 for t as num / den. A den near 0 has no
    // single solution, and num then tells whether the segment lies in the plane.
    const float num = -(n * (start - corner0));
    if (std::fabs(den) < kfParallelEpsilon)
        return std::fabs(num) < kfParallelEpsilon ? kRayTriangleInPlane : kRayTriangleMiss;
    const float t = num / den;
    if (t < 0.0f || t > 1.0f)
        return kRayTriangleMiss;
    const BXVector3 q = start + segment * t;
    const BXVector3 r = q - corner0;
    const float uu = u * u;
    const float ww = w * w;
    const float uw = u * w;
    const float ru = r * u;
    const float rw = r * w;
    // Solves r = u * alpha + w * beta from its dot products with u and w. The denominator is minus
    // the squared length of n, which the degenerate test has kept away from zero. With u = (2, 0,
    // 0), w = (0, 2, 0) and r = (0.5, 1, 0), alpha is -4 / -16 = 0.25 and beta is -8 / -16 = 0.5,
    // a hit.
    const float denominator = uw * uw - uu * ww;
    const float alpha = (uw * rw - ww * ru) / denominator;
    if (alpha < 0.0f || alpha > 1.0f)
        return kRayTriangleMiss;
    const float beta = (uw * ru - uu * rw) / denominator;
    if (beta < 0.0f || alpha + beta > 1.0f)
        return kRayTriangleMiss;
    hit = q;
    return kRayTriangleHit;
}

bool MathUtil::SegmentSegmentIntersect(const BXVector2& a0, const BXVector2& a1, const BXVector2& b0,
                                       const BXVector2& b1, BXVector2* point, float* ta, float* tb)
{
    const BXVector2 da = a1 - a0;
    const BXVector2 db = b1 - b0;
    const BXVector2 e = a0 - b0;
    // The cross product of the two directions, near zero when they are parallel. For (0, 0)-(2, 0)
    // and (1, -1)-(1, 1) it is 4, and both parameters come to 2 / 4 = 0.5, meeting at (1, 0).
    const float den = db.y * da.x - db.x * da.y;
    if (std::fabs(den) < kfParallelEpsilon)
        return false;
    const float sa = (db.x * e.y - db.y * e.x) / den;
    const float sb = (da.x * e.y - da.y * e.x) / den;
    // On failure the output pointers are left unwritten.
    if (sa < 0.0f || sa > 1.0f || sb < 0.0f || sb > 1.0f)
        return false;
    if (point != nullptr)
        *point = a0 + da * sa;
    if (ta != nullptr)
        *ta = sa;
    if (tb != nullptr)
        *tb = sb;
    return true;
}

bool MathUtil::CircleCircleIntersect(const BXVector2& c0, float r0, const BXVector2& c1, float r1,
                                     CircleIntersectInfo* info)
{
    const BXVector2 between = c1 - c0;
    const float d = between.Length();
    CircleIntersectInfo result;
    // The order matters: once separate, inside and coincident are ruled out, d is at least the
    // length epsilon, so the last branch can divide by it.
    if (r0 + r1 < d)
        result.muiResult = CircleIntersectInfo::kSeparate;
    else if (d < std::fabs(r0 - r1))
        result.muiResult = CircleIntersectInfo::kInside;
    else if (d < skfLengthEpsilon && std::fabs(r0 - r1) < skfLengthEpsilon)
        result.muiResult = CircleIntersectInfo::kCoincident;
    else {
        result.muiResult = CircleIntersectInfo::kCrossing;
        // The distance from c0 along the centre line to the chord joining the crossings, with h
        // half that chord. Radii 5 and 5 at distance 6 give a = 36 / 12 = 3 and h = 4. Circles
        // that just touch also come here, with both points practically the same.
        const float a = (r0 * r0 - r1 * r1 + d * d) / (2.0f * d);
        // Tangent circles can round the root's argument below zero.
        const float h = std::sqrt(std::max(r0 * r0 - a * a, 0.0f));
        const BXVector2 m = c0 + between * (a / d);
        const float hx = h * between.y / d;
        const float hy = h * between.x / d;
        result.mFirst = BXVector2(m.x + hx, m.y - hy);
        result.mSecond = BXVector2(m.x - hx, m.y + hy);
    }
    if (info != nullptr)
        *info = result;
    return result.muiResult == CircleIntersectInfo::kCrossing;
}

BXVector3 MathUtil::GetTriangleBarycentricCoordinate(const BXVector2& a, const BXVector2& b, const BXVector2& c,
                                                     const BXVector2& p)
{
    // Twice the signed area of the triangle. The sub-areas below carry the same sign, so either
    // winding gives positive weights inside, and a point outside gets a negative one.
    const float den = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
    if (std::fabs(den) <= skfLengthEpsilon)
        return BXVector3(skfMaxFloat, skfMaxFloat, skfMaxFloat);
    const BXVector2 pa = a - p;
    const BXVector2 pb = b - p;
    const BXVector2 pc = c - p;
    return BXVector3((pb.x * pc.y - pc.x * pb.y) / den, (pc.x * pa.y - pa.x * pc.y) / den,
                     (pa.x * pb.y - pb.x * pa.y) / den);
}

namespace {

template <class V>
V DistanceVectorToSegment(const V& s0, const V& s1, const V& p, float* t)
{
    const V d = s1 - s0;
    const V w = p - s0;
    const float c1 = w * d;
    float param;
    V result;
    // A segment of zero length has c1 = 0 and ends here, so the division by c2 below is never
    // reached with zero.
    if (c1 <= 0.0f) {
        param = 0.0f;
        result = w;
    } else if (const float c2 = d * d; c1 >= c2) {
        param = 1.0f;
        result = p - s1;
    } else {
        // For (0, 0)-(4, 0) and the point (1, 3), c1 is 4 and c2 is 16, so the parameter is 0.25
        // and the vector is (0, 3).
        param = c1 / c2;
        result = w - d * param;
    }
    if (t != nullptr)
        *t = param;
    return result;
}

} // namespace

BXVector3 MathUtil::Flat(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

BXVector3 MathUtil::Raised(const BXVector3& v, float by)
{
    return BXVector3(v.x, v.y + by, v.z);
}

BXVector3 MathUtil::UnitOrZero(const BXVector3& v)
{
    BXVector3 result = v;
    return result.TryNormalize() == 0.0f ? BXVector3::sZero : result;
}

BXVector3 MathUtil::GetDistanceVectorBetweenSegmentAndPoint(const BXVector3& s0, const BXVector3& s1,
                                                            const BXVector3& p, float* t)
{
    return DistanceVectorToSegment(s0, s1, p, t);
}

BXVector2 MathUtil::GetDistanceVectorBetweenSegmentAndPoint(const BXVector2& s0, const BXVector2& s1,
                                                            const BXVector2& p, float* t)
{
    return DistanceVectorToSegment(s0, s1, p, t);
}

float MathUtil::GetShortestSquaredDistanceBetweenSegments(const BXVector2& a0, const BXVector2& a1, const BXVector2& b0,
                                                          const BXVector2& b1)
{
    const BXVector2 u = a1 - a0;
    const BXVector2 v = b1 - b0;
    const BXVector2 w = a0 - b0;
    const float A = u * u;
    const float B = u * v;
    const float C = v * v;
    const float D = u * w;
    const float E = v * w;
    // A C - B^2 is the squared cross product: formed that way it keeps its
    // precision for (nearly) parallel segments, where A C and B^2 cancel.
    const float cross = u.x * v.y - u.y * v.x;
    const float delta = cross * cross;
    float sN;
    float sD;
    float tN;
    float tD;
    // Nearly parallel segments have no stable crossing to solve for, so s is fixed at 0 and t
    // follows from it as E / C.
    if (delta < skfLengthEpsilon) {
        sN = 0.0f;
        sD = 1.0f;
        tN = E;
        tD = C;
    } else {
        sN = B * E - C * D;
        tN = A * E - B * D;
        sD = delta;
        tD = delta;
        // Numerators and denominators stay apart until the end, so s can be clamped by comparing
        // sN with 0 and sD. Each clamp recomputes t for the chosen end of segment a: E / C at s =
        // 0, (E + B) / C at s = 1.
        if (sN < 0.0f) {
            sN = 0.0f;
            tN = E;
            tD = C;
        } else if (sN > sD) {
            sN = sD;
            tN = E + B;
            tD = C;
        }
    }
    // Clamping t moves the best s, so s is solved again for that end of segment b and clamped in
    // turn. For (0, 0)-(1, 0) and (2, 1)-(2, 3), s is first cut to 1, t = -2 / 4 is cut to 0, and
    // -D = 2 exceeds A = 1, so s is 1 and the result is 2.
    if (tN < 0.0f) {
        tN = 0.0f;
        if (-D < 0.0f)
            sN = 0.0f;
        else if (-D > A)
            sN = sD;
        else {
            sN = -D;
            sD = A;
        }
    } else if (tN > tD) {
        tN = tD;
        const float k = B - D;
        if (k < 0.0f)
            sN = 0.0f;
        else if (k > A)
            sN = sD;
        else {
            sN = k;
            sD = A;
        }
    }
    const float s = std::fabs(sN) < skfLengthEpsilon ? 0.0f : sN / sD;
    const float t = std::fabs(tN) < skfLengthEpsilon ? 0.0f : tN / tD;
    return (w + u * s - v * t).SquaredLength();
}

void MathUtil::WorldToVirtualScreen(const VirtualCamData& camera, const BXVector3& point, BXVector2& screen,
                                    const BXVector3* direction)
{
    const BXVector3 v = direction != nullptr ? *direction : camera.mPosition - point;
    const float depth = v * camera.mAt;
    // The signed height of the view at this depth. The vector runs from the point to the camera,
    // so depth is negative for points ahead, and the signs cancel in the divisions below. With a
    // 90 degree field of view and aspect 1, a point 10 ahead and 5 right gives k = -20 and x = (-5
    // - 10) / -20 = 0.75.
    const float k = 2.0f * std::tan(camera.mfFOV * 0.5f) * depth;
    screen.x = (v * camera.mRight + k * camera.mfAspect * 0.5f) / (k * camera.mfAspect);
    screen.y = 1.0f - (v * camera.mUp + k * 0.5f) / k;
}

BXVector3 MathUtil::GetDirectionFromCamera(const BXMatrix3& camera, const BXVector3& normal, float inputX, float inputY)
{
    if (std::fabs(inputX) + std::fabs(inputY) < kfNoInput)
        return BXVector3::sZero;
    const BXVector3 right = camera.GetRight();
    const BXVector3 up = camera.GetUp();
    const BXVector3 at = camera.GetAt();
    const float dr = right * normal;
    const float du = up * normal;
    const float da = at * normal;
    const float ar = std::fabs(dr);
    const float au = std::fabs(du);
    const float aa = std::fabs(da);
    BXVector3 axisX;
    BXVector3 axisY;
    // The camera axis most nearly along the normal would almost vanish when projected, so the
    // other two span the surface.
    if (ar > au && ar > aa) {
        axisX = ProjectOnPlane(at, normal);
        if (dr < 0.0f)
            axisX.Negate();
        axisY = ProjectOnPlane(up, normal);
    } else if (au > ar && au > aa) {
        axisX = ProjectOnPlane(right, normal);
        axisY = ProjectOnPlane(at, normal);
        // The flip needs more than a negative du. A camera with up (0, -1, 0) over the normal (0,
        // 1, 0) has du = -1 below normal.y = 1 and flips, while an upright camera under the normal
        // (0, -1, 0) has both at -1 and does not.
        if (du < 0.0f && normal.y > du)
            axisY.Negate();
    } else {
        // Also taken on ties. A camera looking straight down at a floor has da = -1, so its up
        // vector becomes forward along the floor.
        axisX = ProjectOnPlane(right, normal);
        axisY = ProjectOnPlane(up, normal);
        if (da > 0.0f)
            axisY.Negate();
    }
    // Normalising drops the strength of the input, so (0.5, 0) and (1, 0) give the same direction.
    BXVector3 direction = ProjectOnPlane(axisX * inputX + axisY * inputY, normal);
    direction.Normalize();
    return direction;
}
