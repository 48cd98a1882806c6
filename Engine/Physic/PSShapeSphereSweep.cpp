// The moving-sphere tests of PSShape: a sphere swept against a point, an
// infinite line and a segment, all through the origin.
#include <cmath>

#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/PSSphereSweepRecords.h"

namespace {

// Below this squared distance the centre lies on the segment's line and the
// normal falls back to a perpendicular of the segment.
constexpr float kOnLineSq = 0.0000001f;

// A unit vector perpendicular to a, from the coordinate axis on which a is
// smallest (ties go to the later axis).
BUVector3 PerpendicularTo(const BUVector3& a)
{
    const float ax = std::fabs(a.x);
    const float ay = std::fabs(a.y);
    const float az = std::fabs(a.z);
    BUVector3 axis(0.0f, 0.0f, 1.0f);
    if (ax < ay && ax < az)
        axis = BUVector3(1.0f, 0.0f, 0.0f);
    else if (ay < az)
        axis = BUVector3(0.0f, 1.0f, 0.0f);
    BUVector3 n = axis - a * (axis.Dot(a) / a.LengthSq());
    n.SetLength(1.0f);
    return n;
}

// Normal and depth of an overlap at offset n from the nearest point.
void OverlapNormal(const BUVector3& n, const BUVector3& axis, float radius, PSSphereVectorColOut& out)
{
    const float lengthSq = n.LengthSq();
    if (lengthSq > kOnLineSq) {
        const float length = std::sqrt(lengthSq);
        out.depth = radius - length;
        out.normal = n * (1.0f / length);
    } else {
        out.normal = PerpendicularTo(axis);
        out.depth = radius;
    }
}

} // namespace

unsigned PSShape::CheckSphereSphereCol(const PSSphereSphereColIn& in, float& time)
{
    const float rr = in.radius * in.radius;
    const float pp = in.relPos.LengthSq();
    if (rr > pp) {
        time = 0.0f;
        return kSweepStartOverlap;
    }
    const float vv = in.move.LengthSq();
    if (vv == 0.0f)
        return kSweepNoHit;
    const float b = in.relPos.Dot(in.move);
    const float disc = (rr - pp) * vv + b * b;
    if (disc < 0.0f)
        return kSweepNoHit;
    time = (-b - std::sqrt(disc)) / vv;
    if (time < 0.0f)
        return kSweepBehind;
    return time > in.maxTime ? kSweepBeyond : kSweepHit;
}

// Distances to the line come from cross products, so the axis need not be unit.
unsigned PSShape::CheckSphereVectorCol(const PSSphereVectorColIn& in, float& time)
{
    const BUVector3 q = in.relPos ^ in.axis;
    const float reach = in.radius * in.radius * in.axis.LengthSq();
    if (reach > q.LengthSq()) {
        time = 0.0f;
        return kSweepStartOverlap;
    }
    const BUVector3 w = in.move ^ in.axis;
    const float ww = w.LengthSq();
    if (ww == 0.0f)
        return kSweepNoHit;
    const float b = q.Dot(w);
    const float disc = b * b - ww * (q.LengthSq() - reach);
    if (disc < 0.0f)
        return kSweepNoHit;
    const float root = std::sqrt(disc);
    time = (-b - root) / ww;
    if (time < 0.0f) {
        // Leaving the cylinder after the start means touching it now.
        if (root - b <= 0.0f)
            return kSweepBehind;
        time = 0.0f;
    }
    return time > in.maxTime ? kSweepBeyond : kSweepHit;
}

unsigned PSShape::CheckSphereSegmentCol(const PSSphereVectorColIn& in, PSSphereVectorColOut& out, unsigned knownResult,
                                        float knownTime)
{
    if (knownResult == 0) {
        knownResult = CheckSphereVectorCol(in, knownTime);
        if ((knownResult & kSweepMissMask) != 0)
            return knownResult;
    }
    const BUVector3 c = (knownResult & kSweepHit) != 0 ? in.relPos + in.move * knownTime : in.relPos;
    const float aa = in.axis.LengthSq();
    const float s = c.Dot(in.axis);
    if (s > 0.0f && s <= aa) {
        OverlapNormal(c - in.axis * (s / aa), in.axis, in.radius, out);
        out.time = knownTime;
        return (knownResult & kSweepStartOverlap) != 0 ? kSweepSegmentOverlap : kSweepHit;
    }
    const BUVector3 end = s <= 0.0f ? BUVector3(0.0f, 0.0f, 0.0f) : in.axis;
    PSSphereSphereColIn point;
    point.relPos = in.relPos - end;
    point.move = in.move;
    point.radius = in.radius;
    point.maxTime = in.maxTime;
    float t = 0.0f;
    const unsigned result = CheckSphereSphereCol(point, t);
    if ((result & kSweepMissMask) != 0)
        return result;
    if (result == kSweepStartOverlap) {
        OverlapNormal(point.relPos, in.axis, in.radius, out);
        out.time = 0.0f;
        return kSweepSegmentOverlap;
    }
    out.travel = in.move * t;
    out.normal = (point.relPos + out.travel) * (1.0f / in.radius);
    out.time = t;
    return kSweepHit;
}
