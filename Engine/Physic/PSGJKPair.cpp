/*
 * Finds the contact between two convex shapes and hands it to the manifold. GetClosestPoints
 * resets the solver state, then Iterate runs on the shapes without their margins and ComputeResult
 * adds the margins back. PenetrationPass takes over when that gives no valid result, or a doubtful
 * one if catchDegeneracies is set. The stages share the cached axis, the simplex solver and the
 * degenerate code, so their order matters and one object cannot serve two queries at once.
 */
#include "Engine/Physic/PSGJKPair.h"

#include <cmath>

#include "Engine/Physic/PSCheckColPrimVsPrim.h"
#include "Engine/Physic/PSConvexPrim.h"
#include "Engine/Physic/PSEPA.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSManifold.h"

namespace {
// Stands for a distance not yet known: with ordinary coordinates the first pass counts as progress
// and cannot be taken for separated.
constexpr float kInitialSquaredDistance = 1e18f;
constexpr float kRelativeProgress = 1e-6f;
constexpr float kTouchingSq = 1e-6f;
constexpr float kFloatEpsilon = 1.1920929e-7f;
// A closest vector shorter than this is too short to give a normal.
constexpr float kShortVector = 0.01f;
// Cores closer than this ask for the penetration pass when degenerate.
constexpr float kDegenerateCatchDistance = 0.01f;
constexpr float kNoNormalSq = 1.4210855e-14f;
constexpr float kShortWitnessGap = 1e-4f;

BUVector3 Translation(const BUMatrix& m)
{
    return m.GetRow(BUMatrix::kTranslationRow);
}

// The weighted sum of the simplex's supports along its directions (negated for index 1).
BUVector3 WeightedSupport(const PSMinkowskiDiff& diff, const PSGJK::PSSimplex& simplex, unsigned index)
{
    BUVector3 sum(0.0f, 0.0f, 0.0f);
    for (uint32_t i = 0; i < simplex.rank; ++i) {
        // A vertex stores its direction and the difference point, not the two shapes' own points,
        // so these are looked up again from the direction.
        const BUVector3 d = index == 0 ? simplex.c[i]->d : -simplex.c[i]->d;
        sum += diff.Support(d, index) * simplex.p[i];
    }
    return sum;
}
} // namespace

bool PSGJKPair::IsSeparatedByTriangle(const PSEnvColTriangle* triangle, const BUMatrix& tA)
{
    if (triangle == nullptr || (triangle->data.flags & PSEnvColTriangleData::kFlagTwoSided) != 0)
        return false;
    const BUPlane& plane = triangle->data.plane;
    // Tests A's position alone, not its extent: a shape whose origin is behind a one-sided
    // triangle gets no contact. The matrix has to be the unshifted one, in the same space as the
    // plane.
    return plane.mNormal.Dot(Translation(tA)) + plane.mD < 0.0f;
}

bool PSGJKPair::Iterate(const BUMatrix& tA, const BUMatrix& tB, float maxDistanceSq, float& squaredDistance,
                        bool& checkPenetration)
{
    for (;;) {
        // Made unit: the shapes replace a short direction, and the axis shrinks with the distance.
        const BUVector3 axis = PSMinkowskiDiff::Unit(cachedSeparatingAxis);
        // The axis points from B to A, so A is searched against it and B along it, which gives the
        // sides that face each other. The directions go into each shape's local space and the
        // points come back through the matrices.
        const BUVector3 sA = PSMinkowskiDiff::RotateTransposed(tA, -axis);
        const BUVector3 sB = PSMinkowskiDiff::RotateTransposed(tB, axis);
        const BUVector3 p = tA.TransformedPoint(shapeA->GetSupportVertexWithoutMargin(sA));
        const BUVector3 q = tB.TransformedPoint(shapeB->GetSupportVertexWithoutMargin(sB));
        const BUVector3 w = p - q;
        const float delta = cachedSeparatingAxis.Dot(w);
        // After the first pass squaredDistance is the axis's squared length, so delta over that
        // length bounds the distance from below. Comparing squares avoids the division: with
        // squared distance 4, delta 3 and a squared maximum of 2, 9 exceeds 8 and the pair is
        // dropped. The penetration pass is switched off too, as the shapes are known to be apart.
        if (delta > 0.0f && delta * delta > squaredDistance * maxDistanceSq) {
            degenerateSimplex = kDegenerateSeparated;
            checkPenetration = false;
            return false;
        }
        if (simplexSolver.IsInSimplex(w)) {
            degenerateSimplex = kDegenerateAlreadyInSimplex;
            return true;
        }
        const float progress = squaredDistance - delta;
        if (progress <= squaredDistance * kRelativeProgress) {
            degenerateSimplex = progress <= 0.0f ? kDegenerateNoProgress : kDegenerateNoRelativeProgress;
            return true;
        }
        simplexSolver.AddVertex(w, p, q);
        BUVector3 v;
        if (!simplexSolver.Closest(v)) {
            degenerateSimplex = kDegenerateNoClosest;
            return true;
        }
        if (v.LengthSq() < kTouchingSq) {
            cachedSeparatingAxis = v;
            degenerateSimplex = kDegenerateTouching;
            return true;
        }
        const float previous = squaredDistance;
        squaredDistance = v.LengthSq();
        cachedSeparatingAxis = v;
        // Once the distance stops shrinking beyond float precision, more passes would just repeat
        // rounding noise. The solver's last closest vector is restored and used as the result.
        if (previous - squaredDistance <= kFloatEpsilon * previous) {
            simplexSolver.BackupClosest(cachedSeparatingAxis);
            degenerateSimplex = kDegenerateNotShrinking;
            return true;
        }
        // Giving up here leaves checkPenetration set, so the caller goes on to the penetration
        // pass. The full simplex below does the same: four points in use mean that the cores
        // overlap and have no closest pair.
        if (curIter++ > kMaxIterations)
            return false;
        if (simplexSolver.FullSimplex()) {
            simplexSolver.BackupClosest(cachedSeparatingAxis);
            degenerateSimplex = kDegenerateFullSimplex;
            return false;
        }
    }
}

void PSGJKPair::ComputeResult(float squaredDistance, float marginA, float marginB, Result& result)
{
    simplexSolver.ComputePoints(result.pointA, result.pointB);
    result.normal = cachedSeparatingAxis;
    const float length = cachedSeparatingAxis.Length();
    // Marks the normal as doubtful without rejecting it. GetClosestPoints reads the code
    // afterwards to decide on a second opinion.
    if (length < kShortVector)
        degenerateSimplex = kDegenerateShortVector;
    if (length > kFloatEpsilon) {
        result.normal = cachedSeparatingAxis * (1.0f / length);
        const float s = std::sqrt(squaredDistance);
        // Moves the points from the cores to the outer surfaces, A's against the axis and B's
        // along it. With margins of 0.04 each, a core distance of 0.05 gives -0.03, so a shallow
        // overlap is solved without the penetration pass.
        result.pointA -= cachedSeparatingAxis * (marginA / s);
        result.pointB += cachedSeparatingAxis * (marginB / s);
        result.distance = length - (marginA + marginB);
        result.valid = true;
        lastUsedMethod = kMethodGJK;
    } else {
        lastUsedMethod = kMethodGJKRejected;
    }
}

void PSGJKPair::PenetrationPass(const BUMatrix& tA, const BUMatrix& tB, float marginA, float marginB, Result& result)
{
    // Zeroed because CalculatePenetrationDepth leaves the axis untouched when it returns false,
    // and its length is tested in that case.
    BUVector3 axis(0.0f, 0.0f, 0.0f);
    BUVector3 witnessA;
    BUVector3 witnessB;
    if (CalculatePenetrationDepth(shapeA, shapeB, tA, tB, axis, witnessA, witnessB, true)) {
        // In an overlap A's witness lies inside B, so the way from it to B's witness is the way A
        // must move out: the normal from B to A. When the witnesses coincide, the solver's own
        // direction replaces it.
        BUVector3 n = witnessB - witnessA;
        if (n.LengthSq() <= kNoNormalSq)
            n = axis;
        if (n.LengthSq() <= kNoNormalSq) {
            lastUsedMethod = kMethodPenetrationNoNormal;
            return;
        }
        n *= 1.0f / n.Length();
        const float distance = -(witnessA - witnessB).Length();
        // The deeper answer wins: -0.05 replaces an earlier -0.03, while -0.02 leaves it standing.
        if (!result.valid || distance < result.distance) {
            result = Result{witnessA, witnessB, n, distance, true};
            lastUsedMethod = kMethodPenetration;
        } else {
            lastUsedMethod = kMethodPenetrationNotDeeper;
        }
        return;
    }
    if (!(axis.LengthSq() > 0.0f))
        return;
    const float distance = (witnessA - witnessB).Length() - (marginA + marginB);
    if (!result.valid || distance < result.distance) {
        result =
            Result{witnessA - axis * marginA, witnessB + axis * marginB, axis * (1.0f / axis.Length()), distance, true};
        lastUsedMethod = kMethodSecondGJK;
    } else {
        lastUsedMethod = kMethodSecondGJKNotBetter;
    }
}

bool PSGJKPair::GetClosestPoints(const PSGJKClosesPointInput& input, PSCheckColPrimVsPrim& info,
                                 PSEnvColTriangle* triangle, bool contactResponse)
{
    if (IsSeparatedByTriangle(triangle, input.transformA))
        return false;
    cachedSeparatingDistance = 0.0f;
    // Both placements shifted by their midpoint keep the arithmetic near the origin.
    const BUVector3 offset = (Translation(input.transformA) + Translation(input.transformB)) * 0.5f;
    BUMatrix tA = input.transformA;
    BUMatrix tB = input.transformB;
    tA.SetRow(BUMatrix::kTranslationRow, Translation(tA) - offset);
    tB.SetRow(BUMatrix::kTranslationRow, Translation(tB) - offset);
    const float marginA = shapeA->GetMargin();
    const float marginB = shapeB->GetMargin();

    curIter = 0;
    cachedSeparatingAxis = BUVector3(0.0f, 1.0f, 0.0f);
    degenerateSimplex = kDegenerateNone;
    lastUsedMethod = kMethodNone;
    bool checkPenetration = true;
    simplexSolver.Reset();
    float squaredDistance = kInitialSquaredDistance;

    Result result;
    if (Iterate(tA, tB, input.maximumDistanceSquared, squaredDistance, checkPenetration))
        ComputeResult(squaredDistance, marginA, marginB, result);
    // Adding the margins back gives the core distance: -0.075 with two margins of 0.04 is 0.005,
    // under the 0.01 limit, so a degenerate result is checked again.
    const bool catchDegenerate = catchDegeneracies && degenerateSimplex != kDegenerateNone &&
                                 result.distance + marginA + marginB < kDegenerateCatchDistance;
    if (checkPenetration && (!result.valid || catchDegenerate))
        PenetrationPass(tA, tB, marginA, marginB, result);

    // Overlaps pass whatever their depth. Squaring alone would lose the sign and drop a deep one,
    // such as -0.5 against a squared maximum of 0.01.
    const bool near = result.distance < 0.0f || result.distance * result.distance < input.maximumDistanceSquared;
    if (!result.valid || !near || info.manifold == nullptr)
        return false;
    cachedSeparatingAxis = result.normal;
    cachedSeparatingDistance = result.distance;
    // The solvers worked around the midpoint, so the offset is added back to return to world
    // space.
    const BUVector3 pointOnB = result.pointB + offset;
    if (contactResponse)
        return info.manifold->AddContactPoint(result.normal, pointOnB, result.distance, info.swapped, info.primIndexA,
                                              info.primIndexB, triangle, true);
    info.manifold->SendNoContactResponseNotification(result.normal, pointOnB, result.distance, info.swapped,
                                                     info.primIndexA, info.primIndexB, triangle);
    return true;
}

bool PSGJKPair::CalculatePenetrationDepth(PSConvexPrim* a, PSConvexPrim* b, const BUMatrix& tA, const BUMatrix& tB,
                                          BUVector3& v, BUVector3& witnessA, BUVector3& witnessB, bool enableMargin)
{
    witnessA = BUVector3(0.0f, 0.0f, 0.0f);
    witnessB = witnessA;
    PSMinkowskiDiff diff;
    diff.Initialize(a, tA, b, tB, enableMargin);
    const BUVector3 guess = Translation(tB) - Translation(tA);
    PSGJK gjk;
    // A search that hit its iteration limit is treated like shapes that are apart: false, with
    // both witnesses at zero.
    if (gjk.Evaluate(diff, guess) != PSGJK::kInside)
        return false;
    PSEPA epa;
    if (epa.Evaluate(gjk, guess) != PSEPA::kFailed) {
        const BUVector3 w0 = WeightedSupport(diff, epa.result, 0);
        witnessA = tA.TransformedPoint(w0);
        // The supports are in A's space, which is why A's matrix places B's witness as well.
        // Stepping back by the depth along the normal leads from A's surface point to B's.
        witnessB = tA.TransformedPoint(w0 - epa.normal * epa.depth);
        // The direction in world space, as the witnesses are.
        v = -PSMinkowskiDiff::Rotate(tA, epa.normal);
        return true;
    }
    // With no depth from the expansion, the cores are measured without margins. That answers only
    // if they are apart; cores that overlap too give false.
    diff.Initialize(a, tA, b, tB, false);
    if (gjk.Evaluate(diff, Translation(tA) - Translation(tB)) != PSGJK::kValid)
        return false;
    const BUVector3 w0 = WeightedSupport(diff, *gjk.simplex, 0);
    const BUVector3 w1 = WeightedSupport(diff, *gjk.simplex, 1);
    witnessA = tA.TransformedPoint(w0);
    witnessB = tA.TransformedPoint(w1);
    const BUVector3 gap = w0 - w1;
    const float length = gap.Length();
    // A gap under 0.0001 is divided by 1 instead of its length, so a zero gap gives a zero vector
    // and not a division by zero.
    v = gap * (1.0f / (length < kShortWitnessGap ? 1.0f : length));
    return true;
}
