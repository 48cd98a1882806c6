/*
 * Builds the environments chunk by nesting ChunkWriters: a count sub-chunk, then one record per
 * environment. A record opens with the resource header, followed by ready-made parts, occlusion
 * primitives and light grids, and the last two are left out when their lists are empty. The stated
 * environment count can differ from the number of records.
 */
#include "support/writer/EnvironmentWriter.h"

namespace romwriter {

namespace {

// The empty chunks after the name list pair with the names by position, so two names give three
// sub-chunks.
ChunkWriter LightGridsChunk(const std::vector<uint32_t>& names)
{
    ChunkWriter first(0);
    first.U32(static_cast<uint32_t>(names.size()));
    for (const uint32_t name : names)
        first.U32(name);
    ChunkWriter chunk(CM_SUBCHUNK_ENV_LIGHT_GRIDS);
    chunk.Sub(first);
    for (size_t i = 0; i < names.size(); ++i)
        chunk.Sub(ChunkWriter(0));
    return chunk;
}

ChunkWriter EnvironmentRecord(const Environment& environment)
{
    ChunkWriter record(0);
    record.Sub(ChunkWriter(0).Raw(ResourceHeaderBytes(environment.header)));
    for (const ChunkWriter& part : environment.parts)
        record.Sub(part);
    if (!environment.prims.empty() || !environment.occluders.empty())
        record.Sub(OcclusionPrimsChunk(environment.prims, environment.occluders));
    if (!environment.lightGrids.empty())
        record.Sub(LightGridsChunk(environment.lightGrids));
    return record;
}

} // namespace

ChunkWriter OcclusionPrimsChunk(const std::vector<OcclusionPrim>& prims, const std::vector<OccluderName>& occluders)
{
    ChunkWriter primitives(0);
    for (const OcclusionPrim& prim : prims) {
        // All four vertices are written whatever vertexCount says, which keeps the stride at 48 +
        // 16 + 4 = 68 bytes.
        for (const auto& vertex : prim.vertices)
            primitives.F32(vertex[0]).F32(vertex[1]).F32(vertex[2]);
        for (const float value : prim.plane)
            primitives.F32(value);
        primitives.U16(prim.vertexCount).U16(prim.flags);
    }
    ChunkWriter names(0);
    for (const OccluderName& name : occluders)
        names.U32(name.crc).U32(name.prim);
    return ChunkWriter(CM_SUBCHUNK_ENV_OCCLUSION_PRIMS).Sub(primitives).Sub(names);
}

ChunkWriter EnvironmentsChunk(const std::vector<Environment>& environments, int64_t claimedCount)
{
    ChunkWriter chunk(kChunkEnvironments);
    // Zero is a real claim; a negative one selects the list's size. The records below are written
    // in full either way.
    chunk.Sub(ChunkWriter(0).U32(claimedCount >= 0 ? static_cast<uint32_t>(claimedCount)
                                                   : static_cast<uint32_t>(environments.size())));
    for (const Environment& environment : environments)
        chunk.Sub(EnvironmentRecord(environment));
    return chunk;
}

} // namespace romwriter
