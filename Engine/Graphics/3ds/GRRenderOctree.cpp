/*
 * Draws octree meshes by writing buffers, matrices and material state into the command buffer's
 * cache and then issuing the draw. A single instance sets its mesh first and its material last,
 * while a run of primitives opens the material once and changes only mesh and translation between
 * draws. Both paths return before touching any state when light map and material disagree. The
 * light-map slot number doubles as the number of the UV set read from the second buffer.
 */
#include "Engine/Graphics/3ds/GRRenderOctree.h"

#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderMaterial.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"
#include "Engine/Graphics/GRMaterial.h"

using namespace GRRenderState;
using namespace GRMeshConstants;

namespace {

// A material with a light-map slot is drawn only with a light map, and a
// light map only with a material that has a slot for it.
bool LightMapAgrees(unsigned slot, const RZTexture* lightMap)
{
    return (slot != GRRenderer::kNoStreamedSet) == (lightMap != nullptr);
}

void SetMesh(const GRRenderOctreeMesh& mesh, unsigned streamedSet)
{
    gpGraphicsMgrPtr->GetRenderer().SetupVtxAttribMaterial(int(mesh.muiFormatFlags), mesh.muiFixedAttribute, false,
                                                           streamedSet);
    SetBuffers(mesh.muiVertexOffset, mesh.mucStride, mesh.muiFormatFlags, mesh.muiIndexOffset, mesh.muiIndexCount);
}

} // namespace

unsigned GRRenderOctree::LightMapSlot(const GRMaterial& material)
{
    for (unsigned slot = 0; slot < GRMaterialImp::kSlots; ++slot)
        if (material.GetSlotFlags(slot) & GRMaterialImp::kSlotPerDrawTexture)
            return slot;
    return GRRenderer::kNoStreamedSet;
}

void GRRenderOctree::RenderOctreeInstance(const GRRenderOctreeMeshInput* input) const
{
    const unsigned slot = LightMapSlot(*input->mpMaterial);
    if (!LightMapAgrees(slot, input->mpLightMap))
        return;
    const GRRenderOctreeMesh& mesh = *input->mpMesh;
    SetMesh(mesh, slot);
    if (slot != GRRenderer::kNoStreamedSet)
        SetSecondBuffer(input->muiLightMapUVOffset, kLightMapUVStride);
    SetMeshKind(false, mesh.muiFormatFlags, kKindOctreeInstance);
    SetWorldAndViews(*input->mpCamera, *input->mpWorld);

    GRRenderMaterialParams material(input->mpCamera, input->mpMaterial, input->mpLightSelection, input->mpAnimResult,
                                    input->mContext);
    material.mpPerDrawTexture = input->mpLightMap;
    // The flags' 5 is kDepthOverrideWrite (1) plus kDepthWriteValue (4): depth writing is forced
    // on, while the test is not overridden.
    if (input->mucDepthOnly != 0) {
        SetColorMask(kColorMaskNone);
        material.muiDepthFlags = kDepthOnlyFlags;
        material.muiContextColor = kDepthOnlyColor;
    }
    GRRenderMaterial().Begin(&material);
    GRCmdBufferMgr::DrawElements(true);
    // Restored only if it was changed above, so an ordinary draw keeps the mask it came with.
    if (input->mucDepthOnly != 0)
        SetColorMask(kColorMaskRGB);
    GRRenderMaterial().End(&material);
}

void GRRenderOctree::RenderOctreePrimMesh(const GRRenderOctreePrimInput* input) const
{
    if (!LightMapAgrees(LightMapSlot(*input->mpMaterial), input->mpLightMap))
        return;
    GRRenderMaterialParams material(input->mpCamera, input->mpMaterial, input->mpLightSelection, input->mpAnimResult,
                                    input->mContext);
    material.mpPerDrawTexture = input->mpLightMap;
    GRRenderMaterial().Begin(&material);
    BUMatrix world;
    // The loop rewrites only row 3, so one identity serves the whole run and no rotation or scale
    // reaches a primitive.
    world.SetIdentity();
    for (uint32_t i = 0; i < input->muiPrimCount; ++i) {
        const GRRenderOctreePrim& prim = input->mpPrims[i];
        world.SetRow(3, BUVector3(prim.mafTranslation[0], prim.mafTranslation[1], prim.mafTranslation[2]));
        SetWorldAndViews(*input->mpCamera, world);
        // No set is streamed here: light-map coordinates, if used, come from the primitive's own
        // interleaved buffer.
        SetMesh(prim.mMesh, GRRenderer::kNoStreamedSet);
        SetMeshKind(false, prim.mMesh.muiFormatFlags, kKindOctreePrim);
        GRCmdBufferMgr::DrawElements(true);
    }
    GRRenderMaterial().End(&material);
}
