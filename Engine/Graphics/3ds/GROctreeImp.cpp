/*
 * Loads an octree's primitives, object instances and geometry from chunks and joins them into
 * meshes ready to draw. LoadChunk sends each chunk to a loader, and the order counts: vertex and
 * index buffers, primitives and object meshes must be present before the binding chunks that join
 * them. Bind checks each mesh against its buffers before giving it pointers and GPU offsets. Init
 * then resolves objects and light maps, which needs the instance coordinate data already loaded.
 * The class owns its device memory and the light-map references, and gives both back on
 * destruction.
 */
#include "Engine/Graphics/3ds/GROctreeImp.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "BaseUtils/Stream/BUStream.h"
#include "Engine/Graphics/3ds/Device/GRDeviceMgr.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderOctree.h"
#include "Engine/Graphics/GROctreeChunkData.h"
#include "Engine/Loading/LDChunk.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZResource.h"
#include "nngx.h"

namespace {

constexpr unsigned kWord = 4;
constexpr unsigned kMatrixFloats = 16;
// Chunk types of this part.
constexpr unsigned kChunkPrims = 204, kChunkInstances = 208, kChunkInstanceUV = 211, kChunkSkipped213 = 213,
                   kChunkSkipped214 = 214, kChunkPrimBindings = 215, kChunkObjBindings = 216,
                   kChunkVertexBuffers = 5014, kChunkIndexBuffers = 5016;
// Record sizes and field offsets.
constexpr uint32_t kPrimBytes = 80, kInstanceBytes = 120, kBindingBytes = 8;
// The words from the material index at 24 up to the flags at 56 are read one after another; the
// word at 60 is not read.
constexpr uint32_t kPrimMaterialAt = 24, kPrimLightMaskAt = 64, kPrimLightMapAt = 76;
// The world matrix fills bytes 0 to 63 ahead of the box. The words at 96, 112 and 116 are not
// read.
constexpr uint32_t kInstanceBoxAt = 64, kInstanceFadeAt = 88, kInstanceObjAt = 92, kInstanceFlagsAt = 100,
                   kInstanceLightMaskAt = 104, kInstanceLightMapAt = 108;
// A vertex holds at least its position; light-mapped instance meshes also
// carry their light-map coordinates (4 bytes with attribute bit 13, else 8).
constexpr uint32_t kMinStride = 12;
constexpr uint32_t kAttribShortLightMapUV = 0x2000;
constexpr uint32_t kShortLightMapUVBytes = 4, kLightMapUVBytes = 8;


uint8_t* AllocDevice(uint32_t size)
{
    // An empty buffer still asks for one byte, so that a null result can be taken as failure by
    // the callers.
    return static_cast<uint8_t*>(
        GRDeviceMgr::nngxAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, GLsizei(size ? size : 1)));
}

void FreeDevice(uint8_t* data)
{
    if (data != nullptr)
        GRDeviceMgr::nngxDeAllocate(NNGX_AREA_DEVICE_MEMORY, NNGX_PURPOSE_VERTEX, 0, data);
}

uint32_t IndexBytes(uint32_t attribFlags)
{
    return (attribFlags & GRMeshConstants::kFormatIndex8) ? 1 : 2;
}

// Whether every index of a mesh names one of its vertices.
bool IndicesBelow(const uint8_t* at, uint32_t count, uint32_t attribFlags, uint32_t vertexCount)
{
    const bool narrow = IndexBytes(attribFlags) == 1;
    for (uint32_t i = 0; i < count; ++i) {
        // The byte read here is replaced for wide indices. Those are copied with memcpy because a
        // mesh's index offset need not be even.
        uint16_t index = at[i];
        if (!narrow)
            std::memcpy(&index, at + 2 * i, sizeof index);
        // With no vertices any index fails, while a mesh without indices passes because the loop
        // never runs.
        if (index >= vertexCount)
            return false;
    }
    return true;
}

} // namespace

GROctreeImp::~GROctreeImp()
{
    // Textures go first, while the primitive and instance arrays that hold them are still there.
    ReleaseResources();
    FreeBuffers(mpVertexBuffers, muiVertexBufferCount);
    FreeBuffers(mpIndexBuffers, muiIndexBufferCount);
    FreeDevice(mpUVBuffer);
}

// Gives back the light maps of this class before the base class releases its own resources. Each
// pointer is nulled, so the destructor may come here again after an earlier call.
void GROctreeImp::ReleaseResources()
{
    for (uint32_t i = 0; i < muiPrimCount; ++i) {
        ReleaseTexture(mpPrims[i].mpLightMap);
        mpPrims[i].mpLightMap = nullptr;
    }
    for (uint32_t i = 0; i < muiInstanceCount; ++i) {
        for (RZResource*& texture : mpInstances[i].mapLightMaps) {
            ReleaseTexture(texture);
            texture = nullptr;
        }
    }
    GROctreeBC::ReleaseResources();
}

// Takes the owner's pointer and count by reference and resets both, so the members do not go on
// naming freed memory.
void GROctreeImp::FreeBuffers(Buffer*& buffers, uint32_t& count)
{
    for (uint32_t i = 0; i < count; ++i)
        FreeDevice(buffers[i].mpData);
    delete[] buffers;
    buffers = nullptr;
    count = 0;
}

// Returns 1 for a chunk that was read or deliberately passed over and -1 for one that failed;
// types not listed go to the base class, whose result is returned unchanged.
int GROctreeImp::LoadChunk(LDChunk& chunk, BUStream& stream)
{
    bool read;
    switch (chunk.GetType()) {
    case kChunkPrims:
        read = LoadPrims(chunk, stream);
        break;
    case kChunkInstances:
        read = LoadInstances(chunk, stream);
        break;
    case kChunkInstanceUV:
        read = LoadInstanceSpecificDataUV(chunk, stream);
        break;
    case kChunkPrimBindings:
        read = RemapPrimVtxAndIdxPtrs(chunk, stream);
        break;
    case kChunkObjBindings:
        read = RemapObjVtxAndIdxPtrs(chunk, stream);
        break;
    case kChunkVertexBuffers:
        read = LoadBufferArray(chunk, stream, mpVertexBuffers, muiVertexBufferCount);
        break;
    case kChunkIndexBuffers:
        read = LoadBufferArray(chunk, stream, mpIndexBuffers, muiIndexBufferCount);
        break;
    case kChunkSkipped213:
    case kChunkSkipped214:
        return 1;
    default:
        return GROctreeBC::LoadChunk(chunk, stream);
    }
    return read ? 1 : -1;
}

bool GROctreeImp::LoadPrims(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    // Refuses a second primitive chunk and any size other than the exact one: three primitives
    // need 240 bytes. The product is taken in 64 bits so that a huge count cannot wrap round to a
    // matching size.
    if (mpPrims != nullptr || !data.Read(chunk, stream) || data.GetSize() != uint64_t(muiInfoPrimCount) * kPrimBytes)
        return false;
    // With no primitives one element is still allocated, so a non-null pointer means that the
    // chunk has been loaded.
    mpPrims = new (std::nothrow) GROctreePrim[muiInfoPrimCount ? muiInfoPrimCount : 1];
    if (mpPrims == nullptr)
        return false;
    // Set only once the array exists, so loops over the primitives do not meet a null array.
    muiPrimCount = muiInfoPrimCount;
    for (uint32_t i = 0; i < muiPrimCount; ++i) {
        const uint32_t at = i * kPrimBytes;
        GROctreePrim& prim = mpPrims[i];
        GROctreeMeshData& d = prim.mData;
        prim.mBox = data.Box(at);
        prim.muiMaterialIndex = data.U32(at + kPrimMaterialAt);
        d.mpRecord = RecordOf(prim.muiMaterialIndex);
        d.muiVertexOffset = data.U32(at + kPrimMaterialAt + kWord);
        d.muiStride = data.U32(at + kPrimMaterialAt + 2 * kWord);
        d.muiAttribFlags = data.U32(at + kPrimMaterialAt + 3 * kWord);
        d.muiFormat = data.U32(at + kPrimMaterialAt + 4 * kWord);
        d.muiVertexCount = data.U32(at + kPrimMaterialAt + 5 * kWord);
        d.muiIndexOffset = data.U32(at + kPrimMaterialAt + 6 * kWord);
        d.muiIndexCount = data.U32(at + kPrimMaterialAt + 7 * kWord);
        d.muiFlags = data.U32(at + kPrimMaterialAt + 8 * kWord);
        prim.muiLightMask = data.U32(at + kPrimLightMaskAt);
        // The GPU offsets from the record are provisional: Bind replaces them with ones worked out
        // from the loaded buffers.
        d.muiVertexGpuOffset = data.U32(at + kPrimLightMaskAt + kWord);
        d.muiIndexGpuOffset = data.U32(at + kPrimLightMaskAt + 2 * kWord);
        prim.muiLightMapCRC = data.U32(at + kPrimLightMapAt);
        prim.mpOctree = this;
    }
    return true;
}

bool GROctreeImp::LoadInstances(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    // Follows the same rules as LoadPrims: one chunk only, of the exact size, so two instances
    // need 240 bytes.
    if (mpInstances != nullptr || !data.Read(chunk, stream) ||
        data.GetSize() != uint64_t(muiInfoInstanceCount) * kInstanceBytes)
        return false;
    mpInstances = new (std::nothrow) GROctreeObjInstance[muiInfoInstanceCount ? muiInfoInstanceCount : 1];
    if (mpInstances == nullptr)
        return false;
    muiInstanceCount = muiInfoInstanceCount;
    for (uint32_t i = 0; i < muiInstanceCount; ++i) {
        const uint32_t at = i * kInstanceBytes;
        GROctreeObjInstance& instance = mpInstances[i];
        // Fills the matrix row by row: float 13, at byte 52, goes to m[3][1].
        for (unsigned k = 0; k < kMatrixFloats; ++k)
            instance.mWorld.m[k / 4][k % 4] = data.F32(at + k * kWord);
        instance.mBox = data.Box(at + kInstanceBoxAt);
        instance.mfFade = data.F32(at + kInstanceFadeAt);
        // Only the offset is kept here; Init turns it into an object pointer with FindObjAt.
        instance.muiObjectOffset = data.U32(at + kInstanceObjAt);
        instance.muiFlags = data.U32(at + kInstanceFlagsAt);
        instance.muiLightMask = data.U32(at + kInstanceLightMaskAt);
        instance.muiLightMapTableOffset = data.U32(at + kInstanceLightMapAt);
        instance.mpOctree = this;
    }
    return true;
}

// A count, then one sub-chunk per buffer, copied whole into device memory.
bool GROctreeImp::LoadBufferArray(LDChunk& chunk, BUStream& stream, Buffer*& buffers, uint32_t& count)
{
    LDChunk sub;
    if (buffers != nullptr || !chunk.ReadSub(sub, stream) || sub.GetSize() < kWord)
        return false;
    // The claimed count is held against the room left after this sub-chunk before anything is
    // allocated. The min in that test keeps the subtraction from wrapping when the sub-chunk ends
    // beyond its parent.
    const uint32_t claimed = stream.ReadInt32();
    // Each buffer is a sub-chunk: no more buffers than their headers fit.
    if (stream.Fail() || claimed > (chunk.GetEnd() - std::min(chunk.GetEnd(), sub.GetEnd())) / LDChunk::kHeaderSize)
        return false;
    buffers = new (std::nothrow) Buffer[claimed ? claimed : 1];
    if (buffers == nullptr)
        return false;
    // The loop counts in the owner's field and raises it only after a buffer is filled, so Bind
    // accepts only completely loaded buffers by number.
    for (; count < claimed; ++count) {
        if (!chunk.ReadSub(sub, stream))
            return false;
        Buffer& buffer = buffers[count];
        buffer.mpData = AllocDevice(sub.GetSize());
        if (buffer.mpData == nullptr || stream.Read(buffer.mpData, sub.GetSize()) != sub.GetSize())
            return false;
        buffer.muiSize = sub.GetSize();
        // The data was written by the CPU and has to be made visible to the GPU before it is drawn
        // from.
        nngxUpdateBuffer(buffer.mpData, GLsizei(buffer.muiSize));
    }
    return true;
}

// Joins a mesh to its two buffers once its stride, ranges and indices have been checked. A mesh
// that fails keeps the pointers and offsets it had.
bool GROctreeImp::Bind(GROctreeMeshData& mesh, uint32_t vertexBuffer, uint32_t indexBuffer, uint32_t minStride) const
{
    if (vertexBuffer >= muiVertexBufferCount || indexBuffer >= muiIndexBufferCount || mesh.muiStride < minStride)
        return false;
    const Buffer& vertices = mpVertexBuffers[vertexBuffer];
    const Buffer& indices = mpIndexBuffers[indexBuffer];
    // Ends are worked out in 64 bits so that large offsets and counts cannot wrap. For example,
    // 100 vertices of stride 32 from offset 64 end at 3264, which must not exceed the buffer's
    // size.
    const uint64_t vertexEnd = uint64_t(mesh.muiVertexOffset) + uint64_t(mesh.muiVertexCount) * mesh.muiStride;
    const uint64_t indexEnd =
        uint64_t(mesh.muiIndexOffset) + uint64_t(mesh.muiIndexCount) * IndexBytes(mesh.muiAttribFlags);
    if (vertexEnd > vertices.muiSize || indexEnd > indices.muiSize)
        return false;
    // Comes after the range test because it reads the index bytes themselves.
    if (!IndicesBelow(indices.mpData + mesh.muiIndexOffset, mesh.muiIndexCount, mesh.muiAttribFlags,
                      mesh.muiVertexCount))
        return false;
    mesh.mpVertices = vertices.mpData + mesh.muiVertexOffset;
    mesh.mpIndices = indices.mpData + mesh.muiIndexOffset;
    mesh.muiVertexGpuOffset = GRGpuOffset(mesh.mpVertices);
    mesh.muiIndexGpuOffset = GRGpuOffset(mesh.mpIndices);
    return true;
}

// One (vertex buffer, index buffer) pair per primitive; buffers and
// primitives must come first.
bool GROctreeImp::RemapPrimVtxAndIdxPtrs(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    // The tests for buffers and primitives stand before the read, so a binding chunk that comes
    // too early fails without taking data from the stream.
    if (mpVertexBuffers == nullptr || mpIndexBuffers == nullptr || mpPrims == nullptr || !data.Read(chunk, stream) ||
        data.GetSize() != uint64_t(muiPrimCount) * kBindingBytes)
        return false;
    // Stops at the first failure; the primitives before it stay bound.
    for (uint32_t i = 0; i < muiPrimCount; ++i)
        if (!Bind(mpPrims[i].mData, data.U32(i * kBindingBytes), data.U32(i * kBindingBytes + kWord), kMinStride))
            return false;
    return true;
}

// One pair per object mesh: objects in chunk order, their LODs and meshes in order.
bool GROctreeImp::RemapObjVtxAndIdxPtrs(LDChunk& chunk, BUStream& stream)
{
    GROctreeChunkData data;
    if (mpVertexBuffers == nullptr || mpIndexBuffers == nullptr || mpObjs == nullptr || !data.Read(chunk, stream) ||
        data.GetSize() != uint64_t(muiObjMeshCount) * kBindingBytes)
        return false;
    for (uint32_t i = 0; i < muiObjMeshCount; ++i) {
        GROctreeMeshData& mesh = mpObjMeshes[i].mData;
        // A light-mapped mesh needs a stride of at least 12 + 4 = 16 with short coordinates, or 12
        // + 8 = 20 without.
        uint32_t minStride = kMinStride;
        if (mesh.muiFlags & GROctreeObjMesh::kFlagLightMapped)
            minStride += (mesh.muiAttribFlags & kAttribShortLightMapUV) ? kShortLightMapUVBytes : kLightMapUVBytes;
        if (!Bind(mesh, data.U32(i * kBindingBytes), data.U32(i * kBindingBytes + kWord), minStride))
            return false;
    }
    return true;
}

bool GROctreeImp::LoadInstanceSpecificDataUV(LDChunk& chunk, BUStream& stream)
{
    if (mpUVBuffer != nullptr)
        return false;
    // The whole chunk is coordinate data, without a count or header of its own.
    const uint32_t size = chunk.GetSize();
    mpUVBuffer = AllocDevice(size);
    if (mpUVBuffer == nullptr || stream.Read(mpUVBuffer, size) != size)
        return false;
    nngxUpdateBuffer(mpUVBuffer, GLsizei(size));
    // The size is set only after a complete read, so LightMapCoordinatesFit measures against data
    // that is really there.
    muiUVSize = size;
    muiUVGpuOffset = GRGpuOffset(mpUVBuffer);
    // Only the material records already loaded receive the offset, so the materials have to
    // precede this chunk.
    for (uint32_t i = 0; i < muiMaterialCount; ++i)
        mpMaterialRecords[i].muiUVGpuOffset = muiUVGpuOffset;
    return true;
}

// Each light-mapped mesh reads one coordinate pair a vertex from its offset
// in the instance coordinate data.
bool GROctreeImp::LightMapCoordinatesFit(const GROctreeObjLOD& lod, const uint32_t* block) const
{
    for (uint32_t m = 0; m < lod.muiMeshCount; ++m) {
        const GROctreeMeshData& mesh = lod.mpMeshes[m].mData;
        if (!(mesh.muiFlags & GROctreeObjMesh::kFlagLightMapped))
            continue;
        // Word 0 of a block names the light map, so mesh m finds its coordinate offset in word 1 +
        // m.
        const uint64_t end = uint64_t(block[1 + m]) + uint64_t(mesh.muiVertexCount) * GRRenderOctree::kLightMapUVStride;
        // Without coordinate data any light-mapped mesh fails, even one with no vertices.
        if (mpUVBuffer == nullptr || end > muiUVSize)
            return false;
    }
    return true;
}

// Follows the instance's table to one block per LOD and takes that LOD's light map. The object
// must be resolved first, because its LOD and mesh counts are used to look up the table and
// blocks.
bool GROctreeImp::InitInstanceLightMaps(GROctreeObjInstance& instance)
{
    const GROctreeObj& obj = *instance.mpObject;
    // Having no table is a valid case, unlike an offset at which no table can be found, which
    // fails below.
    if (instance.muiLightMapTableOffset == GROctreeObjInstance::kNoLightMapTable)
        return true;
    const uint32_t* table = LightMapTableAt(instance.muiLightMapTableOffset, obj.muiLODCount);
    if (table == nullptr)
        return false;
    for (uint32_t l = 0; l < obj.muiLODCount; ++l) {
        // Single LODs may go without a light map; their entries are left as they were.
        if (table[l] == GROctreeObjInstance::kNoLightMapTable)
            continue;
        const uint32_t* block = LightMapBlockAt(table[l], obj.maLODs[l].muiMeshCount);
        if (block == nullptr || !LightMapCoordinatesFit(obj.maLODs[l], block))
            return false;
        instance.mapLightMapBlocks[l] = block;
        instance.mapLightMaps[l] = AcquireTexture(block[0]);
    }
    return true;
}

// Resolves what the records name by id or offset. It returns false as soon as an object or a
// light-map table does not hold up, with earlier instances already set up.
bool GROctreeImp::Init()
{
    for (uint32_t i = 0; i < muiPrimCount; ++i)
        if (mpPrims[i].muiLightMapCRC != GROctreePrim::kNoLightMap)
            mpPrims[i].mpLightMap = AcquireTexture(mpPrims[i].muiLightMapCRC);
    // Every instance names the start of an object.
    for (uint32_t i = 0; i < muiInstanceCount; ++i) {
        mpInstances[i].mpObject = FindObjAt(mpInstances[i].muiObjectOffset);
        if (mpInstances[i].mpObject == nullptr)
            return false;
    }
    // Runs once all instances have their object and before any light map is looked up.
    InitInstances();
    for (uint32_t i = 0; i < muiInstanceCount; ++i) {
        GROctreeObjInstance& instance = mpInstances[i];
        if (!InitInstanceLightMaps(instance))
            return false;
        uint32_t meshes = 0;
        // Takes the largest LOD and not the sum: LODs of 5, 3 and 1 meshes add 5 to the total.
        for (uint32_t l = 0; l < instance.mpObject->muiLODCount; ++l)
            meshes = std::max(meshes, instance.mpObject->maLODs[l].muiMeshCount);
        muiInstanceMeshTotal += meshes;
    }
    return true;
}

// Derives the bounding volumes from the boxes read with the records, so primitives and instances
// must be loaded first.
void GROctreeImp::InitClippingData()
{
    for (uint32_t i = 0; i < muiPrimCount; ++i)
        mpPrims[i].SetBoundingVolume(mpPrims[i].mBox);
    for (uint32_t i = 0; i < muiInstanceCount; ++i)
        mpInstances[i].SetBoundingVolume(mpInstances[i].mBox);
}

void GROctreeImp::PrepareEnvMatAnims(MMBuffer* buffer)
{
    for (ANMaterialAnim* player = mpPlayerHead; player != nullptr; player = player->mpNext) {
        auto* record = static_cast<GROctreeMaterialRecord*>(player->mpOwnerRecord);
        if (record == nullptr)
            continue;
        // Cleared before anything can skip the player, so a disabled player or a full buffer
        // leaves null here and not a pointer into an earlier frame's memory.
        record->mpAnimState = nullptr;
        if (!(player->GetFlags() & ANMaterialAnim::kFlagEnabled) || buffer == nullptr)
            continue;
        void* block = buffer->Get(sizeof(ANMaterialAnimResult));
        // The result is built in place in the buffer's memory, which the record only points to, so
        // it must not be deleted through the record.
        if (block != nullptr)
            record->mpAnimState = new (block) ANMaterialAnimResult(player->GetValues());
    }
}
