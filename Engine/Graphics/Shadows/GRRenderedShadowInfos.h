// One shadow texture to render: the objects that cast it, its projection
// and view matrices and the square texture it is copied into.
#pragma once

#include <cstdint>

class BUMatrix;
class GO3dObj;

struct GRRenderedShadowInfos {
    GO3dObj** mppObjs = nullptr;
    uint32_t muiObjCount = 0;
    // Two matrices, rows as vectors: the projection, then the view.
    const BUMatrix* mpMatrices = nullptr;
    uint32_t muiTextureAddress = 0; // physical
    uint16_t muiSide = 0;
};
