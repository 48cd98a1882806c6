// Codes stored in material and material-animation records.
#pragma once

#include <cstdint>

// How a texture slot's coordinates leave 0..1: 0 repeats, anything else
// clamps to the edge.
enum CMStageUVAdrresses_e : uint8_t {
    CM_UV_ADDRESS_WRAP = 0,
    CM_UV_ADDRESS_CLAMP = 1,
};

enum CMStageBlends_e : uint8_t {
    CM_BLEND_OPAQUE = 0,
    CM_BLEND_ADDITIVE = 1,
    CM_BLEND_SUBTRACTIVE = 2,
    CM_BLEND_ALPHA = 3,
};

// The material's render contexts: normal, while the camera renders with
// bloom, and flat colour.
enum CM3DSMaterialContexts_e : uint8_t {
    CM_MATERIAL_CONTEXT_NORMAL = 0,
    CM_MATERIAL_CONTEXT_BLOOM = 1,
    CM_MATERIAL_CONTEXT_FLAT_COLOR = 2,
    CM_MATERIAL_CONTEXT_COUNT = 3,
};

enum CMMaterialAnimationTypes_e : uint8_t {
    CM_MATANIM_TEXTURE_TRANSFORM = 0,
    CM_MATANIM_COLOR = 1,
    CM_MATANIM_PARAM_GROUP = 2,
    CM_MATANIM_SCALAR_A = 3,
    CM_MATANIM_SCALAR_B = 4,
    CM_MATANIM_SCALAR_C = 5,
    CM_MATANIM_PARAMS_A = 6,
    CM_MATANIM_PARAMS_B = 7,
};
