// Draws one sub-mesh of a 3D object with its material: rigid or skinned
// (bone palette), once for the object itself and once per object of its
// instance chain, all under one material set-up.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Graphics/CMMaterialEnums.h"
#include "nn/math.h"

struct ANMaterialAnimResult;
struct GRLightSelection;
class GRMainCamera;
class GRMaterial;

// One sub-mesh as the 3D object's render code hands it over. Offsets are
// from the start of device memory.
struct GR3dObjSubMesh {
    uint32_t muiVertexOffset = 0;
    uint8_t mucVertexStride = 0;
    uint32_t muiFormatFlags = 0;
    uint32_t muiFixedAttribute = 0;
    uint32_t muiIndexOffset = 0;
    uint32_t muiIndexCount = 0;
    uint32_t muiBoneCount = 0;
    // Non-zero when the palette is used.
    uint32_t muiSkinned = 0;
    // Skeleton bone of each of the sub-mesh's bones.
    const uint32_t* mpBoneIndices = nullptr;
};

// How an object's world matrix is made for a sub-mesh.
struct GO3dObjLocToWrldMatParams {
    // Flags: the object stays centred on the camera (domes, skies).
    static constexpr uint32_t kFlagCameraCentred = 0x2;

    const GR3dObjSubMesh* mpSubMesh = nullptr;
    const GRMainCamera* mpCamera = nullptr;
    uint32_t muiFlags = 0;
    // May be null for a single-bone sub-mesh.
    const BUMatrix* mpWorld = nullptr;
    // Skeleton source: the geometry's bone table and the object's skeleton
    // state, one matrix per skeleton bone.
    const BUMatrix* mpGeomBones = nullptr;
    const BUMatrix* mpSkeletonBones = nullptr;
    uint32_t muiSkeletonBoneCount = 0;
};

// One object of an instance chain: its world matrices and the next object.
struct GR3dObjInstanceLink {
    const BUMatrix* mpWorldMatrices = nullptr;
    const GR3dObjInstanceLink* mpNext = nullptr;
};

struct GRRender3dObjParams {
    // Render flags: draw only the instance chain.
    static constexpr uint32_t kRenderInstancesOnly = 0x40000;

    const GR3dObjSubMesh* mpSubMesh = nullptr;
    GRMainCamera* mpCamera = nullptr;
    const GRMaterial* mpMaterial = nullptr;
    const ANMaterialAnimResult* mpAnimResult = nullptr;
    CM3DSMaterialContexts_e mContext = CM_MATERIAL_CONTEXT_NORMAL;
    uint32_t muiContextColor = 0;
    uint32_t muiDepthFlags = 0;
    uint32_t muiRenderFlags = 0;
    // One 3 x 4 matrix per skeleton bone (muiSkeletonBoneCount of the
    // world-matrix record).
    const nn::math::MTX34* mpBonePalette = nullptr;
    GO3dObjLocToWrldMatParams* mpLocToWrld = nullptr;
    // Device memory of the second vertex stream, or null.
    const void* mpSecondStream = nullptr;
    const GRLightSelection* mpLightSelection = nullptr;
    uint32_t muiInstanceMatrixIndex = 0;
    const GR3dObjInstanceLink* mpInstanceChain = nullptr;
    bool mbCallerBool = false;
    bool mbDepthOnly = false;
};

class GRRender3dObj {
public:
    static constexpr uint8_t kSecondStreamStride = 12;

    void Render3dObjSubMesh(GRRender3dObjParams* params) const;
    // W = bone x skeleton x world for a single-bone sub-mesh, else the
    // record's world; camera-centred objects take the camera's position.
    // Uploads the world and both model-views.
    void SetWorldMatrix(GO3dObjLocToWrldMatParams& record) const;
    // Whether the sub-mesh's bones fit the palette and the skeleton.
    static bool BonesValid(const GR3dObjSubMesh& subMesh, uint32_t skeletonBones);
};
