// The sphere-volume gathering of a collision map: the octree branches the
// sphere reaches, then each leaf's triangles, instances and primitives the
// sphere touches, each item once per query.
#include <cmath>

#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSGetPrimInVolume.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSShape.h"

namespace {

// Children kept when the sphere lies wholly on the + or - side of an axis.
constexpr uint32_t kPlusSide[3] = {0xAA, 0xCC, 0xF0};
// Bit i stands for child i, and child bits 0, 1 and 2 mean the + side of x, y and z. So 0x55 keeps
// children 0, 2, 4 and 6, the ones with the x bit clear.
constexpr uint32_t kMinusSide[3] = {0x55, 0x33, 0x0F};

using PSEnvColTestUtils::Comp;

// Squared distance from p to the box centre +- half.
float BoxDistanceSq(const BUVector3& p, const BUVector3& centre, const BUVector3& half)
{
    float distanceSq = 0.0f;
    for (unsigned a = 0; a < 3; ++a) {
        // Negative while p lies within the box's extent on this axis, so a point inside the box
        // ends at 0. With p 5 from the centre and a half size of 3, the excess is 2 and adds 4.
        const float excess = std::fabs(Comp(p, a) - Comp(centre, a)) - Comp(half, a);
        if (excess > 0.0f)
            distanceSq += excess * excess;
    }
    return distanceSq;
}

bool SphereTouchesBox(const PSGetPrimInVolume& request, const BUVector3& min, const BUVector3& max)
{
    return BoxDistanceSq(request.centre, (min + max) * 0.5f, (max - min) * 0.5f) <= request.radius * request.radius;
}

} // namespace

void PSCollisionMap::GetPrimitivesInSphere(PSGetPrimInVolume& request)
{
    // Results are appended after the request's current counts. A triangle array with no room left
    // ends the query before instances and primitives are looked at.
    if (muiNodeCount == 0 || request.triangleCount >= request.triangleCapacity)
        return;
    // One stamp serves the whole walk: an item listed in several leaves is recognised by it and
    // added once.
    const uint32_t stamp = NextQueryStamp();
    if (mpNodes[0].IsLeaf())
        GatherLeafInSphere(mpNodes[0], request, stamp);
    else
        GatherInSphere(0, request, stamp);
}

// Expects an inner node, since it reads the children; callers send leaves to GatherLeafInSphere.
void PSCollisionMap::GatherInSphere(uint32_t index, PSGetPrimInVolume& request, uint32_t stamp)
{
    const PSOctreeNode& node = mpNodes[index];
    const BUVector3 offset = request.centre - node.centre;
    const float r = request.radius;
    float distanceSq = 0.0f;
    uint32_t kept = node.flags & PSOctreeNode::kChildMask;
    for (unsigned a = 0; a < 3; ++a) {
        const float o = Comp(offset, a);
        const float excess = std::fabs(o) - Comp(node.halfSize, a);
        if (excess > 0.0f) {
            distanceSq += excess * excess;
            if (distanceSq > r * r)
                return;
        }
        // The sphere clears the centre plane only when its centre is more than r away; otherwise
        // both sides stay. With r = 2 and offset (3, 0, -3), 0xAA & 0x0F leaves 0x0A, children 1
        // and 3.
        if (o > r)
            kept &= kPlusSide[a];
        else if (o < -r)
            kept &= kMinusSide[a];
    }
    for (unsigned i = 0; i < PSOctreeNode::kChildren; ++i) {
        if ((kept & (1u << i)) == 0)
            continue;
        const PSOctreeNode& child = mpNodes[node.children[i]];
        if (child.IsLeaf())
            GatherLeafInSphere(child, request, stamp);
        else
            GatherInSphere(node.children[i], request, stamp);
    }
}

void PSCollisionMap::GatherLeafInSphere(const PSOctreeNode& leaf, PSGetPrimInVolume& request, uint32_t stamp)
{
    const float r = request.radius;
    // The parent tested its own box and the centre planes, not this leaf's box, so a kept leaf can
    // still be out of reach.
    if (BoxDistanceSq(request.centre, leaf.centre, leaf.halfSize) > r * r)
        return;
    PSEnvColTriangle* const* triangles = LeafTriangles(leaf);
    for (uint32_t i = 0; i < leaf.triangleCount && request.triangleCount < request.triangleCapacity; ++i) {
        PSEnvColTriangle* triangle = triangles[i];
        uint32_t& flags = triangle->data.flags;
        // The stamp and mask checks come first to spare the costlier geometry test.
        if ((flags & PSEnvColTriangleData::kStampMask) == stamp || (triangle->attrib->collisionFlags & request.mask) == 0 ||
            !PSRequestUtils::SphereTouchesTriangle(triangle->data, request.centre, r))
            continue;
        // The stamp shares this word with other flags, which must survive. Only accepted triangles
        // are stamped.
        flags = (flags & ~PSEnvColTriangleData::kStampMask) | stamp;
        request.triangles[request.triangleCount++] = triangle;
    }
    PSEnvColPrimInstances* const* instances = LeafInstances(leaf);
    for (uint32_t i = 0; i < leaf.instanceCount && request.instanceCount < request.instanceCapacity; ++i) {
        PSEnvColPrimInstances* instance = instances[i];
        if (instance->queryStamp == stamp || !InstancePasses(*instance, request.mask) ||
            !SphereTouchesBox(request, instance->boxMin, instance->boxMax))
            continue;
        instance->queryStamp = stamp;
        request.instances[request.instanceCount++] = instance;
    }
    PSEnvColPrim* const* prims = LeafPrims(leaf);
    for (uint32_t i = 0; i < leaf.primCount && request.primCount < request.primCapacity; ++i) {
        PSEnvColPrim* prim = prims[i];
        // The shape is dereferenced below, so a primitive without one is dropped here.
        if (prim->queryStamp == stamp || prim->shape == nullptr || (prim->attrib->collisionFlags & request.mask) == 0)
            continue;
        BUVector3 min;
        BUVector3 max;
        // Unlike instances, which carry a stored box, a primitive's box is worked out from its
        // shape's current world transform.
        prim->shape->CalculateAabb(prim->shape->worldTransform, min, max);
        if (!SphereTouchesBox(request, min, max))
            continue;
        prim->queryStamp = stamp;
        request.prims[request.primCount++] = prim;
    }
}
