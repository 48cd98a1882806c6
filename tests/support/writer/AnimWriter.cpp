/*
 * Turns plain structs describing animations, animation trees, cues and graphs into chunk bytes.
 * The class-data builders feed Record, which pairs their chunk with a resource type and a name
 * hash, while the event, track and data-record builders return bare chunks for the caller to
 * assemble. Nested chunks often repeat their parent's type, so only their position tells them
 * apart and the order of the Sub calls is part of the format.
 */
#include "support/writer/AnimWriter.h"

namespace romwriter {

namespace {

ResourceRecord Record(uint32_t type, uint32_t nameCRC, const ChunkWriter& classData)
{
    ResourceRecord record;
    record.header.nameCRC = nameCRC;
    record.header.type = type;
    record.classData = classData;
    return record;
}

} // namespace

ChunkWriter HAnimClassData(const HAnimHeader& header)
{
    ChunkWriter words(CM_SUBCHUNK_HANIM_DATA);
    // The two zero words keep flags at word 5, counting from 0; dropping them would shift every
    // word after them.
    words.U32(header.skeleton).F32(header.duration).F32(header.period).U32(0).U32(0).U32(header.flags);
    words.U32(header.moveBone);
    for (const float value : header.movePosition)
        words.F32(value);
    for (const float value : header.moveRotation)
        words.F32(value);
    for (const uint32_t value : header.extra)
        words.U32(value);
    words.U32(header.bufferCount).U32(0).U32(header.boneTracks).U32(header.morphTracks);
    ChunkWriter sizes(CM_SUBCHUNK_HANIM_BUFFER_SIZES);
    // One word per buffer, from the same field as the count in the header words, so the two agree:
    // a bufferCount of 2 gives two zero words here.
    for (uint32_t i = 0; i < header.bufferCount; ++i)
        sizes.U32(0);
    ChunkWriter data(CM_SUBCHUNK_HANIM_DATA);
    data.Sub(words).Sub(sizes);
    return data;
}

ResourceRecord HAnimRecord(uint32_t nameCRC, const HAnimHeader& header)
{
    return Record(kResourceTypeHAnim, nameCRC, HAnimClassData(header));
}

// No event count is written, so it follows only from the payload size: two events give 24 bytes.
// The parameter chunks are appended in the order given, with no check of their number against the
// events.
ChunkWriter HAnimEventsChunk(const std::vector<HAnimEvent>& events, const std::vector<ChunkWriter>& params)
{
    ChunkWriter records(CM_SUBCHUNK_HANIM_EVENTS);
    for (const HAnimEvent& event : events)
        records.F32(event.time).U32(event.id).U32(event.flags);
    ChunkWriter chunk(CM_SUBCHUNK_HANIM_EVENTS);
    chunk.Sub(records);
    for (const ChunkWriter& param : params)
        chunk.Sub(param);
    return chunk;
}

ChunkWriter HAnimTracksChunk(uint32_t type, const std::vector<std::pair<uint32_t, uint32_t>>& tracks)
{
    ChunkWriter chunk(type);
    for (const auto& [nameCRC, word] : tracks)
        chunk.U32(nameCRC).U32(word);
    return chunk;
}

ChunkWriter HAnimDataRecord(const std::vector<ChunkWriter>& parts)
{
    ChunkWriter record(CM_SUBCHUNK_HANIM_DATA);
    // Even with no payload this sub-chunk takes up its 12-byte header, so the parts start at the
    // second position.
    record.Sub(ChunkWriter(CM_SUBCHUNK_HANIM_DATA));
    for (const ChunkWriter& part : parts)
        record.Sub(part);
    return record;
}

ChunkWriter AnimTreeClassData(const AnimTree& tree)
{
    ChunkWriter counts(CM_SUBCHUNK_ANIM_TREE_DATA);
    counts.U32(static_cast<uint32_t>(tree.cues.size()))
        .U32(static_cast<uint32_t>(tree.blenders.size()))
        .U32(static_cast<uint32_t>(tree.links.size()));
    // The name lists have no counts of their own: they run back to back, cue names first, and the
    // three counts above come from the other lists.
    for (const auto& [nameCRC, index] : tree.cueNames)
        counts.U32(nameCRC).U32(index);
    for (const auto& [nameCRC, index] : tree.blenderNames)
        counts.U32(nameCRC).U32(index);
    ChunkWriter cues(CM_SUBCHUNK_ANIM_TREE_DATA);
    for (const auto& cue : tree.cues)
        cues.U32(cue[0]).U32(cue[1]).U32(cue[2]).U32(cue[3]);
    ChunkWriter blenders(CM_SUBCHUNK_ANIM_TREE_DATA);
    for (const AnimTree::Blender& blender : tree.blenders)
        blenders.U32(blender.word0).U32(blender.children).U32(blender.firstLink).U32(blender.mode).F32(blender.weight);
    ChunkWriter links(CM_SUBCHUNK_ANIM_TREE_DATA);
    for (const auto& [child, kind] : tree.links)
        links.U32(child).U32(kind);
    ChunkWriter data(CM_SUBCHUNK_ANIM_TREE_DATA);
    data.Sub(counts).Sub(cues).Sub(blenders).Sub(links);
    return data;
}

ResourceRecord AnimTreeRecord(uint32_t nameCRC, const AnimTree& tree)
{
    return Record(kResourceTypeAnimTree, nameCRC, AnimTreeClassData(tree));
}

ResourceRecord AnimCueRecord(uint32_t nameCRC, const std::vector<AnimCueEntry>& entries)
{
    ChunkWriter data(CM_SUBCHUNK_ANIMATION_CUE_DATA);
    // This payload is flat, with no sub-chunks: a count, then 16 bytes per entry. An empty list
    // still writes the zero count.
    data.U32(static_cast<uint32_t>(entries.size()));
    for (const AnimCueEntry& entry : entries)
        data.U32(entry.nameCRC).U32(entry.kind).F32(entry.weight).U32(entry.flags);
    return Record(kResourceTypeAnimationCue, nameCRC, data);
}

ResourceRecord AnimGraphRecord(uint32_t nameCRC, const std::vector<std::array<uint32_t, 4>>& records)
{
    ChunkWriter data(CM_SUBCHUNK_ANIM_GRAPH_DATA);
    data.U32(static_cast<uint32_t>(records.size()));
    for (const auto& record : records)
        data.U32(record[0]).U32(record[1]).U32(record[2]).U32(record[3]);
    return Record(kResourceTypeAnimGraph, nameCRC, data);
}

} // namespace romwriter
