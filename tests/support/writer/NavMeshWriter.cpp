/*
 * Builds navigation data in two stages. Faces become a mesh with neighbours and costs, and meshes
 * become an octree, a flat list of 32-bit words with byte offsets as links. NavMeshMapChunk then
 * serialises whatever the map holds, without checking that counts, indices or octree agree, which
 * lets a fixture describe inconsistent data. The octree names triangles by mesh and triangle
 * position, so it must be built after the mesh lists have their final order.
 */
#include "support/writer/NavMeshWriter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <map>

#include "Engine/Loading/CMChunkTypes.h"

namespace romwriter {

namespace {

// 22 words: 3 for the centre, 9 for the vertices, 3 for each of the three edges and 1 for the
// group. It must change together with the triangle loop in Meshes.
constexpr uint32_t kTriangleFileSize = 88;
constexpr uint32_t kLeafFlag = 0x100;

ChunkWriter& Vector(ChunkWriter& chunk, const float (&v)[3])
{
    return chunk.F32(v[0]).F32(v[1]).F32(v[2]);
}

// Writes the mesh count, the size table from version 3 on, the name table, then the mesh bodies.
// Overrides replace just the number written; the lists are still written in full.
ChunkWriter Meshes(const NavMeshMap& map)
{
    ChunkWriter meshes(0, map.version);
    meshes.U32(map.meshCount.value_or(static_cast<uint32_t>(map.meshes.size())));
    if (map.version >= 3) {
        for (const NavMesh& mesh : map.meshes)
            meshes.U32(mesh.size.value_or(static_cast<uint32_t>(mesh.triangles.size()) * kTriangleFileSize));
    }
    // Without an explicit name table, each mesh is listed under its own CRC and position. The loop
    // after this one then has nothing to write.
    if (map.index.empty()) {
        for (uint32_t i = 0; i < map.meshes.size(); ++i)
            meshes.U32(map.meshes[i].crc).U32(i);
    }
    for (const auto& [crc, mesh] : map.index)
        meshes.U32(crc).U32(mesh);
    for (const NavMesh& mesh : map.meshes) {
        for (uint8_t byte : mesh.header)
            meshes.U8(byte);
        meshes.U32(mesh.count.value_or(static_cast<uint32_t>(mesh.triangles.size())));
        for (const NavTriangle& triangle : mesh.triangles) {
            Vector(meshes, triangle.centre);
            for (const auto& vertex : triangle.vertices)
                Vector(meshes, vertex);
            // An edge's neighbour, cost and value sit together on file, although NavTriangle keeps
            // them in three separate arrays.
            for (int e = 0; e < 3; ++e)
                meshes.U32(triangle.neighbours[e]).F32(triangle.costs[e]).U32(triangle.values[e]);
            meshes.U32(triangle.group);
        }
    }
    return meshes;
}

using Corner = std::array<float, 3>;

Corner CornerOf(const float (&v)[3])
{
    return {v[0], v[1], v[2]};
}

// The corner pair of edge e: 0 joins vertices 0 and 2, 1 joins 1 and 2, 2 joins 0 and 1.
constexpr int kEdgeCorners[3][2] = {{0, 2}, {1, 2}, {0, 1}};
// A little room round each triangle's box so that a triangle on a node's
// face is referenced on both sides.
constexpr float kOctreeSlack = 1e-3f;
// Boxes are at least this thick so that a flat floor has a volume.
constexpr float kMinHalfSize = 1.0f;

struct Box {
    float centre[3];
    float half[3];
};

// A triangle's position in the mesh lists and its bounding box, already widened by kOctreeSlack.
struct Reference {
    uint32_t mesh;
    uint32_t triangle;
    float min[3];
    float max[3];
};

// The boxes are apart if they are apart on one axis. The comparisons are strict, so boxes that
// merely touch count as overlapping.
bool Overlaps(const Box& box, const Reference& reference)
{
    for (int a = 0; a < 3; ++a) {
        if (reference.max[a] < box.centre[a] - box.half[a] || reference.min[a] > box.centre[a] + box.half[a])
            return false;
    }
    return true;
}

void PushBox(std::vector<uint32_t>& words, uint32_t flags, const Box& box)
{
    words.push_back(flags);
    for (float c : box.centre)
        words.push_back(std::bit_cast<uint32_t>(c));
    for (float h : box.half)
        words.push_back(std::bit_cast<uint32_t>(h));
}

// Writes the node at the end of words and returns its byte offset.
uint32_t WriteNode(std::vector<uint32_t>& words, const Box& box, const std::vector<Reference>& references,
                   uint32_t maxReferences, uint32_t depthLeft)
{
    // Taken before anything is pushed, so it is where this node will start; the root is therefore
    // at offset 0.
    const uint32_t at = static_cast<uint32_t>(words.size() * 4);
    // The depth limit guarantees an end where splitting cannot help, for example when many
    // triangles meet in one point and keep landing in the same child. Such a leaf may hold more
    // than maxReferences.
    if (references.size() <= maxReferences || depthLeft == 0) {
        PushBox(words, kLeafFlag, box);
        words.push_back(static_cast<uint32_t>(references.size()));
        for (const Reference& r : references) {
            words.push_back(r.mesh);
            words.push_back(r.triangle);
        }
        return at;
    }
    uint32_t flags = 0;
    std::vector<Reference> inside[8];
    Box children[8];
    for (uint32_t i = 0; i < 8; ++i) {
        for (int a = 0; a < 3; ++a) {
            children[i].half[a] = box.half[a] * 0.5f;
            // Bit a of the child number picks the side on axis a: child 5 (binary 101) lies
            // towards +x, -y and +z.
            children[i].centre[a] = box.centre[a] + ((i >> a) & 1 ? 1.0f : -1.0f) * children[i].half[a];
        }
        // A triangle that crosses a boundary goes into several children, so the leaves together
        // can hold more references than there are triangles.
        for (const Reference& r : references) {
            if (Overlaps(children[i], r))
                inside[i].push_back(r);
        }
        // Bits 0 to 7 mark the children present, clear of kLeafFlag at bit 8.
        if (!inside[i].empty())
            flags |= 1u << i;
    }
    PushBox(words, flags, box);
    // The link slots are reserved before the recursion because the children are appended behind
    // them. A slot left at 0 is unambiguous, as offset 0 is the root; under a split root the first
    // child starts at word 15, byte 60.
    const size_t links = words.size();
    words.resize(links + 8, 0);
    for (uint32_t i = 0; i < 8; ++i) {
        // The recursion can reallocate words. Since C++17 the right side of an assignment is
        // evaluated first, so the slot is looked up after the vector has grown; a reference taken
        // beforehand would dangle.
        if (!inside[i].empty())
            words[links + i] = WriteNode(words, children[i], inside[i], maxReferences, depthLeft - 1);
    }
    return at;
}

} // namespace

// Works in two passes, because costs and neighbours need the centres and edges of faces later in
// the list. Triangle t of the result is face t, which makes the neighbour numbers valid indices
// into the mesh.
NavMesh NavMeshFromFaces(const std::vector<NavFace>& faces, uint32_t crc)
{
    NavMesh mesh;
    mesh.crc = crc;
    using Key = std::pair<Corner, Corner>;
    const auto edgeKey = [&faces](uint32_t t, int e) {
        const Corner a = CornerOf(faces[t].vertices[kEdgeCorners[e][0]]);
        const Corner b = CornerOf(faces[t].vertices[kEdgeCorners[e][1]]);
        // Ordering the two corners gives an edge the same key whichever way a face runs along it.
        // Corners are compared exactly, so coordinates that differ by rounding do not connect.
        return Key{std::min(a, b), std::max(a, b)};
    };
    std::map<Key, std::vector<uint32_t>> sharing;
    for (uint32_t t = 0; t < faces.size(); ++t) {
        NavTriangle triangle;
        const NavFace& face = faces[t];
        for (int a = 0; a < 3; ++a)
            triangle.centre[a] = (face.vertices[0][a] + face.vertices[1][a] + face.vertices[2][a]) / 3.0f;
        std::copy(&face.vertices[0][0], &face.vertices[0][0] + 9, &triangle.vertices[0][0]);
        triangle.group = face.group;
        mesh.triangles.push_back(triangle);
        for (int e = 0; e < 3; ++e)
            sharing[edgeKey(t, e)].push_back(t);
    }
    for (uint32_t t = 0; t < faces.size(); ++t) {
        NavTriangle& triangle = mesh.triangles[t];
        for (int e = 0; e < 3; ++e) {
            // An edge without a partner keeps neighbour 0xFFFFFFFF and cost 0. Where more than two
            // faces share an edge, the last one in the list wins.
            for (uint32_t other : sharing[edgeKey(t, e)]) {
                if (other == t)
                    continue;
                triangle.neighbours[e] = other;
                float sum = 0.0f;
                for (int a = 0; a < 3; ++a) {
                    const float d = mesh.triangles[other].centre[a] - triangle.centre[a];
                    sum += d * d;
                }
                // For the two halves of a 1 x 1 cell the centres lie a third of a cell apart in x
                // and z, so the cost is about 0.471.
                triangle.costs[e] = std::sqrt(sum);
            }
        }
    }
    return mesh;
}

// Cells are emitted row by row, and a left-out cell shifts the numbers of the faces after it: 3 x
// 2 cells with one hole give 10 faces. An empty hole function keeps the full grid.
std::vector<NavFace> NavGridFaces(uint32_t cols, uint32_t rows, float cell, float y,
                                  const std::function<bool(uint32_t, uint32_t)>& hole, float x0, float z0)
{
    std::vector<NavFace> faces;
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t col = 0; col < cols; ++col) {
            if (hole && hole(col, row))
                continue;
            const float xa = x0 + col * cell, xb = xa + cell;
            const float za = z0 + row * cell, zb = za + cell;
            // Up-facing: (v1 - v0) x (v2 - v0) has a positive y.
            faces.push_back({{{xa, y, za}, {xa, y, zb}, {xb, y, za}}});
            faces.push_back({{{xb, y, zb}, {xb, y, za}, {xa, y, zb}}});
        }
    }
    return faces;
}

// Collects one reference per triangle while growing the common bounds, then splits from the root
// down. Without triangles the result is a single leaf of 8 words with a count of 0.
std::vector<uint32_t> NavOctree(const std::vector<NavMesh>& meshes, uint32_t maxReferences, uint32_t maxDepth)
{
    std::vector<Reference> references;
    float low[3] = {INFINITY, INFINITY, INFINITY};
    float high[3] = {-INFINITY, -INFINITY, -INFINITY};
    for (uint32_t m = 0; m < meshes.size(); ++m) {
        for (uint32_t t = 0; t < meshes[m].triangles.size(); ++t) {
            Reference r{m, t, {INFINITY, INFINITY, INFINITY}, {-INFINITY, -INFINITY, -INFINITY}};
            for (const auto& v : meshes[m].triangles[t].vertices) {
                for (int a = 0; a < 3; ++a) {
                    r.min[a] = std::min(r.min[a], v[a] - kOctreeSlack);
                    r.max[a] = std::max(r.max[a], v[a] + kOctreeSlack);
                    low[a] = std::min(low[a], r.min[a]);
                    high[a] = std::max(high[a], r.max[a]);
                }
            }
            references.push_back(r);
        }
    }
    Box root{{0, 0, 0}, {kMinHalfSize, kMinHalfSize, kMinHalfSize}};
    if (!references.empty()) {
        for (int a = 0; a < 3; ++a) {
            root.centre[a] = (low[a] + high[a]) * 0.5f;
            // A floor at one height spans just 0.002 in y with the slack, so its half size is
            // raised to 1.
            root.half[a] = std::max(kMinHalfSize, (high[a] - low[a]) * 0.5f);
        }
    }
    std::vector<uint32_t> words;
    WriteNode(words, root, references, maxReferences, maxDepth);
    return words;
}

// Must keep the leaf layout of WriteNode: flags, centre, half sizes, count, pairs. The three zero
// words are the bits of a centre of 0.0f. The pairs are taken as given, so they may name triangles
// that no mesh has.
std::vector<uint32_t> NavLeafOctree(const std::vector<std::pair<uint32_t, uint32_t>>& references, float halfSize)
{
    const uint32_t half = std::bit_cast<uint32_t>(halfSize);
    std::vector<uint32_t> words = {kLeafFlag, 0, 0, 0, half, half, half, static_cast<uint32_t>(references.size())};
    for (const auto& [mesh, triangle] : references) {
        words.push_back(mesh);
        words.push_back(triangle);
    }
    return words;
}

// The sub-chunks for groups, meshes and the block container share type 0, so their order tells
// them apart.
ChunkWriter NavMeshMapChunk(const NavMeshMap& map)
{
    ChunkWriter chunk(CM_SUBCHUNK_ENV_NAV_MESH_MAP);
    ChunkWriter groups(0);
    for (uint32_t crc : map.groups)
        groups.U32(crc);
    chunk.Sub(groups).Sub(Meshes(map));
    if (map.octree) {
        ChunkWriter octree(CM_SUBCHUNK_NAV_MESH_OCTREE);
        for (uint32_t word : *map.octree)
            octree.U32(word);
        chunk.Sub(octree);
    }
    // The blocks are written just when groupValues is set; a set but empty list still produces
    // both chunks.
    if (map.groupValues) {
        ChunkWriter values(CM_SUBCHUNK_NAV_MESH_GROUP_VALUES);
        for (const auto& [crc, value] : *map.groupValues)
            values.U32(crc).U32(value);
        ChunkWriter container(0);
        for (const ChunkWriter& block : map.blocks)
            container.Sub(block);
        chunk.Sub(values).Sub(container);
    }
    return chunk;
}

} // namespace romwriter
