/*
 * Prepares what a 3D object needs for drawing: skinning matrices, per-LOD camera-facing matrices
 * and blended morph deltas. The size methods count the bytes an object needs, and the remap
 * methods then carve the same bytes out of a shared block through a moving cursor. The set-up
 * methods do their work once per engine frame, comparing a stored stamp with the frame counter.
 * Morph results live in per-frame memory, so they are rebuilt each frame, while the offset tables
 * that describe them stay until the geometry is unloaded.
 */
#include "Engine/GameObj/3ds/GO3dObjImp.h"

#include <cstring>
#include <new>

#include "Engine/GEEngineMgr.h"
#include "Engine/GameObj/GO3dObj.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/Cameras/GRCamera.h"
#include "Engine/Graphics/3ds/GRRender3dObj.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"
#include "Engine/Memory/MMBuffer.h"
#include "Engine/Resources/RZGeometry.h"
#include "Engine/Resources/RZHierarchy.h"

namespace {

// Without an engine manager the counter stays at 0, so stamped work runs once and then counts as
// up to date until its stamp is reset.
uint32_t EngineFrameCounter()
{
    return gpEngineMgrPtr != nullptr ? gpEngineMgrPtr->GetFrameCounter() : 0;
}

// The memory comes from the current device scratch, so callers fetch a new block for each frame
// and do not free it. Null means there is no graphics manager or the scratch gave nothing.
void* DeviceFrameAlloc(unsigned size)
{
    return gpGraphicsMgrPtr != nullptr ? gpGraphicsMgrPtr->GetDevice().GetCurrentDeviceScratch()->Get(size) : nullptr;
}

void DrawSubMesh(GRRender3dObjParams* params)
{
    GRRender3dObj().Render3dObjSubMesh(params);
}

// The camera's lights that reach the object's sphere most.
const GRLightSelection* SelectLights(GRCamera* camera, uint32_t mask, const BUSphere& sphere, GRLightSelection* out)
{
    // Null, not an empty selection, tells the caller that no selection was made; out is left
    // untouched.
    if (camera == nullptr)
        return nullptr;
    GRLightsMgrImp::SelectLights(camera, mask, &GRLightsMgrImp::PointLightIntensitySphere,
                                 &GRLightsMgrImp::SpotLightIntensitySphere, &sphere, out);
    return out;
}

} // namespace

// The set-up methods below reach the frame counter and frame memory through smRenderHooks, a
// changeable copy of this table, so replacing an entry there redirects them while the defaults
// stay available.
const GO3dObjImp::RenderHooks GO3dObjImp::kDefaultRenderHooks = {&EngineFrameCounter, &DeviceFrameAlloc,
                                                                 &DrawSubMesh, &SelectLights};
GO3dObjImp::RenderHooks GO3dObjImp::smRenderHooks = GO3dObjImp::kDefaultRenderHooks;

GO3dObjImp::GO3dObjImp(unsigned int nameCrc) : GO3dObjBC(nameCrc)
{
    // Gives each LOD a usable matrix before UpdateFaceCamMtx has run for it.
    for (BUMatrix& m : faceCamMatrices)
        m.SetIdentity();
}

// Only the offset tables are owned here. The skin matrices and the per-LOD arrays point into
// memory handed in through the remap cursor and are not deleted.
GO3dObjImp::~GO3dObjImp()
{
    FreeMorphBuffers();
}

// Adds to size instead of setting it, so calls can be chained over several geometries. With 3 LODs
// and 4-byte pointers, the first morph count reserves 2 * 3 * 4 = 24 bytes and the second 4 * 3 *
// 4 = 48.
void GO3dObjImp::GeometrySize(RZGeometry* geometry, bool staticHierarchy, unsigned int& size)
{
    if (!geometry)
        return;
    const unsigned lods = geometry->GetLODCount();
    if (!staticHierarchy && geometry->GetMorphCount() != 0)
        size += 2 * lods * sizeof(void*);
    if (geometry->GetSecondMorphCount() != 0)
        size += 4 * lods * sizeof(void*);
}

void GO3dObjImp::HierarchySize(RZHierarchy* hierarchy, unsigned int& size)
{
    if (hierarchy)
        size += hierarchy->GetNodeCount() * kSkinMatrixBytes;
}

// The per-LOD block pointers and sizes of slot 0; the arrays of the second
// morph count are reserved for the renderer.
void GO3dObjImp::GeometryRemapPointers(RZGeometry* geometry, unsigned slot, uint8_t*& cursor)
{
    // Unlike GeometrySize, this method needs a geometry that is not null. Two arrays lie back to
    // back from here: one block pointer per LOD, then one size per LOD.
    uint8_t* const start = cursor;
    const unsigned lods = geometry->GetLODCount();
    if (!IsStatic() && geometry->GetMorphCount() != 0 && slot == 0) {
        morphLodBlocks = reinterpret_cast<uint8_t**>(cursor);
        morphLodSizes = reinterpret_cast<uint32_t*>(cursor + lods * sizeof(void*));
    }
    // The step comes from GeometrySize itself, so counting and carving agree. The cursor moves for
    // slots other than 0 too, although they keep no pointers; otherwise everything placed after
    // them would shift.
    unsigned size = 0;
    GeometrySize(geometry, IsStatic(), size);
    cursor = start + size;
}

// With no hierarchy the pointer is still set but covers zero bytes, which is why users of
// skinMatrices test the hierarchy first.
void GO3dObjImp::HierarchyRemapPointers(uint8_t*& cursor)
{
    skinMatrices = reinterpret_cast<float*>(cursor);
    unsigned size = 0;
    HierarchySize(sourceInfo ? sourceInfo->hierarchy : nullptr, size);
    cursor += size;
    // The new memory holds no matrices yet, so the old stamp must not count as current.
    skinFrameStamp = kNoStamp;
}

// Marks the slot as ready for rendering. For slot 0 it also scans the materials and records
// whether at least one lacks the skinned flag.
void GO3dObjImp::GeometryLoaded(unsigned slot)
{
    GO3dObjBC::GeometryLoaded(slot);
    if (slot < geomInstanceCount)
        geomInstanceInfos[slot].renderReady = 1;
    const RZGeometry* geometry = slot == 0 && sourceInfo && sourceInfo->geomCount ? sourceInfo->geomInfos[0].geometry
                                                                                  : nullptr;
    if (!geometry)
        return;
    // Cleared before the scan so that a replaced geometry does not inherit the old answer.
    hasNonSkinnedMaterial = 0;
    for (unsigned i = 0; i < geometry->GetMaterialCount(); ++i) {
        const GRMaterial* material = geometry->GetMaterial(i);
        if (material && !(material->GetFlags() & kMaterialSkinned))
            hasNonSkinnedMaterial = 1;
    }
}

// Reverses GeometryLoaded. The morph offsets describe the primitives of slot 0's geometry, so they
// go with it and are built again on the next morph set-up.
void GO3dObjImp::GeometryUnloaded(unsigned slot)
{
    GO3dObjBC::GeometryUnloaded(slot);
    if (slot < geomInstanceCount)
        geomInstanceInfos[slot].renderReady = 0;
    if (slot == 0)
        FreeMorphBuffers();
    // Looks at ownSourceInfo, not sourceInfo, so an object without its own record clears no
    // overriding textures.
    const GO3dObjGeomInfo* info = ownSourceInfo && slot < ownSourceInfo->geomCount ? &ownSourceInfo->geomInfos[slot]
                                                                                   : nullptr;
    if (!info || !info->geometry || !info->materialInfos)
        return;
    for (unsigned i = 0; i < info->geometry->GetMaterialCount(); ++i)
        if (info->materialInfos[i])
            info->materialInfos[i]->ClearOverridingTextures();
}

void GO3dObjImp::GeometryFree(unsigned slot)
{
    // Must come before the reset below: FreeMorphBuffers walks morphLodCount entries, and a count
    // already set to 0 would leak the per-LOD offset arrays.
    GeometryUnloaded(slot);
    if (slot != 0)
        return;
    morphLodCount = 0;
    morphLodBlocks = nullptr;
    morphLodSizes = nullptr;
    for (uint32_t& stamp : morphFrameStamp)
        stamp = kNoStamp;
}

// Drops the pointer without freeing, since the matrices lie in the remapped block. A null pointer
// makes SetupSourceSkinMatrices return early.
void GO3dObjImp::HierarchyFree()
{
    skinMatrices = nullptr;
    skinFrameStamp = kNoStamp;
}

// May be called repeatedly: the table pointer is nulled after deletion, and LODs without offsets
// hold null, which delete[] accepts. Clearing the ready flag makes SetupSourceMorph rebuild the
// tables.
void GO3dObjImp::FreeMorphBuffers()
{
    if (morphPrimOffsets) {
        for (uint32_t lod = 0; lod < morphLodCount; ++lod)
            delete[] morphPrimOffsets[lod];
        delete[] morphPrimOffsets;
        morphPrimOffsets = nullptr;
    }
    morphBuffersReady = 0;
}

// An instance resolves to the object it was made from; an instance with no source falls back to
// itself, so the result is not null.
GO3dObjImp* GO3dObjImp::ModelOwner()
{
    return IsInstance() && instanceSource ? static_cast<GO3dObjImp*>(instanceSource) : this;
}

// ---- Once-a-frame set-ups ----

void GO3dObjImp::SetupSourceSkinMatrices()
{
    const RZHierarchy* hierarchy = sourceInfo ? sourceInfo->hierarchy : nullptr;
    if (!hierarchy || !skinMatrices || !sourceInfo->frames)
        return;
    // Only the low 16 bits of the counter are kept: frame 0x12345 gives the stamp 0x2345.
    const uint32_t stamp = smRenderHooks.frameCounter() & 0xFFFF;
    if (skinFrameStamp == stamp)
        return;
    skinFrameStamp = stamp;
    for (unsigned bone = 0; bone < hierarchy->GetNodeCount(); ++bone) {
        BUMatrix skin;
        if (!SkinMatrix(bone, skin))
            continue;
        // Writes 3 rows of 4 floats, transposed: m[c][r] lands in out[4 * r + c], so m[3][1] goes
        // to out[7]. The fourth column of the source matrix is dropped.
        float* out = skinMatrices + bone * kSkinMatrixFloats;
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 4; ++c)
                out[4 * r + c] = skin.m[c][r];
    }
}

// Combines the bone's inverse bind matrix with its current world matrix, the first argument of
// Multiply receiving the result. On false, out is untouched.
bool GO3dObjImp::SkinMatrix(unsigned bone, BUMatrix& out) const
{
    const RZHierarchy* hierarchy = sourceInfo ? sourceInfo->hierarchy : nullptr;
    if (!hierarchy || !sourceInfo->frames || bone >= hierarchy->GetNodeCount())
        return false;
    hierarchy->GetNodes()[bone].mInverseBind.Multiply(out, sourceInfo->frames[bone].mWorld);
    return true;
}

// The stamp is kept per LOD and does not include the camera, so the first call of a frame decides
// that LOD's matrix. Callers need a sourceInfo with a geometry in slot 0, as neither is tested.
void GO3dObjImp::UpdateFaceCamMtx(GRCamera* camera, unsigned lod)
{
    const uint32_t stamp = smRenderHooks.frameCounter() & 0xFFFF;
    if (lod >= kMaxLods || faceCamFrameStamp[lod] == stamp)
        return;
    faceCamFrameStamp[lod] = stamp;
    const RZGeometry* geometry = sourceInfo->geomInfos[0].geometry;
    const RZGeomLOD* record = geometry->GetLOD(lod);
    const uint32_t faceBits = BUMatrix::kFaceCameraKeepX | BUMatrix::kFaceCameraKeepY | BUMatrix::kFaceCameraKeepZ;
    // The object's own flag asks for all three axis bits and overrides the LOD record; without it
    // the record's flags decide, and a missing record means no facing.
    const uint32_t mode = (flags & kObjFlagFaceCamera) ? faceBits : (record ? record->muiFlags : 0);
    // No axis bit or no camera: the LOD simply uses the object's world matrix, so readers need not
    // tell the cases apart.
    if (!(mode & faceBits) || !camera) {
        faceCamMatrices[lod] = worldMatrix;
        return;
    }
    BUMatrix reference;
    const BUMatrix* parentTransform = nullptr;
    // The reference is the parent's matrix, combined with the parent's child transform if there is
    // one. Without a parent matrix the pointer stays null.
    if (parentMatrix) {
        reference = *parentMatrix;
        if (parent && parent->childTransform)
            parentMatrix->Multiply(reference, *parent->childTransform);
        parentTransform = &reference;
    }
    worldMatrix.GetFaceCameraMat(faceCamMatrices[lod], camera->mWorld, parentTransform, mode);
}

// Lays out one block per LOD: each primitive with morph data gets a byte offset, the others
// kNotMorphed. Needs morphLodBlocks and morphLodSizes to be mapped, which SetupSourceMorph checks.
void GO3dObjImp::SetupMorphBuffers(RZGeometry* geometry, RZHierarchy*)
{
    FreeMorphBuffers();
    const unsigned lods = geometry->GetLODCount() < kMaxLods ? geometry->GetLODCount() : kMaxLods;
    morphLodCount = lods;
    // Zero-initialised so that LODs skipped below hold null. If this allocation fails, the ready
    // flag stays 0 and the next set-up tries again.
    morphPrimOffsets = new (std::nothrow) int32_t*[lods]{};
    if (!morphPrimOffsets)
        return;
    const unsigned targets = geometry->GetMorphCount();
    for (unsigned lod = 0; lod < lods; ++lod) {
        morphLodBlocks[lod] = nullptr;
        morphLodSizes[lod] = 0;
        const RZGeomLOD* record = geometry->GetLOD(lod);
        const unsigned count = record ? record->GetPrimitiveCount() : 0;
        int32_t* offsets = count ? new (std::nothrow) int32_t[count] : nullptr;
        // An empty LOD, or one whose table could not be allocated, keeps size 0 and null offsets
        // and is drawn without morphing.
        if (!offsets)
            continue;
        uint32_t size = 0;
        for (unsigned p = 0; p < count; ++p) {
            offsets[p] = kNotMorphed;
            const RZGeomPrimitive* primitive = geometry->GetPrimitive(lod, p);
            const uint32_t* entries = geometry->GetMorphData(lod, p);
            bool streams = false;
            // One target with data is enough to need room; the scan stops at the first.
            for (unsigned t = 0; entries && t < targets && !streams; ++t)
                streams = entries[t] != RZGeomPrimitive::kNoData;
            if (!streams)
                continue;
            offsets[p] = static_cast<int32_t>(size);
            // Rounds each part up to the alignment, which has to be a power of two for this mask.
            // With 12 bytes a vertex and an alignment of 16, for example, 5 vertices take 60 bytes
            // and the next part starts at 64.
            size += (primitive->muiVertexCount * kMorphVertexBytes + kMorphBlockAlign - 1) & ~(kMorphBlockAlign - 1);
        }
        morphLodSizes[lod] = size;
        // No primitive in this LOD morphs, so a null table says it for all of them.
        if (size == 0) {
            delete[] offsets;
            offsets = nullptr;
        }
        morphPrimOffsets[lod] = offsets;
    }
    morphBuffersReady = 1;
}

// Blends the LOD's weighted deltas for this frame; GetMorphDeltas reads the result afterwards.
void GO3dObjImp::SetupSourceMorph(unsigned lod)
{
    GO3dObjGeomInfo& info = sourceInfo->geomInfos[0];
    RZGeometry* geometry = info.geometry;
    if (!geometry || geometry->GetMorphCount() == 0 || IsStatic() || !morphLodBlocks || !info.morphWeights)
        return;
    if (!morphBuffersReady) {
        // Still loading: return without a stamp so that a later call can build the tables.
        if (!geometry->IsResLoadedQuick())
            return;
        SetupMorphBuffers(geometry, sourceInfo->hierarchy);
    }
    if (lod >= morphLodCount || !morphPrimOffsets)
        return;
    const uint32_t frame = smRenderHooks.frameCounter();
    if (morphFrameStamp[lod] == frame)
        return;
    // Stamped before the allocation, so a failed one is not retried within the frame. The old
    // block belongs to an earlier frame's scratch, so its pointer is cleared before any of the
    // exits below.
    morphFrameStamp[lod] = frame;
    morphLodBlocks[lod] = nullptr;
    const uint32_t size = morphLodSizes[lod];
    if (size == 0)
        return;
    auto* block = static_cast<uint8_t*>(smRenderHooks.frameAlloc(size));
    if (!block)
        return;
    // AccumulateMorph only adds, so the sums must start from zero.
    std::memset(block, 0, size);
    morphLodBlocks[lod] = block;
    const RZGeomLOD* record = geometry->GetLOD(lod);
    for (unsigned p = 0; p < record->GetPrimitiveCount(); ++p)
        AccumulateMorph(lod, p);
}

// Adds each weighted target's delta runs into the primitive's part of the
// LOD's block. Runs are clamped to the primitive's vertices; a run that
// leaves the geometry's morph data ends its stream.
void GO3dObjImp::AccumulateMorph(unsigned lod, unsigned primitive)
{
    const int32_t offset = morphPrimOffsets[lod] ? morphPrimOffsets[lod][primitive] : kNotMorphed;
    const RZGeometry* geometry = sourceInfo->geomInfos[0].geometry;
    const RZGeomPrimitive* record = geometry->GetPrimitive(lod, primitive);
    const uint32_t* entries = geometry->GetMorphData(lod, primitive);
    // Even with an offset reserved, a primitive adds nothing without the attached flag; its zeroed
    // part then holds zero deltas.
    if (offset == kNotMorphed || !entries || !(record->muiFlags & RZGeomPrimitive::kFlagMorphAttached))
        return;
    const RZGeomLOD& lodRecord = *geometry->GetLOD(lod);
    const uint8_t* data = lodRecord.mpMorphData;
    const uint32_t dataSize = lodRecord.muiMorphSize;
    float* out = reinterpret_cast<float*>(morphLodBlocks[lod] + offset);
    const float* weights = sourceInfo->geomInfos[0].morphWeights;
    for (unsigned target = 0; target < geometry->GetMorphCount(); ++target) {
        const float weight = weights[target];
        if (weight == 0.0f || entries[target] == RZGeomPrimitive::kNoData)
            continue;
        AddMorphRuns(data, dataSize, entries[target], record->muiVertexCount, weight, out);
    }
}

// A stream is a series of runs: first vertex, vertex count, then three floats per vertex, closed
// by -1. With 10 vertices, a run of 5 starting at 8 adds only 2 deltas, yet at moves past all 5 to
// reach the next run.
void GO3dObjImp::AddMorphRuns(const uint8_t* data, uint32_t size, uint32_t at, uint32_t vertexCount, float weight,
                              float* out)
{
    constexpr uint32_t kRunHeader = 8;
    constexpr int32_t kEndOfStream = -1;
    // Testing at <= size first keeps the unsigned subtraction from wrapping. Four bytes suffice
    // here because the end marker has no count after it.
    while (at <= size && size - at >= sizeof(int32_t)) {
        int32_t first = 0;
        // Copied with memcpy because a stream offset need not be aligned for direct access.
        std::memcpy(&first, data + at, sizeof first);
        if (first == kEndOfStream || first < 0 || size - at < kRunHeader)
            return;
        uint32_t count = 0;
        std::memcpy(&count, data + at + sizeof first, sizeof count);
        at += kRunHeader;
        // Compares by division, as count * kMorphVertexBytes could overflow for a large count and
        // pass the test.
        if (count > (size - at) / kMorphVertexBytes)
            return;
        const uint8_t* deltas = data + at;
        at += count * kMorphVertexBytes;
        const uint32_t start = static_cast<uint32_t>(first);
        const uint32_t usable = start >= vertexCount ? 0 : (count < vertexCount - start ? count : vertexCount - start);
        for (uint32_t v = 0; v < usable; ++v) {
            float delta[3];
            std::memcpy(delta, deltas + v * kMorphVertexBytes, sizeof delta);
            float* vertex = out + 3 * (start + v);
            vertex[0] += weight * delta[0];
            vertex[1] += weight * delta[1];
            vertex[2] += weight * delta[2];
        }
    }
}

// Call SetupSourceMorph for the LOD first in each frame, since the pointer leads into frame
// memory. Null means the primitive is drawn without deltas.
const float* GO3dObjImp::GetMorphDeltas(unsigned lod, unsigned primitive) const
{
    if (lod >= morphLodCount || !morphLodBlocks || !morphLodBlocks[lod] || !morphPrimOffsets ||
        !morphPrimOffsets[lod])
        return nullptr;
    const int32_t offset = morphPrimOffsets[lod][primitive];
    return offset == kNotMorphed ? nullptr : reinterpret_cast<const float*>(morphLodBlocks[lod] + offset);
}

// Searches LOD 0 for the first soft-body primitive whose first sub-mesh uses the material, and
// returns its index. On -1, vertexCount is left as it was.
int GO3dObjImp::FindPrimInfoFromMaterialID(unsigned materialId, unsigned& vertexCount, unsigned slot) const
{
    const RZGeometry* geometry =
        sourceInfo && slot < sourceInfo->geomCount ? sourceInfo->geomInfos[slot].geometry : nullptr;
    const RZGeomLOD* lod = geometry ? geometry->GetLOD(0) : nullptr;
    if (!lod || !lod->mapPrimitives)
        return -1;
    for (unsigned p = 0; p < lod->GetPrimitiveCount(); ++p) {
        const RZGeomPrimitive* primitive = lod->mapPrimitives[p];
        if (!(primitive->muiFlags & RZGeomPrimitive::kFlagSoftBodyAttached) || primitive->muiSubMeshCount == 0 ||
            primitive->mpMaterialIndices[0] != materialId)
            continue;
        const GRMaterial* material = geometry->GetMaterial(materialId);
        // Any later match would have the same material, so a missing dynamic-mesh flag ends the
        // search at once.
        if (!material || !(material->GetFlags() & kMaterialDynamicMesh))
            return -1;
        vertexCount = primitive->muiVertexCount;
        return static_cast<int>(p);
    }
    return -1;
}
