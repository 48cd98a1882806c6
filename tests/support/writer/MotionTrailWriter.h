// Motion trails: the trail-type resource record (class data 2301) and a 3D
// object's trail record (sub-chunk 510 of its object info).
//
//   MotionTrailFields look;
//   look.frameLife = 0.5f;
//   ResourceRecord type = MotionTrailRecord(0x71, look);
//   object.typeChunks.push_back(ObjectTrailChunk({0x71, 1, {bone}, {{offset}}}));
#pragma once

#include <array>
#include <cstdint>

#include "support/writer/ChunkWriter.h"
#include "support/writer/GameObjWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kChunkMotionTrailLibrary = CM_CHUNK_MOTION_TRAIL_LIBRARY;
constexpr uint32_t kChunkMotionTrailData = CM_SUBCHUNK_MOTION_TRAIL_DATA;
constexpr uint32_t kResourceTypeMotionTrail = 17;
constexpr uint32_t kChunkObjectTrail = 510;
constexpr uint32_t kMotionTrailRecordSize = 316;
// The first version whose object trail record has its word at 4.
constexpr uint16_t kObjectTrailFullVersion = 3;

struct MotionTrailFields {
    uint32_t flags = 0;
    uint32_t textureCrc = kNoNameHash;
    float frameLife = 0.0f;
    uint32_t sampleFrequency = 0;
    uint32_t superSamples = 0;
    std::array<float, 3> sectionEnds{};
    // [curve][key]: colour, width and two more.
    std::array<std::array<std::array<float, 4>, 4>, 4> curves{};
    uint32_t maxLength = 0;
    float uScrollRate = 0.0f;
    float fadeStart = 0.0f;
    float fadeEnd = 0.0f;
    float fullLength = 0.0f;
    float minLength = 0.0f;
    float samplingDistance = 0.0f;
};
// The 316-byte class data.
ChunkWriter MotionTrailDataChunk(const MotionTrailFields& fields);
ResourceRecord MotionTrailRecord(uint32_t nameCRC, const MotionTrailFields& fields);

struct ObjectTrailFields {
    uint32_t trailCrc = kNoNameHash;
    uint32_t pointCount = 1;
    std::array<uint32_t, 4> boneCrcs{kNoNameHash, kNoNameHash, kNoNameHash, kNoNameHash};
    std::array<std::array<float, 3>, 4> offsets{};
    uint32_t flags = 0;
    uint32_t word36 = 0;
    uint32_t value = 0;
};
// Sub-chunk 510: 116 bytes from version 3 on, 112 (no word at 4) before.
ChunkWriter ObjectTrailChunk(const ObjectTrailFields& fields, uint16_t version = kObjectTrailFullVersion);

} // namespace romwriter
