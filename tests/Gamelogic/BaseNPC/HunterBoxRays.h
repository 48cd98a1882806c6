// Axis-aligned boxes answering the physics rays of the hunter tests: the
// slab test of a segment against a box and the nearest box a ray hits.
// Each world decides from the span inside a box whether the ray hits it.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace huntertest {

struct Box {
    BXVector3 min;
    BXVector3 max;
};

// The part of a segment inside a box, as fractions along it, and the axis
// and side of the face it enters by (no axis when it starts inside).
struct BoxSpan {
    float enter = 0.0f;
    float leave = 1.0f;
    int axis = -1;
    float sign = 0.0f;
};

// Where a world's rule finds the segment entering the box.
using BoxHitTest = bool (*)(const Box& box, const BXVector3& start, const BXVector3& ray, float& fraction,
                            BXVector3& normal);

// Intersects the segment's spans inside the box's three slabs; false when
// the segment runs beside a slab. An entry that ties the one found so far
// names the later axis only when laterAxisOnTie is set.
inline bool SlabSpan(const Box& box, const BXVector3& start, const BXVector3& ray, bool laterAxisOnTie, BoxSpan& span)
{
    const float s[3] = {start.x, start.y, start.z};
    const float r[3] = {ray.x, ray.y, ray.z};
    const float lo[3] = {box.min.x, box.min.y, box.min.z};
    const float hi[3] = {box.max.x, box.max.y, box.max.z};
    for (int a = 0; a < 3; ++a) {
        if (std::fabs(r[a]) < 1e-9f) {
            if (s[a] < lo[a] || s[a] > hi[a])
                return false;
            continue;
        }
        float t0 = (lo[a] - s[a]) / r[a];
        float t1 = (hi[a] - s[a]) / r[a];
        float faceSign = -1.0f;
        if (t0 > t1) {
            std::swap(t0, t1);
            faceSign = 1.0f;
        }
        if (t0 > span.enter || (laterAxisOnTie && t0 == span.enter)) {
            span.enter = t0;
            span.axis = a;
            span.sign = faceSign;
        }
        span.leave = std::min(span.leave, t1);
    }
    return true;
}

// The outward normal of the face the span enters by.
inline BXVector3 FaceNormal(const BoxSpan& span)
{
    return BXVector3(span.axis == 0 ? span.sign : 0.0f, span.axis == 1 ? span.sign : 0.0f,
                     span.axis == 2 ? span.sign : 0.0f);
}

// The nearest of the boxes the ray hits by the rule, written to out as the
// environment; 1 when there is one.
inline unsigned int NearestBoxHit(const std::vector<Box>& boxes, BoxHitTest hits, const PSRayIntersectionIn& in,
                                  PSRayIntersectionOut& out)
{
    float best = 2.0f;
    for (const Box& box : boxes) {
        float fraction = 0.0f;
        BXVector3 normal;
        if (hits(box, BXVector3(in.start), BXVector3(in.rayVector), fraction, normal) && fraction < best) {
            best = fraction;
            out.fraction = fraction;
            out.normal = normal;
            out.point = BXVector3(in.start) + BXVector3(in.rayVector) * fraction;
            out.result = PSRayIntersectionOut::kResultEnvironment;
        }
    }
    return best <= 1.0f ? 1 : 0;
}

} // namespace huntertest
