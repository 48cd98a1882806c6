/*
 * Turns a CollisionMap into header words, an octree block, a material lookup table and the
 * remaining data bytes, then wraps them in two sub-chunks. The octree is built first because it
 * leads the data payload, so its size shifts the offsets of what follows. BuildCollisionMap
 * measures offsets as it appends, which ties its loop order to the header words. CollisionMapChunk
 * recomputes nothing, so edits to the parts in between reach the output as they are.
 */
#include "support/writer/CollisionMapWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace romwriter {

namespace {

constexpr uint32_t kHeaderWords = 19;
constexpr uint32_t kMaterialSize = 28;
constexpr uint32_t kTriangleSize = 108;
constexpr uint32_t kPrimSize = 12;
constexpr uint32_t kInstanceSize = 96;
constexpr uint32_t kInstanceUnread = 24;
constexpr uint32_t kNodeBaseWords = 7;
constexpr uint32_t kInnerNodeWords = kNodeBaseWords + 8;
constexpr uint32_t kLeafFlag = 0x100;
constexpr uint32_t kHeaderSubType = 1;
// Item boxes this large mean "everywhere": they do not size the root.
constexpr float kUnplaced = 1e29f;
constexpr uint32_t kDataSubType = 2;

Vec3 Sub(const Vec3& a, const Vec3& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

Vec3 Cross(const Vec3& a, const Vec3& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

float Dot(const Vec3& a, const Vec3& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

Vec3 Unit(const Vec3& v)
{
    const float length = std::sqrt(Dot(v, v));
    return {v[0] / length, v[1] / length, v[2] / length};
}

void PutF32(Bytes& out, float value)
{
    PutU32(out, std::bit_cast<uint32_t>(value));
}

void PutVec(Bytes& out, const Vec3& v)
{
    for (float f : v)
        PutF32(out, f);
}

// Stores the plane as a normal and d, with dot(normal, p) + d equal to 0 for points on it: normal
// (0, 0, 1) through z = 5 gives d = -5.
void PutPlane(Bytes& out, const Vec3& normal, const Vec3& point)
{
    PutVec(out, normal);
    PutF32(out, -Dot(normal, point));
}

void PutTriangle(Bytes& out, const CollisionTriangle& t)
{
    const auto& v = t.vertices;
    const Vec3 normal = Unit(Cross(Sub(v[0], v[1]), Sub(v[0], v[2])));
    PutU32(out, t.material);
    PutPlane(out, normal, v[0]);
    for (const Vec3& vertex : v)
        PutVec(out, vertex);
    for (unsigned k = 0; k < 3; ++k) {
        // The edge crossed with the normal faces out of the triangle. For (0,0,0), (1,0,0),
        // (0,1,0) the normal is (0,0,1) and the first edge (1,0,0) gives (0,-1,0), which leaves
        // the third vertex on the negative side.
        const Vec3 edge = Sub(v[(k + 1) % 3], v[k]);
        PutPlane(out, Unit(Cross(edge, normal)), v[k]);
    }
    PutU32(out, t.flags);
}

struct Box {
    Vec3 min;
    Vec3 max;
};

// Equality counts as touching, so an item that lies on the plane between two children goes into
// both.
bool Touches(const Box& a, const Box& b)
{
    for (unsigned i = 0; i < 3; ++i) {
        if (a.max[i] < b.min[i] || b.max[i] < a.min[i])
            return false;
    }
    return true;
}

Box TriangleBox(const CollisionTriangle& t)
{
    Box box{t.vertices[0], t.vertices[0]};
    for (const Vec3& v : t.vertices) {
        for (unsigned i = 0; i < 3; ++i) {
            box.min[i] = std::min(box.min[i], v[i]);
            box.max[i] = std::max(box.max[i], v[i]);
        }
    }
    return box;
}

// Builds the node block: nodes first (preorder), the leaves' index lists after them.
class OctreeBuilder {
public:
    // Holds a reference, so the map must outlive the builder. Build appends to mNodes and mPatches
    // without clearing them, so a builder is good for one call.
    explicit OctreeBuilder(const CollisionMap& map) : mMap(map) {}

    std::vector<uint32_t> Build()
    {
        Box root{{-1, -1, -1}, {1, 1, 1}};
        bool first = true;
        // One coordinate at or beyond kUnplaced rejects the whole box, so the check finishes
        // before root changes. The first accepted box replaces the default root instead of growing
        // it; the default of -1 to 1 stays when nothing is accepted.
        auto include = [&](const Box& box) {
            for (unsigned i = 0; i < 3; ++i) {
                if (std::fabs(box.min[i]) >= kUnplaced || std::fabs(box.max[i]) >= kUnplaced)
                    return;
            }
            for (unsigned i = 0; i < 3; ++i) {
                root.min[i] = first ? box.min[i] : std::min(root.min[i], box.min[i]);
                root.max[i] = first ? box.max[i] : std::max(root.max[i], box.max[i]);
            }
            first = false;
        };
        for (const CollisionTriangle& t : mMap.triangles)
            include(TriangleBox(t));
        for (const CollisionPrim& p : mMap.prims)
            include({p.boxMin, p.boxMax});
        for (const CollisionInstance& instance : mMap.instances)
            include({instance.boxMin, instance.boxMax});
        std::vector<uint32_t> all(mMap.triangles.size());
        for (uint32_t i = 0; i < all.size(); ++i)
            all[i] = i;
        Node(root, all, 0);
        std::vector<uint32_t> block = mNodes;
        // List positions are known once the nodes are complete, so offsets are filled in here,
        // counted from the leaf's first count word. When the root is a leaf there are 13 node
        // words: the first list starts at byte 52, the counts at byte 28, and the stored offset is
        // 24.
        for (const Patch& patch : mPatches) {
            const uint32_t listByte = static_cast<uint32_t>(block.size() * 4);
            block[patch.offsetWord] = listByte - patch.countWord * 4;
            block.insert(block.end(), patch.list.begin(), patch.list.end());
        }
        return block;
    }

private:
    struct Patch {
        uint32_t countWord;
        uint32_t offsetWord;
        std::vector<uint32_t> list;
    };

    void PutBox(const Box& box)
    {
        for (unsigned i = 0; i < 3; ++i)
            mNodes.push_back(std::bit_cast<uint32_t>((box.min[i] + box.max[i]) * 0.5f));
        for (unsigned i = 0; i < 3; ++i)
            mNodes.push_back(std::bit_cast<uint32_t>((box.max[i] - box.min[i]) * 0.5f));
    }

    template <class Item>
    std::vector<uint32_t> Touching(const std::vector<Item>& items, const Box& box) const
    {
        std::vector<uint32_t> list;
        for (uint32_t i = 0; i < items.size(); ++i) {
            if (Touches(box, {items[i].boxMin, items[i].boxMax}))
                list.push_back(i);
        }
        return list;
    }

    // Writes one node and, by recursion, its subtree. The triangle count alone decides a split:
    // with leafTriangles 8, eight triangles make a leaf and nine split unless depth has reached
    // maxDepth. The node is addressed by index through at, because recursion grows mNodes and may
    // move its storage.
    void Node(const Box& box, const std::vector<uint32_t>& triangles, uint32_t depth)
    {
        const uint32_t at = static_cast<uint32_t>(mNodes.size());
        if (depth >= mMap.maxDepth || triangles.size() <= mMap.leafTriangles) {
            mNodes.push_back(kLeafFlag);
            PutBox(box);
            const std::vector<uint32_t> lists[3] = {triangles, Touching(mMap.instances, box), Touching(mMap.prims, box)};
            for (const auto& list : lists)
                mNodes.push_back(static_cast<uint32_t>(list.size()));
            // Counts sit in words 7 to 9 of the leaf and offsets in words 10 to 12, with word 7 as
            // the base for all three. An empty list gets no patch and keeps offset 0.
            for (unsigned k = 0; k < 3; ++k) {
                mNodes.push_back(0);
                if (!lists[k].empty())
                    mPatches.push_back({at + kNodeBaseWords, at + kNodeBaseWords + 3 + k, lists[k]});
            }
            return;
        }
        mNodes.push_back(0);
        PutBox(box);
        // Reserves the eight child words so that the children land after them. An absent child
        // keeps 0, which cannot be a child's offset since byte 0 is the root.
        mNodes.resize(at + kInnerNodeWords, 0);
        for (unsigned c = 0; c < 8; ++c) {
            Box child;
            for (unsigned i = 0; i < 3; ++i) {
                const float mid = (box.min[i] + box.max[i]) * 0.5f;
                // Bit i of c picks the upper half on axis i: child 5 (binary 101) is upper x,
                // lower y, upper z.
                const bool plus = (c & (1u << i)) != 0;
                child.min[i] = plus ? mid : box.min[i];
                child.max[i] = plus ? box.max[i] : mid;
            }
            std::vector<uint32_t> inside;
            for (uint32_t t : triangles) {
                if (Touches(child, TriangleBox(mMap.triangles[t])))
                    inside.push_back(t);
            }
            if (inside.empty() && Touching(mMap.prims, child).empty() && Touching(mMap.instances, child).empty())
                continue;
            // The child starts at the current end of mNodes, so its byte offset must be taken
            // before the recursive call appends it. The presence bits 0 to 7 stay clear of
            // kLeafFlag, which is bit 8.
            mNodes[at] |= 1u << c;
            mNodes[at + kNodeBaseWords + c] = static_cast<uint32_t>(mNodes.size() * 4);
            Node(child, inside, depth + 1);
        }
    }

    const CollisionMap& mMap;
    std::vector<uint32_t> mNodes;
    std::vector<Patch> mPatches;
};

uint32_t Size(const Bytes& bytes)
{
    return static_cast<uint32_t>(bytes.size());
}

} // namespace

Matrix Translation(const Vec3& at)
{
    Matrix m = kIdentity;
    m[12] = at[0];
    m[13] = at[1];
    m[14] = at[2];
    return m;
}

CollisionMapParts BuildCollisionMap(const CollisionMap& map)
{
    CollisionMapParts parts;
    parts.version = map.version;
    parts.octree = OctreeBuilder(map).Build();
    const uint32_t octreeBytes = static_cast<uint32_t>(parts.octree.size() * 4);
    std::vector<std::pair<uint32_t, uint32_t>> names;
    for (uint32_t i = 0; i < map.materials.size(); ++i)
        names.push_back({map.materials[i].crc, i});
    // Pairs sort by crc, then by index: crcs 9, 4, 9 come out as (4, 1), (9, 0), (9, 2).
    std::sort(names.begin(), names.end());
    for (const auto& [crc, index] : names) {
        PutU32(parts.lookup, crc);
        PutU32(parts.lookup, index);
    }
    Bytes& data = parts.data;
    for (const CollisionMaterial& m : map.materials) {
        PutU16(data, 0);
        PutU16(data, m.surface);
        PutU32(data, m.flags);
        PutU32(data, m.collisionFlags);
        PutF32(data, m.friction);
        PutF32(data, m.restitutionWeight);
        PutF32(data, m.restitution);
        PutU32(data, 0);
    }
    for (const CollisionTriangle& t : map.triangles)
        PutTriangle(data, t);
    const uint32_t shapesStart = octreeBytes + Size(data);
    uint32_t kinds[4] = {};
    uint32_t hullBytes = 0;
    for (const CollisionShape& s : map.shapes) {
        PutU32(data, s.kind);
        for (float f : s.transform)
            PutF32(data, f);
        for (float f : s.values)
            PutF32(data, f);
        data.insert(data.end(), s.hull.begin(), s.hull.end());
        // The array has four slots; a record of a higher kind is still written but adds to no
        // count.
        if (s.kind < 4)
            ++kinds[s.kind];
        hullBytes += static_cast<uint32_t>(s.hull.size());
    }
    const uint32_t shapesEnd = octreeBytes + Size(data);
    for (const CollisionPrim& p : map.prims) {
        PutU32(data, p.shape);
        PutU32(data, p.material);
        PutU32(data, 0);
    }
    const uint32_t listsStart = octreeBytes + Size(data);
    // Without the lists, listsStart equals listsEnd and the instances follow the primitives
    // directly.
    if (map.version != 3) {
        for (const auto& list : map.instanceLists) {
            PutU32(data, static_cast<uint32_t>(list.size()));
            PutU32(data, 0);
        }
        for (const auto& list : map.instanceLists)
            for (uint32_t prim : list)
                PutU32(data, prim);
    }
    const uint32_t listsEnd = octreeBytes + Size(data);
    for (const CollisionInstance& instance : map.instances) {
        data.insert(data.end(), kInstanceUnread, 0);
        for (float f : instance.placement)
            PutF32(data, f);
        PutU32(data, instance.list);
        PutU32(data, 0);
    }
    const uint32_t count = static_cast<uint32_t>(map.materials.size());
    // Offsets count from the start of the data payload, octree included. With a 52-byte octree and
    // 2 materials, the materials start at 52 and the triangles at 52 + 2 * 28 = 108, which relies
    // on the material loop writing exactly kMaterialSize bytes per entry.
    parts.header = {octreeBytes + count * kMaterialSize,
                    static_cast<uint32_t>(map.triangles.size()),
                    octreeBytes,
                    count,
                    0,
                    0,
                    shapesStart,
                    shapesEnd,
                    static_cast<uint32_t>(map.prims.size()),
                    0,
                    listsEnd,
                    static_cast<uint32_t>(map.instances.size()),
                    listsStart,
                    static_cast<uint32_t>(map.instanceLists.size()),
                    kinds[0],
                    kinds[1],
                    kinds[2],
                    kinds[3],
                    hullBytes};
    static_assert(kTriangleSize == 108 && kPrimSize == 12 && kInstanceSize == 96 && kHeaderWords == 19);
    return parts;
}

ChunkWriter CollisionMapChunk(const CollisionMapParts& parts)
{
    ChunkWriter header(kHeaderSubType, parts.version);
    for (uint32_t word : parts.header)
        header.U32(word);
    header.Raw(parts.lookup);
    ChunkWriter data(kDataSubType);
    for (uint32_t word : parts.octree)
        data.U32(word);
    data.Raw(parts.data);
    return ChunkWriter(kChunkCollisionMap).Sub(header).Sub(data);
}

ChunkWriter CollisionMapChunk(const CollisionMap& map)
{
    return CollisionMapChunk(BuildCollisionMap(map));
}

} // namespace romwriter
