/*
 * Assembles game-object chunks from plain records. GameObjChunk is the centre: it writes the
 * resource header, then a data chunk gathering info, logic and physics, then the optional
 * references and parameter blocks. GameObjsChunk wraps finished objects into the top-level chunk.
 * PlacedObject and Obj3dTypeRecord prepare input for that path, the latter as bytes for a record's
 * typeRecord.
 */
#include "support/writer/GameObjWriter.h"

#include <cstring>

#include "support/writer/PackageWriter.h"

namespace romwriter {

namespace {

constexpr uint32_t kObjectChunk = 0;
constexpr uint32_t kObjectData = 0;
constexpr uint32_t kRecordChunk = 0;

// The size word is written as stored, not computed; its default of 36 matches two words plus seven
// floats (8 + 28).
void PutCurve(ChunkWriter& chunk, const UpdateFrequencyCurveRecord& curve)
{
    chunk.U32(curve.tag).U32(curve.size);
    for (float value : curve.values)
        chunk.F32(value);
}

} // namespace

ChunkWriter ResourceHeaderChunk(uint32_t nameCrc, uint32_t languageMask, const std::string& name)
{
    ChunkWriter header(kChunkResourceHeader);
    // Six words put the name at offset 24, and its 64-byte field ends the header at 88.
    header.U32(nameCrc).U32(0).U32(languageMask).U32(0).U32(0).U32(0).Text(name, 64);
    return header;
}

ChunkWriter GameObjInfoChunk(const GameObjRecord& record)
{
    ChunkWriter first(kRecordChunk);
    // The type word comes first, then 84 common bytes: the matrix (64), four words (16) and the
    // logic distance (4). The type record must follow directly, since its layout continues from
    // there.
    first.U32(record.type);
    for (float value : record.matrix)
        first.F32(value);
    first.U32(record.flags).U32(record.parentCrc).U32(record.parentBoneCrc).U32(record.instanceSourceCrc);
    first.F32(record.logicDistance).Raw(record.typeRecord);
    ChunkWriter info(kChunkObjInfo);
    info.Sub(first);
    for (const ChunkWriter& sub : record.typeChunks)
        info.Sub(sub);
    return info;
}

ChunkWriter GameObjLogicChunk(const GameObjLogic& logic)
{
    ChunkWriter first(kRecordChunk);
    first.U32(logic.codeNameCrc);
    PutCurve(first, logic.curves[0]);
    PutCurve(first, logic.curves[1]);
    ChunkWriter chunk(kChunkObjLogic);
    chunk.Sub(first);
    if (logic.paramBlock)
        chunk.Sub(*logic.paramBlock);
    return chunk;
}

ChunkWriter GameObjPhysicChunk(const GameObjPhysic& physic)
{
    ChunkWriter body(kRecordChunk, physic.version);
    // Version 1 spreads the same fields out with two runs of eight zero words: 4 + 32 + 4 + 32 + 4
    // = 76 bytes.
    if (physic.version == 1) {
        body.U32(physic.flags);
        for (int i = 0; i < 8; ++i)
            body.U32(0);
        body.F32(physic.distanceA);
        for (int i = 0; i < 8; ++i)
            body.U32(0);
        body.F32(physic.distanceB);
    } else {
        body.U32(physic.flags).F32(physic.distanceA).F32(physic.distanceB);
        // Version 2 stops at 12 bytes; the others on this branch add the deactivation distance for
        // 16.
        if (physic.version != 2)
            body.F32(physic.deactivationDistance);
    }
    ChunkWriter chunk(kChunkObjPhysic);
    chunk.Sub(body);
    if (!physic.hasCollision)
        return chunk;
    ChunkWriter collision(kRecordChunk, physic.collisionVersion);
    // The claimed count changes this word alone. The entries and the raw collision data after them
    // are still written whole.
    const uint32_t count = physic.claimedCollisionCount >= 0 ? static_cast<uint32_t>(physic.claimedCollisionCount)
                                                             : static_cast<uint32_t>(physic.collisionEntries.size());
    collision.U32(count).U32(0);
    for (const auto& [hash, value] : physic.collisionEntries)
        collision.U32(hash).U32(value);
    collision.Raw(physic.collisionData);
    chunk.Sub(collision);
    return chunk;
}

GameObjRecord PlacedObject(uint32_t nameCrc, const std::string& name, uint32_t parentCrc, float x, float y, float z)
{
    GameObjRecord object;
    object.nameCrc = nameCrc;
    object.name = name;
    object.parentCrc = parentCrc;
    // Elements 12 to 14 hold the translation; the rest of the matrix keeps its identity default.
    object.matrix[12] = x;
    object.matrix[13] = y;
    object.matrix[14] = z;
    return object;
}

ChunkWriter GameObjChunk(const GameObjRecord& record)
{
    // The data chunk is added even when info, logic and physics are all absent, so it stays the
    // object's second sub-chunk.
    ChunkWriter data(kObjectData);
    if (record.hasInfo)
        data.Sub(GameObjInfoChunk(record));
    if (record.logic)
        data.Sub(GameObjLogicChunk(*record.logic));
    if (record.physic)
        data.Sub(GameObjPhysicChunk(*record.physic));
    ChunkWriter object(kObjectChunk);
    object.Sub(ResourceHeaderChunk(record.nameCrc, record.languageMask, record.name)).Sub(data);
    if (record.references)
        object.Sub(*record.references);
    if (record.paramBlocks)
        object.Sub(*record.paramBlocks);
    return object;
}

ChunkWriter GameObjsChunk(const std::vector<ChunkWriter>& objects)
{
    ChunkWriter chunk(kChunkGameObjs);
    ChunkWriter first(kRecordChunk);
    first.U32(0);
    chunk.Sub(first);
    for (const ChunkWriter& object : objects)
        chunk.Sub(object);
    return chunk;
}

Bytes Obj3dTypeRecord(const Obj3dRecord& record)
{
    // Offsets from the start of the common record, which is 84 bytes.
    constexpr size_t kStart = 84;
    constexpr size_t kSize = 236;
    Bytes out(kSize, 0);
    // Takes offsets counted from the common record and subtracts 84, so 88 lands at byte 4.
    // Indexing is unchecked: a word must start between 84 and 316.
    auto put = [&out](size_t offset, uint32_t value) {
        for (size_t i = 0; i < 4; ++i)
            out[offset - kStart + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    auto putFloat = [&put](size_t offset, float value) {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        put(offset, bits);
    };
    put(84, record.hierarchyCrc);
    put(88, record.geometryCrc);
    // Only two bytes are stored, low one first; the bytes at 106 and 107 stay zero.
    out[104 - kStart] = static_cast<uint8_t>(record.loadFlags);
    out[105 - kStart] = static_cast<uint8_t>(record.loadFlags >> 8);
    put(108, record.shadowFlags);
    put(116, record.shadowBoneCrc);
    put(144, record.shadowTextureCrc);
    for (size_t i = 0; i < record.halo.size(); ++i)
        out[204 - kStart + i] = record.halo[i];
    // These land at 232 and 268, byte 24 of two consecutive 36-byte blocks.
    // UpdateFrequencyCurveRecord has its own 100.0f default at the same place, 8 + 4 * 4.
    putFloat(208 + 24, 100.0f);
    putFloat(208 + 36 + 24, 100.0f);
    put(280, record.animTreeCrc);
    // Four floats at 296, 300, 304 and 308.
    for (size_t i = 0; i < 4; ++i)
        putFloat(296 + 4 * i, record.lodOverrides[i]);
    return out;
}

} // namespace romwriter
