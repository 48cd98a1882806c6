// The arc query of a collision map: the leaves near the arc's sector, then
// each of their triangles, primitives and instances once.
#include <algorithm>
#include <cmath>

#include "BaseUtils/Multithread/BUScopedLock.h"
#include "Engine/Physic/PSColBox.h"
#include "Engine/Physic/PSColConvexHull.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSColSweptSphere.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSRequestUtils.h"
#include "Engine/Physic/PSShape.h"
#include "Engine/Physic/PSShapeScratch.h"
#include "Engine/Physic/TestArcCircleCollisionIn.h"
#include "Engine/Physic/TestArcCircleCollisionOutputData.h"

namespace {

using PSEnvColTestUtils::Comp;

// Passing this stamp to TestArcLeaf turns the duplicate filter off: TakeOnce then takes every item
// and writes nothing to it.
constexpr uint32_t kNoStamp = 0;

// The box lies wholly on the plane's positive side.
bool BoxBeyondPlane(const PSOctreeNode& node, const BUVector3& normal, float distance, const BUVector3& absNormal)
{
    // The right side is the box's half extent along the normal. With normal (0, 1, 0), distance
    // -5, centre height 8 and half height 2, the centre lies 3 above the plane and 3 > 2, so the
    // box is beyond it.
    return normal.Dot(node.centre) + distance > absNormal.Dot(node.halfSize);
}

bool BoxBeyondRadius(const PSOctreeNode& node, const BUVector3& centre, float radius)
{
    // Sums the squared gap on each axis where the centre lies outside the box, which gives the
    // squared distance to the box's nearest point. A box at (5, 0, 0) with half size (2, 1, 1) is
    // 3 away from a centre at the origin: 9 is beyond radius 2, while at radius 3 the box is kept.
    float distanceSq = 0.0f;
    for (unsigned a = 0; a < 3; ++a) {
        const float excess = std::fabs(Comp(centre, a) - Comp(node.centre, a)) - Comp(node.halfSize, a);
        if (excess > 0.0f)
            distanceSq += excess * excess;
    }
    return distanceSq > radius * radius;
}

bool MayMeetArc(const PSOctreeNode& node, const TestArcCircleCollisionIn& arc)
{
    // Each test alone can reject the box, but passing all four does not prove a touch. A box kept
    // needlessly costs only the exact tests of its items.
    return !BoxBeyondPlane(node, arc.planeNormal, arc.planeDistance, arc.planeAbsNormal) &&
           !BoxBeyondPlane(node, arc.sectorNormalA, arc.sectorDistanceA, arc.sectorAbsNormalA) &&
           !BoxBeyondPlane(node, arc.sectorNormalB, arc.sectorDistanceB, arc.sectorAbsNormalB) &&
           !BoxBeyondRadius(node, arc.centre, arc.radius);
}

// The material takes part in the arc query.
bool ArcMaterialPasses(const PSEnvColMaterial* material, const TestArcCircleCollisionIn& arc)
{
    // A single shared bit is enough to exclude: collision flags 0x6 against an exclusion mask of
    // 0x4 refuse the material.
    return PSRequestUtils::MaterialPasses(material, arc.envMask) &&
           (material->collisionFlags & arc.envExclusionMask) == 0;
}

// Takes the item when its stamp differs; stamp 0 takes everything.
template <class Stamp>
bool TakeOnce(Stamp& itemStamp, uint32_t stamp, uint32_t mask)
{
    if (stamp == kNoStamp)
        return true;
    if ((itemStamp & mask) == stamp)
        return false;
    // Only the masked bits change, because a triangle keeps its stamp in the same word as its
    // flags. With mask 0xFFFF and stamp 0x7D1, 0x800007D0 becomes 0x800007D1. The stamp must fit
    // within the mask, or the comparison above could not match.
    itemStamp = (itemStamp & ~mask) | stamp;
    return true;
}

} // namespace

bool PSCollisionMap::GetArcCircleCollisionNodesBranch(uint32_t index, const TestArcCircleCollisionIn& arc,
                                                      uint32_t* leaves, uint32_t capacity, uint32_t& count) const
{
    // Only the children are tested against the arc, not this node itself, so a root that is a leaf
    // has to be handled by the caller.
    const PSOctreeNode& node = mpNodes[index];
    for (unsigned i = 0; i < PSOctreeNode::kChildren; ++i) {
        if (!node.HasChild(i))
            continue;
        const uint32_t childIndex = node.children[i];
        const PSOctreeNode& child = mpNodes[childIndex];
        if (!MayMeetArc(child, arc))
            continue;
        if (!child.IsLeaf()) {
            if (!GetArcCircleCollisionNodesBranch(childIndex, arc, leaves, capacity, count))
                return false;
            continue;
        }
        // The false return passes up through every level and ends the walk. The leaves gathered so
        // far stay in the array.
        if (count >= capacity)
            return false;
        leaves[count++] = childIndex;
    }
    return true;
}

bool PSCollisionMap::TestArcCircleCollision(const TestArcCircleCollisionIn& arc,
                                            TestArcCircleCollisionOutputData& output)
{
    if (muiNodeCount == 0)
        return false;
    // A lone leaf shares its items with no other leaf, so it needs neither a stamp nor the lock.
    if (mpNodes[0].IsLeaf())
        return TestArcLeaf(mpNodes[0], arc, output, kNoStamp);
    uint32_t leaves[kMaxArcLeaves];
    uint32_t count = 0;
    GetArcCircleCollisionNodesBranch(0, arc, leaves, kMaxArcLeaves, count);
    if (count == 0)
        return false;
    // The gathering above only reads nodes. From here on stamps are written into items that all
    // queries of this map share, so the lock is held until the last leaf is done.
    BUScopedLock lock(mCS);
    const uint32_t stamp = NextQueryStamp();
    bool touched = false;
    // The call stands left of the || so that each leaf is tested even after a touch, since a later
    // leaf may hold a nearer one.
    for (uint32_t i = 0; i < count; ++i)
        touched = TestArcLeaf(mpNodes[leaves[i]], arc, output, stamp) || touched;
    return touched;
}

bool PSCollisionMap::TestArcLeaf(const PSOctreeNode& leaf, const TestArcCircleCollisionIn& arc,
                                 TestArcCircleCollisionOutputData& output, uint32_t stamp)
{
    bool touched = false;
    // Called after an accepted touch, so that the flags, material and triangle in output belong to
    // the same item as its distance and point.
    auto record = [&](const PSEnvColMaterial* material, PSEnvColTriangle* triangle) {
        output.collisionFlags = material->collisionFlags;
        output.environment = mhEnvironment;
        output.materialIndex = GetMaterialIndex(material);
        output.triangle = triangle;
        touched = true;
    };
    PSEnvColTriangle* const* triangles = LeafTriangles(leaf);
    for (uint32_t i = 0; i < leaf.triangleCount; ++i) {
        PSEnvColTriangle* triangle = triangles[i];
        // The stamp is set before the other filters. A triangle they refuse is skipped in later
        // leaves too, where the answer would be the same.
        if (!TakeOnce(triangle->data.flags, stamp, PSEnvColTriangleData::kStampMask))
            continue;
        const float normalY = triangle->data.plane.mNormal.y;
        // The bounds themselves are not skipped: with a low of -0.5 and a high of 0.5, a normal
        // with y 0 is passed over and one with y 0.5 is tested.
        if ((normalY > arc.normalYLow && normalY < arc.normalYHigh) || !ArcMaterialPasses(triangle->attrib, arc))
            continue;
        const BUVector3* v = triangle->data.vertices;
        if (!PSRequestUtils::TestArcVsTriangle(arc, v[0], v[1], v[2], output.distance, output.point))
            continue;
        output.normal = triangle->data.plane.mNormal;
        record(triangle->attrib, triangle);
    }
    PSEnvColPrim* const* prims = LeafPrims(leaf);
    for (uint32_t i = 0; i < leaf.primCount; ++i) {
        PSEnvColPrim* prim = prims[i];
        // The shape is null when the loader met a shape record of a kind it does not build.
        if (!TakeOnce(prim->queryStamp, stamp, kStampMask) || prim->shape == nullptr ||
            !ArcMaterialPasses(prim->attrib, arc))
            continue;
        if (prim->shape->TestArcIntersection(arc, output.distance, output.point))
            record(prim->attrib, nullptr);
    }
    alignas(PSShapeScratch::kAlign) uint8_t scratch[PSShapeScratch::kSize];
    PSEnvColPrimInstances* const* instances = LeafInstances(leaf);
    for (uint32_t i = 0; i < leaf.instanceCount; ++i) {
        PSEnvColPrimInstances* instance = instances[i];
        // The stamp sits on the instance and not on its primitives, because several instances can
        // share one primitive list, each placing it elsewhere.
        if (!TakeOnce(instance->queryStamp, stamp, kStampMask))
            continue;
        for (uint32_t k = 0; k < instance->primList->count; ++k) {
            const PSEnvColPrim& prim = *instance->primList->prims[k];
            if (prim.shape == nullptr || !ArcMaterialPasses(prim.attrib, arc))
                continue;
            // The shared shape must stay unplaced, so a copy built in the scratch buffer is moved
            // by the instance's placement and tested instead.
            PSShape* copy = prim.shape->Copy(nullptr, scratch);
            copy->PrecalcData(nullptr, &instance->placement, prim.shape->worldTransform, false);
            const bool found = copy->TestArcIntersection(arc, output.distance, output.point);
            // The copy lives in a stack buffer, so its destructor is called by hand before the
            // next primitive reuses the bytes.
            copy->~PSShape();
            if (found)
                record(prim.attrib, nullptr);
        }
    }
    return touched;
}
