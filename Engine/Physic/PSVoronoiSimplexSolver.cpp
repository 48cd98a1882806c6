/*
 * Finds the point nearest the origin on a simplex of one to four vertices. Reset and AddVertex
 * mark the cache stale; the next Closest or ComputePoints solves the case for the current vertex
 * count, and later calls reuse that answer. The solvers yield weights and a bit mask: the weights
 * blend the support points into the two witness points, then the mask decides which vertices go.
 * Regions are tested on w while the closest vector is built from p and q, so each w must equal p
 * minus q.
 */
#include "Engine/Physic/PSVoronoiSimplexSolver.h"

#include "BaseUtils/Debug/BUAssert.h"

namespace {
// lastW before any vertex, far from every support point.
constexpr float kFarAway = 1e18f;
// Below this squared signed volume the fourth vertex lies in the face plane.
constexpr float kFlatVolumeSq = 1e-8f;
constexpr float kFloatMax = 3.4028235e38f;
} // namespace

void PSSubSimplexClosestResult::Reset()
{
    degenerate = false;
    usedVertices = 0;
    SetBarycentric(0.0f, 0.0f, 0.0f, 0.0f);
}

bool PSSubSimplexClosestResult::IsValid() const
{
    // A NaN weight fails these comparisons too, so it makes the result invalid.
    return barycentric[0] >= 0.0f && barycentric[1] >= 0.0f && barycentric[2] >= 0.0f && barycentric[3] >= 0.0f;
}

void PSSubSimplexClosestResult::SetBarycentric(float a, float b, float c, float d)
{
    barycentric[0] = a;
    barycentric[1] = b;
    barycentric[2] = c;
    barycentric[3] = d;
}

void PSVoronoiSimplexSolver::Reset()
{
    mCount = 0;
    mCachedValidClosest = false;
    mNeedsUpdate = true;
    mLastW = BUVector3(kFarAway, kFarAway, kFarAway);
}

void PSVoronoiSimplexSolver::AddVertex(const BUVector3& w, const BUVector3& p, const BUVector3& q)
{
    BU_ASSERT(mCount <= kMaxVertices, "simplex overfilled");
    mLastW = w;
    mNeedsUpdate = true;
    mW[mCount] = w;
    mP[mCount] = p;
    mQ[mCount] = q;
    ++mCount;
}

bool PSVoronoiSimplexSolver::IsInSimplex(const BUVector3& w) const
{
    for (uint32_t i = 0; i < mCount; ++i) {
        if (mW[i] == w)
            return true;
    }
    // The last vertex added counts even after a reduction has dropped it, so a search that gets
    // the same support point again can notice the repeat.
    return w == mLastW;
}

void PSVoronoiSimplexSolver::RemoveVertex(uint32_t index)
{
    BU_ASSERT(mCount > 0 && index < mCount, "simplex vertex out of range");
    --mCount;
    // The last vertex fills the gap, so removal does not keep the order and an index held from
    // before may name another vertex.
    mW[index] = mW[mCount];
    mP[index] = mP[mCount];
    mQ[index] = mQ[mCount];
}

void PSVoronoiSimplexSolver::ReduceVertices(uint32_t usedVertices)
{
    // Goes from the top down because RemoveVertex moves the last vertex into the gap; this way the
    // moved one has already been checked. With four vertices and mask 5, slot 3 goes, 2 stays,
    // then 1 goes and takes over vertex 2, leaving vertices 0 and 2.
    for (uint32_t i = kMaxVertices; i-- > 0;) {
        if (mCount >= i + 1 && (usedVertices & (1u << i)) == 0)
            RemoveVertex(i);
    }
}

void PSVoronoiSimplexSolver::UpdateSegment()
{
    const BUVector3 v = mW[1] - mW[0];
    // Projects the origin onto the segment, dividing only once t is known to lie inside it;
    // coincident vertices give t = 0 and take the last branch. For w0 = (-1, 1, 0) and w1 = (3, 1,
    // 0), t is 4 / 16 = 0.25 and the closest point is (0, 1, 0).
    float t = v.Dot(-mW[0]);
    if (t > 0.0f) {
        const float lengthSq = v.LengthSq();
        if (t < lengthSq) {
            t /= lengthSq;
            mCachedResult.usedVertices = 3;
        } else {
            t = 1.0f;
            mCachedResult.usedVertices = 2;
        }
    } else {
        t = 0.0f;
        mCachedResult.usedVertices = 1;
    }
    mCachedResult.SetBarycentric(1.0f - t, t, 0.0f, 0.0f);
    mCachedP1 = mP[0] + (mP[1] - mP[0]) * t;
    mCachedP2 = mQ[0] + (mQ[1] - mQ[0]) * t;
    mCachedV = mCachedP1 - mCachedP2;
    // Has to follow the blend, since it moves vertices between slots while the weights still refer
    // to the old ones.
    ReduceVertices(mCachedResult.usedVertices);
    mCachedValidClosest = mCachedResult.IsValid();
}

// The witness points as blends of the first three or four vertices.
void PSVoronoiSimplexSolver::UpdateBlended()
{
    const float* b = mCachedResult.barycentric;
    mCachedP1 = mP[0] * b[0] + mP[1] * b[1] + mP[2] * b[2];
    mCachedP2 = mQ[0] * b[0] + mQ[1] * b[1] + mQ[2] * b[2];
    if (mCount == kMaxVertices) {
        mCachedP1 += mP[3] * b[3];
        mCachedP2 += mQ[3] * b[3];
    }
    mCachedV = mCachedP1 - mCachedP2;
    ReduceVertices(mCachedResult.usedVertices);
    mCachedValidClosest = mCachedResult.IsValid();
}

bool PSVoronoiSimplexSolver::UpdateClosestVectorAndPoints()
{
    if (!mNeedsUpdate)
        return mCachedValidClosest;
    // Needed before each solve: the tetrahedron test sets the degenerate flag but does not clear
    // it.
    mCachedResult.Reset();
    mNeedsUpdate = false;
    const BUVector3 origin(0.0f, 0.0f, 0.0f);
    switch (mCount) {
    case 0:
        mCachedValidClosest = false;
        break;
    case 1:
        mCachedP1 = mP[0];
        mCachedP2 = mQ[0];
        mCachedV = mCachedP1 - mCachedP2;
        mCachedResult.SetBarycentric(1.0f, 0.0f, 0.0f, 0.0f);
        mCachedValidClosest = mCachedResult.IsValid();
        break;
    case 2:
        UpdateSegment();
        break;
    case 3:
        ClosestPtPointTriangle(origin, mW[0], mW[1], mW[2], mCachedResult);
        UpdateBlended();
        break;
    case 4:
        if (ClosestPtPointTetrahedron(origin, mW[0], mW[1], mW[2], mW[3], mCachedResult)) {
            UpdateBlended();
        } else if (mCachedResult.degenerate) {
            mCachedValidClosest = false;
        } else {
            // The origin lies inside the tetrahedron, so the closest vector is zero and all four
            // vertices stay.
            mCachedValidClosest = true;
            mCachedV = origin;
        }
        break;
    default:
        mCachedValidClosest = false;
        break;
    }
    return mCachedValidClosest;
}

bool PSVoronoiSimplexSolver::Closest(BUVector3& v)
{
    const bool valid = UpdateClosestVectorAndPoints();
    // Copied even when the update fails, in which case it may be left from an earlier one; the
    // return value tells whether to use it.
    v = mCachedV;
    return valid;
}

void PSVoronoiSimplexSolver::ComputePoints(BUVector3& p1, BUVector3& p2)
{
    UpdateClosestVectorAndPoints();
    p1 = mCachedP1;
    p2 = mCachedP2;
}

// Tests the regions in turn: corner a, corner b, edge ab, corner c, edge ac, edge bc, then the
// interior. Bits 1, 2 and 4 of usedVertices stand for a, b and c, so edge ac gives 5. Later tests
// rely on the earlier ones having failed, so their order matters.
bool PSVoronoiSimplexSolver::ClosestPtPointTriangle(const BUVector3& p, const BUVector3& a, const BUVector3& b,
                                                    const BUVector3& c, PSSubSimplexClosestResult& result)
{
    result.usedVertices = 0;
    const BUVector3 ab = b - a;
    const BUVector3 ac = c - a;
    const BUVector3 ap = p - a;
    const float d1 = ab.Dot(ap);
    const float d2 = ac.Dot(ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        result.closestPoint = a;
        result.usedVertices = 1;
        result.SetBarycentric(1.0f, 0.0f, 0.0f, 0.0f);
        return true;
    }
    const BUVector3 bp = p - b;
    const float d3 = ab.Dot(bp);
    const float d4 = ac.Dot(bp);
    if (d3 >= 0.0f && d4 <= d3) {
        result.closestPoint = b;
        result.usedVertices = 2;
        result.SetBarycentric(0.0f, 1.0f, 0.0f, 0.0f);
        return true;
    }
    const float vc = d1 * d4 - d3 * d2;
    // d1 - d3 equals the squared length of ab, so requiring it to be positive keeps an edge of no
    // length out of the division. For a = (0, 0, 0), b = (4, 0, 0), c = (0, 4, 0) and p = (2, -1,
    // 0), vc is -64 and v = 8 / 16 = 0.5.
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f && d1 - d3 > 0.0f) {
        const float v = d1 / (d1 - d3);
        result.closestPoint = a + ab * v;
        result.usedVertices = 3;
        result.SetBarycentric(1.0f - v, v, 0.0f, 0.0f);
        return true;
    }
    const BUVector3 cp = p - c;
    const float d5 = ab.Dot(cp);
    const float d6 = ac.Dot(cp);
    if (d6 >= 0.0f && d5 <= d6) {
        result.closestPoint = c;
        result.usedVertices = 4;
        result.SetBarycentric(0.0f, 0.0f, 1.0f, 0.0f);
        return true;
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f && d2 - d6 > 0.0f) {
        const float w = d2 / (d2 - d6);
        result.closestPoint = a + ac * w;
        result.usedVertices = 5;
        result.SetBarycentric(1.0f - w, 0.0f, w, 0.0f);
        return true;
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && d4 - d3 > 0.0f && d5 - d6 > 0.0f) {
        // The two terms add up to the squared length of bc, and both are positive here, so w lies
        // between 0 and 1.
        const float w = (d4 - d3) / ((d4 - d3) + (d5 - d6));
        result.closestPoint = b + (c - b) * w;
        result.usedVertices = 6;
        result.SetBarycentric(0.0f, 1.0f - w, w, 0.0f);
        return true;
    }
    // Each of va, vb and vc is proportional to the area opposite its corner. With the triangle
    // above and p = (1, 1, 5) they are 128, 64 and 64, so v = w = 0.25 and the closest point is
    // (1, 1, 0).
    const float denom = 1.0f / (va + vb + vc);
    const float v = vb * denom;
    const float w = vc * denom;
    result.closestPoint = a + ab * v + ac * w;
    result.usedVertices = 7;
    result.SetBarycentric(1.0f - v - w, v, w, 0.0f);
    return true;
}

int PSVoronoiSimplexSolver::PointOutsideOfPlane(const BUVector3& p, const BUVector3& a, const BUVector3& b,
                                                const BUVector3& c, const BUVector3& d)
{
    const BUVector3 n = (b - a) ^ (c - a);
    const float sp = (p - a).Dot(n);
    const float sd = (d - a).Dot(n);
    // The limit is absolute, not relative to the size of the shape: any sd below 1e-4 in magnitude
    // counts as flat.
    if (sd * sd < kFlatVolumeSq)
        return -1;
    // Comparing the side of p with the side of d makes the winding of a, b, c irrelevant. A p
    // exactly in the plane gives 0 and counts as inside.
    return sp * sd < 0.0f ? 1 : 0;
}

bool PSVoronoiSimplexSolver::ClosestPtPointTetrahedron(const BUVector3& p, const BUVector3& a, const BUVector3& b,
                                                       const BUVector3& c, const BUVector3& d,
                                                       PSSubSimplexClosestResult& result)
{
    // The answer for a point inside, replaced below once an outside face is found.
    result.closestPoint = p;
    result.usedVertices = 15;
    // Each face with the tetrahedron vertex indices of its corners and the opposite vertex.
    const BUVector3* vertex[4] = {&a, &b, &c, &d};
    static constexpr int kFaces[4][4] = {{0, 1, 2, 3}, {0, 2, 3, 1}, {0, 3, 1, 2}, {1, 3, 2, 0}};
    int outside[4];
    for (int f = 0; f < 4; ++f) {
        const int* i = kFaces[f];
        outside[f] = PointOutsideOfPlane(p, *vertex[i[0]], *vertex[i[1]], *vertex[i[2]], *vertex[i[3]]);
        if (outside[f] < 0) {
            result.degenerate = true;
            return false;
        }
    }
    // Inside all four faces: false with degenerate unset, which is how the caller tells this from
    // a flat tetrahedron.
    if (outside[0] == 0 && outside[1] == 0 && outside[2] == 0 && outside[3] == 0)
        return false;
    float best = kFloatMax;
    // Only faces that have p on their outer side can hold the nearest point; on a tie the earlier
    // face stays.
    for (int f = 0; f < 4; ++f) {
        if (outside[f] == 0)
            continue;
        const int* i = kFaces[f];
        PSSubSimplexClosestResult face;
        ClosestPtPointTriangle(p, *vertex[i[0]], *vertex[i[1]], *vertex[i[2]], face);
        const float distSq = (face.closestPoint - p).LengthSq();
        if (distSq < best) {
            best = distSq;
            result.closestPoint = face.closestPoint;
            result.usedVertices = 0;
            float bary[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int k = 0; k < 3; ++k) {
                // Translates the face's corner numbers to tetrahedron vertices: on face {0, 2, 3},
                // a mask of 6 means corners 1 and 2, that is vertices 2 and 3, giving 12. The
                // vertex opposite the face keeps weight 0.
                if (face.usedVertices & (1u << k))
                    result.usedVertices |= 1u << i[k];
                bary[i[k]] = face.barycentric[k];
            }
            result.SetBarycentric(bary[0], bary[1], bary[2], bary[3]);
        }
    }
    return true;
}
