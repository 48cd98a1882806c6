/*
 * Builds the two halves of a cutscene: the resident class data, wrapped as a resource record, and
 * the streamed bytes with their chunk table. AnimBlocks supplies a chunk's bytes both when offsets
 * are measured and when the chunk is written, so the two agree. Counts pass through Claimed, which
 * lets a fixture state a number that the contents do not match.
 */
#include "support/writer/CutSceneWriter.h"

namespace romwriter {

namespace {

// A negative claim means the real size; 0 is a claim of its own.
uint32_t Claimed(int64_t claimed, size_t real)
{
    return claimed >= 0 ? static_cast<uint32_t>(claimed) : static_cast<uint32_t>(real);
}

// Chunk j's blocks as 1201 chunks back to back, or its audio chunk.
Bytes AnimBlocks(const CutSceneData& data, size_t j)
{
    if (j < data.audio.size() && !data.audio[j].empty())
        return data.audio[j];
    const CutSceneChunk& chunk = data.chunks[j];
    Bytes out;
    for (const Bytes& block : chunk.blocks) {
        ChunkWriter sub(kChunkCutSceneAnim);
        sub.Raw(block);
        const Bytes built = sub.Build();
        out.insert(out.end(), built.begin(), built.end());
    }
    return out;
}

} // namespace

ChunkWriter CutSceneAudioEventChunk(const CutSceneAudioEvent& event)
{
    ChunkWriter sub(kChunkCutSceneAudioEvent);
    // An empty type 0 chunk is just a 12-byte header, so it puts the version ahead of the fields
    // while claiming no payload.
    ChunkWriter version(0, event.version);
    const Bytes header = version.Build();
    sub.Raw(header);
    sub.U32(event.languages).U32(event.track).U32(event.cue).U32(event.streamCRC);
    // Present from version 2 on, this word moves the event word from byte 28 of the payload to
    // byte 32.
    if (event.version >= 2)
        sub.U32(event.extraWord);
    sub.U32(event.eventWord);
    ChunkWriter extra(0);
    extra.U32(event.streamKey).U32(0);
    sub.Sub(extra);
    return sub;
}

ChunkWriter CutSceneAudioBlockChunk(uint32_t languages, uint32_t track, float time, const Bytes& data,
                                    int64_t claimedSize)
{
    ChunkWriter sub(kChunkCutSceneAudioBlock);
    sub.U32(languages).U32(track).F32(time).U32(0).U32(Claimed(claimedSize, data.size())).Raw(data);
    return sub;
}

ChunkWriter CutSceneClassData(const CutSceneHeader& header)
{
    ChunkWriter words(kChunkCutSceneData);
    words.F32(header.duration).U32(Claimed(header.claimedObjects, header.objects.size())).U32(0);
    words.U32(Claimed(header.claimedTracks, header.trackValues.size()));
    for (uint32_t value : header.trackValues)
        words.U32(value);
    words.U32(Claimed(header.claimedCues, header.cues.size()));
    for (const CutSceneCue& cue : header.cues)
        words.U32(cue.flags).U32(cue.track).F32(cue.start).U32(cue.event).U32(cue.object).U32(cue.bone);
    // The two inner sub-chunks and the outer one share a type, so position tells them apart: the
    // object count is in the first, the objects themselves in the second.
    ChunkWriter objects(kChunkCutSceneData);
    for (const CutSceneObject& object : header.objects)
        objects.U32(object.object).U32(object.anim).U32(object.target).U32(object.bone).F32(object.start).F32(
            object.end);
    ChunkWriter data(kChunkCutSceneData);
    data.Sub(words).Sub(objects);
    return data;
}

ResourceRecord CutSceneRecord(uint32_t nameCRC, const CutSceneHeader& header)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = kResourceTypeCutScene;
    record.classData = CutSceneClassData(header);
    return record;
}

Bytes CutSceneDataBytes(const CutSceneData& data)
{
    // Later chunks' offsets count from chunk 0's start, which follows the
    // record's own sub-chunks: chunk 0's bytes, then each later chunk.
    std::vector<uint32_t> offsets(data.chunks.size(), 0);
    // Chunk sizes of 100, 40 and 60 bytes give offsets 0, 100 and 140.
    uint32_t next = data.chunks.empty() ? 0 : static_cast<uint32_t>(AnimBlocks(data, 0).size());
    for (size_t j = 1; j < data.chunks.size(); ++j) {
        offsets[j] = next;
        next += static_cast<uint32_t>(AnimBlocks(data, j).size());
    }
    ChunkWriter table(kChunkCutSceneData);
    table.U32(Claimed(data.claimedChunks, data.chunks.size()));
    for (size_t j = 0; j < data.chunks.size(); ++j) {
        const CutSceneChunk& chunk = data.chunks[j];
        table.F32(chunk.start).F32(chunk.end).U32(offsets[j]).U32(chunk.key ? 1 : 0);
    }
    ChunkWriter record(kChunkCutSceneData, data.version);
    record.Sub(table);
    for (const Bytes& block : data.skipBlocks) {
        ChunkWriter sub(kChunkCutSceneAnim);
        sub.Raw(block);
        record.Sub(sub);
    }
    Bytes later;
    for (size_t j = 0; j < data.chunks.size(); ++j) {
        const Bytes blocks = AnimBlocks(data, j);
        // Chunk 0 is the last thing in the record, so the later chunks, appended outside the
        // record's payload size, start right where chunk 0 ends, as the table says. Adding data to
        // the record after chunk 0 would shift them all.
        if (j == 0) {
            record.Raw(blocks);
            continue;
        }
        later.insert(later.end(), blocks.begin(), blocks.end());
    }
    Bytes out = record.Build();
    out.insert(out.end(), later.begin(), later.end());
    return out;
}

} // namespace romwriter
