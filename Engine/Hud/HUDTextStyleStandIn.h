// Stand-in: the text-style values the text layout reads, until the
// text-style resource names them: its font, alignments, colour, scale,
// spacing, space width, cell width and line-height factor.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector4.h"

class HUDFontStandIn;

class HUDTextStyleStandIn {
public:
    // The style's own character spacing replaces the font's.
    static constexpr uint32_t kOwnSpacing = 0x1;
    // The style's own space width replaces the font's.
    static constexpr uint32_t kOwnSpaceWidth = 0x2;

    const HUDFontStandIn* mpFont = nullptr;
    uint32_t muiHAlign = 0;
    uint32_t muiVAlign = 0;
    BUVector4 mColour{1.0f, 1.0f, 1.0f, 1.0f};
    float mfScaleX = 1.0f;
    float mfScaleY = 1.0f;
    uint32_t muiFlags = 0;
    float mfCharSpacing = 0.0f;
    float mfSpaceWidth = 0.0f;
    // 0: no cell; else every space and glyph takes spacing plus this width.
    float mfCellWidth = 0.0f;
    float mfLineFactor = 1.0f;

    // The spacing and space width in font units: the style's own where its
    // flags say so, else its font's.
    float GetCharSpacing() const;
    float GetSpaceWidth() const;
};
