// Animation resources: skeletal animations (type 5: resident header, then
// discardable events, tracks, key-frame bytes and bone records), animation
// trees (type 24), animation cues (type 23) and animation graphs (type 26).
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkHAnimLibrary = CM_CHUNK_HANIM_LIBRARY;
constexpr uint32_t kChunkAnimTreeLibrary = CM_CHUNK_ANIM_TREE_LIBRARY;
constexpr uint32_t kChunkAnimationCueLibrary = CM_CHUNK_ANIMATION_CUE_LIBRARY;
constexpr uint32_t kChunkAnimGraphLibrary = CM_CHUNK_ANIM_GRAPH_LIBRARY;
constexpr uint32_t kResourceTypeHAnim = 5;
constexpr uint32_t kResourceTypeAnimationCue = 23;
constexpr uint32_t kResourceTypeAnimTree = 24;
constexpr uint32_t kResourceTypeAnimGraph = 26;

struct HAnimHeader {
    uint32_t skeleton = 0;
    float duration = 1.0f;
    float period = 1.0f / 30.0f;
    uint32_t flags = 0;
    uint32_t moveBone = 255;
    std::array<float, 3> movePosition{};
    std::array<float, 4> moveRotation{0.0f, 0.0f, 0.0f, 1.0f};
    std::array<uint32_t, 3> extra{};
    uint32_t bufferCount = 1;
    uint32_t boneTracks = 0;
    uint32_t morphTracks = 0;
};

// Class data: the 21-word header sub-chunk, then a 1207 of buffer-count words.
ChunkWriter HAnimClassData(const HAnimHeader& header);
ResourceRecord HAnimRecord(uint32_t nameCRC, const HAnimHeader& header);

struct HAnimEvent {
    float time = 0.0f;
    uint32_t id = 0;
    uint32_t flags = 0;
};

// 1206: the 12-byte records, then the given parameter-block chunks.
ChunkWriter HAnimEventsChunk(const std::vector<HAnimEvent>& events, const std::vector<ChunkWriter>& params);
// 1209 (morphs) or 1212 (bones): 8-byte entries {name hash, word}.
ChunkWriter HAnimTracksChunk(uint32_t type, const std::vector<std::pair<uint32_t, uint32_t>>& tracks);
// A discardable record: an empty first sub-chunk, then the parts.
ChunkWriter HAnimDataRecord(const std::vector<ChunkWriter>& parts);

struct AnimTree {
    struct Blender {
        uint32_t word0 = 0;
        uint32_t children = 0;
        uint32_t firstLink = 0;
        uint32_t mode = 0;
        float weight = 1.0f;
    };

    std::vector<std::pair<uint32_t, uint32_t>> cueNames;
    std::vector<std::pair<uint32_t, uint32_t>> blenderNames;
    // parent, slot, cue name hash, flags.
    std::vector<std::array<uint32_t, 4>> cues;
    std::vector<Blender> blenders;
    // child, kind.
    std::vector<std::pair<uint32_t, uint32_t>> links;
};

// Four sub-chunks: counts and names, cues, blenders, links.
ChunkWriter AnimTreeClassData(const AnimTree& tree);
ResourceRecord AnimTreeRecord(uint32_t nameCRC, const AnimTree& tree);

struct AnimCueEntry {
    uint32_t nameCRC = 0;
    uint32_t kind = 0;
    float weight = 0.0f;
    uint32_t flags = 0;
};

ResourceRecord AnimCueRecord(uint32_t nameCRC, const std::vector<AnimCueEntry>& entries);
ResourceRecord AnimGraphRecord(uint32_t nameCRC, const std::vector<std::array<uint32_t, 4>>& records);

} // namespace romwriter
