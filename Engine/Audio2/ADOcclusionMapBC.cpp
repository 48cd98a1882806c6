/*
 * Loads an occlusion map from nested sub-chunks and tests segments against its triangles. Load
 * reads the name index, the geometry and the graph in that order and empties the map if a step
 * fails. A query gathers its arguments in a RayWalk, WalkNode descends the octree with it, and
 * TestLeaf appends the hits. The walk does not check offsets or indices itself but relies on the
 * checks made while loading. A query also writes ray numbers into the triangles, so it changes the
 * map.
 */
#include "Engine/Audio2/ADOcclusionMapBC.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Audio2/ADAudioOcclusionMgr.h"
#include "Engine/Audio2/ADRayIntersection.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Loading/LDOctreeBlock.h"
#include "Engine/Resources/RZCRCSearch.h"
#include "Engine/Resources/RZChunkData.h"

namespace {

constexpr unsigned kWordSize = 4;
constexpr unsigned kHeaderWords = 4;
constexpr unsigned kMaterialFileSize = 8;
constexpr unsigned kGraphHeaderSize = 8;
constexpr unsigned kNodeFileSize = 24;
constexpr unsigned kConnectionFileSize = 8;
// A leaf entry: one primitive offset.
constexpr unsigned kLeafEntryWords = 1;

BUPlane ReadPlane(BUStream& stream)
{
    // Read in its own statement because the order in which arguments are evaluated is not fixed,
    // and the normal comes first in the stream.
    const BUVector3 normal = RZReadVector(stream);
    return BUPlane(normal, RZReadFloat(stream));
}

void ReadPrim(BUStream& stream, ADOcclusionPrim& prim)
{
    prim.muiMaterial = stream.ReadInt32();
    prim.mPlane = ReadPlane(stream);
    // These words must be consumed to reach the edge planes: 1 + 4 + 9 + 12 + 1 words make the 108
    // bytes of kFileSize.
    for (unsigned i = 0; i < ADOcclusionPrim::kUnreadWords; ++i)
        stream.ReadInt32();
    for (BUPlane& edge : prim.maEdges)
        edge = ReadPlane(stream);
    prim.muiRayNumber = stream.ReadInt32();
}

constexpr unsigned kAxes = 3;
// Words of an octree node: flags, centre, half size.
constexpr unsigned kCentreWord = 1;
constexpr unsigned kHalfSizeWord = 4;
// A ray component this small is parallel to a triangle's plane.
constexpr float kParallel = 0.000001f;
// Where a ray parallel to a child boundary crosses it.
constexpr float kNoCrossing = 10000.0f;

float Axis(const BUVector3& v, unsigned axis)
{
    return axis == 0 ? v.x : (axis == 1 ? v.y : v.z);
}

float WordFloat(uint32_t word)
{
    // The octree is held as integers, so its floats are taken over bit for bit; memcpy does this
    // without breaking the aliasing rules.
    float value;
    std::memcpy(&value, &word, sizeof(value));
    return value;
}

float Side(const BUPlane& plane, const BUVector3& point)
{
    // Positive on the side the normal points to, 0 on the plane; a true distance only if the
    // normal has length 1.
    return plane.mNormal.Dot(point) + plane.mD;
}

} // namespace

// The state of one query, shared by the whole recursion. The hit count and the nearest hit are
// references, so what a leaf finds lands directly in the caller's variables.
struct ADOcclusionMapBC::RayWalk {
    const ADRayIntersectionIn& in;
    ADRayIntersectionOut* out;
    uint32_t& hits;
    uint32_t maxHits;
    uint32_t rayNumber;
    BUVector3& nearestPoint;
    float& nearestT;
    float length;
};

void ADOcclusionMapBC::CheckRayIntersection(const ADRayIntersectionIn& in, ADRayIntersectionOut* out, uint32_t& hits,
                                            uint32_t maxHits, uint32_t rayNumber, BUVector3& nearestPoint,
                                            float& nearestT)
{
    // The count comes in with the hits already recorded, so a full output array ends the query
    // before the octree is touched.
    if (mpOctree == nullptr || hits >= maxHits)
        return;
    RayWalk walk{in, out, hits, maxHits, rayNumber, nearestPoint, nearestT, in.mVector.Length()};
    WalkNode(0, walk);
}

// The load checked every link: nodes lie inside the block, children are
// reached once and the depth is bounded.
void ADOcclusionMapBC::WalkNode(uint32_t offset, RayWalk& walk)
{
    // Links are byte offsets while the block is an array of words: offset 40 is word 10.
    const uint32_t* node = mpOctree + offset / kWordSize;
    float centre[kAxes];
    float origin[kAxes];
    float vector[kAxes];
    // The fraction of the segment at which the last slab is reached, hence the maximum over the
    // axes; 0 if the origin is inside. With origin 10, centre 0, half size 4 and vector -12 on an
    // axis, outside is 6 and the slab is reached at 0.5.
    float entry = 0.0f;
    for (unsigned axis = 0; axis < kAxes; ++axis) {
        centre[axis] = WordFloat(node[kCentreWord + axis]);
        origin[axis] = Axis(walk.in.mOrigin, axis);
        vector[axis] = Axis(walk.in.mVector, axis);
        const float offsetFromCentre = origin[axis] - centre[axis];
        const float outside = std::fabs(offsetFromCentre) - WordFloat(node[kHalfSizeWord + axis]);
        if (outside <= 0.0f)
            continue;
        // Outside this slab and not moving toward it: the node is missed.
        if (vector[axis] == 0.0f || (offsetFromCentre > 0.0f) == (vector[axis] > 0.0f))
            return;
        entry = std::max(entry, outside / std::fabs(vector[axis]));
    }
    // Beyond 1 the segment ends before the node. Where it leaves each slab is not compared, so a
    // segment passing close by a corner can still get through; the triangle tests then decide.
    if (entry > 1.0f)
        return;
    if ((node[0] & LDOctreeBlock::kFlagLeaf) != 0) {
        TestLeaf(node, walk);
        return;
    }
    // Children in the order the segment crosses them: from the octant of
    // the entry point, across the nearest child boundary each time.
    unsigned octant = 0;
    float crossing[kAxes];
    for (unsigned axis = 0; axis < kAxes; ++axis) {
        const float at = origin[axis] + vector[axis] * entry;
        // A set bit means the upper half on that axis. A point exactly on the boundary belongs to
        // the side the segment is moving to.
        if (at > centre[axis] || (at == centre[axis] && vector[axis] > 0.0f))
            octant |= 1u << axis;
        // A boundary crossed at or before the entry point is already reflected in the octant, so
        // it is taken out of the search with a value above 1.
        const float t = vector[axis] != 0.0f ? (centre[axis] - origin[axis]) / vector[axis] : kNoCrossing;
        crossing[axis] = t > entry ? t : kNoCrossing;
    }
    // Each boundary is used once, so at most four children are visited. From octant 0 with
    // crossings at 0.7 on x, 0.2 on y and none on z, the order is 0, 2, 3.
    for (;;) {
        if ((node[0] & (1u << octant)) != 0) {
            WalkNode(node[LDOctreeBlock::kBodyWord + octant], walk);
            if (walk.hits >= walk.maxHits)
                return;
        }
        unsigned next = 0;
        for (unsigned axis = 1; axis < kAxes; ++axis) {
            if (crossing[axis] < crossing[next])
                next = axis;
        }
        if (crossing[next] > 1.0f)
            return;
        octant ^= 1u << next;
        crossing[next] = kNoCrossing;
    }
}

void ADOcclusionMapBC::TestLeaf(const uint32_t* node, RayWalk& walk)
{
    const uint32_t count = node[LDOctreeBlock::kBodyWord];
    const uint32_t* entries = node + LDOctreeBlock::kBodyWord + 1;
    const BUVector3& origin = walk.in.mOrigin;
    const BUVector3& vector = walk.in.mVector;
    for (uint32_t i = 0; i < count && walk.hits < walk.maxHits; ++i) {
        // Entries are byte offsets, so 216 is triangle 2. Loading made sure that this index and
        // the material index below are in range.
        ADOcclusionPrim& prim = mpPrims[entries[i] / ADOcclusionPrim::kFileSize];
        const ADOcclusionMaterial& material = mpMaterials[prim.muiMaterial];
        // Only this very ray skips the triangle, so a wrapped ray counter
        // cannot hide it.
        if ((material.muiFlags & ADOcclusionMaterial::kFlagIgnored) != 0 || prim.muiRayNumber == walk.rayNumber)
            continue;
        // Stamped before the geometric tests, so a triangle that is missed is not tested again
        // from another leaf either.
        prim.muiRayNumber = walk.rayNumber;
        const float d = vector.Dot(prim.mPlane.mNormal);
        if (std::fabs(d) < kParallel)
            continue;
        // Solves Side(origin + vector * t) = 0 for t, so 0 is the origin and 1 the end of the
        // segment.
        const float t = -Side(prim.mPlane, origin) / d;
        // Written as a negation so that a NaN is rejected too.
        if (!(t >= 0.0f && t <= 1.0f))
            continue;
        const BUVector3 point = origin + vector * t;
        // Inside means not positive for all three edge planes; a point exactly on an edge still
        // counts as a hit.
        if (Side(prim.maEdges[0], point) > 0.0f || Side(prim.maEdges[1], point) > 0.0f ||
            Side(prim.maEdges[2], point) > 0.0f)
            continue;
        // The fraction becomes a distance along the ray: t 0.25 on a vector 20 long records 5.
        walk.out[walk.hits] = ADRayIntersectionOut{walk.length * t, material.mfTransmission, material.muiFlags};
        // The value may already hold a nearer hit from before this call, so it is compared and not
        // reset. Of two equally near hits the later one wins.
        if (t <= walk.nearestT) {
            walk.nearestT = t;
            walk.nearestPoint = point;
        }
        ++walk.hits;
    }
}

// Only the first sub-chunk is required. If the second is empty or cannot be had, the map keeps
// just its name index; without the third the graph stays empty. Both count as success unless the
// stream itself has failed.
bool ADOcclusionMapBC::Load(LDChunk& chunk, BUStream& stream)
{
    Clear();
    LDChunk sub;
    Header header;
    bool ok = chunk.ReadSub(sub, stream) && LoadMaterialIndex(sub, stream, header);
    if (ok && chunk.ReadSub(sub, stream) && sub.GetSize() != 0) {
        ok = LoadGeometry(sub, stream, header);
        if (ok && chunk.ReadSub(sub, stream))
            ok = LoadGraph(sub, stream);
    }
    if (!ok || stream.Fail()) {
        Clear();
        return false;
    }
    return true;
}

// The header, then the name index; every index entry names a material.
bool ADOcclusionMapBC::LoadMaterialIndex(LDChunk& chunk, BUStream& stream, Header& header)
{
    if (!RZFits(chunk, stream, kHeaderWords, kWordSize))
        return false;
    header.total = stream.ReadInt32();
    header.prims = stream.ReadInt32();
    header.octreeSize = stream.ReadInt32();
    header.materials = stream.ReadInt32();
    return RZReadNameTable(chunk, stream, header.materials, true, mMaterialIndex);
}

// The octree block, the materials (exactly the rest of the first total
// bytes) and the primitives after them.
bool ADOcclusionMapBC::LoadGeometry(LDChunk& chunk, BUStream& stream, const Header& header)
{
    // Widened before multiplying: 0x20000000 materials times 8 would be 0 in 32 bits and pass for
    // no materials.
    const uint64_t materialBytes = uint64_t{header.materials} * kMaterialFileSize;
    const uint32_t octreeSize = header.octreeSize;
    // All sizes are settled before anything is allocated. An octree of 40 bytes with 3 materials
    // needs a total of exactly 64. Triangles need at least one material, because bad references
    // are sent to material 0 below.
    if (octreeSize > header.total || header.total - octreeSize != materialBytes || octreeSize % kWordSize != 0 ||
        (header.prims != 0 && header.materials == 0) ||
        uint64_t{header.total} + uint64_t{header.prims} * ADOcclusionPrim::kFileSize > RZBytesLeft(chunk, stream))
        return false;
    const uint32_t words = octreeSize / kWordSize;
    mpOctree = words != 0 ? new (std::nothrow) uint32_t[words] : nullptr;
    mpMaterials = header.materials != 0 ? new (std::nothrow) ADOcclusionMaterial[header.materials] : nullptr;
    mpPrims = header.prims != 0 ? new (std::nothrow) ADOcclusionPrim[header.prims] : nullptr;
    // A null array is a failure only where its count is not 0. Arrays that were allocated are
    // freed by the Clear in Load.
    if ((words != 0 && mpOctree == nullptr) || (header.materials != 0 && mpMaterials == nullptr) ||
        (header.prims != 0 && mpPrims == nullptr))
        return false;
    // Set only once the arrays exist, so the accessors that compare against these counts do not
    // index a null array.
    muiOctreeSize = octreeSize;
    muiMaterialCount = header.materials;
    muiPrimCount = header.prims;
    for (uint32_t i = 0; i < words; ++i)
        mpOctree[i] = stream.ReadInt32();
    for (uint32_t i = 0; i < muiMaterialCount; ++i) {
        mpMaterials[i].muiFlags = stream.ReadInt32();
        mpMaterials[i].mfTransmission = RZReadFloat(stream);
    }
    for (uint32_t i = 0; i < muiPrimCount; ++i) {
        ReadPrim(stream, mpPrims[i]);
        // TestLeaf uses this index without a check, so one past the materials falls back to the
        // first.
        if (mpPrims[i].muiMaterial >= muiMaterialCount)
            mpPrims[i].muiMaterial = 0;
    }
    // The octree is checked last because IsPrimOffset compares against muiPrimCount, which must be
    // set by then.
    return !stream.Fail() && LDOctreeBlock::Check(mpOctree, words, kLeafEntryWords, &IsPrimOffset, this);
}

// A leaf entry is the byte offset of one of the primitives.
bool ADOcclusionMapBC::IsPrimOffset(const uint32_t* entry, const void* context)
{
    const auto* map = static_cast<const ADOcclusionMapBC*>(context);
    // With 3 triangles the entries 0, 108 and 216 are accepted; 324 is past the end and 100 lies
    // inside a triangle.
    return *entry % ADOcclusionPrim::kFileSize == 0 && *entry / ADOcclusionPrim::kFileSize < map->muiPrimCount;
}

// The first nodes and connections are kept, the rest read past.
bool ADOcclusionMapBC::LoadGraph(LDChunk& chunk, BUStream& stream)
{
    if (!RZFits(chunk, stream, 1, kGraphHeaderSize))
        return false;
    const uint32_t nodeCount = stream.ReadInt32();
    const uint32_t connectionCount = stream.ReadInt32();
    if (uint64_t{nodeCount} * kNodeFileSize + uint64_t{connectionCount} * kConnectionFileSize >
        RZBytesLeft(chunk, stream))
        return false;
    // No nodes is a valid graph; Init is not called and mGraph stays as Clear left it.
    if (nodeCount == 0)
        return true;
    const uint32_t keptNodes = std::min(nodeCount, kMaxGraphNodes);
    const uint32_t keptConnections = std::min(connectionCount, kMaxGraphConnections);
    ADPropagationGraph::NodeRecord nodes[kMaxGraphNodes];
    ADPropagationGraph::ConnectionRecord connections[kMaxGraphConnections];
    for (uint32_t i = 0; i < keptNodes; ++i) {
        nodes[i].position = RZReadVector(stream);
        nodes[i].factor = RZReadFloat(stream);
        nodes[i].first = stream.ReadInt32();
        nodes[i].count = stream.ReadInt32();
    }
    // Moves on to the first connection: of 200 nodes 160 are kept, and 40 * 24 = 960 bytes are
    // skipped.
    stream.SetPos(stream.GetPos() + uint64_t{nodeCount - keptNodes} * kNodeFileSize);
    for (uint32_t i = 0; i < keptConnections; ++i) {
        connections[i].target = stream.ReadInt32();
        connections[i].value = stream.ReadInt32();
    }
    // Init copies the records into its own arrays, so these local ones need not outlive the call.
    return !stream.Fail() && mGraph.Init(nodes, keptNodes, connections, keptConnections);
}

void ADOcclusionMapBC::Clear()
{
    // Pointers return to null and counts to 0, so a second call, as from the destructor after a
    // failed Load, finds nothing left to free.
    delete[] mpPrims;
    mpPrims = nullptr;
    muiPrimCount = 0;
    delete[] mpMaterials;
    mpMaterials = nullptr;
    muiMaterialCount = 0;
    mMaterialIndex.Clear();
    delete[] mpOctree;
    mpOctree = nullptr;
    muiOctreeSize = 0;
    mGraph.Clear();
}

int ADOcclusionMapBC::FindAudioOcclusionMatIndexFromCRC(uint32_t hash, bool) const
{
    const int64_t at = RZFindCRCPosition(mMaterialIndex.GetEntries(), mMaterialIndex.GetCount(), hash);
    // The search gives a position in the name table; the material index is the value stored there.
    return at < 0 ? kNotFound : static_cast<int>(mMaterialIndex.GetEntries()[at].value);
}

void ADOcclusionMapBC::AudioOcclusionMaterialSetFlags(uint32_t index, uint32_t flags)
{
    // Setting the flags a material already has stops here, so the manager is not told of a change.
    if (index >= muiMaterialCount || mpMaterials[index].muiFlags == flags)
        return;
    mpMaterials[index].muiFlags = flags;
    if (gpAudioOcclusionMgrPtr != nullptr)
        gpAudioOcclusionMgrPtr->MarkChanged();
}

uint32_t ADOcclusionMapBC::AudioOcclusionMaterialGetFlags(uint32_t index) const
{
    return index < muiMaterialCount ? mpMaterials[index].muiFlags : 0;
}

const ADOcclusionMaterial* ADOcclusionMapBC::GetMaterial(uint32_t index) const
{
    // The pointer is good until the next Clear or Load, which free the array.
    return index < muiMaterialCount ? &mpMaterials[index] : nullptr;
}

const ADOcclusionPrim* ADOcclusionMapBC::GetPrim(uint32_t index) const
{
    return index < muiPrimCount ? &mpPrims[index] : nullptr;
}
