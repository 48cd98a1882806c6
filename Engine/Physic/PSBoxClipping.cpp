/*
 * Clips a quadrilateral against an axis-aligned rectangle centred on the origin, and thins a set
 * of points to a few spread around their centre. GetNbIntersectRectQuad sends the polygon through
 * ClipHalfPlane once for each side of the rectangle; CullPoints measures angles around the result
 * of PolygonCentre and picks by them. Points are x, y pairs in flat float arrays.
 */
#include "Engine/Physic/PSBoxClipping.h"

#include <cmath>
#include <cstring>

#include "BaseUtils/Debug/BUAssert.h"
#include "BaseUtils/Math/BUMathConstants.h"

namespace {

// Below this area the polygon's centre is the mean of its points.
constexpr float kNoArea = 1e-12f;
constexpr unsigned kQuadPoints = 4;

// Area centroid of the polygon, or the mean of its points when it has no area.
void PolygonCentre(unsigned n, const float* p, float& cx, float& cy)
{
    if (n == 1) {
        cx = p[0];
        cy = p[1];
        return;
    }
    if (n == 2) {
        cx = 0.5f * (p[0] + p[2]);
        cy = 0.5f * (p[1] + p[3]);
        return;
    }
    float area = 0.0f;
    float sx = 0.0f;
    float sy = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        const unsigned j = (i + 1) % n;
        const float q = p[i * 2] * p[j * 2 + 1] - p[j * 2] * p[i * 2 + 1];
        area += q;
        sx += q * (p[i * 2] + p[j * 2]);
        sy += q * (p[i * 2 + 1] + p[j * 2 + 1]);
    }
    // The shoelace sum is twice the area.
    if (0.5f * std::fabs(area) >= kNoArea) {
        // The centroid divides by six times the area, which is three times the shoelace sum. For
        // the unit square area is 2 and sx is 3, so cx is 3 / 6 = 0.5. The winding does not
        // matter, as its sign cancels out.
        const float k = 1.0f / (3.0f * area);
        cx = sx * k;
        cy = sy * k;
        return;
    }
    cx = 0.0f;
    cy = 0.0f;
    for (unsigned i = 0; i < n; ++i) {
        cx += p[i * 2];
        cy += p[i * 2 + 1];
    }
    cx /= static_cast<float>(n);
    cy /= static_cast<float>(n);
}

// The part of polygon q (n points) where sign * q[dir] < limit, into r; full
// when 8 points have been written (and nothing more is).
unsigned ClipHalfPlane(const float* q, unsigned n, float* r, int dir, float sign, float limit, bool& full)
{
    unsigned written = 0;
    const int other = 1 - dir;
    for (unsigned i = 0; i < n; ++i) {
        const float* p = q + i * 2;
        const float* next = q + ((i + 1) % n) * 2;
        // A point exactly on the limit counts as outside.
        const bool in = sign * p[dir] < limit;
        if (in) {
            r[written * 2] = p[0];
            r[written * 2 + 1] = p[1];
            if (++written == kMaxRectQuadPoints)
                break;
        }
        // The edge crosses the limit only when its ends lie on different sides, so next[dir] and
        // p[dir] differ and the division is never by zero. From (0, 0) to (4, 2) with x limited to
        // 1, the crossing has y = 2 / 4 * 1 = 0.5.
        if (in != (sign * next[dir] < limit)) {
            r[written * 2 + other] =
                p[other] + (next[other] - p[other]) / (next[dir] - p[dir]) * (sign * limit - p[dir]);
            r[written * 2 + dir] = sign * limit;
            if (++written == kMaxRectQuadPoints)
                break;
        }
    }
    full = written == kMaxRectQuadPoints;
    return written;
}

} // namespace

unsigned GetNbIntersectRectQuad(const float* halfSize, const float* quad, float* out)
{
    // Each pass reads one buffer and writes the other, since clipping in place would overwrite
    // points still to be read.
    float buffers[2][kMaxRectQuadPoints * 2];
    std::memcpy(buffers[0], quad, kQuadPoints * 2 * sizeof(float));
    unsigned current = 0;
    unsigned n = kQuadPoints;
    bool full = false;
    for (int dir = 0; dir < 2 && !full; ++dir) {
        // Sign -1 keeps what lies above -halfSize[dir], and +1 what lies below halfSize[dir]. Each
        // pass adds at most one point to a convex polygon, so a quad ends with at most 4 + 4 = 8.
        for (float sign = -1.0f; sign <= 1.0f && !full; sign += 2.0f) {
            n = ClipHalfPlane(buffers[current], n, buffers[1 - current], dir, sign, halfSize[dir], full);
            current = 1 - current;
        }
    }
    // The caller's array needs room for 8 points; a quad wholly outside gives 0 and copies
    // nothing.
    std::memcpy(out, buffers[current], n * 2 * sizeof(float));
    return n;
}

void CullPoints(unsigned n, const float* points, unsigned m, unsigned first, unsigned* chosen)
{
    BU_ASSERT(n > 0 && m <= n && first < n && n <= kMaxRectQuadPoints, "points to cull out of range");
    float cx;
    float cy;
    PolygonCentre(n, points, cx, cy);
    float angle[kMaxRectQuadPoints];
    bool available[kMaxRectQuadPoints];
    for (unsigned i = 0; i < n; ++i) {
        angle[i] = std::atan2(points[i * 2 + 1] - cy, points[i * 2] - cx);
        available[i] = true;
    }
    available[first] = false;
    chosen[0] = first;
    for (unsigned j = 1; j < m; ++j) {
        // The ideal directions are spaced evenly from the first point's angle, a quarter turn
        // apart for m = 4. As j is below m, less than a full turn is added, and one subtraction
        // brings the target back into atan2's range.
        float target = static_cast<float>(j) * (BUMath::kTwoPi / static_cast<float>(m)) + angle[first];
        if (target > BUMath::kPi)
            target -= BUMath::kTwoPi;
        float best = 1e9f;
        unsigned pick = first;
        for (unsigned i = 0; i < n; ++i) {
            if (!available[i])
                continue;
            float diff = std::fabs(angle[i] - target);
            // Takes the shorter way round: angles 3.0 and -3.0 differ by 6.0 directly but by only
            // about 0.28 across the wrap.
            if (diff > BUMath::kPi)
                diff = BUMath::kTwoPi - diff;
            if (diff < best) {
                best = diff;
                pick = i;
            }
        }
        // Taking the point out keeps it from being chosen twice; with m no larger than n, each
        // round still finds a free one.
        available[pick] = false;
        chosen[j] = pick;
    }
}
