/*
 * Keeps the contact points between two bodies, or between a body and the environment: at most
 * four, each allocated separately and owned by the manifold. Contacts enter through
 * AddContactPoint, which fills a point, sends collision messages if the manifold was empty, then
 * overwrites a nearby point, takes a free slot or evicts a stored one. GetNewEnvContactPoint
 * instead hands out a slot for its caller to fill. RefreshContactPoints moves stored points along
 * with their bodies and drops the stale ones. Normals point from body 1 towards body 0, and a
 * negative distance means penetration.
 */
#include "Engine/Physic/PSManifold.h"

#include <algorithm>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColModelBC.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSManifoldMgr.h"
#include "Engine/Physic/PSManifoldPoint.h"
#include "Engine/Physic/PSObjColPrim.h"
#include "Engine/Physic/PSRigidBody.h"
#include "Engine/Physic/PhysicPrimCollision_MsgData.h"

BUPool<PSManifold, 16> PSManifold::sPool;

namespace {

// A point that slid sideways by more than 5 % of the threshold is dropped: 0.05^2.
constexpr float kLateralDriftSq = 0.0025f;
// An environment contact merges with a stored point within this share of the threshold...
constexpr float kMergeRadiusFactor = 0.2f;
// ...whose normal is within about 36 degrees of its own.
constexpr float kMergeMinNormalDot = 0.81f;
// A merged point is replaced when it is this little shallower or less.
constexpr float kMergeDepthTolerance = 0.0001f;
// Candidates within this share of the threshold of the deepest count as deep.
constexpr float kDeepBandFactor = 0.01f;
// Below this squared length a segment is taken as its first point.
constexpr float kDegenerateSegmentSq = 1e-8f;
constexpr uint32_t kCandidates = PSManifold::kMaxPoints + 1;
// The incoming contact sits after the stored ones, so candidate indices 0 to 3 are also indices
// into mpPoints.
constexpr uint32_t kNewCandidate = PSManifold::kMaxPoints;

PSObjColPrim* PrimOf(const PSRigidBody* body, uint32_t index)
{
    if (body == nullptr || body->mpColModel == nullptr)
        return nullptr;
    return body->mpColModel->GetPrim(index);
}

// A missing primitive counts as having no flags, so callers can pass the result of PrimOf
// unchecked.
bool PrimHasFlag(const PSObjColPrim* prim, uint32_t flag)
{
    return prim != nullptr && (prim->primFlags & flag);
}

// The point of the segment a b nearest to p (a itself for a segment of no length).
BUVector3 NearestOnSegment(const BUVector3& p, const BUVector3& a, const BUVector3& b)
{
    const BUVector3 ab = b - a;
    const float lengthSq = ab.LengthSq();
    if (lengthSq <= kDegenerateSegmentSq)
        return a;
    // The clamp keeps the result between the ends: with a = (0,0,0), b = (4,0,0) and p = (6,1,0),
    // 24 / 16 = 1.5 becomes 1, which gives b.
    const float t = std::clamp((p - a).Dot(ab) / lengthSq, 0.0f, 1.0f);
    return a + ab * t;
}

// The candidate not in used farthest from p (the earlier on ties).
uint32_t FarthestFrom(const BUVector3& p, const BUVector3 (&positions)[kCandidates], const bool (&used)[kCandidates])
{
    uint32_t best = kCandidates;
    // Starts below zero so that a candidate lying exactly on p can still be chosen; with 0 here,
    // coincident points would yield no index at all.
    float bestSq = -1.0f;
    for (uint32_t i = 0; i < kCandidates; ++i) {
        const float sq = (positions[i] - p).LengthSq();
        if (!used[i] && sq > bestSq) {
            best = i;
            bestSq = sq;
        }
    }
    return best;
}

// Squared area measure of the quadrilateral made of four points.
float QuadMeasure(const BUVector3& a, const BUVector3& b, const BUVector3& c, const BUVector3& d)
{
    // Squared length of the cross product of two edges, so it serves only for comparing sizes.
    // Edges (2,0,0) and (0,3,0) give 36, parallel edges give 0.
    return ((a - b) ^ (c - d)).LengthSq();
}

} // namespace

// Only the slots below the count hold live points; those above it are not read.
PSManifold::~PSManifold()
{
    for (uint32_t i = 0; i < muiPointCount; ++i)
        delete mpPoints[i];
    muiPointCount = 0;
}

PSManifoldPoint& PSManifold::GetContactPoint(uint32_t index) const
{
    BU_ASSERT(index < muiPointCount, "contact point index beyond the count");
    return *mpPoints[index];
}

// Works in two passes: first every point is aged and recomputed from its body-local positions,
// then the stale ones are removed. A point goes when the bodies have separated along the normal
// beyond the threshold, or slid too far across it.
void PSManifold::RefreshContactPoints()
{
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        PSManifoldPoint& p = *mpPoints[i];
        ++p.lifeTime;
        mpBody0->mWorld.TransformPoint(p.worldPointA, p.localPointA);
        mpBody1->mWorld.TransformPoint(p.worldPointB, p.localPointB);
        p.distance = (p.worldPointA - p.worldPointB).Dot(p.normal);
    }
    const float threshold = mfContactBreakingThreshold;
    // Runs from the end because RemoveContactPoint moves the last point into the gap; going down,
    // that point has already been tested and none is skipped.
    for (uint32_t i = muiPointCount; i-- > 0;) {
        const PSManifoldPoint& p = *mpPoints[i];
        if (p.distance > threshold) {
            RemoveContactPoint(i);
            continue;
        }
        // Takes the separation along the normal out of point A, so that what is left between it
        // and point B is purely sideways. With a threshold of 0.02, a slide of more than 0.001
        // drops the point.
        const BUVector3 projected = p.worldPointA - p.normal * p.distance;
        if ((projected - p.worldPointB).LengthSq() > kLateralDriftSq * threshold * threshold)
            RemoveContactPoint(i);
    }
}

void PSManifold::RefreshEnvDepth()
{
    // Only ever lowers body 0's value, so the deepest penetration builds up over all manifolds
    // this is called on.
    for (uint32_t i = 0; i < muiPointCount; ++i)
        mpBody0->mfDeepestEnvPenetration = std::min(mpBody0->mfDeepestEnvPenetration, mpPoints[i]->distance);
}

// A body flagged as imposing depth passes this manifold's deepest penetration to the other body,
// not to itself; if both carry the flag, both receive it.
void PSManifold::RefreshEnvPriorityDepth()
{
    const bool body0Imposes = mpBody0->muiPhysicFlags & PSRigidBody::kPhysicImposesDepth;
    const bool body1Imposes = mpBody1->muiPhysicFlags & PSRigidBody::kPhysicImposesDepth;
    if (!body0Imposes && !body1Imposes)
        return;
    // Starting at zero leaves separated points out: distances 0.01 and -0.03 give -0.03, and 0.01
    // alone gives 0.
    float depth = 0.0f;
    for (uint32_t i = 0; i < muiPointCount; ++i)
        depth = std::min(depth, mpPoints[i]->distance);
    if (body0Imposes)
        mpBody1->mfDeepestEnvPenetration = std::min(mpBody1->mfDeepestEnvPenetration, depth);
    if (body1Imposes)
        mpBody0->mfDeepestEnvPenetration = std::min(mpBody0->mfDeepestEnvPenetration, depth);
}

bool PSManifold::PrimitiveMoved(const PSRigidBody* body, uint16_t index) const
{
    return PrimHasFlag(PrimOf(body, index), PSObjColPrim::kFlagMoved);
}

void PSManifold::RefreshCacheFromMovedPrimitives()
{
    for (uint32_t i = muiPointCount; i-- > 0;) {
        const PSManifoldPoint& p = *mpPoints[i];
        if (PrimitiveMoved(mpBody0, p.primIndexA) || PrimitiveMoved(mpBody1, p.primIndexB))
            RemoveContactPoint(i);
    }
}

// Tests body 0's primitives only, unlike RefreshCacheFromMovedPrimitives, which drops a point when
// either side's primitive moved.
void PSManifold::RefreshEnvCacheFromMovedPrimitives()
{
    for (uint32_t i = muiPointCount; i-- > 0;) {
        if (PrimitiveMoved(mpBody0, mpPoints[i]->primIndexA))
            RemoveContactPoint(i);
    }
}

void PSManifold::RefreshEnvCache(uint32_t primitive)
{
    for (uint32_t i = muiPointCount; i-- > 0;) {
        const PSManifoldPoint& p = *mpPoints[i];
        if (p.primIndexA == primitive || p.primIndexB == primitive)
            RemoveContactPoint(i);
    }
}

// Drops the points whose material has at least one of the given flag bits; points without a
// material stay.
void PSManifold::RemoveOldContactPoints(uint32_t flags)
{
    for (uint32_t i = muiPointCount; i-- > 0;) {
        const PSEnvColMaterial* material = mpPoints[i]->material;
        if (material != nullptr && (material->collisionFlags & flags))
            RemoveContactPoint(i);
    }
}

// Fills the gap with a copy of the last point and frees the last one, so the order of points is
// not kept. Afterwards a reference to the removed index shows another contact, and one to the last
// point dangles. Returns the new count.
uint32_t PSManifold::RemoveContactPoint(uint32_t index)
{
    BU_ASSERT(index < muiPointCount, "removing a contact point beyond the count");
    const uint32_t last = muiPointCount - 1;
    if (index != last)
        *mpPoints[index] = *mpPoints[last];
    delete mpPoints[last];
    mpPoints[last] = nullptr;
    muiPointCount = last;
    return muiPointCount;
}

// Finds the point whose normal is most opposed to dir, the earlier one on ties. An empty manifold
// also gives 0, so check the count before using the index.
uint32_t PSManifold::GetBestContactPoint(const BUVector3& dir) const
{
    uint32_t best = 0;
    for (uint32_t i = 1; i < muiPointCount; ++i) {
        if (mpPoints[i]->normal.Dot(dir) < mpPoints[best]->normal.Dot(dir))
            best = i;
    }
    return best;
}

// The product of both frictions, with a material standing in for body 1's value: 0.5 and 0.8 give
// 0.4.
float PSManifold::CalculateCombinedFriction(const PSEnvColMaterial* material) const
{
    const float other = material != nullptr ? material->friction : mpBody1->mParams.friction;
    return std::clamp(mpBody0->mParams.friction * other, -kMaxCombinedFriction, kMaxCombinedFriction);
}

// A mean of the two restitutions, each weighted by one minus its yield, with a material standing
// in for body 1. Yields 0 and 0.5 with restitutions 0.5 and 0.2 give (0.5 + 0.1) / 1.5 = 0.4.
float PSManifold::CalculateCombinedRestitution(const PSEnvColMaterial* material) const
{
    const float y0 = mpBody0->mParams.restitutionYield;
    const float e0 = mpBody0->mParams.restitution;
    const float y1 = material != nullptr ? material->restitutionWeight : mpBody1->mParams.restitutionYield;
    const float e1 = material != nullptr ? material->restitution : mpBody1->mParams.restitution;
    // Both weights are zero here, and the division below would be by zero.
    if (y0 == 1.0f && y1 == 1.0f)
        return 0.0f;
    return ((1.0f - y0) * e0 + (1.0f - y1) * e1) / (2.0f - y0 - y1);
}

// The new point is cleared but counted at once, so the caller must fill it. Null means either a
// full manifold or a failed allocation; the count tells which.
PSManifoldPoint* PSManifold::TakeNewPoint()
{
    if (muiPointCount >= kMaxPoints)
        return nullptr;
    PSManifoldPoint* point = new PSManifoldPoint;
    if (point == nullptr)
        return nullptr;
    point->Clear();
    mpPoints[muiPointCount++] = point;
    return point;
}

// Returns the slot the caller should write the contact into, or null when the contact is not worth
// keeping. The position must be in body 0's space, as it is compared with localPointA. A reused
// slot still holds its old contents.
PSManifoldPoint* PSManifold::GetNewEnvContactPoint(const BUVector3& position, const BUVector3& normal, float distance)
{
    const float threshold = mfContactBreakingThreshold;
    const float mergeRadius = kMergeRadiusFactor * threshold;
    int merge = -1;
    float mergeSq = mergeRadius * mergeRadius;
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        const PSManifoldPoint& p = *mpPoints[i];
        const float sq = (p.localPointA - position).LengthSq();
        // Shrinking mergeSq with each match leaves the nearest suitable point as the one to merge
        // with.
        if (sq <= mergeSq && p.normal.Dot(normal) >= kMergeMinNormalDot) {
            merge = static_cast<int>(i);
            mergeSq = sq;
        }
    }
    // A clearly shallower contact is refused: against a stored -0.010, a new -0.012 takes over the
    // slot, while -0.005 returns null.
    if (merge >= 0)
        return mpPoints[merge]->distance + kMergeDepthTolerance >= distance ? mpPoints[merge] : nullptr;
    if (muiPointCount < kMaxPoints)
        return TakeNewPoint();

    BUVector3 positions[kCandidates];
    float distances[kCandidates];
    for (uint32_t i = 0; i < kMaxPoints; ++i) {
        positions[i] = mpPoints[i]->localPointA;
        distances[i] = mpPoints[i]->distance;
    }
    positions[kNewCandidate] = position;
    distances[kNewCandidate] = distance;
    const uint32_t dropped = ChooseEnvCandidateToDrop(positions, distances);
    return dropped == kNewCandidate ? nullptr : mpPoints[dropped];
}

// Picks which of the four stored points and the new one to give up, by depth first and by spread
// second. Stored points keep their index and the new one is kNewCandidate.
uint32_t PSManifold::ChooseEnvCandidateToDrop(const BUVector3 (&positions)[kCandidates],
                                              const float (&distances)[kCandidates]) const
{
    // Distances are negative in penetration, so the smallest is the deepest. With a threshold of
    // 0.02 the band is 0.0002 wide: if the deepest is -0.0100, then -0.0099 is deep and -0.0095 is
    // not.
    const float deepLimit =
        *std::min_element(distances, distances + kCandidates) + kDeepBandFactor * mfContactBreakingThreshold;
    bool deep[kCandidates];
    uint32_t deepIndex[kCandidates];
    uint32_t deepCount = 0;
    for (uint32_t i = 0; i < kCandidates; ++i) {
        deep[i] = distances[i] <= deepLimit;
        if (deep[i])
            deepIndex[deepCount++] = i;
    }
    // Four deep: drop the shallow one. Three deep: drop the later of the two others.
    if (deepCount == 4 || deepCount == 3) {
        // The last shallow index wins, so with three deep points a shallow new contact is dropped
        // before a stored one.
        uint32_t dropped = 0;
        for (uint32_t i = 0; i < kCandidates; ++i) {
            if (!deep[i])
                dropped = i;
        }
        return dropped;
    }
    // Otherwise keep the widest set: two far apart, the one farthest from
    // their segment, and the remaining one farthest on the other side.
    bool used[kCandidates] = {};
    // One, two or five deep candidates remain here. Starting from a deep one guarantees that it is
    // kept; when all five are deep, depth decides nothing and the one farthest from the centre of
    // their bounding box starts instead.
    uint32_t a = deepIndex[0];
    if (deepCount == kCandidates) {
        BUVector3 min = positions[0];
        BUVector3 max = positions[0];
        for (const BUVector3& p : positions) {
            min.Min(p);
            max.Max(p);
        }
        a = FarthestFrom((min + max) * 0.5f, positions, used);
    }
    used[a] = true;
    const uint32_t b = deepCount == 2 ? deepIndex[1] : FarthestFrom(positions[a], positions, used);
    used[b] = true;
    uint32_t c = kCandidates;
    float farthestSq = -1.0f;
    for (uint32_t i = 0; i < kCandidates; ++i) {
        const float sq = (NearestOnSegment(positions[i], positions[a], positions[b]) - positions[i]).LengthSq();
        if (!used[i] && sq > farthestSq) {
            c = i;
            farthestSq = sq;
        }
    }
    used[c] = true;
    // Points from c towards the segment, so a larger dot product with it lies farther across on
    // the other side.
    const BUVector3 v = NearestOnSegment(positions[c], positions[a], positions[b]) - positions[c];
    uint32_t kept = kCandidates;
    for (uint32_t i = 0; i < kCandidates; ++i) {
        if (used[i])
            continue;
        if (kept == kCandidates) {
            kept = i;
            continue;
        }
        // Returns the one to drop, the later on a tie. With a = (0,0,0), b = (4,0,0), c = (2,3,0),
        // v is (0,-3,0); (2,-1,0) scores 3 and stays, (2,1,0) scores -3 and goes.
        return (positions[i] - positions[a]).Dot(v) > (positions[kept] - positions[a]).Dot(v) ? kept : i;
    }
    BU_ASSERT(false, "five candidates leave two to choose from");
    return kNewCandidate;
}

// Only a direct parent counts. Both null tests matter: an owner without a parent would otherwise
// match a body without an owner.
bool PSManifold::OwnersAreParentAndChild() const
{
    const GOGameObj* a = mpBody0->mpOwner;
    const GOGameObj* b = mpBody1->mpOwner;
    return a != nullptr && b != nullptr && (a->parent == b || b->parent == a);
}

// Builds a complete point from a contact given on one side only. Returns false for a raw contact,
// which gets no primitives, friction or material and whose positions go into the local fields as
// given.
bool PSManifold::FillPoint(PSManifoldPoint& point, const BUVector3& normal, const BUVector3& pointOnB, float distance,
                           bool swapped, uint32_t primIndexA, uint32_t primIndexB, PSEnvColTriangle* triangle) const
{
    point.Clear();
    // Swapped means pointOnB lies on body 0. Exchanging the points and negating the normal
    // together keeps (A - B) . normal equal to distance, the same formula RefreshContactPoints
    // uses.
    const BUVector3 other = pointOnB + normal * distance;
    point.worldPointA = swapped ? pointOnB : other;
    point.worldPointB = swapped ? other : pointOnB;
    point.normal = swapped ? -normal : normal;
    point.distance = distance;
    if (primIndexA == kRawContact) {
        point.localPointA = point.worldPointA;
        point.localPointB = point.worldPointB;
        point.worldPointA = BUVector3(0.0f, 0.0f, 0.0f);
        point.worldPointB = BUVector3(0.0f, 0.0f, 0.0f);
        return false;
    }
    // Stored in each body's own space so that RefreshContactPoints can follow the bodies as they
    // move.
    mpBody0->mInvWorld.TransformPoint(point.localPointA, point.worldPointA);
    mpBody1->mInvWorld.TransformPoint(point.localPointB, point.worldPointB);
    PSEnvColMaterial* material = triangle != nullptr ? triangle->attrib : nullptr;
    point.combinedFriction = CalculateCombinedFriction(material);
    point.combinedRestitution = CalculateCombinedRestitution(material);
    point.SetDefaultLateralFrictionDirs();
    point.primIndexA = static_cast<uint16_t>(primIndexA);
    point.primIndexB = static_cast<uint16_t>(primIndexB);
    point.triangle = triangle;
    point.material = material;
    return true;
}

// The nearest stored point strictly within the breaking threshold, measured in body 0's space, or
// -1 when there is none.
int PSManifold::FindNearPoint(const BUVector3& localPointA) const
{
    int nearest = -1;
    float nearestSq = mfContactBreakingThreshold * mfContactBreakingThreshold;
    for (uint32_t i = 0; i < muiPointCount; ++i) {
        const float sq = (mpPoints[i]->localPointA - localPointA).LengthSq();
        if (sq < nearestSq) {
            nearest = static_cast<int>(i);
            nearestSq = sq;
        }
    }
    return nearest;
}

// Returns true when the contact was stored. Raw contacts skip the parent and child test, the
// search for a near point and the messages.
bool PSManifold::AddContactPoint(const BUVector3& normal, const BUVector3& pointOnB, float distance, bool swapped,
                                 uint32_t primIndexA, uint32_t primIndexB, PSEnvColTriangle* triangle, bool)
{
    if (distance > mfContactBreakingThreshold)
        return false;
    PSManifoldPoint point;
    if (!FillPoint(point, normal, pointOnB, distance, swapped, primIndexA, primIndexB, triangle))
        return AddNewContactPoint(point);
    if (OwnersAreParentAndChild())
        return false;
    const int near = FindNearPoint(point.localPointA);
    // Must come before the point is stored: the empty manifold is what marks the start of a touch,
    // so later points send no messages while any remain.
    if (muiPointCount == 0)
        SendNotifications(point);
    if (near >= 0) {
        ReplaceContactPoint(point, static_cast<uint32_t>(near));
        return true;
    }
    return AddNewContactPoint(point);
}

// Sends the messages of a contact without storing it. As the point count is not consulted, every
// call within the threshold notifies again; raw contacts send nothing.
void PSManifold::SendNoContactResponseNotification(const BUVector3& normal, const BUVector3& pointOnB, float distance,
                                                   bool swapped, uint32_t primIndexA, uint32_t primIndexB,
                                                   PSEnvColTriangle* triangle)
{
    if (distance > mfContactBreakingThreshold)
        return;
    PSManifoldPoint point;
    if (FillPoint(point, normal, pointOnB, distance, swapped, primIndexA, primIndexB, triangle))
        SendNotifications(point);
}

bool PSManifold::AddNewContactPoint(const PSManifoldPoint& point)
{
    PSManifoldPoint* slot = TakeNewPoint();
    // The count separates a full manifold, where a stored point may be evicted, from a failed
    // allocation, where the contact is given up.
    if (slot == nullptr && muiPointCount == kMaxPoints) {
        const int index = SortContactPoints(point);
        slot = index >= 0 ? mpPoints[index] : nullptr;
    }
    if (slot == nullptr)
        return false;
    *slot = point;
    return true;
}

// The contact is treated as the same one continuing, so its impulse and age are saved before the
// copy overwrites them.
void PSManifold::ReplaceContactPoint(const PSManifoldPoint& point, uint32_t index)
{
    PSManifoldPoint& target = GetContactPoint(index);
    const float appliedImpulse = target.appliedImpulse;
    const uint32_t lifeTime = target.lifeTime;
    target = point;
    target.appliedImpulse = appliedImpulse;
    target.lifeTime = lifeTime;
}

// Chooses the stored point to overwrite: the one whose replacement by the new point gives the
// largest area measure, with the deepest point protected.
int PSManifold::SortContactPoints(const PSManifoldPoint& point) const
{
    BU_ASSERT(muiPointCount == kMaxPoints, "sorting the points of a manifold that is not full");
    int deepest = -1;
    // Starting from the new point's depth protects a stored point only if it is deeper. With
    // stored -0.01, -0.03, -0.02, 0 and a new -0.02, index 1 is protected; with a new -0.05 none
    // is.
    float deepestDistance = point.distance;
    for (uint32_t i = 0; i < kMaxPoints; ++i) {
        if (mpPoints[i]->distance < deepestDistance) {
            deepest = static_cast<int>(i);
            deepestDistance = mpPoints[i]->distance;
        }
    }
    const BUVector3& n = point.localPointA;
    const BUVector3& p0 = mpPoints[0]->localPointA;
    const BUVector3& p1 = mpPoints[1]->localPointA;
    const BUVector3& p2 = mpPoints[2]->localPointA;
    const BUVector3& p3 = mpPoints[3]->localPointA;
    // Entry i leaves out stored point i and puts the new one in the set instead.
    const float measures[kMaxPoints] = {QuadMeasure(n, p1, p3, p2), QuadMeasure(n, p0, p3, p2),
                                        QuadMeasure(n, p0, p3, p1), QuadMeasure(n, p0, p2, p1)};
    int slot = -1;
    float largest = -1.0f;
    for (uint32_t i = 0; i < kMaxPoints; ++i) {
        if (static_cast<int>(i) != deepest && measures[i] > largest) {
            slot = static_cast<int>(i);
            largest = measures[i];
        }
    }
    return slot;
}

// Each body can get two messages for one contact: one because its own primitive asks for reports,
// one because the other's primitive reports to whoever touches it. The owner tests are required,
// since FillAndSendMessage uses the receiver's owner unchecked.
void PSManifold::SendNotifications(const PSManifoldPoint& point) const
{
    const PSObjColPrim* primA = PrimOf(mpBody0, point.primIndexA);
    const PSObjColPrim* primB = PrimOf(mpBody1, point.primIndexB);
    if (mpBody0->mpOwner != nullptr) {
        if (PrimHasFlag(primA, PSObjColPrim::kFlagReportOwnContacts))
            FillAndSendMessage(point, false, true);
        if (PrimHasFlag(primB, PSObjColPrim::kFlagReportToucherContacts))
            FillAndSendMessage(point, false, false);
    }
    if (mpBody1->mpOwner != nullptr) {
        if (PrimHasFlag(primB, PSObjColPrim::kFlagReportOwnContacts))
            FillAndSendMessage(point, true, true);
        if (PrimHasFlag(primA, PSObjColPrim::kFlagReportToucherContacts))
            FillAndSendMessage(point, true, false);
    }
}

void PSManifold::FillAndSendMessage(const PSManifoldPoint& point, bool toB, bool ownRequest) const
{
    PSRigidBody* receiver = toB ? mpBody1 : mpBody0;
    PSRigidBody* other = toB ? mpBody0 : mpBody1;
    const uint16_t receiverIndex = toB ? point.primIndexB : point.primIndexA;
    const uint16_t otherIndex = toB ? point.primIndexA : point.primIndexB;
    PhysicPrimCollision_MsgData message = {};
    // Turned so that it points from the other body towards the receiver, whichever side that is.
    message.normal = toB ? -point.normal : point.normal;
    message.otherObject = other->mpOwner != nullptr ? other->mpOwner->GetHandle() : GOGameObj::kNoHandle;
    message.receiverPrimitive = PSManifoldMgr::GetPrimitiveId(receiver, receiverIndex);
    message.otherPrimitive = PSManifoldMgr::GetPrimitiveId(other, otherIndex);
    message.ownRequest = ownRequest ? 1 : 0;
    message.pointOnOther = toB ? point.worldPointA : point.worldPointB;
    receiver->mpOwner->SendMessage(PhysicPrimCollision_MsgData::kMsgId, &message);
}
