/*
 * Reduces and builds contact polygons in a plane, on x, y pairs. CullPoints picks a few
 * well-spread corners by their angle around the polygon's centre, and GetNbIntersectRectQuad cuts
 * a quadrilateral with one ClipByLimit pass for each side of a rectangle. Both use fixed buffers
 * for eight points and keep no state between calls.
 */
#include "Engine/Physic/PSContactClipping.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

#include "BaseUtils/Debug/BUAssert.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// Below this (twice the) area the polygon has no centroid: its points lie on
// a line, and their mean is the centre.
constexpr float kDegenerateArea = 1e-12f;
constexpr unsigned kMaxCullPoints = 8;
constexpr unsigned kMaxClipPoints = 8;

// Sums the edge cross products, so the points must follow the outline; either winding works, since
// the sign cancels in the division. The unit square from (0, 0) has crosses 0, 1, 1, 0, so
// twiceArea is 2, sx is 3 and cx is 3 / 6 = 0.5.
void PolygonCentre(unsigned n, const float* p, float& cx, float& cy)
{
    if (n == 1) {
        cx = p[0];
        cy = p[1];
        return;
    }
    if (n == 2) {
        cx = (p[0] + p[2]) * 0.5f;
        cy = (p[1] + p[3]) * 0.5f;
        return;
    }
    float twiceArea = 0.0f;
    float sx = 0.0f;
    float sy = 0.0f;
    float mx = 0.0f;
    float my = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        const float* a = p + 2 * i;
        const float* b = p + 2 * ((i + 1) % n);
        const float cross = a[0] * b[1] - b[0] * a[1];
        twiceArea += cross;
        sx += (a[0] + b[0]) * cross;
        sy += (a[1] + b[1]) * cross;
        mx += a[0];
        my += a[1];
    }
    if (std::fabs(twiceArea) < kDegenerateArea) {
        cx = mx / static_cast<float>(n);
        cy = my / static_cast<float>(n);
        return;
    }
    cx = sx / (3.0f * twiceArea);
    cy = sy / (3.0f * twiceArea);
}

} // namespace

void CullPoints(unsigned n, const float* points, unsigned m, unsigned first, unsigned* chosen)
{
    BU_ASSERT(n >= 1 && n <= kMaxCullPoints && m >= 1 && m <= n && first < n, "contact points to cull out of range");
    float cx = 0.0f;
    float cy = 0.0f;
    PolygonCentre(n, points, cx, cy);
    float angle[kMaxCullPoints];
    bool available[kMaxCullPoints];
    for (unsigned i = 0; i < n; ++i) {
        angle[i] = std::atan2(points[2 * i + 1] - cy, points[2 * i] - cx);
        available[i] = true;
    }
    chosen[0] = first;
    available[first] = false;
    for (unsigned j = 1; j < m; ++j) {
        // With m = 4 and a first angle of 0 the targets are pi/2, pi and 3pi/2, the last wrapped
        // to -pi/2. One subtraction is enough, as the sum stays below 3pi.
        float target = angle[first] + static_cast<float>(j) * kTwoPi / static_cast<float>(m);
        if (target > kPi)
            target -= kTwoPi;
        float best = 1e9f;
        unsigned pick = first;
        for (unsigned i = 0; i < n; ++i) {
            if (!available[i])
                continue;
            // Both angles lie within -pi to pi, so a gap above pi is measured the other way round
            // the circle.
            float distance = std::fabs(angle[i] - target);
            if (distance > kPi)
                distance = kTwoPi - distance;
            // The strict comparison lets the lower index win a tie. As m <= n, a free point is
            // left for each target.
            if (distance < best) {
                best = distance;
                pick = i;
            }
        }
        chosen[j] = pick;
        available[pick] = false;
    }
}

namespace {

// Keeps the part of polygon in (count points) where sign x coordinate[axis]
// < limit, into out; stops at kMaxClipPoints. Returns the points written.
unsigned ClipByLimit(const float* in, unsigned count, unsigned axis, float sign, float limit, float* out)
{
    unsigned written = 0;
    for (unsigned i = 0; i < count; ++i) {
        const float* p = in + 2 * i;
        const float* next = in + 2 * ((i + 1) % count);
        // A point exactly on the limit counts as outside; an edge reaching it from inside still
        // yields the crossing there.
        const bool inside = sign * p[axis] < limit;
        if (inside) {
            out[2 * written] = p[0];
            out[2 * written + 1] = p[1];
            if (++written == kMaxClipPoints)
                return written;
        }
        if (inside != (sign * next[axis] < limit)) {
            const unsigned other = 1 - axis;
            const float boundary = sign * limit;
            // The ends lie on different sides, so the divisor is not zero. From (0, 0) to (4, 2)
            // with x limited to 1, y becomes 0 + 2 * 1 / 4 = 0.5.
            out[2 * written + other] = p[other] + (next[other] - p[other]) * (boundary - p[axis]) / (next[axis] - p[axis]);
            out[2 * written + axis] = boundary;
            if (++written == kMaxClipPoints)
                return written;
        }
    }
    return written;
}

} // namespace

unsigned GetNbIntersectRectQuad(const float* halfSize, const float* quad, float* out)
{
    // The two buffers swap roles after each pass, because ClipByLimit cannot write over the
    // polygon it is reading.
    float buffers[2][2 * kMaxClipPoints];
    std::memcpy(buffers[0], quad, 8 * sizeof(float));
    unsigned count = 4;
    unsigned current = 0;
    for (unsigned axis = 0; axis < 2; ++axis) {
        for (const float sign : {-1.0f, 1.0f}) {
            const unsigned written = ClipByLimit(buffers[current], count, axis, sign, halfSize[axis], buffers[1 - current]);
            current = 1 - current;
            count = written;
            // Each cut adds at most one point to a convex polygon, so a convex quad can reach
            // eight only on the fourth and last cut.
            if (count == 0 || count == kMaxClipPoints) {
                std::memcpy(out, buffers[current], 2 * count * sizeof(float));
                return count;
            }
        }
    }
    std::memcpy(out, buffers[current], 2 * count * sizeof(float));
    return count;
}
