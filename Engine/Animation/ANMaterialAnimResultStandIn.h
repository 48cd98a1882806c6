// Stand-in: this frame's values of a material's animations, as the material
// set-up reads them, until the material animation player lands.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

struct ANMaterialAnimResult {
    static constexpr unsigned kColors = 4;
    static constexpr unsigned kTransforms = 3;
    // Mask bits: colour k is bit k, transform t is bit 4 + t.
    static constexpr uint32_t kMaskColor0 = 0x1;
    static constexpr uint32_t kMaskColors = 0xF;
    static constexpr uint32_t kMaskTransform0 = 0x10;
    static constexpr uint32_t kMaskParams = 0x1000;
    static constexpr uint32_t kMaskIntensity = 0x2000;
    // Indices into mafParams.
    static constexpr unsigned kParamFade = 1;
    static constexpr unsigned kParamAlphaRef = 3;

    uint32_t muiMask = 0;
    float mafColors[kColors][4] = {};
    // Row-vector matrices, translation in the fourth row.
    BUMatrix maTransforms[kTransforms];
    float mafParams[4] = {};
    float mfIntensity = 0.0f;
};
