/*
 * Tests a convex hull against one environment triangle by separating axes and writes the contacts
 * of the axis with the largest separation. The triangle is first brought into hull space. The two
 * sides of its plane, the hull's faces, the triangle's edges and finally its flagged inner
 * vertices are then tried in that order, sharing one work record. A stage reports separated, which
 * ends the test with no contacts, open, which leaves the best separation alone, or decided, which
 * raises it. The face and inner-edge stages must run before the vertex stage because they flag the
 * vertices it looks at. Plane contacts are built last, once no other axis has won.
 */
#include "Engine/Physic/TestConvexHullStaticColWithEnv.h"

#include <cmath>
#include <initializer_list>

#include "Engine/Physic/CMConvexHullDef.h"
#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSShape.h"

using namespace PSEnvColTestUtils;

namespace {

// Initial best separation: any axis beats it.
constexpr float kNoSeparation = -1000000.0f;
// Fraction of the hull's half-extent length under which two features count
// as one (a vertex touching a face, points merging).
constexpr float kFeatureSpan = 0.1f;
// Below this squared length a cross product gives no axis.
constexpr float kNoCrossAxisSq = 0.00000001f;
// A triangle-plane contact set is cut down to this many points.
constexpr unsigned kMaxPlaneCandidates = 4;
// At most this many vertices on one hull face.
constexpr unsigned kMaxFaceVertices = 64;

const BUVector3& StartVertex(const CMConvexHullDef& def, unsigned edge)
{
    return def.vertices[def.edges[edge].startVertex];
}

// A face's edges form a loop in which an edge stores just its start, so its end is the start of
// the next edge. The face passed must therefore be the one whose range holds the edge.
const BUVector3& EndVertex(const CMConvexHullDef& def, const CMConvexHullFace& face, unsigned edge)
{
    return def.vertices[def.edges[def.NextEdge(face, static_cast<uint16_t>(edge))].startVertex];
}

BUVector3 ToWorldPoint(const TestHullData& data, const BUVector3& local)
{
    BUVector3 out;
    data.worldTransform.TransformPoint(out, local);
    return out;
}

// A hull-space normal in world space (through the inverse transpose).
BUVector3 ToWorldNormal(const TestHullData& data, const BUVector3& local)
{
    // The rows of the inverse matrix give the inverse transpose product without forming it.
    // Scaling in the matrix changes the length, hence the rescale; a zero result returns the local
    // vector unchanged instead of dividing by zero.
    const BUMatrix& m = data.worldToHull;
    BUVector3 n(m.GetRow(0).Dot(local), m.GetRow(1).Dot(local), m.GetRow(2).Dot(local));
    const float length = n.Length();
    return length > 0.0f ? n * (1.0f / length) : local;
}

// The hull's size measure, which kFeatureSpan turns into a length. Half extents of (1, 2, 2) give
// 3, so features closer than 0.3 count as one.
float HalfExtentLength(const CMConvexHullDef& def)
{
    return def.boxHalfExtents.Length();
}

// Index of the component with the largest magnitude. Ties go to the lower index because the
// comparisons are strict: (0, 1, 1) gives 1, and a zero vector gives 0.
unsigned DominantAxis(const BUVector3& d)
{
    const float ax = std::fabs(d.x);
    const float ay = std::fabs(d.y);
    const float az = std::fabs(d.z);
    if (az > ax && az > ay)
        return 2;
    return ay > ax ? 1 : 0;
}

// The separation a new axis has to reach. The first axis of a stage must beat the earlier stages
// by the slack, so near ties stay with the earlier feature; once the stage has an axis of its own,
// its later ones compare with the bare best value.
float Threshold(const TestHullWork& work, bool found)
{
    return found ? work.bestSep : work.bestSep + kFeatureSlack;
}

// The contact on the triangle at local point p with a local normal.
void WriteLocal(const TestHullData& data, PSColTestContactInfo& contact, float depth, const BUVector3& worldNormal,
                const BUVector3& localPosition)
{
    Write(contact, depth, worldNormal, ToWorldPoint(data, localPosition));
}

} // namespace

// Climbs from face to face towards the normal that agrees best with the direction, and stops where
// no neighbour agrees better. The direction needs no unit length, since its dot products are just
// compared with each other. The definition must have at least one face.
unsigned HullGetNormalClosestFace(const CMConvexHullDef& def, const BUVector3& direction)
{
    const unsigned axis = DominantAxis(direction);
    unsigned face = def.StartFace(axis, Comp(direction, axis) > 0.0f);
    // A move needs a strictly larger dot product, so equal neighbours cannot pass the walk back
    // and forth; the face count bounds it as well.
    for (unsigned step = 0; step < def.faceCount; ++step) {
        const CMConvexHullFace& f = def.faces[face];
        unsigned best = face;
        float bestDot = f.plane.mNormal.Dot(direction);
        for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
            const unsigned neighbour = def.edges[e].neighbourFace;
            const float dot = def.faces[neighbour].plane.mNormal.Dot(direction);
            if (dot > bestDot) {
                bestDot = dot;
                best = neighbour;
            }
        }
        if (best == face)
            break;
        face = best;
    }
    return face;
}

// Runs the stages in order and keeps in side whether the triangle's plane is still the deciding
// axis. While side is non-zero, bestFace and bestSep are those of the plane stage, which the final
// contact step depends on. The contact array may hold leftovers from a beaten stage, so the
// returned count alone says what is valid.
unsigned TestConvexHullStaticColWithEnv(const TestHullData& data, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const CMConvexHullDef& def = *data.hullDef;
    // A definition without faces has no topology to walk: it meets no triangle.
    if (def.faceCount == 0)
        return 0;
    TestHullWork work;
    for (unsigned i = 0; i < 3; ++i) {
        data.worldToHull.TransformPoint(work.localVertices[i], t.vertices[i]);
        work.innerVertexFace[i] = 0;
    }
    // The rows of the hull's world matrix carry the world normal into hull space, the reverse of
    // ToWorldNormal. The plane is then rebuilt through the first local vertex, so its offset
    // matches the renormalised normal.
    BUVector3 n(data.worldTransform.GetRow(0).Dot(t.plane.mNormal), data.worldTransform.GetRow(1).Dot(t.plane.mNormal),
                data.worldTransform.GetRow(2).Dot(t.plane.mNormal));
    n.SetLength(1.0f);
    work.localPlane = BUPlane(n, -n.Dot(work.localVertices[0]));
    work.bestSep = kNoSeparation;
    work.contactCount = 0;
    work.bestFace = 0;
    work.innerFace = 0;

    // side: which of the triangle's planes decides so far (0: neither).
    float side = 0.0f;
    unsigned result = TestConvexHullStaticColWithEnvPlane(data, work, work.localPlane, contacts);
    if (result == kHullFeatureSeparated)
        return 0;
    if (result == kHullFeatureDecided)
        side = 1.0f;
    // The same plane seen from behind. A hull reaching from -0.7 to 0.3 along the normal scores
    // -0.7 in front and -0.3 behind, so the back decides: it is the shorter way out.
    const BUPlane back(-work.localPlane.mNormal, -work.localPlane.mD);
    result = TestConvexHullStaticColWithEnvPlane(data, work, back, contacts);
    if (result == kHullFeatureSeparated)
        return 0;
    // When the back of a one-sided triangle wins, side goes to 0 and no contacts exist, yet
    // bestSep stays raised. Weaker axes later on therefore cannot bring back a contact.
    if (result == kHullFeatureDecided)
        side = IsTwoSided(t) ? -1.0f : 0.0f;

    result = TestConvexHullStaticColWithEnvFace(data, work, contacts);
    if (result == kHullFeatureSeparated)
        return 0;
    // The face stage has already written its contacts, so the plane must not overwrite them at the
    // end.
    if (result == kHullFeatureDecided) {
        side = 0.0f;
        // Nothing pushes the hull behind a one-sided triangle.
        if (!IsTwoSided(t) && t.plane.mNormal.Dot(contacts[0].normal) < 0.0f)
            work.contactCount = 0;
    }
    for (unsigned i = 0; i < 3; ++i) {
        result = IsInnerEdge(t, i) ? TestConvexHullStaticColWithEnvTriEdgeInterior(data, work, i, contacts)
                                   : TestConvexHullStaticColWithEnvTriEdge(data, work, i, contacts);
        if (result == kHullFeatureSeparated)
            return 0;
        // An edge that decides ends the test here with the contacts it wrote, which may be none
        // for a one-sided triangle.
        if (result == kHullFeatureDecided)
            return work.contactCount;
    }
    for (unsigned k = 0; k < 3; ++k) {
        // The vertex stage is for inner vertices that the face or inner-edge stage found nearest
        // but left undecided.
        if (work.innerVertexFace[k] == 0 || !IsInnerVertex(t, k))
            continue;
        result = TestConvexHullStaticColWithEnvPointInterior(data, work, k, contacts);
        if (result == kHullFeatureSeparated)
            return 0;
        if (result == kHullFeatureDecided)
            side = 0.0f;
    }
    // Zero means that the contacts, if there are some, were written by the deciding stage itself.
    if (side == 0.0f)
        return work.contactCount;
    return TestConvexHullStaticColWithEnvComputeTriPlaneContacts(data, work, side, contacts);
}

// Takes the hull face that most opposes the plane's normal and uses the lowest of its vertices as
// the separation. No contacts are written, because a later stage may still win; the face is
// remembered so that they can be built afterwards.
unsigned TestConvexHullStaticColWithEnvPlane(const TestHullData& data, TestHullWork& work, const BUPlane& plane,
                                             PSColTestContactInfo*)
{
    const CMConvexHullDef& def = *data.hullDef;
    const unsigned face = HullGetNormalClosestFace(def, -plane.mNormal);
    const CMConvexHullFace& f = def.faces[face];
    float s = PlaneDistance(plane, StartVertex(def, f.firstEdge));
    for (unsigned e = f.firstEdge + 1u; e < f.firstEdge + f.edgeCount; ++e)
        s = std::fmin(s, PlaneDistance(plane, StartVertex(def, e)));
    // A separation equal to the margin still counts as touching, here as in the other stages.
    if (s > data.margin)
        return kHullFeatureSeparated;
    if (s < work.bestSep)
        return kHullFeatureOpen;
    work.bestSep = s;
    work.bestFace = face;
    return kHullFeatureDecided;
}

namespace {

// The triangle's separation from a hull face: its nearest vertex's distance.
float TriangleSeparation(const CMConvexHullFace& face, const BUVector3* v, unsigned* nearest)
{
    // The strict comparison below keeps the lower index when two vertices are equally near.
    unsigned best = 0;
    float s = PlaneDistance(face.plane, v[0]);
    for (unsigned i = 1; i < 3; ++i) {
        const float d = PlaneDistance(face.plane, v[i]);
        if (d < s) {
            s = d;
            best = i;
        }
    }
    if (nearest != nullptr)
        *nearest = best;
    return s;
}

// The start face: from the axis along which the triangle's box lies
// farthest outside the hull's box, on the triangle's side.
unsigned FaceTestStart(const CMConvexHullDef& def, const BUVector3* v)
{
    BUVector3 min = v[0];
    BUVector3 max = v[0];
    for (unsigned i = 1; i < 3; ++i) {
        min.Min(v[i]);
        max.Max(v[i]);
    }
    const BUVector3 centre = (min + max) * 0.5f;
    const BUVector3 half = (max - min) * 0.5f;
    float sep[3];
    for (unsigned i = 0; i < 3; ++i) {
        // The gap between the two boxes on this axis, negative when they overlap. Centres 3 apart
        // with half sizes 0.5 and 1 leave a gap of 1.5.
        sep[i] = std::fabs(Comp(centre, i) - Comp(def.boxCenter, i)) - Comp(half, i) - Comp(def.boxHalfExtents, i);
    }
    unsigned axis = sep[1] > sep[0] ? 1 : 0;
    if (sep[2] > sep[axis])
        axis = 2;
    return def.StartFace(axis, Comp(centre, axis) - Comp(def.boxCenter, axis) > 0.0f);
}

// Walks to neighbouring faces while the triangle's separation grows: false
// when a separation beyond the margin is met.
bool WalkToSeparatingFace(const CMConvexHullDef& def, const BUVector3* v, float margin, unsigned& face, float& sep)
{
    // The start face is tested on its own first, since the loop below looks at neighbours only.
    sep = TriangleSeparation(def.faces[face], v, nullptr);
    if (sep > margin)
        return false;
    for (unsigned step = 0; step < def.faceCount; ++step) {
        const CMConvexHullFace& f = def.faces[face];
        unsigned best = face;
        float bestSep = sep;
        for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
            const unsigned neighbour = def.edges[e].neighbourFace;
            const float s = TriangleSeparation(def.faces[neighbour], v, nullptr);
            // One face with the whole triangle beyond the margin is proof enough, so the walk ends
            // even if another neighbour would score higher. The face and separation passed back
            // are then not those of the separating face.
            if (s > margin)
                return false;
            if (s > bestSep) {
                bestSep = s;
                best = neighbour;
            }
        }
        // No neighbour separates better, so face and sep describe the same face when true is
        // returned this way.
        if (best == face)
            break;
        face = best;
        sep = bestSep;
    }
    return true;
}

BUVector3 ClosestOnSegment(const BUVector3& p, const BUVector3& a, const BUVector3& b)
{
    // The projection works in place, hence the copy, and takes the segment as a start and a span,
    // not as two end points.
    BUVector3 out = p;
    out.ProjectClamped(a, b - a);
    return out;
}

// One contact between a triangle point and a hull point (local), along
// the world direction from the first to the second.
void WritePair(const TestHullData& data, PSColTestContactInfo& contact, const BUVector3& onTriangle,
               const BUVector3& onHull, const BUVector3& fallbackNormal)
{
    const BUVector3 a = ToWorldPoint(data, onTriangle);
    const BUVector3 b = ToWorldPoint(data, onHull);
    const BUVector3 d = b - a;
    // An unsigned distance, so a contact written here has a depth of zero or more. Coinciding
    // points give no direction and take the fallback normal.
    const float length = d.Length();
    Write(contact, length, length > 0.0f ? d * (1.0f / length) : fallbackNormal, a);
}

// A vertex touching a face: against the face, or against the hull edge it
// lies beyond.
unsigned VertexOnFace(const TestHullData& data, TestHullWork& work, unsigned face, float sep, const BUVector3& v,
                      const BUVector3& worldV, PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const CMConvexHullFace& f = def.faces[face];
    // Contact normals point from the triangle towards the hull, which is against the face's
    // outward normal.
    const BUVector3 inward = ToWorldNormal(data, -f.plane.mNormal);
    unsigned beyond = f.edgeCount;
    for (unsigned i = 0; i < f.edgeCount && beyond == f.edgeCount; ++i) {
        // The scan begins at the loop's last edge: with four edges the order is 3, 0, 1, 2. It
        // stops at the first side that has the vertex beyond it, and edgeCount stands for none.
        const unsigned e = f.firstEdge + (i + f.edgeCount - 1) % f.edgeCount;
        if (PlaneDistance(def.edges[e].sidePlane, v) > 0.0f)
            beyond = e;
    }
    if (beyond == f.edgeCount) {
        Write(contacts[0], sep, inward, worldV);
    } else {
        const BUVector3 onEdge = ClosestOnSegment(v, StartVertex(def, beyond), EndVertex(def, f, beyond));
        PSColTestContactInfo pair;
        WritePair(data, pair, v, onEdge, inward);
        // The distance to the edge can exceed the distance to the face's plane, so the margin is
        // checked again. A vertex 0.3 in front and 0.4 past a perpendicular side is 0.5 from the
        // edge, which separates at a margin of 0.45.
        if (pair.depth > data.margin)
            return kHullFeatureSeparated;
        // The pair is built in a local record so that this exit leaves the earlier stage's
        // contacts untouched.
        if (pair.depth < work.bestSep)
            return kHullFeatureOpen;
        contacts[0] = pair;
    }
    work.bestSep = contacts[0].depth;
    work.bestFace = face;
    work.contactCount = 1;
    return kHullFeatureDecided;
}

// A triangle edge beyond a side of the face: the closest points of that
// side's hull edge and the triangle edge.
unsigned EdgeBeyondSide(const TestHullData& data, TestHullWork& work, const CMConvexHullFace& f, unsigned side,
                        const BUVector3& a, const BUVector3& b, float span, PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const BUVector3& hs = StartVertex(def, side);
    const BUVector3& he = EndVertex(def, f, side);
    const BUVector3 inward = ToWorldNormal(data, -f.plane.mNormal);
    PSColTestContactInfo pairs[2];
    BUVector3 onTriangle[2];
    BUVector3 onHull[2];
    const BUVector3 ends[2] = {a, b};
    for (unsigned i = 0; i < 2; ++i) {
        // A triangle end is projected onto the hull edge and the result back onto the triangle
        // edge, so both points lie on their segments even where the edges overlap just in part.
        onHull[i] = ClosestOnSegment(ends[i], hs, he);
        onTriangle[i] = ClosestOnSegment(onHull[i], a, b);
        WritePair(data, pairs[i], onTriangle[i], onHull[i], inward);
    }
    const float nearest = std::fmin(pairs[0].depth, pairs[1].depth);
    if (nearest > data.margin)
        return kHullFeatureSeparated;
    // Both exits come before the first write to work or contacts, so a beaten or separated edge
    // changes nothing.
    if (nearest < work.bestSep)
        return kHullFeatureOpen;
    work.bestSep = nearest;
    // The index comes from the address, so f must refer to an element of the definition's own face
    // array and not to a copy.
    work.bestFace = static_cast<uint32_t>(&f - def.faces);
    if ((onTriangle[1] - onTriangle[0]).LengthSq() < span) {
        // Pairs of nearly equal depth are replaced by their midpoint, which favours neither end;
        // otherwise the nearer pair is kept.
        if (std::fabs(pairs[0].depth - pairs[1].depth) <= kFeatureSlack)
            WritePair(data, contacts[0], (onTriangle[0] + onTriangle[1]) * 0.5f, (onHull[0] + onHull[1]) * 0.5f,
                      inward);
        else
            contacts[0] = pairs[0].depth <= pairs[1].depth ? pairs[0] : pairs[1];
        work.contactCount = 1;
        return kHullFeatureDecided;
    }
    // The farther pair is dropped when it lies past the margin or more than a span behind the
    // nearer one. With nearest 0.1, span 0.3 and margin 0.25 the limit is 0.25. The nearer pair
    // always passes, so at least one contact remains.
    const float limit = std::fmin(data.margin, nearest + span);
    work.contactCount = 0;
    for (unsigned i = 0; i < 2; ++i) {
        if (pairs[i].depth <= limit)
            contacts[work.contactCount++] = pairs[i];
    }
    return kHullFeatureDecided;
}

// A triangle edge lying along the face: its part within the face's sides.
unsigned EdgeOnFace(const TestHullData& data, TestHullWork& work, unsigned face, float sep, const BUVector3& a,
                    const BUVector3& b, PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const CMConvexHullFace& f = def.faces[face];
    const float span = kFeatureSpan * HalfExtentLength(def);
    // The edge is clipped against the face's sides as a parameter range from a (0) to b (1), which
    // shrinks side by side.
    float lo = 0.0f;
    float hi = 1.0f;
    for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
        const float da = PlaneDistance(def.edges[e].sidePlane, a);
        const float db = PlaneDistance(def.edges[e].sidePlane, b);
        if (da > 0.0f && db > 0.0f)
            return EdgeBeyondSide(data, work, f, e, a, b, span, contacts);
        // The end that lies beyond the side is cut back to the crossing. Distances of 0.2 at a and
        // -0.6 at b move lo to 0.2 / 0.8 = 0.25. The two have opposite signs or one is zero, so
        // the divisor is not zero.
        if (da > 0.0f)
            lo = std::fmax(lo, da / (da - db));
        else if (db > 0.0f)
            hi = std::fmin(hi, da / (da - db));
        // The edge can miss the face without lying wholly beyond one side, by passing a corner.
        // The range is then empty and the side that emptied it is used.
        if (lo > hi)
            return EdgeBeyondSide(data, work, f, e, a, b, span, contacts);
    }
    const BUVector3 pa = a + (b - a) * lo;
    const BUVector3 pb = a + (b - a) * hi;
    const BUVector3 inward = ToWorldNormal(data, -f.plane.mNormal);
    // The stage's separation is that of the nearest triangle vertex, even if clipping removed that
    // vertex; the contacts below carry the depths of the clipped points.
    work.bestSep = sep;
    work.bestFace = face;
    if ((pb - pa).Length() < span) {
        // A short piece becomes one contact: its middle when it lies level with the face,
        // otherwise pa, the end on the side of the nearer vertex, since the caller passes that
        // vertex first.
        const bool flat = std::fabs((pb - pa).Dot(f.plane.mNormal)) < kFeatureSlack;
        const BUVector3 at = flat ? (pa + pb) * 0.5f : pa;
        WriteLocal(data, contacts[0], PlaneDistance(f.plane, at), inward, at);
        work.contactCount = 1;
        return kHullFeatureDecided;
    }
    WriteLocal(data, contacts[0], PlaneDistance(f.plane, pa), inward, pa);
    WriteLocal(data, contacts[1], PlaneDistance(f.plane, pb), inward, pb);
    work.contactCount = 2;
    return kHullFeatureDecided;
}

} // namespace

// Finds the hull face that separates the triangle best, then treats the contact as a vertex or an
// edge of the triangle, depending on how many vertices lie about equally near. Inner vertices and
// inner edges are not decided here but left to the stages made for them.
unsigned TestConvexHullStaticColWithEnvFace(const TestHullData& data, TestHullWork& work,
                                            PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const PSEnvColTriangleData& t = *data.triangle;
    const BUVector3* v = work.localVertices;
    unsigned face = FaceTestStart(def, v);
    float sep = 0.0f;
    if (!WalkToSeparatingFace(def, v, data.margin, face, sep))
        return kHullFeatureSeparated;
    // The face has to beat the triangle's plane by more than the slack, so a triangle lying flat
    // against a face keeps the plane's contacts.
    if (work.bestSep + kFeatureSlack > sep)
        return kHullFeatureOpen;

    // The triangle's vertices by distance from the face.
    const CMConvexHullFace& f = def.faces[face];
    // An exchange sort of the indices by distance, nearest first.
    unsigned order[3] = {0, 1, 2};
    for (unsigned i = 0; i < 3; ++i) {
        for (unsigned j = i + 1; j < 3; ++j) {
            if (PlaneDistance(f.plane, v[order[j]]) < PlaneDistance(f.plane, v[order[i]])) {
                const unsigned swap = order[i];
                order[i] = order[j];
                order[j] = swap;
            }
        }
    }
    const unsigned nearest = order[0];
    const float span = kFeatureSpan * HalfExtentLength(def);
    if (PlaneDistance(f.plane, v[order[1]]) - PlaneDistance(f.plane, v[nearest]) > span) {
        // Flagging the vertex makes the main test run the inner-vertex stage for it. bestSep stays
        // as it was, so this face does not hold back the axes tried in between.
        if (IsInnerVertex(t, nearest)) {
            work.innerVertexFace[nearest] = 1;
            work.innerFace = face;
            return kHullFeatureOpen;
        }
        return VertexOnFace(data, work, face, sep, v[nearest], t.vertices[nearest], contacts);
    }
    const unsigned next = order[1];
    // Edge i runs from vertex i to vertex i + 1, wrapping round. Vertices 2 and 0 in either order
    // therefore name edge 2.
    const unsigned edge = (nearest + 1) % 3 == next ? nearest : next;
    if (IsInnerEdge(t, edge))
        return kHullFeatureOpen;
    return EdgeOnFace(data, work, face, sep, v[nearest], v[next], contacts);
}

namespace {

// One triangle edge in hull coordinates, rebuilt from the work record where needed. The edge
// vector e is not normalised, so parameters along it run from 0 to 1.
struct LocalEdge {
    BUVector3 a;
    BUVector3 e;     // b - a
    BUVector3 third; // the triangle's other vertex
    BUVector3 out;   // unit, in the triangle's plane, away from the third vertex
};

LocalEdge EdgeOf(const TestHullWork& work, unsigned i)
{
    LocalEdge edge;
    edge.a = work.localVertices[i];
    edge.e = work.localVertices[(i + 1) % 3] - edge.a;
    edge.third = work.localVertices[(i + 2) % 3];
    // The sign of this cross product depends on the triangle's winding, so the third vertex
    // settles it below. An edge without length leaves a zero vector.
    edge.out = edge.e ^ work.localPlane.mNormal;
    const float length = edge.out.Length();
    edge.out = length > 0.0f ? edge.out * (1.0f / length) : edge.out;
    if (edge.out.Dot(edge.third - edge.a) > 0.0f)
        edge.out = -edge.out;
    return edge;
}

// The edge's separation from a face: its nearer end's distance.
float EdgeSeparation(const CMConvexHullFace& face, const LocalEdge& edge)
{
    // Middle distance minus half the edge's reach along the normal equals the smaller end
    // distance: ends at 0.2 and 0.6 give 0.4 - 0.2 = 0.2.
    const BUVector3 middle = edge.a + edge.e * 0.5f;
    return PlaneDistance(face.plane, middle) - std::fabs(face.plane.mNormal.Dot(edge.e * 0.5f));
}

// The parameter on the triangle edge where the line of a hull edge passes
// closest, clamped to the edge.
float ClosestParameter(const LocalEdge& edge, const BUVector3& hs, const BUVector3& hd)
{
    const BUVector3 r = edge.a - hs;
    const float a = edge.e.LengthSq();
    const float b = edge.e.Dot(hd);
    const float c = hd.LengthSq();
    const float denominator = a * c - b * b;
    // Parallel lines have no single closest point, so the middle of the triangle edge is used.
    if (denominator <= 0.0f)
        return 0.5f;
    return Clamp((b * hd.Dot(r) - c * edge.e.Dot(r)) / denominator, 0.0f, 1.0f);
}

// The deciding cross-product axis so far.
struct EdgeAxis {
    // While this is false the other members carry no result. The separation itself is kept in the
    // work record.
    bool found;
    BUVector3 axis;
    unsigned edge;
    // The face whose loop holds the edge, needed to look up the edge's end point.
    unsigned face;
};

// The axes from the edges of one hull face: false when one separates.
bool BestEdgeAxis(const TestHullData& data, TestHullWork& work, const LocalEdge& edge, unsigned face, EdgeAxis& best)
{
    const CMConvexHullDef& def = *data.hullDef;
    const CMConvexHullFace& f = def.faces[face];
    for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
        const BUVector3& hs = StartVertex(def, e);
        const BUVector3 hd = EndVertex(def, f, e) - hs;
        BUVector3 axis = hd ^ edge.e;
        const float lengthSq = axis.LengthSq();
        // Nearly parallel edges have no usable cross product, and normalising one would blow up
        // rounding errors.
        if (lengthSq < kNoCrossAxisSq)
            continue;
        axis *= 1.0f / std::sqrt(lengthSq);
        if (axis.Dot(f.plane.mNormal) > 0.0f)
            axis = -axis;
        // The axis is dropped if the third vertex reaches farther towards the hull than the edge
        // does, or if the axis leans out over the hull edge's side. In those cases these two edges
        // are not the features facing each other.
        if (axis.Dot(edge.third - edge.a) > 0.0f || axis.Dot(def.edges[e].sidePlane.mNormal) > 0.0f)
            continue;
        // The axis is perpendicular to both edges, so one point from each is enough to measure the
        // gap.
        const float s = (hs - edge.a).Dot(axis);
        if (s > data.margin)
            return false;
        if (s < Threshold(work, best.found))
            continue;
        work.bestSep = s;
        best = EdgeAxis{true, axis, e, face};
    }
    return true;
}

} // namespace

// Handles an edge that is not an inner one. It walks to the face that separates the edge best,
// then tries the cross products around that face. Separation of the edge alone proves nothing
// about the triangle, so the third vertex is checked wherever the edge clears the margin.
unsigned TestConvexHullStaticColWithEnvTriEdge(const TestHullData& data, TestHullWork& work, unsigned i,
                                               PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const PSEnvColTriangleData& t = *data.triangle;
    const LocalEdge edge = EdgeOf(work, i);
    // A hull lying outside the edge touches it with a face that looks back at the triangle, so the
    // walk starts from the direction opposite to out.
    unsigned face = HullGetNormalClosestFace(def, -edge.out);
    float sep = EdgeSeparation(def.faces[face], edge);
    for (unsigned step = 0; step < def.faceCount; ++step) {
        if (sep > data.margin)
            return PlaneDistance(def.faces[face].plane, edge.third) > data.margin ? kHullFeatureSeparated
                                                                                  : kHullFeatureOpen;
        const CMConvexHullFace& f = def.faces[face];
        unsigned best = face;
        for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
            const unsigned neighbour = def.edges[e].neighbourFace;
            const float s = EdgeSeparation(def.faces[neighbour], edge);
            if (s > sep) {
                // Raising sep during the scan makes the later neighbours compete with the best one
                // so far, so the walk takes the steepest step.
                sep = s;
                best = neighbour;
            }
        }
        if (best == face)
            break;
        face = best;
    }
    if (sep > data.margin)
        return PlaneDistance(def.faces[face].plane, edge.third) > data.margin ? kHullFeatureSeparated
                                                                              : kHullFeatureOpen;
    const CMConvexHullFace& f = def.faces[face];
    // The third vertex is nearer to the face than the edge is, so this edge is not the part of the
    // triangle that meets the hull here.
    if (PlaneDistance(f.plane, edge.third) < sep)
        return kHullFeatureOpen;

    // The cross products of the hull edges around the best face with the
    // triangle edge, from the triangle towards the hull and within the hull
    // edge's normals.
    EdgeAxis best{false, BUVector3(0.0f, 0.0f, 0.0f), 0, 0};
    if (!BestEdgeAxis(data, work, edge, face, best))
        return kHullFeatureSeparated;
    // The neighbours are searched too, because the deciding hull edge need not border the best
    // face.
    for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
        if (!BestEdgeAxis(data, work, edge, def.edges[e].neighbourFace, best))
            return kHullFeatureSeparated;
    }
    if (!best.found)
        return kHullFeatureOpen;
    // Cleared first: an axis pushing behind a one-sided triangle still decides, but leaves no
    // contact.
    work.contactCount = 0;
    if (IsTwoSided(t) || best.axis.Dot(work.localPlane.mNormal) >= 0.0f) {
        const BUVector3& hs = StartVertex(def, best.edge);
        const float q = ClosestParameter(edge, hs, EndVertex(def, def.faces[best.face], best.edge) - hs);
        const BUVector3& w0 = t.vertices[i];
        const BUVector3& w1 = t.vertices[(i + 1) % 3];
        // The parameter found in hull space is applied to the world vertices directly, since an
        // affine transform keeps ratios along a line.
        Write(contacts[0], work.bestSep, ToWorldNormal(data, best.axis), w0 + (w1 - w0) * q);
        work.contactCount = 1;
    }
    return kHullFeatureDecided;
}

bool TestConvexHullStaticColWithEnvTriEdgeInteriorGetMaxIntersections(const CMConvexHullDef& def, const BUPlane& plane,
                                                                      const BUVector3& direction,
                                                                      HullPlaneEdgeIntersectionOut& out)
{
    // Every face the plane cuts, keeping the one whose cut reaches farthest
    // against the direction.
    bool found = false;
    float lowest = 0.0f;
    for (unsigned face = 0; face < def.faceCount; ++face) {
        const CMConvexHullFace& f = def.faces[face];
        BUVector3 points[2];
        unsigned count = 0;
        // A plane crosses the outline of a convex face at two points at most, so the scan stops at
        // the second.
        for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount && count < 2; ++e) {
            const BUVector3& a = StartVertex(def, e);
            const BUVector3& b = EndVertex(def, f, e);
            const float da = PlaneDistance(plane, a);
            const float db = PlaneDistance(plane, b);
            // A vertex exactly on the plane counts as not beyond it. This keeps the crossing count
            // consistent between adjoining edges and guarantees that da and db differ in the
            // division below.
            if ((da > 0.0f) == (db > 0.0f))
                continue;
            points[count++] = a + (b - a) * (da / (da - db));
        }
        if (count < 2)
            continue;
        const float reach = std::fmin(points[0].Dot(direction), points[1].Dot(direction));
        // Equal reaches keep the earlier face. When no face is cut, out is left unwritten.
        if (found && reach >= lowest)
            continue;
        found = true;
        lowest = reach;
        out.points[0] = points[0];
        out.points[1] = points[1];
        out.face = face;
    }
    return found;
}

namespace {

void FlagVertexBeyond(TestHullWork& work, unsigned edge, float q, unsigned face)
{
    // Callers pass a parameter outside 0 to 1: below 0 is past the edge's start vertex, otherwise
    // past its end vertex.
    work.innerVertexFace[q < 0.0f ? edge : (edge + 1) % 3] = 1;
    work.innerFace = face;
}

// The contacts of one pass over an inner edge: the crossing points of the
// edge plane with the hull's face, as far as they lie over the edge.
unsigned InteriorPassPoints(const TestHullData& data, TestHullWork& work, unsigned i, float sigma,
                            const HullPlaneEdgeIntersectionOut& cut, float deep, float other, unsigned deeper,
                            BUVector3* points, float* depths)
{
    const LocalEdge edge = EdgeOf(work, i);
    const float ee = edge.e.LengthSq();
    const float span = kFeatureSpan * HalfExtentLength(*data.hullDef);
    // Position along the edge, 0 at its start and 1 at its end, thanks to dividing by the squared
    // length.
    const float q0 = (cut.points[0] - edge.a).Dot(edge.e) / ee;
    const float q1 = (cut.points[1] - edge.a).Dot(edge.e) / ee;
    const BUVector3 dir = cut.points[1] - cut.points[0];
    // The point of the cut at edge parameter q.
    auto atParameter = [&](float q) { return q1 == q0 ? cut.points[0] : cut.points[0] + dir * ((q - q0) / (q1 - q0)); };
    // The cut slopes, so its deeper end is the contact. If that end lies past the edge, the nearby
    // vertex is flagged for its own stage and no point is returned.
    if (other >= deep + kFeatureSlack) {
        const float q = deeper == 0 ? q0 : q1;
        if (q < 0.0f || q > 1.0f) {
            FlagVertexBeyond(work, i, q, cut.face);
            return 0;
        }
        points[0] = cut.points[deeper];
        depths[0] = deep;
        // The shallower end adds a second point only when it is inside the margin and within a
        // span of the deeper one. It is moved back over the edge first, so its depth is measured
        // anew.
        if (!(other < data.margin && other < deep + span))
            return 1;
        const float qOther = deeper == 0 ? q1 : q0;
        const BUVector3 second = atParameter(Clamp(qOther, 0.0f, 1.0f));
        if ((second - points[0]).Length() <= span)
            return 1;
        points[1] = second;
        depths[1] = sigma * PlaneDistance(work.localPlane, second);
        return 2;
    }
    // The cut is level, so the part over the edge counts. Parameters 1.2 and 1.5 both clamp to 1
    // and leave nothing; -0.5 and 0.4 leave 0 to 0.4.
    const float lo = Clamp(std::fmin(q0, q1), 0.0f, 1.0f);
    const float hi = Clamp(std::fmax(q0, q1), 0.0f, 1.0f);
    if (lo == hi)
        return 0;
    const BUVector3 a = atParameter(lo);
    const BUVector3 b = atParameter(hi);
    depths[0] = deep;
    depths[1] = deep;
    if ((b - a).Length() >= span) {
        points[0] = a;
        points[1] = b;
        return 2;
    }
    points[0] = (a + b) * 0.5f;
    return 1;
}

} // namespace

// Tests an inner edge with the triangle's own normal and its reverse instead of cross products, so
// that the seam between neighbouring triangles does not tilt the contact normal. The hull is
// sliced by the plane that stands on the edge, and the slice's lowest part on either side gives
// the depth.
unsigned TestConvexHullStaticColWithEnvTriEdgeInterior(const TestHullData& data, TestHullWork& work, unsigned i,
                                                       PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const PSEnvColTriangleData& t = *data.triangle;
    const LocalEdge edge = EdgeOf(work, i);
    const BUPlane edgePlane(edge.out, -edge.out.Dot(edge.a));
    const BUVector3& n = work.localPlane.mNormal;
    HullPlaneEdgeIntersectionOut cuts[2];
    // A slicing plane that misses the hull gives no points to measure, so the stage stays open.
    if (!TestConvexHullStaticColWithEnvTriEdgeInteriorGetMaxIntersections(def, edgePlane, n, cuts[0]) ||
        !TestConvexHullStaticColWithEnvTriEdgeInteriorGetMaxIntersections(def, edgePlane, -n, cuts[1]))
        return kHullFeatureOpen;
    bool decided = false;
    for (unsigned pass = 0; pass < 2; ++pass) {
        const float sigma = pass == 0 ? 1.0f : -1.0f;
        const HullPlaneEdgeIntersectionOut& cut = cuts[pass];
        if (def.faces[cut.face].plane.mNormal.Dot(edge.out) > 0.0f)
            continue;
        // Sigma turns the signed distance so that it means the same on both passes: positive for a
        // gap, negative for penetration.
        const float d0 = sigma * PlaneDistance(work.localPlane, cut.points[0]);
        const float d1 = sigma * PlaneDistance(work.localPlane, cut.points[1]);
        const unsigned deeper = d1 < d0 ? 1 : 0;
        const float deep = std::fmin(d0, d1);
        const float other = std::fmax(d0, d1);
        if (deep <= Threshold(work, decided))
            continue;
        if (deep > data.margin)
            return kHullFeatureSeparated;
        BUVector3 points[2];
        float depths[2];
        const unsigned count = InteriorPassPoints(data, work, i, sigma, cut, deep, other, deeper, points, depths);
        // This exit comes before the updates below, so a pass without points over the edge leaves
        // the best separation alone; it may still have flagged a vertex.
        if (count == 0)
            continue;
        decided = true;
        work.bestSep = deep;
        work.contactCount = 0;
        // The back of a one-sided triangle takes the decision and drops the contacts of the front
        // pass, without adding its own.
        if (sigma < 0.0f && !IsTwoSided(t))
            continue;
        const BUVector3 normal = t.plane.mNormal * sigma;
        for (unsigned k = 0; k < count; ++k) {
            // The points lie on the hull; stepping back by the depth puts them on the triangle's
            // plane, where contact positions are expected.
            const BUVector3 onPlane = ToWorldPoint(data, points[k]) - normal * depths[k];
            Write(contacts[k], depths[k], normal, onPlane);
        }
        work.contactCount = count;
    }
    return decided ? kHullFeatureDecided : kHullFeatureOpen;
}

// Finds where the ray enters the hull by walking over the faces that oppose it. It hits a face's
// plane, and if the hit lies outside the face, it crosses the side exceeded most and tries that
// neighbour. On failure t and face may already have been overwritten.
bool TestConvexHullStaticColWithEnvPointInteriorTestRay(const CMConvexHullDef& def, const BUVector3& point,
                                                        const BUVector3& ray, float& t, unsigned& face)
{
    const unsigned axis = DominantAxis(ray);
    face = def.StartFace(axis, !(Comp(ray, axis) > 0.0f));
    for (unsigned step = 0; step < def.faceCount; ++step) {
        const CMConvexHullFace& f = def.faces[face];
        const float along = f.plane.mNormal.Dot(ray);
        const float distance = PlaneDistance(f.plane, point);
        // The ray must run against the face and its end must reach the plane, otherwise there is
        // no entry within its length. This also rules out dividing by zero.
        if (along >= 0.0f || distance + along > 0.0f)
            return false;
        // A point already behind the plane gives a negative t, which becomes the penetration
        // depth. Distance 0.3 with along -1.5 gives 0.2.
        t = -distance / along;
        const BUVector3 hit = point + ray * t;
        unsigned exit = f.edgeCount;
        float worst = 0.0f;
        for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount; ++e) {
            const float beyond = PlaneDistance(def.edges[e].sidePlane, hit);
            if (beyond > worst) {
                worst = beyond;
                exit = e;
            }
        }
        if (exit == f.edgeCount)
            return true;
        face = def.edges[exit].neighbourFace;
    }
    return false;
}

unsigned TestConvexHullStaticColWithEnvPointInterior(const TestHullData& data, TestHullWork& work, unsigned k,
                                                     PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const PSEnvColTriangleData& t = *data.triangle;
    const BUVector3& v = work.localVertices[k];
    // Longer than the margin, so that a gap slightly beyond it is still hit and can be reported as
    // separation.
    const float reach = data.margin + 1.0f;
    unsigned result = kHullFeatureOpen;
    for (const float sigma : {1.0f, -1.0f}) {
        const BUVector3 ray = work.localPlane.mNormal * (sigma * reach);
        float along = 0.0f;
        unsigned face = 0;
        if (!TestConvexHullStaticColWithEnvPointInteriorTestRay(def, v, ray, along, face))
            continue;
        // The ray parameter times the ray's length. With a margin of 0.5 the reach is 1.5, and a
        // hit at 0.2 is 0.3 away.
        const float distance = along * reach;
        const BUVector3& fn = def.faces[face].plane.mNormal;
        // The vertex must be the triangle's lowest point along the hit face's normal; otherwise
        // another part of the triangle goes deeper towards that face.
        const bool lowest = fn.Dot(v) <= fn.Dot(work.localVertices[(k + 1) % 3]) &&
                            fn.Dot(v) <= fn.Dot(work.localVertices[(k + 2) % 3]);
        if (!lowest || distance <= work.bestSep)
            continue;
        if (distance > data.margin)
            return kHullFeatureSeparated;
        work.bestSep = distance;
        result = kHullFeatureDecided;
        // The reverse pass can replace the front's result, so its contact is discarded before the
        // one-sided check.
        work.contactCount = 0;
        if (sigma < 0.0f && !IsTwoSided(t))
            continue;
        Write(contacts[0], distance, t.plane.mNormal * sigma, t.vertices[k]);
        work.contactCount = 1;
    }
    return result;
}

namespace {

// A triangle-plane contact candidate: a vertex of the best face.
struct Candidate {
    // In hull space, as is the distance, which is signed for the deciding side: negative means
    // penetrating.
    BUVector3 point;
    float distance;
};

// Keeps at most four candidates: the deepest, then the one lying farthest
// out of each triangle edge plane.
unsigned ReduceCandidates(const TestHullWork& work, Candidate* c, unsigned count)
{
    if (count <= kMaxPlaneCandidates)
        return count;
    Candidate kept[kMaxPlaneCandidates];
    // Indexed by candidate, so count must not exceed kMaxFaceVertices; the caller's gathering loop
    // keeps to that.
    bool used[kMaxFaceVertices] = {};
    unsigned deepest = 0;
    for (unsigned i = 1; i < count; ++i) {
        if (c[i].distance < c[deepest].distance)
            deepest = i;
    }
    kept[0] = c[deepest];
    used[deepest] = true;
    unsigned written = 1;
    for (unsigned j = 0; j < 3; ++j) {
        const LocalEdge edge = EdgeOf(work, j);
        unsigned best = count;
        for (unsigned i = 0; i < count; ++i) {
            // Best equal to count means nothing chosen yet, so the first unused candidate is taken
            // even if it lies inside the edge.
            if (!used[i] &&
                (best == count || (c[i].point - edge.a).Dot(edge.out) > (c[best].point - edge.a).Dot(edge.out)))
                best = i;
        }
        if (best == count)
            break;
        kept[written++] = c[best];
        used[best] = true;
    }
    // Copied back only now, since the choices above still read the full list.
    for (unsigned i = 0; i < written; ++i)
        c[i] = kept[i];
    return written;
}

} // namespace

// Builds the contacts when the triangle's plane decided. The vertices of the remembered hull face
// that lie near the plane are gathered and thinned out. Those over the triangle are projected onto
// it, and the others are moved to the edge they lie beyond. It needs bestFace and bestSep as the
// plane stage left them.
unsigned TestConvexHullStaticColWithEnvComputeTriPlaneContacts(const TestHullData& data, TestHullWork& work, float side,
                                                               PSColTestContactInfo* contacts)
{
    const CMConvexHullDef& def = *data.hullDef;
    const PSEnvColTriangleData& t = *data.triangle;
    const CMConvexHullFace& f = def.faces[work.bestFace];
    const BUVector3 n = work.localPlane.mNormal * side;
    // Vertices up to a span above the deepest one count, but none beyond the margin. With bestSep
    // -0.1, span 0.3 and margin 0.05 the limit is min(0.05, 0.2) = 0.05.
    const float limit = std::fmin(data.margin, work.bestSep + kFeatureSpan * HalfExtentLength(def));
    Candidate candidates[kMaxFaceVertices];
    unsigned count = 0;
    for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount && count < kMaxFaceVertices; ++e) {
        const BUVector3& p = StartVertex(def, e);
        const float distance = side * PlaneDistance(work.localPlane, p);
        if (distance <= limit)
            candidates[count++] = Candidate{p, distance};
    }
    count = ReduceCandidates(work, candidates, count);

    const BUVector3 worldNormal = t.plane.mNormal * side;
    bool vertexUsed[3] = {false, false, false};
    unsigned written = 0;
    for (unsigned i = 0; i < count && written < PSShape::kMaxEnvContacts; ++i) {
        const Candidate& c = candidates[i];
        unsigned outside = 3;
        float farthest = 0.0f;
        for (unsigned j = 0; j < 3; ++j) {
            const LocalEdge edge = EdgeOf(work, j);
            const float beyond = (c.point - edge.a).Dot(edge.out);
            // Starting from zero, a point exactly on an edge still counts as inside. Beyond two
            // edges, the one exceeded more is used.
            if (beyond > farthest) {
                farthest = beyond;
                outside = j;
            }
        }
        if (outside == 3) {
            WriteLocal(data, contacts[written++], c.distance, worldNormal, c.point - n * c.distance);
            continue;
        }
        // Moved onto the edge it lies beyond, then up to the face along the normal.
        const LocalEdge edge = EdgeOf(work, outside);
        const float q = Clamp((c.point - edge.a).Dot(edge.e) / edge.e.LengthSq(), 0.0f, 1.0f);
        // Clamping to an end lands on a corner, and several candidates can share one, so a corner
        // is used once. For edge 2 a parameter of 1.3 clamps to 1 and names vertex 0.
        if (q == 0.0f || q == 1.0f) {
            const unsigned vertex = q == 0.0f ? outside : (outside + 1) % 3;
            if (vertexUsed[vertex])
                continue;
            vertexUsed[vertex] = true;
        }
        const BUVector3 onEdge = edge.a + edge.e * q;
        const float towards = f.plane.mNormal.Dot(n);
        // The face stands parallel to the normal, so a line along that normal has no single
        // crossing with it.
        if (towards == 0.0f)
            continue;
        // The distance from the edge point along the normal to the face's plane. A point 0.2 in
        // front of a face with towards -0.5 needs 0.4.
        const float distance = -PlaneDistance(f.plane, onEdge) / towards;
        const BUVector3 onFace = onEdge + n * distance;
        bool within = distance <= limit;
        // The face's plane extends past the face, so the point reached must also lie within its
        // sides, give or take the slack.
        for (unsigned e = f.firstEdge; e < f.firstEdge + f.edgeCount && within; ++e)
            within = PlaneDistance(def.edges[e].sidePlane, onFace) <= kFeatureSlack;
        if (within)
            WriteLocal(data, contacts[written++], distance, worldNormal, onEdge);
    }
    work.contactCount = written;
    return written;
}
