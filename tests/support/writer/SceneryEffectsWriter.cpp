/*
 * Turns decal and foliage descriptions into level chunks, and makes the resource records that
 * decals refer to. Sets start with a sub-chunk of counts, followed by their items in order. The
 * decal records are ordinary ResourceRecords, ready to be put into a ResourceLibrary.
 */
#include "support/writer/SceneryEffectsWriter.h"

#include "support/writer/MaterialWriter.h"

namespace romwriter {

ChunkWriter ProjectedDecalChunk(const ProjectedDecalDesc& decal)
{
    ChunkWriter chunk(0, decal.version);
    chunk.U32(decal.resource);
    for (float value : decal.frame)
        chunk.F32(value);
    // Just version 1 ends here; any other version number gets the texture transform and the
    // setting too.
    if (decal.version == 1)
        return chunk;
    for (float value : decal.textureTransform)
        chunk.F32(value);
    chunk.U16(decal.setting);
    return chunk;
}

ChunkWriter ProjectedDecalsChunk(const std::vector<ProjectedDecalDesc>& decals, std::optional<uint32_t> claimedCount)
{
    ChunkWriter chunk(kChunkProjectedDecals);
    chunk.Sub(ChunkWriter(0).U32(claimedCount.value_or(static_cast<uint32_t>(decals.size()))));
    for (const ProjectedDecalDesc& decal : decals)
        chunk.Sub(ProjectedDecalChunk(decal));
    return chunk;
}

ResourceRecord ProjectedDecalRecord(uint32_t nameCRC, uint32_t value, uint32_t materialKey)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeProjectedDecal;
    record.classData = ChunkWriter(kChunkProjectedDecalData);
    record.classData.Sub(ChunkWriter(0).U32(value));
    if (materialKey != 0)
        record.classData.Sub(MaterialChunk(materialKey));
    return record;
}

ResourceRecord ProjectedDecalRecord(uint32_t nameCRC, uint32_t value, const MaterialDesc& material)
{
    // Called without a material key, so the default 0 adds no material and the one given here
    // becomes the only one.
    ResourceRecord record = ProjectedDecalRecord(nameCRC, value);
    record.classData.Sub(MaterialChunk(material));
    return record;
}

namespace {

ChunkWriter ObjectGroup(uint32_t count)
{
    ChunkWriter group(0);
    for (uint32_t i = 0; i < count; ++i)
        group.Sub(ChunkWriter(0));
    return group;
}

} // namespace

ChunkWriter FoliageChunk(uint32_t firstCount, uint32_t secondCount, uint32_t instanceCount)
{
    ChunkWriter chunk(kChunkFoliage);
    // The counts tell a reader which sub-chunks follow, since a part with count 0 is left out
    // altogether. For counts 0, 2 and 3 the chunk holds the counts, one group of two empty
    // sub-chunks, and an instance sub-chunk with the words 0, 1 and 2.
    chunk.Sub(ChunkWriter(0).U32(firstCount).U32(secondCount).U32(instanceCount));
    if (firstCount != 0)
        chunk.Sub(ObjectGroup(firstCount));
    if (secondCount != 0)
        chunk.Sub(ObjectGroup(secondCount));
    if (instanceCount != 0) {
        ChunkWriter instances(0);
        for (uint32_t i = 0; i < instanceCount; ++i)
            instances.U32(i);
        chunk.Sub(instances);
    }
    return chunk;
}

} // namespace romwriter
