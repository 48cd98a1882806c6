#include "support/writer/AudioOcclusionMapWriter.h"

#include "Engine/Loading/CMChunkTypes.h"

namespace romwriter {

namespace {

constexpr uint32_t kTriangleFileSize = 108;
constexpr uint32_t kLeafFlag = 0x100;
constexpr uint32_t kUnreadWords = 9;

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
    header.U32(map.total.value_or(octreeSize + materials * 8))
        .U32(map.primCount.value_or(static_cast<uint32_t>(map.triangles.size())))
        .U32(map.octreeSize.value_or(octreeSize))
        .U32(map.materialCount.value_or(materials));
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
    std::vector<uint32_t> words = {kLeafFlag, 0, 0, 0, 100, 100, 100, triangles};
    for (uint32_t i = 0; i < triangles; ++i)
        words.push_back(i * kTriangleFileSize);
    return words;
}

ChunkWriter AudioOcclusionMapChunk(const AudioOcclusionMap& map)
{
    ChunkWriter chunk(CM_SUBCHUNK_ENV_AUDIO_OCCLUSION_MAP);
    chunk.Sub(Header(map)).Sub(Geometry(map));
    if (map.graph)
        chunk.Sub(Graph(map));
    return chunk;
}

} // namespace romwriter
