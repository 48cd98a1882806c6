// Level scenery effects of a package: projected-decal sets (chunk 71) with
// their resources (library chunk 70, class data 4700), and foliage sets
// (chunk 24).
//
//   ProjectedDecalDesc decal;
//   decal.resource = 0xD1;
//   Bytes bytes = ProjectedDecalsChunk({decal}).Build();
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "support/writer/MaterialWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkProjectedDecals = CM_CHUNK_PROJECTED_DECALS;
constexpr uint32_t kChunkProjectedDecalLibrary = CM_CHUNK_PROJECTED_DECAL_LIBRARY;
constexpr uint32_t kChunkProjectedDecalData = CM_SUBCHUNK_PROJECTED_DECAL_DATA;
constexpr uint32_t kResourceTypeProjectedDecal = 37;
constexpr uint32_t kChunkFoliage = CM_CHUNK_FOLIAGE_INFO;

struct ProjectedDecalDesc {
    uint32_t resource = 0;
    // Rows X, Y, Z (full lengths) and the position.
    std::array<float, 16> frame{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Version 1 records stop after the frame.
    uint16_t version = 2;
    std::array<float, 4> textureTransform{1, 1, 0, 0};
    uint16_t setting = 0;
};

ChunkWriter ProjectedDecalChunk(const ProjectedDecalDesc& decal);
// The count sub-chunk (claimedCount when given), then the decals.
ChunkWriter ProjectedDecalsChunk(const std::vector<ProjectedDecalDesc>& decals,
                                 std::optional<uint32_t> claimedCount = std::nullopt);
// A projected-decal resource: its value sub-chunk and, unless 0, a material.
ResourceRecord ProjectedDecalRecord(uint32_t nameCRC, uint32_t value, uint32_t materialKey = 0);
// The same with the material it draws with.
ResourceRecord ProjectedDecalRecord(uint32_t nameCRC, uint32_t value, const MaterialDesc& material);

// A foliage set: the counts, the two object groups (one empty sub-chunk per
// object) and an instance sub-chunk of a word per instance.
ChunkWriter FoliageChunk(uint32_t firstCount, uint32_t secondCount, uint32_t instanceCount);

} // namespace romwriter
