// An environment's navigation-mesh map (sub-chunk 3007): group names, the
// meshes (version 3 and later with their size table), an optional octree
// (3011), optional group values (3009) and the container of their
// parameter blocks. Counts and sizes come from the lists unless a fixture
// overrides them to describe a broken map.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "support/writer/ChunkWriter.h"

namespace romwriter {

// 88 bytes on file; the edge values interleaved per edge.
struct NavTriangle {
    float centre[3] = {};
    float vertices[3][3] = {};
    uint32_t neighbours[3] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    float costs[3] = {};
    uint32_t values[3] = {};
    uint32_t group = 0xFFFFFFFFu;
};

struct NavMesh {
    uint32_t crc = 0;
    uint8_t header[24] = {};
    std::vector<NavTriangle> triangles;
    // The count written before the triangles; their number when unset.
    std::optional<uint32_t> count;
    // The size-table entry; count x 88 when unset.
    std::optional<uint32_t> size;
};

struct NavMeshMap {
    std::vector<uint32_t> groups;
    uint16_t version = 3;
    // Name table {crc, index}; the meshes' CRCs in their order when empty.
    std::vector<std::pair<uint32_t, uint32_t>> index;
    std::vector<NavMesh> meshes;
    std::optional<uint32_t> meshCount;
    std::optional<std::vector<uint32_t>> octree;
    // Pairs {group name, value}, and the parameter-block chunks after them.
    std::optional<std::vector<std::pair<uint32_t, uint32_t>>> groupValues;
    std::vector<ChunkWriter> blocks;
};

// A one-leaf octree around the origin naming {mesh, triangle} pairs.
std::vector<uint32_t> NavLeafOctree(const std::vector<std::pair<uint32_t, uint32_t>>& references, float halfSize);
ChunkWriter NavMeshMapChunk(const NavMeshMap& map);

} // namespace romwriter
