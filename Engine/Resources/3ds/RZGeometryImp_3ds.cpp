/*
 * Loads a geometry in two stages and undoes each of them. LoadLOD and LoadPrimitive build the
 * primitive records inside a block the caller supplies, with vertex and index addresses still as
 * file offsets. LoadDiscardableData then reads each LOD's buffers, checks the records against them
 * and adds the buffers' device offsets to the addresses; morph and soft-body blocks are attached
 * after that. UnloadGeom subtracts the same offsets and frees the buffers, so the records can be
 * attached again. The records have to exist before any buffer is attached, and a buffer pointer
 * held in a LOD means its addresses are currently device addresses.
 */
#include "Engine/Resources/3ds/RZGeometryImp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRMaterialVertex.h"
#include "Engine/Memory/MMMemoryHeaps.h"
#include "Engine/Resources/RZChunkData.h"
#include "Engine/Resources/RZDeviceData.h"

namespace {

constexpr unsigned int kPrimitiveWords = 13;
// Primitive versions from 10 carry a sub-mesh count and a material list.
constexpr unsigned short kSubMeshVersion = 10;
// LOD header versions: u32 first and third counts after 5, a second count after 4.
constexpr unsigned short kWideCountsVersion = 5;
constexpr unsigned short kSecondCountVersion = 4;
// Three group counts, the LOD index and the flags.
constexpr unsigned int kDiscardableHeaderWords = 5;
constexpr uint32_t kLowByte = 0xFF;

// Copies the bytes rather than casting the pointer, so the read needs no alignment and breaks no
// aliasing rule.
uint32_t LoadU32(const uint8_t* at)
{
    uint32_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// Each vertex takes its stride, and at least the bytes its attributes need.
bool PrimitiveFits(const RZGeomPrimitive& record, uint32_t vertexSize, const uint8_t* indices, uint32_t indexSize)
{
    // With no indices there is nothing to look up, so neither range is checked and missing buffers
    // are accepted.
    if (record.muiIndexCount == 0)
        return true;
    const uint64_t vertexBytes =
        std::max(GRMaterialVertex::Stride(record.muiVertexArrayWord), GRMaterialVertex::Bytes(record.muiAttribFlags));
    // The addresses are still offsets into the buffer here, so this has to run before
    // AttachBuffers adds the bases. The sum is taken in 64 bits because a 32-bit product of count
    // and stride could wrap and pass. For example, offset 64 with 10 vertices of 24 bytes needs a
    // buffer of at least 304 bytes.
    if (uint64_t(record.muiVertexAddress) + uint64_t(record.muiVertexCount) * vertexBytes > vertexSize)
        return false;
    const bool narrow = (record.muiAttribFlags & GRMeshConstants::kFormatIndex8) != 0;
    const uint64_t indexBytes = narrow ? 1 : 2;
    if (indices == nullptr || uint64_t(record.muiIndexAddress) + record.muiIndexCount * indexBytes > indexSize)
        return false;
    const uint8_t* at = indices + record.muiIndexAddress;
    for (uint32_t i = 0; i < record.muiIndexCount; ++i) {
        // For 8-bit indices this is the final value; for 16-bit ones it is overwritten from byte
        // offset 2 * i.
        uint16_t index = at[i];
        if (!narrow)
            std::memcpy(&index, at + 2 * i, sizeof index);
        if (index >= record.muiVertexCount)
            return false;
    }
    return true;
}

} // namespace

// Once the base destructor runs, virtual calls no longer reach this class's overrides such as
// ReleaseLODs, so the release starts here.
RZGeometryImp::~RZGeometryImp()
{
    ReleaseResident();
}

// The result may still be null for a valid position, when loading stopped before that record was
// filled in.
const RZGeomPrimitive* RZGeometryImp::GetPrimitive(unsigned int lod, unsigned int primitive) const
{
    if (lod >= muiLODCount || maLODs[lod].mapPrimitives == nullptr || primitive >= maLODs[lod].GetPrimitiveCount())
        return nullptr;
    return maLODs[lod].mapPrimitives[primitive];
}

// Relies on the attached flag instead of testing the block pointer: the flag is set only together
// with the block and cleared when UnloadGeom frees it. The pointer is therefore good only until
// the next unload.
const uint8_t* RZGeometryImp::GetSBMeshData(unsigned int lod, unsigned int primitive) const
{
    const RZGeomPrimitive* record = GetPrimitive(lod, primitive);
    if (record == nullptr || (record->muiFlags & RZGeomPrimitive::kFlagSoftBodyAttached) == 0)
        return nullptr;
    return maLODs[lod].mpSoftBodyData + record->muiSoftBodyOffset;
}

const uint32_t* RZGeometryImp::GetMorphData(unsigned int lod, unsigned int primitive) const
{
    const RZGeomPrimitive* record = GetPrimitive(lod, primitive);
    if (record == nullptr || (record->muiFlags & RZGeomPrimitive::kFlagMorphAttached) == 0)
        return nullptr;
    // The cast needs a 4-byte aligned offset, which AttachMorphData checks before it sets the
    // flag.
    return reinterpret_cast<const uint32_t*>(maLODs[lod].mpMorphData + record->muiMorphOffset);
}

// The header (counts, LOD index, flags), then one sub-chunk a primitive.
bool RZGeometryImp::LoadLOD(LDChunk& chunk, BUStream& stream, uint8_t*& cursor, const uint8_t* end,
                            unsigned int& lodIndex)
{
    // Stays kNotFound on every failing path; the real index is stored only once all primitives are
    // read.
    lodIndex = kNotFound;
    LDChunk header;
    if (!chunk.ReadSub(header, stream))
        return false;
    const unsigned short version = header.GetVersion();
    const bool wide = version > kWideCountsVersion;
    // Two counts of 4 or 2 bytes, an optional 4-byte second count, then 8 bytes for index and
    // flags. Version 6 gives 8 + 4 + 8 = 20 bytes, version 5 gives 4 + 4 + 8 = 16, and version 4
    // gives 4 + 0 + 8 = 12.
    const unsigned int headerBytes = (wide ? 8 : 4) + (version > kSecondCountVersion ? 4 : 0) + 8;
    if (!RZFits(header, stream, headerBytes, 1))
        return false;
    uint32_t counts[RZGeomLOD::kGroups];
    counts[0] = wide ? stream.ReadInt32() : static_cast<uint16_t>(stream.ReadInt16());
    counts[1] = version > kSecondCountVersion ? stream.ReadInt32() : 0;
    counts[2] = wide ? stream.ReadInt32() : static_cast<uint16_t>(stream.ReadInt16());
    const uint32_t index = stream.ReadInt32();
    const uint32_t flags = stream.ReadInt32();
    // A slot that already has its pointer table is refused, so two LODs with the same index fail
    // the load instead of overwriting each other.
    if (stream.Fail() || index >= kMaxLODs || maLODs[index].mapPrimitives != nullptr)
        return false;
    RZGeomLOD& lod = maLODs[index];
    for (unsigned int group = 0; group < RZGeomLOD::kGroups; ++group) {
        if (counts[group] > kRZMaxCount16)
            return false;
        lod.mauiCounts[group] = static_cast<uint16_t>(counts[group]);
    }
    lod.muiFlags = RZGeomLOD::AdjustFlags(flags);
    const unsigned int total = lod.GetPrimitiveCount();
    // The pointer table sits in the block ahead of the records. Rounding it to 16 keeps the
    // cursor's alignment for the first record.
    const unsigned long long pointers = RZAlign16(sizeof(RZGeomPrimitive*) * static_cast<unsigned long long>(total));
    if (pointers > static_cast<unsigned long long>(end - cursor))
        return false;
    lod.mapPrimitives = reinterpret_cast<RZGeomPrimitive**>(cursor);
    cursor += pointers;
    // All entries are cleared before the first record is read, so that after a failure halfway
    // ReleaseLODs and UnloadGeom can tell the filled entries from the rest.
    for (unsigned int i = 0; i < total; ++i)
        lod.mapPrimitives[i] = nullptr;
    for (unsigned int i = 0; i < total; ++i) {
        LDChunk primitive;
        if (!chunk.ReadSub(primitive, stream) || !LoadPrimitive(primitive, stream, cursor, end, lod.mapPrimitives[i]))
            return false;
    }
    lodIndex = index;
    return true;
}

// Thirteen words, the material list (from version 10), then the palette.
// Every material index names one of the geometry's materials.
bool RZGeometryImp::LoadPrimitive(LDChunk& chunk, BUStream& stream, uint8_t*& cursor, const uint8_t* end,
                                  RZGeomPrimitive*& out)
{
    if (!RZFits(chunk, stream, kPrimitiveWords, 4))
        return false;
    uint32_t word[kPrimitiveWords];
    for (uint32_t& value : word)
        value = stream.ReadInt32();
    const bool subMeshes = chunk.GetVersion() >= kSubMeshVersion;
    const unsigned long long palette = word[8];
    // One byte per sub-mesh, padded to whole words: 5 sub-meshes take 8 bytes. Older versions have
    // no list in the stream, yet 4 bytes are still reserved in the block for their single index.
    // The 64-bit sum keeps a huge count from wrapping to a small size.
    const unsigned long long listBytes = subMeshes ? (static_cast<unsigned long long>(word[0]) + 3) / 4 * 4 : 4;
    if (stream.Fail() || !RZFits(chunk, stream, (subMeshes ? listBytes : 0) + 4 * palette, 1))
        return false;
    // Record, palette and material list share one stretch of the block, palette first so that its
    // words stay aligned, although the stream holds the list first. The space is checked before
    // anything is constructed at the cursor.
    const unsigned long long size = RZAlign16(sizeof(RZGeomPrimitive) + 4 * palette + listBytes);
    if (size > static_cast<unsigned long long>(end - cursor))
        return false;
    RZGeomPrimitive* record = new (cursor) RZGeomPrimitive;
    record->mauiPalette = reinterpret_cast<uint32_t*>(cursor + sizeof(RZGeomPrimitive));
    record->mpMaterialIndices = reinterpret_cast<uint8_t*>(record->mauiPalette + palette);
    cursor += size;
    record->muiFlags = word[11];
    record->muiSubMeshCount = subMeshes ? word[0] : 1;
    record->muiVertexAddress = word[1];
    record->muiVertexArrayWord = word[2];
    record->muiAttribFlags = word[3];
    record->muiAttribWord = word[4];
    record->muiVertexCount = word[5];
    record->muiIndexAddress = word[6];
    record->muiIndexCount = word[7];
    record->muiMorphOffset = word[9];
    record->muiSoftBodyOffset = word[12];
    record->muiPaletteSize = word[8];
    record->muiSkinningWord = word[10];
    if (subMeshes) {
        const auto bytes = static_cast<unsigned int>(listBytes);
        if (stream.Read(record->mpMaterialIndices, bytes) != bytes)
            return false;
    } else {
        // Before version 10 the first word is the material index itself, not a count, and its low
        // byte is kept.
        record->mpMaterialIndices[0] = static_cast<uint8_t>(word[0] & kLowByte);
    }
    for (uint32_t i = 0; i < record->muiSubMeshCount; ++i) {
        if (record->mpMaterialIndices[i] >= muiMaterialCount)
            return false;
    }
    for (unsigned long long i = 0; i < palette; ++i)
        record->mauiPalette[i] = stream.ReadInt32();
    // Set late, so a record refused above leaves the table entry null.
    out = record;
    return !stream.Fail();
}

void RZGeometryImp::ReleaseLODs()
{
    // Has to come first: it needs the primitive tables and buffer pointers that the reset below
    // wipes.
    UnloadGeom();
    for (RZGeomLOD& lod : maLODs) {
        for (unsigned int i = 0; lod.mapPrimitives != nullptr && i < lod.GetPrimitiveCount(); ++i) {
            // The runtime buffer is the one allocation freed per record. UnloadGeom leaves it
            // alone, so it outlives a discardable unload. The records themselves lie in the shared
            // block and are not freed one by one.
            if (lod.mapPrimitives[i] != nullptr)
                FreeData(lod.mapPrimitives[i]->mpRuntimeBuffer);
        }
        lod = RZGeomLOD{};
    }
}

bool RZGeometryImp::LoadDiscardableData(LDChunk& record, BUStream& stream, unsigned int)
{
    // Drops buffers from an earlier load, since LoadDiscardableLOD refuses a LOD that still holds
    // any. A description kept in the discardable record is read next, because the LODs below need
    // their primitive tables. If a later LOD fails, those already attached keep their buffers
    // until the next UnloadGeom.
    UnloadGeom();
    if (IsInfoInDiscardable() && !LoadGeomInfo(record, stream))
        return false;
    bool attached = false;
    for (unsigned int i = 0; i < muiLODCount; ++i) {
        LDChunk lod;
        if (!record.ReadSub(lod, stream) || !LoadDiscardableLOD(lod, stream))
            return false;
        attached = attached || maLODs[i].mpMorphData != nullptr || maLODs[i].mpSoftBodyData != nullptr;
    }
    if (attached)
        SetFlags(kFlagAttachedData);
    return true;
}

// Header, index buffer, vertex buffer, then the morph and soft-body blocks.
bool RZGeometryImp::LoadDiscardableLOD(LDChunk& chunk, BUStream& stream)
{
    LDChunk sub;
    if (!chunk.ReadSub(sub, stream) || !RZFits(sub, stream, kDiscardableHeaderWords, 4))
        return false;
    unsigned long long total = 0;
    for (unsigned int group = 0; group < RZGeomLOD::kGroups; ++group)
        total += stream.ReadInt32();
    const uint32_t index = stream.ReadInt32();
    const uint32_t flags = stream.ReadInt32();
    if (stream.Fail() || index >= muiLODCount)
        return false;
    RZGeomLOD& lod = maLODs[index];
    // The header must agree with the description already loaded. Only the sum of the groups is
    // compared, so 2 + 1 + 0 matches a described 1 + 1 + 1.
    if (lod.mapPrimitives == nullptr || total != lod.GetPrimitiveCount() || lod.mpVertexBuffer != nullptr ||
        lod.mpIndexBuffer != nullptr)
        return false;
    lod.muiFlags = RZGeomLOD::AdjustFlags(flags);
    LDChunk indexChunk;
    LDChunk vertexChunk;
    if (!chunk.ReadSub(indexChunk, stream))
        return false;
    // An empty chunk is valid and gives a null buffer, whereas a null result for a non-empty one
    // fails the load.
    void* indices = indexChunk.GetSize() != 0 ? RZDeviceData::Read(stream, indexChunk.GetSize()) : nullptr;
    void* vertices = nullptr;
    bool ok = (indexChunk.GetSize() == 0 || indices != nullptr) && chunk.ReadSub(vertexChunk, stream);
    if (ok && vertexChunk.GetSize() != 0) {
        vertices = RZDeviceData::Read(stream, vertexChunk.GetSize());
        ok = vertices != nullptr;
    }
    // The LOD takes ownership only when AttachBuffers succeeds; until then both buffers belong to
    // this function and are freed here.
    if (!ok || !AttachBuffers(lod, vertices, vertexChunk.GetSize(), indices, indexChunk.GetSize())) {
        RZDeviceData::Free(indices);
        RZDeviceData::Free(vertices);
        return false;
    }
    // Both blocks are optional and may come in either order; other chunk types are ignored. A
    // failure from here on leaves the buffers with the LOD, where UnloadGeom finds them.
    while (chunk.ReadSub(sub, stream)) {
        if (sub.GetType() == kChunkMorphData && !AttachMorphData(lod, sub, stream))
            return false;
        if (sub.GetType() == kChunkSoftBodyData && !AttachSoftBodyData(lod, sub, stream))
            return false;
    }
    return true;
}

// Every primitive's vertices and indices lie inside the buffers and every
// index names one of its vertices; only then are the primitives moved to
// device addresses.
bool RZGeometryImp::AttachBuffers(RZGeomLOD& lod, void* vertices, uint32_t vertexSize, void* indices,
                                  uint32_t indexSize)
{
    const unsigned int total = lod.GetPrimitiveCount();
    // A missing buffer counts as size 0, so any primitive with indices is refused without it.
    // Checking all records before moving the first means a refusal leaves every address a file
    // offset.
    for (unsigned int i = 0; i < total; ++i) {
        BU_ASSERT(lod.mapPrimitives[i] != nullptr, "a described LOD lacks a primitive");
        if (!PrimitiveFits(*lod.mapPrimitives[i], vertices != nullptr ? vertexSize : 0,
                           static_cast<const uint8_t*>(indices), indices != nullptr ? indexSize : 0))
            return false;
    }
    const uint32_t vertexBase = vertices != nullptr ? RZDeviceData::DeviceOffset(vertices) : 0;
    const uint32_t indexBase = indices != nullptr ? RZDeviceData::DeviceOffset(indices) : 0;
    for (unsigned int i = 0; i < total; ++i) {
        // An offset of 0x40 in a buffer at device offset 0x1000 becomes 0x1040. Records without
        // indices are moved too, as UnloadGeom subtracts the base from all of them.
        lod.mapPrimitives[i]->muiVertexAddress += vertexBase;
        lod.mapPrimitives[i]->muiIndexAddress += indexBase;
    }
    lod.mpVertexBuffer = vertices;
    lod.muiVertexBufferSize = vertices != nullptr ? vertexSize : 0;
    lod.mpIndexBuffer = indices;
    lod.muiIndexBufferSize = indices != nullptr ? indexSize : 0;
    return true;
}

// Null means either a failed allocation or a short read; in the second case the block is already
// freed. Otherwise the caller owns the block.
uint8_t* RZGeometryImp::ReadBlock(LDChunk& chunk, BUStream& stream)
{
    const unsigned int size = chunk.GetSize();
    auto* block = static_cast<uint8_t*>(AllocData(size, kRZAlign, MEMHEAP_CURRENT));
    if (block != nullptr && (stream.Read(block, size) != size || stream.Fail())) {
        FreeData(block);
        return nullptr;
    }
    return block;
}

// One u32 a morph target at each primitive's offset, each the offset of a
// delta stream in the same block. Offsets stay offsets.
bool RZGeometryImp::AttachMorphData(RZGeomLOD& lod, LDChunk& chunk, BUStream& stream)
{
    // A second block for the same LOD fails the load, while an empty chunk succeeds with nothing
    // attached.
    if (lod.mpMorphData != nullptr || chunk.GetSize() == 0)
        return lod.mpMorphData == nullptr;
    uint8_t* block = ReadBlock(chunk, stream);
    if (block == nullptr)
        return false;
    const uint32_t size = chunk.GetSize();
    const unsigned int total = lod.GetPrimitiveCount();
    for (unsigned int i = 0; i < total; ++i) {
        const uint32_t offset = lod.mapPrimitives[i]->muiMorphOffset;
        if (offset == RZGeomPrimitive::kNoData)
            continue;
        // The offset is compared with the size before the subtraction, which would otherwise wrap.
        // With a size of 64 and an offset of 48, 16 bytes remain, room for 4 morph targets.
        bool ok = offset % 4 == 0 && offset <= size && (size - offset) / 4 >= muiMorphCount;
        for (unsigned int target = 0; ok && target < muiMorphCount; ++target) {
            const uint32_t entry = LoadU32(block + offset + 4 * target);
            ok = entry == RZGeomPrimitive::kNoData || entry < size;
        }
        if (!ok) {
            FreeData(block);
            return false;
        }
    }
    // Flags are set in a second pass, so a block refused above leaves no record pointing into
    // freed memory.
    for (unsigned int i = 0; i < total; ++i) {
        if (lod.mapPrimitives[i]->muiMorphOffset != RZGeomPrimitive::kNoData)
            lod.mapPrimitives[i]->muiFlags |= RZGeomPrimitive::kFlagMorphAttached;
    }
    lod.mpMorphData = block;
    lod.muiMorphSize = size;
    return true;
}

bool RZGeometryImp::AttachSoftBodyData(RZGeomLOD& lod, LDChunk& chunk, BUStream& stream)
{
    if (lod.mpSoftBodyData != nullptr || chunk.GetSize() == 0)
        return lod.mpSoftBodyData == nullptr;
    const uint32_t size = chunk.GetSize();
    const unsigned int total = lod.GetPrimitiveCount();
    // These offsets can be checked against the chunk size alone, so it is done before reading and
    // a refusal has no block to free.
    for (unsigned int i = 0; i < total; ++i) {
        const uint32_t offset = lod.mapPrimitives[i]->muiSoftBodyOffset;
        if (offset != RZGeomPrimitive::kNoData && offset >= size)
            return false;
    }
    uint8_t* block = ReadBlock(chunk, stream);
    if (block == nullptr)
        return false;
    for (unsigned int i = 0; i < total; ++i) {
        if (lod.mapPrimitives[i]->muiSoftBodyOffset != RZGeomPrimitive::kNoData)
            lod.mapPrimitives[i]->muiFlags |= RZGeomPrimitive::kFlagSoftBodyAttached;
    }
    lod.mpSoftBodyData = block;
    lod.muiSoftBodySize = size;
    return true;
}

void RZGeometryImp::UnloadGeom()
{
    // The bases are taken while the buffers still exist and match those AttachBuffers added. For a
    // LOD without buffers they are 0 and the subtraction changes nothing, so calling this twice in
    // a row does no harm.
    for (RZGeomLOD& lod : maLODs) {
        const unsigned int total = lod.mapPrimitives != nullptr ? lod.GetPrimitiveCount() : 0;
        const uint32_t vertexBase = lod.mpVertexBuffer != nullptr ? RZDeviceData::DeviceOffset(lod.mpVertexBuffer) : 0;
        const uint32_t indexBase = lod.mpIndexBuffer != nullptr ? RZDeviceData::DeviceOffset(lod.mpIndexBuffer) : 0;
        // Stopping at the first null entry is enough, because LoadLOD fills the table in order and
        // gives up at the first failure.
        for (unsigned int i = 0; i < total && lod.mapPrimitives[i] != nullptr; ++i) {
            RZGeomPrimitive& record = *lod.mapPrimitives[i];
            record.muiVertexAddress -= vertexBase;
            record.muiIndexAddress -= indexBase;
            // Without this, GetMorphData and GetSBMeshData would go on handing out pointers based
            // on the blocks freed below.
            record.muiFlags &= ~(RZGeomPrimitive::kFlagMorphAttached | RZGeomPrimitive::kFlagSoftBodyAttached);
        }
        RZDeviceData::Free(lod.mpVertexBuffer);
        RZDeviceData::Free(lod.mpIndexBuffer);
        FreeData(lod.mpMorphData);
        FreeData(lod.mpSoftBodyData);
        lod.mpVertexBuffer = nullptr;
        lod.mpIndexBuffer = nullptr;
        lod.mpMorphData = nullptr;
        lod.mpSoftBodyData = nullptr;
        lod.muiVertexBufferSize = 0;
        lod.muiIndexBufferSize = 0;
        lod.muiMorphSize = 0;
        lod.muiSoftBodySize = 0;
    }
    ClearFlags(kFlagAttachedData);
}

int RZGeometryImp::UnloadDiscardableData()
{
    // When the description came with the discardable data it goes as well, and the next
    // LoadDiscardableData reads it again. Otherwise the records stay, back at their file offsets.
    UnloadGeom();
    if (IsInfoInDiscardable())
        ReleaseResident();
    return 1;
}
