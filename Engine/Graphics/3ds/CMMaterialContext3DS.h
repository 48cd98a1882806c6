// The combiner programs of a material as stored in its settings record: a
// render context of up to six combiner stages and the texture units that
// feed them. Read field by field from little-endian bytes.
#pragma once

#include <cstdint>

// One combiner stage: constant colour 0xRRGGBBAA; colour and alpha sources
// and operands (a nibble each for inputs 0-2); combine modes and scales
// (colour in the low nibble, alpha in the high one; scale 0 x1, 1 x2, 2 x4).
struct CMMaterialCombiner3DS {
    static constexpr unsigned kFileSize = 16;

    uint32_t muiConstant = 0;
    uint16_t musColorSources = 0;
    uint16_t musAlphaSources = 0;
    uint16_t musColorOperands = 0;
    uint16_t musAlphaOperands = 0;
    uint8_t mucModes = 0;
    uint8_t mucScales = 0;

    void Read(const uint8_t* bytes);
};

struct CMMaterialContext3DS {
    static constexpr unsigned kFileSize = 112;
    static constexpr unsigned kMaxTextures = 3;
    static constexpr unsigned kMaxStages = 6;
    // A unit slot that shows no texture.
    static constexpr uint8_t kNoSlot = 255;

    uint8_t mucTextureCount = 0;
    uint8_t maucUnitSlots[kMaxTextures] = {};
    uint8_t mucBufferUpdate = 0; // bits 0-3 colour, 4-7 alpha, for stages 1-4
    uint8_t mucStageCount = 0;
    uint8_t mucPerDrawTextureStage = 0;
    uint32_t muiBufferColor = 0;
    CMMaterialCombiner3DS maCombiners[kMaxStages];
    uint16_t musColorAnimStageMap = 0; // nibble k: the stage of animated colour k
    uint8_t mucIntensity = 0;          // stage in the low nibble, divisor exponent in the high one
    uint8_t mucLightingScaleStage = 0;

    // Reads the 112 bytes; counts above their tables are clamped and unit
    // slots past the material's three become kNoSlot. False when anything
    // had to be changed.
    bool Read(const uint8_t* bytes);
};
