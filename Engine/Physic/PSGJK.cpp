/*
 * Searches the Minkowski difference of two shapes for the point nearest the origin. Evaluate
 * alternates between two simplices that share four vertex slots: it appends a support point
 * opposite the current ray, projects the origin onto the simplex, and carries the points that
 * matter into the other simplex. The ProjectOrigin overloads call each other downwards, from
 * tetrahedron to triangle to segment. EncloseOrigin continues from the simplex that Evaluate
 * leaves, so Evaluate has to run first.
 */
#include "Engine/Physic/PSGJK.h"

#include <algorithm>
#include <cmath>

#include "BaseUtils/Debug/BUAssert.h"

namespace {
// Below this length the closest vector counts as the origin.
constexpr float kMinRayLength = 1e-4f;
// A support point this close (squared) to a recent one ends the search.
constexpr float kDuplicateSupportSq = 1e-4f;
// Relative progress below which the search stops.
constexpr float kRelativeTolerance = 1e-4f;
constexpr uint32_t kRecentPoints = 4;
constexpr uint32_t kAllFourPoints = 15;
// The next index in the cycle of three (x, y, z or a triangle's corners).
constexpr uint32_t kNext3[3] = {1, 2, 0};
} // namespace

void PSGJK::GetSupport(const BUVector3& d, PSVertex& vertex) const
{
    // The direction must not be zero, since it is divided by its length. Callers test for this or
    // pass a unit axis.
    vertex.d = d * (1.0f / d.Length());
    vertex.w = shape.Support(vertex.d, 0) - shape.Support1(-vertex.d);
}

void PSGJK::AppendVertice(PSSimplex& s, const BUVector3& d)
{
    BU_ASSERT(freeCount > 0 && s.rank < 4, "simplex vertex store exhausted");
    s.p[s.rank] = 0.0f;
    s.c[s.rank] = free[--freeCount];
    GetSupport(d, *s.c[s.rank++]);
}

void PSGJK::RemoveVertice(PSSimplex& s)
{
    BU_ASSERT(s.rank > 0 && freeCount < 4, "simplex vertex released twice");
    free[freeCount++] = s.c[--s.rank];
}

float PSGJK::ProjectSimplex(const PSSimplex& s, float* weights, uint32_t& mask)
{
    switch (s.rank) {
    case 2:
        return ProjectOrigin(s.c[0]->w, s.c[1]->w, weights, mask);
    case 3:
        return ProjectOrigin(s.c[0]->w, s.c[1]->w, s.c[2]->w, weights, mask);
    case 4:
        return ProjectOrigin(s.c[0]->w, s.c[1]->w, s.c[2]->w, s.c[3]->w, weights, mask);
    default:
        return -1.0f;
    }
}

PSGJK::Status_e PSGJK::Evaluate(const PSMinkowskiDiff& diff, const BUVector3& guess)
{
    shape = diff;
    for (uint32_t i = 0; i < 4; ++i)
        free[i] = &store[i];
    freeCount = 4;
    current = 0;
    status = kValid;
    distance = 0.0f;
    ray = guess;
    simplices[0].rank = 0;
    const float guessSq = ray.LengthSq();
    AppendVertice(simplices[0], guessSq > 0.0f ? -ray : BUVector3(1.0f, 0.0f, 0.0f));
    simplices[0].p[0] = 1.0f;
    ray = simplices[0].c[0]->w;
    BUVector3 lastW[kRecentPoints] = {ray, ray, ray, ray};
    uint32_t lastIndex = 0;
    float alpha = 0.0f;
    uint32_t iterations = 0;
    do {
        const uint32_t next = 1 - current;
        PSSimplex& cs = simplices[current];
        PSSimplex& ns = simplices[next];
        const float rl = ray.Length();
        if (rl < kMinRayLength) {
            status = kInside;
            break;
        }
        AppendVertice(cs, -ray);
        const BUVector3& w = cs.c[cs.rank - 1]->w;
        bool found = false;
        for (uint32_t i = 0; i < kRecentPoints; ++i) {
            if ((w - lastW[i]).LengthSq() < kDuplicateSupportSq) {
                found = true;
                break;
            }
        }
        // A repeated point cannot bring the simplex closer. Taking it out again leaves the simplex
        // that the current ray was computed from, so ray, weights and points still agree.
        if (found) {
            RemoveVertice(cs);
            break;
        }
        lastIndex = (lastIndex + 1) & (kRecentPoints - 1);
        lastW[lastIndex] = w;
        // The support plane gives a lower bound on the distance, and alpha keeps the best one.
        // With rl 2 and alpha 1.9999 the gap 0.0001 is below the tolerance 0.0002, so the ray is
        // accepted.
        alpha = std::max(ray.Dot(w) / rl, alpha);
        if ((rl - alpha) - kRelativeTolerance * rl <= 0.0f) {
            RemoveVertice(cs);
            break;
        }
        float weights[4];
        uint32_t mask = 0;
        if (ProjectSimplex(cs, weights, mask) < 0.0f) {
            RemoveVertice(cs);
            break;
        }
        ns.rank = 0;
        ray = BUVector3(0.0f, 0.0f, 0.0f);
        current = next;
        // Kept vertices move by pointer and dropped ones return to the free list: mask 5 of three
        // points keeps 0 and 2 and frees 1. Any mask but 15 leaves at least one slot free for the
        // next append.
        for (uint32_t i = 0; i < cs.rank; ++i) {
            if (mask & (1u << i)) {
                ns.c[ns.rank] = cs.c[i];
                ns.p[ns.rank++] = weights[i];
                ray += cs.c[i]->w * weights[i];
            } else {
                free[freeCount++] = cs.c[i];
            }
        }
        if (mask == kAllFourPoints)
            status = kInside;
        if (++iterations >= kMaxIterations)
            status = kFailed;
    } while (status == kValid);
    // The result points into this solver's own arrays, so it is valid until the next Evaluate and
    // no longer than the solver itself.
    simplex = &simplices[current];
    distance = status == kValid ? ray.Length() : 0.0f;
    return status;
}

bool PSGJK::EncloseAlong(const BUVector3& d)
{
    // Calls EncloseOrigin again with one more vertex, so the recursion ends at rank 4, at most
    // three appends deep. A failed direction is removed before the next is tried, which hands the
    // simplex back as it came; a successful one stays.
    AppendVertice(*simplex, d);
    if (EncloseOrigin())
        return true;
    RemoveVertice(*simplex);
    AppendVertice(*simplex, -d);
    if (EncloseOrigin())
        return true;
    RemoveVertice(*simplex);
    return false;
}

bool PSGJK::EncloseOrigin()
{
    PSSimplex& s = *simplex;
    switch (s.rank) {
    case 1:
        for (int i = 0; i < 3; ++i) {
            BUVector3 axis(0.0f, 0.0f, 0.0f);
            (&axis.x)[i] = 1.0f;
            if (EncloseAlong(axis))
                return true;
        }
        break;
    case 2: {
        const BUVector3 d = s.c[1]->w - s.c[0]->w;
        for (int i = 0; i < 3; ++i) {
            BUVector3 axis(0.0f, 0.0f, 0.0f);
            (&axis.x)[i] = 1.0f;
            const BUVector3 p = d ^ axis;
            // An edge along an axis gives a zero product with that axis, which GetSupport could
            // not normalise. For d = (2, 0, 0) the x axis is skipped, while y and z give (0, 0, 2)
            // and (0, -2, 0).
            if (p.LengthSq() > 0.0f && EncloseAlong(p))
                return true;
        }
        break;
    }
    case 3: {
        const BUVector3 n = (s.c[1]->w - s.c[0]->w) ^ (s.c[2]->w - s.c[0]->w);
        if (n.LengthSq() > 0.0f && EncloseAlong(n))
            return true;
        break;
    }
    case 4:
        if (std::fabs(Det(s.c[0]->w - s.c[3]->w, s.c[1]->w - s.c[3]->w, s.c[2]->w - s.c[3]->w)) > 0.0f)
            return true;
        break;
    default:
        break;
    }
    return false;
}

float PSGJK::ProjectOrigin(const BUVector3& a, const BUVector3& b, float* w, uint32_t& m)
{
    const BUVector3 d = b - a;
    const float l = d.LengthSq();
    if (!(l > 0.0f))
        return -1.0f;
    // For a = (-1, 1, 0) and b = (3, 1, 0), t is 4 / 16 = 0.25: weights 0.75 and 0.25, mask 3,
    // squared distance 1. Outside 0 to 1 the nearer end point takes the full weight.
    const float t = -a.Dot(d) / l;
    if (t >= 1.0f) {
        w[0] = 0.0f;
        w[1] = 1.0f;
        m = 2;
        return b.LengthSq();
    }
    if (t <= 0.0f) {
        w[0] = 1.0f;
        w[1] = 0.0f;
        m = 1;
        return a.LengthSq();
    }
    w[0] = 1.0f - t;
    w[1] = t;
    m = 3;
    return (a + d * t).LengthSq();
}

float PSGJK::ProjectOrigin(const BUVector3& a, const BUVector3& b, const BUVector3& c, float* w, uint32_t& m)
{
    const BUVector3* vt[3] = {&a, &b, &c};
    const BUVector3 dl[3] = {a - b, b - c, c - a};
    const BUVector3 n = dl[0] ^ dl[1];
    const float l = n.LengthSq();
    if (!(l > 0.0f))
        return -1.0f;
    float minDist = -1.0f;
    float subW[2] = {0.0f, 0.0f};
    uint32_t subM = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        // Positive when the origin lies beyond this edge. Two edges can qualify at a corner, so
        // the nearer projection wins.
        if (vt[i]->Dot(dl[i] ^ n) > 0.0f) {
            const uint32_t j = kNext3[i];
            const float subD = ProjectOrigin(*vt[i], *vt[j], subW, subM);
            if (minDist < 0.0f || subD < minDist) {
                minDist = subD;
                // The segment's bits are moved to the triangle's corners: for the edge from c to
                // a, i is 2 and j is 0, so segment mask 3 becomes 5.
                m = ((subM & 1) ? 1u << i : 0u) + ((subM & 2) ? 1u << j : 0u);
                w[i] = subW[0];
                w[j] = subW[1];
                w[kNext3[j]] = 0.0f;
            }
        }
    }
    if (minDist < 0.0f) {
        const float s = std::sqrt(l);
        const BUVector3 p = n * (a.Dot(n) / l);
        minDist = p.LengthSq();
        m = 7;
        // Each weight is the area of the part opposite its corner over the whole area; both
        // lengths are twice an area, so the factor cancels. The last weight takes the remainder to
        // make the sum 1.
        w[0] = (dl[1] ^ (b - p)).Length() / s;
        w[1] = (dl[2] ^ (c - p)).Length() / s;
        w[2] = 1.0f - (w[0] + w[1]);
    }
    return minDist;
}

float PSGJK::ProjectOrigin(const BUVector3& a, const BUVector3& b, const BUVector3& c, const BUVector3& d, float* w,
                           uint32_t& m)
{
    const BUVector3* vt[4] = {&a, &b, &c, &d};
    const BUVector3 dl[3] = {a - d, b - d, c - d};
    const float vl = Det(dl[0], dl[1], dl[2]);
    // Holds when the origin is on d's side of the face abc, or on it. That face is therefore left
    // out of the loop, which tests the three faces that contain d.
    const bool ng = vl * a.Dot((b - c) ^ (a - b)) <= 0.0f;
    if (!ng || !(std::fabs(vl) > 0.0f))
        return -1.0f;
    float minDist = -1.0f;
    float subW[3] = {0.0f, 0.0f, 0.0f};
    uint32_t subM = 0;
    for (uint32_t i = 0; i < 3; ++i) {
        const uint32_t j = kNext3[i];
        if (vl * d.Dot(dl[i] ^ dl[j]) > 0.0f) {
            const float subD = ProjectOrigin(*vt[i], *vt[j], d, subW, subM);
            if (minDist < 0.0f || subD < minDist) {
                minDist = subD;
                m = ((subM & 1) ? 1u << i : 0u) + ((subM & 2) ? 1u << j : 0u) + ((subM & 4) ? 8u : 0u);
                w[i] = subW[0];
                w[j] = subW[1];
                w[kNext3[j]] = 0.0f;
                w[3] = subW[2];
            }
        }
    }
    if (minDist < 0.0f) {
        minDist = 0.0f;
        m = kAllFourPoints;
        // Inside the tetrahedron the weights are ratios of signed volumes, so the sign of vl
        // cancels out.
        w[0] = Det(c, b, d) / vl;
        w[1] = Det(a, c, d) / vl;
        w[2] = Det(b, a, d) / vl;
        w[3] = 1.0f - (w[0] + w[1] + w[2]);
    }
    return minDist;
}
