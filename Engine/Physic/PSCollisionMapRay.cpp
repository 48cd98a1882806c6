// The ray queries of a collision map: the front-to-back octree walk of a
// thin ray, and the sorted leaf list of a ray with radius.
#include <algorithm>
#include <cmath>
#include <new>

#include "Engine/GameObj/GOGameObj.h"
#include "Engine/Physic/PSColSphere.h"
#include "Engine/Physic/PSCollisionMap.h"
#include "Engine/Physic/PSEnvColTestUtils.h"
#include "Engine/Physic/PSRayIntersectIn.h"
#include "Engine/Physic/PSRayIntersectOut.h"
#include "Engine/Physic/PSRayIntersectionIn.h"
#include "Engine/Physic/PSRequestUtils.h"

namespace {

// Exit fraction when no axis of the ray moves.
constexpr float kNoExit = 10000.0f;
// A segment this short on an axis is a point on that axis.
constexpr float kFlatExtent = 0.0001f;
// Leaves a radius ray sorts without growing its list.
constexpr uint32_t kSortedLeaves = 3072;
constexpr uint32_t kSortedLeavesGrowth = 512;

using PSEnvColTestUtils::Comp;
using PSEnvColTestUtils::SetComp;

using TriangleTest = bool (*)(PSEnvColTriangle&, const PSRayIntersectIn&, PSRayIntersectOut&, float&,
                              PSEnvColMaterial*&, PSEnvColTriangle*&, BUVector3&);

} // namespace

// The state of one ray query over a map.
class PSCollisionMapRayWalk {
public:
    struct LeafKey {
        uint32_t node;
        float key;
    };

    PSCollisionMapRayWalk(PSCollisionMap& map, const PSRayIntersectIn& in, PSRayIntersectOut& out, float& fraction,
                          TriangleTest test)
        : mMap(map), mIn(in), mOut(out), mFraction(fraction), mTest(test)
    {
    }
    ~PSCollisionMapRayWalk()
    {
        if (mpLeaves != mLeaves)
            delete[] mpLeaves;
    }
    PSCollisionMapRayWalk(const PSCollisionMapRayWalk&) = delete;
    PSCollisionMapRayWalk& operator=(const PSCollisionMapRayWalk&) = delete;

    bool WalkNoRadius(uint32_t index);
    bool WalkWithRadius();

private:
    bool Leaf(const PSOctreeNode& leaf);
    bool NotifyLeaf(const PSOctreeNode& leaf);
    bool TouchesNode(const PSOctreeNode& node, float fraction) const;
    void FindIntersectingNodes(uint32_t index);
    bool AddLeaf(uint32_t index);

    PSCollisionMap& mMap;
    const PSRayIntersectIn& mIn;
    PSRayIntersectOut& mOut;
    float& mFraction;
    TriangleTest mTest;
    LeafKey mLeaves[kSortedLeaves];
    LeafKey* mpLeaves = mLeaves;
    uint32_t muiLeafCount = 0;
    uint32_t muiLeafCapacity = kSortedLeaves;
};

// Slab entry into the node, then its children front to back: the child
// holding the entry point first, then across the face the ray leaves it by.
bool PSCollisionMapRayWalk::WalkNoRadius(uint32_t index)
{
    const PSOctreeNode& node = mMap.mpNodes[index];
    const BUVector3 r = mIn.start - node.centre;
    const BUVector3& d = mIn.rayVector;
    float entry = 0.0f;
    for (unsigned a = 0; a < 3; ++a) {
        const float ra = Comp(r, a);
        const float ha = Comp(node.halfSize, a);
        if (std::fabs(ra) <= ha)
            continue;
        const float da = Comp(d, a);
        if (!(ra * da < 0.0f))
            return false;
        const float f = (std::fabs(ra) - ha) / std::fabs(da);
        if (f > entry) {
            if (f > mFraction)
                return false;
            entry = f;
        }
    }
    if (node.IsLeaf())
        return Leaf(node);
    const BUVector3 e = r + d * entry;
    unsigned child = (e.x > 0.0f ? 1u : 0u) | (e.y > 0.0f ? 2u : 0u) | (e.z > 0.0f ? 4u : 0u);
    const BUVector3 quarter = node.halfSize * 0.5f;
    BUVector3 rc = r;
    for (unsigned a = 0; a < 3; ++a)
        SetComp(rc, a, Comp(rc, a) - ((child & (1u << a)) != 0 ? Comp(quarter, a) : -Comp(quarter, a)));
    bool hit = false;
    for (;;) {
        if (node.HasChild(child) && WalkNoRadius(node.children[child])) {
            hit = true;
            if ((mIn.flags & PSRayIntersectionIn::kFlagFirstContact) != 0)
                return true;
        }
        float exit = kNoExit;
        unsigned exitAxis = 0;
        for (unsigned a = 0; a < 3; ++a) {
            const float da = Comp(d, a);
            if (da == 0.0f)
                continue;
            const float face = da > 0.0f ? Comp(quarter, a) : -Comp(quarter, a);
            const float f = (face - Comp(rc, a)) / da;
            if (f < exit) {
                exit = f;
                exitAxis = a;
            }
        }
        if (exit > mFraction)
            break;
        const unsigned bit = 1u << exitAxis;
        const bool up = Comp(d, exitAxis) > 0.0f;
        if (up == ((child & bit) != 0))
            break;
        child ^= bit;
        SetComp(rc, exitAxis, Comp(rc, exitAxis) + (up ? -Comp(node.halfSize, exitAxis) : Comp(node.halfSize, exitAxis)));
    }
    return hit;
}

bool PSCollisionMapRayWalk::Leaf(const PSOctreeNode& leaf)
{
    if (mIn.flags & PSRayIntersectionIn::kFlagNotifyTriangles)
        return NotifyLeaf(leaf);
    PSEnvColMaterial* material = nullptr;
    PSEnvColTriangle* triangle = nullptr;
    BUVector3 normal(0.0f, 0.0f, 0.0f);
    bool hit = false;
    PSEnvColTriangle* const* triangles = mMap.LeafTriangles(leaf);
    // A leaf's triangles lie anywhere in the map's pages, and most are
    // rejected on their plane alone: asking for all of them at once lets
    // their loads overlap instead of waiting for each in turn.
    for (uint32_t i = 0; i < leaf.triangleCount; ++i)
        __builtin_prefetch(triangles[i]);
    for (uint32_t i = 0; i < leaf.triangleCount; ++i)
        hit |= mTest(*triangles[i], mIn, mOut, mFraction, material, triangle, normal);
    if (PSRequestUtils::CheckRayIntersectionEnvColPrim(mIn, mOut, mMap.LeafPrims(leaf), leaf.primCount,
                                                       mMap.LeafInstances(leaf), leaf.instanceCount, mFraction,
                                                       material, normal)) {
        hit = true;
        triangle = nullptr;
    }
    if (!hit)
        return false;
    mOut.materialIndex = mMap.GetMaterialIndex(material);
    mOut.environment = mMap.GetEnvironmentHandle();
    mOut.triangle = triangle;
    mOut.fraction = mFraction;
    return true;
}

// Every triangle of the leaf the ray meets is told to the requesting
// object; the fraction is put back after each, so that triangles further
// along are met too. The result keeps the last one.
bool PSCollisionMapRayWalk::NotifyLeaf(const PSOctreeNode& leaf)
{
    GOGameObj* object = PSRequestUtils::ResolveRequester(mIn.requester);
    if (object == nullptr)
        return false;
    const float start = mFraction;
    bool hit = false;
    PSEnvColTriangle* const* triangles = mMap.LeafTriangles(leaf);
    for (uint32_t i = 0; i < leaf.triangleCount; ++i) {
        PSEnvColMaterial* material = nullptr;
        PSEnvColTriangle* triangle = nullptr;
        BUVector3 normal(0.0f, 0.0f, 0.0f);
        if (!mTest(*triangles[i], mIn, mOut, mFraction, material, triangle, normal))
            continue;
        hit = true;
        mOut.materialIndex = mMap.GetMaterialIndex(material);
        mOut.environment = mMap.GetEnvironmentHandle();
        mOut.triangle = triangle;
        mOut.fraction = mFraction;
        PSRequestUtils::NotifyTriangleHit(*object, mIn, mOut, mFraction, material, triangle);
        mFraction = start;
    }
    return hit;
}

// The node's box grown by the radius against the segment from the start
// over fraction of the ray, clipped slab by slab.
bool PSCollisionMapRayWalk::TouchesNode(const PSOctreeNode& node, float fraction) const
{
    const BUVector3 grow(mIn.radius, mIn.radius, mIn.radius);
    const BUVector3 min = node.centre - node.halfSize - grow;
    const BUVector3 max = node.centre + node.halfSize + grow;
    const BUVector3 extent = mIn.rayVector * fraction;
    float low = 0.0f;
    float high = 1.0f;
    for (unsigned a = 0; a < 3; ++a) {
        const float s = Comp(mIn.start, a);
        const float e = Comp(extent, a);
        if (std::fabs(e) <= kFlatExtent) {
            if (s < Comp(min, a) || s > Comp(max, a))
                return false;
            continue;
        }
        float t0 = (Comp(min, a) - s) / e;
        float t1 = (Comp(max, a) - s) / e;
        if (t0 > t1)
            std::swap(t0, t1);
        low = std::max(low, t0);
        high = std::min(high, t1);
        if (low > high)
            return false;
    }
    return true;
}

bool PSCollisionMapRayWalk::AddLeaf(uint32_t index)
{
    if (muiLeafCount == muiLeafCapacity) {
        const uint32_t capacity = muiLeafCapacity + kSortedLeavesGrowth;
        auto* grown = new (std::nothrow) LeafKey[capacity];
        if (grown == nullptr)
            return false;
        std::copy(mpLeaves, mpLeaves + muiLeafCount, grown);
        if (mpLeaves != mLeaves)
            delete[] mpLeaves;
        mpLeaves = grown;
        muiLeafCapacity = capacity;
    }
    mpLeaves[muiLeafCount++] = {index, mIn.rayVector.Dot(mMap.mpNodes[index].centre)};
    return true;
}

void PSCollisionMapRayWalk::FindIntersectingNodes(uint32_t index)
{
    const PSOctreeNode& node = mMap.mpNodes[index];
    if (!TouchesNode(node, 1.0f))
        return;
    if (node.IsLeaf()) {
        AddLeaf(index);
        return;
    }
    for (unsigned i = 0; i < PSOctreeNode::kChildren; ++i) {
        if (node.HasChild(i))
            FindIntersectingNodes(node.children[i]);
    }
}

bool PSCollisionMapRayWalk::WalkWithRadius()
{
    FindIntersectingNodes(0);
    std::sort(mpLeaves, mpLeaves + muiLeafCount, [](const LeafKey& a, const LeafKey& b) { return a.key < b.key; });
    bool hit = false;
    for (uint32_t i = 0; i < muiLeafCount; ++i) {
        const PSOctreeNode& leaf = mMap.mpNodes[mpLeaves[i].node];
        if (!TouchesNode(leaf, mFraction))
            continue;
        hit |= Leaf(leaf);
        if (hit && mFraction == 0.0f)
            return true;
    }
    return hit;
}

bool PSCollisionMap::CheckRayIntersectionNoRadius(const PSRayIntersectIn& in, PSRayIntersectOut& out,
                                                  float& fraction)
{
    if (muiNodeCount == 0)
        return false;
    PSCollisionMapRayWalk walk(*this, in, out, fraction, &PSRequestUtils::CheckRayIntersectionNoRadius);
    return walk.WalkNoRadius(0);
}

bool PSCollisionMap::CheckRayIntersectionWithRadius(const PSRayIntersectIn& in, PSRayIntersectOut& out,
                                                    float& fraction)
{
    if (muiNodeCount == 0)
        return false;
    // The sweep needs the ray's sphere at its start; make one when the query has none.
    PSRayIntersectIn ray = in;
    PSColSphere sphere;
    if (ray.sphereShape == nullptr) {
        PSRequestUtils::PlaceRaySphere(sphere, ray);
        ray.sphereShape = &sphere;
    }
    PSCollisionMapRayWalk walk(*this, ray, out, fraction, &PSRequestUtils::CheckRayIntersectionWithRadius);
    return walk.WalkWithRadius();
}
