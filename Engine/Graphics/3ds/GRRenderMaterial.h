// Material set-up: turns one render context of a material into GPU state
// just before a mesh is drawn (textures, combiners with animated colours,
// lighting, normal mapping, material vertex constants, depth, polygon
// offset, blending, alpha test, fog) and puts the defaults back after it.
// Every write goes through the active command buffer's cache, so repeated
// identical materials emit almost nothing. The shared material is never
// modified.
#pragma once

#include <cstdint>

#include "Engine/Graphics/CMMaterialEnums.h"

struct ANMaterialAnimResult;
struct CMMaterialCombiner3DS;
struct GRLightSelection;
class GRCamera;
class GRMaterial;
class RZTexture;

struct GRRenderMaterialParams {
    // Depth flags: override the write with the value bit, the test likewise.
    static constexpr uint32_t kDepthOverrideWrite = 0x1;
    static constexpr uint32_t kDepthOverrideTest = 0x2;
    static constexpr uint32_t kDepthWriteValue = 0x4;
    static constexpr uint32_t kDepthTestValue = 0x8;

    GRRenderMaterialParams() = default;
    GRRenderMaterialParams(const GRCamera* camera, const GRMaterial* material, const GRLightSelection* selection,
                           const ANMaterialAnimResult* result, CM3DSMaterialContexts_e context)
        : mpCamera(camera), mpMaterial(material), mpLightSelection(selection), mpAnimResult(result), mContext(context)
    {
    }

    // Handed back to the fog set-up by End.
    const GRCamera* mpCamera = nullptr;
    const GRMaterial* mpMaterial = nullptr;
    const GRLightSelection* mpLightSelection = nullptr;
    const ANMaterialAnimResult* mpAnimResult = nullptr;
    CM3DSMaterialContexts_e mContext = CM_MATERIAL_CONTEXT_NORMAL;
    uint32_t muiDepthFlags = 0;
    // Drawn in the slots that take the per-draw texture (a light map).
    RZTexture* mpPerDrawTexture = nullptr;
    // 0xRRGGBBAA, for the flat-colour context.
    uint32_t muiContextColor = 0;
};

class GRRenderMaterial {
public:
    // Material vertex constants.
    static constexpr unsigned kTexTransformConstant = 16;
    static constexpr unsigned kUVSetConstant = 22;
    static constexpr unsigned kLitConstant = 23;
    static constexpr float kPolygonOffsetUnits = -128.0f;

    void Begin(const GRRenderMaterialParams* params) const;
    // Takes the record given to the Begin before it.
    void End(const GRRenderMaterialParams* params) const;
    void SetCombiners(const GRRenderMaterialParams* params, const GRLightSelection* selection) const;
    void SetCombiner(unsigned stage, uint8_t bufferUpdate, const CMMaterialCombiner3DS* record) const;
    void SetVShaderConstants(CM3DSMaterialContexts_e context, const GRMaterial* material,
                             const ANMaterialAnimResult* result) const;
    void SetBlend(CMStageBlends_e mode, unsigned alphaRef) const;

    // A colour channel as a byte: 255 from 0.99999 on, else floor(256 c).
    static uint32_t ColorByte(float value);

    // Set while a Begin has switched fog off for a never-fogged material.
    static bool smbReenableFog;

private:
    void BindTextures(const GRRenderMaterialParams* params) const;
    void SetNormalMap(const GRRenderMaterialParams* params) const;
    void SetDepth(const GRRenderMaterialParams* params) const;
};
