/*
 * Holds the state common to collision shapes and the geometry they share: building, repairing and
 * inverting transforms, squared distances between points and segments, and line tests against
 * triangles. Segment distances go through a quadratic in the two segment parameters, solved
 * directly when the minimum lies inside the unit square, along its edges otherwise, and by cases
 * for parallel segments. Matrices keep their axes in rows 0 to 2 and the translation in row 3.
 */
#include "Engine/Physic/PSShape.h"

#include <cmath>

#include "BaseUtils/Math/BUFrame.h"

namespace {

// Below this |a00 a11 - a01^2| two segments are taken as parallel.
constexpr float kParallelDeterminant = 1e-6f;
// A first segment shorter than this (squared) is measured as its start point.
constexpr float kDegenerateFirstSegmentSq = 1e-12f;
// Below this |n . d| a line runs within the triangle's plane.
constexpr float kLineInPlane = 1e-8f;
// An axis row shorter than this (squared) cannot be orthonormalised.
constexpr float kDegenerateAxisSq = 1e-12f;
// How far the axes of a rigid transform may stray from orthonormal (dot
// products) for its inverse to be its rotation transposed.
constexpr float kRigidTolerance = 1e-5f;

float Clamp01(float v)
{
    return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// |p0 + s d1 - q0 - t d2|^2 written with the coefficients of the segment pair.
struct SegmentPair {
    // With r = p0 - q0: a00 = d1.d1, a01 = -d1.d2, a11 = d2.d2, b0 = r.d1, b1 = -r.d2 and c = r.r.
    // Mind the minus signs of a01 and b1; the formulas below rely on them.
    float a00, a01, a11, b0, b1, c;

    float At(float s, float t) const
    {
        return a00 * s * s + 2.0f * a01 * s * t + a11 * t * t + 2.0f * b0 * s + 2.0f * b1 * t + c;
    }
};

// The smallest value over the unit square when it lies on the border: each
// edge is a clamped one-dimensional minimum.
float MinimumOnBorder(const SegmentPair& q, float& s, float& t)
{
    // Edges in the order s = 0, s = 1, t = 0, t = 1. The divisors are not zero, because the caller
    // comes here only with a determinant clearly off zero, which needs both segments to have
    // length.
    const float edges[4][2] = {
        {0.0f, Clamp01(-q.b1 / q.a11)},
        {1.0f, Clamp01(-(q.a01 + q.b1) / q.a11)},
        {Clamp01(-q.b0 / q.a00), 0.0f},
        {Clamp01(-(q.a01 + q.b0) / q.a00), 1.0f},
    };
    float best = q.At(edges[0][0], edges[0][1]);
    s = edges[0][0];
    t = edges[0][1];
    for (int i = 1; i < 4; ++i) {
        const float value = q.At(edges[i][0], edges[i][1]);
        if (value < best) {
            best = value;
            s = edges[i][0];
            t = edges[i][1];
        }
    }
    return best;
}

// Parallel segments: a fixed choice of the nearest pair by direction.
float ParallelDistanceSq(const SegmentPair& q, float& s, float& t)
{
    // A positive a01 means the segments run in opposite directions. -b0 / a00 is where q0 projects
    // onto the first segment: before its start, within it or past its end.
    if (q.a01 > 0.0f) {
        if (q.b0 >= 0.0f) {
            s = 0.0f;
            t = 0.0f;
            return q.c;
        }
        if (-q.b0 <= q.a00) {
            s = -q.b0 / q.a00;
            t = 0.0f;
            return q.c + q.b0 * s;
        }
        s = 1.0f;
        // k measures how far q0 lies past p1. For p from 0 to 2 and q from 3 to -1 on one axis,
        // a00 = 4, a01 = 8 and b0 = -6, so k = 2 and t = 0.25, the point of q at 2.
        const float k = -(q.a00 + q.b0);
        if (q.a01 > k) {
            t = k / q.a01;
            return q.a00 + 2.0f * q.b0 + q.c + t * (q.a11 * t + 2.0f * (q.a01 + q.b1));
        }
        t = 1.0f;
        return q.a00 + q.a11 + q.c + 2.0f * (q.a01 + q.b0 + q.b1);
    }
    // Same direction from here on. A second segment of no length also arrives here, with a01 = 0,
    // and is settled by one of the three returns that do not divide by a01.
    if (-q.b0 >= q.a00) {
        s = 1.0f;
        t = 0.0f;
        return q.a00 + 2.0f * q.b0 + q.c;
    }
    if (q.b0 <= 0.0f) {
        s = -q.b0 / q.a00;
        t = 0.0f;
        return q.c + q.b0 * s;
    }
    if (q.b0 >= -q.a01) {
        s = 0.0f;
        t = 1.0f;
        return q.a11 + 2.0f * q.b1 + q.c;
    }
    // Here 0 < b0 < -a01, so a01 is not zero and t lies between 0 and 1.
    s = 0.0f;
    t = -q.b0 / q.a01;
    return q.c + t * (2.0f * q.b1 + q.a11 * t);
}

} // namespace

PSShape::PSShape(CMColPrimTypes_e inKind) : kind(inKind)
{
    worldTransform.SetIdentity();
}

// The base has no box to give and leaves the argument untouched.
void PSShape::GetOabb(BUBox&) const {}

bool PSShape::TestArcIntersection(const TestArcCircleCollisionIn&, float&, BUVector3&)
{
    return false;
}

// A missing frame or body counts as identity. With both, the frame's matrix is multiplied by the
// body's, in that order.
void PSShape::CombineFrameAndBody(BUMatrix& out, const BUFrame* frame, const BUMatrix* body)
{
    if (frame == nullptr) {
        out.SetIdentity();
        if (body != nullptr)
            out = *body;
        return;
    }
    if (body != nullptr)
        frame->mWorld.Multiply(out, *body);
    else
        out = frame->mWorld;
}

// Leaves m as it is when row 1 or 2 is too short, or the two are nearly parallel.
void PSShape::NormalizeAxes(BUMatrix& m)
{
    if (m.GetRow(1).LengthSq() < kDegenerateAxisSq || m.GetRow(2).LengthSq() < kDegenerateAxisSq)
        return;
    const BUVector3 y = m.GetRow(1);
    const BUVector3 z = m.GetRow(2);
    // Y must keep a part across Z for the cross products to have a direction.
    if ((y ^ z).LengthSq() < kDegenerateAxisSq)
        return;
    m.Normalize();
}

// A rigid matrix is inverted by transposing its rotation; one with scale, shear or a projective
// column takes the full inverse. out must be a different matrix from m, whose entries are still
// read while out is written.
void PSShape::InvertTransform(const BUMatrix& m, BUMatrix& out)
{
    bool rigid = m.m[0][3] == 0.0f && m.m[1][3] == 0.0f && m.m[2][3] == 0.0f && m.m[3][3] == 1.0f;
    for (int i = 0; i < 3 && rigid; ++i)
        for (int j = i; j < 3 && rigid; ++j) {
            const float expected = i == j ? 1.0f : 0.0f;
            rigid = std::fabs(m.GetRow(i).Dot(m.GetRow(j)) - expected) <= kRigidTolerance;
        }
    if (!rigid) {
        m.Invert(out);
        return;
    }
    const BUVector3 t = m.GetRow(3);
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = m.m[j][i];
        out.m[i][3] = 0.0f;
        // The translation goes back through the transposed rotation, which makes each component a
        // dot product with a row of m. An unrotated shift of (5, 0, 0) becomes (-5, 0, 0).
        out.m[3][i] = -t.Dot(m.GetRow(i));
    }
    out.m[3][3] = 1.0f;
}

void PSShape::CopyBaseFrom(const PSShape& source)
{
    kind = source.kind;
    worldTransform = source.worldTransform;
    boundingRadius = source.boundingRadius;
    innerRadius = source.innerRadius;
}

float PSShape::PointSegmentDistanceSq(float* t, const BUVector3& p, const BUVector3& a, const BUVector3& b)
{
    const BUVector3 d = p - a;
    const BUVector3 e = b - a;
    const float c = d.Dot(e);
    float param;
    float result;
    // A segment of no length gives c = 0 and ends here, so the division below never sees a zero
    // length. For a = (0, 0, 0), b = (4, 0, 0) and p = (1, 2, 0), c is 4 of 16, t is 0.25 and the
    // result 4.
    if (c <= 0.0f) {
        param = 0.0f;
        result = d.LengthSq();
    } else if (c >= e.LengthSq()) {
        param = 1.0f;
        result = (d - e).LengthSq();
    } else {
        param = c / e.LengthSq();
        result = (d - e * param).LengthSq();
    }
    if (t != nullptr)
        *t = param;
    return result;
}

float PSShape::SegmentSegmentDistanceSq(float* s, float* t, const BUVector3& p0, const BUVector3& p1,
                                        const BUVector3& q0, const BUVector3& q1)
{
    const BUVector3 d1 = p1 - p0;
    const BUVector3 d2 = q1 - q0;
    const BUVector3 r = p0 - q0;
    const SegmentPair q{d1.Dot(d1), -d1.Dot(d2), d2.Dot(d2), r.Dot(d1), -r.Dot(d2), r.Dot(r)};
    float sOut = 0.0f;
    float tOut = 0.0f;
    float result;
    if (q.a00 < kDegenerateFirstSegmentSq) {
        result = PointSegmentDistanceSq(&tOut, p0, q0, q1);
    } else {
        const float det = q.a00 * q.a11 - q.a01 * q.a01;
        if (std::fabs(det) < kParallelDeterminant) {
            result = ParallelDistanceSq(q, sOut, tOut);
        } else {
            // Where both partial derivatives are zero. If either parameter falls outside 0 to 1,
            // clamping it alone could miss the nearest pair, so the border is searched instead.
            sOut = (q.a01 * q.b1 - q.a11 * q.b0) / det;
            tOut = (q.a01 * q.b0 - q.a00 * q.b1) / det;
            if (sOut >= 0.0f && sOut <= 1.0f && tOut >= 0.0f && tOut <= 1.0f)
                result = q.At(sOut, tOut);
            else
                result = MinimumOnBorder(q, sOut, tOut);
        }
    }
    if (s != nullptr)
        *s = sOut;
    if (t != nullptr)
        *t = tOut;
    // Rounding can take the quadratic slightly below zero for touching segments, and callers need
    // a squared distance that is not negative.
    return std::fabs(result);
}

// Tests the whole line, with no limit along d, by the side on which it passes each edge. Touching
// an edge counts as a hit. The winding matters: a line whose d points along (b - a) ^ (c - a) is
// rejected.
bool PSShape::IntersectLineTriangle(const BUVector3& p, const BUVector3& d, const BUVector3& a, const BUVector3& b,
                                    const BUVector3& c)
{
    const BUVector3 pa = a - p;
    const BUVector3 pb = b - p;
    const BUVector3 pc = c - p;
    if (pb.Dot(d ^ pc) < 0.0f)
        return false;
    if (pc.Dot(d ^ pa) < 0.0f)
        return false;
    return pa.Dot(d ^ pb) >= 0.0f;
}

// Accepts hits from both sides. t is the furthest parameter allowed on entry and the hit on
// success, and is untouched on failure, so passing it on through several triangles keeps the
// nearest hit.
bool PSShape::IntersectLineSegmentTriangle(const BUVector3& p, const BUVector3& d, const BUVector3& a,
                                           const BUVector3& b, const BUVector3& c, float& t)
{
    const BUVector3 e1 = b - a;
    const BUVector3 e2 = c - a;
    const BUVector3 n = e1 ^ e2;
    const float nd = n.Dot(d);
    // A triangle without area has a zero normal and is rejected here too, ahead of the division by
    // den.
    if (std::fabs(nd) <= kLineInPlane)
        return false;
    const float hit = -n.Dot(p - a) / nd;
    if (!(hit >= 0.0f && hit <= t))
        return false;
    const BUVector3 x = p + d * hit - a;
    const float d00 = e2.Dot(e2);
    const float d01 = e1.Dot(e2);
    const float d11 = e1.Dot(e1);
    const float x2 = x.Dot(e2);
    const float x1 = x.Dot(e1);
    // Solves x = beta e1 + gamma e2. With unit e1 and e2 at right angles and x = (0.25, 0.5, 0),
    // den is -1, beta 0.25 and gamma 0.5; their sum of 0.75 is within 1, so the point is inside.
    const float den = d01 * d01 - d11 * d00;
    const float beta = (d01 * x2 - d00 * x1) / den;
    if (!(beta >= 0.0f && beta <= 1.0f))
        return false;
    const float gamma = (d01 * x1 - d11 * x2) / den;
    if (!(gamma >= 0.0f && beta + gamma <= 1.0f))
        return false;
    t = hit;
    return true;
}
