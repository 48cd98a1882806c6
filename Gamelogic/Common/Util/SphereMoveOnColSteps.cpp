// The steps of a sphere move: straight moves over the support triangle,
// rolls over edges, collision sweeps and what a hit does to the move.
#include <algorithm>
#include <cmath>

#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"
#include "Gamelogic/Common/Util/SphereMoveOnColGeometry.h"

using namespace SphereMoveOnColGeometry;

namespace {

// Slower than this towards an edge or its end, MoveOnPrim and Interpolate take a move as not
// reaching it, which also keeps near-zero speeds out of their divisions.
constexpr float kfEdgeSpeed = 1e-4f;
constexpr float kfPlaneTolerance = 1e-4f;
// Steering back to radius height over the support, per unit of remaining length.
constexpr float kfMaxSteer = 0.1f;
// Travel that counts as real progress: past it the remembered hit normals are dropped, and a roll
// this close to the wanted length counts as finished.
constexpr float kfProgress = 1e-4f;
constexpr float kfIgnoreRadiusShare = 0.25f;
constexpr float kfFacingHit = -1e-4f;
// Lenient sweeps accept a non-carrying surface met this head-on, or within this share of the radius.
constexpr float kfLenientHeadOn = -0.1f;
constexpr float kfLenientRadiusShare = 0.75f;
constexpr float kfParallelEdgeSq = 1e-8f;
constexpr float kfDegenerateSq = 1e-8f;
constexpr float kfWedgeOffset = 1e-4f;
constexpr float kfContactShift = 0.01f;
constexpr float kfSupportTurned = 0.9f;
// Rolling: steps per unit of (1 - cos) of the turn.
constexpr float kfRollStepsPerTurn = 5.0f;
constexpr float kfRollFull = 0.9999f;
constexpr float kfBaseEdgeTolerance = 0.001f;
constexpr float kfBaseEdgeFlat = 0.99f;
constexpr float kfBaseEdgeInward = -0.1f;
constexpr float kfBaseEdgeOutward = 0.05f;
constexpr float kfPreviousPlaneMargin = 0.001f;
constexpr float kfPreviousInside = 1e-4f;
constexpr float kfSlideEdgeTolerance = 1e-4f;
constexpr float kfSupportNearSq = 4e-6f;
constexpr float kfSupportNearMargin = 0.001f;
constexpr float kfSwitchEdgeMargin = 0.001f;
constexpr float kfSwitchAwaySpeed = 1e-4f;
constexpr float kfSwitchBehindShare = 0.25f;
constexpr float kfSwitchClimbSpeed = 0.1f;

// Solves a t^2 + b t + c = 0 and hands the roots back in ascending order; the swap is needed when
// a is negative. With no real root or a zero a, which SweepEdge produces for a direction exactly
// along the edge, it returns false and leaves both outputs unset.
bool SmallestRoot(float a, float b, float c, float& smaller, float& larger)
{
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f || a == 0.0f)
        return false;
    const float root = std::sqrt(discriminant);
    smaller = (-b - root) / (2.0f * a);
    larger = (-b + root) / (2.0f * a);
    if (smaller > larger)
        std::swap(smaller, larger);
    return true;
}

// Sweep of the centre against the edge's cylinder, then against the sphere
// of its nearer end.
bool SweepEdge(const PSEnvColTriangleData& t, unsigned int k, const BXVector3& start, const BXVector3& direction,
               float radius, float tmax, float limit, float& distance, BXVector3& contact)
{
    const BXVector3 a = Vertex(t, k);
    const BXVector3 edge = Vertex(t, k + 1) - a;
    const float edgeSq = edge.SquaredLength();
    const BXVector3 offset = start - a;
    // Removing the parts along the edge leaves the distance to a line. A centre 3 away, heading
    // straight for the edge at unit speed with radius 1, gives 1, -6 and 8 as coefficients and
    // roots 2 and 4, so it touches after 2.
    const BXVector3 dPerp = direction - edge * ((direction * edge) / edgeSq);
    const BXVector3 oPerp = offset - edge * ((offset * edge) / edgeSq);
    float t0, t1;
    if (!SmallestRoot(dPerp * dPerp, 2.0f * (oPerp * dPerp), oPerp * oPerp - radius * radius, t0, t1))
        return false;
    // Both roots negative: the cylinder lies behind the start. Only the smaller one negative: the
    // start is already inside, so the contact is immediate.
    if (t0 < 0.0f) {
        if (t1 < 0.0f)
            return false;
        t0 = 0.0f;
    }
    if (t0 > tmax)
        return false;
    const float p = ((start + direction * t0 - a) * edge) / edgeSq;
    if (p >= 0.0f && p <= 1.0f) {
        contact = a + edge * p;
        distance = t0;
        return true;
    }
    // The cylinder has no ends, so a touch past an end is replaced by one with the vertex there.
    // The vertex's sphere lies inside the cylinder and is entered no earlier, and this later
    // distance is held against limit rather than tmax.
    const BXVector3 vertex = p < 0.0f ? a : Vertex(t, k + 1);
    const BXVector3 toStart = start - vertex;
    if (!SmallestRoot(direction * direction, 2.0f * (toStart * direction), toStart * toStart - radius * radius, t0,
                      t1))
        return false;
    t0 = std::max(t0, 0.0f);
    if (t0 > limit)
        return false;
    contact = vertex;
    distance = t0;
    return true;
}

} // namespace

// Narrows the interval t0 to tmax in which the moving sphere can touch the triangle, first by its
// plane and then by its edges, and settles on a face contact or an edge sweep. Distances are
// multiples of direction's length, so direction need not be unit. distance and contact are written
// only when it returns true.
bool SphereMoveOnCol::CheckCollision(const PSEnvColTriangleData& t, const BXVector3& start,
                                     const BXVector3& direction, float radius, float limit, float& distance,
                                     BXVector3& contact)
{
    const float w = PlaneDistance(t, start);
    const float a = Normal(t) * direction;
    float t0 = 0.0f;
    float tmax = limit;
    if (w > radius || w < -radius) {
        if (w > radius ? a >= 0.0f : a <= 0.0f)
            return false;
        t0 = (w - radius) / -a;
    } else {
        if (a > 0.0f)
            tmax = std::min(tmax, (radius - w) / a);
        if (a < 0.0f) {
            // A centre on or behind the plane that moves further back is let through, so a sphere
            // sunk this far is not held by the face.
            if (w < kfPlaneTolerance)
                return false;
            tmax = std::min(tmax, (-radius - w) / a);
        }
        if (tmax < t0)
            return false;
    }
    bool marked[kEdgeCount] = {};
    bool anyMarked = false;
    for (unsigned int k = 0; k < kEdgeCount; ++k) {
        const float ek = EdgeDistance(t, k, start);
        const float sk = direction * EdgeNormal(t, k);
        const float atStart = EdgeDistance(t, k, start + direction * t0);
        // Marks the edges the centre is outside of at t0. An edge tested later sees the t0 already
        // raised by the earlier ones.
        marked[k] = atStart > 0.0f;
        anyMarked = anyMarked || marked[k];
        if (atStart > -kfPlaneTolerance && sk > kfEdgeSpeed)
            return false;
        // Each edge is pushed out by the radius. Starting beyond it, the sphere must first come
        // in: edge distance 3, radius 1 and speed -0.5 give fk 2 and a t0 of at least 4. Starting
        // within it, an outward speed lowers tmax instead.
        const float fk = ek - radius;
        if (fk > 0.0f) {
            if (sk >= 0.0f)
                return false;
            t0 = std::max(t0, fk / -sk);
        } else if (sk > 0.0f) {
            tmax = std::min(tmax, fk / -sk);
        }
    }
    if (tmax <= t0)
        return false;
    // With no edge marked the centre is over the triangle at t0, so the face itself is touched. A
    // sphere just resting on either side and not approaching is no hit, or it could never move
    // along the surface.
    if (!anyMarked) {
        if ((w + kfPlaneTolerance > radius && a >= 0.0f) || (w - kfPlaneTolerance < -radius && a <= 0.0f))
            return false;
        distance = t0;
        contact = ProjectOnPlane(t, start + direction * t0);
        return true;
    }
    for (unsigned int k = 0; k < kEdgeCount; ++k) {
        if (!marked[k])
            continue;
        const BXVector3 edge = Vertex(t, k + 1) - Vertex(t, k);
        // Nearly parallel to this edge, the sweep would divide by almost nothing. The first marked
        // edge that passes decides the result; a second marked edge is not tried after it.
        if ((direction ^ edge).SquaredLength() < kfParallelEdgeSq)
            continue;
        return SweepEdge(t, k, start, direction, radius, tmax, limit, distance, contact);
    }
    return false;
}

// Finds the nearest blocking triangle by handing each sweep the best distance so far as its limit,
// so a farther triangle drops out early. Returns null, with out untouched, when nothing is hit.
PSEnvColTriangle* SphereMoveOnCol::CheckCollisions(const CheckCollisionsIn& in, CheckCollisionsOut& out,
                                                   bool lenient) const
{
    PSEnvColTriangle* best = nullptr;
    float bestDistance = in.limit;
    for (uint32_t i = 0; i < in.triangleCount; ++i) {
        PSEnvColTriangle* triangle = in.triangles[i];
        if (triangle == in.excluded1 || triangle == in.excluded2)
            continue;
        const PSEnvColTriangleData& t = triangle->data;
        float distance;
        BXVector3 contact;
        if (!CheckCollision(t, in.start, in.direction, radius, bestDistance, distance, contact) ||
            !CanBlock(triangle))
            continue;
        const BXVector3 centre = in.start + in.direction * distance;
        BXVector3 normal = Normal(t);
        // Past an edge the normal runs from the closest point on that edge to the centre, which
        // lets a sphere be pushed around a corner. Over the face it is the triangle's normal,
        // turned to the side the centre is on.
        const int edge = FirstOutsideEdge(t, centre, 0.0f);
        if (edge >= 0) {
            const BXVector3 away = centre - ClosestOnEdge(t, edge, centre);
            if (away.SquaredLength() > 0.0f)
                normal = SafeUnit(away);
        } else if (PlaneDistance(t, centre) < 0.0f) {
            normal = -normal;
        }
        if (normal * in.direction > kfFacingHit)
            continue;
        // Contacts close to the reference point belong to the spot the sphere already rests on;
        // counting them would stop it at zero distance.
        if (in.ignoreRadius > 0.0f && Length(contact - in.referencePoint) < in.ignoreRadius)
            continue;
        // The smaller sphere only decides whether a glancing hit counts. The distance recorded
        // below is still that of the full radius.
        if (lenient && !IsCandidate(triangle) && !(normal * in.direction < kfLenientHeadOn)) {
            float nearDistance;
            BXVector3 nearContact;
            if (!CheckCollision(t, in.start, in.direction, kfLenientRadiusShare * radius, bestDistance, nearDistance,
                                nearContact))
                continue;
        }
        best = triangle;
        bestDistance = distance;
        out.distance = distance;
        out.normal = normal;
        out.contactPoint = contact;
    }
    return best;
}

// Moves straight over the support triangle until the length is used up, an edge is reached or
// something is hit. HandleCollision and LeaveEdge then choose how to go on. Returns false when the
// move must stop.
bool SphereMoveOnCol::MoveOnPrim(Cursor& cursor, float length)
{
    PSEnvColTriangle* current = cursor.triangle;
    const PSEnvColTriangleData& t = current->data;
    const BXVector3 n = Normal(t);
    float remaining = length - cursor.travelled;
    int exitEdge = -1;
    for (unsigned int k = 0; k < kEdgeCount; ++k) {
        const float speed = cursor.direction * EdgeNormal(t, k);
        if (speed <= kfEdgeSpeed)
            continue;
        // Inside the triangle the edge distance is negative. With length 5, travelled 2, distance
        // -1 and speed 0.5, the edge comes after 2, before the remaining 3, so it becomes the exit
        // edge. A centre already past the edge gives 0.
        const float reach = std::max(0.0f, -EdgeDistance(t, k, cursor.position) / speed);
        if (reach < remaining) {
            remaining = reach;
            exitEdge = static_cast<int>(k);
        }
    }
    ClearSlidingIfLeft(cursor);

    const float height = PlaneDistance(t, cursor.position) - radius;
    // The correction is spread over what remains: 0.05 too high with 1 to go tilts the direction
    // by -0.05 along the normal. It is dropped if it would press into a surface hit at this spot.
    if (std::fabs(height) > kfPlaneTolerance && remaining > 0.0f) {
        const BXVector3 steer = n * std::clamp(-height / remaining, -kfMaxSteer, kfMaxSteer);
        bool agrees = true;
        for (uint32_t i = 0; i < cursor.hitCount; ++i)
            agrees = agrees && steer * cursor.hitNormals[i] >= 0.0f;
        if (agrees) {
            cursor.direction = cursor.direction + steer;
            cursor.direction.Normalize();
            cursor.lastDirection = cursor.direction;
        }
    }

    CheckCollisionsIn in;
    in.start = cursor.position;
    in.direction = cursor.direction;
    in.triangles = mpTriangles;
    in.triangleCount = muiTriangleCount;
    in.excluded1 = current;
    in.referencePoint = cursor.contactPoint;
    in.ignoreRadius = kfIgnoreRadiusShare * radius;
    in.limit = remaining;
    CheckCollisionsOut out;
    PSEnvColTriangle* hit = CheckCollisions(in, out, false);
    const float step = hit != nullptr ? out.distance : remaining;
    cursor.position = cursor.position + cursor.direction * step;
    cursor.travelled += step;
    // Hit normals are compared only among surfaces met at about the same place. They must be
    // cleared before HandleCollision adds the new one.
    if (step >= kfProgress)
        cursor.hitCount = 0;

    if (hit != nullptr)
        return HandleCollision(cursor, hit, out) != HANDLE_STOP;
    if (exitEdge < 0) {
        // Set exactly, so that rounding in the sum leaves no sliver of length to travel.
        cursor.travelled = length;
        return true;
    }
    return LeaveEdge(cursor, static_cast<unsigned int>(exitEdge));
}

// At an exit edge, prefers moving on to the neighbouring triangle and otherwise slides along the
// edge if the options and GetSlidingDir allow it. With neither, the direction is zeroed and the
// move ends.
bool SphereMoveOnCol::LeaveEdge(Cursor& cursor, unsigned int edge)
{
    PSEnvColTriangle* current = cursor.triangle;
    PSEnvColTriangle* next = FindNextPrim(cursor);
    BXVector3 slide;
    const bool canSlide = (options & kOptionSlideOnEdges) != 0 && GetSlidingDir(slide, cursor, current, edge);
    if (!canSlide)
        slide = BXVector3::sZero;
    // The slide is worked out first because ShouldSwitch weighs it against the neighbour. Without
    // one, a zero vector is passed.
    if (next != nullptr && ShouldSwitch(cursor, next, slide) && SwitchPrim(cursor, next, cursor.position, false))
        return true;
    if (!canSlide) {
        cursor.direction = BXVector3::sZero;
        return false;
    }
    if (slide.SquaredLength() == 0.0f)
        return false;
    cursor.direction = SafeUnit(slide);
    cursor.lastDirection = cursor.direction;
    cursor.sliding = true;
    cursor.slidingNormal = EdgeNormal(current->data, edge);
    cursor.slidingStart = cursor.position;
    return true;
}

// Picks the edge of the current triangle that a roll can also travel along, or -1 to roll about
// the contact point alone. That is the answer when the two normals nearly agree, when the contact
// is on no edge, or when a vertex gives no clear choice.
int SphereMoveOnCol::GetBaseEdgeForInterpolate(Cursor& cursor) const
{
    const float turn = std::clamp(cursor.contactNormal * cursor.supportNormal, -1.0f, 1.0f);
    if (turn > kfBaseEdgeFlat)
        return -1;
    const PSEnvColTriangleData& t = cursor.triangle->data;
    int found[2] = {-1, -1};
    unsigned int count = 0;
    for (unsigned int k = 0; k < kEdgeCount && count < 2; ++k) {
        if (EdgeDistance(t, k, cursor.contactPoint) >= -kfBaseEdgeTolerance)
            found[count++] = static_cast<int>(k);
    }
    if (count < 2)
        return found[0];
    // At a vertex: roll along the edge the direction enters, when the other one it leaves.
    const float g0 = cursor.direction * EdgeNormal(t, found[0]);
    const float g1 = cursor.direction * EdgeNormal(t, found[1]);
    if (g0 < kfBaseEdgeInward && g1 > kfBaseEdgeOutward)
        return found[0];
    if (g1 < kfBaseEdgeInward && g0 > kfBaseEdgeOutward)
        return found[1];
    return -1;
}

// Rolls the sphere over an edge in small steps, turning its contact normal into the support normal
// while the point under it moves from q0 to the contact point. Each step is cut to the remaining
// length and the edge's end, then swept for hits. Returns false when the move must stop.
bool SphereMoveOnCol::Interpolate(Cursor& cursor, float length)
{
    const BXVector3 nc = cursor.contactNormal;
    const BXVector3 ns = cursor.supportNormal;
    const BXVector3 q0 = cursor.position - nc * radius;
    const float cosine = std::clamp(nc * ns, -1.0f, 1.0f);
    // A right-angle turn has cosine 0, giving 5 divisions, steps of 1/6 and at most 15 iterations.
    // The spare iterations leave room for steps cut short.
    const int divisions = static_cast<int>((1.0f - cosine) * kfRollStepsPerTurn);
    const float fractionStep = 1.0f / static_cast<float>(divisions + 1);
    const int maxIterations = 2 * (divisions + 1) + 3;

    int baseEdge = GetBaseEdgeForInterpolate(cursor);
    float across = 1.0f, along = 0.0f, endOffset = 0.0f;
    BXVector3 u;
    if (baseEdge >= 0) {
        const PSEnvColTriangleData& t = cursor.triangle->data;
        across = std::fabs(cursor.direction * EdgeNormal(t, baseEdge));
        u = SafeUnit(Vertex(t, baseEdge + 1) - Vertex(t, baseEdge));
        BXVector3 end = Vertex(t, baseEdge + 1);
        along = cursor.direction * u;
        // u is turned to the way the sphere travels, so along is never negative and end is the
        // vertex ahead. With endOffset, u * position + endOffset is below zero until that vertex
        // is passed.
        if (along < 0.0f) {
            u = -u;
            along = -along;
            end = Vertex(t, baseEdge);
        }
        endOffset = -(u * end);
    }

    PSEnvColTriangle* excludedPrevious = cursor.previousTriangle;
    // The triangle just left would be hit at once, so it is normally excluded. It is let back in
    // when the roll would end over its inside, closer than the radius to its plane and lower than
    // now.
    if (excludedPrevious != nullptr) {
        const PSEnvColTriangleData& prev = excludedPrevious->data;
        const BXVector3 target = cursor.contactPoint + ns * radius;
        bool inside = true;
        for (unsigned int k = 0; k < kEdgeCount; ++k)
            inside = inside && EdgeDistance(prev, k, target) < -kfPreviousInside;
        if (std::fabs(PlaneDistance(prev, target)) < radius - kfPreviousPlaneMargin &&
            Normal(prev) * (target - cursor.position) < -kfPreviousPlaneMargin && inside)
            excludedPrevious = nullptr;
    }

    auto normalAt = [&](float f) { return SafeUnit(nc + (ns - nc) * f); };
    float reached = 0.0f;
    float rolled = 0.0f;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        const BXVector3 pivot = cursor.contactPoint;
        float f = reached + fractionStep;
        // Six steps of 1/6 may add up to just under 1. Snapping to 1 avoids one more tiny step.
        if (f > kfRollFull)
            f = 1.0f;
        BXVector3 nf = normalAt(f);
        BXVector3 pf = q0 + (pivot - q0) * f + nf * radius;
        BXVector3 v = pf - cursor.position;
        BXVector3 g;
        if (baseEdge >= 0) {
            // w is the part of the step across the edge and g the part along it that belongs to it
            // by the direction's proportions: 0.2 across with across 0.8 and along 0.6 gives 0.15.
            const BXVector3 w = v - u * (v * u);
            const float wLength = Length(w);
            g = across > 0.0f && wLength > 0.0f ? u * (wLength / across * along) : u * length;
            v = v + g;
            pf = pf + g;
        }
        float stepLength = Length(v);
        // Also guards the division below; a roll that does not move the centre ends the move.
        if (stepLength == 0.0f) {
            cursor.rolling = false;
            return false;
        }
        cursor.rollingDirection = v * (1.0f / stepLength);

        // k is the share of the step that may be taken. With 4.9 of 5 travelled, a step of 0.2 is
        // halved. The edge's end may lower it further, and edgeEnd records that it did.
        float k = 1.0f;
        if (cursor.travelled + stepLength > length)
            k = (length - cursor.travelled) / stepLength;
        bool edgeEnd = false;
        if (baseEdge >= 0) {
            const float speed = u * v;
            if (speed > kfEdgeSpeed) {
                const float te = std::max(0.0f, -(u * cursor.position + endOffset) / speed);
                if (te < k) {
                    k = te;
                    edgeEnd = true;
                }
            }
        }
        if (k < 1.0f) {
            stepLength *= k;
            v = v * k;
            f = reached + (f - reached) * k;
            nf = normalAt(f);
            pf = q0 + (pivot - q0 + g) * f + nf * radius;
        }

        CheckCollisionsIn in;
        in.start = cursor.position;
        in.direction = v;
        in.triangles = mpTriangles;
        in.triangleCount = muiTriangleCount;
        in.excluded1 = cursor.triangle;
        in.excluded2 = excludedPrevious;
        in.referencePoint = pivot;
        in.ignoreRadius = kfIgnoreRadiusShare * radius;
        // The direction is the whole step v, not a unit vector, so a limit of 1 is the end of the
        // step and out.distance is a share of it.
        in.limit = 1.0f;
        CheckCollisionsOut out;
        PSEnvColTriangle* hit = CheckCollisions(in, out, true);
        if (hit == nullptr) {
            rolled += stepLength;
            reached = f;
        } else {
            stepLength *= out.distance;
            reached = reached + (f - reached) * out.distance;
            nf = normalAt(reached);
            pf = q0 + (pivot - q0 + g) * reached + nf * radius;
            // Keeps the clearing below from dropping the hit normals that HandleCollision needs
            // for its wedge test.
            rolled = 0.0f;
        }
        cursor.contactNormal = nf;
        cursor.position = pf;
        cursor.travelled += stepLength;
        if (rolled > kfProgress)
            cursor.hitCount = 0;

        if (hit != nullptr) {
            const HandleResult_e result = HandleCollision(cursor, hit, out);
            if (result == HANDLE_STOP)
                return false;
            if (result != HANDLE_SLIDE)
                return true;
            // Slide: move the pivot so that the roll keeps clear of the surface hit.
            const BXVector3 nh = out.normal;
            // e is how far the pivot lies behind the surface hit. The shift stays in the support
            // plane and gains e + kfWedgeOffset along nh: 0.03 behind gives 0.0301.
            const float e = std::max(-(nh * (pivot - q0)), kfWedgeOffset);
            BXVector3 w = nh * kfWedgeOffset;
            w = w - ns * (w * ns);
            const float wn = w * nh;
            if (wn == 0.0f) {
                cursor.direction = BXVector3::sZero;
                return false;
            }
            cursor.contactPoint = cursor.contactPoint + w * ((e + kfWedgeOffset) / wn);
            return true;
        }
        if (edgeEnd) {
            PSEnvColTriangle* next = FindNextPrim(cursor);
            BXVector3 slide;
            if ((options & kOptionSlideOnEdges) == 0 ||
                !GetSlidingDir(slide, cursor, cursor.triangle, static_cast<unsigned int>(baseEdge)))
                slide = BXVector3::sZero;
            // A switch back to the triangle the sphere came from is refused here, or the two could
            // hand it to and fro.
            if (next != nullptr && next != cursor.previousTriangle && ShouldSwitch(cursor, next, slide) &&
                SwitchPrim(cursor, next, cursor.position, false))
                return true;
            // The edge is used up, so the rest of the roll turns about the pivot with no part
            // along the edge.
            baseEdge = -1;
        }
        if (cursor.travelled + kfProgress > length) {
            cursor.travelled = length;
            break;
        }
        if (reached >= 1.0f)
            break;
    }
    // With length left the roll is over. When the length ran out the flag stays as it is, since
    // the turn may be unfinished.
    if (cursor.travelled < length)
        cursor.rolling = false;
    return true;
}

// Decides what a hit does to the move: stop, slide along a surface that cannot carry, or take a
// carrying one as the new support. The caller must have stored the position of the hit in the
// cursor already. Both callers carry on after a failed switch.
SphereMoveOnCol::HandleResult_e SphereMoveOnCol::HandleCollision(Cursor& cursor, PSEnvColTriangle* hit,
                                                                 const CheckCollisionsOut& out)
{
    const BXVector3 nh = out.normal;
    const BXVector3 support = cursor.supportNormal;
    // A full list means many hits without progress; stopping here also keeps the array from being
    // overrun.
    if (cursor.hitCount == kMaxHitNormals) {
        cursor.direction = BXVector3::sZero;
        return HANDLE_STOP;
    }
    cursor.hitNormals[cursor.hitCount++] = nh;
    // Wedged between two surfaces that face each other against the direction.
    for (uint32_t i = 0; i < cursor.hitCount; ++i) {
        for (uint32_t j = i + 1; j < cursor.hitCount; ++j) {
            const BXVector3& a = cursor.hitNormals[i];
            const BXVector3& b = cursor.hitNormals[j];
            if (a * cursor.direction < 0.0f && b * cursor.direction < 0.0f && a * b < 0.0f) {
                cursor.direction = BXVector3::sZero;
                return HANDLE_STOP;
            }
        }
    }
    if (!CanCarry(hit)) {
        // The cross product gives the line shared by the hit surface and the support, the only way
        // to move along both. It vanishes when they are parallel, and then there is nowhere to
        // slide.
        const BXVector3 axis = nh ^ support;
        if (axis.SquaredLength() < kfDegenerateSq) {
            cursor.direction = BXVector3::sZero;
            return HANDLE_STOP;
        }
        const BXVector3 unitAxis = SafeUnit(axis);
        const BXVector3 slide = unitAxis * (unitAxis * cursor.direction);
        // A slide against the entry direction would send the sphere back the way it came, so it
        // stops instead, as it does when almost no movement is left along the line.
        if (slide * cursor.entryDirection < 0.0f || slide.SquaredLength() < kfDegenerateSq) {
            cursor.direction = BXVector3::sZero;
            return HANDLE_STOP;
        }
        // The small push along both normals lifts the sphere off the two surfaces, so that the
        // next sweep does not meet them again at once.
        cursor.direction = SafeUnit(slide) + (nh + support) * kfWedgeOffset;
        cursor.direction.Normalize();
        cursor.lastDirection = cursor.direction;
        cursor.sliding = true;
        cursor.slidingNormal = nh;
        cursor.slidingStart = cursor.position;
        return HANDLE_SLIDE;
    }
    PSEnvColTriangle* target = hit;
    BXVector3 next;
    // If the onward direction would leave the hit triangle straight away over an edge the centre
    // is already at, its neighbour is taken as the target instead.
    if (GetNextDirection(next, cursor, hit)) {
        bool leaving = false;
        for (unsigned int k = 0; k < kEdgeCount; ++k) {
            leaving = leaving || (EdgeDistance(hit->data, k, cursor.position) > -kfPlaneTolerance &&
                                  next * EdgeNormal(hit->data, k) > 0.0f);
        }
        PSEnvColTriangle* other = leaving ? FindNextPrim(cursor) : nullptr;
        if (other != nullptr && other != hit)
            target = other;
    }
    if (!SwitchPrim(cursor, target, cursor.position, false))
        return HANDLE_SWITCH_FAILED;
    // Compares the old support normal, copied at the top, with the one after the switch. From a
    // floor with normal (0,1,0) to a wall with normal (1,0,0), turn is 0 and w is (0,1,0), so the
    // contact point moves 0.01 up the wall.
    const float turn = support * cursor.supportNormal;
    const BXVector3 w = support - cursor.supportNormal * turn;
    if (turn < kfSupportTurned && w.SquaredLength() > kfDegenerateSq)
        cursor.contactPoint = cursor.contactPoint + SafeUnit(w) * kfContactShift;
    return HANDLE_SWITCHED;
}

// Projects the direction on to the edge and returns it as a unit vector. Fails, with out set to
// zero, for an edge without length, too little movement along it, or a slide against the entry
// direction.
bool SphereMoveOnCol::GetSlidingDir(BXVector3& out, Cursor& cursor, const PSEnvColTriangle* triangle,
                                    unsigned int edge) const
{
    const PSEnvColTriangleData& t = triangle->data;
    const BXVector3 line = Vertex(t, edge + 1) - Vertex(t, edge);
    const float lineSq = line.SquaredLength();
    out = lineSq > 0.0f ? line * ((cursor.direction * line) / lineSq) : BXVector3::sZero;
    if (out * cursor.entryDirection < 0.0f || out.SquaredLength() < kfDegenerateSq) {
        out = BXVector3::sZero;
        return false;
    }
    out = SafeUnit(out);
    // Near a vertex the centre is also at another edge. The slide must then run clearly inward
    // from that edge, or it would leave the triangle at once.
    for (unsigned int i = 0; i < kEdgeCount; ++i) {
        if (i == edge || EdgeDistance(t, i, cursor.position) < -kfSlideEdgeTolerance)
            continue;
        if (out * EdgeNormal(t, i) > -kfSlideEdgeTolerance) {
            out = BXVector3::sZero;
            return false;
        }
    }
    return true;
}

// Tells whether to move on to next or keep to slidingDir. A support point that the sphere
// practically touches settles it; otherwise the switch is refused when next would be left again or
// lies badly for the slide.
bool SphereMoveOnCol::ShouldSwitch(Cursor& cursor, const PSEnvColTriangle* next, const BXVector3& slidingDir) const
{
    const BXVector3 foot = cursor.position - cursor.supportNormal * radius;
    BXVector3 support;
    FindSupport(support, cursor.position, next);
    // The squared limit equals a distance of 0.002 between the foot and the support point on next.
    if ((support - foot).SquaredLength() <= kfSupportNearSq ||
        Length(cursor.position - support) < radius + kfSupportNearMargin)
        return true;
    BXVector3 nextDirection;
    if (!GetNextDirection(nextDirection, cursor, next))
        return false;
    const PSEnvColTriangleData& t = next->data;
    for (unsigned int j = 0; j < kEdgeCount; ++j) {
        // Refused if the centre is past an edge of next and would go outward over it faster than
        // the slide does, or if it is a quarter radius past and the slide leads away too. A zero
        // slide can fail only the first test.
        const float ej = EdgeDistance(t, j, cursor.position);
        const float slideSpeed = slidingDir * EdgeNormal(t, j);
        if (ej > kfSwitchEdgeMargin && slideSpeed < nextDirection * EdgeNormal(t, j))
            return false;
        if (ej > kfSwitchBehindShare * radius && slideSpeed > kfSwitchAwaySpeed)
            return false;
    }
    // The last refusal: the foot is over a quarter radius behind next's plane while the slide
    // already climbs towards its front.
    return !(PlaneDistance(t, foot) < -kfSwitchBehindShare * radius && slidingDir * Normal(t) > kfSwitchClimbSpeed);
}
