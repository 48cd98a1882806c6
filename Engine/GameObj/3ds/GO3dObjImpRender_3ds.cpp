// Drawing a 3D object: which groups of the LOD a pass draws, and the
// sub-mesh draw requests of each primitive.
#include <new>

#include "Engine/Animation/ANMaterialAnim.h"
#include "Engine/GameObj/3ds/GO3DObjRenderPrimRunTimeParams.h"
#include "Engine/GameObj/3ds/GO3dObjImp.h"
#include "Engine/GameObj/GO3dObjGeomInfo.h"
#include "Engine/GameObj/GO3dObjSourceInfo.h"
#include "Engine/GameObj/GeomMaterialInfo.h"
#include "Engine/Graphics/3ds/GRMaterialVertex.h"
#include "Engine/Graphics/3ds/GRRender3dObj.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/Lights/GRLight.h"
#include "Engine/Graphics/GRMaterial.h"
#include "Engine/Resources/RZGeometry.h"

namespace {

using RunTime = GO3DObjRenderPrimRunTimeParams;

constexpr uint32_t kOpaqueAlpha = 0xFF;

// Red lands in the top byte and alpha in the lowest: {0x10, 0x20, 0x30} with alpha 0xFF gives
// 0x102030FF.
uint32_t Rgba(const uint8_t (&rgb)[3], uint32_t alpha)
{
    return uint32_t(rgb[0]) << 24 | uint32_t(rgb[1]) << 16 | uint32_t(rgb[2]) << 8 | alpha;
}

// The material a sub-mesh draws with and its runtime info, after the swap.
struct SubMeshMaterial {
    const GRMaterial* material = nullptr;
    const GeomMaterialInfo* info = nullptr;
};

// An index past the material count gives a null material, which callers skip. The swap is followed
// once, not chained, and a swapIndex at or above the count means no swap. With 4 materials, index
// 1 and swapIndex 3 give material 3 together with info 3, so the enabled state and animation come
// from the replacement.
SubMeshMaterial ResolveMaterial(const GO3dObjGeomInfo& slot, const RZGeometry& geometry, unsigned index)
{
    const unsigned count = geometry.GetMaterialCount();
    if (index >= count)
        return {};
    const GeomMaterialInfo* info = slot.materialInfos ? slot.materialInfos[index] : nullptr;
    if (info && info->swapIndex < count) {
        index = info->swapIndex;
        info = slot.materialInfos[index];
    }
    return {geometry.GetMaterial(index), info};
}

} // namespace

bool GO3dObjImp::IsSlot0Ready() const
{
    if (!sourceInfo || sourceInfo->geomCount == 0 || geomInstanceCount == 0)
        return false;
    const GO3dObjGeomInfo& slot = sourceInfo->geomInfos[0];
    // An instance is ready once it has seen the slot's latest change count, a source object once
    // nothing is pending on the slot.
    const bool handled =
        IsInstance() ? geomInstanceInfos[0].seenChangeCount == slot.changeCount : slot.pending == 0;
    return handled && slot.geometry && slot.geometry->IsResLoadedQuick();
}

// Checks that the object may draw, brings its matrices and morphs up to date, fills one parameter
// record for the pass, then draws the primitive groups and finally the children. An early return
// leaves out the children too.
void GO3dObjImp::Render(unsigned lod, GRCamera* camera, float opacityArg, unsigned passFlags,
                        GO3dObjRenderPaths_e path)
{
    if ((flags & kFlagsFullyActive) != kFlagsFullyActive || (flags & kFlagKilled) || !IsSlot0Ready())
        return;
    const uint32_t shadowCasting = GOShadowSourceParams::kFlagOn | GOShadowSourceParams::kFlagCaster;
    // Either of the two flags is enough to cast.
    if ((passFlags & kPassShadowCaster) && !(sourceInfo->shadowParams.flags & shadowCasting))
        return;
    RZGeometry* geometry = sourceInfo->geomInfos[0].geometry;
    const unsigned lods = geometry->GetLODCount();
    // For a geometry with 3 LODs, kLastLod becomes LOD 2.
    const unsigned drawnLod = lod == kLastLod && lods != 0 ? lods - 1 : lod;
    const RZGeomLOD* lodRecord = geometry->GetLOD(drawnLod);
    // drawnLod indexes arrays of kMaxLods entries from here on, so it has to be checked first.
    if (!lodRecord || drawnLod >= kMaxLods || !lodRecord->mapPrimitives)
        return;
    const float combined = opacityArg * opacity;

    // The face-camera matrix belongs to this object, while skin matrices and morphs are made on
    // the model's owner, which instances share. All of them must be ready before RenderPrim reads
    // them.
    UpdateFaceCamMtx(camera, drawnLod);
    GO3dObjImp* owner = ModelOwner();
    owner->SetupSourceSkinMatrices();
    owner->SetupSourceMorph(drawnLod);

    RunTime params;
    params.geometry = geometry;
    params.lodRecord = lodRecord;
    params.camera = camera;
    params.passFlags = passFlags;
    params.lod = drawnLod;
    params.renderExtra = (flags3d & kFlags3dMaterialColour) ? &renderExtra : nullptr;
    params.opacity = combined;
    params.faceCamMatrix = &faceCamMatrices[drawnLod];
    switch (path) {
    case GO3DOBJ_RENDER_NORMAL:
        params.renderMode = gpGraphicsMgrPtr && gpGraphicsMgrPtr->IsBloom() ? CM_MATERIAL_CONTEXT_BLOOM
                                                                           : CM_MATERIAL_CONTEXT_NORMAL;
        break;
    case GO3DOBJ_RENDER_FIXED:
        params.renderMode = RunTime::kRenderModeFlatColor;
        params.blendMode = RunTime::kBlendFixed;
        params.colour = RunTime::kColorWhite;
        break;
    // Both colour paths draw flat. The plain one passes only the alpha byte, 0x000000FF, which is
    // opaque black.
    default:
        params.renderMode = RunTime::kRenderModeFlatColor;
        params.blendMode = (haloFlags & kHaloBlend) ? RunTime::kBlendHalo : RunTime::kBlendFixed;
        params.colour = path == GO3DOBJ_RENDER_HALO_COLOR ? Rgba(haloColor, kOpaqueAlpha) : kOpaqueAlpha;
        break;
    }
    // Declared outside the condition because params may keep a pointer to it through all the draws
    // below.
    GRLightSelection selection;
    if (path == GO3DOBJ_RENDER_NORMAL && (lodRecord->muiFlags & RZGeomLOD::kFlagLights))
        params.lightSelection =
            smRenderHooks.selectLights(camera, lightEffectMask, clipSphere.GetBoundingVolume(), &selection);

    if ((passFlags & kPassTransparent) && path == GO3DOBJ_RENDER_NORMAL)
        RenderPrePass(params);
    // The counts split the primitive array into three consecutive runs. Counts of 5, 2 and 3 put
    // the first run at 0 to 4 and the third at 7 to 9; neither group below draws the middle run.
    const unsigned a = lodRecord->mauiCounts[0];
    const unsigned c = lodRecord->mauiCounts[2];
    const unsigned thirdStart = a + lodRecord->mauiCounts[1];
    // The first run draws in the opaque pass only at full opacity. A faded object, say at 0.5,
    // draws it in the transparent pass instead, ahead of the third run.
    if ((passFlags & kPassOpaque) && combined == 1.0f)
        RenderGroup(params, 0, a);
    if (passFlags & kPassTransparent) {
        if (combined > 0.0f && combined < 1.0f)
            RenderGroup(params, 0, a);
        RenderGroup(params, thirdStart, thirdStart + c);
    }
    if (gpGraphicsMgrPtr)
        geometry->SetReleaseFrame(gpGraphicsMgrPtr->GetFrameCounter());
    // Children get the lod as requested, not drawnLod, so kLastLod is resolved against each
    // child's own geometry. The combined opacity goes down as well: a child at 0.5 under a parent
    // at 0.5 draws at 0.25.
    RenderChildren(lod, camera, combined, passFlags, path);
}

// Draws the half-open range from first to end. primitiveIndex must stay the position in the LOD's
// array, since RenderPrim looks up the morph deltas by it.
void GO3dObjImp::RenderGroup(GO3DObjRenderPrimRunTimeParams& params, unsigned first, unsigned end)
{
    for (unsigned p = first; p < end; ++p) {
        params.primitive = params.lodRecord->mapPrimitives[p];
        params.primitiveIndex = p;
        RenderPrim(params);
    }
}

// Depth of the primitives whose first material asks for it, before the
// transparent draws.
void GO3dObjImp::RenderPrePass(GO3DObjRenderPrimRunTimeParams& params)
{
    // The same record serves the normal draws afterwards, so the fields changed here are saved and
    // put back at the end.
    const uint8_t mode = params.renderMode;
    const uint32_t blend = params.blendMode;
    const uint32_t colour = params.colour;
    params.renderMode = RunTime::kRenderModeFlatColor;
    params.colour = RunTime::kColorWhite;
    params.prePass = 1;
    params.blendMode = RunTime::kBlendPrePass;
    const GO3dObjGeomInfo& slot = sourceInfo->geomInfos[0];
    for (unsigned p = 0; p < params.lodRecord->GetPrimitiveCount(); ++p) {
        const RZGeomPrimitive* primitive = params.lodRecord->mapPrimitives[p];
        // Without sub-meshes there is no first material index to read.
        if (primitive->muiSubMeshCount == 0)
            continue;
        // The first sub-mesh's material, after any swap, decides for the whole primitive.
        const SubMeshMaterial first = ResolveMaterial(slot, *params.geometry, primitive->mpMaterialIndices[0]);
        if (first.material && (first.material->GetFlags() & kMaterialPrePass))
            RenderGroup(params, p, p + 1);
    }
    params.renderMode = mode;
    params.blendMode = blend;
    params.colour = colour;
    params.prePass = 0;
}

void GO3dObjImp::RenderChildren(unsigned lod, GRCamera* camera, float opacityArg, unsigned passFlags,
                                GO3dObjRenderPaths_e path)
{
    if (!(passFlags & kPass3dObjChildren))
        return;
    // Render calls back here for each child, so the walk goes down the tree. A child of another
    // type is passed over along with whatever hangs below it.
    for (GOGameObj* child = firstChild; child; child = child->nextSibling) {
        if (child->type == GAMEOBJ_3DOBJ)
            static_cast<GO3dObjImp*>(child)->Render(lod, camera, opacityArg, passFlags, path);
    }
}

// Turns one primitive into a draw request that its sub-meshes share, changing just the material
// and animation values between them. The filters at the top also apply to pre-pass draws.
void GO3dObjImp::RenderPrim(GO3DObjRenderPrimRunTimeParams& params)
{
    const RZGeomPrimitive& primitive = *params.primitive;
    const GO3dObjGeomInfo& slot = sourceInfo->geomInfos[0];
    GO3dObjImp* owner = ModelOwner();
    const bool transparentPass = (params.passFlags & kPassTransparent) != 0;
    const bool transparent = (primitive.muiFlags & RZGeomPrimitive::kFlagTransparent) != 0;
    if (transparent && !transparentPass)
        return;
    // At full opacity such a primitive is left to the opaque pass. A faded object is not drawn
    // there, so it keeps the primitive in the transparent pass.
    if ((primitive.muiFlags & RZGeomPrimitive::kFlagOpaquePassOnly) && !(params.passFlags & kPassOpaque) &&
        params.opacity == 1.0f)
        return;
    // A single-bone palette refers to a bone, which needs a hierarchy.
    if (primitive.muiPaletteSize == 1 && !sourceInfo->hierarchy)
        return;
    const bool skinned = primitive.muiSkinningWord != 0;
    if (skinned && !owner->skinMatrices)
        return;

    GR3dObjSubMesh subMesh;
    subMesh.muiVertexOffset = primitive.muiVertexAddress;
    subMesh.mucVertexStride = static_cast<uint8_t>(GRMaterialVertex::Stride(primitive.muiVertexArrayWord));
    subMesh.muiFormatFlags = primitive.muiAttribFlags;
    subMesh.muiFixedAttribute = primitive.muiAttribWord;
    subMesh.muiIndexOffset = primitive.muiIndexAddress;
    subMesh.muiIndexCount = primitive.muiIndexCount;
    subMesh.muiBoneCount = primitive.muiPaletteSize;
    subMesh.muiSkinned = primitive.muiSkinningWord;
    subMesh.mpBoneIndices = primitive.mauiPalette;

    // A rigid primitive on one bone draws at that bone.
    BUMatrix bone, boneWorld;
    // When the owner has no such bone, SkinMatrix returns false and the primitive draws at the
    // object's own matrix.
    const bool onBone = !skinned && primitive.muiPaletteSize == 1 && primitive.mauiPalette &&
                        owner->SkinMatrix(primitive.mauiPalette[0], bone);
    const BUMatrix* world = params.faceCamMatrix;
    if (onBone) {
        // The result goes into boneWorld, which is declared at function level because world points
        // to it until the last draw.
        bone.Multiply(boneWorld, *params.faceCamMatrix);
        world = &boneWorld;
    }
    GO3dObjLocToWrldMatParams locToWorld;
    locToWorld.mpSubMesh = &subMesh;
    locToWorld.mpCamera = static_cast<GRMainCamera*>(params.camera);
    locToWorld.mpWorld = world;
    locToWorld.muiFlags = (flags3d & kFlags3dDome) ? GO3dObjLocToWrldMatParams::kFlagCameraCentred : 0;
    locToWorld.muiSkeletonBoneCount = GetBoneCount();

    // The request points at locals of this call, so it is valid only until RenderPrim returns.
    GRRender3dObjParams draw;
    draw.mpSubMesh = &subMesh;
    draw.mpCamera = static_cast<GRMainCamera*>(params.camera);
    draw.mContext = static_cast<CM3DSMaterialContexts_e>(params.renderMode);
    draw.muiContextColor = params.colour;
    draw.muiDepthFlags = params.blendMode;
    // Each bone has 12 floats, which are read here as one 3x4 matrix.
    draw.mpBonePalette = skinned ? reinterpret_cast<const nn::math::MTX34*>(owner->skinMatrices) : nullptr;
    draw.mpLocToWrld = &locToWorld;
    draw.mpSecondStream = owner->GetMorphDeltas(params.lod, params.primitiveIndex);
    draw.mpLightSelection = params.lightSelection;
    draw.mbDepthOnly = params.prePass != 0;
    draw.muiRenderFlags = params.passFlags & GRRender3dObjParams::kRenderInstancesOnly;
    // Built for each primitive because the bone, and with it each instance's matrix, can differ
    // between primitives.
    draw.mpInstanceChain = InstanceChain(params.lod, onBone ? &bone : nullptr);

    const bool withoutFlagged = (params.passFlags & kPassesWithoutFlaggedMaterials) != 0;
    for (unsigned i = 0; i < primitive.muiSubMeshCount; ++i) {
        const SubMeshMaterial sub = ResolveMaterial(slot, *params.geometry, primitive.mpMaterialIndices[i]);
        // A material without runtime info counts as enabled.
        if (!sub.material || (sub.info && !sub.info->enabled))
            continue;
        // Leaves out single sub-meshes; the rest of the primitive still draws.
        if (withoutFlagged && (sub.material->GetSecondFlags() & kMaterialRuntimeInfo))
            continue;
        const ANMaterialAnim* player = sub.info ? sub.info->animPlayer : nullptr;
        draw.mpMaterial = sub.material;
        // A disabled player gives null, just like a material without a player.
        draw.mpAnimResult = player && (player->GetFlags() & ANMaterialAnim::kFlagEnabled) ? &player->GetValues() : nullptr;
        smRenderHooks.drawSubMesh(&draw);
    }
}

// One link and world matrix per instance the objects pass gathered for the
// LOD, in this frame's scratch memory.
const GR3dObjInstanceLink* GO3dObjImp::InstanceChain(unsigned lod, const BUMatrix* bone) const
{
    if (lod >= kMaxLods || instancing.lists[lod] == nullptr)
        return nullptr;
    struct Entry {
        GR3dObjInstanceLink link;
        BUMatrix world;
    };
    // Counted first so that all entries fit in one block; the list has at least one instance here.
    unsigned count = 0;
    for (const GO3dObjImp* instance = instancing.lists[lod]; instance; instance = instance->instancing.nextInstance)
        ++count;
    void* block = smRenderHooks.frameAlloc(count * unsigned(sizeof(Entry)));
    // Without scratch memory the result is the same as for an empty list.
    if (!block)
        return nullptr;
    auto* entries = static_cast<Entry*>(block);
    unsigned n = 0;
    for (const GO3dObjImp* instance = instancing.lists[lod]; instance; instance = instance->instancing.nextInstance) {
        // The block is raw memory, so each entry is constructed in place. Its destructor is never
        // run.
        Entry& entry = *new (&entries[n++]) Entry;
        // Uses each instance's face-camera matrix as it stands, without updating it here.
        if (bone)
            bone->Multiply(entry.world, instance->faceCamMatrices[lod]);
        else
            entry.world = instance->faceCamMatrices[lod];
        entry.link.mpWorldMatrices = &entry.world;
        // n has already moved on, so this is the address of the following entry, which is
        // constructed on the next turn. Three instances link 0 to 1 to 2, and the last gets null.
        entry.link.mpNext = n < count ? &entries[n].link : nullptr;
    }
    return &entries[0].link;
}
