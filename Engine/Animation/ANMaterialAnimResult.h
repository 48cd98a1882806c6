// This frame's values of a material animation, as the material set-up reads
// them: 32 four-float vectors, the updated mask last. The renderer decides
// what each parameter kind drives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "BaseUtils/Math/BUMatrix.h"

struct ANMaterialAnimResult {
    static constexpr unsigned kColors = 4;
    static constexpr unsigned kTransforms = 6;
    static constexpr unsigned kVectorValues = 4;
    // Mask bits: colour k is bit k, transform t is bit 4 + t, then one bit
    // per parameter kind.
    static constexpr uint32_t kMaskColor0 = 0x1;
    static constexpr uint32_t kMaskColors = 0xF;
    static constexpr uint32_t kMaskTransform0 = 0x10;
    static constexpr uint32_t kMaskParams = 0x1000;
    static constexpr uint32_t kMaskIntensity = 0x2000;
    static constexpr uint32_t kMaskScalarB = 0x4000;
    static constexpr uint32_t kMaskScalarC = 0x8000;
    static constexpr uint32_t kMaskParamsA = 0x10000;
    static constexpr uint32_t kMaskParamsB = 0x20000;
    // Indices into mafParams.
    static constexpr unsigned kParamFade = 1;
    static constexpr unsigned kParamAlphaRef = 3;

    float mafColors[kColors][kVectorValues] = {};
    // Row-vector matrices, translation in the fourth row.
    BUMatrix maTransforms[kTransforms];
    float mafParamsA[kVectorValues] = {};
    float mafParams[kVectorValues] = {};
    float mafParamsB[kVectorValues] = {};
    float mfIntensity = 0.0f;
    float mfScalarB = 0.0f;
    float mfScalarC = 0.0f;
    uint32_t muiMask = 0;
};

static_assert(sizeof(BUMatrix) == 64, "a texture matrix is 16 floats");
static_assert(sizeof(ANMaterialAnimResult) == 32 * 16, "the values are 32 four-float vectors");
