// The projected-shadow settings of a 3D object as game code reads and writes
// them (record 5), and the two smaller records for its light shadow and its
// shadow-map casting. Enumerations stand for flag values of the object's
// shadow source parameters; the defaults are what a getter reports for the
// fields it does not fill.
#pragma once

#include <cfloat>
#include <cstdint>

#include "Engine/Resources/ResourceHandle.h"

struct Shadow3dObjParams {
    static constexpr uint32_t kTag = 5;
    static constexpr unsigned kFloats = 6;
    // Orientation 0, 1, 2; rendering 0, 1, 2; blend 0, 1.
    static constexpr unsigned kOrientations = 3;
    static constexpr unsigned kRenderings = 3;
    static constexpr unsigned kBlends = 2;

    uint32_t tag = kTag;
    uint32_t size = sizeof(Shadow3dObjParams);
    uint8_t receiver = 0;
    uint8_t on = 0;
    uint8_t orientation = 1;
    uint32_t firstWord = 0;
    uint32_t secondWord = 0;
    uint8_t boneCentred = 0;
    float firstFloat = 0.0f;
    uint8_t rendering = 0;
    // Flag bits 29 to 31.
    uint32_t number = 0;
    uint32_t secondByte = 0;
    ResourceHandle texture = kNoResourceHandle;
    float textureFloat = 1.0f;
    uint8_t blend = 0;
    float nextFloat = 0.0f;
    uint8_t third = 0;
    float floats[kFloats] = {1.0f, 0.0f, FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
};

// The first two words are neither written nor read.
struct LightShadowParams {
    uint32_t tag = 0;
    uint32_t size = sizeof(LightShadowParams);
    uint8_t casts = 0;
    uint32_t value = 0;
};

// The shadow-map value is there only in the 16-byte form.
struct ShadowMapShadowParams {
    static constexpr uint32_t kFullSize = 16;

    uint32_t tag = 0;
    uint32_t size = kFullSize;
    uint8_t casts = 0;
    uint8_t value = 0;
    uint8_t unused[6] = {};
};
