// One rendered shadow texture of a projected-shadow manager's pools: the
// objects drawn into it, their caster record, the projection and view
// matrices they are drawn with, the square of pixels (placed right before
// this record in one block of device memory) and its texture header.
#pragma once

#include <cstdint>

#include "Engine/Graphics/3ds/CMTextureHeader3DS.h"

class BUMatrix;
class GO3dObj;
struct GR3dObjShadowCasterInfos;

struct GRRenderedShadowInfos {
    GO3dObj** mppObjs = nullptr;
    uint32_t muiObjCount = 0;
    // Two matrices, rows as vectors: the projection, then the view.
    const BUMatrix* mpMatrices = nullptr;
    uint32_t muiTextureAddress = 0; // physical
    // The side drawn, at most the full side.
    uint16_t muiSide = 0;
    uint16_t muiFullSide = 0;
    GR3dObjShadowCasterInfos* mpCasterInfos = nullptr;
    uint8_t* mpPixels = nullptr;
    // Sampled at the side drawn.
    CMTextureHeader3DS mHeader;
    GRRenderedShadowInfos* mpNext = nullptr;
    GO3dObj* mapObjStorage[1] = {};
};
