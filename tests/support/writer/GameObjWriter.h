// Game-object chunks (type 4): per object an object chunk holding the
// 88-byte resource header (5005), the object data chunk (object info 511,
// logic 502, physics 503) and optionally references (5020) and parameter
// blocks (3201).
//
//   GameObjRecord plain;
//   plain.nameCrc = 0x1234;
//   plain.logic = GameObjLogic{0xABCD};
//   ChunkWriter chunk = GameObjsChunk({GameObjChunk(plain)});
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Engine/GameObj/GameObjectTypes.h"
#include "Engine/Loading/CMChunkTypes.h"
#include "support/writer/ChunkWriter.h"

namespace romwriter {

constexpr uint32_t kChunkResourceHeader = CM_SUBCHUNK_RESOURCE_RECORD;
constexpr uint32_t kChunkObjInfo = CM_SUBCHUNK_OBJ_INFO;
constexpr uint32_t kChunkObjLogic = CM_SUBCHUNK_OBJ_LOGIC;
constexpr uint32_t kChunkObjPhysic = CM_SUBCHUNK_OBJ_PHYSIC;
constexpr uint32_t kChunkRefArray = CM_SUBCHUNK_REF_ARRAY;
constexpr uint32_t kGameObjPlain = GAMEOBJ_BASE;
constexpr uint32_t kGameObj3d = GAMEOBJ_3DOBJ;
constexpr uint32_t kNoNameHash = 0xFFFFFFFFu;

// One update-frequency curve: tag and size words, then seven floats.
struct UpdateFrequencyCurveRecord {
    uint32_t tag = 0;
    uint32_t size = 36;
    std::array<float, 7> values = {0.0f, 0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f};
};

// Chunk 502's first record (76 bytes): logic-code name hash and the two
// update-frequency curves; an optional parameter-block sub-chunk follows.
struct GameObjLogic {
    uint32_t codeNameCrc = 0;
    UpdateFrequencyCurveRecord curves[2];
    std::optional<ChunkWriter> paramBlock;
};

// The version of objects' collision data the physics reads.
inline constexpr uint16_t kCollisionDataVersion = 4;

// Chunk 503: a body record of the sub-chunk version (1: 76 bytes, 2: 12,
// other: 16), then optionally the collision sub-chunk.
struct GameObjPhysic {
    uint16_t version = 3;
    uint32_t flags = 0;
    float distanceA = 0.0f;
    float distanceB = 0.0f;
    float deactivationDistance = 0.0f;
    bool hasCollision = false;
    uint16_t collisionVersion = 0;
    std::vector<std::pair<uint32_t, uint32_t>> collisionEntries;
    Bytes collisionData;
    // Fixtures: the count written in place of the entries' number.
    int64_t claimedCollisionCount = -1;
};

struct GameObjRecord {
    uint32_t nameCrc = 0;
    uint32_t languageMask = 0xFFFFFFFFu;
    std::string name;
    uint32_t type = kGameObjPlain;
    std::array<float, 16> matrix = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    uint32_t flags = 1;
    uint32_t parentCrc = kNoNameHash;
    uint32_t parentBoneCrc = kNoNameHash;
    uint32_t instanceSourceCrc = kNoNameHash;
    float logicDistance = 0.0f;
    // Bytes of the type record after the common record.
    Bytes typeRecord;
    // Type sub-chunks of the object info chunk, after its first sub-chunk.
    std::vector<ChunkWriter> typeChunks;
    std::optional<GameObjLogic> logic;
    std::optional<GameObjPhysic> physic;
    bool hasInfo = true;
    // Written as it stands before the parameter blocks, when set.
    std::optional<ChunkWriter> references;
    std::optional<ChunkWriter> paramBlocks;
};

// A plain, active object at a position, hung from the parent named by
// parentCrc (kNoNameHash: none).
GameObjRecord PlacedObject(uint32_t nameCrc, const std::string& name, uint32_t parentCrc, float x, float y, float z);

// The 236-byte type record of a 3D object: its models, the shadow bone and
// texture, the load flags, its halo and the LOD distance overrides; the
// rest zero.
struct Obj3dRecord {
    uint32_t hierarchyCrc = kNoNameHash;
    uint32_t geometryCrc = kNoNameHash;
    uint16_t loadFlags = 0;
    uint32_t shadowFlags = 0;
    uint32_t shadowBoneCrc = kNoNameHash;
    uint32_t shadowTextureCrc = kNoNameHash;
    uint32_t animTreeCrc = kNoNameHash;
    // Halo colour R, G, B and halo flags (bit 0: it casts a halo).
    std::array<uint8_t, 4> halo{};
    std::array<float, 4> lodOverrides{};
};
Bytes Obj3dTypeRecord(const Obj3dRecord& record);

// The 88-byte resource header: name hash at 0, language mask at 8, name from 24.
ChunkWriter ResourceHeaderChunk(uint32_t nameCrc, uint32_t languageMask, const std::string& name);
ChunkWriter GameObjInfoChunk(const GameObjRecord& record);
ChunkWriter GameObjLogicChunk(const GameObjLogic& logic);
ChunkWriter GameObjPhysicChunk(const GameObjPhysic& physic);
// The object chunk (type 0): header, data chunk, references, blocks.
ChunkWriter GameObjChunk(const GameObjRecord& record);
// Chunk 4: a first sub-chunk with one unused word, then the object chunks.
ChunkWriter GameObjsChunk(const std::vector<ChunkWriter>& objects);

} // namespace romwriter
