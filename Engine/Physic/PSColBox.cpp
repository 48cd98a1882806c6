/*
 * Tests an oriented box against other boxes, rays, spheres and arcs, and works out its bounds,
 * support corners and inertia. PrecalcData has to run after the box moves: it writes the world
 * transform and the world-scale half extents that the tests read, and marks the cached inverse as
 * stale. The box pair test works on the world axes directly, while the ray and sphere tests bring
 * the query into box coordinates through that inverse. The pair test picks one axis and passes it
 * to the edge or the face routine, which reports contacts through the query record.
 */
#include "Engine/Physic/PSColBox.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSBoxClipping.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PSSphereCastOut.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"

BUPool<PSColBox, 16> PSColBox::sPool;

namespace {

// Ratio of one side to both others above which a box counts as a bar.
constexpr float kElongationRatio = 5.0f;
constexpr float kMaxHalfExtent = 3.4028235e38f;

bool LongerThanBoth(float side, float a, float b)
{
    // Both ratios must exceed the limit strictly: sides 12, 2, 2 give 6 and 6 and count as a bar,
    // while 10, 2, 2 give exactly 5 and do not.
    return side / a > kElongationRatio && side / b > kElongationRatio;
}

BUVector3 CubeOfLongBar(const BUVector3& d)
{
    if (LongerThanBoth(d.x, d.y, d.z))
        return BUVector3(d.x, d.x, d.x);
    if (LongerThanBoth(d.y, d.x, d.z))
        return BUVector3(d.y, d.y, d.y);
    if (LongerThanBoth(d.z, d.x, d.y))
        return BUVector3(d.z, d.z, d.z);
    return d;
}

} // namespace

PSColBox::PSColBox() : PSConvexPrim(COLPRIM_BOX)
{
    mInvWorldTransform.SetIdentity();
}

void PSColBox::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    // Works from the local extents and the matrix passed in, so the result does not depend on an
    // earlier PrecalcData. The margin is added on every side.
    BUVector3 e = RotatedExtents(m, localHalfExtents);
    e += BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
    min = m.GetRow(3) - e;
    max = m.GetRow(3) + e;
}

void PSColBox::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    local.Multiply(worldTransform, combined);
    if (normalise) {
        // Scale moves from the axes into the extents, so the row lengths must be read before
        // NormalizeAxes makes them 1. A local half extent of 1.5 on a row of length 2 becomes 3.
        halfExtents = BUVector3(localHalfExtents.x * worldTransform.GetRow(0).Length(),
                                localHalfExtents.y * worldTransform.GetRow(1).Length(),
                                localHalfExtents.z * worldTransform.GetRow(2).Length());
        NormalizeAxes(worldTransform);
    } else {
        halfExtents = localHalfExtents;
    }
    // Half the diagonal encloses the box and the smallest half extent fits inside it: extents 3,
    // 4, 12 give radii 13 and 3.
    boundingRadius = halfExtents.Length();
    innerRadius = std::min({halfExtents.x, halfExtents.y, halfExtents.z});
    // worldTransform has just changed; without this the ray and sphere tests would go on using the
    // inverse of the old placement.
    InvalidateInverse();
}

bool PSColBox::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    return CheckConvexPair(this, other, info);
}

PSShape* PSColBox::Copy(PSShape*, void* storage) const
{
    // With storage the copy is built in place and the caller provides the memory; otherwise it is
    // allocated. The target argument is not used.
    PSColBox* copy = storage != nullptr ? ::new (storage) PSColBox : new PSColBox;
    if (copy == nullptr)
        return nullptr;
    const BUVector3 clamped(std::clamp(localHalfExtents.x, kMinHalfExtent, kMaxHalfExtent),
                            std::clamp(localHalfExtents.y, kMinHalfExtent, kMaxHalfExtent),
                            std::clamp(localHalfExtents.z, kMinHalfExtent, kMaxHalfExtent));
    // Both sets of extents start at the clamped local size; the world scale only comes in with the
    // next PrecalcData that normalises.
    copy->halfExtents = clamped;
    copy->localHalfExtents = clamped;
    copy->boundingRadius = clamped.Length();
    copy->CopyBaseFrom(*this);
    return copy;
}

// The core's corner toward dir; a zero component counts as positive.
BUVector3 PSColBox::GetSupportVertexWithoutMargin(const BUVector3& dir) const
{
    // The core is the box shrunk by the margin, so that adding the margin back gives the full half
    // extents along each axis.
    const BUVector3 core = halfExtents - BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
    return BUVector3(dir.x < 0.0f ? -core.x : core.x, dir.y < 0.0f ? -core.y : core.y, dir.z < 0.0f ? -core.z : core.z);
}

void PSColBox::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    // The inertia formula takes full side lengths, hence the doubling. The bar test sees
    // world-scale sides, since halfExtents is used here.
    const BUVector3 dimensions = CubeOfLongBar(halfExtents * 2.0f);
    ShiftInertia(out, BoxInertiaDiagonal(dimensions, mass), mass, offset);
}

BUVector3 PSColBox::PointToBox(const BUVector3& p) const
{
    BUVector3 out;
    GetInvWorldTransform().TransformPoint(out, p);
    return out;
}

BUVector3 PSColBox::DirToBox(const BUVector3& d) const
{
    // Only the three rotation rows take part; the translation in row 3 must not affect a
    // direction.
    const auto& m = GetInvWorldTransform().m;
    return BUVector3(d.x * m[0][0] + d.y * m[1][0] + d.z * m[2][0], d.x * m[0][1] + d.y * m[1][1] + d.z * m[2][1],
                     d.x * m[0][2] + d.y * m[1][2] + d.z * m[2][2]);
}

BUVector3 PSColBox::PointFromBox(const BUVector3& b) const
{
    return GetCentre() + GetAxis(0) * b.x + GetAxis(1) * b.y + GetAxis(2) * b.z;
}

BUVector3 PSColBox::ClosestPtPointOBB(const BUVector3& p) const
{
    const BUVector3 d = p - GetCentre();
    BUVector3 q = GetCentre();
    const float h[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
    // The offset from the centre is projected on each axis and cut to the box: with a half extent
    // of 1, a projection of 3 becomes 1 and one of -0.4 stays. This relies on axes of unit length.
    for (int i = 0; i < 3; ++i)
        q += GetAxis(i) * std::clamp(d.Dot(GetAxis(i)), -h[i], h[i]);
    return q;
}

namespace {

// A separation above this on any axis keeps the boxes apart.
constexpr float kApartSeparation = 1e-6f;
// An edge axis wins only when it separates clearly more than the best face axis.
constexpr float kEdgePreference = 1.05f;
constexpr float kLowestSeparation = -3.4028235e38f;
// Below this 1 - (ua . ub)^2 two edges count as parallel.
constexpr float kParallelEdges = 0.0001f;
// Axis codes: 1 to 3 are the face axes of the receiver, 4 to 6 those of the other box, and 7 to 15
// the nine edge pairs.
constexpr int kFirstFaceCodeB = 4;
constexpr int kFirstEdgeCode = 7;
constexpr unsigned kMaxBoxContacts = 4;

// The axis with the largest separation so far. For overlapping boxes separations are negative, so
// the largest is the shallowest overlap and the shortest way out.
struct BestAxis {
    float separation = kLowestSeparation;
    BUVector3 axis{0.0f, 0.0f, 0.0f};
    int code = 0;
    bool invert = false;
};

float HalfExtent(const PSColBox& box, int i)
{
    return i == 0 ? box.halfExtents.x : i == 1 ? box.halfExtents.y : box.halfExtents.z;
}

float ProjectionRadius(const PSColBox& box, const BUVector3& axis)
{
    // Half the length of the box's shadow on the axis. It scales with the axis length, which is
    // why edge axes can be tested before they are made unit.
    float r = 0.0f;
    for (int i = 0; i < 3; ++i)
        r += HalfExtent(box, i) * std::fabs(axis.Dot(box.GetAxis(i)));
    return r;
}

// Parameters of the closest points of the lines pa + ua alpha and pb + ub beta (unit directions).
void LineClosestApproach(const BUVector3& pa, const BUVector3& ua, const BUVector3& pb, const BUVector3& ub,
                         float& alpha, float& beta)
{
    // Solves for the points where the joining segment is perpendicular to both lines. With pa at
    // the origin, ua along x, pb = (2, -3, 1) and ub along y, q1 is 2 and q2 is 3, so alpha = 2
    // and beta = 3, giving (2, 0, 0) and (2, 0, 1).
    const BUVector3 p = pb - pa;
    const float uaub = ua.Dot(ub);
    const float q1 = ua.Dot(p);
    const float q2 = -ub.Dot(p);
    float d = 1.0f - uaub * uaub;
    // Near-parallel lines have no distinct closest pair and would divide by almost zero, so both
    // starting points are kept.
    if (d <= kParallelEdges) {
        alpha = 0.0f;
        beta = 0.0f;
        return;
    }
    d = 1.0f / d;
    alpha = (q1 + uaub * q2) * d;
    beta = (uaub * q1 + q2) * d;
}

// The corner of box's edges facing along dir (sign +1) or against it (-1).
BUVector3 FacingEdgeOrigin(const PSColBox& box, const BUVector3& dir, float facing)
{
    // Along the edge itself the sign is of no importance: the winning axis is perpendicular to
    // that edge, and LineClosestApproach slides the point along it anyway.
    BUVector3 p = box.GetCentre();
    for (int j = 0; j < 3; ++j) {
        const float sign = dir.Dot(box.GetAxis(j)) * facing > 0.0f ? 1.0f : -1.0f;
        p += box.GetAxis(j) * (sign * HalfExtent(box, j));
    }
    return p;
}

} // namespace

bool PSColBox::CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColBox::CheckCollisionRB(PSColBox*)");
    const BUVector3 p = other->GetCentre() - GetCentre();
    BestAxis best;
    // False when the axis separates the boxes.
    const auto test = [&](const BUVector3& axis, int code) {
        // The boxes overlap on an axis when the distance between their centres along it is less
        // than the sum of their two projection radii; s is negative by the amount of overlap.
        const float along = p.Dot(axis);
        const float s = std::fabs(along) - (ProjectionRadius(*this, axis) + ProjectionRadius(*other, axis));
        if (s > kApartSeparation)
            return false;
        if (code < kFirstEdgeCode) {
            // The strict comparison keeps the earlier axis on a tie, so the receiver's faces win
            // over equal faces of the other box.
            if (s > best.separation)
                best = BestAxis{s, axis, code, along < 0.0f};
            return true;
        }
        // A cross product of two axes is shorter than 1 unless they are perpendicular, so s is
        // divided by its length to compare with face axes. Parallel edges give length 0 and are
        // passed over. The factor makes a negative s worse: against a best of -0.10, an edge at
        // -0.09 counts as -0.0945 and wins, while one at -0.097 counts as -0.10185 and loses.
        const float length = axis.Length();
        if (length > 0.0f && s / length * kEdgePreference > best.separation)
            best = BestAxis{s / length, axis * (1.0f / length), code, along < 0.0f};
        return true;
    };
    // The six face axes have to be tested before the edge pairs, because an edge axis must beat
    // the best face found by then. The first separating axis ends the whole test.
    for (int i = 0; i < 3; ++i) {
        if (!test(GetAxis(i), 1 + i))
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        if (!test(other->GetAxis(j), kFirstFaceCodeB + j))
            return false;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            if (!test(GetAxis(i) ^ other->GetAxis(j), kFirstEdgeCode + 3 * i + j))
                return false;
        }
    }
    // From this box towards the other.
    const BUVector3 normal = best.invert ? -best.axis : best.axis;
    // The overlap along the winning axis, turned positive for penetration; the report negates it
    // again, as the manifold takes a distance.
    const float depth = -best.separation;
    if (best.code >= kFirstEdgeCode)
        return ReportEdgeContact(*other, normal, depth, best.code - kFirstEdgeCode, info);
    return ReportFaceContacts(*other, normal, best.code, info);
}

bool PSColBox::ReportEdgeContact(const PSColBox& other, const BUVector3& normal, float depth, int edgePair,
                                 PSCheckColPrimVsPrim& info) const
{
    BUVector3 pa = FacingEdgeOrigin(*this, normal, 1.0f);
    BUVector3 pb = FacingEdgeOrigin(other, normal, -1.0f);
    // The pair was coded as 3 * i + j, so 5 means axis 1 of this box and axis 2 of the other.
    const BUVector3 ua = GetAxis(edgePair / 3);
    const BUVector3 ub = other.GetAxis(edgePair % 3);
    float alpha = 0.0f;
    float beta = 0.0f;
    LineClosestApproach(pa, ua, pb, ub, alpha, beta);
    pa += ua * alpha;
    pb += ub * beta;
    return info.Report(-normal, (pa + pb) * 0.5f, -depth);
}

// The reference box's face of the winning axis clips the incident face of the
// other box; the incident points below the reference face are the contacts.
bool PSColBox::ReportFaceContacts(const PSColBox& other, const BUVector3& normal, int code,
                                  PSCheckColPrimVsPrim& info) const
{
    const bool thisIsReference = code < kFirstFaceCodeB;
    const PSColBox& ref = thisIsReference ? *this : other;
    const PSColBox& inc = thisIsReference ? other : *this;
    // Points out of the reference face towards the incident box, whichever box is the reference.
    const BUVector3 refNormal = thisIsReference ? normal : -normal;
    const BUVector3 pa = ref.GetCentre();
    float anr[3];
    float nr[3];
    for (int j = 0; j < 3; ++j) {
        nr[j] = inc.GetAxis(j).Dot(refNormal);
        anr[j] = std::fabs(nr[j]);
    }
    // The incident face is across the axis lanr, the most anti-parallel to the normal.
    int lanr;
    int a1;
    int a2;
    if (anr[1] > anr[0]) {
        lanr = anr[1] > anr[2] ? 1 : 2;
    } else {
        lanr = anr[0] > anr[2] ? 0 : 2;
    }
    // The two axes that span the incident face: 1 and 2 for lanr 0, 0 and 2 for lanr 1, 0 and 1
    // for lanr 2.
    a1 = lanr == 0 ? 1 : 0;
    a2 = lanr == 2 ? 1 : 2;
    // Selects the side of the incident box that faces the reference box: the positive side if the
    // axis runs against refNormal, else the negative one. From here on, positions are relative to
    // the reference centre.
    const float towards = nr[lanr] < 0.0f ? 1.0f : -1.0f;
    const BUVector3 centre = inc.GetCentre() - pa + inc.GetAxis(lanr) * (towards * HalfExtent(inc, lanr));
    // Turns the code into an axis index from 0 to 2 of the reference box. Code 5 gives axis 1 of
    // the other box, with 0 and 2 spanning its face.
    const int codeN = thisIsReference ? code - 1 : code - kFirstFaceCodeB;
    const int code1 = codeN == 0 ? 1 : 0;
    const int code2 = codeN == 2 ? 1 : 2;
    const float c1 = ref.GetAxis(code1).Dot(centre);
    const float c2 = ref.GetAxis(code2).Dot(centre);
    float m11 = ref.GetAxis(code1).Dot(inc.GetAxis(a1));
    float m12 = ref.GetAxis(code1).Dot(inc.GetAxis(a2));
    float m21 = ref.GetAxis(code2).Dot(inc.GetAxis(a1));
    float m22 = ref.GetAxis(code2).Dot(inc.GetAxis(a2));
    const float k1 = m11 * HalfExtent(inc, a1);
    const float k2 = m21 * HalfExtent(inc, a1);
    const float k3 = m12 * HalfExtent(inc, a2);
    const float k4 = m22 * HalfExtent(inc, a2);
    // The incident corners in the two face coordinates of the reference box. They go round the
    // outline, (-,-), (-,+), (+,+), (+,-), so that neighbouring entries share an edge for the
    // clipping.
    const float quad[8] = {c1 - k1 - k3, c2 - k2 - k4, c1 - k1 + k3, c2 - k2 + k4,
                           c1 + k1 + k3, c2 + k2 + k4, c1 + k1 - k3, c2 + k2 - k4};
    const float rect[2] = {HalfExtent(ref, code1), HalfExtent(ref, code2)};
    float ret[kMaxRectQuadPoints * 2];
    const unsigned n = GetNbIntersectRectQuad(rect, quad, ret);
    if (n == 0)
        return false;
    // The 2x2 matrix is inverted to carry clipped points back onto the incident face. For unit,
    // perpendicular axes its determinant has the size of anr[lanr], the largest of three
    // components of a unit vector, so it is at least about 0.577 and the division is sound.
    const float det = 1.0f / (m11 * m22 - m12 * m21);
    m11 *= det;
    m12 *= det;
    m21 *= det;
    m22 *= det;
    BUVector3 points[kMaxRectQuadPoints];
    float depths[kMaxRectQuadPoints];
    unsigned count = 0;
    for (unsigned j = 0; j < n; ++j) {
        const float u = m22 * (ret[j * 2] - c1) - m12 * (ret[j * 2 + 1] - c2);
        const float v = -m21 * (ret[j * 2] - c1) + m11 * (ret[j * 2 + 1] - c2);
        const BUVector3 point = centre + inc.GetAxis(a1) * u + inc.GetAxis(a2) * v;
        // Depth below the reference face: with a half extent of 1, a point at height 0.9 is 0.1
        // deep, while one at 1.2 gives -0.2 and is dropped.
        const float depth = HalfExtent(ref, codeN) - refNormal.Dot(point);
        if (depth < 0.0f)
            continue;
        points[count] = point;
        depths[count] = depth;
        // Kept points are packed to the front of ret, in step with points and depths. Writing in
        // place works because count does not run ahead of j.
        ret[count * 2] = ret[j * 2];
        ret[count * 2 + 1] = ret[j * 2 + 1];
        ++count;
    }
    if (count == 0)
        return false;
    unsigned chosen[kMaxRectQuadPoints];
    unsigned kept = count;
    // More points than the limit are thinned out, with the index of the deepest handed to
    // CullPoints as the one to start from.
    if (count > kMaxBoxContacts) {
        unsigned deepest = 0;
        for (unsigned i = 1; i < count; ++i) {
            if (depths[i] > depths[deepest])
                deepest = i;
        }
        CullPoints(count, ret, kMaxBoxContacts, deepest, chosen);
        kept = kMaxBoxContacts;
    } else {
        for (unsigned i = 0; i < count; ++i)
            chosen[i] = i;
    }
    // The points lie on the incident face; the one reported is on the other box.
    for (unsigned i = 0; i < kept; ++i) {
        const unsigned c = chosen[i];
        // Back to world space. When the other box is the reference, the point lies on this box's
        // face and is moved by its depth onto the other box's face.
        BUVector3 onOther = points[c] + pa;
        if (!thisIsReference)
            onOther -= normal * depths[c];
        info.Report(-normal, onOther, -depths[c]);
        // One notification is enough to tell that the boxes touch.
        if (!info.contactResponse)
            break;
    }
    return true;
}

bool PSColBox::Clip(float denom, float numer, float& tEnter, float& tLeave, int axis, int& enterAxis) const
{
    // The condition is a lower bound on t here, so it can only raise tEnter. Comparing products
    // first avoids a division for sides that change nothing.
    if (denom > 0.0f) {
        if (numer > denom * tLeave)
            return false;
        if (numer > denom * tEnter) {
            tEnter = numer / denom;
            enterAxis = axis;
        }
        return true;
    }
    // Dividing by a negative number turns the condition into an upper bound, which can only lower
    // tLeave.
    if (denom < 0.0f) {
        if (numer > denom * tEnter)
            return false;
        if (numer > denom * tLeave)
            tLeave = numer / denom;
        return true;
    }
    // The ray runs parallel to this side, so the start alone decides: it is either within the side
    // for the whole ray or outside it.
    return numer <= 0.0f;
}

int PSColBox::LeastPenetratedAxis(const BUVector3& local, float& inside) const
{
    const float e[3] = {halfExtents.x - std::fabs(local.x), halfExtents.y - std::fabs(local.y),
                        halfExtents.z - std::fabs(local.z)};
    // Outside the box the smallest entry is negative, and inside then tells how far out the point
    // is along that axis.
    const int axis = e[0] <= e[1] && e[0] <= e[2] ? 0 : e[1] <= e[2] ? 1 : 2;
    inside = e[axis];
    return axis;
}

namespace {

float Component(const BUVector3& v, int i)
{
    return i == 0 ? v.x : i == 1 ? v.y : v.z;
}

void SetComponent(BUVector3& v, int i, float value)
{
    (i == 0 ? v.x : i == 1 ? v.y : v.z) = value;
}

} // namespace

// The ray against the box grown by the ray radius, slab by slab in box coordinates.
bool PSColBox::TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction)
{
    const BUVector3 p = PointToBox(in.start);
    const BUVector3 d = DirToBox(in.rayVector);
    float tEnter = 0.0f;
    float tLeave = 1.0f;
    int enterAxis = -1;
    for (int i = 0; i < 3; ++i) {
        const float grown = HalfExtent(*this, i) + in.radius;
        // The two calls stand for the lower and the upper side of the slab. With p = -3, d = 4 and
        // a grown extent of 1, the first has numer 2 and moves tEnter to 0.5; the second has numer
        // -4 and denom -4, which leaves tLeave at 1.
        if (!Clip(Component(d, i), -Component(p, i) - grown, tEnter, tLeave, i, enterAxis) ||
            !Clip(-Component(d, i), Component(p, i) - grown, tEnter, tLeave, i, enterAxis))
            return false;
    }
    // The caller's fraction is the limit for this hit, and it is only lowered once the box is
    // known to be hit no later.
    if (tEnter > fraction)
        return false;
    float inside = 0.0f;
    const int least = LeastPenetratedAxis(p, inside);
    const bool startInside = enterAxis < 0;
    // If no side raised tEnter, the ray starts within the grown box and the normal comes from the
    // nearest face. Otherwise it is the entered face, turned against the ray.
    BUVector3 normal = GetAxis(startInside ? least : enterAxis);
    if (startInside ? Component(p, least) < 0.0f : normal.Dot(in.rayVector) > 0.0f)
        normal = -normal;
    out.normal = normal;
    out.point = in.start + in.rayVector * tEnter;
    // The push-out distance is measured to the real box, not the grown one, so the point lands on
    // the plane of the chosen face.
    if (tEnter == 0.0f && (in.flags & PSRayIntersectionIn::kFlagPushOutStart)) {
        out.normal = Component(p, least) < 0.0f ? -GetAxis(least) : GetAxis(least);
        out.point = in.start + out.normal * inside;
    }
    // The hit point so far is the centre of the swept sphere; clamping it in box coordinates
    // brings it onto the real surface.
    if (in.radius > PSRayIntersectIn::kMinRadius && (in.flags & PSRayIntersectionIn::kFlagSurfacePoint))
        out.point = PointFromBox(ClampToSurface(PointToBox(out.point)));
    fraction = tEnter;
    out.fraction = tEnter;
    return true;
}

BUVector3 PSColBox::ClampToSurface(const BUVector3& local) const
{
    BUVector3 clamped = local;
    bool moved = false;
    for (int i = 0; i < 3; ++i) {
        const float h = HalfExtent(*this, i);
        const float c = std::clamp(Component(local, i), -h, h);
        moved |= c != Component(local, i);
        SetComponent(clamped, i, c);
    }
    // Clamping leaves an inner point where it is, so it has to be moved to a face explicitly.
    if (!moved) {
        float inside = 0.0f;
        const int least = LeastPenetratedAxis(local, inside);
        const float h = HalfExtent(*this, least);
        SetComponent(clamped, least, Component(local, least) < 0.0f ? -h : h);
    }
    return clamped;
}

// Without a contact to fill, any overlap counts; asked for a contact, only a
// centre inside the box does.
bool PSColBox::TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out)
{
    const BUVector3 q = PointToBox(in.centre);
    if (!(in.flags & PSSphereCastIn::kFlagFillContact) || out == nullptr) {
        BUVector3 excess(0.0f, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i)
            SetComponent(excess, i, std::max(std::fabs(Component(q, i)) - HalfExtent(*this, i), 0.0f));
        // The excess is zero on axes where the centre lies within the box, so this compares the
        // distance to the nearest point with the radius. Touching counts as overlap.
        return excess.LengthSq() <= in.radius * in.radius;
    }
    float inside = 0.0f;
    const int least = LeastPenetratedAxis(q, inside);
    // A centre exactly on a face is rejected too, and so is a NaN.
    if (!(inside > 0.0f))
        return false;
    out->normal = Component(q, least) < 0.0f ? -GetAxis(least) : GetAxis(least);
    // This is where the sphere's centre would just clear the face: with radius 1 and the centre
    // 0.5 inside, it moves by 1.5.
    out->point = in.centre + out->normal * (in.radius + inside);
    return true;
}

// The box's faces as two triangles each; a face whose normal's y lies
// strictly between the arc's limits is passed over.
bool PSColBox::TestArcIntersection(const TestArcCircleCollisionIn& arc, float& distance, BUVector3& point)
{
    PSEnvColTriangle triangles[PSRequestUtils::kBoxTriangles];
    const unsigned count =
        PSRequestUtils::ConvertToTriangles(this, nullptr, nullptr, triangles, PSRequestUtils::kBoxTriangles);
    return PSRequestUtils::TestArcVsTriangles(arc, triangles, count, distance, point);
}
