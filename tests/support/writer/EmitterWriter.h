// Particle emitters and particle types: the emitter's type record, its
// emission records (sub-chunk 513) and force-field records (sub-chunk 514),
// and the particle-type resource record (class data 1100).
//
//   EmissionFields emission;
//   emission.typeCrc = 0x51;
//   GameObjRecord emitter = EmitterObject(0xE1, {emission}, {});
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "support/writer/GameObjWriter.h"
#include "support/writer/ResourceLibraryWriter.h"

namespace romwriter {

constexpr uint32_t kGameObjEmitter = GAMEOBJ_EMITTER;
constexpr uint32_t kChunkEmission = 513;
constexpr uint32_t kChunkEmitterField = 514;
constexpr uint32_t kChunkParticleTypeLibrary = CM_CHUNK_PARTICLE_TYPE_LIBRARY;
constexpr uint32_t kChunkParticleTypeData = CM_SUBCHUNK_PARTICLE_TYPE_DATA;
constexpr uint32_t kResourceTypeParticleType = 8;
constexpr uint32_t kFieldKindCodeBase = 1700;

using Vec3 = std::array<float, 3>;

struct EmissionFields {
    uint32_t flags = 0;
    uint32_t typeCrc = kNoNameHash;
    float prewarm = 0.0f;
    float rate = 0.0f;
    float scale = 1.0f;
    std::array<float, 2> pitch{};
    std::array<float, 2> yaw{};
    std::array<float, 2> speed{};
    Vec3 shape{};
    Vec3 origin{};
    uint32_t capacity = 0;
    float delay = 0.0f;
    float duration = 0.0f;
    float farDistance = 0.0f;
    float farFade = 0.0f;
    UpdateFrequencyCurveRecord curves[2];
    uint32_t splineCrc = kNoNameHash;
    uint32_t extraBits = 0;
    float nearDistance = 0.0f;
    float nearFade = 0.0f;
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t burst = 0;
    std::array<uint32_t, 2> kept{};
    uint32_t nameCrc = 0;
};
// Sub-chunk 513: the 256-byte emission record.
ChunkWriter EmissionChunk(const EmissionFields& fields);

struct FieldFields {
    // 1700 + kind.
    uint32_t kindCode = kFieldKindCodeBase;
    uint32_t frameMode = 0;
    Vec3 position{};
    Vec3 direction{0.0f, 1.0f, 0.0f};
    bool enabled = true;
    uint16_t boundKind = 0;
    Vec3 boxOffset{};
    Vec3 boxHalfExtents{};
    Vec3 sphereOffset{};
    float sphereRadius = 0.0f;
    uint32_t emissionMask = 0xFFFFFFFFu;
    // As many as the kind reads.
    std::vector<float> params;
};
// Sub-chunk 514: the kind code, the 76-byte common record, the parameters.
ChunkWriter FieldChunk(const FieldFields& fields);

// An active emitter object with its emissions and fields, in that order.
GameObjRecord EmitterObject(uint32_t nameCrc, const std::vector<EmissionFields>& emissions,
                            const std::vector<FieldFields>& fields);

struct ParticleTypeFields {
    uint32_t flags = 0;
    uint32_t textureCrc = kNoNameHash;
    float lifeMin = 1.0f;
    float lifeMax = 1.0f;
    std::array<float, 3> keyTimes{0.25f, 0.5f, 0.75f};
    float sizeMin = 1.0f;
    float sizeMax = 1.0f;
    std::array<std::array<float, 2>, 4> keyPairs{};
    std::array<std::array<float, 4>, 4> keyColours{};
    Vec3 direction{0.0f, 1.0f, 0.0f};
    uint16_t frameCount = 0;
    float frameRate = 0.0f;
    float loopCount = 0.0f;
    std::array<float, 4> keyValues{};
    // Stored frames: their index and eight texture coordinates.
    std::vector<std::pair<uint32_t, std::array<float, 8>>> frames;
};
// The class data: the 252-byte record, then the frame table when the type has frames.
ChunkWriter ParticleTypeDataChunk(const ParticleTypeFields& fields);
ResourceRecord ParticleTypeRecord(uint32_t nameCRC, const ParticleTypeFields& fields);

} // namespace romwriter
