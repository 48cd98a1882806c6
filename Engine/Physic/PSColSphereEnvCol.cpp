// The sphere swept against one environment triangle: the first touch of
// its face, an edge or a vertex along the motion.
#include <cmath>

#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSSphereSweepRecords.h"

namespace {

// Slack of the sweep: touching within it counts as touching.
constexpr float kSweepTolerance = 0.00001f;
// Below this squared distance the centre lies on the edge's line.
constexpr float kOnEdgeSq = 0.0000001f;
constexpr unsigned kNoEdges = 0;

// Bits of the edges p lies outside of; farthest receives the one with the
// largest distance (the earlier edge keeps ties) and its distance.
unsigned EdgesOutside(const PSEnvColTriangleData& t, const BUVector3& p, unsigned* farthest, float* farthestDist)
{
    unsigned mask = kNoEdges;
    float best = 0.0f;
    for (unsigned i = 0; i < 3; ++i) {
        const float g = PSEnvColTestUtils::EdgeDistance(t, i, p);
        if (g <= 0.0f)
            continue;
        mask |= 1u << i;
        if (g > best) {
            best = g;
            if (farthest != nullptr)
                *farthest = i;
        }
    }
    if (farthestDist != nullptr)
        *farthestDist = best;
    return mask;
}

void WritePoint(const PSCheckColIn& in, const BUVector3& centre, float radius, PSCheckColOut& out)
{
    if (in.wantPoint == 0)
        return;
    out.pointValid = 1;
    out.point = centre + in.direction * out.time - out.normal * radius;
}

// Overlap at the start with the nearest edge segment, when its distance is
// below the radius.
bool EdgeOverlap(const PSEnvColTriangleData& t, unsigned edge, const BUVector3& c, float r, PSCheckColOut& out)
{
    const BUVector3& k0 = t.vertices[edge];
    const BUVector3& k1 = t.vertices[(edge + 1) % 3];
    BUVector3 closest = c;
    closest.ProjectClamped(k0, k1 - k0);
    const BUVector3 m = c - closest;
    const float mm = m.LengthSq();
    if (r * r <= mm)
        return false;
    if (mm < kOnEdgeSq) {
        out.normal = t.plane.mNormal;
        out.depth = r;
    } else {
        const float length = std::sqrt(mm);
        out.normal = m * (1.0f / length);
        out.depth = r - length;
    }
    out.time = 0.0f;
    return true;
}

} // namespace

unsigned PSColSphere::CheckEnvCol(const PSEnvColTriangleData* triangle, const PSCheckColIn& in,
                                  PSCheckColOut& out) const
{
    const PSEnvColTriangleData& t = *triangle;
    const float r = boundingRadius;
    const BUVector3 c = GetWorldTransform().GetRow(3) + in.offset;
    const BUVector3& n = t.plane.mNormal;
    const float u = n.Dot(c) + t.plane.mD;
    const float dn = n.Dot(in.direction);
    const float halfPath = in.maxTime * dn * 0.5f;
    if (std::fabs(u + halfPath) - std::fabs(halfPath) - r > kSweepTolerance)
        return 0;

    unsigned edges = kNoEdges;
    if (r > std::fabs(u) - kSweepTolerance) {
        unsigned farthest = 0;
        float a = 0.0f;
        edges = EdgesOutside(t, c, &farthest, &a);
        if (edges == kNoEdges) {
            out.normal = u >= 0.0f ? n : -n;
            out.depth = u >= 0.0f ? r - u : u + r;
            out.time = 0.0f;
            return 2;
        }
        if (r * r > u * u + a * a && EdgeOverlap(t, farthest, c, r, out))
            return 2;
    } else {
        if (dn == 0.0f || !(u * dn < -kSweepTolerance))
            return 0;
        const float tp = u > 0.0f ? -(u - r) / dn : -(u + r) / dn;
        if (tp - kSweepTolerance > in.maxTime)
            return 0;
        const float tc = tp < 0.0f ? 0.0f : (tp > in.maxTime ? in.maxTime : tp);
        edges = EdgesOutside(t, c + in.direction * tc, nullptr, nullptr);
        if (edges == kNoEdges) {
            out.time = tc;
            out.normal = u >= 0.0f ? n : -n;
            WritePoint(in, c, r, out);
            return 1;
        }
    }

    // Every edge the sphere lies beyond must be reached; the latest reach decides.
    PSSphereVectorColIn line;
    line.move = in.direction;
    line.radius = r;
    line.maxTime = in.maxTime;
    unsigned kept = 3;
    unsigned keptResult = 0;
    float keptTime = 0.0f;
    for (unsigned i = 0; i < 3; ++i) {
        if ((edges & (1u << i)) == 0)
            continue;
        line.relPos = c - t.vertices[i];
        line.axis = t.vertices[(i + 1) % 3] - t.vertices[i];
        float time = 0.0f;
        const unsigned result = CheckSphereVectorCol(line, time);
        if ((result & kSweepMissMask) != 0)
            return 0;
        if (kept == 3 || time > keptTime) {
            kept = i;
            keptResult = result;
            keptTime = time;
        }
    }
    line.relPos = c - t.vertices[kept];
    line.axis = t.vertices[(kept + 1) % 3] - t.vertices[kept];
    PSSphereVectorColOut segment;
    const unsigned result = CheckSphereSegmentCol(line, segment, keptResult, keptTime);
    if ((result & kSweepMissMask) != 0)
        return 0;
    out.normal = segment.normal;
    if ((result & kSweepSegmentOverlap) != 0)
        out.depth = segment.depth;
    out.time = segment.time;
    if ((result & kSweepHit) != 0)
        WritePoint(in, c, r, out);
    return result;
}
