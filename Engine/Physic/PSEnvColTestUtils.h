// What the static environment tests share: the triangle's flags, its edge
// planes, the feature results and the writing of a contact.
#pragma once

#include "Engine/Physic/PSColTestContactInfo.h"
#include "Engine/Physic/PSEnvColTriangle.h"

namespace PSEnvColTestUtils {

// A feature result: the primitive is separated from the triangle.
constexpr unsigned kSeparated = 4;
// A feature replaces the deciding one only when it beats it by this much.
constexpr float kFeatureSlack = 0.0001f;

inline bool IsTwoSided(const PSEnvColTriangleData& t)
{
    return (t.flags & PSEnvColTriangleData::kFlagTwoSided) != 0;
}

inline bool IsInnerEdge(const PSEnvColTriangleData& t, unsigned edge)
{
    return (t.flags & (PSEnvColTriangleData::kFlagInnerEdge0 << edge)) != 0;
}

inline bool IsInnerVertex(const PSEnvColTriangleData& t, unsigned vertex)
{
    return (t.flags & (PSEnvColTriangleData::kFlagInnerVertex0 << vertex)) != 0;
}

inline float PlaneDistance(const BUPlane& plane, const BUVector3& p)
{
    return plane.mNormal.Dot(p) + plane.mD;
}

// Distance of p beyond edge plane i (positive: outside the triangle).
inline float EdgeDistance(const PSEnvColTriangleData& t, unsigned edge, const BUVector3& p)
{
    return PlaneDistance(t.edgePlanes[edge], p);
}

inline void Write(PSColTestContactInfo& contact, float depth, const BUVector3& normal, const BUVector3& position)
{
    contact.depth = depth;
    contact.normal = normal;
    contact.position = position;
}

inline float Comp(const BUVector3& v, unsigned i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

inline void SetComp(BUVector3& v, unsigned i, float value)
{
    (i == 0 ? v.x : (i == 1 ? v.y : v.z)) = value;
}

inline float Clamp(float v, float lo, float hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

} // namespace PSEnvColTestUtils
