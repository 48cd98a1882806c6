#include "Engine/Physic/PSRequestUtils.h"

#include "BaseUtils/Math/BUBox.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSEnvColTriangle.h"

namespace {

constexpr unsigned kBoxCorners = 8;
constexpr unsigned kBoxFaces = 6;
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
        box = BUBox(BUVector3(0.0f, 0.0f, 0.0f), static_cast<const PSColBox*>(shape)->halfExtents);
        return true;
    case COLPRIM_CONVEX_HULL:
        shape->GetOabb(box);
        return true;
    default:
        return false;
    }
}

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
        const BUVector3 local(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z);
        shape->worldTransform.TransformPoint(corners[i], box.mCenter + local);
    }
    unsigned written = 0;
    for (unsigned f = 0; f < kBoxFaces && capacity - written >= kTrianglesPerFace; ++f) {
        const unsigned* q = kFaceCorners[f];
        ComputePrimFromPoints(&triangles[written], corners[q[0]], corners[q[1]], corners[q[2]]);
        ComputePrimFromPoints(&triangles[written + 1], corners[q[0]], corners[q[2]], corners[q[3]]);
        triangles[written].attrib = material;
        triangles[written + 1].attrib = material;
        written += kTrianglesPerFace;
    }
    return written;
}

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
        const BUVector3 edgeNormal = PlaneNormal(normal, above - data.vertices[(k + 1) % 3]);
        data.edgePlanes[k] = BUPlane(edgeNormal, -edgeNormal.Dot(above));
    }
}
