// The map's spatial queries: the triangle a segment crosses and the
// triangle whose centre is nearest a point, over the octree block (nodes
// read through their byte offsets, links checked at load).
#include <bit>
#include <cmath>

#include "BaseUtils/Math/BUSphere.h"
#include "Engine/Loading/LDOctreeBlock.h"
#include "Engine/NavMesh/NMNavMeshMap.h"
#include "Engine/NavMesh/NMNavMeshMgr.h"
#include "Engine/Physic/PSShape.h"

namespace {

constexpr unsigned kAxes = 3;
// Nodes are named by byte offset into the block, and the root sits at its start.
constexpr uint32_t kRootNode = 0;
constexpr unsigned kCentreWord = 1;
constexpr unsigned kHalfSizeWord = 4;
// Larger than any segment parameter: the exit search starts from it.
constexpr float kNoExit = 10000.0f;
// A point on a node's split plane is handed to one child, whose box it may
// miss by a rounding error: boxes are taken this much larger (metres).
constexpr float kBoxSlack = 1e-4f;
// Keeps the low 16 bits of an environment handle: 0x00030007 gives 7.
constexpr uint32_t kEnvironmentIndexMask = 0xFFFF;

// One node of the octree block.
class Node {
public:
    // Links are byte offsets while the block is an array of words, so an offset of 64 starts at
    // word 16. The node only points into the block and must not outlive it.
    Node(const uint32_t* block, uint32_t offset) : mpWords(block + offset / NMNavMeshMap::kWordSize) {}

    uint32_t Flags() const { return mpWords[0]; }
    bool IsLeaf() const { return (Flags() & LDOctreeBlock::kFlagLeaf) != 0; }
    bool HasChild(unsigned i) const { return (Flags() & (1u << i)) != 0; }
    uint32_t ChildMask() const { return Flags() & LDOctreeBlock::kChildMask; }
    // Gives the child's byte offset. Slots are indexed by octant, so HasChild has to be asked
    // first.
    uint32_t Child(unsigned i) const { return mpWords[LDOctreeBlock::kBodyWord + i]; }
    float Centre(unsigned axis) const { return std::bit_cast<float>(mpWords[kCentreWord + axis]); }
    float Half(unsigned axis) const { return std::bit_cast<float>(mpWords[kHalfSizeWord + axis]); }
    // The same word is the first child slot of an inner node, so this means something only for a
    // leaf.
    uint32_t ReferenceCount() const { return mpWords[LDOctreeBlock::kBodyWord]; }
    const uint32_t* Reference(uint32_t i) const
    {
        // Skips the count word, then two words for each earlier reference.
        return mpWords + LDOctreeBlock::kBodyWord + 1 + i * NMNavMeshMap::kOctreeEntryWords;
    }

private:
    const uint32_t* mpWords;
};

float Axis(const BUVector3& v, unsigned axis)
{
    // The axis numbers match the octant bits: bit 0 of a child index is the upper half along x,
    // bit 1 along y, bit 2 along z.
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

// True when the sphere reaches the node's box.
bool SphereTouches(const Node& node, const BUSphere& sphere)
{
    // Starts from the squared radius and takes off the squared distance to the box, axis by axis.
    // With radius 5 and a centre 3 outside along x and 4 along y, 25 - 9 - 16 leaves 0, which
    // still counts as touching.
    float left = sphere.mRadius * sphere.mRadius;
    for (unsigned axis = 0; axis < kAxes; ++axis) {
        const float outside = std::fabs(Axis(sphere.mCenter, axis) - node.Centre(axis)) - node.Half(axis);
        if (outside > 0.0f)
            left -= outside * outside;
    }
    return left >= 0.0f;
}

} // namespace

bool NMNavMeshMap::HitsTriangle(const NMNavMeshTriInfos& triangle, const BUVector3& origin,
                                const BUVector3& direction, float& t)
{
    const BUVector3* v = triangle.maVertices;
    // The line test runs first and does not receive t, so when it fails the caller's limit is
    // unchanged.
    return PSShape::IntersectLineTriangle(origin, direction, v[0], v[1], v[2]) &&
           PSShape::IntersectLineSegmentTriangle(origin, direction, v[0], v[1], v[2], t);
}

const NMNavMeshTriInfos* NMNavMeshMap::Referenced(const uint32_t* reference, uint32_t wanted) const
{
    const uint32_t mesh = reference[0];
    const uint32_t triangle = reference[1];
    // The mesh index is checked before it is used to fetch the triangle count, because leaf
    // references were accepted unchecked at load.
    if ((wanted != NMNavOctreeInfo::kAllMeshes && mesh != wanted) || mesh >= muiNavMeshCount ||
        triangle >= mpMeshes[mesh].muiTriCount)
        return nullptr;
    return &mpMeshes[mesh].mpTriangles[triangle];
}

void NMNavMeshMap::FindTriIdxFromRay(unsigned int mesh, const BUVector3& origin, const BUVector3& direction,
                                     unsigned int hint, bool nearest, float& t, NMNavOctreeInfo& info) const
{
    // Set before any early return, so a caller can tell a miss by kNoTriangle. The mesh stored
    // here also tells the octree walk which mesh to keep to.
    info = {mesh, NMNavOctreeInfo::kNoTriangle};
    if (mesh >= muiNavMeshCount && mesh != NMNavOctreeInfo::kAllMeshes)
        return;
    // The hint is an index within one mesh, so it can't be used when all meshes are searched. Nor
    // is it tried for the nearest hit, since this path stops at the first triangle crossed.
    if (!nearest && mesh != NMNavOctreeInfo::kAllMeshes && hint < mpMeshes[mesh].muiTriCount) {
        const NMNavMesh& navMesh = mpMeshes[mesh];
        if (HitsTriangle(navMesh.mpTriangles[hint], origin, direction, t)) {
            info.muiTriangle = hint;
            return;
        }
        // The hint has been tested already; listing it keeps links back to it from testing it
        // again.
        uint32_t visited[kMaxNeighbourVisits] = {hint};
        uint32_t visitedCount = 1;
        const uint32_t found = FindTriIdxFromPointInNeighbors(navMesh, navMesh.mpTriangles[hint], origin, direction,
                                                              kNeighbourDepth, visited, visitedCount, t);
        if (found != NMNavOctreeInfo::kNoTriangle) {
            info.muiTriangle = found;
            return;
        }
    }
    if (mpOctree == nullptr)
        return;
    NMNavRayIntersectIn ray;
    ray.mOrigin = origin;
    ray.mDirection = direction;
    ray.muiFlags = nearest ? 0 : NMNavRayIntersectIn::kFlagStopAtFirstHit;
    // The caller's t is the limit for the whole walk, so only hits up to it are recorded.
    CheckRayIntersection(kRootNode, ray, info, t);
}

// Goes depth first: each neighbour is tested, then its own neighbours, before the next one. The
// result is the first triangle found in that order, not the one nearest the origin. Depth has to
// be at least 1, because the test for the last step subtracts from it unsigned.
uint32_t NMNavMeshMap::FindTriIdxFromPointInNeighbors(const NMNavMesh& mesh, const NMNavMeshTriInfos& triangle,
                                                      const BUVector3& origin, const BUVector3& direction,
                                                      unsigned int depth, uint32_t* visited, uint32_t& visitedCount,
                                                      float& t) const
{
    for (uint32_t neighbour : triangle.mauiNeighbours) {
        // Only triangles of this mesh; a list already full (links that do
        // not pair up) ends the walk.
        if (neighbour >= mesh.muiTriCount || visitedCount == kMaxNeighbourVisits)
            continue;
        bool seen = false;
        for (uint32_t i = 0; i < visitedCount && !seen; ++i)
            seen = visited[i] == neighbour;
        if (seen)
            continue;
        // Listed before the test and the descent, so loops in the adjacency end. The list is
        // shared by all branches, and a triangle is tested once at most.
        visited[visitedCount++] = neighbour;
        if (HitsTriangle(mesh.mpTriangles[neighbour], origin, direction, t))
            return neighbour;
        // The last step tests its neighbours but does not expand them. From depth 3 that gives up
        // to 3, then 6, then 12 new triangles.
        if (depth - 1 == 0)
            continue;
        const uint32_t found = FindTriIdxFromPointInNeighbors(mesh, mesh.mpTriangles[neighbour], origin, direction,
                                                              depth - 1, visited, visitedCount, t);
        if (found != NMNavOctreeInfo::kNoTriangle)
            return found;
    }
    return NMNavOctreeInfo::kNoTriangle;
}

bool NMNavMeshMap::CheckRayIntersection(uint32_t node, const NMNavRayIntersectIn& ray, NMNavOctreeInfo& info,
                                        float& t) const
{
    // The wanted mesh is passed by value because a hit overwrites info.muiNavMesh. Read from info
    // during the walk, a search over all meshes would shrink to the mesh of its first hit.
    return CheckRayIntersection(node, ray, info.muiNavMesh, info, t);
}

bool NMNavMeshMap::CheckRayIntersection(uint32_t offset, const NMNavRayIntersectIn& ray, uint32_t wanted,
                                        NMNavOctreeInfo& info, float& t) const
{
    const Node node(mpOctree, offset);
    // Slab rejection: leaving the box, or entering it only past t.
    float entry = 0.0f;
    for (unsigned axis = 0; axis < kAxes; ++axis) {
        const float q = Axis(ray.mOrigin, axis) - node.Centre(axis);
        const float d = Axis(ray.mDirection, axis);
        // An origin already between the two faces of this axis puts no limit on the entry.
        if (std::fabs(q) <= node.Half(axis) + kBoxSlack)
            continue;
        // The origin is outside, and the segment runs parallel to the faces or away from them, so
        // it can't reach the box.
        if (q * d >= 0.0f)
            return false;
        // The box is entered when the last of its slabs is. With the centre at 0, half size 10,
        // origin -30 and direction 40, that is (30 - 10) / 40 = 0.5. A segment passing diagonally
        // by the box can still get through here; that costs extra tests but no false hit, as
        // HitsTriangle decides.
        entry = std::fmax(entry, (std::fabs(q) - node.Half(axis)) / std::fabs(d));
        // In a nearest search t shrinks with each hit, so this also drops boxes that begin behind
        // the best one.
        if (entry > t)
            return false;
    }
    const bool stopAtFirst = (ray.muiFlags & NMNavRayIntersectIn::kFlagStopAtFirstHit) != 0;
    bool hit = false;
    if (node.IsLeaf()) {
        for (uint32_t i = 0; i < node.ReferenceCount(); ++i) {
            const uint32_t* reference = node.Reference(i);
            const NMNavMeshTriInfos* triangle = Referenced(reference, wanted);
            // A hit lowers t, so later triangles, here and in other nodes, have to be crossed no
            // later than that.
            if (triangle == nullptr || !HitsTriangle(*triangle, ray.mOrigin, ray.mDirection, t))
                continue;
            info.muiNavMesh = reference[0];
            info.muiTriangle = reference[1];
            hit = true;
            if (stopAtFirst)
                return true;
        }
        return hit;
    }
    // Step through the children the segment passes, from the entry octant.
    unsigned child = 0;
    for (unsigned axis = 0; axis < kAxes; ++axis) {
        // Picks the octant holding the entry point: above the centre along x and z but not y gives
        // 1 + 4 = 5. A point exactly on a split plane goes to the lower half.
        if (Axis(ray.mOrigin + ray.mDirection * entry, axis) > node.Centre(axis))
            child |= 1u << axis;
    }
    for (;;) {
        // An absent child is empty space, so the walk steps across it and goes on.
        if (node.HasChild(child) && CheckRayIntersection(node.Child(child), ray, wanted, info, t)) {
            hit = true;
            if (stopAtFirst)
                return true;
        }
        float exit = kNoExit;
        unsigned exitAxis = kAxes;
        for (unsigned axis = 0; axis < kAxes; ++axis) {
            const float d = Axis(ray.mDirection, axis);
            // Without movement along an axis the segment never leaves the child through its faces,
            // and the division below would be by zero.
            if (d == 0.0f)
                continue;
            const bool upper = (child & (1u << axis)) != 0;
            const float quarter = node.Half(axis) * 0.5f;
            const float childCentre = node.Centre(axis) + (upper ? quarter : -quarter);
            // The face the segment leaves by. In a node with centre 0 and half size 8, the upper
            // child spans 0 to 8; moving down from 2 with direction -4, it leaves through 0 at (0
            // - 2) / -4 = 0.5.
            const float face = childCentre + (d > 0.0f ? quarter : -quarter);
            const float at = (face - Axis(ray.mOrigin, axis)) / d;
            if (at < exit) {
                exit = at;
                exitAxis = axis;
            }
        }
        // Ends the walk when no exit was found, as for a zero direction, or when the next child
        // starts beyond the segment's end or the best hit.
        if (exitAxis == kAxes || exit > t)
            return hit;
        const bool upper = (child & (1u << exitAxis)) != 0;
        // Leaving an upper child upwards, or a lower one downwards, means leaving the node itself.
        if (upper == (Axis(ray.mDirection, exitAxis) > 0.0f))
            return hit;
        // Crosses the split plane into the sibling. The direction is fixed, so each axis flips
        // once at most and no more than four children are visited.
        child ^= 1u << exitAxis;
    }
}

uint32_t NMNavMeshMap::FindNavMeshTriIdxFromRay(unsigned int mesh, const BUVector3& origin,
                                                const BUVector3& direction, unsigned int hint, bool noHint,
                                                EnvironmentHandle& environment, unsigned int& second) const
{
    // The mesh has to exist even when the hint is not used. The outputs are left untouched on this
    // return.
    if (mesh >= muiNavMeshCount)
        return NMNavOctreeInfo::kNoTriangle;
    if (!noHint && hint < mpMeshes[mesh].muiTriCount) {
        const NMNavMesh& navMesh = mpMeshes[mesh];
        float t = 1.0f;
        // A hit on the hint itself needs no search; otherwise the neighbourhood search replaces
        // this value.
        uint32_t found = hint;
        if (!HitsTriangle(navMesh.mpTriangles[hint], origin, direction, t)) {
            uint32_t visited[kMaxNeighbourVisits] = {hint};
            uint32_t visitedCount = 1;
            found = FindTriIdxFromPointInNeighbors(navMesh, navMesh.mpTriangles[hint], origin, direction,
                                                   kNeighbourDepth, visited, visitedCount, t);
        }
        if (found != NMNavOctreeInfo::kNoTriangle) {
            environment = muiEnvironment;
            second = muiEnvironment & kEnvironmentIndexMask;
            return found;
        }
    }
    if (gpNavMeshMgrPtr == nullptr)
        return NMNavOctreeInfo::kNoTriangle;
    // The manager takes the segment's end point, where the queries here take a direction.
    return gpNavMeshMgrPtr->FindNearestTriIdxFromRay(origin, origin + direction, environment, second);
}

void NMNavMeshMap::FindNearestTriIdxFromPoint(unsigned int mesh, const BUVector3& p, float& radius,
                                              NMNavOctreeInfo& info) const
{
    info = {mesh, NMNavOctreeInfo::kNoTriangle};
    if ((mesh >= muiNavMeshCount && mesh != NMNavOctreeInfo::kAllMeshes) || mpOctree == nullptr)
        return;
    // Distances are compared squared, and the one square root is taken at the end.
    float best = radius * radius;
    GetNearestPrimInSphere(kRootNode, BUSphere(p, radius), mesh, info, best);
    if (info.muiTriangle != NMNavOctreeInfo::kNoTriangle)
        radius = best > 0.0f ? std::sqrt(best) : 0.0f;
}

void NMNavMeshMap::GetNearestPrimInSphere(uint32_t node, const BUSphere& sphere, NMNavOctreeInfo& info,
                                          float& best) const
{
    // As with the segment walk, the wanted mesh is copied before hits can change info.
    GetNearestPrimInSphere(node, sphere, info.muiNavMesh, info, best);
}

// A root that is itself a leaf is searched as a leaf.
void NMNavMeshMap::GetNearestPrimInSphere(uint32_t offset, const BUSphere& sphere, uint32_t wanted,
                                          NMNavOctreeInfo& info, float& best) const
{
    const Node node(mpOctree, offset);
    // The sphere keeps its full radius throughout the walk; only the leaf comparison uses the
    // shrinking best.
    if (!SphereTouches(node, sphere))
        return;
    if (node.IsLeaf()) {
        SearchLeafForPoint(offset, sphere, wanted, info, best);
        return;
    }
    uint32_t children = node.ChildMask();
    for (unsigned axis = 0; axis < kAxes; ++axis) {
        const float above = Axis(sphere.mCenter, axis) - node.Centre(axis);
        // A sphere wholly on one side of the split plane can't reach the children on the other.
        // Six above along x with radius 2 keeps 0xAA; three below along y then keeps 0x33 of that,
        // leaving children 1 and 5. A sphere across the plane keeps both halves.
        if (above > sphere.mRadius)
            children &= kuiOctreeNodePos[axis][0];
        else if (-above > sphere.mRadius)
            children &= kuiOctreeNodePos[axis][1];
    }
    // Children are taken in index order, not by distance, so a hit in one does not end the loop.
    for (unsigned i = 0; i < LDOctreeBlock::kChildCount; ++i) {
        if ((children & (1u << i)) != 0)
            GetNearestPrimInSphere(node.Child(i), sphere, wanted, info, best);
    }
}

void NMNavMeshMap::SearchLeafForPoint(uint32_t offset, const BUSphere& sphere, uint32_t wanted,
                                      NMNavOctreeInfo& info, float& best) const
{
    const Node node(mpOctree, offset);
    for (uint32_t i = 0; i < node.ReferenceCount(); ++i) {
        const uint32_t* reference = node.Reference(i);
        const NMNavMeshTriInfos* triangle = Referenced(reference, wanted);
        if (triangle == nullptr)
            continue;
        const BUVector3 d = triangle->mCentre - sphere.mCenter;
        const float squared = d.x * d.x + d.y * d.y + d.z * d.z;
        // Strictly less, so with a radius of 5 a centre exactly 5 away (25 against 25) is not
        // found, and of two equally near centres the first one met stays.
        if (squared < best) {
            best = squared;
            info.muiNavMesh = reference[0];
            info.muiTriangle = reference[1];
        }
    }
}
