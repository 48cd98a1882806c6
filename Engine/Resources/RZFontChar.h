// One character of a font: where its picture lies in which of the font's
// textures, and how the text code places it.
#pragma once

#include <cstdint>

class RZTexture;

class RZFontChar {
public:
    // Bit of the flag word that marks a present character.
    static constexpr uint16_t kPresent = 0x8000;

    bool IsPresent() const { return (muiFlags & kPresent) != 0; }

    RZTexture* mpTexture = nullptr;
    // The first then the second 8 bytes of the file record.
    float mafRect[4] = {};
    float mfAdvance = 0.0f;
    float mfValue = 0.0f;
    // Vertical offset measured from the font's height.
    float mfOffset = 0.0f;
    uint16_t muiTextureIndex = 0;
    uint16_t muiFlags = 0;
};
