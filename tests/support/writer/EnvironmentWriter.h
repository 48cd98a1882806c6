// Environments (chunk 48): a count, then one record an environment: its
// resource header and its parts (occluders with their name table, light
// grids, and any part given as a built chunk).
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkEnvironments = CM_CHUNK_ENVIRONMENTS;

// 68 bytes on file: four vertices, the plane, the vertex count and the flags.
struct OcclusionPrim {
    float vertices[4][3] = {};
    float plane[4] = {};
    uint16_t vertexCount = 4;
    uint16_t flags = 0;
};

struct OccluderName {
    uint32_t crc = 0;
    uint32_t prim = 0;
};

struct Environment {
    ResourceHeader header;
    // Parts written as they are, before the occluders (octree, maps).
    std::vector<ChunkWriter> parts;
    // The occlusion sub-chunk is written when either list holds something;
    // the names are written in this order and need not match the primitives.
    std::vector<OcclusionPrim> prims;
    std::vector<OccluderName> occluders;
    // The light-grid sub-chunk is written when this holds something: the
    // count, the names, then one empty data chunk a grid.
    std::vector<uint32_t> lightGrids;
};

// The occlusion sub-chunk alone.
ChunkWriter OcclusionPrimsChunk(const std::vector<OcclusionPrim>& prims, const std::vector<OccluderName>& occluders);
ChunkWriter EnvironmentsChunk(const std::vector<Environment>& environments, int64_t claimedCount = -1);

} // namespace romwriter
