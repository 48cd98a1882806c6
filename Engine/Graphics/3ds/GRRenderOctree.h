// Draws the world octree's meshes with their materials: one placed mesh
// instance (with its light map, when its material has a slot for one), or
// a run of primitive meshes that are only translated, under one material
// set-up.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"
#include "Engine/Graphics/CMMaterialEnums.h"

struct ANMaterialAnimResult;
struct GRLightSelection;
class GRMainCamera;
class GRMaterial;
class RZTexture;

// A mesh's buffers; offsets are from the start of device memory.
struct GRRenderOctreeMesh {
    uint32_t muiFormatFlags = 0;
    uint32_t muiFixedAttribute = 0;
    uint8_t mucStride = 0;
    uint32_t muiIndexCount = 0;
    uint32_t muiVertexOffset = 0;
    uint32_t muiIndexOffset = 0;
};

struct GRRenderOctreeMeshInput {
    GRMainCamera* mpCamera = nullptr;
    const GRRenderOctreeMesh* mpMesh = nullptr;
    // The instance's world matrix.
    const BUMatrix* mpWorld = nullptr;
    const GRMaterial* mpMaterial = nullptr;
    const GRLightSelection* mpLightSelection = nullptr;
    const ANMaterialAnimResult* mpAnimResult = nullptr;
    CM3DSMaterialContexts_e mContext = CM_MATERIAL_CONTEXT_NORMAL;
    uint8_t mucDepthOnly = 0;
    RZTexture* mpLightMap = nullptr;
    // Offset of the light map's coordinate stream from the start of device memory.
    uint32_t muiLightMapUVOffset = 0;
};

// A primitive mesh: its buffers and its translation.
struct GRRenderOctreePrim {
    float mafTranslation[3] = {};
    GRRenderOctreeMesh mMesh;
};

struct GRRenderOctreePrimInput {
    GRMainCamera* mpCamera = nullptr;
    const GRRenderOctreePrim* mpPrims = nullptr;
    uint32_t muiPrimCount = 0;
    const GRMaterial* mpMaterial = nullptr;
    const GRLightSelection* mpLightSelection = nullptr;
    const ANMaterialAnimResult* mpAnimResult = nullptr;
    CM3DSMaterialContexts_e mContext = CM_MATERIAL_CONTEXT_NORMAL;
    RZTexture* mpLightMap = nullptr;
};

class GRRenderOctree {
public:
    static constexpr uint8_t kLightMapUVStride = 4;
    static constexpr uint32_t kDepthOnlyFlags = 5;
    static constexpr uint32_t kDepthOnlyColor = 0xFFFFFFFFu;

    void RenderOctreeInstance(const GRRenderOctreeMeshInput* input) const;
    void RenderOctreePrimMesh(const GRRenderOctreePrimInput* input) const;

    // The material's light-map slot: the first slot that takes the per-draw
    // texture, or 255.
    static unsigned LightMapSlot(const GRMaterial& material);
};
