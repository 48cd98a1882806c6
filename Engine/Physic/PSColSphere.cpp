/*
 * Collides a sphere with other primitives, rays, query spheres and arc sectors. PrecalcData places
 * the sphere in the world and has to run first, since the tests take the centre from row 3 of
 * worldTransform. Each pair test finds the nearest point of the other shape, then reports a normal
 * pointing from that shape to this sphere, a contact point and a signed gap that is negative in
 * overlap. The ray and query-sphere tests go through static helpers that take centre and radius as
 * arguments, so the swept sphere can use them too.
 */
#include "Engine/Physic/PSColSphere.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "BaseUtils/Math/BUMathConstants.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/GECallTrace.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColMath.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PSSphereCastOut.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"

BUPool<PSColSphere, 16> PSColSphere::sPool;

namespace {

// Solid sphere: I = 2/5 m R^2.
constexpr float kSphereInertiaFactor = 0.2f;

// Centres closer than this give no direction.
constexpr float kCoincidentCentres = 1e-7f;
// A box point closer than this to the centre gives no direction.
constexpr float kCentreOnBox = 1e-6f;
// Nearer than this to the arc's centre the nearest point is the centre itself.
constexpr float kAtArcCentre = 1e-5f;

} // namespace

// Only the translation of m counts: rotation leaves a sphere unchanged and any scale in m is
// ignored.
void PSColSphere::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    const BUVector3 r(boundingRadius, boundingRadius, boundingRadius);
    min = m.GetRow(3) - r;
    max = m.GetRow(3) + r;
}

// The radius never scales.
void PSColSphere::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    local.Multiply(worldTransform, combined);
}

bool PSColSphere::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    return CheckConvexPair(this, other, info);
}

PSShape* PSColSphere::Copy(PSShape*, void* storage) const
{
    PSColSphere* copy = storage != nullptr ? ::new (storage) PSColSphere : new PSColSphere;
    if (copy == nullptr)
        return nullptr;
    copy->boundingRadius = boundingRadius;
    copy->innerRadius = boundingRadius;
    copy->CopyBaseFrom(*this);
    return copy;
}

// GetMargin returns the full radius, so what is left without the margin is the centre, whatever
// the direction.
BUVector3 PSColSphere::GetSupportVertexWithoutMargin(const BUVector3&) const
{
    return BUVector3(0.0f, 0.0f, 0.0f);
}

void PSColSphere::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    const float i = kSphereInertiaFactor * mass * boundingRadius * boundingRadius;
    ShiftInertia(out, BUVector3(i, i, i), mass, offset);
}

bool PSColSphere::CheckCollisionRB(PSColSphere* other, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColSphere::CheckCollisionRB(PSColSphere*)");
    const BUVector3 c2 = other->worldTransform.GetRow(3);
    const BUVector3 d = worldTransform.GetRow(3) - c2;
    const float radii = boundingRadius + other->boundingRadius;
    const float reach = radii + info.Threshold();
    // The threshold lets near misses through: radii 1 and 2 with threshold 0.1 give a reach of
    // 3.1, so centres 3.05 apart report a gap of +0.05. The negated comparison also turns a NaN
    // distance into no contact.
    if (!(d.LengthSq() < reach * reach))
        return false;
    const float dist = d.Length();
    // Dividing by a distance near zero would give a useless normal, so coincident centres separate
    // along up.
    const BUVector3 n = dist <= kCoincidentCentres ? BUMath::kUp : d * (1.0f / dist);
    return info.Report(n, c2 + n * other->boundingRadius, dist - radii);
}

bool PSColSphere::CheckCollisionRB(PSColSweptSphere* other, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColSphere::CheckCollisionRB(PSColSweptSphere*)");
    const BUVector3 c = worldTransform.GetRow(3);
    const BUVector3 k = other->worldTransform.GetRow(3);
    const BUVector3 s0 = k - other->halfAxis;
    const BUVector3 s1 = k + other->halfAxis;
    float t = 0.0f;
    const float d2 = PointSegmentDistanceSq(&t, c, s0, s1);
    const float reach = other->radius + boundingRadius + info.Threshold();
    if (!(d2 <= reach * reach))
        return false;
    // halfAxis is half the segment, hence the factor 2: t = 0.75 gives the point half of halfAxis
    // past the middle.
    const BUVector3 q = s0 + other->halfAxis * (2.0f * t);
    const BUVector3 v = c - q;
    BUVector3 n = BUMath::kUp;
    // Used only when the centre lies exactly on the axis. No direction exists then, so the normal
    // stays up and the nearer segment end serves as the contact point.
    BUVector3 point = t < 0.5f ? s0 : s1;
    if (v.LengthSq() > 0.0f) {
        n = v * (1.0f / v.Length());
        point = q + n * other->radius;
    }
    return info.Report(n, point, std::sqrt(d2) - (other->radius + boundingRadius));
}

bool PSColSphere::CheckCollisionRB(PSColBox* other, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColSphere::CheckCollisionRB(PSColBox*)");
    const BUVector3 c = worldTransform.GetRow(3);
    const BUVector3 q = other->ClosestPtPointOBB(c);
    const BUVector3 v = c - q;
    const float reach = boundingRadius + info.Threshold();
    if (!(v.LengthSq() <= reach * reach))
        return false;
    const float dist = v.Length();
    // A centre that coincides with its closest box point has no direction to leave by, so up is
    // taken and the reported gap is about minus the radius.
    const BUVector3 n = dist >= kCentreOnBox ? v * (1.0f / dist) : BUMath::kUp;
    return info.Report(n, q, dist - boundingRadius);
}

bool PSColSphere::TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction)
{
    // Growing the sphere by the ray's radius turns a thick ray into a thin one; the ungrown radius
    // goes along to place surface points.
    return TestRaySphere(in, out, fraction, worldTransform.GetRow(3), boundingRadius + in.radius, boundingRadius);
}

// Solves |m + d t| = reach for the first t. On entry fraction is the farthest hit still wanted,
// and it is lowered only on a hit, so one variable can run through several shapes to find the
// nearest.
bool PSColSphere::TestRaySphere(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction,
                                const BUVector3& centre, float reach, float surfaceRadius)
{
    const BUVector3& p = in.start;
    const BUVector3& d = in.rayVector;
    const BUVector3 m = p - centre;
    const bool surfacePoint =
        in.radius > PSRayIntersectIn::kMinRadius && (in.flags & PSRayIntersectionIn::kFlagSurfacePoint);
    // A start inside the grown sphere is a hit at fraction 0. The point is the start itself unless
    // a flag moves it; the surface point is written last and so wins over the push-out.
    if (m.LengthSq() < reach * reach) {
        fraction = 0.0f;
        out.fraction = 0.0f;
        out.point = p;
        CalculateNormalFromIntersectionAndWorldPos(p, centre, d, out.normal);
        if (in.flags & PSRayIntersectionIn::kFlagPushOutStart)
            out.point = centre + out.normal * reach;
        if (surfacePoint)
            out.point = centre + out.normal * surfaceRadius;
        return true;
    }
    const float a = d.Dot(d);
    const float b = m.Dot(d);
    // With m = (-5, 0, 0), d = (10, 0, 0) and reach 1: a = 100, b = -50, disc = -2400 + 2500 =
    // 100, so t = (50 - 10) / 100 = 0.4, which is the point at x = -1.
    const float disc = (reach * reach - m.LengthSq()) * a + b * b;
    if (disc < 0.0f)
        return false;
    const float t = (-b - std::sqrt(disc)) / a;
    // A ray of no length makes t NaN (0 / 0), and the negated test rejects that as well.
    if (!(t >= 0.0f && t <= fraction))
        return false;
    fraction = t;
    out.fraction = t;
    out.point = p + d * t;
    const BUVector3 outward = m + d * t;
    out.normal = outward * (1.0f / outward.Length());
    // Without this the point stays at distance reach, where the centre of a thick ray is at the
    // touch; here it moves onto the sphere's own surface.
    if (surfacePoint) {
        CalculateNormalFromIntersectionAndWorldPos(out.point, centre, d, out.normal);
        out.point = centre + out.normal * surfaceRadius;
    }
    return true;
}

bool PSColSphere::TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out)
{
    return TestSphereCastSphere(in, out, worldTransform.GetRow(3), boundingRadius);
}

bool PSColSphere::TestSphereCastSphere(const PSSphereCastIn& in, PSSphereCastOut* out, const BUVector3& centre,
                                       float radius)
{
    const BUVector3 d = in.centre - centre;
    const float reach = in.radius + radius;
    // Spheres that just touch do not count as overlapping.
    if (d.LengthSq() >= reach * reach)
        return false;
    if ((in.flags & PSSphereCastIn::kFlagFillContact) && out != nullptr) {
        out->normal = d * (1.0f / d.Length());
        // The point lies at the sum of both radii from this centre: where the query sphere's
        // centre would be if it only touched.
        out->point = centre + out->normal * reach;
    }
    return true;
}

// The sphere against the arc's sector: the two radii that bound it first,
// then the sector's inside. distance and point are the best so far and are
// replaced only by a nearer touch.
bool PSColSphere::TestArcIntersection(const TestArcCircleCollisionIn& arc, float& distance, BUVector3& point)
{
    const BUVector3 c = worldTransform.GetRow(3);
    const float r = boundingRadius;
    const float g = arc.planeNormal.Dot(c) + arc.planeDistance;
    const float gA = arc.sectorNormalA.Dot(c) + arc.sectorDistanceA;
    const float gB = arc.sectorNormalB.Dot(c) + arc.sectorDistanceB;
    // The sector normals point out of the sector. With r = 1 a side distance of 1.5 puts the
    // sphere wholly outside, while 0.5 means it still straddles that side.
    if (std::fabs(g) > r || gA > r || gB > r)
        return false;
    const BUVector3& o = arc.centre;
    const BUVector3 onPlane = c - arc.planeNormal * g;
    const float reach = arc.radius + r;
    if ((onPlane - o).LengthSq() > reach * reach)
        return false;
    PSRayIntersectIn ray;
    ray.start = o;
    PSRayIntersectOut out;
    bool rayHit = false;
    const BUVector3* ends[2] = {&arc.pointA, &arc.pointB};
    const float sides[2] = {gA, gB};
    for (int i = 0; i < 2; ++i) {
        // A bounding radius is tested only when the centre lies on it or beyond it; a centre
        // strictly inside both sides is left to the test of the inside below.
        if (sides[i] < 0.0f)
            continue;
        const BUVector3 towards = *ends[i] - o;
        // Scaled to the arc's radius, so that fraction 1 ends on the arc.
        ray.rayVector = towards * (arc.radius / towards.Length());
        float fraction = 1.0f;
        rayHit |= TestColPrimRayIntersection(ray, out, fraction);
    }
    // A touch on a bounding radius settles the result: when it is no nearer than the best so far,
    // the inside is not tried.
    if (rayHit) {
        const float k = (out.point - o).Length();
        if (!(distance > k))
            return false;
        distance = k;
        point = out.point;
        return true;
    }
    const float e = (onPlane - o).Length();
    // With e = 5 and r = 2 the nearest distance is 3, and the point lies 3/5 of the way to the
    // projected centre. With e = 1 the sphere covers the arc's centre and the distance is 0.
    const float m = std::max(e - r, 0.0f);
    if (!(distance > m))
        return false;
    distance = m;
    point = m > kAtArcCentre ? o + (onPlane - o) * (m / e) : o;
    return true;
}
