/*
 * Tests a capsule, given by a centre, a half axis and a radius, against one triangle and writes up
 * to two contacts. The face test runs first and marks the edges worth trying; the edge tests then
 * mark vertices, which come last. All of them share the work record and contacts[0].depth, which
 * holds the largest separation accepted so far even while no contact is counted. A feature result
 * can leave the search open, keep a contact but go on, end it with that contact, or report
 * separation, which drops everything.
 */
#include "Engine/Physic/TestSweptSphereStaticColWithEnv.h"

#include <cmath>
#include <initializer_list>

#include "Engine/Physic/PSEnvColTestUtils.h"

using namespace PSEnvColTestUtils;

namespace {

constexpr uint32_t kAllEdges = 7;
// Each pass is a push direction: front is along the work normal, back is against it. They are
// single bits so that both can be stored for one vertex.
constexpr uint32_t kFrontPass = 1;
constexpr uint32_t kBackPass = 2;
// Below this the axis counts as lying in a plane or across a direction.
constexpr float kAxisTolerance = 0.0001f;
// Below this squared length two directions count as parallel.
constexpr float kParallelSq = 0.00000001f;
// The first estimate lies this far below the lower end's separation, so
// that any feature reaching it replaces it.
constexpr float kEstimateSlack = 0.0001f;
// A line parallel to the capsule's axis meets it over this parameter range.
constexpr float kUnboundedParameter = 1e10f;
// The starting bounds of the axis range inside the edge planes.
constexpr float kRangeUnbounded = 10000.0f;

// v0 and v1 are vertex numbers, but v1 also serves as the number of the next edge, because edge i
// starts at vertex i.
struct Edge {
    BUVector3 k0;
    BUVector3 e; // k1 - k0
    unsigned v0;
    unsigned v1;
};

Edge EdgeOf(const PSEnvColTriangleData& t, unsigned i)
{
    const unsigned next = (i + 1) % 3;
    return Edge{t.vertices[i], t.vertices[next] - t.vertices[i], i, next};
}

void MarkVertex(TestSweptSphereWork& work, unsigned vertex, uint32_t passes)
{
    // Each vertex owns two bits, one for each pass: both passes for vertex 1 give 3 << 2 = 12.
    // RunVertices unpacks them with the same shift, so the two must change together.
    work.vertexMask |= passes << (2 * vertex);
}

float SafeRoot(float v)
{
    // Negative input counts as zero, so a half chord is never NaN and the depth comparisons that
    // follow stay meaningful.
    return v > 0.0f ? std::sqrt(v) : 0.0f;
}

BUVector3 Unit(const BUVector3& v, const BUVector3& fallback)
{
    const float length = v.Length();
    // The fallback serves coinciding points, for which the difference has no direction to use as a
    // contact normal.
    return length > 0.0f ? v * (1.0f / length) : fallback;
}

// One contact at the middle of two points when they lie within the merge
// spacing, else one at each; returns the number written.
unsigned WriteSpan(TestSweptSphereWork& work, float depth, const BUVector3& normal, const BUVector3& a,
                   const BUVector3& b, PSColTestContactInfo* contacts)
{
    if ((b - a).Length() < work.halfRadius) {
        Write(contacts[0], depth, normal, (a + b) * 0.5f);
        return 1;
    }
    Write(contacts[0], depth, normal, a);
    Write(contacts[1], depth, normal, b);
    return 2;
}

// True when the segment pierces the plane at a point inside edge plane
// 'edge'.
bool PierceInsideEdge(const TestSweptSphereData& data, const TestSweptSphereWork& work, unsigned edge)
{
    const float u = work.centreDist;
    const float b = work.axisDist;
    // The ends lie at u - b and u + b from the plane, so the signs differ exactly when |u| < b.
    // This also guarantees that b is not zero in the division below.
    if (!(std::fabs(u) - b < 0.0f))
        return false;
    const BUVector3 pierce = data.centre + work.axis * (-u / b);
    return EdgeDistance(*data.triangle, edge, pierce) < 0.0f;
}

unsigned RunEdge(const TestSweptSphereData& data, unsigned i, TestSweptSphereWork& work, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const float e = work.edgeAxis[i];
    // Inner edges are picked out first because they may push only along the face normal. For the
    // others the order of the checks matters: parallel to the edge itself, then parallel only to
    // the edge plane, then the general case, which divides by e and so must not see a tiny one.
    if (IsInnerEdge(t, i)) {
        if (std::fabs(e) >= kAxisTolerance)
            return TestSweptSphereEdgeInteriorCollision(data, i, work, contacts);
        return TestSweptSphereEdgeInteriorCollisionParallel(data, i, work, contacts);
    }
    // An axis at right angles to both the edge plane's normal and the triangle's normal can only
    // run along the edge, so two small components are enough to show it.
    if (e * e + work.axisDist * work.axisDist < kParallelSq)
        return TestSweptSphereEdgeCollisionParallel(data, i, work, contacts);
    if (e * e <= kParallelSq) {
        if (work.centreDist > 0.0f)
            return TestSweptSphereEdgeCollisionPlaneParallel(data, i, work, contacts);
        return kSweptFeatureOpen;
    }
    return TestSweptSphereEdgeCollision(data, i, work, contacts);
}

// The vertex phase: false when the capsule is separated.
bool RunVertices(const TestSweptSphereData& data, TestSweptSphereWork& work, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const float r = data.radius;
    const float h = data.margin;
    const BUVector3& c = data.centre;
    for (unsigned j = 0; j < 3; ++j) {
        const uint32_t bits = (work.vertexMask >> (2 * j)) & 3u;
        if (bits == 0)
            continue;
        const BUVector3& v = t.vertices[j];
        if (IsInnerVertex(t, j)) {
            float entry = 0.0f;
            float exit = 0.0f;
            const BUVector3& n = work.planeNormal;
            // The vertex is moved along the normal and entry and exit are the distances at which
            // it enters and leaves the capsule. They are separations as they stand: entry -0.3 and
            // exit 1.2 give -0.3 for the front push and -1.2 for the back push, so the front one
            // is kept.
            if (TestVectorAgainstSweptSphere(c - work.axis, work.axis * 2.0f, v, n, r, entry, exit) == 0)
                return false;
            if ((bits & kFrontPass) != 0 && entry > contacts[0].depth) {
                if (entry > h)
                    return false;
                Write(contacts[0], entry, n, v);
                work.contactCount = 1;
            }
            if ((bits & kBackPass) != 0 && -exit > contacts[0].depth) {
                if (-exit > h)
                    return false;
                Write(contacts[0], -exit, -n, v);
                work.contactCount = 1;
            }
            continue;
        }
        const float aa = work.axis.LengthSq();
        // Nearest point of the axis to the vertex, held between the two ends. A zero-length axis
        // uses the centre, which makes the capsule a sphere.
        const float s = aa > 0.0f ? Clamp((v - c).Dot(work.axis) / aa, -1.0f, 1.0f) : 0.0f;
        const BUVector3 w = c + work.axis * s - v;
        const float ww = w.LengthSq();
        if (ww > (r + h) * (r + h))
            return false;
        const float length = std::sqrt(ww);
        // Only a larger separation replaces the current contact. Setting the count to 1 also drops
        // a second contact left by an earlier feature, since it belongs to another normal.
        if (length - r > contacts[0].depth) {
            Write(contacts[0], length - r, Unit(w, work.planeNormal), v);
            work.contactCount = 1;
        }
    }
    return true;
}

void SetUp(const TestSweptSphereData& data, TestSweptSphereWork& work, float u)
{
    const PSEnvColTriangleData& t = *data.triangle;
    work.planeNormal = t.plane.mNormal;
    work.planeDist = t.plane.mD;
    // For a two-sided triangle the normal is turned to the centre's side, so centreDist is never
    // negative there. A one-sided triangle keeps its sign, and the feature tests read a negative
    // value as the centre being behind the face.
    if (IsTwoSided(t) && u < 0.0f) {
        work.planeNormal = -work.planeNormal;
        work.planeDist = -work.planeDist;
        u = -u;
    }
    work.sides = IsTwoSided(t) ? kFrontPass | kBackPass : kFrontPass;
    // Turning the axis to rise along the normal makes axisDist non-negative. From here on centre -
    // axis is the lower end and centre + axis the upper one, which the feature tests rely on.
    work.axis = work.planeNormal.Dot(data.halfAxis) < 0.0f ? -data.halfAxis : data.halfAxis;
    work.centreDist = u;
    work.axisDist = work.planeNormal.Dot(work.axis);
    work.halfRadius = data.radius * 0.5f;
    work.vertexMask = 0;
    work.edgeMask = 0;
    work.contactCount = 0;
}

} // namespace

unsigned TestSweptSphereStaticColWithEnv(const TestSweptSphereData& data, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const float r = data.radius;
    const float h = data.margin;
    const float u = PlaneDistance(t.plane, data.centre);
    const float b = t.plane.mNormal.Dot(data.halfAxis);
    if (std::fabs(u) - std::fabs(b) > r + h)
        return 0;
    TestSweptSphereWork work;
    SetUp(data, work, u);
    // This must be set before any feature runs, since they compare against it. Only the depth is
    // filled in; contactCount stays 0 until a feature writes a real contact.
    contacts[0].depth = std::fabs(u) - work.axisDist - r - kEstimateSlack;
    for (unsigned i = 0; i < 3; ++i) {
        const float g = EdgeDistance(t, i, data.centre);
        // Uses the turned axis from SetUp, so edgeDist - edgeAxis is the lower end's distance from
        // the edge plane and edgeDist + edgeAxis the upper end's.
        const float e = t.edgePlanes[i].mNormal.Dot(work.axis);
        if (g - std::fabs(e) > r + h)
            return 0;
        work.edgeDist[i] = g;
        work.edgeAxis[i] = e;
    }

    // A steep axis meets the plane around one point and needs one reference point. A shallow one,
    // rising no more than half a radius from its centre to its end, can rest along the face and
    // may need two contacts.
    unsigned result = work.axisDist > work.halfRadius
                          ? TestSweptSphereStaticColWithEnvPlane(data, work, contacts)
                          : TestSweptSphereStaticColWithEnvPlaneParallel(data, work, contacts);
    // Separation found by one edge is caught at the top of the next round, or after the loop for
    // the last edge. A written contact does not stop the loop, because a later edge may offer a
    // shallower push.
    for (unsigned i = 0; i < 3 && result != kSweptFeatureFinal; ++i) {
        if (result == kSweptFeatureSeparated)
            return 0;
        if ((work.edgeMask & (1u << i)) != 0)
            result = RunEdge(data, i, work, contacts);
    }
    if (result == kSweptFeatureSeparated)
        return 0;
    if (result != kSweptFeatureFinal) {
        if (work.vertexMask == 0)
            return work.contactCount;
        if (!RunVertices(data, work, contacts))
            return 0;
    }
    // A one-sided triangle gives nothing that pushes the capsule behind it.
    if (!IsTwoSided(t) && work.contactCount > 0 && contacts[0].normal.Dot(t.plane.mNormal) <= 0.0f)
        return 0;
    return work.contactCount;
}

unsigned TestSweptSphereStaticColWithEnvPlane(const TestSweptSphereData& data, TestSweptSphereWork& work,
                                              PSColTestContactInfo* contacts)
{
    const float u = work.centreDist;
    const float b = work.axisDist;
    const float r = data.radius;
    float s = 0.0f;
    // The reference point is where the axis pierces the plane: with u = 0.5 and b = 2, s is -0.25
    // and u + b * s is 0. When the whole axis is in front, the lower end is used instead.
    if (std::fabs(u) - b < 0.0f)
        s = -u / b;
    else if (u > 0.0f)
        s = -1.0f;
    else
        return kSweptFeatureSeparated;
    for (unsigned i = 0; i < 3; ++i) {
        if (work.edgeDist[i] + s * work.edgeAxis[i] > 0.0f)
            work.edgeMask |= 1u << i;
    }
    // The reference point is off the face, so no face contact is written and only the edges it
    // lies beyond are tried.
    if (work.edgeMask != 0)
        return kSweptFeatureOpen;
    // The centre is behind the face, so only an estimate is stored, the separation for pushing out
    // backwards past the upper end. Edges must beat it to write a contact, and all three are
    // opened for that.
    if (u < 0.0f) {
        contacts[0].depth = -u - b - r;
        work.edgeMask = kAllEdges;
        return kSweptFeatureOpen;
    }
    // The reference point projected onto the plane, so that the contact lies
    // on the face the edge tests found it over.
    const BUVector3 reference = data.centre + work.axis * s;
    const float referenceDist = u + b * s;
    Write(contacts[0], u - b - r, work.planeNormal, reference - work.planeNormal * referenceDist);
    work.contactCount = 1;
    // With the lower end behind the plane, leaving sideways over an edge may be shorter than the
    // push along the normal, so the face contact stands only until an edge improves on it.
    if (u - b < 0.0f) {
        work.edgeMask = kAllEdges;
        return kSweptFeatureWritten;
    }
    return kSweptFeatureFinal;
}

namespace {

// The part [lo, hi] of the axis, from the lower end (0) to the upper (1),
// inside all three edge planes; false when it is empty.
bool AxisRangeInside(TestSweptSphereWork& work, float& lo, float& hi)
{
    lo = -kRangeUnbounded;
    hi = kRangeUnbounded;
    for (unsigned i = 0; i < 3; ++i) {
        // d0 is the lower end's distance from the edge plane and slope its change over the whole
        // axis. With edgeDist 0.5 and edgeAxis -1.5, d0 is 2 and slope -3, so the axis comes
        // inside at 2/3.
        const float d0 = work.edgeDist[i] - work.edgeAxis[i];
        const float slope = 2.0f * work.edgeAxis[i];
        if (d0 > 0.0f) {
            work.edgeMask |= 1u << i;
            // The lower end is outside and the axis never turns inwards, so no part is over the
            // face. The loop stops here, leaving marked only the edges found up to this one.
            if (slope >= 0.0f)
                return false;
            lo = std::fmax(lo, -d0 / slope);
        } else if (slope > 0.0f) {
            const float crossing = -d0 / slope;
            hi = std::fmin(hi, crossing);
            // The edge matters only when the axis leaves through it before the upper end. The
            // bound itself stays unclamped, because the caller uses it to tell a real end from a
            // cut.
            if (crossing <= 1.0f)
                work.edgeMask |= 1u << i;
        }
    }
    return !(lo > hi || lo > 1.0f || hi < 0.0f);
}

} // namespace

unsigned TestSweptSphereStaticColWithEnvPlaneParallel(const TestSweptSphereData& data, TestSweptSphereWork& work,
                                                      PSColTestContactInfo* contacts)
{
    float lo = 0.0f;
    float hi = 0.0f;
    if (!AxisRangeInside(work, lo, hi))
        return kSweptFeatureOpen;
    const float r = data.radius;
    const float h = data.margin;
    const float u = work.centreDist;
    const float b = work.axisDist;
    // Changes from the 0 to 1 range of the axis to the -1 to 1 range measured from the centre, and
    // cuts off whatever lies beyond the capsule's ends.
    const float sLo = Clamp(2.0f * lo - 1.0f, -1.0f, 1.0f);
    const float sHi = Clamp(2.0f * hi - 1.0f, -1.0f, 1.0f);
    float tLo = u + b * sLo;
    float tHi = u + b * sHi;
    BUVector3 normal = work.planeNormal;
    // The sum is twice the plane distance at the middle of the covered part, so its sign tells
    // which side most of it is on. Turning normal and distances together leaves their products,
    // and so the projected points, unchanged.
    if (tLo + tHi < 0.0f) {
        if (!IsTwoSided(*data.triangle))
            return kSweptFeatureSeparated;
        tLo = -tLo;
        tHi = -tHi;
        normal = -normal;
    }
    const BUVector3 onLo = data.centre + work.axis * sLo - normal * tLo;
    const BUVector3 onHi = data.centre + work.axis * sHi - normal * tHi;

    if (b < kAxisTolerance) {
        // Two contacts closer than half a radius would add little, so one in the middle with the
        // mean distance replaces them.
        if ((onHi - onLo).Length() <= work.halfRadius) {
            const float depth = (tLo + tHi) * 0.5f - r;
            if (depth > h)
                return kSweptFeatureSeparated;
            Write(contacts[0], depth, normal, (onLo + onHi) * 0.5f);
            work.contactCount = 1;
            return kSweptFeatureFinal;
        }
        if (tLo - r > h)
            return kSweptFeatureSeparated;
        Write(contacts[0], tLo - r, normal, onLo);
        work.contactCount = 1;
        if (tHi - r <= h) {
            Write(contacts[1], tHi - r, normal, onHi);
            work.contactCount = 2;
        }
        return kSweptFeatureFinal;
    }

    // The deeper end decides; it must be the capsule's own end, not a cut by
    // an edge plane (the edges handle those).
    const bool upper = tHi <= tLo;
    const float unclamped = upper ? 2.0f * hi - 1.0f : 2.0f * lo - 1.0f;
    // A bound strictly inside the range is a cut by an edge plane: lo = 0.25 gives -0.5 and is
    // left to the edges, while an untouched bound lies far outside and passes.
    if (unclamped > -1.0f && unclamped < 1.0f)
        return kSweptFeatureOpen;
    const float tK = upper ? tHi : tLo;
    const float tOther = upper ? tLo : tHi;
    const BUVector3& onK = upper ? onHi : onLo;
    const BUVector3& onOther = upper ? onLo : onHi;
    if (tK - r > h)
        return kSweptFeatureSeparated;
    // The axis itself has reached or crossed the plane here, so every edge gets a chance to offer
    // a shorter way out, and the result below stays replaceable.
    if (tK <= 0.0f)
        work.edgeMask = kAllEdges;
    Write(contacts[0], tK - r, normal, onK);
    work.contactCount = 1;
    // This spacing also protects the root below: a projected length above zero means the axis is
    // not along the normal, so aa - b * b is positive.
    if ((onOther - onK).Length() > work.halfRadius) {
        // The surface over the other end, reached along the tilted axis.
        const float aa = work.axis.LengthSq();
        // Along the normal the surface of a tilted cylinder is farther from the axis than r. With
        // aa = 25, b = 3 and r = 8 the factor is 1.25, so 10 is subtracted.
        const float depth = tOther - r * std::sqrt(aa / (aa - b * b));
        if (depth < h && depth > contacts[0].depth) {
            Write(contacts[1], depth, normal, onOther);
            work.contactCount = 2;
        }
    }
    return tK > 0.0f ? kSweptFeatureFinal : kSweptFeatureWritten;
}

unsigned TestSweptSphereEdgeCollision(const TestSweptSphereData& data, unsigned i, TestSweptSphereWork& work,
                                      PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const Edge edge = EdgeOf(t, i);
    const BUVector3& en = t.edgePlanes[i].mNormal;
    const float r = data.radius;
    const float h = data.margin;
    BUVector3 dir = work.axis ^ edge.e;
    const float length = dir.Length();
    if (length == 0.0f)
        return kSweptFeatureOpen;
    dir *= 1.0f / length;
    // The common perpendicular is turned out of the triangle, so w is positive when the axis
    // passes outside the edge and negative when it passes over the inside.
    if (dir.Dot(en) < 0.0f)
        dir = -dir;
    const float w = (data.centre - edge.k0).Dot(dir);
    if (w > r + h)
        return kSweptFeatureSeparated;
    const float g = work.edgeDist[i];
    const float e = work.edgeAxis[i];
    // Finds the axis point which, moved back by w along dir, lies in the edge plane. That point is
    // then on the edge line itself, so this is the closest approach of the two lines.
    const float unclamped = -(g - dir.Dot(en) * w) / e;
    const float s = Clamp(unclamped, -1.0f, 1.0f);
    const BUVector3 p = data.centre + work.axis * s;
    const float q = (p - edge.k0).Dot(edge.e) / edge.e.LengthSq();

    // Clamp returns its input unchanged inside the range, so equality means that the closest
    // approach lies on the capsule's own axis and not beyond an end.
    if (s == unclamped) {
        if (q < 0.0f) {
            // Edge (i + 2) % 3 ends at v0. If the axis pierces the plane inside that neighbour,
            // the vertex is not the feature to test and stays unmarked; the v1 case below does the
            // same with the edge that starts there.
            if (!PierceInsideEdge(data, work, (i + 2) % 3))
                MarkVertex(work, edge.v0, work.sides);
            return kSweptFeatureOpen;
        }
        if (q > 1.0f) {
            if (!PierceInsideEdge(data, work, edge.v1))
                MarkVertex(work, edge.v1, work.sides);
            return kSweptFeatureOpen;
        }
        if (contacts[0].depth > w - r)
            return kSweptFeatureOpen;
        Write(contacts[0], w - r, dir, edge.k0 + edge.e * q);
        work.contactCount = 1;
        // An axis outside the edge settles the search. One passing inside it is penetrating, and
        // another edge may still give a shallower contact.
        return w > 0.0f ? kSweptFeatureFinal : kSweptFeatureWritten;
    }

    // The closest approach lies beyond an end of the capsule: that end's sphere.
    if (g + e * s < 0.0f)
        return kSweptFeatureOpen;
    if (q < 0.0f || q > 1.0f) {
        MarkVertex(work, q < 0.0f ? edge.v0 : edge.v1, work.sides);
        return kSweptFeatureOpen;
    }
    const BUVector3 onEdge = edge.k0 + edge.e * q;
    const BUVector3 m = p - onEdge;
    const float mm = m.LengthSq();
    if (mm > (r + h) * (r + h))
        return kSweptFeatureOpen;
    const float distance = std::sqrt(mm);
    if (contacts[0].depth >= distance - r)
        return kSweptFeatureOpen;
    Write(contacts[0], distance - r, Unit(m, dir), onEdge);
    work.contactCount = 1;
    return kSweptFeatureFinal;
}

unsigned TestSweptSphereEdgeCollisionParallel(const TestSweptSphereData& data, unsigned i, TestSweptSphereWork& work,
                                              PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const Edge edge = EdgeOf(t, i);
    const float r = data.radius;
    const float h = data.margin;
    const float g = work.edgeDist[i];
    const float u = work.centreDist;
    // Squared distance between the two parallel lines, from the offsets along the edge normal and
    // the face normal: g = 3 and u = 4 give a distance of 5.
    const float ff = g * g + u * u;
    if (ff > (r + h) * (r + h))
        return kSweptFeatureSeparated;
    const float ee = edge.e.LengthSq();
    const float middle = (data.centre - edge.k0).Dot(edge.e) / ee;
    const float extent = std::fabs(work.axis.Dot(edge.e)) / ee;
    const float q0 = Clamp(middle - extent, 0.0f, 1.0f);
    const float q1 = Clamp(middle + extent, 0.0f, 1.0f);
    // Both bounds clamp to the same end when the capsule lies wholly past the edge: middle 1.5 and
    // extent 0.3 give 1 and 1, which leaves vertex v1 to be tested.
    if (q0 == q1) {
        MarkVertex(work, q0 == 0.0f ? edge.v0 : edge.v1, work.sides);
        return kSweptFeatureOpen;
    }
    if (u < 0.0f)
        return kSweptFeatureSeparated;
    const float f = std::sqrt(ff);
    const BUVector3 normal =
        f > 0.0f ? (t.edgePlanes[i].mNormal * g + work.planeNormal * u) * (1.0f / f) : work.planeNormal;
    work.contactCount = WriteSpan(work, f - r, normal, edge.k0 + edge.e * q0, edge.k0 + edge.e * q1, contacts);
    return kSweptFeatureFinal;
}

unsigned TestSweptSphereEdgeCollisionPlaneParallel(const TestSweptSphereData& data, unsigned i,
                                                   TestSweptSphereWork& work, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const Edge edge = EdgeOf(t, i);
    const float r = data.radius;
    const float h = data.margin;
    const float g = work.edgeDist[i];
    const float u = work.centreDist;
    const float b = work.axisDist;
    const bool pierces = std::fabs(u) - b < 0.0f;
    // The axis keeps the same distance g from the edge plane all along. Inside it and without a
    // piercing point, the edge cannot be the nearest feature.
    if (g < 0.0f && !pierces)
        return kSweptFeatureOpen;
    if (g > r + h)
        return kSweptFeatureSeparated;
    if (g - r < contacts[0].depth)
        return kSweptFeatureOpen;
    // Without a piercing point the lower end is the nearest the plane gets.
    const float s = pierces ? -u / b : -1.0f;
    const float ee = edge.e.LengthSq();
    const float q = (data.centre + work.axis * s - edge.k0).Dot(edge.e);
    if (q < 0.0f || q > ee) {
        MarkVertex(work, q < 0.0f ? edge.v0 : edge.v1, work.sides);
        return kSweptFeatureOpen;
    }
    const BUVector3 position = edge.k0 + edge.e * (q / ee);
    const BUVector3& en = t.edgePlanes[i].mNormal;
    if (!pierces) {
        // The lower end's sphere against the edge: uEnd = 3, g = 4 and r = 4.5 give a distance of
        // 5 and a depth of 0.5.
        const float uEnd = u + b * s;
        const float depth = std::sqrt(uEnd * uEnd + g * g) - r;
        if (depth > h)
            return kSweptFeatureSeparated;
        if (depth < contacts[0].depth)
            return kSweptFeatureOpen;
        Write(contacts[0], depth, Unit(work.planeNormal * uEnd + en * g, en), position);
        work.contactCount = 1;
        return kSweptFeatureFinal;
    }
    // A pierced plane rules out the way along the lower end, so the push is straight out of the
    // edge plane and its separation is g - r.
    work.contactCount = 1;
    Write(contacts[0], g - r, en, position);
    return g > 0.0f ? kSweptFeatureFinal : kSweptFeatureWritten;
}

namespace {

// Contact 0 from an inner edge: only along the face normal, and only from
// the front unless the triangle is two-sided.
void WriteInterior(const TestSweptSphereData& data, TestSweptSphereWork& work, float sigma, float depth,
                   const BUVector3& position, PSColTestContactInfo* contacts)
{
    // The depth is stored even when no contact may be written, so that later features still have
    // to beat it. Clearing the count then discards the contact this feature has overruled.
    contacts[0].depth = depth;
    if (sigma > 0.0f || IsTwoSided(*data.triangle)) {
        Write(contacts[0], depth, work.planeNormal * sigma, position);
        work.contactCount = 1;
    } else {
        work.contactCount = 0;
    }
}

// Marks the vertex an edge parameter lies beyond; true when it lies on the edge.
bool OnEdgeOrMark(TestSweptSphereWork& work, const Edge& edge, float q, uint32_t passes)
{
    if (q < 0.0f) {
        MarkVertex(work, edge.v0, passes);
        return false;
    }
    if (q > 1.0f) {
        MarkVertex(work, edge.v1, passes);
        return false;
    }
    return true;
}

uint32_t InteriorPasses(const TestSweptSphereWork& work, float g, float e)
{
    if (work.axisDist <= kAxisTolerance)
        return kFrontPass | kBackPass;
    uint32_t passes = 0;
    // A pass is worth trying when the end it pushes out is outside the edge plane: the upper end
    // for the back pass, the lower end for the front one. An axis lying along the plane has no
    // such order and gets both.
    if (g + e >= 0.0f)
        passes |= kBackPass;
    if (g - e >= 0.0f)
        passes |= kFrontPass;
    return passes;
}

} // namespace

unsigned TestSweptSphereEdgeInteriorCollision(const TestSweptSphereData& data, unsigned i, TestSweptSphereWork& work,
                                              PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const Edge edge = EdgeOf(t, i);
    const BUVector3& en = t.edgePlanes[i].mNormal;
    const float r = data.radius;
    const float h = data.margin;
    const float g = work.edgeDist[i];
    const float e = work.edgeAxis[i];
    const float u = work.centreDist;
    const float b = work.axisDist;
    // Even the nearer end of the axis is a full radius outside the edge plane, so the capsule
    // cannot reach over the edge.
    if (r <= g - std::fabs(e))
        return kSweptFeatureSeparated;
    if (g + std::fabs(e) <= 0.0f)
        return kSweptFeatureOpen;
    const uint32_t passes = InteriorPasses(work, g, e);
    if (passes == 0)
        return kSweptFeatureOpen;
    // The capsule's surface point lowest against the plane, beside the axis.
    BUVector3 lowest = Unit(work.axis ^ edge.e, BUVector3(0.0f, 0.0f, 0.0f)) * r;
    if (lowest.Dot(work.planeNormal) > 0.0f)
        lowest = -lowest;
    const float ee = edge.e.LengthSq();
    bool replaced = false;
    for (const uint32_t pass : {kFrontPass, kBackPass}) {
        if ((passes & pass) == 0)
            continue;
        const float sigma = pass == kFrontPass ? 1.0f : -1.0f;
        // Follows the surface line at this offset from the axis, on the lower side for the front
        // pass and the upper side for the back pass, to where it crosses the edge plane. The
        // caller has made sure that e is not small.
        const float unclamped = -(g + sigma * en.Dot(lowest)) / e;
        const float s = Clamp(unclamped, -1.0f, 1.0f);
        const BUVector3 onAxis = data.centre + work.axis * s;
        if (s == unclamped) {
            // Separation of that surface point along the push. With the axis 0.6 above the plane
            // and the offset reaching 0.8 down, the front pass gives -0.2 and the back pass -1.4.
            const float depth = work.planeNormal.Dot(lowest) + sigma * (u + b * s);
            if (!(depth > contacts[0].depth))
                continue;
            if (depth > h)
                return kSweptFeatureSeparated;
            const float q = (onAxis + lowest * sigma - edge.k0).Dot(edge.e) / ee;
            if (!OnEdgeOrMark(work, edge, q, passes))
                continue;
            WriteInterior(data, work, sigma, depth, edge.k0 + edge.e * q, contacts);
            replaced = true;
            continue;
        }
        // The surface crossing lies beyond an end: that end's sphere over the edge.
        const float q = (onAxis - edge.k0).Dot(edge.e) / ee;
        if (!OnEdgeOrMark(work, edge, q, passes))
            continue;
        // The end lies this far from the edge plane, so its sphere covers the edge with a half
        // chord of the root of r * r - beyond * beyond, which is taken off the end's height.
        const float beyond = g + e * s;
        const float depth = sigma * (u + b * s) - SafeRoot(r * r - beyond * beyond);
        if (!(depth > contacts[0].depth))
            continue;
        if (depth > h)
            return kSweptFeatureSeparated;
        WriteInterior(data, work, sigma, depth, edge.k0 + edge.e * q, contacts);
        replaced = true;
    }
    return replaced ? kSweptFeatureWritten : kSweptFeatureOpen;
}

namespace {

// The capsule tilted from the plane, parallel to the inner edge's plane and
// not across the edge: a contact at each end of the covered part of the
// edge, from the plane distance of the axis there less the half chord.
unsigned InteriorParallelTilted(const TestSweptSphereData& data, const Edge& edge, TestSweptSphereWork& work, float o,
                                float extent, float chord, uint32_t passes, PSColTestContactInfo* contacts)
{
    const float r = data.radius;
    float q[2];
    float t[2];
    bool clamped[2];
    for (int j = 0; j < 2; ++j) {
        const float end = j == 0 ? -1.0f : 1.0f;
        const float unclamped = o + extent * end;
        q[j] = Clamp(unclamped, 0.0f, 1.0f);
        clamped[j] = q[j] != unclamped;
        // For an end past the edge, finds the axis parameter above the edge's own end. With o =
        // 0.2 and extent 0.5 the lower end falls at -0.3, is moved to 0, and s becomes -0.4. The
        // caller passes on only an extent large enough to divide by.
        const float s = clamped[j] ? (q[j] - o) / extent : end;
        t[j] = work.centreDist + work.axisDist * s;
    }
    if (q[0] == q[1]) {
        MarkVertex(work, q[0] == 0.0f ? edge.v0 : edge.v1, passes);
        return kSweptFeatureOpen;
    }
    BUVector3 normal = work.planeNormal;
    if (t[0] + t[1] < 0.0f) {
        if (!IsTwoSided(*data.triangle))
            return kSweptFeatureSeparated;
        normal = -normal;
        t[0] = -t[0];
        t[1] = -t[1];
    }
    // These marks count only when this function leaves the search open; a final result skips the
    // vertex phase.
    for (int j = 0; j < 2; ++j) {
        if (clamped[j])
            MarkVertex(work, q[j] == 0.0f ? edge.v0 : edge.v1, passes);
    }
    const float depth[2] = {t[0] - chord, t[1] - chord};
    int first = -1;
    for (int j = 0; j < 2; ++j) {
        // Only a real capsule end may lead, the deeper if both qualify. A clamped end sits at a
        // triangle vertex and can only follow as the second contact.
        if (!clamped[j] && (first < 0 || depth[j] < depth[first]))
            first = j;
    }
    if (first < 0 || depth[first] < contacts[0].depth)
        return kSweptFeatureOpen;
    if (depth[first] > data.margin)
        return kSweptFeatureSeparated;
    const int other = 1 - first;
    const BUVector3 at = edge.k0 + edge.e * q[first];
    const BUVector3 otherAt = edge.k0 + edge.e * q[other];
    Write(contacts[0], depth[first], normal, at);
    work.contactCount = 1;
    if (depth[other] <= depth[first] + r * 0.5f && (otherAt - at).Length() >= r * 0.5f) {
        Write(contacts[1], depth[other], normal, otherAt);
        work.contactCount = 2;
    }
    return kSweptFeatureFinal;
}

} // namespace

unsigned TestSweptSphereEdgeInteriorCollisionParallel(const TestSweptSphereData& data, unsigned i,
                                                      TestSweptSphereWork& work, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const Edge edge = EdgeOf(t, i);
    const float r = data.radius;
    const float h = data.margin;
    const float g = work.edgeDist[i];
    const float e = work.edgeAxis[i];
    const float u = work.centreDist;
    if (g - r >= 0.0f)
        return kSweptFeatureSeparated;
    uint32_t passes = work.sides;
    if (work.axisDist > kAxisTolerance) {
        if (g + e < 0.0f)
            passes &= ~kFrontPass;
        if (g - e < 0.0f)
            passes &= ~kBackPass;
    }
    if (passes == 0)
        return kSweptFeatureOpen;
    const float ee = edge.e.LengthSq();
    const float o = (data.centre - edge.k0).Dot(edge.e) / ee;
    const float extent = work.axis.Dot(edge.e) / ee;
    // Half the width of the capsule's cross-section where the edge plane cuts it: r = 5 and g = 3
    // give 4.
    const float chord = SafeRoot(r * r - g * g);

    if (work.axisDist < kAxisTolerance || std::fabs(extent) <= kAxisTolerance) {
        if (u < 0.0f)
            return kSweptFeatureSeparated;
        const float reach = std::fabs(extent);
        if (o + reach < 0.0f || o - reach > 1.0f) {
            MarkVertex(work, o + reach < 0.0f ? edge.v0 : edge.v1, passes);
            return kSweptFeatureOpen;
        }
        // Lying along the plane: the covered part; standing across the edge: its lower end.
        const bool lying = work.axisDist < kAxisTolerance;
        // Standing across the edge, the lower end is axisDist below the centre: u = 5, axisDist =
        // 2 and chord = 4 give -1. Lying down, the height is taken as u throughout.
        const float depth = lying ? u - chord : u - work.axisDist - chord;
        if (depth < contacts[0].depth)
            return kSweptFeatureOpen;
        if (depth > h)
            return kSweptFeatureSeparated;
        if (!lying) {
            Write(contacts[0], depth, work.planeNormal, edge.k0 + edge.e * o);
            work.contactCount = 1;
            return kSweptFeatureFinal;
        }
        const BUVector3 a = edge.k0 + edge.e * Clamp(o - reach, 0.0f, 1.0f);
        const BUVector3 b = edge.k0 + edge.e * Clamp(o + reach, 0.0f, 1.0f);
        work.contactCount = WriteSpan(work, depth, work.planeNormal, a, b, contacts);
        return kSweptFeatureFinal;
    }
    return InteriorParallelTilted(data, edge, work, o, extent, chord, passes, contacts);
}

namespace {

// The line p + d t against the sphere of radius r at centre: the near or far
// root; false when it misses.
bool LineSphere(const BUVector3& p, const BUVector3& d, const BUVector3& centre, float r, bool far, float& t)
{
    const BUVector3 m = p - centre;
    const float dd = d.LengthSq();
    const float b = m.Dot(d);
    // A quadratic in t with the factor 2 divided out of its middle term. For m = (-5, 0, 0), d =
    // (2, 0, 0) and r = 1, disc is 4 and the roots are 2 and 3.
    const float disc = b * b - dd * (m.LengthSq() - r * r);
    if (disc < 0.0f || dd == 0.0f)
        return false;
    const float root = std::sqrt(disc);
    t = (far ? -b + root : -b - root) / dd;
    return true;
}

// Moves the cylinder parameter t to the end sphere when the point lies
// beyond an end of the segment.
bool ToEndSphere(const BUVector3& start, const BUVector3& segment, const BUVector3& point, const BUVector3& direction,
                 float r, bool far, float& t)
{
    const float ss = segment.LengthSq();
    // Position of the hit along the segment. Between 0 and 1 the cylinder's answer stands;
    // otherwise that part of the cylinder does not exist and the sphere at that end decides. A
    // zero-length segment goes straight to the sphere at start.
    const float along = ss > 0.0f ? (point + direction * t - start).Dot(segment) / ss : 0.0f;
    if (along >= 0.0f && along <= 1.0f && ss > 0.0f)
        return true;
    const BUVector3 end = along > 1.0f ? start + segment : start;
    return LineSphere(point, direction, end, r, far, t);
}

} // namespace

unsigned TestVectorAgainstSweptSphere(const BUVector3& start, const BUVector3& segment, const BUVector3& point,
                                      const BUVector3& direction, float radius, float& entry, float& exit)
{
    // The length of a cross product with the segment is the distance from its line times the
    // segment's length. Both sides of the equation therefore carry the factor ss, and nothing is
    // divided by it here.
    const BUVector3 m = (point - start) ^ segment;
    const BUVector3 k = direction ^ segment;
    const float ss = segment.LengthSq();
    const float kk = k.LengthSq();
    if (kk > kParallelSq) {
        const float b = m.Dot(k);
        const float disc = b * b - kk * (m.LengthSq() - radius * radius * ss);
        if (disc < 0.0f)
            return 0;
        const float root = std::sqrt(disc);
        entry = (-b - root) / kk;
        exit = (-b + root) / kk;
    } else {
        // A direction along the axis never crosses the cylinder's side, so it is either inside
        // throughout or misses. The huge parameters land beyond the ends, which makes the end
        // spheres supply the real values.
        if (m.LengthSq() > radius * radius * ss)
            return 0;
        entry = -kUnboundedParameter;
        exit = kUnboundedParameter;
    }
    // The near root is wanted for entry and the far one for exit. If the end sphere chosen for
    // either is missed, the whole line misses the capsule.
    if (!ToEndSphere(start, segment, point, direction, radius, false, entry))
        return 0;
    if (!ToEndSphere(start, segment, point, direction, radius, true, exit))
        return 0;
    return 2;
}
