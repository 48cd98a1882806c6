/*
 * Judges in the x-z plane whether the feet hold up the body, and picks a leg to relieve when they
 * do not. The support tests collect leg indices, let ComputeConvexHull reorder and shrink that
 * list, and pass it on to the containment and barycenter code, which depend on its order. Choosing
 * a leg uses no hull; it ranks feet by their drift and keeps its choice and timer in the caller's
 * Unload between frames.
 */
#include "Gamelogic/BaseNPC/PhysicsModules/PhysicRobotSupport.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "BaseUtils/Debug/BUAssert.h"
#include "Gamelogic/Main/Math/MathConstants.h"

namespace {

// Turns this small count as straight on: collinear points.
constexpr float kfCollinearEpsilon = 1e-6f;
// Below this margin a move inside the hull needs no clearance from its border.
constexpr float kfNoMargin = 1e-6f;

BXVector3 Horizontal(const BXVector3& v)
{
    return BXVector3(v.x, 0.0f, v.z);
}

// The y part of a x b for horizontal vectors: > 0 when b lies to the side
// that the hull walk takes as outward from a.
float Turn(const BXVector3& a, const BXVector3& b)
{
    // For a along +z and b along +x this gives 1, so +x is outward from a walk along +z.
    return a.z * b.x - a.x * b.z;
}

// Twice the area under which a hull is a line.
constexpr float kfFlatHullArea = 1e-6f;

bool IsFlat(const BXVector3* feet, uint32_t count, const uint32_t* hull)
{
    // Sums a fan of triangles from the first hull point, each Turn being twice a signed area; a
    // unit square sums to 2 in magnitude. Needs at least one hull entry.
    const BXVector3& origin = feet[hull[0]];
    float area = 0.0f;
    for (uint32_t i = 1; i + 1 < count; ++i)
        area += Turn(Horizontal(feet[hull[i]] - origin), Horizontal(feet[hull[i + 1]] - origin));
    return std::fabs(area) < kfFlatHullArea;
}

} // namespace

void PhysicRobotSupport::ComputeConvexHull(const BXVector3* feet, uint32_t& count, uint32_t* indices)
{
    BU_ASSERT(count <= kuiMaxLegs, "more hull points than legs");
    const uint32_t n = count;
    count = 0;
    if (n < 3)
        return;
    // The smallest x, with ties going to the smallest z, is sure to be a corner of the hull, so
    // the walk can start and close there.
    uint32_t first = 0;
    for (uint32_t i = 1; i < n; ++i) {
        const BXVector3& f = feet[indices[i]];
        const BXVector3& best = feet[indices[first]];
        if (f.x < best.x || (f.x == best.x && f.z < best.z))
            first = i;
    }
    std::swap(indices[0], indices[first]);
    const BXVector3 start = feet[indices[0]];

    // Gift wrapping: from each hull point take the point the walk turns to
    // most; the farther of collinear points wins.
    BXVector3 d = BXVector3::sUnitZ;
    // Counts the hull points found so far, the start included. Entries of indices before i + 1 are
    // settled; later ones are still candidates.
    uint32_t k = 1;
    for (uint32_t i = 0; i < n; ++i) {
        const BXVector3 p = feet[indices[i]];
        for (uint32_t j = i + 1; j < n; ++j) {
            const BXVector3 e = Horizontal(feet[indices[j]] - p);
            const float c = Turn(d, e);
            if (c > 0.0f || (std::fabs(c) < kfCollinearEpsilon && d.SquaredLength() < e.SquaredLength())) {
                std::swap(indices[i + 1], indices[j]);
                d = e;
            }
        }
        // The start lies further outward than the best remaining candidate, so the hull is closed.
        // A triangle with a fourth foot inside it stops here at i = 2 with k = 3.
        if (i >= 2 && Turn(d, Horizontal(start - p)) > 0.0f)
            break;
        // Points back at the corner just left, so the search from the next corner begins with the
        // reversed edge and turns outward from there.
        d = -d;
        ++k;
    }
    // When every point is a corner the loop may end without the break, leaving k at n + 1.
    const uint32_t size = k < n ? k : n;
    // Feet in a line span no area and support nothing.
    count = size > 2 && !IsFlat(feet, size, indices) ? size : 0;
}

bool PhysicRobotSupport::ConvexHullContainsPos(const BXVector3* feet, uint32_t count, const uint32_t* hull,
                                               const BXVector3& position, BXVector3* nearest)
{
    if (count < 3)
        return false;
    bool inside = true;
    BXVector3 closest;
    float closestDistance = skfMaxFloat;
    for (uint32_t i = 0; i < count; ++i) {
        const BXVector3& a = feet[hull[i]];
        const BXVector3& b = feet[hull[(i + 1) % count]];
        const BXVector3 e = Horizontal(b - a);
        const BXVector3 w = Horizontal(position - a);
        // Relies on the winding of ComputeConvexHull: inside points give zero or less on each
        // edge. Without nearest, the first failing edge settles the answer; with it, the remaining
        // edges are still searched for the closest point.
        if (Turn(e, w) > 0.0f) {
            inside = false;
            if (nearest == nullptr)
                return false;
        }
        if (nearest == nullptr)
            continue;
        const float length2 = e.SquaredLength();
        // Clamping keeps the point on the edge: for an edge from (0, 0) to (2, 0) and a position
        // at (3, 1), 6 / 4 = 1.5 becomes 1, the far corner. An edge of no length uses its first
        // corner and avoids the division.
        const float t = length2 > skfSquaredLengthEpsilon ? std::clamp((e * w) / length2, 0.0f, 1.0f) : 0.0f;
        const BXVector3 c = a + e * t;
        const float distance = (c - position).SquaredLength();
        if (distance < closestDistance) {
            closestDistance = distance;
            closest = c;
        }
    }
    if (nearest == nullptr)
        return inside;
    // This direction points outward from an inside position and inward from an outside one, hence
    // the two signs of the inset: both shift the point into the hull. On the border there is no
    // direction and no inset.
    BXVector3 dir = Horizontal(closest - position);
    if (dir.SquaredLength() > skfSquaredLengthEpsilon) {
        dir.Normalize();
        *nearest = closest + dir * (inside ? -kfBorderInset : kfBorderInset);
    } else {
        *nearest = closest + dir;
    }
    return inside;
}

BXVector3 PhysicRobotSupport::ComputeConvexHullBarycenter(const BXVector3* feet, uint32_t count, const uint32_t* hull)
{
    if (count == 0)
        return BXVector3(skfMaxFloat, skfMaxFloat, skfMaxFloat);
    BXVector3 sum;
    // Only corners count; a foot standing inside the hull does not pull the mean.
    for (uint32_t i = 0; i < count; ++i)
        sum = sum + feet[hull[i]];
    return sum * (1.0f / static_cast<float>(count));
}

uint32_t PhysicRobotSupport::GatherFeet(const Leg* legs, uint32_t legCount, BXVector3* feet)
{
    BU_ASSERT(legCount <= kuiMaxLegs, "more legs than a leg mask holds");
    // Copies each foot, grounded or not, to its leg's index, so a hull entry serves as both foot
    // and leg index.
    for (uint32_t i = 0; i < legCount; ++i)
        feet[i] = legs[i].mFoot;
    return legCount;
}

bool PhysicRobotSupport::IsOverGroundedFeet(const Leg* legs, uint32_t legCount, const BXVector3& position)
{
    BXVector3 feet[kuiMaxLegs];
    uint32_t hull[kuiMaxLegs];
    GatherFeet(legs, legCount, feet);
    uint32_t count = 0;
    for (uint32_t i = 0; i < legCount; ++i) {
        if (legs[i].mbGrounded)
            hull[count++] = i;
    }
    // May set count to 0, for too few or collinear feet, and the containment test then answers
    // false.
    ComputeConvexHull(feet, count, hull);
    return ConvexHullContainsPos(feet, count, hull, position, nullptr);
}

bool PhysicRobotSupport::IsThisMoveSafe(const Body& body, const BXMatrix4& frame, float margin, uint32_t legMask)
{
    BXVector3 feet[kuiMaxLegs];
    uint32_t hull[kuiMaxLegs];
    GatherFeet(body.mpLegs, body.muiLegCount, feet);
    // The feet stay where they are while the hips move with the candidate frame, so reach is
    // tested from the hips' future places.
    const BXMatrix4 bodyBone = body.mPhysicsToBone * frame;
    uint32_t count = 0;
    for (uint32_t i = 0; i < body.muiLegCount; ++i) {
        if ((legMask & (1u << i)) == 0)
            continue;
        const Leg& leg = body.mpLegs[i];
        const BXMatrix4 hip = leg.mHipOffset * bodyBone;
        if (PhysicRobotLegReach::IsReachable(leg.mReach.GetPosStatus(hip, leg.mFoot)))
            hull[count++] = i;
    }
    ComputeConvexHull(feet, count, hull);
    if (count < 3)
        return false;

    const BXVector3 target = frame.GetTranslation();
    // A move with any part towards the hull's centre is accepted before the containment test, so a
    // body already outside its support can return. A zero or sideways move gives a dot product of
    // 0 and goes on to that test.
    const BXVector3 move = Horizontal(target - body.mPhysicsPos);
    const BXVector3 toCentre = Horizontal(ComputeConvexHullBarycenter(feet, count, hull) - body.mPhysicsPos);
    if (move * toCentre > 0.0f)
        return true;
    BXVector3 inner;
    if (!ConvexHullContainsPos(feet, count, hull, target, &inner))
        return false;
    if (margin <= kfNoMargin)
        return true;
    // Measured to the inset point, not the border itself: a target 0.5 inside the border is 0.4
    // from it, so a margin of 0.3 passes and 0.45 fails.
    return Horizontal(inner - target).Length() >= margin;
}

int32_t PhysicRobotSupport::FindUnloadableLeg(const Leg* legs, uint32_t legCount, const UnloadInput& in, Unload& unload)
{
    // An earlier choice ends once its leg starts lifting or goes inactive; otherwise it is
    // returned until another replaces it.
    if (unload.miLeg >= 0) {
        BU_ASSERT(static_cast<uint32_t>(unload.miLeg) < legCount, "unloaded leg outside the legs");
        const Leg& chosen = legs[unload.miLeg];
        if (!chosen.mbActive || chosen.mbLifting)
            unload.miLeg = -1;
    }
    // Equal bit counts stand for all active legs being grounded, which presumes that the grounded
    // mask holds no inactive leg.
    if (!in.mbLastMoveUnsafe || std::popcount(in.muiActiveMask) != std::popcount(in.muiGroundedMask))
        return unload.miLeg;
    // Only frames that get past the test above add time; others leave the timer as it is. At 0.06
    // seconds a frame, the fourth such frame reaches 0.24 and goes on to choose.
    unload.mfTimer += in.mfDt;
    if (unload.mfTimer < kfUnloadDelay)
        return unload.miLeg;

    int32_t best = -1;
    // Starts below zero so that a foot exactly at its resting place can still be chosen. Equal
    // drifts keep the lower index.
    float bestDrift = -1.0f;
    for (uint32_t i = 0; i < legCount; ++i) {
        const int32_t index = static_cast<int32_t>(i);
        // Skipping the two latest legs to land keeps the relief from lifting the same legs again
        // at once.
        if ((in.muiActiveMask & (1u << i)) == 0 || index == in.miLastLanded || index == in.miPreviousLanded)
            continue;
        const float drift = Horizontal(legs[i].mFoot - legs[i].mReferenceFoot).SquaredLength();
        if (drift > bestDrift) {
            bestDrift = drift;
            best = index;
        }
    }
    // The timer is not reset here, so the next qualifying frame tries again without a new delay.
    if (best < 0)
        return unload.miLeg;
    unload.miLeg = best;
    unload.mfTimer = 0.0f;
    FillUnloadFrame(legs, legCount, static_cast<uint32_t>(best), in, unload);
    return best;
}

void PhysicRobotSupport::FillUnloadFrame(const Leg* legs, uint32_t legCount, uint32_t chosen, const UnloadInput& in,
                                         Unload& unload)
{
    // The body keeps its target orientation and shifts over the feet that
    // stay down, so that the lifted leg carries no weight.
    BXVector3 sum;
    uint32_t count = 0;
    for (uint32_t i = 0; i < legCount; ++i) {
        if (i == chosen || (in.muiGroundedMask & (1u << i)) == 0)
            continue;
        sum = sum + legs[i].mFoot;
        ++count;
    }
    // The height comes from the safe frame, as does the whole position when no other foot is
    // grounded; otherwise x and z become the mean of the remaining feet.
    BXVector3 position = in.mSafeFrame.GetTranslation();
    if (count > 0) {
        const BXVector3 centre = sum * (1.0f / static_cast<float>(count));
        position.x = centre.x;
        position.z = centre.z;
    }
    unload.mFrame = in.mTargetFrame;
    unload.mFrame.SetTranslation(position);
}
