// Distances of points to a collision triangle's plane and edges, shared by
// the sphere mover's gathering and its steps.
#pragma once

#include <algorithm>
#include <cmath>

#include "Engine/Physic/PSEnvColTriangle.h"
#include "Gamelogic/Main/Math/BXVector3.h"

namespace SphereMoveOnColGeometry {

inline constexpr unsigned int kEdgeCount = 3;

inline BXVector3 Normal(const PSEnvColTriangleData& t)
{
    return t.plane.mNormal;
}
inline BXVector3 Vertex(const PSEnvColTriangleData& t, unsigned int k)
{
    return t.vertices[k % kEdgeCount];
}
inline BXVector3 EdgeNormal(const PSEnvColTriangleData& t, unsigned int k)
{
    return t.edgePlanes[k].mNormal;
}
// Signed: positive in front.
inline float PlaneDistance(const PSEnvColTriangleData& t, const BXVector3& p)
{
    return Normal(t) * p + t.plane.mD;
}
// Signed: positive outside edge k.
inline float EdgeDistance(const PSEnvColTriangleData& t, unsigned int k, const BXVector3& p)
{
    return EdgeNormal(t, k) * p + t.edgePlanes[k].mD;
}
// The point of edge k (vertex k to vertex k + 1) nearest p; a zero-length
// edge gives its first vertex.
inline BXVector3 ClosestOnEdge(const PSEnvColTriangleData& t, unsigned int k, const BXVector3& p)
{
    const BXVector3 a = Vertex(t, k);
    const BXVector3 edge = Vertex(t, k + 1) - a;
    const float lengthSq = edge.SquaredLength();
    if (lengthSq <= 0.0f)
        return a;
    return a + edge * std::clamp(((p - a) * edge) / lengthSq, 0.0f, 1.0f);
}
inline BXVector3 ProjectOnPlane(const PSEnvColTriangleData& t, const BXVector3& p)
{
    return p - Normal(t) * PlaneDistance(t, p);
}
// The edge with the largest positive distance of p, -1 when p is inside all.
inline int FarthestOutsideEdge(const PSEnvColTriangleData& t, const BXVector3& p, float& distance)
{
    int edge = -1;
    distance = 0.0f;
    for (unsigned int k = 0; k < kEdgeCount; ++k) {
        const float d = EdgeDistance(t, k, p);
        if (d > distance) {
            distance = d;
            edge = static_cast<int>(k);
        }
    }
    return edge;
}
// The first edge (in order) that p lies outside of by more than `above`, -1 when none.
inline int FirstOutsideEdge(const PSEnvColTriangleData& t, const BXVector3& p, float above)
{
    for (unsigned int k = 0; k < kEdgeCount; ++k) {
        if (EdgeDistance(t, k, p) > above)
            return static_cast<int>(k);
    }
    return -1;
}
// Unit vector, or zero for a zero vector.
inline BXVector3 SafeUnit(const BXVector3& v)
{
    const float lengthSq = v.SquaredLength();
    return lengthSq > 0.0f ? v * (1.0f / std::sqrt(lengthSq)) : BXVector3::sZero;
}
inline float Length(const BXVector3& v)
{
    return std::sqrt(v.SquaredLength());
}

} // namespace SphereMoveOnColGeometry
