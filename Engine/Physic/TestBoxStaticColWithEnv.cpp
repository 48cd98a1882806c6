/*
 * Tests a box against one environment triangle by comparing separations along the triangle's
 * normal, the box's face axes and the edge directions, and writes the contacts of the feature that
 * wins. Separations are negative when overlapping, and the largest one wins. All steps share one
 * work record, whose best separation is raised by each new candidate and whose contact count is
 * replaced with it. The normal must be measured first, since the later tests compare against it.
 * The plane contacts are computed when no other feature has decided.
 */
#include "Engine/Physic/TestBoxStaticColWithEnv.h"

#include <cmath>
#include <initializer_list>

#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSShape.h"

using namespace PSEnvColTestUtils;

namespace {

// Tilts below this fraction of the summed half extents count as flat: the
// plane contacts take the whole edge or face.
constexpr float kFlatTolerance = 0.05f;
// A point this close to a plane or a box face counts as on it.
constexpr float kOnPlane = 0.0001f;
// At most this many contacts come from one inner-edge pass.
constexpr unsigned kMaxInteriorPoints = 7;
// Up to 12 box edges cross an edge plane.
constexpr unsigned kMaxCrossings = 12;

BUVector3 UnitAxis(unsigned i)
{
    BUVector3 v(0.0f, 0.0f, 0.0f);
    SetComp(v, i, 1.0f);
    return v;
}

BUVector3 ToWorldPoint(const TestBoxStaticColWithEnvData& data, const BUVector3& local)
{
    BUVector3 out;
    data.worldTransform.TransformPoint(out, local);
    return out;
}

// Rows 0 to 2 are the box's axes in world space. The translation in row 3 is left out, as a
// direction has no position.
BUVector3 ToWorldDirection(const TestBoxStaticColWithEnvData& data, const BUVector3& local)
{
    return data.worldTransform.GetRow(0) * local.x + data.worldTransform.GetRow(1) * local.y +
           data.worldTransform.GetRow(2) * local.z;
}

float SignOf(float v)
{
    // Zero counts as positive, so a corner chosen by sign lies at a full half extent on each axis.
    return v < 0.0f ? -1.0f : 1.0f;
}

// The threshold a candidate must reach: the best so far plus the slack for
// the first candidate of a test, then the last candidate's separation.
float Threshold(const TestBoxStaticColWithEnvWorkData& work, bool candidateFound)
{
    return candidateFound ? work.bestSep : work.bestSep + kFeatureSlack;
}

// Whether p (in box coordinates) lies within the box on the axes other than skip.
bool WithinOtherExtents(const TestBoxStaticColWithEnvData& data, const BUVector3& p, unsigned skip)
{
    for (unsigned m = 0; m < 3; ++m) {
        if (m != skip && std::fabs(Comp(p, m)) > Comp(data.halfExtents, m) + kOnPlane)
            return false;
    }
    return true;
}

} // namespace

// Returns the number of contacts written. The array may have been written to even when the answer
// is 0, because a later test can still find a separation, so callers must go by the count.
unsigned TestBoxStaticColWithEnv(const TestBoxStaticColWithEnvData& data, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const BUVector3& n = t.plane.mNormal;
    TestBoxStaticColWithEnvWorkData work;
    work.centreDist = PlaneDistance(t.plane, data.worldTransform.GetRow(3));
    work.boxRadius = 0.0f;
    // Projects the box onto the triangle's normal. Half extents 1, 2, 3 with the normal along the
    // box's y axis give a radius of 2. The same dot products are the normal in box coordinates.
    for (unsigned i = 0; i < 3; ++i) {
        const float along = data.worldTransform.GetRow(static_cast<int>(i)).Dot(n);
        work.axisProj[i] = along * Comp(data.halfExtents, i);
        work.boxRadius += std::fabs(work.axisProj[i]);
        SetComp(work.localNormal, i, along);
    }
    const float d = work.centreDist;
    if (std::fabs(d) - work.boxRadius > data.margin)
        return 0;
    // With the centre 0.8 from the plane and a radius of 1 the separation is -0.2. A later feature
    // at -0.1 would be the shallower way out and could replace it.
    work.bestSep = std::fabs(d) - work.boxRadius;
    work.contactCount = 1;
    // In box coordinates the box is centred on the origin with its faces at plus and minus the
    // half extents, which reduces the face tests to comparing single components.
    for (unsigned i = 0; i < 3; ++i)
        data.worldToBox.TransformPoint(work.localVertices[i], t.vertices[i]);

    unsigned decided = TestBoxStaticColWithEnvBoxFaces(data, work, contacts);
    if (decided == kBoxFeatureSeparated)
        return 0;
    // The two edge tests differ in the normal they report: the interior one uses the triangle's
    // own, the other the cross product of a box axis and the edge.
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned result = IsInnerEdge(t, i) ? TestBoxStaticColWithEnvEdgeEdgeInterior(data, work, i, contacts)
                                                  : TestBoxStaticColWithEnvEdgeEdge(data, work, i, contacts);
        if (result == kBoxFeatureSeparated)
            return 0;
        // Collecting results this way relies on kBoxFeatureOpen being 0.
        decided |= result;
    }
    // A decided feature ends the test even with a contact count of 0, so a winner on the back of a
    // one-sided triangle does not fall through to the plane contacts.
    if (decided != 0)
        return work.contactCount;
    if (d < 0.0f && !IsTwoSided(t))
        return 0;
    return TestBoxStaticColWithEnvComputeTriPlaneContacts(data, work, contacts);
}

namespace {

// A triangle vertex on a box face, measured along the face normal instead:
// open when it gives no candidate (not under the face).
unsigned InnerVertexOnFace(const TestBoxStaticColWithEnvData& data, TestBoxStaticColWithEnvWorkData& work,
                           unsigned axis, float sign, float s, float threshold, unsigned vertex,
                           PSColTestContactInfo* contacts, bool& wrote)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const float ln = Comp(work.localNormal, axis);
    wrote = false;
    // The face is nearly parallel to the triangle's normal here, so the division below would blow
    // up. The candidate still wins, but without a contact.
    if (std::fabs(ln) < kOnPlane) {
        work.bestSep = s;
        return kBoxFeatureDecided;
    }
    // Converts the gap along the box axis to one along the triangle's normal: -0.1 with a normal
    // component of 0.5 becomes -0.2.
    const float along = s / std::fabs(ln);
    if (along < threshold) {
        work.bestSep = s;
        return kBoxFeatureDecided;
    }
    // Along the face normal onto the box face the vertex faces.
    const BUVector3& v = work.localVertices[vertex];
    // The sign points from the triangle towards the box, so the face that meets the triangle is on
    // the opposite sign. With the face at 1, the vertex at 0.9 and a component of 0.5, the vertex
    // slides 0.2 along the normal.
    const float face = -sign * Comp(data.halfExtents, axis);
    const BUVector3 moved = v + work.localNormal * ((face - Comp(v, axis)) / ln);
    if (!WithinOtherExtents(data, moved, axis))
        return kBoxFeatureOpen;
    if (along > data.margin)
        return kBoxFeatureSeparated;
    // The triangle's normal points away from the box. A two-sided triangle reports it flipped, a
    // one-sided one gives no contact.
    const bool opposing = sign * ln < 0.0f;
    work.bestSep = along;
    if (opposing && !IsTwoSided(t))
        return kBoxFeatureDecided;
    Write(contacts[0], along, opposing ? -t.plane.mNormal : t.plane.mNormal, t.vertices[vertex]);
    wrote = true;
    return kBoxFeatureDecided;
}

} // namespace

// Tries the three box axes in turn and keeps the best candidate in contacts[0]. A later winner
// overwrites an earlier one, and whether that last winner produced a contact sets the count.
unsigned TestBoxStaticColWithEnvBoxFaces(const TestBoxStaticColWithEnvData& data, TestBoxStaticColWithEnvWorkData& work,
                                         PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    bool candidate = false;
    bool wrote = false;
    unsigned positive = 0;
    for (unsigned j = 0; j < 3; ++j) {
        // Finds the triangle's lowest and highest vertex along this axis. On equal values the
        // lower index stays.
        unsigned lo = 0;
        unsigned hi = 0;
        for (unsigned k = 1; k < 3; ++k) {
            if (Comp(work.localVertices[k], j) < Comp(work.localVertices[lo], j))
                lo = k;
            if (Comp(work.localVertices[k], j) > Comp(work.localVertices[hi], j))
                hi = k;
        }
        const float min = Comp(work.localVertices[lo], j);
        const float max = Comp(work.localVertices[hi], j);
        const float half = Comp(data.halfExtents, j);
        // sign: the side of the box face towards the box, +1 for +axis j.
        const bool positiveSide = min + max > 0.0f;
        // With a half extent of 1 and a triangle spanning 0.8 to 3, the separation is -0.2,
        // measured at the lowest vertex, and the contact normal runs along the negative axis.
        const float s = positiveSide ? min - half : -max - half;
        const float sign = positiveSide ? -1.0f : 1.0f;
        const unsigned vertex = positiveSide ? lo : hi;
        if (s > data.margin)
            return kBoxFeatureSeparated;
        // Gaps along two axes at once count as separated even if each is within the margin, for
        // example 0.05 and 0.02 with a margin of 0.1.
        if (s > 0.0f && ++positive == 2)
            return kBoxFeatureSeparated;
        const float threshold = Threshold(work, candidate);
        if (s < threshold)
            continue;
        if (IsInnerVertex(t, vertex)) {
            bool innerWrote = false;
            const unsigned result = InnerVertexOnFace(data, work, j, sign, s, threshold, vertex, contacts, innerWrote);
            if (result == kBoxFeatureSeparated)
                return result;
            // An open result leaves the previous candidate, its contact and the best separation as
            // they were.
            if (result == kBoxFeatureDecided) {
                candidate = true;
                wrote = innerWrote;
            }
            continue;
        }
        candidate = true;
        work.bestSep = s;
        // A one-sided triangle gives a contact only if its normal faces the box. The best
        // separation is raised either way, so later features must still beat it.
        wrote = IsTwoSided(t) || Comp(work.localNormal, j) * sign >= 0.0f;
        if (wrote)
            Write(contacts[0], s, data.worldTransform.GetRow(static_cast<int>(j)) * sign, t.vertices[vertex]);
    }
    if (!candidate)
        return kBoxFeatureOpen;
    work.contactCount = wrote ? 1 : 0;
    return kBoxFeatureDecided;
}

// Tests the three axes formed by crossing each box axis with this triangle edge. The best axis
// must also have its closest points on both edges to give a contact; otherwise it decides with a
// count of 0.
unsigned TestBoxStaticColWithEnvEdgeEdge(const TestBoxStaticColWithEnvData& data, TestBoxStaticColWithEnvWorkData& work,
                                         unsigned edge, PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const BUVector3& a = work.localVertices[edge];
    const BUVector3 e = work.localVertices[(edge + 1) % 3] - a;
    const BUVector3 toThird = work.localVertices[(edge + 2) % 3] - a;
    bool candidate = false;
    for (unsigned k = 0; k < 3; ++k) {
        BUVector3 axis = UnitAxis(k) ^ e;
        // An axis in the triangle's plane separates nothing.
        if (std::fabs(axis.Dot(toThird)) < kOnPlane)
            continue;
        // An edge parallel to box axis k gives a zero cross product, which the check above has
        // already skipped, so the length is not 0. Turning the axis away from the third vertex
        // makes it point out of the triangle.
        axis *= 1.0f / axis.Length();
        if (axis.Dot(toThird) > 0.0f)
            axis = -axis;
        float radius = 0.0f;
        for (unsigned m = 0; m < 3; ++m)
            radius += std::fabs(Comp(data.halfExtents, m) * Comp(axis, m));
        // The box centre is the origin, so -a.Dot(axis) is its distance beyond the edge. A dot
        // product of -1.2 and a radius of 1 leave a gap of 0.2.
        const float s = -a.Dot(axis) - radius;
        if (s < Threshold(work, candidate))
            continue;
        if (s > data.margin)
            return kBoxFeatureSeparated;
        candidate = true;
        work.bestSep = s;
        // The new winner discards the earlier contact. The count returns to 1 only after all the
        // checks below have passed.
        work.contactCount = 0;
        if (!IsTwoSided(t) && work.localNormal.Dot(axis) < 0.0f)
            continue;
        // The box edge along k nearest the triangle edge, against the axis.
        BUVector3 start(0.0f, 0.0f, 0.0f);
        // Component k stays 0, so start is the middle of that box edge and u below is measured
        // from there.
        for (unsigned m = 0; m < 3; ++m) {
            if (m != k)
                SetComp(start, m, Comp(axis, m) > 0.0f ? -Comp(data.halfExtents, m) : Comp(data.halfExtents, m));
        }
        // Closest points of the lines start + u axis_k and a + q e.
        const BUVector3 r = start - a;
        const float b = Comp(e, k);
        const float c = e.LengthSq();
        const float dd = Comp(r, k);
        // This is the squared length of the part of e across axis k, which is 0 for parallel
        // lines. With k as x, e = (0, 2, 0) and r = (-0.5, 1, 0), q is 2 / 4 = 0.5 and u is 0.5.
        const float denominator = c - b * b;
        if (denominator <= 0.0f)
            continue;
        const float q = (e.Dot(r) - dd * b) / denominator;
        const float u = q * b - dd;
        if (std::fabs(u) > Comp(data.halfExtents, k) || q < 0.0f || q > 1.0f)
            continue;
        const BUVector3& w0 = t.vertices[edge];
        const BUVector3& w1 = t.vertices[(edge + 1) % 3];
        // The fraction q found in box coordinates holds for the world vertices too, so the contact
        // point lies on the triangle's edge.
        Write(contacts[0], s, ToWorldDirection(data, axis), w0 + (w1 - w0) * q);
        work.contactCount = 1;
    }
    return candidate ? kBoxFeatureDecided : kBoxFeatureOpen;
}

namespace {

struct Crossing {
    BUVector3 point; // world
    float planeDist; // from the triangle's plane
};

// Where the box's edges cross the world plane (edge plane) ep; g the
// centre's distance, p[k] the plane's reach along each axis.
unsigned BoxEdgeCrossings(const TestBoxStaticColWithEnvData& data, float g, const float* p, Crossing* out)
{
    const BUVector3 centre = data.worldTransform.GetRow(3);
    unsigned count = 0;
    for (unsigned k = 0; k < 3; ++k) {
        // Box edges along this axis run parallel to the plane, so they have no single crossing,
        // and the division below would be by zero.
        if (p[k] == 0.0f)
            continue;
        const unsigned m1 = (k + 1) % 3;
        const unsigned m2 = (k + 2) % 3;
        for (unsigned corner = 0; corner < 4; ++corner) {
            const float s1 = (corner & 1) != 0 ? 1.0f : -1.0f;
            const float s2 = (corner & 2) != 0 ? 1.0f : -1.0f;
            // Solves for the place along the box edge where the plane distance is 0, with -1 and 1
            // as its ends. For g = 0.5 and p = (1, 0.25, 0), the x edge with s1 = -1 crosses at
            // -0.25.
            const float along = -(g + s1 * p[m1] + s2 * p[m2]) / p[k];
            if (std::fabs(along) > 1.0f)
                continue;
            BUVector3 local(0.0f, 0.0f, 0.0f);
            SetComp(local, k, along * Comp(data.halfExtents, k));
            SetComp(local, m1, s1 * Comp(data.halfExtents, m1));
            SetComp(local, m2, s2 * Comp(data.halfExtents, m2));
            const BUVector3 world = centre + ToWorldDirection(data, local);
            out[count++] = Crossing{world, PlaneDistance(data.triangle->plane, world)};
        }
    }
    return count;
}

} // namespace

// Handles an edge by looking at where the box cuts through the plane standing on it. The deepest
// of these crossings give the contacts, one set for each side of the triangle tried, and the later
// winning side replaces the earlier set.
unsigned TestBoxStaticColWithEnvEdgeEdgeInterior(const TestBoxStaticColWithEnvData& data,
                                                 TestBoxStaticColWithEnvWorkData& work, unsigned edge,
                                                 PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const BUPlane& edgePlane = t.edgePlanes[edge];
    const BUVector3 centre = data.worldTransform.GetRow(3);
    const float g = PlaneDistance(edgePlane, centre);
    float p[3];
    float reach = 0.0f;
    for (unsigned k = 0; k < 3; ++k) {
        p[k] = edgePlane.mNormal.Dot(data.worldTransform.GetRow(static_cast<int>(k))) * Comp(data.halfExtents, k);
        reach += std::fabs(p[k]);
    }
    // The whole box lies outside this edge plane. The margin is not applied here.
    if (g - reach > 0.0f)
        return kBoxFeatureSeparated;
    Crossing crossings[kMaxCrossings];
    const unsigned count = BoxEdgeCrossings(data, g, p, crossings);
    // The box reaches inside the edge plane without any of its edges crossing it, so this edge has
    // nothing to add.
    if (count == 0)
        return kBoxFeatureOpen;

    const BUVector3& k0 = t.vertices[edge];
    const BUVector3 e = t.vertices[(edge + 1) % 3] - k0;
    const float ee = e.LengthSq();
    bool decided = false;
    // Sigma 1 treats the box as lying in front of the triangle, -1 as lying behind it.
    for (const float sigma : {1.0f, -1.0f}) {
        // The corner deepest against sigma x normal must lie beyond the edge plane.
        BUVector3 corner = centre;
        for (unsigned m = 0; m < 3; ++m) {
            const BUVector3 axis = data.worldTransform.GetRow(static_cast<int>(m));
            corner -= axis * (SignOf(sigma * axis.Dot(t.plane.mNormal)) * Comp(data.halfExtents, m));
        }
        if (PlaneDistance(edgePlane, corner) < 0.0f)
            continue;
        // Takes the deepest crossing on this side: distances of 0.1 and -0.2 give -0.2 for sigma
        // 1, and -0.1 for sigma -1.
        float depth = sigma * crossings[0].planeDist;
        for (unsigned i = 1; i < count; ++i)
            depth = std::fmin(depth, sigma * crossings[i].planeDist);
        if (depth < Threshold(work, decided))
            continue;
        if (depth > data.margin)
            return kBoxFeatureSeparated;
        float q[kMaxInteriorPoints];
        unsigned chosen[kMaxInteriorPoints];
        unsigned points = 0;
        bool onEdge = true;
        // Collects the crossings level with the deepest one, so a box edge or face lying flat
        // gives several contacts. One that falls off the triangle edge stops the loop and rejects
        // this side altogether.
        for (unsigned i = 0; i < count && points < kMaxInteriorPoints && onEdge; ++i) {
            if (sigma * crossings[i].planeDist > depth + kOnPlane)
                continue;
            q[points] = (crossings[i].point - k0).Dot(e) / ee;
            onEdge = q[points] >= 0.0f && q[points] <= 1.0f;
            chosen[points++] = i;
        }
        if (!onEdge)
            continue;
        decided = true;
        work.bestSep = depth;
        // The count is cleared before the one-sided check, so a win from behind drops the earlier
        // contacts and adds none.
        work.contactCount = 0;
        if (sigma < 0.0f && !IsTwoSided(t))
            continue;
        for (unsigned i = 0; i < points; ++i)
            Write(contacts[i], sigma * crossings[chosen[i]].planeDist, t.plane.mNormal * sigma, k0 + e * q[i]);
        work.contactCount = points;
    }
    return decided ? kBoxFeatureDecided : kBoxFeatureOpen;
}

namespace {

// The plane contacts' shared state: the (turned) normal and the margin.
struct PlaneContacts {
    const TestBoxStaticColWithEnvData& data;
    BUVector3 normal;
    float planeSign;
    PSColTestContactInfo* contacts;
    unsigned count;

    // The sign makes distances positive on the side where the box's centre is, whichever way the
    // triangle faces.
    float Distance(const BUVector3& p) const { return planeSign * PlaneDistance(data.triangle->plane, p); }

    // Edge distances are positive outside the triangle. The default skip of 3 matches no edge, so
    // all three are checked.
    bool Inside(const BUVector3& p, unsigned skip = 3) const
    {
        for (unsigned j = 0; j < 3; ++j) {
            if (j != skip && EdgeDistance(*data.triangle, j, p) > kOnPlane)
                return false;
        }
        return true;
    }

    // A contact below a box point p when its distance is within the margin.
    void AddBelow(const BUVector3& p)
    {
        const float u = Distance(p);
        // The contact is placed on the triangle's plane, straight below p along the normal. Points
        // beyond the array's capacity are dropped.
        if (u <= data.margin && count < PSShape::kMaxEnvContacts)
            Write(contacts[count++], u, normal, p - normal * u);
    }
};

// Clips the segment a b by the three edge planes; false when nothing remains.
bool ClipByEdgePlanes(const PSEnvColTriangleData& t, BUVector3& a, BUVector3& b)
{
    for (unsigned j = 0; j < 3; ++j) {
        const float da = EdgeDistance(t, j, a);
        const float db = EdgeDistance(t, j, b);
        if (da > 0.0f && db > 0.0f)
            return false;
        // Moves the outside end onto the edge plane: distances of 0.3 and -0.1 shift it 0.75 of
        // the way to the other end. The next plane then clips what is left.
        if (da > 0.0f)
            a = a + (b - a) * (da / (da - db));
        else if (db > 0.0f)
            b = b + (a - b) * (db / (db - da));
    }
    return true;
}

// Gathers contacts from three sources: face corners over the triangle, crossings of the two
// outlines, and triangle corners under the face. The corners must come in order around the face,
// since neighbours are joined as its edges.
void FaceContacts(PlaneContacts& out, const BUVector3 (&corners)[4], unsigned axis, const BUVector3& faceCentre)
{
    const PSEnvColTriangleData& t = *out.data.triangle;
    bool violated[3] = {false, false, false};
    for (unsigned c = 0; c < 4; ++c) {
        bool inside = true;
        for (unsigned j = 0; j < 3; ++j) {
            if (EdgeDistance(t, j, corners[c]) > kOnPlane) {
                violated[j] = true;
                inside = false;
            }
        }
        if (inside)
            out.AddBelow(corners[c]);
    }
    // Where the face's edges cross the triangle's edges.
    for (unsigned c = 0; c < 4; ++c) {
        const BUVector3& a = corners[c];
        const BUVector3& b = corners[(c + 1) % 4];
        for (unsigned j = 0; j < 3; ++j) {
            const float da = EdgeDistance(t, j, a);
            const float db = EdgeDistance(t, j, b);
            // Ends on the same side do not cross. Opposite sides also keep da - db from being 0 in
            // the division below.
            if ((da > 0.0f) == (db > 0.0f))
                continue;
            const BUVector3 crossing = a + (b - a) * (da / (da - db));
            // The crossing lies on edge j by construction, so that edge is skipped and rounding
            // cannot reject the point.
            if (out.Inside(crossing, j))
                out.AddBelow(crossing);
        }
    }
    // The triangle's corners under the face.
    const BUVector3 faceNormal = out.data.worldTransform.GetRow(static_cast<int>(axis));
    // The face normal is the positive box axis even for the opposite face. Its sign appears in
    // both parts of the division below and cancels out.
    const float towards = out.normal.Dot(faceNormal);
    if (towards == 0.0f)
        return;
    for (unsigned v = 0; v < 3; ++v) {
        // Vertex v joins edges v and v + 2, so vertex 0 joins edges 0 and 2. It can lie under the
        // face only if some face corner reaches beyond each of them.
        if (!violated[v] || !violated[(v + 2) % 3])
            continue;
        const BUVector3& vertex = t.vertices[v];
        const float along = (faceCentre - vertex).Dot(faceNormal) / towards;
        if (along > out.data.margin)
            continue;
        BUVector3 local;
        // Slides the vertex along the normal onto the face's plane and checks in box coordinates
        // that it lands within the face.
        out.data.worldToBox.TransformPoint(local, vertex + out.normal * along);
        if (WithinOtherExtents(out.data, local, axis) && out.count < PSShape::kMaxEnvContacts)
            Write(out.contacts[out.count++], along, out.normal, vertex);
    }
}

} // namespace

// Builds the contacts when the triangle's normal was the best axis. The tilt of the box decides
// whether a corner, an edge or a whole face rests on the plane, giving one contact, up to two, or
// as many as the face test finds.
unsigned TestBoxStaticColWithEnvComputeTriPlaneContacts(const TestBoxStaticColWithEnvData& data,
                                                        TestBoxStaticColWithEnvWorkData& work,
                                                        PSColTestContactInfo* contacts)
{
    const PSEnvColTriangleData& t = *data.triangle;
    const float planeSign = work.centreDist < 0.0f ? -1.0f : 1.0f;
    const BUVector3 localN = work.localNormal * planeSign;
    const float nx = std::fabs(localN.x);
    const float ny = std::fabs(localN.y);
    const float nz = std::fabs(localN.z);
    // Picks the box axis most nearly along the normal. The comparisons settle ties, so equal x and
    // y above z choose y.
    const unsigned k = (nx > ny && nx > nz) ? 0 : ((ny >= nx && ny > nz) ? 1 : 2);
    const unsigned others[2] = {(k + 1) % 3, (k + 2) % 3};
    // Half extents of 1, 1, 1 give 0.15, so a normal component of 0.1 along an axis counts as
    // flat.
    const float tolerance = (data.halfExtents.x + data.halfExtents.y + data.halfExtents.z) * kFlatTolerance;

    // The feature of the box nearest the plane: a corner, an edge or a face.
    BUVector3 base(0.0f, 0.0f, 0.0f);
    SetComp(base, k, -SignOf(Comp(localN, k)) * Comp(data.halfExtents, k));
    bool flat[2];
    for (unsigned i = 0; i < 2; ++i) {
        const unsigned m = others[i];
        flat[i] = std::fabs(Comp(localN, m)) < tolerance;
        // A flat axis keeps its 0, which leaves base at the middle of the edge or face.
        if (!flat[i])
            SetComp(base, m, -SignOf(Comp(localN, m)) * Comp(data.halfExtents, m));
    }
    PlaneContacts out{data, t.plane.mNormal * planeSign, planeSign, contacts, 0};
    if (!flat[0] && !flat[1]) {
        const BUVector3 corner = ToWorldPoint(data, base);
        // No feature has decided, so the best separation is still the normal's and equals this
        // corner's plane distance. Only a corner clear of the plane must lie over the triangle; a
        // touching or sunken one is accepted as it is.
        if (work.bestSep > kOnPlane && !out.Inside(corner))
            return 0;
        Write(contacts[0], work.bestSep, out.normal, corner - out.normal * work.bestSep);
        return 1;
    }
    if (flat[0] != flat[1]) {
        const unsigned m = flat[0] ? others[0] : others[1];
        BUVector3 a = base;
        BUVector3 b = base;
        SetComp(a, m, -Comp(data.halfExtents, m));
        SetComp(b, m, Comp(data.halfExtents, m));
        BUVector3 wa = ToWorldPoint(data, a);
        BUVector3 wb = ToWorldPoint(data, b);
        // The edge is cut to the part over the triangle first, so the contacts sit at the ends of
        // the overlap and not at the box's corners.
        if (!ClipByEdgePlanes(t, wa, wb))
            return 0;
        out.AddBelow(wa);
        out.AddBelow(wb);
        return out.count;
    }
    // The face's corners in order around it.
    static constexpr float kAround[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    BUVector3 corners[4];
    for (unsigned c = 0; c < 4; ++c) {
        BUVector3 local = base;
        SetComp(local, others[0], kAround[c][0] * Comp(data.halfExtents, others[0]));
        SetComp(local, others[1], kAround[c][1] * Comp(data.halfExtents, others[1]));
        corners[c] = ToWorldPoint(data, local);
    }
    // Both flat axes are 0 in base, so it serves as the face's centre.
    FaceContacts(out, corners, k, ToWorldPoint(data, base));
    return out.count;
}
