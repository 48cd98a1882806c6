// What Render fills once per pass and RenderPrim reads for each primitive.
#pragma once

#include <cstdint>

#include "Engine/GameObj/GO3dObjBC.h"

class BUMatrix;
class GRCamera;
class RZGeometry;
struct GRLightSelection;
struct RZGeomLOD;
struct RZGeomPrimitive;

struct GO3DObjRenderPrimRunTimeParams {
    // Render modes: as the material's context (normal, bloom, flat colour).
    static constexpr uint8_t kRenderModeFlatColor = 2;
    // Blend modes handed to the renderer as depth flags.
    static constexpr uint32_t kBlendFixed = 3;
    static constexpr uint32_t kBlendHalo = 11;
    static constexpr uint32_t kBlendPrePass = 5;
    static constexpr uint32_t kColorWhite = 0xFFFFFFFFu;

    const RZGeomPrimitive* primitive = nullptr;
    const RZGeometry* geometry = nullptr;
    const RZGeomLOD* lodRecord = nullptr;
    GRCamera* camera = nullptr;
    uint32_t passFlags = 0;
    uint32_t lod = 0;
    uint32_t primitiveIndex = 0;
    const GO3dObjBC::RenderExtra* renderExtra = nullptr;
    float opacity = 1.0f;
    const BUMatrix* faceCamMatrix = nullptr;
    const GRLightSelection* lightSelection = nullptr;
    uint8_t prePass = 0;
    uint8_t renderMode = 0;
    uint32_t blendMode = 0;
    // RGBA, alpha in the low byte.
    uint32_t colour = 0;
};
