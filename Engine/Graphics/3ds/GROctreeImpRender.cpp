// Per-camera drawing of the world octrees: runs of primitives sharing a
// material, instances bucketed by level of detail with their fades, and the
// transparent ones queued for the camera's transparency lists.
#include <cmath>

#include "BaseUtils/Math/BUMathConstants.h"
#include "Engine/Graphics/3ds/GROctreeImp.h"
#include "Engine/Graphics/3ds/GRRenderOctree.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/Clipping/GRClippingMgrBC.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Graphics/GRTransparencyList.h"
#include "Engine/Graphics/Lights/3ds/GRLightsMgrImp.h"
#include "Engine/Memory/MMWorkBuffer.h"
#include "Engine/Multithread/MTThreadMgr.h"
#include "Engine/Resources/RZResource.h"
#include "Engine/Resources/RZTexture.h"

namespace {

// Material flags: second transparency list; the unlit batch (bit 5 without bit 17).
constexpr uint32_t kMaterialListB = GRMaterialImp::kFlagListB;
constexpr uint32_t kMaterialBatch = 0x20, kMaterialNoBatch = 0x20000;
// A transparent or fading mesh of such a material first writes its depth.
constexpr uint32_t kMaterialPrePass = GRMaterialImp::kFlagPrePass;

// Blocks from this buffer are given back with the same byte count they were taken with, the latest
// first. Nested users keep that order: RenderPrimMeshes takes and frees its array while
// RenderPrimRun still holds its own.
MMWorkBuffer& WorkBuffer()
{
    return MTThreadMgr::GetThreadData()->mWorkBuffer;
}

// Null for a mesh not to draw: no data, or its material switched off.
GRMaterial* MaterialOf(const GROctreeMeshData& data)
{
    // The callers rely on a non-null result to mean that mpRecord and mpVertices are set too.
    // DrawInstanceMesh and InstanceLightMap read the record without a check of their own, so a
    // mesh must pass this test before it reaches them.
    const GROctreeMaterialRecord* record = data.mpRecord;
    const bool drawn = record != nullptr && (record->mucFlags & GROctreeMaterialRecord::kFlagPresent) != 0;
    return drawn && data.mpVertices != nullptr ? record->mpMaterial : nullptr;
}

CM3DSMaterialContexts_e CameraContext()
{
    return gpGraphicsMgrPtr != nullptr && gpGraphicsMgrPtr->IsBloom() ? CM_MATERIAL_CONTEXT_BLOOM
                                                                        : CM_MATERIAL_CONTEXT_NORMAL;
}

// Geometry is described by GPU offsets, not by CPU pointers. The stride is narrowed to eight bits
// here, so it has to stay at or below 255.
GRRenderOctreeMesh DrawMesh(const GROctreeMeshData& data)
{
    GRRenderOctreeMesh mesh;
    mesh.muiFormatFlags = data.muiAttribFlags;
    mesh.muiFixedAttribute = data.muiFormat;
    mesh.mucStride = uint8_t(data.muiStride);
    mesh.muiIndexCount = data.muiIndexCount;
    mesh.muiVertexOffset = data.muiVertexGpuOffset;
    mesh.muiIndexOffset = data.muiIndexGpuOffset;
    return mesh;
}

// Depth along the camera's forward axis from its game camera's position.
float Depth(const GRCamera* camera, const BUVector3& point)
{
    return (point - camera->mPosition).Dot(camera->mWorld.GetRow(BUMatrix::kForwardRow));
}

bool LightMapLoaded(RZResource* texture)
{
    return texture != nullptr && texture->IsResLoaded(false);
}

// The camera's lights that light the box most, among those meeting mask.
const GRLightSelection* SelectBoxLights(const GRCamera* camera, uint32_t mask, const BUBox& box,
                                        GRLightSelection& selection)
{
    // The result is written to the caller's selection and the returned pointer is that same
    // storage, so it must outlive the draws that use it.
    GRLightsMgrImp::SelectLights(camera, mask, &GRLightsMgrImp::PointLightIntensityBox,
                                 &GRLightsMgrImp::SpotLightIntensityBox, &box, &selection);
    return &selection;
}

// The instance's light map for one mesh of a LOD, when it has one whose
// texture is loaded: texture and coordinate offset.
RZTexture* InstanceLightMap(const GROctreeObjInstance& instance, unsigned lodIndex, unsigned meshIndex,
                            const GROctreeMeshData& mesh, uint32_t& uvOffset)
{
    // Both arrays are indexed by level of detail, so a light map belongs to one LOD of one
    // instance.
    const uint32_t* block = instance.mapLightMapBlocks[lodIndex];
    RZResource* texture = instance.mapLightMaps[lodIndex];
    if (!(mesh.muiFlags & GROctreeObjMesh::kFlagLightMapped) || block == nullptr || !LightMapLoaded(texture))
        return nullptr;
    // Mesh offsets start at the block's second word: mesh 0 reads block[1], mesh 2 reads block[3].
    // The record's own GPU offset is added on top. When null is returned uvOffset keeps the value
    // it had.
    uvOffset = block[1 + meshIndex] + mesh.mpRecord->muiUVGpuOffset;
    return static_cast<RZTexture*>(texture);
}

// How one instance mesh is drawn: its lights (or none), the material
// context, and whether only its depth is written.
struct InstanceDraw {
    // Null means the mesh is drawn unlit, as in the depth pass and for a LOD without the lit flag.
    const GRLightSelection* mpLights = nullptr;
    CM3DSMaterialContexts_e mContext = CM_MATERIAL_CONTEXT_NORMAL;
    uint8_t mucDepthOnly = 0;
};

void DrawInstanceMesh(GRCamera* camera, const GROctreeObjInstance& instance, unsigned lodIndex, unsigned meshIndex,
                      const GROctreeMeshData& data, const InstanceDraw& draw)
{
    const GRRenderOctreeMesh mesh = DrawMesh(data);
    GRRenderOctreeMeshInput input;
    input.mpCamera = static_cast<GRMainCamera*>(camera);
    input.mpMesh = &mesh;
    input.mpWorld = &instance.mWorld;
    input.mpMaterial = data.mpRecord->mpMaterial;
    input.mpAnimResult = data.mpRecord->mpAnimState;
    input.mpLightSelection = draw.mpLights;
    input.mContext = draw.mContext;
    input.mucDepthOnly = draw.mucDepthOnly;
    // The call also fills the coordinate offset in input through its reference parameter, so
    // texture and offset come from the same light map.
    input.mpLightMap = InstanceLightMap(instance, lodIndex, meshIndex, data, input.muiLightMapUVOffset);
    GRRenderOctree().RenderOctreeInstance(&input);
}

void QueuePrim(GROctreePrim* prim, GRCamera* camera, GRTransparencyList* list)
{
    TransSortEntry entry;
    entry.mucKind = TransSortEntry::kEnvPrimitive;
    entry.mpObject = prim;
    // The sort key is the depth of the box centre, not of the nearest vertex.
    entry.mfKey = Depth(camera, prim->mBox.mCenter);
    entry.mfValue1 = 1.0f;
    list->Add(entry);
}

// The casts go through GRClippableEnv and are unchecked, so this may be used just on entries of
// the visible primitive list, and InstanceOf on those of the visible instance list.
GROctreePrim* PrimOf(GRClippable* clippable)
{
    return static_cast<GROctreePrim*>(static_cast<GRClippableEnv*>(clippable));
}

GROctreeObjInstance* InstanceOf(GRClippable* clippable)
{
    return static_cast<GROctreeObjInstance*>(static_cast<GRClippableEnv*>(clippable));
}

// The box is dropped when it lies wholly on the plane's negative side: its centre must be further
// behind than the box reaches along the normal. With normal (0, 1, 0), mD -10 and a centre at y 5,
// s is -5. A half height of 3 gives -5 < -3, so the box is behind; a half height of 6 gives -5 <
// -6, which fails, and the box is kept because it crosses the plane. Without an extra plane
// nothing is dropped.
bool BehindExtraPlane(const GRCamera* camera, const BUBox& box)
{
    const BUPlane* plane = camera->mpExtraClipPlane;
    if (plane == nullptr)
        return false;
    const BUVector3& n = plane->mNormal;
    const float s = n.Dot(box.mCenter) + plane->mD;
    const BUVector3& h = box.mHalfExtents;
    return s < 0.0f && s < -(std::fabs(n.x * h.x) + std::fabs(n.y * h.y) + std::fabs(n.z * h.z));
}

// A transparent mesh whose material is switched off does not count, so it does not cause an
// instance to be queued.
bool HasTransparentMesh(const GROctreeObjLOD& lod)
{
    for (uint32_t m = 0; m < lod.muiMeshCount; ++m)
        if ((lod.mpMeshes[m].mData.muiFlags & GROctreeObjMesh::kFlagTransparent) && MaterialOf(lod.mpMeshes[m].mData))
            return true;
    return false;
}

// The lights of each instance of a batch when the LOD is lit, chosen once
// for all its meshes, in the work buffer; none when it is not lit.
class InstanceLights {
public:
    // A LOD that is not lit asks for zero bytes, which Ready accepts without an allocation. A lit
    // one that gets no memory is not ready, and its batch must not be drawn.
    InstanceLights(const GRCamera* camera, const GROctreeObjLOD& lod, GROctreeObjInstance** instances, uint32_t count)
        : muiBytes((lod.muiFlags & GROctreeObjLOD::kFlagLit) ? unsigned(count * sizeof(GRLightSelection)) : 0)
    {
        if (muiBytes == 0)
            return;
        mpSelections = static_cast<GRLightSelection*>(WorkBuffer().Get(muiBytes));
        if (mpSelections == nullptr)
            return;
        for (uint32_t i = 0; i < count; ++i)
            if (instances[i]->mfFade >= 1.0f)
                SelectBoxLights(camera, instances[i]->muiLightMask, instances[i]->mBox, mpSelections[i]);
    }
    ~InstanceLights()
    {
        if (mpSelections != nullptr)
            WorkBuffer().Free(muiBytes, mpSelections);
    }
    InstanceLights(const InstanceLights&) = delete;
    InstanceLights& operator=(const InstanceLights&) = delete;
    bool Ready() const { return muiBytes == 0 || mpSelections != nullptr; }
    const GRLightSelection* Of(uint32_t i) const { return mpSelections != nullptr ? &mpSelections[i] : nullptr; }

private:
    unsigned muiBytes;
    GRLightSelection* mpSelections = nullptr;
};

// Depth first, flat and unlit, for the meshes whose material asks for it
// when they are transparent or the instance is fading.
void RenderDepthPrePass(GRCamera* camera, const GROctreeObjInstance& instance, const GROctreeObjLOD& lod,
                        unsigned lodIndex)
{
    // mpLights stays null here, since this pass needs no lighting.
    InstanceDraw draw;
    draw.mContext = CM_MATERIAL_CONTEXT_FLAT_COLOR;
    draw.mucDepthOnly = 1;
    for (uint32_t m = 0; m < lod.muiMeshCount; ++m) {
        const GROctreeMeshData& data = lod.mpMeshes[m].mData;
        const GRMaterial* material = MaterialOf(data);
        if (material == nullptr || !(material->GetFlags() & kMaterialPrePass))
            continue;
        if ((data.muiFlags & GROctreeObjMesh::kFlagTransparent) || instance.mfFade < 1.0f)
            DrawInstanceMesh(camera, instance, lodIndex, m, data, draw);
    }
}

// Work-buffer arrays of one instance pass, given back in reverse order.
struct InstanceWork {
    // Every bucket has room for the whole count, because all the visible instances may share one
    // object and fall into the same level of detail.
    explicit InstanceWork(uint32_t count) : muiCount(count)
    {
        for (auto*& bucket : mapBuckets)
            bucket = static_cast<GROctreeObjInstance**>(WorkBuffer().Get(Bytes()));
        mpQueued = static_cast<GROctreeObjInstance**>(WorkBuffer().Get(Bytes()));
        mpQueuedLOD = static_cast<uint32_t*>(WorkBuffer().Get(count * sizeof(uint32_t)));
    }
    ~InstanceWork()
    {
        WorkBuffer().Free(muiCount * sizeof(uint32_t), mpQueuedLOD);
        WorkBuffer().Free(Bytes(), mpQueued);
        for (int l = GROctreeObj::kMaxLODs - 1; l >= 0; --l)
            WorkBuffer().Free(Bytes(), mapBuckets[l]);
    }
    InstanceWork(const InstanceWork&) = delete;
    InstanceWork& operator=(const InstanceWork&) = delete;
    unsigned Bytes() const { return unsigned(muiCount * sizeof(GROctreeObjInstance*)); }
    // The arrays may be used just when this is true, as any one of the requests can fail on its
    // own.
    bool Ready() const
    {
        for (auto* bucket : mapBuckets)
            if (bucket == nullptr)
                return false;
        return mpQueued != nullptr && mpQueuedLOD != nullptr;
    }

    uint32_t muiCount;
    GROctreeObjInstance** mapBuckets[GROctreeObj::kMaxLODs] = {};
    // Counts hold for the current run of one object, while the queue below them grows over all the
    // runs of the pass.
    uint32_t maBucketCounts[GROctreeObj::kMaxLODs] = {};
    GROctreeObjInstance** mpQueued = nullptr;
    // Runs parallel to mpQueued: entry q is the level of detail chosen for instance q.
    uint32_t* mpQueuedLOD = nullptr;
    // Cannot pass muiCount, because a visible entry goes into at most one bucket and is queued at
    // most once.
    uint32_t muiQueued = 0;
};

// Buckets one run of instances of an object, draws each bucket and queues
// the fading and transparent ones.
void RenderObjectRun(GRCamera* camera, GRClippable** run, uint32_t count, float k, InstanceWork& work)
{
    // The run holds instances of a single object, so the first one's object gives the LODs and
    // cull limits for all.
    const GROctreeObj& obj = *InstanceOf(run[0])->mpObject;
    for (uint32_t& c : work.maBucketCounts)
        c = 0;
    for (uint32_t i = 0; i < count; ++i) {
        GROctreeObjInstance* instance = InstanceOf(run[i]);
        // Depth is measured to the instance's origin, and k turns it into the half height of the
        // view there: with k 0.5 and depth 20 the half height is 10 and the metric 100. Squaring
        // loses the sign, so ChooseLOD cannot tell an instance behind the camera from one in
        // front.
        const float depth = Depth(camera, instance->mWorld.GetRow(BUMatrix::kTranslationRow)) * k;
        float fade = 1.0f;
        const int lod = GROctreeImp::ChooseLOD(obj, depth * depth, fade);
        if (lod < 0 || BehindExtraPlane(camera, instance->mBox))
            continue;
        // The fade is kept on the instance itself, where RenderInstance and the depth pass read
        // it. It must be stored before the bucket is drawn.
        instance->mfFade = fade;
        work.mapBuckets[lod][work.maBucketCounts[lod]++] = instance;
    }
    for (uint32_t l = 0; l < obj.muiLODCount; ++l) {
        const uint32_t bucketCount = work.maBucketCounts[l];
        if (bucketCount == 0)
            continue;
        // Draws the opaque meshes of the fully visible instances. The fading ones in the bucket
        // are passed along too and skipped there.
        GROctreeImp::RenderInstance(0, camera, &obj.maLODs[l], work.mapBuckets[l], bucketCount, l);
        const bool transparent = HasTransparentMesh(obj.maLODs[l]);
        for (uint32_t i = 0; i < bucketCount; ++i) {
            GROctreeObjInstance* instance = work.mapBuckets[l][i];
            // An instance is queued when it is fading or its LOD has a transparent mesh, unless it
            // is already marked as queued. RenderTransInstance clears the mark, so until the
            // queued entry has been drawn the instance is not queued again.
            if ((instance->mfFade >= 1.0f && !transparent) ||
                (instance->muiFlags & GROctreeObjInstance::kFlagQueuedTransparent))
                continue;
            instance->muiFlags |= GROctreeObjInstance::kFlagQueuedTransparent;
            work.mpQueued[work.muiQueued] = instance;
            work.mpQueuedLOD[work.muiQueued++] = l;
        }
    }
}

// Primitive pointers for a run, from the work buffer.
void RenderPrimRun(GRCamera* camera, GRClippable** run, uint32_t count)
{
    // The visible list holds base class pointers, so the run is converted into an array of
    // primitives. Without memory for it the run is not drawn.
    const unsigned bytes = unsigned(count * sizeof(GROctreePrim*));
    auto** prims = static_cast<GROctreePrim**>(WorkBuffer().Get(bytes));
    if (prims == nullptr)
        return;
    for (uint32_t p = 0; p < count; ++p)
        prims[p] = PrimOf(run[p]);
    GROctreeImp::RenderPrimMeshes(camera, prims, count, false);
    WorkBuffer().Free(bytes, prims);
}

void RenderPrims(GRCamera* camera, GRTransparencyList* list, GRTransparencyList* secondList)
{
    uint32_t count = 0;
    GRClippable** visible = gpClippingMgrPtr->GetVisibleEnvMeshes(camera->muiClipCamHandle, &count);
    // Neighbours with the same material form a run: materials A, A, B, A give runs of 2, 1 and 1.
    // An unsorted list would still draw correctly, with more and shorter runs. Primitives with
    // nothing to draw share the null material and are passed over as a run.
    for (uint32_t i = 0; i < count;) {
        const GRMaterial* material = MaterialOf(PrimOf(visible[i])->mData);
        uint32_t end = i + 1;
        while (end < count && MaterialOf(PrimOf(visible[end])->mData) == material)
            ++end;
        // The first primitive's transparent flag decides for the whole run.
        if (material != nullptr && (PrimOf(visible[i])->mData.muiFlags & GROctreePrim::kFlagTransparent)) {
            GRTransparencyList* target = (material->GetFlags() & kMaterialListB) ? secondList : list;
            for (uint32_t p = i; p < end; ++p)
                QueuePrim(PrimOf(visible[p]), camera, target);
        } else if (material != nullptr) {
            RenderPrimRun(camera, visible + i, end - i);
        }
        i = end;
    }
}

// Visible instances come ordered by object: each run of one object is
// bucketed and drawn, then the queued ones join the transparency list.
void RenderInstances(GRCamera* camera, GRTransparencyList* list)
{
    uint32_t count = 0;
    GRClippable** visible = gpClippingMgrPtr->GetVisibleEnvInstances(camera->muiClipCamHandle, &count);
    if (count == 0)
        return;
    // One set of arrays serves all the runs and must live until the queue has been handed over
    // below. If it cannot be had, no instance is drawn or queued for this camera.
    InstanceWork work(count);
    if (!work.Ready())
        return;
    // Half the field of view gives the half height of the view at depth 1; RenderObjectRun scales
    // it by each instance's depth.
    const float k = std::tan(camera->mfFov * BUMath::kHalf);
    for (uint32_t i = 0; i < count;) {
        uint32_t end = i + 1;
        while (end < count && InstanceOf(visible[end])->mpObject == InstanceOf(visible[i])->mpObject)
            ++end;
        RenderObjectRun(camera, visible + i, end - i, k, work);
        i = end;
    }
    // The chosen LOD index travels with the entry, so the later draw can use the level picked here
    // and need not choose again. The sort key uses the box centre, unlike the LOD metric, which
    // uses the origin.
    for (uint32_t q = 0; q < work.muiQueued; ++q) {
        TransSortEntry entry;
        entry.mucKind = TransSortEntry::kEnvInstance;
        entry.mpObject = work.mpQueued[q];
        entry.mfKey = Depth(camera, work.mpQueued[q]->mBox.mCenter);
        entry.mfValue1 = 1.0f;
        entry.mValue2.mui = work.mpQueuedLOD[q];
        list->Add(entry);
    }
}

} // namespace

int GROctreeImp::ChooseLOD(const GROctreeObj& obj, float m, float& fade)
{
    // The negated comparison also culls a metric that is not a number. On -1 the fade is left
    // untouched.
    if (!(m <= obj.mfUpperCull) || m < obj.mfLowerCull || obj.muiLODCount == 0)
        return -1;
    fade = 1.0f;
    // With limits 100, 400, 900 and 1600 for lower cull, fade-in end, fade-out start and upper
    // cull, a metric of 1250 gives 350 / 700 = 0.5 and one of 250 gives 150 / 300 = 0.5. Neither
    // division can be by zero: the cull test and the branch condition together put the two limits
    // apart.
    if (m > obj.mfFadeOutStart)
        fade = (obj.mfUpperCull - m) / (obj.mfUpperCull - obj.mfFadeOutStart);
    else if (m < obj.mfFadeInEnd)
        fade = (m - obj.mfLowerCull) / (obj.mfFadeInEnd - obj.mfLowerCull);
    // The first threshold that reaches the metric wins, so thresholds must ascend for later levels
    // to be chosen. With 200 and 800, a metric of 150 takes level 0 and 250 takes level 1; 1000 is
    // beyond both and falls back to the last level.
    for (uint32_t l = 0; l < obj.muiLODCount; ++l)
        if (obj.maLODs[l].mfSwitchThreshold >= m)
            return int(l);
    return int(obj.muiLODCount - 1);
}

void GROctreeImp::Render(GRCamera* camera, GRTransparencyList* list, GRTransparencyList* secondList)
{
    if (gpClippingMgrPtr == nullptr || gpGraphicsMgrPtr == nullptr)
        return;
    // The camera's clear has left the shader at its clear entry: the opaque
    // meshes are drawn with the material layout, as the transparency list
    // draws the queued ones.
    GRRenderer& renderer = gpGraphicsMgrPtr->GetRenderer();
    renderer.BeginVtxAttribMaterial();
    RenderPrims(camera, list, secondList);
    // Instances all go to the first list; the second is just for primitives whose material asks
    // for it.
    RenderInstances(camera, list);
    renderer.EndVtxAttribMaterial();
}

void GROctreeImp::RenderInstance(unsigned int, GRCamera* camera, const GROctreeObjLOD* lod,
                                 GROctreeObjInstance** instances, unsigned int count, unsigned int lodIndex)
{
    InstanceLights lights(camera, *lod, instances, count);
    if (!lights.Ready())
        return;
    InstanceDraw draw;
    draw.mContext = CameraContext();
    // Meshes are the outer loop, so the draws of one mesh and its material follow each other for
    // the whole batch, while the lights of an instance are reused from mesh to mesh.
    for (uint32_t m = 0; m < lod->muiMeshCount; ++m) {
        const GROctreeMeshData& data = lod->mpMeshes[m].mData;
        if (MaterialOf(data) == nullptr || (data.muiFlags & GROctreeObjMesh::kFlagTransparent))
            continue;
        for (uint32_t i = 0; i < count; ++i) {
            // Fading instances are left to RenderTransInstance, which draws them from the
            // transparency list.
            if (instances[i]->mfFade < 1.0f)
                continue;
            draw.mpLights = lights.Of(i);
            DrawInstanceMesh(camera, *instances[i], lodIndex, m, data, draw);
        }
    }
}

void GROctreeImp::RenderTransInstance(unsigned int, GRCamera* camera, GROctreeObjInstance* instance, bool prePass,
                                      unsigned int lodIndex)
{
    const GROctreeObj& obj = *instance->mpObject;
    // Cleared before the LOD check, so that an early return still lets the instance be queued
    // again.
    instance->muiFlags &= ~GROctreeObjInstance::kFlagQueuedTransparent;
    if (lodIndex >= obj.muiLODCount)
        return;
    const GROctreeObjLOD& lod = obj.maLODs[lodIndex];
    // Depth has to be written before the colour draws below, which follow for the same meshes.
    if (prePass)
        RenderDepthPrePass(camera, *instance, lod, lodIndex);
    GRLightSelection selection;
    InstanceDraw draw;
    draw.mContext = CameraContext();
    if (lod.muiFlags & GROctreeObjLOD::kFlagLit)
        draw.mpLights = SelectBoxLights(camera, instance->muiLightMask, instance->mBox, selection);
    // Opaque meshes are included, because RenderInstance leaves out a fading instance entirely.
    for (uint32_t m = 0; m < lod.muiMeshCount; ++m)
        if (MaterialOf(lod.mpMeshes[m].mData) != nullptr)
            DrawInstanceMesh(camera, *instance, lodIndex, m, lod.mpMeshes[m].mData, draw);
}

void GROctreeImp::RenderPrimMeshes(GRCamera* camera, GROctreePrim** prims, unsigned int count, bool)
{
    // Just the first primitive is checked, and its material and animation state are used for all,
    // so callers must pass primitives that share one material.
    if (count == 0 || MaterialOf(prims[0]->mData) == nullptr)
        return;
    const GROctreeMaterialRecord& record = *prims[0]->mData.mpRecord;
    GRRenderOctreePrimInput input;
    input.mpCamera = static_cast<GRMainCamera*>(camera);
    input.mpMaterial = record.mpMaterial;
    input.mpAnimResult = record.mpAnimState;
    input.mContext = CameraContext();
    const uint32_t flags = record.mpMaterial->GetFlags();
    // Flags 0x20 alone give a batch, 0x20020 does not. Five primitives then go out as one request
    // of five, or otherwise as five requests of one.
    const bool batch = (flags & kMaterialBatch) && !(flags & kMaterialNoBatch);
    const uint32_t perRequest = batch ? count : 1;
    const unsigned bytes = unsigned(perRequest * sizeof(GRRenderOctreePrim));
    auto* draws = static_cast<GRRenderOctreePrim*>(WorkBuffer().Get(bytes));
    if (draws == nullptr)
        return;
    GRLightSelection selection;
    // perRequest is either count or 1, so it divides count evenly and first + p stays inside the
    // array.
    for (uint32_t first = 0; first < count; first += perRequest) {
        for (uint32_t p = 0; p < perRequest; ++p) {
            const GROctreePrim& prim = *prims[first + p];
            // The box centre is the primitive's translation, so moving the box would also move
            // what is drawn.
            draws[p].mafTranslation[0] = prim.mBox.mCenter.x;
            draws[p].mafTranslation[1] = prim.mBox.mCenter.y;
            draws[p].mafTranslation[2] = prim.mBox.mCenter.z;
            draws[p].mMesh = DrawMesh(prim.mData);
        }
        input.mpPrims = draws;
        input.muiPrimCount = perRequest;
        // A light map and a light selection belong to a single primitive, so a batch, which covers
        // several, goes out with neither.
        input.mpLightMap = !batch && LightMapLoaded(prims[first]->mpLightMap)
                               ? static_cast<RZTexture*>(prims[first]->mpLightMap)
                               : nullptr;
        input.mpLightSelection =
            batch ? nullptr : SelectBoxLights(camera, prims[first]->muiLightMask, prims[first]->mBox, selection);
        GRRenderOctree().RenderOctreePrimMesh(&input);
    }
    WorkBuffer().Free(bytes, draws);
}
