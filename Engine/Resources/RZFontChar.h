// One character of a font: where its picture lies in which of the font's
// textures, and how the text code places it. Sizes are in font units: the
// text code multiplies them by its reference width and height and scales.
#pragma once

#include <cstdint>

class RZTexture;

class RZFontChar {
public:
    // Bit of the flag word that marks a present character.
    static constexpr uint16_t kPresent = 0x8000;

    // The glyph keeps its own colours; the text colour tints only its alpha.
    static constexpr uint16_t kOwnColours = 0x1;

    bool IsPresent() const { return (muiFlags & kPresent) != 0; }

    RZTexture* mpTexture = nullptr;
    // The picture's texture coordinates u0, v0, u1, v1; u0 > u1 marks a
    // picture stored turned a quarter turn in the texture.
    float mafRect[4] = {};
    // The pen's advance, which is also the drawn width.
    float mfAdvance = 0.0f;
    float mfHeight = 0.0f;
    // Vertical offset of the top from the pen, measured from the font's
    // height (the file keeps it measured from the baseline).
    float mfOffset = 0.0f;
    uint16_t muiTextureIndex = 0;
    uint16_t muiFlags = 0;
};
