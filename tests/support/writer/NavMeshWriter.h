// An environment's navigation-mesh map (sub-chunk 3007): group names, the
// meshes (version 3 and later with their size table), an optional octree
// (3011), optional group values (3009) and the container of their
// parameter blocks. Counts and sizes come from the lists unless a fixture
// overrides them to describe a broken map.
#pragma once

#include <cstdint>
#include <functional>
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

// A triangle by its corners, wound so that its normal points up (+y):
// the side a downward segment hits.
struct NavFace {
    float vertices[3][3] = {};
    uint32_t group = 0xFFFFFFFFu;
};

// A mesh of the faces: centres, neighbours across shared corners (edge 0
// joins vertices 0 and 2, edge 1 vertices 1 and 2, edge 2 vertices 0 and
// 1) and edge costs of the distance between the two centres.
NavMesh NavMeshFromFaces(const std::vector<NavFace>& faces, uint32_t crc = 0);
// A grid of cols x rows square cells of the given size at height y, from
// (x0, z0) along +x and +z, two faces a cell; cells where hole answers true
// are left out.
std::vector<NavFace> NavGridFaces(uint32_t cols, uint32_t rows, float cell, float y,
                                  const std::function<bool(uint32_t col, uint32_t row)>& hole = {}, float x0 = 0.0f,
                                  float z0 = 0.0f);
// An octree over the meshes' triangles: the root box holds every corner, and
// a node is split into eight while it references more than maxReferences
// triangles (by overlapping boxes) and is less than maxDepth deep.
std::vector<uint32_t> NavOctree(const std::vector<NavMesh>& meshes, uint32_t maxReferences = 8, uint32_t maxDepth = 6);

// A one-leaf octree around the origin naming {mesh, triangle} pairs.
std::vector<uint32_t> NavLeafOctree(const std::vector<std::pair<uint32_t, uint32_t>>& references, float halfSize);
ChunkWriter NavMeshMapChunk(const NavMeshMap& map);

} // namespace romwriter
