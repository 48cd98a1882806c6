#include "support/writer/NavMeshWriter.h"

#include <bit>

#include "Engine/Loading/CMChunkTypes.h"

namespace romwriter {

namespace {

constexpr uint32_t kTriangleFileSize = 88;
constexpr uint32_t kLeafFlag = 0x100;

ChunkWriter& Vector(ChunkWriter& chunk, const float (&v)[3])
{
    return chunk.F32(v[0]).F32(v[1]).F32(v[2]);
}

ChunkWriter Meshes(const NavMeshMap& map)
{
    ChunkWriter meshes(0, map.version);
    meshes.U32(map.meshCount.value_or(static_cast<uint32_t>(map.meshes.size())));
    if (map.version >= 3) {
        for (const NavMesh& mesh : map.meshes)
            meshes.U32(mesh.size.value_or(static_cast<uint32_t>(mesh.triangles.size()) * kTriangleFileSize));
    }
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
            for (int e = 0; e < 3; ++e)
                meshes.U32(triangle.neighbours[e]).F32(triangle.costs[e]).U32(triangle.values[e]);
            meshes.U32(triangle.group);
        }
    }
    return meshes;
}

} // namespace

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
