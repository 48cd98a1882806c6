/*
 * Collision tests and mass data for a convex hull whose vertices, box and radius live in a shared
 * definition. Pair tests and the sphere cast go through one GJK query, which reports into the
 * manifold of the query record; the sphere cast sets up a temporary sphere and manifold for it.
 * The ray test runs its own iteration on the support function, and the arc test replaces the hull
 * by a box. SetHullDef has to come before the bounds and inertia are asked for, and PrecalcData
 * before the world-space tests.
 */
#include "Engine/Physic/PSColConvexHull.h"

#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUBox.h"
#include "BaseUtils/Math/BUMatrix3.h"
#include "Engine/GECallTrace.h"
#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSGJKPair.h"
#include "Engine/Physic/PSManifold.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSMinkowskiDiff.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSSphereCastIn.h"
#include "Engine/Physic/PSSphereCastOut.h"
#include "Engine/Physic/PSVoronoiSimplexSolver.h"

BUPool<PSColConvexHull, 16> PSColConvexHull::sPool;

namespace {
constexpr unsigned kMaxRayRounds = 32;
// Squared, so the ray iteration stops once the remaining gap is 0.01 or less.
constexpr float kRayToleranceSq = 1e-4f;
constexpr float kNoLengthSq = 1.4210855e-14f;
// Above this ray radius a surface-point query moves the point back by it.
constexpr float kMinRayRadius = 1e-4f;
} // namespace

PSColConvexHull::PSColConvexHull() : PSConvexPrim(COLPRIM_CONVEX_HULL)
{
    mInvWorldTransform.SetIdentity();
}

void PSColConvexHull::CalculateAabb(const BUMatrix& m, BUVector3& min, BUVector3& max) const
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    BUVector3 center;
    // The definition's box need not be centred on the hull's origin, so its centre is transformed
    // separately from its extents.
    m.TransformPoint(center, hullDef->boxCenter);
    BUVector3 e = RotatedExtents(m, hullDef->boxHalfExtents);
    e += BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
    min = center - e;
    max = center + e;
}

void PSColConvexHull::GetOabb(BUBox& out) const
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    // This box stays in the hull's own space; no transform is applied.
    out.mCenter = hullDef->boxCenter;
    out.mHalfExtents = hullDef->boxHalfExtents + BUVector3(kCollisionMargin, kCollisionMargin, kCollisionMargin);
}

void PSColConvexHull::PrecalcData(const BUFrame* frame, const BUMatrix* body, const BUMatrix& local, bool normalise)
{
    BUMatrix combined;
    CombineFrameAndBody(combined, frame, body);
    // Normalising comes before the local transform is applied, so scale is taken out of the frame
    // and body but any scale in local remains in worldTransform.
    if (normalise)
        NormalizeAxes(combined);
    local.Multiply(worldTransform, combined);
    InvalidateInverse();
}

bool PSColConvexHull::CheckCollisionRB(PSShape* other, PSCheckColPrimVsPrim& info)
{
    // The list limits the cast below to kinds handled as PSConvexPrim; any other kind is answered
    // with no collision.
    switch (other->GetKind()) {
    case COLPRIM_SPHERE:
    case COLPRIM_SWEPT_SPHERE:
    case COLPRIM_BOX:
    case COLPRIM_CONVEX_HULL:
        return CheckCollisionRB(static_cast<PSConvexPrim*>(other), other->worldTransform, info);
    default:
        return false;
    }
}

bool PSColConvexHull::CheckCollisionRB(PSConvexPrim* other, const BUMatrix& otherTransform, PSCheckColPrimVsPrim& info)
{
    GECallTrace::Record("PSColConvexHull::CheckCollisionRB(PSConvexPrim*)");
    const float threshold = info.manifold != nullptr ? info.manifold->GetContactBreakingThreshold() : 0.0f;
    // Pairs farther apart than both margins plus the breaking threshold are of no interest. With
    // margins of 0.04 each and a threshold of 0.02 the limit is 0.1, passed on squared as 0.01.
    const float maxDistance = GetMargin() + other->GetMargin() + threshold;
    PSGJKClosesPointInput input;
    input.maximumDistanceSquared = maxDistance * maxDistance;
    input.transformA = worldTransform;
    input.transformB = otherTransform;
    PSGJKPair pair(this, other);
    pair.catchDegeneracies = true;
    return pair.GetClosestPoints(input, info, nullptr, info.contactResponse);
}

// The hull grown by the margin and the ray radius, in world space, farthest along the world direction dir
// (made unit first: the support replaces a short direction, and the cast's vector shrinks as it closes in).
BUVector3 PSColConvexHull::WorldSupport(const BUVector3& dir, float margin) const
{
    BUVector3 out;
    // The direction is rotated into hull space by the transposed rotation, the support point is
    // found there, and the result is brought back to the world.
    worldTransform.TransformPoint(
        out, GetSupportVertexWithMargin(PSMinkowskiDiff::RotateTransposed(worldTransform, PSMinkowskiDiff::Unit(dir)),
                                        margin));
    return out;
}

// A GJK ray cast against the hull grown by the ray radius.
bool PSColConvexHull::TestColPrimRayIntersection(const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction)
{
    const float margin = in.radius + kCollisionMargin;
    float lambda = 0.0f;
    BUVector3 x = in.start;
    BUVector3 n(0.0f, 0.0f, 0.0f);
    // Any hull point would do as a start. From here on v leads from the hull's closest known point
    // to x, the current position on the ray.
    BUVector3 v = x - WorldSupport(in.rayVector, margin);
    PSVoronoiSimplexSolver solver;
    solver.Reset();
    // Each round moves x up to a plane that separates it from the hull, or refines the simplex
    // when there is none. The round limit ends casts that converge slowly.
    for (unsigned round = 0; round < kMaxRayRounds && v.LengthSq() > kRayToleranceSq; ++round) {
        const BUVector3 p = WorldSupport(v, margin);
        const BUVector3 w = x - p;
        // lambda only grows, since it changes by a positive vw over a negative vd, so once past
        // the caller's limit it cannot come back.
        if (lambda > fraction)
            return false;
        const float vw = v.Dot(w);
        // A positive vw means the plane through p with normal v has x in front and the grown hull
        // behind. A ray that does not head against v cannot reach it and misses. For x = (3, 0,
        // 0), p = (1, 0, 0), v = (2, 0, 0) and a ray of (-4, 0, 0), vw is 4 and vd is -8, so
        // lambda becomes 0.5 and x lands on the plane at 1.
        if (vw > 0.0f) {
            const float vd = v.Dot(in.rayVector);
            if (vd >= -kNoLengthSq)
                return false;
            lambda -= vw / vd;
            x = in.start + in.rayVector * lambda;
            n = v;
        }
        solver.AddVertex(w, x, p);
        // A zero v ends the loop, and the lambda reached so far goes on to the final checks.
        if (!solver.Closest(v))
            v = BUVector3(0.0f, 0.0f, 0.0f);
    }
    if (lambda > fraction)
        return false;
    // n is still zero if no plane was crossed on the way; the fixed x axis then avoids dividing by
    // a zero length.
    const BUVector3 normal = n.LengthSq() < kNoLengthSq ? BUVector3(1.0f, 0.0f, 0.0f) : n * (1.0f / n.Length());
    if (normal.Dot(in.rayVector) > 0.0f)
        return false;
    fraction = lambda;
    out.fraction = lambda;
    out.normal = normal;
    out.point = in.start + in.rayVector * lambda;
    // The hit is the centre of the swept sphere; stepping back by its radius gives the point on
    // its surface that faces the hull.
    if (in.radius > kMinRayRadius && (in.flags & PSRayIntersectionIn::kFlagSurfacePoint) != 0)
        out.point -= normal * in.radius;
    return true;
}

// A sphere of the query's radius at its centre, tested as a pair with the
// hull. Without a contact to fill there is no manifold to report to, so the
// hull never counts as touched. The contact is stored raw (no bodies), its
// point on the hull; the answer's normal points from the hull to the sphere.
bool PSColConvexHull::TestColPrimSphereCast(const PSSphereCastIn& in, PSSphereCastOut* out)
{
    if ((in.flags & PSSphereCastIn::kFlagFillContact) == 0 || out == nullptr)
        return false;
    // The sphere, the manifold and the query record live only for this call, so what is needed has
    // to be copied to out before returning.
    PSColSphere sphere;
    sphere.boundingRadius = in.radius;
    sphere.innerRadius = in.radius;
    sphere.worldTransform.SetIdentity();
    sphere.worldTransform.SetRow(3, in.centre);
    PSCheckColPrimVsPrim info;
    info.contactResponse = true;
    info.primIndexA = PSManifold::kRawContact;
    info.primIndexB = PSManifold::kRawContact;
    PSManifold manifold;
    info.manifold = &manifold;
    if (!CheckCollisionRB(&sphere, sphere.worldTransform, info))
        return false;
    // The pair can count as touching without a stored contact; the answer is then a plain upward
    // normal at the sphere's own centre.
    if (manifold.GetNumContacts() == 0) {
        out->normal = BUVector3(0.0f, 1.0f, 0.0f);
        out->point = in.centre;
        return true;
    }
    const PSManifoldPoint& point = manifold.GetContactPoint(0);
    out->normal = -point.normal;
    // Starting on the hull, one radius along the normal gives the centre at which the sphere would
    // just touch.
    out->point = point.localPointA + out->normal * in.radius;
    return true;
}

// The arc against the world box around the hull's vertices, face by face.
bool PSColConvexHull::TestArcIntersection(const TestArcCircleCollisionIn& arc, float& distance, BUVector3& point)
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    if (hullDef->vertexCount == 0)
        return false;
    BUVector3 min;
    // The first vertex seeds both corners, so the box does not take in the world origin by
    // accident; this is why an empty hull returns earlier.
    worldTransform.TransformPoint(min, hullDef->vertices[0]);
    BUVector3 max = min;
    for (unsigned i = 1; i < hullDef->vertexCount; ++i) {
        BUVector3 v;
        worldTransform.TransformPoint(v, hullDef->vertices[i]);
        min.Min(v);
        max.Max(v);
    }
    BUVector3 corners[PSRequestUtils::kBoxCorners];
    // The bits of i choose max or min for x, y and z in turn: corner 5 is binary 101 and takes
    // max.x, min.y, max.z.
    for (unsigned i = 0; i < PSRequestUtils::kBoxCorners; ++i)
        corners[i] = BUVector3(i & 1 ? max.x : min.x, i & 2 ? max.y : min.y, i & 4 ? max.z : min.z);
    PSEnvColTriangle triangles[PSRequestUtils::kBoxTriangles];
    const unsigned count =
        PSRequestUtils::ConvertCornersToTriangles(corners, nullptr, triangles, PSRequestUtils::kBoxTriangles);
    return PSRequestUtils::TestArcVsTriangles(arc, triangles, count, distance, point);
}

// The definition is shared with the source.
PSShape* PSColConvexHull::Copy(PSShape*, void* storage) const
{
    PSColConvexHull* copy = storage != nullptr ? ::new (storage) PSColConvexHull : new PSColConvexHull;
    if (copy == nullptr)
        return nullptr;
    // Only the pointer is copied, so the definition must outlive both shapes.
    copy->hullDef = hullDef;
    copy->boundingRadius = boundingRadius;
    copy->innerRadius = innerRadius;
    copy->hullSpare = hullSpare;
    copy->hullDataSize = hullDataSize;
    copy->CopyBaseFrom(*this);
    return copy;
}

// The first of the best support vertices; the origin without vertices.
BUVector3 PSColConvexHull::GetSupportVertexWithoutMargin(const BUVector3& dir) const
{
    if (hullDef == nullptr || hullDef->vertexCount == 0)
        return BUVector3(0.0f, 0.0f, 0.0f);
    const BUVector3 v = SupportDirection(dir);
    // A linear scan, so supportVertices must hold at least vertexCount entries. The strict
    // comparison below keeps the result stable when vertices tie.
    const BUVector3* best = &hullDef->supportVertices[0];
    float bestDot = best->Dot(v);
    for (unsigned i = 1; i < hullDef->vertexCount; ++i) {
        const float dot = hullDef->supportVertices[i].Dot(v);
        if (dot > bestDot) {
            bestDot = dot;
            best = &hullDef->supportVertices[i];
        }
    }
    return *best;
}

BUVector3 PSColConvexHull::GetSupportVertexWithMargin(const BUVector3& dir, float margin) const
{
    return GetSupportVertexWithoutMargin(dir) + MarginDirection(dir) * margin;
}

void PSColConvexHull::SetHullDef(CMConvexHullDef* def)
{
    hullDef = def;
    // A null definition is accepted here and leaves a bounding radius of 0; the inner radius is
    // the same constant for every hull.
    boundingRadius = def != nullptr ? def->boundingRadius : 0.0f;
    innerRadius = kHullInnerRadius;
}

void PSColConvexHull::InitVerticesData()
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    // Replaces the radius taken from the definition by half the box diagonal. It has to run after
    // SetHullDef, which would otherwise overwrite it.
    boundingRadius = hullDef->boxHalfExtents.Length();
}

void PSColConvexHull::CalculateInertiaTensor(BUMatrix3& out, float mass, const BUVector3& offset) const
{
    BU_ASSERT(hullDef != nullptr, "hull shape without its definition");
    // The hull is treated as a solid box with the full sides of its bounding box, so mass is
    // spread over the box and not the true shape. The sides come straight from the definition,
    // without world scale.
    ShiftInertia(out, BoxInertiaDiagonal(hullDef->boxHalfExtents * 2.0f, mass), mass, offset);
}
