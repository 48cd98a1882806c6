// Stand-in: the font and text-style values the text layout reads, until the
// font and text-style resources name them. A font is pages of 256 glyph
// metrics selected by a character's high byte; a style names its font and
// carries the layout values of the texts drawn with it.
#pragma once

#include <cstdint>

#include "BaseUtils/Math/BUVector4.h"

class HUDFontStandIn {
public:
    static constexpr unsigned kPageSize = 256;
    static constexpr uint16_t kGlyphPresent = 0x8000;
    // The glyph keeps its own colours; the text colour tints only its alpha.
    static constexpr uint16_t kGlyphOwnColours = 0x1;

    // Metrics in font units.
    struct Glyph {
        float mfAdvance = 0.0f;
        float mfHeight = 0.0f;
        float mfOffset = 0.0f;
        uint16_t muiFlags = 0;
    };

    HUDFontStandIn() = default;
    ~HUDFontStandIn();
    HUDFontStandIn(const HUDFontStandIn&) = delete;
    HUDFontStandIn& operator=(const HUDFontStandIn&) = delete;

    // Makes the page table pageCount entries long, every page empty.
    bool SetPageCount(unsigned pageCount);
    // Adds (or replaces) the glyph of code; its page is created on first use.
    // False when code's page lies beyond the page table.
    bool SetGlyph(char16_t code, float advance, float height, float offset, uint16_t flags = 0);

    // The present glyph of code, or null: a page beyond the table, an empty
    // page or a glyph without the present flag is a missing glyph.
    const Glyph* GetGlyph(uint32_t code) const;
    unsigned GetPageCount() const { return muiPageCount; }

    float mfCharSpacing = 0.0f;
    float mfSpaceWidth = 0.0f;
    float mfLineHeight = 0.0f;
    float mfDescent = 0.0f;
    float mfRaiseFactor = 0.0f;

private:
    Glyph** mapPages = nullptr;
    unsigned muiPageCount = 0;
};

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
