/*
 * Carries a sphere over collision triangles by stepping a Cursor, which holds the centre, the
 * contact and the current support. Move gathers triangles into one list, picks a first support,
 * then steps either along a triangle or around a contact until the distance is used up or a step
 * gives up. The two searches score candidates; SwitchPrim makes the chosen one the support, and
 * GetNextDirection bends the direction onto its plane. The list must be filled and its two-sided
 * normals settled before a search runs.
 */
#include "Gamelogic/Common/Util/SphereMoveOnCol.h"

#include <cmath>

#include "Engine/GameLogic/GLAPIEngine.h"
#include "Engine/GameLogic/GLAPIPhysic.h"
#include "Engine/Physic/PSEnvColMaterial.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Gamelogic/Common/Util/SphereMoveOnColGeometry.h"
#include "Gamelogic/Common/Util/SphereMoveOnColOutputData.h"
#include "Gamelogic/Main/Util/WorkBuffer.h"

using namespace SphereMoveOnColGeometry;

ObjPrimCache SphereMoveOnCol::smObjPrimCache;

namespace {

constexpr GameObjHandle kNoObject = 0xFFFFFFFFu;
// Cached moving-object triangles are kept within the move length plus this many radii.
constexpr float kfGatherRadii = 3.0f;
// Two-sided triangles: normals within these of the start normal keep or flip outright.
constexpr float kfTwoSidedKeep = 0.5f;
constexpr float kfTwoSidedWallHeightRadii = 1.1f;
// Compared with a squared length, so it stands for a move of 0.001 units.
constexpr float kfMoveSquaredEpsilon = 1e-6f;
// First triangle: search range (r + margin) x 2, and the score tolerance.
constexpr float kfFirstPrimMargin = 0.05f;
constexpr float kfScoreTolerance = 1e-4f;
constexpr float kfNextPrimTolerance = 0.001f;
constexpr float kfNextPrimRangeRadii = 2.0f;
constexpr float kfNextPrimBestRadii = 1.5f;
constexpr float kfExitCap = 0.005f;
constexpr float kfEdgeSpeed = 0.001f;
constexpr float kfOutwardSpeed = 1e-4f;
// Rolling needs the contact to move at least this.
constexpr float kfRollStart = 1e-4f;
constexpr float kfRollDone = 0.9999f;
// GetNextDirection: support and target normals this parallel or opposed.
constexpr float kfParallel = 0.99f;
constexpr float kfSideTurn = 0.1f;
constexpr float kfSlideLeaveSpeed = 0.001f;
constexpr float kfSlideLeaveDistance = 0.01f;
constexpr float kfOutputAlongNormal = 0.001f;
constexpr float kfOutputDegenerateSq = 1e-8f;
constexpr float kfLengthEpsilon = 1e-6f;

// Scores of the triangle choice.
constexpr int kScoreDistance = 100000;
// Each weight exceeds the sum of the lower ones used with it, so a clear win on distance cannot be
// overturned. In FindFirstPrim the others add up to at most 10000 + 100 + 1000 + 10 = 11110,
// against 100000.
constexpr int kScoreFirst = 10000;
constexpr int kScoreSlope = 1000;
constexpr int kScoreFirstSlope = 100;
constexpr int kScoreSide = 100;
constexpr int kScoreCombined = 10;
constexpr int kScoreOutward = 10;
constexpr int kScoreExitCombined = 1;
// Starting values for the best so far, chosen so that a first candidate does not lose on them: a
// slope of at most 1 meets 1000, and a side of -1 or 1 meets -10.
constexpr float kfInitialSlope = 1000.0f;
constexpr float kfInitialCombined = 10000.0f;
constexpr float kfInitialExit = -1e9f;
constexpr float kfInitialSide = -10.0f;
constexpr float kfInitialOutward = -1.0f;
constexpr float kfInitialDistanceLessExit = 1000.0f;

// Points for "smaller is better" beyond the tolerance.
int Prefer(float value, float best, float tolerance, int points)
{
    // Within the tolerance the result is 0, which leaves near-equal values to the weaker criteria.
    // With best 0.50, tolerance 0.001 and 100 points, 0.40 gives 100, 0.5005 gives 0 and 0.60
    // gives -100.
    if (value > best + tolerance)
        return -points;
    if (value < best - tolerance)
        return points;
    return 0;
}

// Negating the normal and the offset together keeps the plane where it is and reverses the sign of
// PlaneDistance. The edge planes stay as they are, so inside and outside do not change.
void Flip(PSEnvColTriangleData& t)
{
    t.plane.mNormal = -BXVector3(t.plane.mNormal);
    t.plane.mD = -t.plane.mD;
}

// A unit direction perpendicular to n, built on the axis of n's smallest component.
BXVector3 PerpendicularOnSmallestAxis(const BXVector3& n)
{
    // Projects the chosen axis onto the plane perpendicular to n. The axis of the smallest
    // component cannot lie along n, so something is left to normalise; n itself must not be zero.
    // For n = (0, 0.6, 0.8) the x axis is taken and the result is (1, 0, 0).
    const float ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
    int axis;
    if (ax >= ay)
        axis = ay < az ? 1 : 2;
    else
        axis = ax < az ? 0 : 2;
    const float component = axis == 0 ? n.x : (axis == 1 ? n.y : n.z);
    BXVector3 d = -n * (component / n.SquaredLength());
    (axis == 0 ? d.x : (axis == 1 ? d.y : d.z)) += 1.0f;
    d.Normalize();
    return d;
}

} // namespace

// Filter for the support searches: CanCarry plus the test that collision is not switched off for
// the material.
bool SphereMoveOnCol::IsCandidate(const PSEnvColTriangle* t) const
{
    const PSEnvColMaterial* m = t->attrib;
    return m != nullptr && (m->flags & PSEnvColAttrib::kFlagCollisionOff) == 0 && CanCarry(t);
}

// Needs at least one bit of supportMask and no bit of supportExclusion, so an exclusion bit wins
// over a matching one. A triangle without a material carries nothing.
bool SphereMoveOnCol::CanCarry(const PSEnvColTriangle* t) const
{
    const PSEnvColMaterial* m = t->attrib;
    return m != nullptr && (m->collisionFlags & supportMask) != 0 && (m->collisionFlags & supportExclusion) == 0;
}

bool SphereMoveOnCol::CanBlock(const PSEnvColTriangle* t) const
{
    const PSEnvColMaterial* m = t->attrib;
    return m != nullptr && (m->flags & PSEnvColAttrib::kFlagCollisionOff) == 0 &&
           (m->collisionFlags & collisionMask) != 0 && (m->collisionFlags & collisionExclusion) == 0;
}

SphereMoveOnCol_e SphereMoveOnCol::MoveOnCol(const SphereMoveOnColInputData& input, SphereMoveOnColOutputData& output)
{
    SphereMoveOnCol mover(input);
    return mover.Move(output);
}

SphereMoveOnCol_e SphereMoveOnCol::Move(SphereMoveOnColOutputData& output)
{
    if (!smObjPrimCache.IsInitialised())
        smObjPrimCache.Init();
    // Keeps the part of the move that lies in the start plane; startNormal must be a unit vector
    // for this. With normal (0, 1, 0), a move of (1, -1, 0) becomes (1, 0, 0), so the distance to
    // travel is 1, not 1.41.
    const BXVector3 projected = move - startNormal * (startNormal * move);
    const float length = Length(projected);
    // A move straight along the normal ends here, before the divisions by length further down.
    if (length == 0.0f) {
        output.position = startPosition;
        output.normal = startNormal;
        output.direction = BXVector3::sZero;
        output.fraction = 0.0f;
        output.material = nullptr;
        return SPHEREMOVEONCOL_DONE;
    }

    PSEnvColTriangle** environment = nullptr;
    uint32_t environmentCount = 0;
    // The triangle list can point into this stack array, so mpTriangles must not be used after
    // Move returns.
    PSEnvColTriangle converted[kMaxConverted];
    uint32_t convertedCount = 0;
    if (object != kNoObject) {
        unsigned int capacity = kMaxConverted;
        const bool convert = (options & kOptionConvertPrims) != 0;
        environmentCount = gpAPIPhysic->GetEnvironmentPrimitiveCache(object, nullptr, &environment,
                                                                      convert ? converted : nullptr,
                                                                      convert ? &capacity : nullptr,
                                                                      convert ? &convertedCount : nullptr);
        if (environment == nullptr)
            environmentCount = 0;
        // FillPrimCache reads this many entries, so the count must not pass the end of the array.
        if (convertedCount > kMaxConverted)
            convertedCount = kMaxConverted;
    }

    const uint32_t frame = gpAPIEngine->GetFrameCount();
    if (frame != smObjPrimCache.GetLastFrame()) {
        smObjPrimCache.SetLastFrame(frame);
        smObjPrimCache.ClearTriangles();
        smObjPrimCache.UpdateObj(*this);
    }

    // An upper bound: FillPrimCache takes over the environment and converted triangles whole and
    // may drop some of the cached ones.
    const uint32_t total = environmentCount + convertedCount + smObjPrimCache.GetTriangleCount();
    WorkBuffer<PSEnvColTriangle*> list(total, MEMALLOCTYPE_WORKBUFFER);
    // Without memory for the list the move sees no triangles.
    mpTriangles = list.Get();
    if (mpTriangles != nullptr)
        FillPrimCache(length + kfGatherRadii * radius, environment, environmentCount, converted, convertedCount);
    output.triangleCount = muiTriangleCount;

    Cursor cursor;
    StartCursor(cursor, projected * (1.0f / length));
    if (!ChooseFirstPrim(cursor)) {
        BXVector3 direction = move;
        direction.Normalize();
        output.position = startPosition;
        output.normal = startNormal;
        output.direction = direction;
        output.fraction = 0.0f;
        output.material = nullptr;
        return SPHEREMOVEONCOL_NO_SUPPORT;
    }

    // The step limit ends a move whose steps gain little or no distance; the fraction then tells
    // how far it came.
    for (unsigned int step = 0; step < kMaxSteps && cursor.travelled < length; ++step) {
        const bool going = cursor.rolling ? Interpolate(cursor, length) : MoveOnPrim(cursor, length);
        if (!going)
            break;
        ClearSlidingIfLeft(cursor);
    }
    WriteOutput(cursor, length, output);
    // Tested before sliding, so a sphere that slid and then stopped reports blocked.
    if (cursor.direction.SquaredLength() == 0.0f)
        return SPHEREMOVEONCOL_BLOCKED;
    return cursor.sliding ? SPHEREMOVEONCOL_SLIDING : SPHEREMOVEONCOL_DONE;
}

// Leaves cursor.triangle null, by which SwitchPrim recognises the first support. The contact point
// sits one radius below the centre along the normal: centre (0, 2, 0), normal (0, 1, 0) and radius
// 0.5 give (0, 1.5, 0).
void SphereMoveOnCol::StartCursor(Cursor& cursor, const BXVector3& direction) const
{
    cursor = Cursor();
    cursor.position = startPosition;
    cursor.direction = direction;
    cursor.contactNormal = startNormal;
    cursor.supportNormal = startNormal;
    cursor.contactPoint = startPosition - startNormal * radius;
    cursor.entryDirection = direction;
    cursor.lastDirection = direction;
    cursor.rollingDirection = direction;
}

// Without kOptionKeepStart the best-scoring triangle near the start is taken and SwitchPrim places
// the sphere on it. With the option the centre stays put, so the search for a next triangle is
// used and the move may begin by rolling.
bool SphereMoveOnCol::ChooseFirstPrim(Cursor& cursor)
{
    if ((options & kOptionKeepStart) == 0)
        return FindFirstPrim(cursor);
    PSEnvColTriangle* next = FindNextPrim(cursor);
    return next != nullptr && SwitchPrim(cursor, next, cursor.position, false);
}

void SphereMoveOnCol::ClearSlidingIfLeft(Cursor& cursor)
{
    if (!cursor.sliding)
        return;
    // Sliding ends when the direction turns away from the obstacle or when the centre has moved
    // off it by more than 0.01 since the slide began.
    if (cursor.slidingNormal * cursor.direction > kfSlideLeaveSpeed ||
        cursor.slidingNormal * (cursor.position - cursor.slidingStart) > kfSlideLeaveDistance)
        cursor.sliding = false;
}

void SphereMoveOnCol::WriteOutput(const Cursor& cursor, float length, SphereMoveOnColOutputData& output) const
{
    const BXVector3 normal = cursor.contactNormal;
    BXVector3 direction = (options & kOptionSlideOnEdges) ? cursor.direction : cursor.lastDirection;
    // The reported direction should lie in the contact plane. Its part along the normal is
    // removed, and if hardly anything remains an arbitrary perpendicular takes its place. A zero
    // direction does not enter this branch and is reported as zero.
    if (std::fabs(direction * normal) > kfOutputAlongNormal) {
        if (cursor.rolling)
            direction = cursor.rollingDirection;
        direction = direction - normal * (direction * normal);
        if (direction.SquaredLength() < kfOutputDegenerateSq)
            direction = PerpendicularOnSmallestAxis(normal);
        else
            direction.Normalize();
    }
    output.position = cursor.position;
    output.normal = normal;
    output.direction = direction;
    output.fraction = cursor.travelled / length;
    output.material = cursor.triangle != nullptr ? cursor.triangle->attrib : nullptr;
}

void SphereMoveOnCol::FillPrimCache(float range, PSEnvColTriangle* const* environment, uint32_t environmentCount,
                                    PSEnvColTriangle* converted, uint32_t convertedCount)
{
    muiTriangleCount = 0;
    for (uint32_t i = 0; i < environmentCount; ++i)
        mpTriangles[muiTriangleCount++] = environment[i];
    for (uint32_t i = 0; i < convertedCount; ++i)
        mpTriangles[muiTriangleCount++] = &converted[i];
    PSEnvColTriangle* const* cached = smObjPrimCache.GetTriangles();
    const BXVector3& p = startPosition;
    for (uint32_t i = 0; i < smObjPrimCache.GetTriangleCount(); ++i) {
        const PSEnvColTriangleData& t = cached[i]->data;
        // The plane distance is the cheaper test and comes first. A centre over the inside of the
        // triangle has no edge to measure against, so for it this test alone decides.
        if (std::fabs(PlaneDistance(t, p)) > range)
            continue;
        int edge = -1;
        for (unsigned int k = 0; k < kEdgeCount && edge < 0; ++k) {
            if (EdgeDistance(t, k, p) >= 0.0f)
                edge = static_cast<int>(k);
        }
        if (edge >= 0 && (ClosestOnEdge(t, edge, p) - p).SquaredLength() > range * range)
            continue;
        mpTriangles[muiTriangleCount++] = cached[i];
    }
    // Runs after the three sources are merged, so that triangles from each of them are oriented
    // for this move.
    Adjust2SidedNormals();
}

// Turns two-sided triangles to the side this move needs. A dot product of 0.5 is 60 degrees, so
// the wall rules apply to normals between 60 and 120 degrees from the start normal. Flips are
// written through the list pointers into the triangles themselves, not into copies.
void SphereMoveOnCol::Adjust2SidedNormals()
{
    const BXVector3& up = startNormal;
    const BXVector3& p = startPosition;
    const float moveSq = move.SquaredLength();
    // A point one radius behind the start, against the move: from the origin with move (2, 0, 0)
    // and radius 0.5 it is (-0.5, 0, 0). For a tiny move, dividing by its length is avoided.
    const BXVector3 behind = moveSq <= kfMoveSquaredEpsilon ? p + move : p - move * (radius / std::sqrt(moveSq));
    for (uint32_t i = 0; i < muiTriangleCount; ++i) {
        PSEnvColTriangleData& t = mpTriangles[i]->data;
        if ((t.flags & PSEnvColTriangleData::kFlagTwoSided) == 0)
            continue;
        const float c = Normal(t) * up;
        if (c > kfTwoSidedKeep)
            continue;
        if (c < -kfTwoSidedKeep) {
            Flip(t);
            continue;
        }
        // A wall: face the point behind the start, judged by where the wall
        // stands against the start's height.
        bool anyAbove = false, anyBelow = false;
        float nearest = 0.0f;
        for (unsigned int k = 0; k < kEdgeCount; ++k) {
            // Height along the start normal, relative to the sphere's centre; a vertex at exactly
            // 0 counts as below. The height closest to 0 is kept with its sign.
            const float height = up * (Vertex(t, k) - p);
            (height <= 0.0f ? anyBelow : anyAbove) = true;
            if (k == 0 || std::fabs(height) < std::fabs(nearest))
                nearest = height;
        }
        const float q = PlaneDistance(t, behind);
        bool flip;
        if (anyAbove != anyBelow || std::fabs(nearest) <= kfTwoSidedWallHeightRadii * radius) {
            // A wall wholly above faces the point behind, and one wholly below faces away from it.
            // With heights -3, -3 and -1, m is -1, so a q of 0.4 causes a flip. A wall crossing
            // the centre's height with a vertex nearby uses the opposite sign: a nearest height of
            // 0.3 gives m = -0.3 and it faces away.
            const float m = anyAbove != anyBelow ? nearest : -nearest;
            flip = m >= 0.0f ? q < 0.0f : q > 0.0f;
        } else {
            flip = q < 0.0f;
        }
        if (flip)
            Flip(t);
    }
}

bool SphereMoveOnCol::FindFirstPrim(Cursor& cursor)
{
    // With radius 0.5 the range is 1.1. It also serves as the first best distance, so the first
    // triangle to pass the range tests is accepted.
    const float range = (radius + kfFirstPrimMargin) * 2.0f;
    PSEnvColTriangle* best = nullptr;
    float bestDistance = range, bestSlope = kfInitialSlope, bestCombined = kfInitialCombined;
    for (uint32_t i = 0; i < muiTriangleCount; ++i) {
        PSEnvColTriangle* triangle = mpTriangles[i];
        if (!IsCandidate(triangle))
            continue;
        const PSEnvColTriangleData& t = triangle->data;
        const float planeDistance = PlaneDistance(t, cursor.position);
        if (std::fabs(planeDistance) > range)
            continue;
        float edgeDistance;
        const int edge = FarthestOutsideEdge(t, cursor.position, edgeDistance);
        float distance = std::fabs(planeDistance);
        float slope = 0.0f;
        if (edge >= 0) {
            if (edgeDistance > range)
                continue;
            distance = Length(ClosestOnEdge(t, edge, cursor.position) - cursor.position);
            if (distance > range)
                continue;
            // How directly the move heads out past the edge the centre already lies beyond; moving
            // back towards the triangle costs nothing.
            slope = std::max(cursor.direction * EdgeNormal(t, edge), 0.0f);
        }
        int points = Prefer(distance, bestDistance, kfScoreTolerance, kScoreDistance);
        if (best == nullptr)
            points += kScoreFirst + kScoreFirstSlope;
        points += Prefer(slope, bestSlope, kfScoreTolerance, kScoreSlope);
        // An equal sum still earns the points, so on a complete tie the later triangle in the list
        // wins.
        points += distance + 2.0f * slope > bestCombined ? -kScoreCombined : kScoreCombined;
        if (points <= 0)
            continue;
        best = triangle;
        bestDistance = distance;
        bestSlope = slope;
        bestCombined = distance + 2.0f * slope;
    }
    return best != nullptr && SwitchPrim(cursor, best, cursor.position, false);
}

// Scores triangles by where the sphere would go on them, not by distance alone. The order of
// importance is distance, room left before an edge, being in front of the plane, and not heading
// outward.
PSEnvColTriangle* SphereMoveOnCol::FindNextPrim(const Cursor& cursor) const
{
    const float range = kfNextPrimRangeRadii * radius;
    const BXVector3& p = cursor.position;
    PSEnvColTriangle* best = nullptr;
    // Beyond 1.5 radii plus the tolerance, the distance penalty outweighs the other points, so a
    // first pick has to be closer than the range suggests. For radius 0.5 that is about 0.75,
    // although triangles up to 1.0 are scored.
    float bestDistance = kfNextPrimBestRadii * radius, bestExit = kfInitialExit;
    float bestSide = kfInitialSide, bestOutward = kfInitialOutward, bestDistanceLessExit = kfInitialDistanceLessExit;
    for (uint32_t i = 0; i < muiTriangleCount; ++i) {
        PSEnvColTriangle* triangle = mpTriangles[i];
        if (triangle == cursor.triangle || !IsCandidate(triangle))
            continue;
        const PSEnvColTriangleData& t = triangle->data;
        const float m = PlaneDistance(t, p);
        BXVector3 next;
        if (std::fabs(m) > range || !GetNextDirection(next, cursor, triangle))
            continue;
        const float side = m < 0.0f ? -1.0f : 1.0f;
        float outward = 1.0f;
        float exit = 1.0f;
        for (unsigned int k = 0; k < kEdgeCount; ++k) {
            const float speed = next * EdgeNormal(t, k);
            // Distance that can be travelled before crossing this edge: 0.2 inside it at speed 0.5
            // gives 0.4. The result is negative when the centre is already outside. Edges hardly
            // approached are skipped, which also avoids dividing by almost zero.
            if (speed > kfEdgeSpeed)
                exit = std::min(exit, -EdgeDistance(t, k, p) / speed);
        }
        float edgeDistance;
        const int edge = FarthestOutsideEdge(t, p, edgeDistance);
        float distance = std::fabs(m);
        if (edge < 0) {
            // Such a triangle would be left again at once, so it is no use as the next support.
            // The test does not apply while there is no current triangle.
            if (cursor.triangle != nullptr && exit < kfNextPrimTolerance)
                continue;
        } else {
            if (edgeDistance > range)
                continue;
            if (next * EdgeNormal(t, edge) > kfOutwardSpeed)
                outward = -1.0f;
            distance = Length(ClosestOnEdge(t, edge, p) - p);
            if (distance > range)
                continue;
        }
        // The cap makes 0.4 and 2.0 count alike as 0.005, so only a very short way to an edge
        // affects the score.
        const float cappedExit = std::min(exit, kfExitCap);
        int points = Prefer(distance, bestDistance, kfNextPrimTolerance, kScoreDistance);
        if (best == nullptr)
            points += kScoreFirst;
        // Subtracted because Prefer rewards small values and here more room is better.
        points -= Prefer(cappedExit, bestExit, kfNextPrimTolerance, kScoreSlope);
        points += side < bestSide ? -kScoreSide : (side > bestSide ? kScoreSide : 0);
        points += outward < bestOutward ? -kScoreOutward : (outward > bestOutward ? kScoreOutward : 0);
        points += distance - cappedExit > bestDistanceLessExit ? -kScoreExitCombined : kScoreExitCombined;
        if (points <= 0)
            continue;
        best = triangle;
        bestDistance = distance;
        bestExit = cappedExit;
        bestSide = side;
        bestOutward = outward;
        bestDistanceLessExit = distance - cappedExit;
    }
    return best;
}

// Makes the triangle the support and decides whether the sphere must first roll onto it. On
// failure the cursor is unchanged.
bool SphereMoveOnCol::SwitchPrim(Cursor& cursor, PSEnvColTriangle* triangle, const BXVector3& point, bool)
{
    const PSEnvColTriangleData& t = triangle->data;
    BXVector3 contact = ProjectOnPlane(t, point);
    const int edge = FirstOutsideEdge(t, contact, 0.0f);
    const bool outside = edge >= 0;
    if (outside)
        contact = ClosestOnEdge(t, edge, contact);
    BXVector3 next;
    // Must run before the cursor is written, because it reads the old direction and support
    // normal.
    if (!GetNextDirection(next, cursor, triangle))
        return false;

    const bool hadTriangle = cursor.triangle != nullptr;
    const BXVector3 oldPosition = cursor.position;
    cursor.direction = next;
    cursor.lastDirection = next;
    cursor.previousTriangle = cursor.triangle;
    cursor.triangle = triangle;
    cursor.contactPoint = contact;
    cursor.supportNormal = Normal(t);
    cursor.rolling = false;
    if (!hadTriangle && (options & kOptionKeepStart) == 0) {
        // The first support pulls the centre to exactly one radius from the contact; later
        // switches leave it where it is.
        cursor.position = contact + cursor.supportNormal * radius;
    } else {
        // If the contact is not directly below the centre, the sphere touches an edge or corner
        // and has to turn about it. Rolling is dropped again when the contact is inside the
        // triangle or the normals agree to within about 0.8 degrees.
        cursor.rolling = Length(contact - ProjectOnPlane(t, oldPosition)) > kfRollStart;
        const BXVector3 v = oldPosition - contact;
        if (cursor.rolling && v.SquaredLength() > 0.0f) {
            cursor.contactNormal = v * (1.0f / Length(v));
            if (!outside || cursor.contactNormal * cursor.supportNormal > kfRollDone)
                cursor.rolling = false;
        }
    }
    if (!cursor.rolling) {
        cursor.contactNormal = cursor.supportNormal;
        cursor.entryDirection = cursor.direction;
    }
    return true;
}

// Bends the direction from the current support plane onto the triangle's plane and keeps its
// length. Returns false for nearly opposed normals, where the sphere would have to fold back on
// itself.
bool SphereMoveOnCol::GetNextDirection(BXVector3& out, const Cursor& cursor, const PSEnvColTriangle* triangle) const
{
    const BXVector3& c = cursor.supportNormal;
    const BXVector3 nt = Normal(triangle->data);
    const BXVector3& d = cursor.direction;
    const float g = c * nt;
    const float m = d * nt;
    if (g < -kfParallel)
        return false;
    const float speed = Length(d);
    if (g >= kfParallel) {
        out = d - nt * m;
        const float remainder = Length(out);
        // If the direction ran along the normal nothing is left to scale, so the z axis stands in.
        out = remainder <= kfLengthEpsilon ? BXVector3(0.0f, 0.0f, speed) : out * (speed / remainder);
        return true;
    }
    // The axis runs along the line where the two planes meet, and across lies in the new plane at
    // right angles to it. The part of the direction along the axis is kept, and the rest is laid
    // along -across.
    const BXVector3 axis = SafeUnit(c ^ nt);
    BXVector3 across = SafeUnit(axis ^ nt);
    bool turn;
    // The sign of across decides which way the sphere goes on the new plane. Gentle bends continue
    // forward and sharp ones turn back. Near a right angle, m decides: from a floor with normal
    // (0, 1, 0) moving along (1, 0, 0), a wall facing (-1, 0, 0) gives (0, 1, 0), up the wall,
    // while a side facing (1, 0, 0) gives (0, -1, 0), down over the edge.
    if (g < -kfSideTurn)
        turn = across * d < 0.0f;
    else if (g > kfSideTurn)
        turn = across * d > 0.0f;
    else
        turn = m < 0.0f ? across * c > 0.0f : across * c < 0.0f;
    if (turn)
        across = -across;
    const BXVector3 along = axis * (d * axis);
    out = along - across * Length(d - along);
    return true;
}

// Gives the point on the first edge that the given point lies outside of, or its projection on the
// plane when it is inside.
void SphereMoveOnCol::FindSupport(BXVector3& out, const BXVector3& point, const PSEnvColTriangle* triangle)
{
    const PSEnvColTriangleData& t = triangle->data;
    const int edge = FirstOutsideEdge(t, point, 0.0f);
    out = edge >= 0 ? ClosestOnEdge(t, edge, point) : ProjectOnPlane(t, point);
}
