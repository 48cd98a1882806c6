// The camera-view gathering of a collision map: the octree nodes the view
// planes do not wholly exclude, then each leaf's triangles (back faces and
// triangles outside one plane culled), instances and primitives, each item
// once per query.
#include <cmath>

#include "BaseUtils/Math/BUPlane.h"
#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSGetPrimInView.h"

namespace {

// Items of each kind one map query looks at.
constexpr uint32_t kViewGatherCapacity = 16384;

// A view plane's positive side is outside. The box is excluded only when its centre lies farther
// out than the box reaches along the normal. The normal need not be unit length, since both sides
// of the comparison scale with it.
bool BoxOutsidePlane(const BUPlane& plane, const BUVector3& centre, const BUVector3& half)
{
    const float projected =
        std::fabs(plane.mNormal.x * half.x) + std::fabs(plane.mNormal.y * half.y) + std::fabs(plane.mNormal.z * half.z);
    // With normal (1, 0, 0) and mD -10, a box of half size 1 centred at x 12 gives 2 > 1 and is
    // outside; centred at x 10.5 it gives 0.5 > 1, which is false, so it is kept.
    return plane.mNormal.Dot(centre) + plane.mD > projected;
}

} // namespace

struct PSCollisionMap::ViewGather {
    const BUPlane* planes;
    uint32_t planeCount;
    BUVector3 eye;
    uint32_t stamp;
    PSGetPrimInView& request;
    // The three counters run over the whole query, not one leaf: once a kind reaches
    // kViewGatherCapacity, later leaves add nothing more of that kind.
    uint32_t triangleCandidates = 0;
    uint32_t instanceCandidates = 0;
    uint32_t primCandidates = 0;

    // One excluding plane is enough. A box near a corner of the view can be outside the volume and
    // still pass, because no single plane has all of it on its outer side.
    bool NodeOutside(const PSOctreeNode& node) const
    {
        for (uint32_t p = 0; p < planeCount; ++p) {
            if (BoxOutsidePlane(planes[p], node.centre, node.halfSize))
                return true;
        }
        return false;
    }

    // False when the triangle is culled; else clipped tells whether some
    // plane cuts it.
    bool Classify(const PSEnvColTriangleData& t, bool& clipped) const
    {
        // The dot product is positive when the eye is behind the triangle's plane, so a one-sided
        // triangle shows its back and is dropped before any plane is tested.
        if (!PSEnvColTestUtils::IsTwoSided(t) && (t.vertices[0] - eye).Dot(t.plane.mNormal) > 0.0f)
            return false;
        clipped = false;
        for (uint32_t p = 0; p < planeCount; ++p) {
            // Counts the vertices beyond this plane: 3 culls the triangle, 1 or 2 mark it as
            // clipped, and 0 leaves the result of the earlier planes as it was.
            unsigned outside = 0;
            for (const BUVector3& v : t.vertices)
                outside += planes[p].mNormal.Dot(v) + planes[p].mD > 0.0f;
            if (outside == 3)
                return false;
            clipped = clipped || outside != 0;
        }
        return true;
    }
};

void PSCollisionMap::GetEnvPrimitiveFromView(const BUPlane* planes, uint32_t planeCount, const BUVector3& eye,
                                             PSGetPrimInView& request)
{
    // An empty map has no node 0 for the descent to start from.
    if (muiNodeCount == 0)
        return;
    ViewGather gather{planes, planeCount, eye, NextQueryStamp(), request};
    // Held for the whole descent, because the query writes its stamp into the map's own triangles,
    // instances and primitives.
    BUScopedLock lock(mCS);
    ClipCollisionWithCamPlanes(0, gather);
}

void PSCollisionMap::ClipCollisionWithCamPlanes(uint32_t index, ViewGather& gather)
{
    const PSOctreeNode& node = mpNodes[index];
    // Drops the whole subtree, which relies on a node's box enclosing everything below it.
    if (gather.NodeOutside(node))
        return;
    if (node.IsLeaf()) {
        GatherLeafInView(node, gather);
        return;
    }
    for (unsigned i = 0; i < PSOctreeNode::kChildren; ++i) {
        if (node.HasChild(i))
            ClipCollisionWithCamPlanes(node.children[i], gather);
    }
}

// Appends to the request from the counts it already holds. An item listed in several leaves is
// taken at the first one visited, since its stamp then equals the query's.
void PSCollisionMap::GatherLeafInView(const PSOctreeNode& leaf, ViewGather& gather)
{
    PSGetPrimInView& request = gather.request;
    const uint32_t stamp = gather.stamp;
    PSEnvColTriangle* const* triangles = LeafTriangles(leaf);
    for (uint32_t i = 0; i < leaf.triangleCount && gather.triangleCandidates < kViewGatherCapacity; ++i) {
        PSEnvColTriangle* triangle = triangles[i];
        uint32_t& flags = triangle->data.flags;
        if ((flags & PSEnvColTriangleData::kStampMask) == stamp ||
            (triangle->attrib->collisionFlags & request.mask) == 0)
            continue;
        // The stamp shares the flags word with other bits, which must survive. It is set before
        // culling, so a culled triangle is not classified again from another leaf.
        flags = (flags & ~PSEnvColTriangleData::kStampMask) | stamp;
        ++gather.triangleCandidates;
        bool clipped = false;
        // A full output array skips the classification, yet the triangle stays stamped and counted
        // as a candidate.
        if (request.triangleCount >= request.triangleCapacity || !gather.Classify(triangle->data, clipped))
            continue;
        // The clip flags are optional and run parallel to the triangles, so this entry must be
        // written before the count moves on.
        if (request.clipFlags != nullptr)
            request.clipFlags[request.triangleCount] = clipped ? PSGetPrimInView::kClipped : PSGetPrimInView::kInside;
        request.triangles[request.triangleCount++] = triangle;
    }
    PSEnvColPrimInstances* const* instances = LeafInstances(leaf);
    for (uint32_t i = 0; i < leaf.instanceCount && gather.instanceCandidates < kViewGatherCapacity; ++i) {
        PSEnvColPrimInstances* instance = instances[i];
        // Instances and primitives get no plane test of their own: lying in a leaf that passed is
        // enough.
        if (instance->queryStamp == stamp || !InstancePasses(*instance, request.mask))
            continue;
        instance->queryStamp = stamp;
        ++gather.instanceCandidates;
        if (request.instanceCount < request.instanceCapacity)
            request.instances[request.instanceCount++] = instance;
    }
    PSEnvColPrim* const* prims = LeafPrims(leaf);
    for (uint32_t i = 0; i < leaf.primCount && gather.primCandidates < kViewGatherCapacity; ++i) {
        PSEnvColPrim* prim = prims[i];
        if (prim->queryStamp == stamp || prim->shape == nullptr || (prim->attrib->collisionFlags & request.mask) == 0)
            continue;
        prim->queryStamp = stamp;
        ++gather.primCandidates;
        if (request.primCount < request.primCapacity)
            request.prims[request.primCount++] = prim->shape;
    }
}
