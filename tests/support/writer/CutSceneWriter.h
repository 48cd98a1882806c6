// Cutscenes (type 11): the resident class data (a header sub-chunk with the
// duration, objects, per-track values and audio cues, then the objects
// sub-chunk) and the discardable record (chunk table, skip blocks from
// version 3, chunk 0), with the streamed chunks laid after it.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkCutSceneLibrary = CM_CHUNK_CUTSCENE_LIBRARY;
constexpr uint32_t kChunkCutSceneData = CM_SUBCHUNK_CUTSCENE_DATA;
constexpr uint32_t kChunkCutSceneAnim = 1201;
constexpr uint32_t kResourceTypeCutScene = 11;

struct CutSceneCue {
    uint32_t flags = 0;
    uint32_t track = 0xFFFFFFFFu;
    float start = 0.0f;
    uint32_t event = 0;
    uint32_t object = 0xFFFFFFFFu;
    uint32_t bone = 0xFFFFFFFFu;
};

struct CutSceneObject {
    uint32_t object = 0xFFFFFFFFu;
    uint32_t anim = 0xFFFFFFFFu;
    uint32_t target = 0xFFFFFFFFu;
    uint32_t bone = 0xFFFFFFFFu;
    float start = 0.0f;
    float end = 0.0f;
};

struct CutSceneHeader {
    float duration = 1.0f;
    std::vector<uint32_t> trackValues;
    std::vector<CutSceneCue> cues;
    std::vector<CutSceneObject> objects;
    // Fixtures: counts written in place of the real ones (-1: the real one).
    int64_t claimedObjects = -1;
    int64_t claimedTracks = -1;
    int64_t claimedCues = -1;
};

ChunkWriter CutSceneClassData(const CutSceneHeader& header);
ResourceRecord CutSceneRecord(uint32_t nameCRC, const CutSceneHeader& header);

struct CutSceneChunk {
    float start = 0.0f;
    float end = 0.0f;
    bool key = true;
    // One block per object; written as 1201 chunks back to back.
    std::vector<Bytes> blocks;
};

constexpr uint32_t kChunkCutSceneAudio = 1000;
constexpr uint32_t kChunkCutSceneAudioEvent = 1007;
constexpr uint32_t kChunkCutSceneAudioBlock = 2152;

// A streamed sound event (1007): the record version in a leading header,
// then languages, track, cue, stream CRC, the extra-header word (version 2
// on), the event word (the stream's size in bytes: the sound engine reads
// the stream as a file of that size) and the extra header whose first word
// keys the stream.
struct CutSceneAudioEvent {
    uint16_t version = 2;
    uint32_t languages = 0xFFFFFFFFu;
    uint32_t track = 0;
    uint32_t cue = 0;
    uint32_t streamCRC = 0;
    uint32_t extraWord = 0;
    uint32_t eventWord = 0;
    uint32_t streamKey = 0;
};
ChunkWriter CutSceneAudioEventChunk(const CutSceneAudioEvent& event);
// A block of streamed audio (2152) for a track at a time; claimedSize is
// written in place of the real size when not negative.
ChunkWriter CutSceneAudioBlockChunk(uint32_t languages, uint32_t track, float time, const Bytes& data,
                                    int64_t claimedSize = -1);

struct CutSceneData {
    uint16_t version = 3;
    std::vector<CutSceneChunk> chunks;
    // Version 3 on: one block per object.
    std::vector<Bytes> skipBlocks;
    // Fixture: the chunk count written in place of the real one.
    int64_t claimedChunks = -1;
    // Per chunk (when given): an audio chunk written whole in place of its
    // blocks when not empty.
    std::vector<Bytes> audio;
};

// The discardable record with every chunk after chunk 0 laid after it, at
// the offsets its table gives. The bytes start at file position 0.
Bytes CutSceneDataBytes(const CutSceneData& data);

} // namespace romwriter
