/*
 * Collides a capsule, a segment of centre plus and minus halfAxis with a radius around it, against
 * other shapes, rays and query spheres. PrecalcData derives the world size and halfAxis and has to
 * run before the tests that read them. The pair tests find the closest points of the two shapes,
 * then report a normal toward this capsule and a signed gap. For a box the segment's line is moved
 * into box space and solved there by a case chosen from the zero components of its direction.
 * Those cases share one LineBoxQuery: they add to its squared distance and turn its point from the
 * line's origin into the nearest box point.
 */
#include "Engine/Physic/PSColSweptSphere.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Math/BUMathConstants.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PSSphereCastOut.h"

BUPool<PSColSweptSphere, 16> PSColSweptSphere::sPool;

namespace {

// The capsule's inertia is a box's, with a factor just below 1/12.
constexpr float kCapsuleInertiaFactor = 0.083333328f;
// Below this a distance (or squared offset) gives no direction.
constexpr float kNoDirection = 1e-6f;
// A squared half axis below this makes the capsule a sphere at its centre.
constexpr float kNoAxisSq = 1e-12f;
// Below this the ray runs along the axis.
constexpr float kParallelToAxis = 1e-8f;
// A hit this close to the axis point gives its normal from the ray.
constexpr float kNearAxisPointSq = 1e-4f;

} // namespace

PSColSweptSphere::PSColSweptSphere() : PSConvexPrim(COLPRIM_SWEPT_SPHERE)
{
    boundingRadius = kDefaultHalfHeight;
}

void PSColSweptSphere::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    const BUVector3 y = m.GetRow(1);
    const float length = y.Length();
    // The Y row gives only the direction, its scale being divided out; a row of no length leaves
    // the box of a sphere.
    const BUVector3 axis = length > 0.0f ? y * (halfHeight / length) : BUVector3(0.0f, 0.0f, 0.0f);
    const float grown = radius + kCollisionMargin;
    const BUVector3 e(std::fabs(axis.x) + grown, std::fabs(axis.y) + grown, std::fabs(axis.z) + grown);
    min = m.GetRow(3) - e;
    max = m.GetRow(3) + e;
}

void PSColSweptSphere::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    local.Multiply(worldTransform, combined);
    const BUVector3 y = worldTransform.GetRow(1);
    if (normalise) {
        const float yLength = y.Length();
        // The cross-section stays round, so X and Z scales are merged by their geometric mean: row
        // lengths 2 and 8 multiply the radius by 4.
        radius = localRadius * std::sqrt(worldTransform.GetRow(0).Length() * worldTransform.GetRow(2).Length());
        halfHeight = localHalfHeight * yLength;
        // A Y row of no length keeps its (zero) axis rather than dividing by it.
        halfAxis = yLength > 0.0f ? y * (halfHeight / yLength) : y;
        // Has to come after the row lengths are read, because normalising wipes out the scale they
        // carry.
        NormalizeAxes(worldTransform);
    } else {
        radius = localRadius;
        halfHeight = localHalfHeight;
        // No division by the row's length here: halfAxis has the length halfHeight only if the Y
        // row already has length 1.
        halfAxis = y * localHalfHeight;
    }
    innerRadius = radius;
    // The far tip is a radius beyond the segment's end, so this sphere encloses the capsule, while
    // innerRadius fits inside it.
    boundingRadius = radius + halfHeight;
}

bool PSColSweptSphere::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    return CheckConvexPair(this, other, info);
}

// The copy's local size is the source's world size.
PSShape* PSColSweptSphere::Copy(PSShape*, void* storage) const
{
    PSColSweptSphere* copy = storage != nullptr ? ::new (storage) PSColSweptSphere : new PSColSweptSphere;
    if (copy == nullptr)
        return nullptr;
    copy->radius = radius;
    copy->halfHeight = halfHeight;
    // Scale already applied becomes part of the local size: a radius of 1 scaled to 2 is copied as
    // 2, and a later normalising PrecalcData multiplies that again.
    copy->localRadius = radius;
    copy->localHalfHeight = halfHeight;
    copy->boundingRadius = radius + halfHeight;
    copy->innerRadius = radius;
    copy->CopyBaseFrom(*this);
    return copy;
}

// The end of the segment toward dir, grown by what the margin leaves of the radius.
BUVector3 PSColSweptSphere::GetSupportVertexWithoutMargin(const BUVector3& dir) const
{
    const BUVector3 v = SupportDirection(dir);
    const BUVector3 grow = v * (radius - kCollisionMargin);
    const BUVector3 upper = BUVector3(0.0f, halfHeight, 0.0f) + grow;
    const BUVector3 lower = BUVector3(0.0f, -halfHeight, 0.0f) + grow;
    // A direction square to the axis makes both ends equal, and the upper one is returned.
    return lower.Dot(v) > upper.Dot(v) ? lower : upper;
}

void PSColSweptSphere::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    const float x = 2.0f * (radius + kCollisionMargin);
    const float y = 2.0f * (radius + localHalfHeight + kCollisionMargin);
    const float k = kCapsuleInertiaFactor * mass;
    const float side = k * (x * x + y * y);
    // The box is x wide on both sides and y high. Around the Y axis its two sides are both x,
    // hence 2 x squared; the other two axes see x and y.
    ShiftInertia(out, BUVector3(side, 2.0f * k * x * x, side), mass, offset);
}

bool PSColSweptSphere::CheckCollisionRB(PSColSweptSphere* other, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColSweptSphere::CheckCollisionRB(PSColSweptSphere*)");
    const BUVector3 a0 = worldTransform.GetRow(3) - halfAxis;
    const BUVector3 b0 = other->worldTransform.GetRow(3) - other->halfAxis;
    float s = 0.0f;
    float t = 0.0f;
    // s and t run from 0 to 1 between the segment ends, so the closest points below use twice the
    // half axis.
    const float d2 = SegmentSegmentDistanceSq(&s, &t, a0, a0 + halfAxis * 2.0f, b0, b0 + other->halfAxis * 2.0f);
    const float reach = info.Threshold() + radius + other->radius;
    if (!(d2 < reach * reach))
        return false;
    const BUVector3 pb = b0 + other->halfAxis * (2.0f * t);
    const BUVector3 v = a0 + halfAxis * (2.0f * s) - pb;
    const float length = v.Length();
    // Axes that cross leave no direction between the closest points, so the capsules separate
    // along up.
    const BUVector3 n = length < kNoDirection ? BUMath::kUp : v * (1.0f / length);
    return info.Report(n, pb + n * other->radius, std::sqrt(d2) - (radius + other->radius));
}

// Uses the capsule's local radius, as built, not its world radius.
bool PSColSweptSphere::CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColSweptSphere::CheckCollisionRB(PSColBox*)");
    const BUVector3 s0 = worldTransform.GetRow(3) - halfAxis;
    const BUVector3 s1 = worldTransform.GetRow(3) + halfAxis;
    float u = 0.0f;
    BUVector3 b;
    // This solves the endless line through s0 and s1. A parameter outside 0 to 1 means the line
    // comes nearest beyond an end, so that end is measured again as a point: u = 1.4 is replaced
    // by s1 and u = 1.
    float d2 = SqrDistance(s0, s1, *other, u, b);
    if (u < 0.0f) {
        d2 = SqrDistancePt(s0, *other, b);
        u = 0.0f;
    } else if (u > 1.0f) {
        d2 = SqrDistancePt(s1, *other, b);
        u = 1.0f;
    }
    d2 = std::max(d2, 0.0f);
    const float reach = info.Threshold() + localRadius;
    if (!(reach * reach > d2))
        return false;
    // The solver leaves b in box space; the contact needs it in the world.
    const BUVector3 q = other->PointFromBox(b);
    const BUVector3 p = s0 + halfAxis * (2.0f * u);
    const float dist = std::sqrt(d2);
    // With the axis inside the box the direction comes from the box centre.
    BUVector3 n = BUMath::kUp;
    if (dist < kNoDirection) {
        const BUVector3 v = p - other->GetCentre();
        // A squared length is compared here, so an offset from the box centre shorter than 0.001
        // keeps the up normal.
        if (v.LengthSq() >= kNoDirection)
            n = v * (1.0f / v.Length());
    } else {
        const BUVector3 v = p - q;
        if (v.LengthSq() > 0.0f)
            n = v * (1.0f / v.Length());
    }
    return info.Report(n, q, dist - localRadius);
}

// Treats the point as a line with no direction, so Case000 clamps it to the box axis by axis.
float PSColSweptSphere::SqrDistancePt(const BUVector3& p, const PSColBox& box, BUVector3& boxPoint)
{
    const BUVector3 local = box.PointToBox(p);
    LineBoxQuery q = {{local.x, local.y, local.z},
                      {0.0f, 0.0f, 0.0f},
                      {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z},
                      0.0f,
                      0.0f};
    Case000(q);
    boxPoint = BUVector3(q.pnt[0], q.pnt[1], q.pnt[2]);
    return q.sqrDist;
}

// The line is endless: lineParam is 0 at p0 and 1 at p1 because the direction keeps its length,
// but it may fall outside that range. boxPoint is in box space.
float PSColSweptSphere::SqrDistance(const BUVector3& p0, const BUVector3& p1, const PSColBox& box, float& lineParam,
                                    BUVector3& boxPoint)
{
    const BUVector3 origin = box.PointToBox(p0);
    const BUVector3 direction = box.DirToBox(p1 - p0);
    LineBoxQuery q = {{origin.x, origin.y, origin.z},
                      {direction.x, direction.y, direction.z},
                      {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z},
                      0.0f,
                      0.0f};
    bool reflected[3];
    for (int i = 0; i < 3; ++i) {
        // Mirroring each axis with a negative direction leaves no negative component, so the cases
        // need to look only at the faces at +extent. The box is symmetric, so distance and
        // parameter do not change.
        reflected[i] = q.dir[i] < 0.0f;
        if (reflected[i]) {
            q.pnt[i] = -q.pnt[i];
            q.dir[i] = -q.dir[i];
        }
    }
    // After the mirroring a component that is not positive is zero. The index arguments name the
    // moving axes first and the still ones last.
    const bool x = q.dir[0] > 0.0f;
    const bool y = q.dir[1] > 0.0f;
    const bool z = q.dir[2] > 0.0f;
    if (x && y && z)
        CaseNoZeros(q);
    else if (x && y)
        Case0(0, 1, 2, q);
    else if (x && z)
        Case0(0, 2, 1, q);
    else if (y && z)
        Case0(1, 2, 0, q);
    else if (x)
        Case00(0, 1, 2, q);
    else if (y)
        Case00(1, 0, 2, q);
    else if (z)
        Case00(2, 0, 1, q);
    else
        Case000(q);
    for (int i = 0; i < 3; ++i) {
        // Undoes the mirroring for the box point: a nearest x of 1 on a mirrored axis is really
        // -1.
        if (reflected[i])
            q.pnt[i] = -q.pnt[i];
    }
    lineParam = q.lineParam;
    boxPoint = BUVector3(q.pnt[0], q.pnt[1], q.pnt[2]);
    // Some cases subtract the part along the line from a squared length, and rounding can leave
    // that just below zero.
    return std::max(q.sqrDist, 0.0f);
}

// Adds the squared overshoot of one axis and pulls the point onto the box: 3 against an extent of
// 2 adds 1 and becomes 2. A coordinate within the extent adds nothing.
void PSColSweptSphere::ClampAxis(int i, LineBoxQuery& q)
{
    if (q.pnt[i] < -q.extent[i]) {
        const float delta = q.pnt[i] + q.extent[i];
        q.sqrDist += delta * delta;
        q.pnt[i] = -q.extent[i];
    } else if (q.pnt[i] > q.extent[i]) {
        const float delta = q.pnt[i] - q.extent[i];
        q.sqrDist += delta * delta;
        q.pnt[i] = q.extent[i];
    }
}

void PSColSweptSphere::Case000(LineBoxQuery& q)
{
    for (int i = 0; i < 3; ++i)
        ClampAxis(i, q);
    q.lineParam = 0.0f;
}

// Only dir[i0] is not zero: the line crosses the face at +extent[i0].
void PSColSweptSphere::Case00(int i0, int i1, int i2, LineBoxQuery& q)
{
    // The line runs through the whole range of i0, so this axis adds no distance. Extent 1, origin
    // -4 and direction 2 give (1 + 4) / 2 = 2.5.
    q.lineParam = (q.extent[i0] - q.pnt[i0]) / q.dir[i0];
    q.pnt[i0] = q.extent[i0];
    ClampAxis(i1, q);
    ClampAxis(i2, q);
}

// dir[i2] is zero: the problem is the 2D one in the i0 i1 plane, then the i2 clamp.
void PSColSweptSphere::Case0(int i0, int i1, int i2, LineBoxQuery& q)
{
    // Compares, without dividing, which plane at +extent the line reaches first. That axis becomes
    // a, so at the crossing b cannot be past +extent[b] and only its lower edge can be missed.
    if (q.dir[i1] * (q.pnt[i0] - q.extent[i0]) >= q.dir[i0] * (q.pnt[i1] - q.extent[i1]))
        Case0Side(i0, i1, q);
    else
        Case0Side(i1, i0, q);
    ClampAxis(i2, q);
}

// The line crosses the plane at +extent[a]: either within the face there or
// past its edge at -extent[b].
void PSColSweptSphere::Case0Side(int a, int b, LineBoxQuery& q)
{
    const float pmEa = q.pnt[a] - q.extent[a];
    const float prod = q.dir[b] * pmEa;
    q.pnt[a] = q.extent[a];
    const float ppEb = q.pnt[b] + q.extent[b];
    // Not negative when the crossing lies at or below -extent[b]. In the plane, with origin (0,
    // -3), direction (1, 1) and extents 1: pmEa = -1, ppEb = -2, delta = -1 + 2 = 1. The corner
    // (1, -1) is then nearest, with squared distance 1/2 and parameter 3/2.
    const float delta = prod - q.dir[a] * ppEb;
    if (delta >= 0.0f) {
        const float invLSqr = 1.0f / (q.dir[a] * q.dir[a] + q.dir[b] * q.dir[b]);
        q.sqrDist += delta * delta * invLSqr;
        q.pnt[b] = -q.extent[b];
        q.lineParam = -(q.dir[a] * pmEa + q.dir[b] * ppEb) * invLSqr;
        return;
    }
    const float inv = 1.0f / q.dir[a];
    // The crossing is on the face, so the line touches the box and adds no distance. Origin (0,
    // -1) with the same direction and extents gives the point (1, 0) at parameter 1.
    q.pnt[b] -= prod * inv;
    q.lineParam = -pmEa * inv;
}

// Every direction component is positive: the face of the dominant axis.
void PSColSweptSphere::CaseNoZeros(LineBoxQuery& q)
{
    const float pmE[3] = {q.pnt[0] - q.extent[0], q.pnt[1] - q.extent[1], q.pnt[2] - q.extent[2]};
    // The same comparison without division, now over three axes: Face gets as i0 the axis whose
    // plane at +extent is reached first, and ties go to the lower axis.
    if (q.dir[1] * pmE[0] >= q.dir[0] * pmE[1]) {
        if (q.dir[2] * pmE[0] >= q.dir[0] * pmE[2])
            Face(0, 1, 2, q, pmE);
        else
            Face(2, 0, 1, q, pmE);
    } else {
        if (q.dir[2] * pmE[1] >= q.dir[1] * pmE[2])
            Face(1, 2, 0, q, pmE);
        else
            Face(2, 0, 1, q, pmE);
    }
}

// Looks at the edge along f where i0 is at +extent and o at -extent. The result is the nearest
// position on the edge's line, measured from the end at -extent[f] and multiplied by lenSqr. Its
// sign alone tells whether that position lies before the end, so no division is needed.
float PSColSweptSphere::FaceEdgeTmp(int i0, int f, int o, const LineBoxQuery& q, const float (&pmE)[3],
                                    const float (&ppE)[3])
{
    const float lenSqr = q.dir[i0] * q.dir[i0] + q.dir[o] * q.dir[o];
    return lenSqr * ppE[f] - q.dir[f] * (q.dir[i0] * pmE[i0] + q.dir[o] * ppE[o]);
}

void PSColSweptSphere::FaceEdge(int i0, int f, int o, LineBoxQuery& q, const float (&pmE)[3], const float (&ppE)[3])
{
    float lenSqr = q.dir[i0] * q.dir[i0] + q.dir[o] * q.dir[o];
    const float tmp = FaceEdgeTmp(i0, f, o, q, pmE, ppE);
    q.pnt[i0] = q.extent[i0];
    q.pnt[o] = -q.extent[o];
    float onEdge;
    // The edge is 2 extent[f] long; a position beyond that stops at the corner at +extent[f]. The
    // other end is not checked, because Face comes here only when the position is not before it.
    if (tmp <= 2.0f * lenSqr * q.extent[f]) {
        const float t = tmp / lenSqr;
        onEdge = ppE[f] - t;
        q.pnt[f] = t - q.extent[f];
    } else {
        onEdge = pmE[f];
        q.pnt[f] = q.extent[f];
    }
    // Up to here lenSqr left out the f axis; the distance to the line needs the full squared
    // length of the direction.
    lenSqr += q.dir[f] * q.dir[f];
    const float delta = q.dir[i0] * pmE[i0] + q.dir[f] * onEdge + q.dir[o] * ppE[o];
    const float param = -delta / lenSqr;
    // This is |v|^2 - (v.d)^2 / |d|^2, where v leads from the box point to the line's origin. For
    // v = (2, 1, 0) and d = (2, 2, 1): delta = 6, lenSqr = 9, param = -2/3, and 5 - 4 leaves 1.
    q.sqrDist += pmE[i0] * pmE[i0] + onEdge * onEdge + ppE[o] * ppE[o] + delta * param;
    q.lineParam = param;
}

// The line meets the plane of face i0 (at +extent[i0]); which of the face, its
// edges or its corner is nearest depends on where it meets it.
void PSColSweptSphere::Face(int i0, int i1, int i2, LineBoxQuery& q, const float (&pmE)[3])
{
    const float ppE[3] = {q.pnt[0] + q.extent[0], q.pnt[1] + q.extent[1], q.pnt[2] + q.extent[2]};
    // True when the crossing with the plane of i0 is not below -extent[i1]. The upper side needs
    // no test, since i0 is the axis whose plane is reached first.
    const bool inside1 = q.dir[i0] * ppE[i1] >= q.dir[i1] * pmE[i0];
    const bool inside2 = q.dir[i0] * ppE[i2] >= q.dir[i2] * pmE[i0];
    // The line goes through the face itself, so sqrDist stays as it was.
    if (inside1 && inside2) {
        const float inv = 1.0f / q.dir[i0];
        q.pnt[i0] = q.extent[i0];
        q.pnt[i1] -= q.dir[i1] * pmE[i0] * inv;
        q.pnt[i2] -= q.dir[i2] * pmE[i0] * inv;
        q.lineParam = -pmE[i0] * inv;
        return;
    }
    // Only i2 is missed, so the nearest point lies on the edge along i1 at -extent[i2]; the next
    // case is the same with the axes exchanged.
    if (inside1) {
        FaceEdge(i0, i1, i2, q, pmE, ppE);
        return;
    }
    if (inside2) {
        FaceEdge(i0, i2, i1, q, pmE, ppE);
        return;
    }
    // Both axes are missed. The two edges that meet in the corner at -extent[i1] and -extent[i2]
    // are tried in turn, and if the nearest position is before the start of both, the corner
    // itself is used.
    if (FaceEdgeTmp(i0, i1, i2, q, pmE, ppE) >= 0.0f) {
        FaceEdge(i0, i1, i2, q, pmE, ppE);
        return;
    }
    if (FaceEdgeTmp(i0, i2, i1, q, pmE, ppE) >= 0.0f) {
        FaceEdge(i0, i2, i1, q, pmE, ppE);
        return;
    }
    const float lenSqr = q.dir[i0] * q.dir[i0] + q.dir[i1] * q.dir[i1] + q.dir[i2] * q.dir[i2];
    const float delta = q.dir[i0] * pmE[i0] + q.dir[i1] * ppE[i1] + q.dir[i2] * ppE[i2];
    const float param = -delta / lenSqr;
    q.sqrDist += pmE[i0] * pmE[i0] + ppE[i1] * ppE[i1] + ppE[i2] * ppE[i2] + delta * param;
    q.lineParam = param;
    q.pnt[i0] = q.extent[i0];
    q.pnt[i1] = -q.extent[i1];
    q.pnt[i2] = -q.extent[i2];
}

// The ray against the capsule grown by the ray radius: the infinite cylinder
// around the axis first, then the end sphere when the hit lies beyond an end.
bool PSColSweptSphere::TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction)
{
    const BUVector3 k = worldTransform.GetRow(3);
    const float reach = in.radius + localRadius;
    const float hh = halfAxis.LengthSq();
    // The cylinder test divides by the squared half axis, so a capsule with almost none is handled
    // as a sphere.
    if (hh < kNoAxisSq)
        return PSColSphere::TestRaySphere(in, out, fraction, k, reach, radius);
    const BUVector3& p = in.start;
    const BUVector3& d = in.rayVector;
    const BUVector3 m = p - k;
    const BUVector3 c1 = d ^ halfAxis;
    const BUVector3 c2 = m ^ halfAxis;
    // Crossing with halfAxis removes the part along the axis. The quadratic is then |c2 + t c1|^2
    // = reach^2 hh, which keeps the half axis unnormalised by scaling the right side instead.
    const float u = c1.LengthSq();
    float t = 0.0f;
    if (u > kParallelToAxis) {
        const float a = c2.Dot(c1);
        const float disc = a * a - u * (c2.LengthSq() - reach * reach * hh);
        if (disc < 0.0f)
            return false;
        const float root = std::sqrt(disc);
        t = (-a - root) / u;
        if (t < 0.0f) {
            // The near crossing is behind the start. If the far one is behind too, the ray leads
            // away from the cylinder; otherwise it starts inside, and t becomes 0.
            if ((root - a) / u < 0.0f)
                return false;
            t = 0.0f;
        }
        if (t > fraction)
            return false;
    } else if (reach * reach < c2.LengthSq() / hh) {
        return false;
    }
    // Measured in half axes from the centre: 1.3 is beyond the upper end and clamps to 1, which
    // makes y the centre of that end's sphere.
    const float along = (p + d * t - k).Dot(halfAxis) / hh;
    const float s = std::clamp(along, -1.0f, 1.0f);
    const BUVector3 y = k + halfAxis * s;
    if (along != s) {
        const BUVector3 w = p - y;
        const float c = w.LengthSq() - reach * reach;
        // A negative c means that the ray starts inside the end sphere. The endless cylinder
        // contains that sphere, so t is already 0 and stands.
        if (c >= 0.0f) {
            const float wd = w.Dot(d);
            const float dd = d.LengthSq();
            const float disc = wd * wd - dd * c;
            if (disc < 0.0f)
                return false;
            const float t2 = (-wd - std::sqrt(disc)) / dd;
            if (t2 > fraction || t2 < 0.0f)
                return false;
            t = t2;
        }
    }
    const BUVector3 hit = p + d * t;
    const BUVector3 fromAxis = hit - y;
    // Within 0.01 of the axis the offset is too short to trust as a direction, so the normal faces
    // back along the ray.
    out.normal =
        fromAxis.LengthSq() <= kNearAxisPointSq ? -d * (1.0f / d.Length()) : fromAxis * (1.0f / fromAxis.Length());
    fraction = t;
    out.fraction = t;
    out.point = hit;
    if (in.radius > PSRayIntersectIn::kMinRadius && (in.flags & PSRayIntersectionIn::kFlagSurfacePoint))
        out.point = y + out.normal * radius;
    if (t == 0.0f && (in.flags & PSRayIntersectionIn::kFlagPushOutStart))
        out.point = k + out.normal * reach;
    return true;
}

bool PSColSweptSphere::TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out)
{
    const BUVector3 k = worldTransform.GetRow(3);
    const float length = halfAxis.Length();
    // Brings the half axis to the length halfHeight; one too short to divide by is kept and leads
    // to the sphere test below.
    const BUVector3 half = length * length < kNoAxisSq ? halfAxis : halfAxis * (halfHeight / length);
    if (half.LengthSq() < kNoAxisSq)
        return PSColSphere::TestSphereCastSphere(in, out, k, radius);
    const BUVector3 e0 = k + half;
    const BUVector3 e1 = k - half;
    const BUVector3 segment = e1 - e0;
    // Projects the query centre onto the segment, 0 at e0 and 1 at e1. On a segment of length 4 a
    // projection of 5 gives 1.25, clamped to 1, so the end e1 is nearest.
    const float v = std::clamp((in.centre - e0).Dot(segment) / segment.LengthSq(), 0.0f, 1.0f);
    const BUVector3 x = e0 + segment * v;
    const BUVector3 w = in.centre - x;
    const float reach = in.radius + radius;
    // Exact touching counts as a hit here.
    if (reach * reach < w.LengthSq())
        return false;
    if ((in.flags & PSSphereCastIn::kFlagFillContact) && out != nullptr) {
        out->normal = w * (1.0f / w.Length());
        out->point = x + out->normal * reach;
    }
    return true;
}
