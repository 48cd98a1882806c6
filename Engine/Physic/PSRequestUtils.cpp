/*
 * Turns boxes into collision triangles, tests arcs and spheres against triangles, and links ray
 * requests to game objects. A shape's box becomes eight world corners, then two triangles per
 * face, each built with its plane and edge planes by ComputePrimFromPoints. SphereTouchesTriangle
 * depends on those stored planes being unit length, while the arc test works from the vertices and
 * uses the stored normal only to skip triangles. The functions keep no state of their own; results
 * go out through the caller's references.
 */
#include "Engine/Physic/PSRequestUtils.h"

#include <algorithm>

#include "BaseUtils/Math/BUBox.h"
#include "Engine/GameLogic/GLLogicInstance.h"
#include "Engine/GameLogic/GLLogicMgrBC.h"
#include "Engine/GameObj/GOGameObj.h"
#include "Engine/GameObj/GOGameObjMgrBC.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColTriangle.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionOut.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"

namespace {

constexpr unsigned kBoxCorners = PSRequestUtils::kBoxCorners;
constexpr unsigned kBoxFaces = 6;
constexpr unsigned kTriangleEdges = 3;
constexpr unsigned kTrianglesPerFace = 2;
// Corner i is +x for bit 0, +y for bit 1, +z for bit 2; each face's corners run around it.
constexpr unsigned kFaceCorners[kBoxFaces][4] = {
    {6, 7, 3, 2}, {4, 5, 1, 0}, {3, 7, 5, 1}, {6, 2, 0, 4}, {2, 3, 1, 0}, {7, 6, 4, 5},
};

// The box of a box shape, or a hull's local box (its centre included); false for other shapes.
bool ShapeBox(const PSShape* shape, BUBox& box)
{
    switch (shape->GetKind()) {
    case COLPRIM_BOX:
        // A box shape is centred on its own origin; only a hull's box can have an offset centre.
        box = BUBox(BUVector3(0.0f, 0.0f, 0.0f), static_cast<const PSColBox*>(shape)->halfExtents);
        return true;
    case COLPRIM_CONVEX_HULL:
        shape->GetOabb(box);
        return true;
    default:
        return false;
    }
}

// Below this squared length the crossing of a triangle and the arc's plane is no segment.
constexpr float kNoSegmentSq = 1e-8f;

// Keeps the part of start + t e, t in [low, high], on the negative side of the
// plane (or on it); false when nothing is left.
bool ClipToNegativeSide(const BUVector3& normal, float distance, const BUVector3& start, const BUVector3& e, float& low,
                        float& high)
{
    // The signed distance along the segment is s0 + rate * t, so it crosses zero at -s0 / rate.
    // With s0 = -1 and rate = 4 the crossing is at 0.25 and high drops to 0.25.
    const float s0 = normal.Dot(start) + distance;
    const float rate = normal.Dot(e);
    // A segment parallel to the plane is kept or dropped whole, which also avoids dividing by
    // zero.
    if (rate == 0.0f)
        return s0 <= 0.0f;
    const float t = -s0 / rate;
    if (rate > 0.0f)
        high = std::min(high, t);
    else
        low = std::max(low, t);
    // True does not prove that something is left: an emptied range shows as low >= high, which the
    // caller has to test after clipping.
    return true;
}

// Unit cross product. The inputs must be neither zero nor parallel, because the result is divided
// by its length.
BUVector3 PlaneNormal(const BUVector3& a, const BUVector3& b)
{
    const BUVector3 n = a ^ b;
    return n * (1.0f / n.Length());
}

} // namespace

unsigned PSRequestUtils::ConvertToTriangles(const PSShape* shape, PSEnvColMaterial* material, const BUMatrix*,
                                            PSEnvColTriangle* triangles, unsigned capacity)
{
    BUBox box;
    if (shape == nullptr || !ShapeBox(shape, box))
        return 0;
    BUVector3 corners[kBoxCorners];
    for (unsigned i = 0; i < kBoxCorners; ++i) {
        const BUVector3& h = box.mHalfExtents;
        // Corner 5 (binary 101), for example, is +x, -y, +z; kFaceCorners depends on this
        // numbering.
        const BUVector3 local(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        shape->worldTransform.TransformPoint(corners[i], box.mCenter + local);
    }
    return ConvertCornersToTriangles(corners, material, triangles, capacity);
}

unsigned PSRequestUtils::ConvertCornersToTriangles(const BUVector3 (&corners)[kBoxCorners], PSEnvColMaterial* material,
                                                   PSEnvColTriangle* triangles, unsigned capacity)
{
    unsigned written = 0;
    // A face is written whole or not at all: a capacity of 5 gives two faces, 4 triangles. written
    // never passes capacity, so the unsigned difference cannot wrap.
    for (unsigned f = 0; f < kBoxFaces && capacity - written >= kTrianglesPerFace; ++f) {
        const unsigned* q = kFaceCorners[f];
        // Both triangles share the diagonal from q[0] to q[2] and keep the same winding, so their
        // normals agree on a flat face.
        ComputePrimFromPoints(&triangles[written], corners[q[0]], corners[q[1]], corners[q[2]]);
        ComputePrimFromPoints(&triangles[written + 1], corners[q[0]], corners[q[2]], corners[q[3]]);
        triangles[written].attrib = material;
        triangles[written + 1].attrib = material;
        written += kTrianglesPerFace;
    }
    return written;
}

// The order of the points decides which way the normal faces, and they must not lie on one line,
// or there is no normal to scale.
void PSRequestUtils::ComputePrimFromPoints(PSEnvColTriangle* triangle, const BUVector3& a, const BUVector3& b,
                                           const BUVector3& c)
{
    PSEnvColTriangleData& data = triangle->data;
    data.vertices[0] = a;
    data.vertices[1] = b;
    data.vertices[2] = c;
    const BUVector3 normal = PlaneNormal(a - b, a - c);
    data.plane = BUPlane(normal, -normal.Dot(a));
    for (unsigned k = 0; k < 3; ++k) {
        const BUVector3 above = data.vertices[k] + normal;
        // The edge plane stands upright on the triangle and holds edge k. Adding the normal to the
        // vertex changes neither the cross product nor the distance, as the edge normal is at
        // right angles to it.
        const BUVector3 edgeNormal = PlaneNormal(normal, above - data.vertices[(k + 1) % 3]);
        data.edgePlanes[k] = BUPlane(edgeNormal, -edgeNormal.Dot(above));
    }
}

bool PSRequestUtils::TestArcVsTriangle(const TestArcCircleCollisionIn& arc, const BUVector3& a, const BUVector3& b,
                                       const BUVector3& c, float& best, BUVector3& contact)
{
    const BUVector3* v[3] = {&a, &b, &c};
    float side[3];
    for (int i = 0; i < 3; ++i)
        side[i] = arc.planeNormal.Dot(*v[i]) + arc.planeDistance;
    BUVector3 crossings[3];
    unsigned count = 0;
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        // Only ends strictly on opposite sides count. Distances 2 and -1 put the crossing 2/3 of
        // the way from v[i] to v[j]. A vertex exactly on the plane makes the product 0, so its two
        // edges add no crossing.
        if (side[i] * side[j] < 0.0f)
            crossings[count++] = *v[i] + (*v[j] - *v[i]) * (side[i] / (side[i] - side[j]));
    }
    if (count != 2)
        return false;
    const BUVector3& start = crossings[0];
    const BUVector3 e = crossings[1] - start;
    const float lengthSq = e.LengthSq();
    // Also keeps the division by lengthSq below from blowing up.
    if (lengthSq < kNoSegmentSq)
        return false;
    float low = 0.0f;
    float high = 1.0f;
    // Both sector planes narrow the same range in turn; low < high then rejects a range that has
    // become empty or a single point.
    if (!ClipToNegativeSide(arc.sectorNormalA, arc.sectorDistanceA, start, e, low, high) ||
        !ClipToNegativeSide(arc.sectorNormalB, arc.sectorDistanceB, start, e, low, high) || !(low < high))
        return false;
    // Projects the centre onto the segment and holds it inside the part the sector left;
    // std::clamp needs low <= high, which the test above ensures.
    const float t = std::clamp((arc.centre - start).Dot(e) / lengthSq, low, high);
    const BUVector3 nearest = start + e * t;
    const float distance = (nearest - arc.centre).Length();
    // An equal distance passes, so of two equally near triangles the later one gives the contact.
    if (distance > best)
        return false;
    best = distance;
    contact = nearest;
    return true;
}

bool PSRequestUtils::TestArcVsTriangles(const TestArcCircleCollisionIn& arc, const PSEnvColTriangle* triangles,
                                        unsigned count, float& best, BUVector3& contact)
{
    bool touched = false;
    for (unsigned i = 0; i < count; ++i) {
        const PSEnvColTriangleData& t = triangles[i].data;
        const float y = t.plane.mNormal.y;
        if (y > arc.normalYLow && y < arc.normalYHigh)
            continue;
        // best carries over from one triangle to the next, so contact ends up as the nearest point
        // of the whole set.
        touched |= TestArcVsTriangle(arc, t.vertices[0], t.vertices[1], t.vertices[2], best, contact);
    }
    return touched;
}

bool PSRequestUtils::SphereTouchesTriangle(const PSEnvColTriangleData& t, const BUVector3& c, float r)
{
    const float plane = t.plane.mNormal.Dot(c) + t.plane.mD;
    const float rSq = r * r;
    // Comparing squares covers both sides of the plane with one test.
    if (plane * plane > rSq)
        return false;
    float farthest = 0.0f;
    unsigned edge = kTriangleEdges;
    for (unsigned i = 0; i < kTriangleEdges; ++i) {
        const float distance = t.edgePlanes[i].mNormal.Dot(c) + t.edgePlanes[i].mD;
        if (distance <= farthest)
            continue;
        // Edge planes are at right angles to the triangle's plane, so the two distances combine as
        // squares. With r = 1, plane 0.6 and distance 0.9 the sum is 0.36 + 0.81 = 1.17, and the
        // sphere misses.
        if (distance * distance + plane * plane > rSq)
            return false;
        farthest = distance;
        edge = i;
    }
    if (edge == kTriangleEdges)
        return true;
    const BUVector3& a = t.vertices[edge];
    const BUVector3& b = t.vertices[(edge + 1) % kTriangleEdges];
    // The centre may be near the edge's line yet past one of its ends, so the distance to the
    // segment itself decides.
    return PSShape::PointSegmentDistanceSq(nullptr, c, a, b) <= rSq;
}

GOGameObj* PSRequestUtils::ResolveRequester(uint32_t handle)
{
    // The two special handles are dealt with first so that they do not reach the handle table.
    if (handle == GOGameObjMgrBC::kHandleCurrentLogic) {
        const GLLogicInstance* running = GLLogicMgrBC::GetCurrentLogicInstance();
        return running ? running->mpOwner : nullptr;
    }
    if (handle == GOGameObjMgrBC::kHandleQueryLast)
        return nullptr;
    return GOGameObjMgrBC::ResolveHandle(handle, false);
}

void PSRequestUtils::NotifyTriangleHit(GOGameObj& object, const PSRayIntersectIn& ray, const PSRayIntersectOut& out,
                                       float fraction, const PSEnvColMaterial* material, PSEnvColTriangle* triangle)
{
    PSRayIntersectionOut message;
    // Must come first: the lines below replace the fraction, triangle, material index and
    // environment that it copies from out.
    FillRayResult(message, ray, out, PSRayIntersectionOut::kResultEnvironment);
    message.fraction = fraction;
    message.triangle = triangle;
    // The index and the environment both come from the material's map, so without a map both get
    // their "none" values.
    const bool mapped = material != nullptr && material->collisionMap != nullptr;
    message.materialIndex =
        mapped ? material->collisionMap->GetMaterialIndex(material) : PSRayIntersectionOut::kNoMaterial;
    message.environment =
        mapped ? material->collisionMap->GetEnvironmentHandle() : PSRayIntersectionOut::kNoEnvironment;
    object.SendMessage(kMsgRayTriangleHit, &message);
}
