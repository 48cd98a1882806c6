/*
 * Writes the data chunk of a motion trail, the resource record around it, and the chunk that
 * attaches a trail to an object. The two chunks are built separately; an object trail names its
 * trail only by the CRC the caller supplies.
 */
#include "support/writer/MotionTrailWriter.h"

namespace romwriter {

namespace {

constexpr uint32_t kCurves = 4, kKeys = 4, kComponents = 4;
// Bytes 8 to 36 of the record are not used; from version 3 on the word at
// 4 comes before them.
constexpr uint32_t kUnusedBytes = 28;

} // namespace

ChunkWriter MotionTrailDataChunk(const MotionTrailFields& f)
{
    ChunkWriter chunk(kChunkMotionTrailData);
    chunk.U32(f.flags).U32(f.textureCrc).F32(f.frameLife).U32(f.sampleFrequency).U32(f.superSamples);
    for (float end : f.sectionEnds)
        chunk.F32(end);
    // Curves vary slowest and components fastest, giving 4 * 4 * 4 = 64 floats, or 256 bytes.
    for (uint32_t c = 0; c < kCurves; ++c)
        for (uint32_t k = 0; k < kKeys; ++k)
            for (uint32_t i = 0; i < kComponents; ++i)
                chunk.F32(f.curves[c][k][i]);
    chunk.U32(f.maxLength).F32(f.uScrollRate).F32(f.fadeStart).F32(f.fadeEnd);
    chunk.F32(f.fullLength).F32(f.minLength).F32(f.samplingDistance);
    return chunk;
}

ResourceRecord MotionTrailRecord(uint32_t nameCRC, const MotionTrailFields& fields)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeMotionTrail;
    record.classData = MotionTrailDataChunk(fields);
    return record;
}

ChunkWriter ObjectTrailChunk(const ObjectTrailFields& f, uint16_t version)
{
    ChunkWriter chunk(kChunkObjectTrail, version);
    chunk.U32(f.flags);
    // The extra word moves everything after it: word36 lands at 4 + 4 + 28 = 36 with it, and at 32
    // without.
    if (version >= kObjectTrailFullVersion)
        chunk.U32(0);
    chunk.Raw(Bytes(kUnusedBytes, 0));
    // The point count is written as given, not derived from the bones or offsets that follow.
    chunk.U32(f.word36).U32(f.trailCrc).U32(f.pointCount);
    for (uint32_t bone : f.boneCrcs)
        chunk.U32(bone);
    for (const auto& offset : f.offsets)
        for (float v : offset)
            chunk.F32(v);
    chunk.U32(f.value);
    return chunk;
}

} // namespace romwriter
