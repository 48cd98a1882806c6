/*
 * Draws one sub-mesh per call: it checks the bones, begins the material, binds the vertex and
 * index data, uploads the bone palette for a skinned mesh, then issues a draw for the object and
 * one per chained instance before ending the material. The world matrix is set again before each
 * draw from a record the caller owns, whose world pointer is swapped for every instance and put
 * back afterwards. The bone check guards the palette upload and the single-bone matrix, as both
 * index through the sub-mesh's bone list.
 */
#include "Engine/Graphics/3ds/GRRender3dObj.h"

#include <cstdio>

#include "BaseUtils/Debug/BUAssert.h"
#include "Engine/Graphics/3ds/Device/GRGpuAddress.h"
#include "Engine/Graphics/3ds/GRMeshConstants.h"
#include "Engine/Graphics/3ds/GRRenderMaterial.h"
#include "Engine/Graphics/3ds/GRRenderState.h"
#include "Engine/Graphics/Cameras/3ds/GRMainCamera.h"
#include "Engine/Graphics/GRGraphicsMgr.h"

using namespace GRRenderState;
using namespace GRMeshConstants;

namespace {

// The last sub-mesh refused, so a bad record drawn every frame is reported once.
const GR3dObjSubMesh* spLastRefused = nullptr;

void ReportRefused(const GR3dObjSubMesh* subMesh)
{
    if (subMesh == spLastRefused)
        return;
    spLastRefused = subMesh;
    std::fprintf(stderr, "GRRender3dObj: a sub-mesh of %u bones does not fit the palette or the skeleton; not drawn\n",
                 subMesh->muiBoneCount);
}

// Row kRows * i + r of the upload is row r of the sub-mesh's i-th bone, so the palette follows the
// sub-mesh's own bone order and not the skeleton's. BonesValid must have passed first: the array
// holds kMaxBones bones and the indices are not checked here.
void UploadPalette(const GRRender3dObjParams& params)
{
    const GR3dObjSubMesh& subMesh = *params.mpSubMesh;
    float rows[kMaxBones * kRows][4];
    for (uint32_t i = 0; i < subMesh.muiBoneCount; ++i) {
        const nn::math::MTX34& bone = params.mpBonePalette[subMesh.mpBoneIndices[i]];
        for (unsigned r = 0; r < kRows; ++r)
            for (unsigned c = 0; c < 4; ++c)
                rows[kRows * i + r][c] = bone.m[r][c];
    }
    Buffer().SetVShaderConstantF(kBonePalette, &rows[0][0], kRows * subMesh.muiBoneCount);
}

} // namespace

bool GRRender3dObj::BonesValid(const GR3dObjSubMesh& subMesh, uint32_t skeletonBones)
{
    if (subMesh.muiBoneCount > kMaxBones)
        return false;
    // With no bones the loop does not run, so a null index list is accepted then and refused
    // otherwise. For a skeleton of 20 bones the highest index that passes is 19.
    for (uint32_t i = 0; i < subMesh.muiBoneCount; ++i)
        if (subMesh.mpBoneIndices == nullptr || subMesh.mpBoneIndices[i] >= skeletonBones)
            return false;
    return true;
}

void GRRender3dObj::Render3dObjSubMesh(GRRender3dObjParams* params) const
{
    const GR3dObjSubMesh& subMesh = *params->mpSubMesh;
    GO3dObjLocToWrldMatParams& record = *params->mpLocToWrld;
    const bool skinned = subMesh.muiSkinned != 0;
    // Tested before any GPU state changes, so a refused sub-mesh leaves nothing to undo.
    if (!BonesValid(subMesh, record.muiSkeletonBoneCount) || (skinned && params->mpBonePalette == nullptr)) {
        ReportRefused(&subMesh);
        return;
    }
    if (params->mbDepthOnly)
        SetColorMask(kColorMaskNone);

    GRRenderMaterialParams material(params->mpCamera, params->mpMaterial, params->mpLightSelection,
                                    params->mpAnimResult, params->mContext);
    material.muiDepthFlags = params->muiDepthFlags;
    material.muiContextColor = params->muiContextColor;
    GRRenderMaterial().Begin(&material);

    const bool second = params->mpSecondStream != nullptr;
    gpGraphicsMgrPtr->GetRenderer().SetupVtxAttribMaterial(int(subMesh.muiFormatFlags), subMesh.muiFixedAttribute,
                                                           second, GRRenderer::kNoStreamedSet);
    SetBuffers(subMesh.muiVertexOffset, subMesh.mucVertexStride, subMesh.muiFormatFlags, subMesh.muiIndexOffset,
               subMesh.muiIndexCount);
    GRCmdBufferMgr::SetVShaderConstantB(kSecondStreamBool, second);
    if (second)
        SetSecondBuffer(GRGpuOffset(params->mpSecondStream), kSecondStreamStride);
    if (params->mbCallerBool)
        GRCmdBufferMgr::SetVShaderConstantB(kCallerBool, true);
    SetMeshKind(skinned, subMesh.muiFormatFlags, kKindObject);
    if (skinned)
        UploadPalette(*params);

    // Only the first draw writes the state; the rest share it.
    bool first = true;
    // With kRenderInstancesOnly the object itself is skipped and the first instance becomes the
    // draw that writes the state.
    if (!(params->muiRenderFlags & GRRender3dObjParams::kRenderInstancesOnly)) {
        SetWorldMatrix(record);
        GRCmdBufferMgr::DrawElements(true);
        first = false;
    }
    // The loop overwrites the caller's record, so its own world pointer is kept here and restored
    // after the last instance.
    const BUMatrix* own = record.mpWorld;
    for (const GR3dObjInstanceLink* link = params->mpInstanceChain; link != nullptr; link = link->mpNext) {
        record.mpWorld = &link->mpWorldMatrices[params->muiInstanceMatrixIndex];
        SetWorldMatrix(record);
        GRCmdBufferMgr::DrawElements(first);
        first = false;
    }
    record.mpWorld = own;

    if (params->mbDepthOnly)
        SetColorMask(kColorMaskRGB);
    GRRenderMaterial().End(&material);
    if (params->mbCallerBool)
        GRCmdBufferMgr::SetVShaderConstantB(kCallerBool, false);
}

void GRRender3dObj::SetWorldMatrix(GO3dObjLocToWrldMatParams& record) const
{
    BUMatrix world;
    world.SetIdentity();
    if (record.mpWorld != nullptr)
        world = *record.mpWorld;
    const GR3dObjSubMesh* subMesh = record.mpSubMesh;
    // The record has its own sub-mesh pointer, apart from the one Render3dObjSubMesh tested, so
    // the bones are checked again before the index is used. If a condition fails, the plain world
    // matrix, or identity without one, stands.
    if (subMesh != nullptr && subMesh->muiBoneCount == 1 && record.mpGeomBones != nullptr &&
        record.mpSkeletonBones != nullptr && BonesValid(*subMesh, record.muiSkeletonBoneCount)) {
        const uint32_t bone = subMesh->mpBoneIndices[0];
        BUMatrix boneWorld;
        record.mpGeomBones[bone].Multiply(boneWorld, record.mpSkeletonBones[bone]);
        if (record.mpWorld != nullptr)
            boneWorld.Multiply(boneWorld, *record.mpWorld);
        world = boneWorld;
    }
    const GRMainCamera* camera = record.mpCamera;
    BU_ASSERT(camera != nullptr, "world matrix without a camera");
    // Row 3 is the translation. Replacing it alone keeps the rotation and scale, and the object
    // moves along with the camera.
    if (record.muiFlags & GO3dObjLocToWrldMatParams::kFlagCameraCentred)
        world.SetRow(3, camera->mWorld.GetRow(3));
    SetWorldAndViews(*camera, world);
}
