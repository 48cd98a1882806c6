/*
 * Writes an audio occlusion map as up to three sub-chunks and builds ready-made octrees, triangles
 * and a doorway room for it. The octree refers to triangles by byte offset and to its own child
 * nodes by byte offset from its start, so the hand-built word lists must match the sizes that
 * Geometry writes. AudioOcclusionMapChunk joins the header, geometry and graph in that order.
 */
#include "support/writer/AudioOcclusionMapWriter.h"

#include <array>
#include <cmath>
#include <cstring>

#include "Engine/Loading/CMChunkTypes.h"

namespace romwriter {

namespace {

// Must equal what Geometry writes per triangle: material 4, plane 16, unread words 36, three edges
// 48 and a last word 4 make 108. Octree leaves multiply by it to find a triangle.
constexpr uint32_t kTriangleFileSize = 108;
constexpr uint32_t kLeafFlag = 0x100;
constexpr uint32_t kUnreadWords = 9;
// The one-leaf octree's half size around the origin.
constexpr float kLeafHalfSize = 100.0f;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

ChunkWriter& Plane(ChunkWriter& chunk, const float (&plane)[4])
{
    for (float value : plane)
        chunk.F32(value);
    return chunk;
}

ChunkWriter Header(const AudioOcclusionMap& map)
{
    const uint32_t materials = static_cast<uint32_t>(map.materials.size());
    const uint32_t octreeSize = static_cast<uint32_t>(map.octree.size() * 4);
    ChunkWriter header(0);
    // The total covers the octree and the 8-byte materials but not the triangles. The doorway room
    // has 55 octree words and one material, so its octree size is 220 and its total 228. Counts
    // come from the lists even when the geometry is left out.
    header.U32(map.total.value_or(octreeSize + materials * 8))
        .U32(map.primCount.value_or(static_cast<uint32_t>(map.triangles.size())))
        .U32(map.octreeSize.value_or(octreeSize))
        .U32(map.materialCount.value_or(materials));
    // Without an explicit index each material is listed under its own hash and position; the loop
    // below then has nothing to write.
    if (map.index.empty()) {
        for (uint32_t i = 0; i < materials; ++i)
            header.U32(map.materials[i].hash).U32(i);
    }
    for (const auto& [hash, material] : map.index)
        header.U32(hash).U32(material);
    return header;
}

ChunkWriter Geometry(const AudioOcclusionMap& map)
{
    ChunkWriter geometry(0);
    if (!map.geometry)
        return geometry;
    for (uint32_t word : map.octree)
        geometry.U32(word);
    for (const AudioMaterial& material : map.materials)
        geometry.U32(material.flags).F32(material.transmission);
    for (const AudioOcclusionTriangle& triangle : map.triangles) {
        geometry.U32(triangle.material);
        Plane(geometry, triangle.plane);
        for (uint32_t i = 0; i < kUnreadWords; ++i)
            geometry.U32(0);
        for (const auto& edge : triangle.edges)
            Plane(geometry, edge);
        geometry.U32(0);
    }
    return geometry;
}

ChunkWriter Graph(const AudioOcclusionMap& map)
{
    ChunkWriter graph(0);
    graph.U32(map.nodeCount.value_or(static_cast<uint32_t>(map.nodes.size())))
        .U32(map.connectionCount.value_or(static_cast<uint32_t>(map.connections.size())));
    for (const AudioGraphNode& node : map.nodes)
        graph.F32(node.position[0])
            .F32(node.position[1])
            .F32(node.position[2])
            .F32(node.factor)
            .U32(node.first)
            .U32(node.count);
    for (const AudioGraphConnection& connection : map.connections)
        graph.U32(connection.target).U32(connection.value);
    return graph;
}

} // namespace

std::vector<uint32_t> AudioLeafOctree(uint32_t triangles)
{
    const uint32_t half = FloatBits(kLeafHalfSize);
    // Flag, centre, half sizes, triangle count, then one offset per triangle. Zero words serve as
    // the centre because 0.0f has all bits clear. Two triangles give 10 words ending in 2, 0, 108.
    std::vector<uint32_t> words = {kLeafFlag, 0, 0, 0, half, half, half, triangles};
    for (uint32_t i = 0; i < triangles; ++i)
        words.push_back(i * kTriangleFileSize);
    return words;
}

// The corners must not lie on one line: the cross product would then have length 0 and unit would
// divide by it, giving NaN planes. The winding a, b, c sets which way the normal points.
AudioOcclusionTriangle AudioTriangle(const float (&a)[3], const float (&b)[3], const float (&c)[3], uint32_t material)
{
    using V = std::array<float, 3>;
    const auto sub = [](const V& p, const V& q) { return V{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
    const auto cross = [](const V& u, const V& v) {
        return V{u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    };
    const auto dot = [](const V& u, const V& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
    const auto unit = [&dot](V u) {
        const float length = std::sqrt(dot(u, u));
        for (float& value : u)
            value /= length;
        return u;
    };
    const V corners[3] = {V{a[0], a[1], a[2]}, V{b[0], b[1], b[2]}, V{c[0], c[1], c[2]}};
    AudioOcclusionTriangle triangle;
    triangle.material = material;
    const V normal = unit(cross(sub(corners[1], corners[0]), sub(corners[2], corners[0])));
    for (int i = 0; i < 3; ++i)
        triangle.plane[i] = normal[i];
    // Planes are stored as a normal and d with dot(normal, p) + d = 0 on the plane, so any corner
    // gives d.
    triangle.plane[3] = -dot(normal, corners[0]);
    for (int e = 0; e < 3; ++e) {
        const V& from = corners[e];
        const V& other = corners[(e + 2) % 3];
        // Edge direction times normal lies in the triangle's plane, across the edge. For (0,0,0),
        // (1,0,0), (0,1,0) the normal is (0,0,1) and the first edge gives (0,-1,0) with d 0; the
        // third corner scores -1, which is inside.
        V outward = unit(cross(sub(corners[(e + 1) % 3], from), normal));
        float d = -dot(outward, from);
        // The corner opposite the edge must score at most 0. If it does not, the normal and d
        // change sign together, which keeps the same plane but swaps its sides.
        if (dot(outward, other) + d > 0.0f) {
            for (float& value : outward)
                value = -value;
            d = -d;
        }
        for (int i = 0; i < 3; ++i)
            triangle.edges[e][i] = outward[i];
        triangle.edges[e][3] = d;
    }
    return triangle;
}

AudioOcclusionMap AudioDoorwayRoom(float wallTransmission, float doorFactor)
{
    AudioOcclusionMap map;
    map.materials = {{kRoomWall, 0, wallTransmission}};
    // Left panel x -10..-1, right panel x 1..10, both y 0..4 at z 0.
    map.triangles = {
        AudioTriangle({-10, 0, 0}, {-1, 0, 0}, {-1, 4, 0}, 0),
        AudioTriangle({-10, 0, 0}, {-1, 4, 0}, {-10, 4, 0}, 0),
        AudioTriangle({1, 0, 0}, {10, 0, 0}, {10, 4, 0}, 0),
        AudioTriangle({1, 0, 0}, {10, 4, 0}, {1, 4, 0}, 0),
    };
    const auto word = FloatBits;
    // Root (60 bytes), then four leaves of two entries (40 bytes each) for
    // octants 0 and 2 (x < 0: the left panel) and 1 and 3 (the right).
    constexpr uint32_t kRootSize = 60;
    constexpr uint32_t kLeafSize = 40;
    std::vector<uint32_t>& words = map.octree;
    words = {0x0F, word(0.0f), word(2.0f), word(0.5f), word(20.0f), word(20.0f), word(20.0f)};
    const uint32_t octants[4] = {0, 1, 2, 3};
    uint32_t links[8] = {};
    // Links are byte offsets from the octree's start: 60, 100, 140 and 180. The other four octants
    // keep link 0.
    for (uint32_t i = 0; i < 4; ++i)
        links[octants[i]] = kRootSize + i * kLeafSize;
    for (uint32_t link : links)
        words.push_back(link);
    for (uint32_t octant : octants) {
        // Bit 0 of the octant picks the upper x half and bit 1 the upper y half. Each centre is
        // the root's moved by 10: x is 0 ± 10, y is 2 ± 10 and z is 0.5 - 10 = -9.5, so the leaves
        // reach up to z 0.5 and take in the wall at z 0.
        const float x = (octant & 1) != 0 ? 10.0f : -10.0f;
        const float y = (octant & 2) != 0 ? 12.0f : -8.0f;
        // Relies on the order of map.triangles: 0 and 1 are the left panel, 2 and 3 the right, at
        // offsets 216 and 324.
        const uint32_t first = (octant & 1) != 0 ? 2 : 0;
        words.insert(words.end(), {kLeafFlag, word(x), word(y), word(-9.5f), word(10.0f), word(10.0f), word(10.0f), 2,
                                   first * kTriangleFileSize, (first + 1) * kTriangleFileSize});
    }
    // The last two numbers of a node select its run of connections: node 0 has entry 0, which
    // targets node 1, and node 1 has entry 1, which targets node 0.
    map.nodes = {{{0.0f, 1.5f, 0.0f}, doorFactor, 0, 1}, {{0.0f, 1.5f, -4.0f}, 1.0f, 1, 1}};
    map.connections = {{1, 0}, {0, 0}};
    return map;
}

ChunkWriter AudioOcclusionMapChunk(const AudioOcclusionMap& map)
{
    ChunkWriter chunk(CM_SUBCHUNK_ENV_AUDIO_OCCLUSION_MAP);
    // The geometry sub-chunk is written even when empty, so the graph, if present, stays third.
    chunk.Sub(Header(map)).Sub(Geometry(map));
    if (map.graph)
        chunk.Sub(Graph(map));
    return chunk;
}

} // namespace romwriter
